// A continuous convex model stated as a conic program (conic/problem.h) for
// the library's own interior-point method, and its answer read back. The
// columns go in the units of the Ipopt hand-over (scip/nlp_units.h), the
// objective (sense times the model's, times its unit) keeps its quadratic
// part as P; bounds and rows become equality and nonnegative rows, and each
// convex part (convex/forms.h) a second-order cone over its factorisation's
// weighted squares u_k = sqrt(w_k) (l_k'x - shift_k):
//   P(x) + lin'x <= rhs           |(sqrt2 u, a - c)| <= a + c,  a = (rhs - lin'x) / 2c
//   sqrt(P(x) + k) <= sqrt(s) y    |(u, sqrt k)| <= sqrt(s) y
//   P(x) + k <= s y z              |(sqrt2 u, sqrt(2k), a - b)| <= a + b,  a = g s y / 2, b = z / g
// with c and g constants that balance the two halves of a cone.
#pragma once

#include <vector>

#include "conic/problem.h"
#include "convex/forms.h"
#include "model/store.h"

namespace pelmora::conic {

struct ModelForm {
  ConicProblem problem;
  std::vector<double> unit;    // per model column: x = unit * x'
  double objective_unit = 1.0; // the program's objective is sense * (the model's - constant) times this
  // Per model row, its equality row or its rows for the upper and lower
  // side (-1: none); per column, those of its bounds and of its fixed value.
  std::vector<int> row_zero, row_up, row_down;
  std::vector<int> col_zero, col_up, col_down;
  // Per convex part, how it went and its first row (-1: none, the
  // objective's), and the constant c of a quadratic one's cone.
  enum class PartForm : char { None, Zero, Nonneg, Quadratic, Cone, Rotated };
  std::vector<PartForm> part_form;
  std::vector<int> part_first;
  std::vector<double> part_c;
};

// States `d` (with `fixed`: per column its value, NAN where free; empty:
// none) and its convex parts. False where a part has no cone form (a
// negative constant): the model then goes the other way.
bool state_model_form(const ModelData& d, const convex::ConvexParts& parts, const std::vector<double>& fixed,
                      const std::vector<double>& unit, double objective_unit, ModelForm& form);

// The model's columns at the program's point x'.
std::vector<double> model_point(const ModelForm& form, const std::vector<double>& x);

// The multipliers in the model's conventions (each the rate of the model's
// objective in the side of its row or quadratic constraint, or in the
// bound of its column) from the program's dual z and slack s.
void model_duals(const ModelData& d, const convex::ConvexParts& parts, const ModelForm& form,
                 const std::vector<double>& s, const std::vector<double>& z, std::vector<double>& row_duals,
                 std::vector<double>& qconstr_duals, std::vector<double>& reduced_costs);

}  // namespace pelmora::conic
