// The end of reading an MPS file: rows become linear constraints, quadratic
// constraints or the linear parts of indicators, in the order of ROWS.
#include <cmath>

#include "files/mps_reader.h"
#include "files/quadratic_terms.h"

namespace pelmora::files::mps {
namespace {

// The bounds [lo, hi] of a linear row from its type, right-hand side and range.
void row_bounds(const RowInfo& r, double& lo, double& hi) {
  // Only an E row looks at the sign of the range: with rhs 10, a range of 3 gives [10, 13] and -3
  // gives [7, 10]. An L row gives [7, 10] for both. An E row with range 0 keeps lo = hi = rhs.
  double rhs = r.rhs, range = std::fabs(r.range);
  // A huge range gives exactly PMR_INFINITY, while a row without a range gets the IEEE infinity.
  // The MPS writer's is_range tells the two apart by std::isinf, so the two must not be merged.
  bool infinite = range >= PMR_INFINITY;
  lo = hi = rhs;
  if (r.type == 'L') lo = !r.has_range ? -INFINITY : infinite ? -PMR_INFINITY : rhs - range;
  if (r.type == 'G') hi = !r.has_range ? INFINITY : infinite ? PMR_INFINITY : rhs + range;
  if (r.type == 'E' && r.has_range && r.range > 0) hi = infinite ? PMR_INFINITY : rhs + range;
  if (r.type == 'E' && r.has_range && r.range < 0) lo = infinite ? -PMR_INFINITY : rhs - range;
}

}  // namespace

// Sorts the entries by row with a counting sort, then walks rows_ once to append linear and
// quadratic rows, and last gen_order_ to append the general constraints. Indicator rows are passed
// over in the first walk and take their slice of col and val in the second.
void Reader::finish_rows() {
  int m = static_cast<int>(rows_.size());
  // Entries by row, keeping their order within a row (that of the columns).
  std::vector<size_t> start(m + 1, 0);
  // Counts go one place to the right, so the sums turn them into starts: rows with 2, 0 and 1
  // entries give 0, 2, 2, 3, and row i owns start[i] up to start[i + 1].
  for (int i : entry_row_) ++start[i + 1];
  for (int i = 0; i < m; ++i) start[i + 1] += start[i];
  std::vector<int> col(entry_row_.size());
  std::vector<double> val(entry_row_.size());
  {
    // A moving copy of the starts; start itself must stay intact for the slices taken below.
    std::vector<size_t> fill(start.begin(), start.end() - 1);
    for (size_t e = 0; e < entry_row_.size(); ++e) {
      size_t at = fill[entry_row_[e]]++;
      col[at] = entry_col_[e];
      val[at] = entry_val_[e];
    }
  }
  // Swapping with an empty vector gives the memory back, which clear() would not do.
  std::vector<int>().swap(entry_row_);
  Rows& rows = d_.rows;
  QuadRows& q = d_.qconstrs;
  QuadraticTerms joined;
  for (int i = 0; i < m; ++i) {
    const RowInfo& r = rows_[i];
    if (r.kind == RowKind::Free) continue;
    char sense = r.type == 'L' ? '<' : r.type == 'G' ? '>' : '=';
    if (r.kind != RowKind::Linear && r.has_range)
      syntax_error(file_, r.range_line, "row '", row_names_[i], "' is not a linear constraint and takes no range");
    if (r.kind == RowKind::Quadratic) {
      q.lin_col.insert(q.lin_col.end(), col.begin() + start[i], col.begin() + start[i + 1]);
      q.lin_val.insert(q.lin_val.end(), val.begin() + start[i], val.begin() + start[i + 1]);
      // The end of a list is the array's length after the append, so each close_list must follow
      // its inserts.
      q.lin.close_list(q.lin_col.size());
      // A symmetric listing gives each product in two halves.
      const QuadraticTerms& terms = qc_terms_[qc_of_row_[i]];
      // Entries x*y and y*x of 1.5 each become one term of 3.
      join_mirrors(terms.row.data(), terms.col.data(), terms.val.data(), terms.val.size(), joined);
      q.qrow.insert(q.qrow.end(), joined.row.begin(), joined.row.end());
      q.qcol.insert(q.qcol.end(), joined.col.begin(), joined.col.end());
      q.qval.insert(q.qval.end(), joined.val.begin(), joined.val.end());
      q.quad.close_list(q.qrow.size());
      q.sense.push_back(sense);
      q.rhs.push_back(r.rhs);
      q.name.emplace_back(row_names_[i]);
    } else if (r.kind == RowKind::Linear) {
      double lo, hi;
      row_bounds(r, lo, hi);
      rows.col.insert(rows.col.end(), col.begin() + start[i], col.begin() + start[i + 1]);
      rows.val.insert(rows.val.end(), val.begin() + start[i], val.begin() + start[i + 1]);
      rows.offsets.close_list(rows.col.size());
      // A ranged row is stored as '<' even when its type was G or E; its limits are in lo and hi.
      // Only lo == hi, as from an L row with range 0, makes it '='.
      rows.sense.push_back(r.has_range ? (lo == hi ? '=' : '<') : sense);
      rows.lo.push_back(lo);
      rows.hi.push_back(hi);
      rows.name.emplace_back(row_names_[i]);
      rows.slack.push_back(-1);
    }
  }
  // General constraints in file order; an indicator takes the terms of its row.
  GeneralConstraints& g = d_.gen;
  for (const GeneralEntry& e : gen_order_) {
    if (e.indicator_row < 0) {
      const GeneralConstraints& p = plain_gen_;
      int k = e.plain;
      // The list is copied with new offsets, since indicators placed before it shift its position
      // in g.
      size_t b = p.entries.begin(k), n = p.entries.size(k);
      g.col.insert(g.col.end(), p.col.begin() + b, p.col.begin() + b + n);
      g.coef.insert(g.coef.end(), p.coef.begin() + b, p.coef.begin() + b + n);
      g.coef2.insert(g.coef2.end(), p.coef2.begin() + b, p.coef2.begin() + b + n);
      g.type.push_back(p.type[k]);
      g.name.push_back(p.name[k]);
      g.var1.push_back(p.var1[k]);
      g.var2.push_back(p.var2[k]);
      g.ival.push_back(p.ival[k]);
      g.sense.push_back(p.sense[k]);
      g.dval.push_back(p.dval[k]);
      g.options.push_back(p.options[k]);
    } else {
      int i = e.indicator_row;
      const RowInfo& r = rows_[i];
      g.col.insert(g.col.end(), col.begin() + start[i], col.begin() + start[i + 1]);
      g.coef.insert(g.coef.end(), val.begin() + start[i], val.begin() + start[i + 1]);
      // Indicators have no second coefficients; zeros keep coef2 as long as col.
      g.coef2.resize(g.col.size(), 0.0);
      g.type.push_back(PMR_GENCONSTR_INDICATOR);
      g.name.emplace_back(row_names_[i]);
      g.var1.push_back(e.binvar);
      g.var2.push_back(-1);
      g.ival.push_back(e.binval);
      g.sense.push_back(r.type == 'L' ? '<' : r.type == 'G' ? '>' : '=');
      g.dval.push_back(r.rhs);
      g.options.emplace_back();
    }
    g.entries.close_list(g.col.size());
  }
}

void Reader::finish() {
  // Scenario right-hand sides were read by row of the ROWS section: renumber
  // them over the linear rows.
  std::vector<int> linear_index(rows_.size(), -1);
  // Rows of kinds Free, Linear, Quadratic, Linear get -1, 0, -1, 1, the order in which finish_rows
  // appends the linear ones.
  int next = 0;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].kind == RowKind::Linear) linear_index[i] = next++;
  for (Scenario& s : d_.scenarios) {
    std::vector<double> rhs;
    for (size_t i = 0; i < s.rhs.size(); ++i) {
      if (s.rhs[i] == PMR_UNDEFINED) continue;
      if (linear_index[i] < 0)
        fail(PMR_ERROR_FILE_READ, "File '", file_, "': a scenario changes the right-hand side of row '",
             row_names_[i], "', which is not a linear constraint");
      // The list grows only to the last linear row that changes; skipped places hold
      // PMR_UNDEFINED, which means no change.
      if (rhs.size() <= static_cast<size_t>(linear_index[i])) rhs.resize(linear_index[i] + 1, PMR_UNDEFINED);
      rhs[linear_index[i]] = s.rhs[i];
    }
    s.rhs = std::move(rhs);
  }
  finish_rows();
  QuadraticTerms joined;
  // The result needs its own arrays, because join_mirrors clears its output before it reads the
  // input.
  join_mirrors(d_.qobj_row.data(), d_.qobj_col.data(), d_.qobj_val.data(), d_.qobj_val.size(), joined);
  d_.qobj_row = std::move(joined.row);
  d_.qobj_col = std::move(joined.col);
  d_.qobj_val = std::move(joined.val);
}

}  // namespace pelmora::files::mps
