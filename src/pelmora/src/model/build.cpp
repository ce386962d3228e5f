// Adding elements, changing coefficients and objectives, marking deletions: each
// call checks everything first, then records the change for the next update.
#include <algorithm>
#include <cmath>

#include "model/model.h"

namespace pelmora {
namespace {

// Zero passes, so adding an empty block is legal; only a negative count is refused.
void check_count(int n, const char* what) {
  if (n < 0) fail(PMR_ERROR_INVALID_ARGUMENT, "Negative number of ", what, " ", n);
}

// Infinities pass on purpose, since a bound or right-hand side may be infinite. Values that must
// be finite go through check_finite instead.
void check_not_nan(double value, const char* what) {
  if (std::isnan(value)) fail(PMR_ERROR_INVALID_ARGUMENT, "Invalid ", what, " nan");
}

// Checks the starts of n lists over nnz entries (each in [0, nnz], non-decreasing).
void check_starts(int n, const int* beg, int nnz, const char* what) {
  // List j ends where list j + 1 starts and the last one ends at nnz. Starts 0, 2, 2 with nnz 5
  // give entries 0-1, an empty list, and entries 2-4. The first start may be above 0, and the
  // entries before it then belong to no list. With n == 0 the starts are not read, so beg may be
  // null.
  for (int j = 0; j < n; ++j) {
    int end = j + 1 < n ? beg[j + 1] : nnz;
    if (beg[j] < 0 || beg[j] > end || end > nnz)
      fail(PMR_ERROR_INVALID_ARGUMENT, "Invalid start ", beg[j], " of ", what, " ", j);
  }
}

// Room for `extra` more entries, growing geometrically: twice what is
// needed, so that the blocks that commonly follow a first large one (of
// its size or smaller) fit without moving what is stored. Room that is
// never written costs address space only.
template <class Vector>
void reserve_more(Vector& v, size_t extra) {
  // An empty vector asked for 1000 entries gets room for 2000, so a second block of 1000 is
  // appended without moving the first.
  size_t need = v.size() + extra;
  if (v.capacity() < need) v.reserve(std::max(2 * need, 2 * v.capacity()));
}

// Being a non-template, this overload wins for a NameList, which is asked for just the needed
// total rather than twice that.
void reserve_more(NameList& names, size_t extra) { names.reserve(names.size() + extra); }

// Appends n values, or n times `absent` when there are none, in one step.
template <class T>
void append_values(std::vector<T>& to, const T* values, int n, T absent) {
  // A null array means the caller left the property out, and all n new elements take the default.
  // The count must already be known to be non-negative: a negative one would turn into a huge size
  // in the cast.
  if (values)
    to.insert(to.end(), values, values + n);
  else
    to.resize(to.size() + static_cast<size_t>(n), absent);
}

// Turns a sense and right-hand side into an interval: with rhs 4, '<' gives [-inf, 4], '>' gives
// [4, inf] and '=' gives [4, 4]. Any other character would be stored as an equality, so callers
// run check_sense first.
void set_row_bounds(Rows& rows, char sense, double rhs) {
  rows.sense.push_back(sense);
  rows.lo.push_back(sense == '<' ? -INFINITY : rhs);
  rows.hi.push_back(sense == '>' ? INFINITY : rhs);
}

}  // namespace

// Returns the name to store, with a null name becoming the empty string. The kind only shapes the
// error message.
std::string Model::checked_name(const char* name, Kind kind) const {
  if (!name) return std::string();
  size_t len = std::char_traits<char>::length(name);
  if (len > PMR_MAX_NAMELEN)
    fail(PMR_ERROR_INVALID_ARGUMENT, "Name of ", len, " characters is too long for ", plural(kind), " (at most ",
         PMR_MAX_NAMELEN, ")");
  // Tested after the length, so a name that is too long is refused even when names are being
  // ignored.
  if (env_->params.get_int(P_IgnoreNames)) return std::string();
  return std::string(name, len);
}

// Everything up to the local name list only checks, so a refused call leaves pending_ as it was.
// Attributes go into per-column arrays, while coefficients are logged as row, column, value
// triplets.
void Model::add_vars(int n, int nnz, const int* beg, const int* ind, const double* val, const double* obj,
                     const double* lb, const double* ub, const char* type, const char* const* names) {
  check_not_solving();
  check_count(n, "variables");
  check_count(nnz, "coefficients");
  if (nnz > 0 && !beg) fail(PMR_ERROR_NULL_ARGUMENT, "NULL column start array");
  // The starts are read only when there are coefficients, so columns without any may come with a
  // null start array.
  if (nnz > 0) check_starts(n, beg, nnz, "variable");
  check_terms(nnz, ind, val, row_space(), Kind::Constr);
  for (int j = 0; j < n; ++j) {
    if (obj) check_finite(obj[j], "objective coefficient");
    if (lb) check_not_nan(lb[j], "lower bound");
    if (ub) check_not_nan(ub[j], "upper bound");
    if (type) check_vtype(type[j]);
  }
  // Names are checked into a local list because an overlong one must be found before the first
  // column is appended.
  std::vector<std::string> checked(names ? n : 0);
  for (int j = 0; names && j < n; ++j) checked[j] = checked_name(names[j], Kind::Var);

  Columns& v = pending_.vars;
  // Taken before anything is appended, since first + j has to be the index of the j-th new
  // variable.
  int first = var_space();
  reserve_more(v.obj, static_cast<size_t>(n));
  reserve_more(v.lb, static_cast<size_t>(n));
  reserve_more(v.ub, static_cast<size_t>(n));
  reserve_more(v.type, static_cast<size_t>(n));
  reserve_more(v.name, static_cast<size_t>(n));
  append_values(v.obj, obj, n, 0.0);
  append_values(v.lb, lb, n, 0.0);
  append_values(v.ub, ub, n, PMR_INFINITY);
  append_values(v.type, type, n, 'C');
  for (int j = 0; j < n; ++j) v.name.push_back(names ? std::move(checked[j]) : std::string());
  // Each column is merged on its own, so a row repeated within one column is combined but never
  // across columns.
  for (int j = 0; nnz > 0 && j < n; ++j) {
    int b = beg[j], e = j + 1 < n ? beg[j + 1] : nnz;
    merger_.merge(e - b, ind + b, val + b, row_space(), pending_.coef_row, pending_.coef_val);
    // The merge may append fewer than e - b entries, so the column index is filled up to the new
    // length of coef_row. If that grew from 7 to 9, two copies of first + j are added. This relies
    // on the three triplet arrays having equal length between calls.
    pending_.coef_col.resize(pending_.coef_row.size(), first + j);
  }
}

// The name is checked before the merge, because the merge already writes into the pending rows.
void Model::add_constr(int nnz, const int* ind, const double* val, char sense, double rhs, const char* name) {
  check_not_solving();
  check_terms(nnz, ind, val, var_space(), Kind::Var);
  check_sense(sense);
  check_not_nan(rhs, "right-hand side");
  std::string checked = checked_name(name, Kind::Constr);
  Rows& r = pending_.rows;
  merger_.merge(nnz, ind, val, var_space(), r.col, r.val);
  // Closing the list at the current total marks where this row ends and the next begins. It must
  // follow the merge, and a row without terms becomes an empty list.
  r.offsets.close_list(r.col.size());
  set_row_bounds(r, sense, rhs);
  r.name.push_back(std::move(checked));
  // Here -1 says that the row brings no slack column; add_range stores 1 for one that does. Each
  // row needs an entry so that the per-row arrays stay aligned.
  r.slack.push_back(-1);
}

// Adds a block of rows with the same result as one add_constr call per row, but checks the whole
// block first, so that one bad row keeps all of them out.
void Model::add_constrs(int n, int nnz, const int* beg, const int* ind, const double* val, const char* sense,
                        const double* rhs, const char* const* names) {
  check_not_solving();
  check_count(n, "constraints");
  check_count(nnz, "coefficients");
  // Unlike names and starts, sense and right-hand side have no default, so both arrays are
  // required as soon as there is a row.
  if (n > 0 && (!sense || !rhs)) fail(PMR_ERROR_NULL_ARGUMENT, "NULL sense or right-hand side array");
  if (n > 0 && nnz > 0 && !beg) fail(PMR_ERROR_NULL_ARGUMENT, "NULL constraint start array");
  if (nnz > 0) check_starts(n, beg, nnz, "constraint");
  check_terms(nnz, ind, val, var_space(), Kind::Var);
  for (int i = 0; i < n; ++i) {
    check_sense(sense[i]);
    check_not_nan(rhs[i], "right-hand side");
  }
  std::vector<std::string> checked(names ? n : 0);
  for (int i = 0; names && i < n; ++i) checked[i] = checked_name(names[i], Kind::Constr);

  Rows& r = pending_.rows;
  reserve_more(r.col, static_cast<size_t>(nnz));
  reserve_more(r.val, static_cast<size_t>(nnz));
  reserve_more(r.offsets.start, static_cast<size_t>(n));
  reserve_more(r.sense, static_cast<size_t>(n));
  reserve_more(r.lo, static_cast<size_t>(n));
  reserve_more(r.hi, static_cast<size_t>(n));
  reserve_more(r.name, static_cast<size_t>(n));
  reserve_more(r.slack, static_cast<size_t>(n));
  // Without coefficients each row ends at 0, which makes it empty and keeps a null beg from being
  // read.
  auto row_end = [&](int i) { return nnz > 0 ? (i + 1 < n ? beg[i + 1] : nnz) : 0; };
  // A block whose rows need no merging (the common case of rows read from
  // a sparse matrix) is stored in one copy.
  bool as_given = true;
  // One row that needs merging sends the whole block down the merging path, so the scan stops at
  // the first such row.
  for (int i = 0; i < n && as_given; ++i) {
    int b = nnz > 0 ? beg[i] : 0;
    as_given = merger_.kept_as_given(row_end(i) - b, ind + b, val + b, var_space());
  }
  // Taken before the copy, because the row ends below are counted from where this block begins.
  size_t base = r.col.size();
  if (as_given && n > 0 && nnz > 0) {
    // Rows lie next to each other in the input, so a single copy from beg[0] takes them all and
    // skips any entries before the first start.
    r.col.insert(r.col.end(), ind + beg[0], ind + nnz);
    r.val.insert(r.val.end(), val + beg[0], val + nnz);
  }
  for (int i = 0; i < n; ++i) {
    if (as_given) {
      // Row ends are shifted from input positions to stored ones. With base 10, starts 2 and 5 and
      // nnz 9, seven entries were copied and the rows end at 10 + 3 = 13 and 10 + 7 = 17.
      r.offsets.close_list(base + static_cast<size_t>(nnz > 0 ? row_end(i) - beg[0] : 0));
    } else {
      int b = nnz > 0 ? beg[i] : 0;
      // Merging can shorten a row, so its end is taken from the stored length and not from the
      // input starts.
      merger_.merge(row_end(i) - b, ind + b, val + b, var_space(), r.col, r.val);
      r.offsets.close_list(r.col.size());
    }
    set_row_bounds(r, sense[i], rhs[i]);
    r.name.push_back(names ? std::move(checked[i]) : std::string());
    r.slack.push_back(-1);
  }
}

// Stores a row with both bounds given directly, so it bypasses set_row_bounds.
void Model::add_range(int nnz, const int* ind, const double* val, double lower, double upper, const char* name) {
  check_not_solving();
  check_terms(nnz, ind, val, var_space(), Kind::Var);
  check_not_nan(lower, "lower bound");
  check_not_nan(upper, "upper bound");
  std::string checked = checked_name(name, Kind::Constr);
  // A range whose bounds are both inside +-1e25, or both at or beyond, brings a
  // slack column when new elements are numbered at once (UpdateMode 1); the
  // column is appended at the update, after that update's new variables.
  bool counted = (lower <= -1e25) == (upper >= 1e25);
  // Under UpdateMode 1 the range [1, 5] brings a slack column and so does [-1e30, 1e30], but
  // [-1e30, 5] does not, as just one of its bounds is beyond the limit.
  bool slack = counted && env_->params.get_int(P_UpdateMode) == 1;
  Rows& r = pending_.rows;
  merger_.merge(nnz, ind, val, var_space(), r.col, r.val);
  r.offsets.close_list(r.col.size());
  // The sense is '=' only for equal bounds and '<' for all other ranges, even one with just a
  // lower bound. Code that needs the real interval must read lo and hi.
  r.sense.push_back(lower == upper ? '=' : '<');
  r.lo.push_back(lower);
  r.hi.push_back(upper);
  r.name.push_back(std::move(checked));
  r.slack.push_back(slack ? 1 : -1);
}

// Linear and quadratic terms are kept in two separate lists per constraint, each with its own
// offsets. Both lists are closed for every constraint, even when one part is empty, so that index
// k means the same constraint in both.
void Model::add_qconstr(int lnz, const int* lind, const double* lval, int qnz, const int* qrow, const int* qcol,
                        const double* qval, char sense, double rhs, const char* name) {
  check_not_solving();
  check_terms(lnz, lind, lval, var_space(), Kind::Var);
  // The quadratic terms are checked twice against the same values, once for each of the two
  // variables in a product.
  check_terms(qnz, qrow, qval, var_space(), Kind::Var);
  check_terms(qnz, qcol, qval, var_space(), Kind::Var);
  check_sense(sense);
  check_not_nan(rhs, "right-hand side");
  std::string checked = checked_name(name, Kind::QConstr);
  QuadRows& q = pending_.qconstrs;
  merger_.merge(lnz, lind, lval, var_space(), q.lin_col, q.lin_val);
  q.lin.close_list(q.lin_col.size());
  merge_pairs(qnz, qrow, qcol, qval, q.qrow, q.qcol, q.qval);
  q.quad.close_list(q.qrow.size());
  q.sense.push_back(sense);
  q.rhs.push_back(rhs);
  q.name.push_back(std::move(checked));
}

// All sets are checked in a first pass and stored in a second, so a fault in the last set leaves
// none of the earlier ones behind.
void Model::add_sos(int numsos, int nummembers, const int* types, const int* beg, const int* ind,
                    const double* weight) {
  check_not_solving();
  check_count(numsos, "SOS constraints");
  check_terms(nummembers, ind, weight, var_space(), Kind::Var);
  if (numsos > 0 && (!types || !beg)) fail(PMR_ERROR_NULL_ARGUMENT, "NULL type or start array");
  check_starts(numsos, beg, nummembers, "SOS constraint");
  for (int s = 0; s < numsos; ++s) {
    if (types[s] != 1 && types[s] != 2) fail(PMR_ERROR_INVALID_ARGUMENT, "Invalid SOS type ", types[s]);
    int b = beg[s], e = s + 1 < numsos ? beg[s + 1] : nummembers;
    // A variable may occur in several sets but only once within one. Repeats are refused here, not
    // merged as in rows.
    int repeated = merger_.first_repeat(e - b, ind + b, var_space());
    // The message gives the index the set would have received, counting from the sets that already
    // exist.
    if (repeated >= 0)
      fail(PMR_ERROR_DUPLICATES, "Variable ", repeated, " appears twice in SOS constraint ", sos_space() + s);
  }
  SosSets& s = pending_.sos;
  for (int k = 0; k < numsos; ++k) {
    int b = beg[k], e = k + 1 < numsos ? beg[k + 1] : nummembers;
    s.col.insert(s.col.end(), ind + b, ind + e);
    s.weight.insert(s.weight.end(), weight + b, weight + e);
    s.members.close_list(s.col.size());
    s.type.push_back(types[k]);
  }
}

// Logs one change that points at a run of entries. Nothing is merged: a position given twice stays
// as two entries in call order.
void Model::change_coefs(int n, const int* rows, const int* cols, const double* vals) {
  check_not_solving();
  check_count(n, "coefficients");
  if (n > 0 && (!rows || !cols || !vals)) fail(PMR_ERROR_NULL_ARGUMENT, "NULL coefficient array");
  check_terms(n, rows, vals, row_space(), Kind::Constr);
  check_terms(n, cols, vals, var_space(), Kind::Var);
  Change c{ChangeKind::CoefChange};
  // Must be read before the entries are pushed, as it marks where this change's run starts.
  c.first = pending_.entries.size();
  c.count = n;
  for (int k = 0; k < n; ++k) pending_.entries.push_back({rows[k], cols[k], vals[k]});
  pending_.changes.push_back(c);
}

// Only records the indices; elements keep their numbers until the update. Repeated indices are
// stored as given.
void Model::mark_deleted(Kind kind, int n, const int* ind) {
  check_not_solving();
  check_count(n, "deletions");
  if (n > 0 && !ind) fail(PMR_ERROR_NULL_ARGUMENT, "NULL index array");
  int space = 0;
  std::vector<int>* marks = nullptr;
  switch (kind) {
    case Kind::Var: space = var_space(), marks = &pending_.del_vars; break;
    case Kind::Constr: space = row_space(), marks = &pending_.del_rows; break;
    case Kind::Sos: space = sos_space(), marks = &pending_.del_sos; break;
    case Kind::QConstr: space = qconstr_space(), marks = &pending_.del_qconstrs; break;
    case Kind::GenConstr: space = gen_space(), marks = &pending_.del_gen; break;
  }
  // Every index is checked before the first is stored, so a bad one leaves the marks unchanged.
  for (int k = 0; k < n; ++k) check_index(ind[k], space, kind);
  marks->insert(marks->end(), ind, ind + n);
}

// Logs the whole objective as one change whose entries hold the linear terms first and the
// quadratic ones after them.
void Model::set_objective(int sense, double constant, int lnz, const int* lind, const double* lval, int qnz,
                          const int* qrow, const int* qcol, const double* qval) {
  check_not_solving();
  if (sense != 0 && sense != 1 && sense != -1) fail(PMR_ERROR_INVALID_ARGUMENT, "Invalid objective sense ", sense);
  check_finite(constant, "objective constant");
  check_terms(lnz, lind, lval, var_space(), Kind::Var);
  check_terms(qnz, qrow, qval, var_space(), Kind::Var);
  check_terms(qnz, qcol, qval, var_space(), Kind::Var);
  std::vector<int> ind, row, col;
  std::vector<double> val, qv;
  // Terms that need no merging are logged as given.
  const int* li = lind;
  const double* lv = lval;
  size_t ln = static_cast<size_t>(lnz);
  // When merging is needed, li, lv and ln switch from the caller's arrays to the merged copies.
  // Those vectors must not change afterwards, or the pointers would dangle.
  if (lnz > 0 && !merger_.kept_as_given(lnz, lind, lval, var_space())) {
    ind.reserve(ln);
    val.reserve(ln);
    merger_.merge(lnz, lind, lval, var_space(), ind, val);
    li = ind.data();
    lv = val.data();
    ln = ind.size();
  }
  merge_pairs(qnz, qrow, qcol, qval, row, col, qv);
  reserve_more(pending_.entries, ln + row.size());
  Change c{ChangeKind::SetObjective};
  // The variable count is recorded at the time of the call, since later calls may add more
  // variables before the update.
  c.vars_then = var_space();
  c.ival = sense;
  c.dval[0] = constant;
  c.first = pending_.entries.size();
  c.count = ln;
  // The two counts split the run: with first 10, three linear and two quadratic entries, the
  // linear ones are 10-12 and the quadratic ones 13-14. Linear entries carry 0 in the unused
  // second index.
  c.count2 = row.size();
  for (size_t k = 0; k < ln; ++k) pending_.entries.push_back({li[k], 0, lv[k]});
  for (size_t k = 0; k < row.size(); ++k) pending_.entries.push_back({row[k], col[k], qv[k]});
  pending_.changes.push_back(c);
}

void Model::set_objective_n(int index, int priority, double weight, double abstol, double reltol, const char* name,
                            double constant, int lnz, const int* lind, const double* lval) {
  check_not_solving();
  if (index < 0) fail(PMR_ERROR_INVALID_ARGUMENT, "Invalid objective index ", index);
  check_finite(weight, "objective weight");
  check_finite(constant, "objective constant");
  // Written as a negated comparison so that NaN is refused along with negative values; the second
  // test refuses infinity. Zero is allowed.
  if (!(abstol >= 0) || !std::isfinite(abstol)) fail(PMR_ERROR_INVALID_ARGUMENT, "Invalid absolute tolerance ", abstol);
  if (!(reltol >= 0) || !std::isfinite(reltol)) fail(PMR_ERROR_INVALID_ARGUMENT, "Invalid relative tolerance ", reltol);
  check_terms(lnz, lind, lval, var_space(), Kind::Var);
  std::string checked = checked_name(name, Kind::Var);
  std::vector<int> ind;
  std::vector<double> val;
  ind.reserve(static_cast<size_t>(lnz));
  val.reserve(static_cast<size_t>(lnz));
  merger_.merge(lnz, lind, lval, var_space(), ind, val);
  reserve_more(pending_.entries, ind.size());
  Change c{ChangeKind::SetObjectiveN};
  c.vars_then = var_space();
  // The objective's index goes into aux because ival holds the priority. The four dval slots are
  // read by position, so their order here is part of the format.
  c.aux = index;
  c.ival = priority;
  c.dval[0] = weight;
  c.dval[1] = abstol;
  c.dval[2] = reltol;
  c.dval[3] = constant;
  // The name lives in pending_.texts and the change keeps its position, which has to be taken
  // before the push.
  c.text = static_cast<int>(pending_.texts.size());
  pending_.texts.push_back(std::move(checked));
  c.first = pending_.entries.size();
  c.count = ind.size();
  for (size_t k = 0; k < ind.size(); ++k) pending_.entries.push_back({ind[k], 0, val[k]});
  pending_.changes.push_back(c);
}

// Replaces nothing at once: the points are logged for the update, and n == 0 logs a change without
// points.
void Model::set_piecewise_objective(int var, int n, const double* x, const double* y) {
  check_not_solving();
  check_index(var, var_space(), Kind::Var);
  check_count(n, "points");
  if (n > 0 && (!x || !y)) fail(PMR_ERROR_NULL_ARGUMENT, "NULL point array");
  for (int k = 0; k < n; ++k) {
    check_finite(x[k], "breakpoint");
    check_finite(y[k], "breakpoint value");
    // Equal neighbouring x values are allowed. The finiteness checks come first because a NaN
    // would pass this comparison.
    if (k > 0 && x[k] < x[k - 1])
      fail(PMR_ERROR_INVALID_PIECEWISE_OBJ, "Breakpoints of the piecewise-linear objective of variable ", var,
           " are not in non-decreasing order of x");
  }
  Change c{ChangeKind::SetPiecewiseObj};
  c.aux = var;
  c.first = pending_.entries.size();
  c.count = n;
  c.count2 = n;
  // All x values come first, then all y values. With first 20 and three points, x is at 20-22 and
  // y at 23-25, so point k pairs entries first + k and first + count + k.
  for (int k = 0; k < n; ++k) pending_.entries.push_back({0, 0, x[k]});
  for (int k = 0; k < n; ++k) pending_.entries.push_back({0, 0, y[k]});
  pending_.changes.push_back(c);
}

}  // namespace pelmora
