// General constraints of all eighteen kinds: checks when added, options of
// function constraints, and the queries that read them back unchanged.
#include <cmath>
#include <cstdlib>

#include "model/attr_common.h"
#include "model/model.h"
#include "reformulate/function_settings.h"

namespace pelmora {
namespace {

// Indexed by the type value, so the order must follow the PMR_GENCONSTR_ constants.
const char* const kKindNames[] = {"MAX", "MIN",  "ABS", "AND", "OR",  "NORM", "INDICATOR", "PWL", "POLY",
                                  "EXP", "EXPA", "LOG", "LOGA", "POW", "SIN", "COS",       "TAN", "LOGISTIC"};

// Relies on the function kinds having consecutive type values from EXP to LOGISTIC.
bool is_function(int type) { return type >= PMR_GENCONSTR_EXP && type <= PMR_GENCONSTR_LOGISTIC; }
bool has_operands(int type) {
  return type == PMR_GENCONSTR_MAX || type == PMR_GENCONSTR_MIN || type == PMR_GENCONSTR_AND ||
         type == PMR_GENCONSTR_OR || type == PMR_GENCONSTR_NORM;
}

}  // namespace

// Checks by kind first, then appends one entry to each per-constraint array and closes one entry
// list, which is empty for kinds without a list. The meaning of dval depends on the kind: a
// constant, a norm, a base or an exponent.
void Model::add_general(const GeneralConstraintInput& in) {
  check_not_solving();
  int type = in.type, nv = var_space();
  std::string name = checked_name(in.name, Kind::GenConstr);
  check_index(in.var1, nv, Kind::Var);
  // Only these kinds have a second variable. For the rest in.var2 is ignored and -1 is stored,
  // which the deletion cascade reads as no variable.
  if (type == PMR_GENCONSTR_ABS || type == PMR_GENCONSTR_PWL || type == PMR_GENCONSTR_POLY || is_function(type))
    check_index(in.var2, nv, Kind::Var);
  if (in.n < 0) fail(PMR_ERROR_INVALID_ARGUMENT, "Negative length ", in.n);
  // Has to come before the tests by kind: NaN is not below infinity, so the norm test further down
  // would accept it.
  if (std::isnan(in.dval)) fail(PMR_ERROR_INVALID_ARGUMENT, "Invalid value nan");
  std::vector<reformulate::FunctionOption> options;
  switch (type) {
    case PMR_GENCONSTR_MAX:
    case PMR_GENCONSTR_MIN:
    case PMR_GENCONSTR_AND:
    case PMR_GENCONSTR_OR:
    case PMR_GENCONSTR_NORM:
      if (in.n > 0 && !in.cols) fail(PMR_ERROR_NULL_ARGUMENT, "NULL variable array");
      for (int k = 0; k < in.n; ++k) check_index(in.cols[k], nv, Kind::Var);
      // An empty operand list is fine as long as a constant remains, so MAX over no variables with
      // constant 3 is accepted.
      if (in.n == 0 && ((type == PMR_GENCONSTR_MAX && in.dval <= -PMR_INFINITY) ||
                        (type == PMR_GENCONSTR_MIN && in.dval >= PMR_INFINITY)))
        fail(PMR_ERROR_INVALID_ARGUMENT, "A ", kKindNames[type], " constraint needs an operand variable or a constant");
      // Any value from PMR_INFINITY up counts as the infinity norm, while 3 or -1 is refused.
      if (type == PMR_GENCONSTR_NORM && in.dval != 0 && in.dval != 1 && in.dval != 2 && in.dval < PMR_INFINITY)
        fail(PMR_ERROR_INVALID_ARGUMENT, "Invalid norm ", in.dval, " (use 0, 1, 2 or infinity)");
      break;
    case PMR_GENCONSTR_INDICATOR:
      if (in.ival != 0 && in.ival != 1)
        fail(PMR_ERROR_INVALID_ARGUMENT, "Invalid indicator value ", in.ival, " (use 0 or 1)");
      check_terms(in.n, in.cols, in.coef, nv, Kind::Var);
      check_sense(in.sense);
      break;
    case PMR_GENCONSTR_PWL:
      if (in.n < 2) fail(PMR_ERROR_INVALID_ARGUMENT, "A piecewise-linear constraint needs at least 2 points");
      if (!in.coef || !in.coef2) fail(PMR_ERROR_NULL_ARGUMENT, "NULL point array");
      for (int k = 0; k < in.n; ++k) {
        check_finite(in.coef[k], "breakpoint");
        check_finite(in.coef2[k], "breakpoint value");
        if (k > 0 && in.coef[k] < in.coef[k - 1])
          fail(PMR_ERROR_INVALID_ARGUMENT, "Breakpoints are not in non-decreasing order of x");
      }
      break;
    case PMR_GENCONSTR_POLY:
      if (in.n > 0 && !in.coef) fail(PMR_ERROR_NULL_ARGUMENT, "NULL coefficient array");
      for (int k = 0; k < in.n; ++k) check_finite(in.coef[k], "polynomial coefficient");
      break;
    case PMR_GENCONSTR_EXPA:
    case PMR_GENCONSTR_LOGA:
      // Base 1 is refused only for the logarithm, where log(1) = 0 would be the divisor; 1 to the
      // power x is well defined.
      if (!(in.dval > 0) || !std::isfinite(in.dval) || (type == PMR_GENCONSTR_LOGA && in.dval == 1))
        fail(PMR_ERROR_INVALID_ARGUMENT, "Invalid base ", in.dval);
      break;
    case PMR_GENCONSTR_POW:
      check_finite(in.dval, "exponent");
      break;
  }
  // Parsed before the first push_back, so a failure here leaves no half-stored constraint.
  if (type == PMR_GENCONSTR_POLY || is_function(type)) options = reformulate::parse_function_options(in.options);

  GeneralConstraints& g = pending_.gen;
  // Read before the constraint is stored, when the size of the index space equals the index it is
  // about to get.
  int index = gen_space();
  g.type.push_back(type);
  g.name.push_back(std::move(name));
  g.var1.push_back(in.var1);
  g.var2.push_back(type == PMR_GENCONSTR_ABS || type == PMR_GENCONSTR_PWL || type == PMR_GENCONSTR_POLY ||
                           is_function(type)
                       ? in.var2
                       : -1);
  g.ival.push_back(type == PMR_GENCONSTR_INDICATOR ? in.ival : 0);
  g.sense.push_back(type == PMR_GENCONSTR_INDICATOR ? in.sense : '\0');
  g.dval.push_back(in.dval);
  g.options.push_back(in.options ? in.options : "");
  if (has_operands(type)) {
    g.col.insert(g.col.end(), in.cols, in.cols + in.n);
    g.coef.resize(g.col.size(), 0.0);
  } else if (type == PMR_GENCONSTR_INDICATOR) {
    // Merging may store fewer terms than in.n, so a later query can return a shorter list than was
    // given.
    merger_.merge(in.n, in.cols, in.coef, nv, g.col, g.coef);
  } else if (type == PMR_GENCONSTR_PWL || type == PMR_GENCONSTR_POLY) {
    // Points and polynomial coefficients have no variables, so col is padded with -1. For PWL,
    // coef holds x and coef2 holds y.
    g.coef.insert(g.coef.end(), in.coef, in.coef + in.n);
    g.col.resize(g.coef.size(), -1);
    if (type == PMR_GENCONSTR_PWL) g.coef2.insert(g.coef2.end(), in.coef2, in.coef2 + in.n);
  }
  // One set of offsets serves col, coef and coef2, so all three must have the same length after
  // each add. A MAX with 3 operands followed by a PWL with 4 points leaves each of them 7 long.
  g.coef2.resize(g.col.size(), 0.0);
  g.entries.close_list(g.col.size());
  // Options become the constraint's FuncPiece attributes, applied with the
  // update; FuncMaxVal is read from the stored text when the model is solved.
  for (const reformulate::FunctionOption& o : options) {
    int attr = o.param == P_FuncPieces        ? A_FuncPieces
               : o.param == P_FuncPieceError  ? A_FuncPieceError
               : o.param == P_FuncPieceLength ? A_FuncPieceLength
               : o.param == P_FuncPieceRatio  ? A_FuncPieceRatio
                                              : -1;
    // Options without a matching attribute are skipped here; they remain in the stored text.
    if (attr < 0) continue;
    AttrValues values;
    int ival = static_cast<int>(o.value);
    // FuncPieces is passed as an integer and the others as doubles, so just one of the two
    // pointers is set.
    if (attr == A_FuncPieces) values.ints = &ival; else values.numbers = &o.value;
    write_attr(attr, 1, &index, values);
  }
}

// Reads only data_, so a constraint still waiting for an update cannot be queried. Null output
// pointers are skipped, which lets a caller ask for the length first and then pass arrays of at
// least that size. Fields the kind does not use return their fillers, such as -1 for var2.
void Model::general_constraint(int gc, int type, const GeneralConstraintOutput& out) const {
  check_index(gc, num_gen(), Kind::GenConstr);
  const GeneralConstraints& g = data_.gen;
  if (g.type[gc] != type)
    fail(PMR_ERROR_INVALID_ARGUMENT, "General constraint ", gc, " is of type ", kKindNames[g.type[gc]], ", not ",
         kKindNames[type]);
  size_t b = g.entries.begin(gc), n = g.entries.size(gc);
  if (out.var1) *out.var1 = g.var1[gc];
  if (out.var2) *out.var2 = g.var2[gc];
  if (out.ival) *out.ival = g.ival[gc];
  if (out.sense) *out.sense = g.sense[gc];
  if (out.dval) *out.dval = g.dval[gc];
  if (out.n) *out.n = static_cast<int>(n);
  if (out.cols) std::copy(g.col.begin() + b, g.col.begin() + b + n, out.cols);
  if (out.coef) std::copy(g.coef.begin() + b, g.coef.begin() + b + n, out.coef);
  if (out.coef2) std::copy(g.coef2.begin() + b, g.coef2.begin() + b + n, out.coef2);
}

}  // namespace pelmora
