// Values of a point x (one entry per variable) on the committed model: the
// objectives and the feasibility of bounds, types and rows.
#pragma once

#include <utility>
#include <vector>

#include "model/store.h"

namespace pelmora::solve {

struct LinearForm;
struct HighsUnits;

// Objective k of a multi-objective model (0 is the primary one, with the
// quadratic terms), constant included.
double objective_value(const ModelData& d, const double* x, int k = 0);
// objective_value(d, x, 0), and in `gradient` the gradient c + Qx of its
// linear and quadratic terms at x, from one pass over the quadratic terms.
double objective_value(const ModelData& d, const double* x, std::vector<double>& gradient);

// The sum of the absolute values of objective 0's terms at x: where they
// cancel (to 0 at an exact fit), what its value can be known to.
double objective_terms(const ModelData& d, const double* x);
// The same for the objectives `objectives` together (each term of objective
// k taken times its weight, or once where that weight is smaller): what the
// value a solver reports for a level of them can be known to.
double objective_terms(const ModelData& d, const std::vector<int>& objectives, const double* x);

// Whether an objective is integral wherever the integer variables are:
// integer coefficients on integer-valued columns only, an integral constant,
// no quadratic or piecewise-linear terms. The objective is objective 0, or,
// given the objective numbers of a level, the blend of that level.
bool integral_objective(const ModelData& d, const std::vector<int>* level = nullptr);

double row_activity(const Rows& r, int i, const double* x);

// What the rounding of a sum may leave of numbers whose sizes add up to
// `size`: a violation within it is none that floating point can tell.
// Beyond sums of about 3e8 it passes an absolute tolerance of 1e-6.
inline double rounding_of(double size) { return 0x1p-48 * size; }
// The largest rounding_of over the sums a solver forms at x: each row's
// terms, each objective's, and a column's value beside a bound of its size.
double rounding_at(const ModelData& d, const double* x);
// The same over the rows of `f` at v (one entry per column of f).
double held_rounding(const LinearForm& f, const double* v);

// The bounds of variable j (a binary's within [0, 1]; a semi-continuous or
// semi-integer one's range, which 0 joins).
std::pair<double, double> column_bounds(const Columns& v, int j);
// Violation of variable j's bounds (semi-continuous ones may also be 0).
double bound_violation(const Columns& v, int j, double x);
// Distance of x from the nearest integer for integer-valued types, else 0.
double integrality_violation(char type, double x);
// Violation of row i's bounds by its activity.
double row_violation(const Rows& r, int i, double activity);

// Activity x'Qx + q'x of quadratic constraint i, and how far it is beyond
// the right-hand side.
double qconstr_activity(const QuadRows& q, int i, const double* x);
double qconstr_violation(const QuadRows& q, int i, double activity);
// The size of quadratic constraint i at x: the larger of the sums of its
// terms of either sign and its right-hand side (x'Wx or s z of x'Wx <= s z).
// Its terms cannot be summed finer than a share of it.
double qconstr_size(const QuadRows& q, int i, const double* x);
// A quadratic constraint holds within the feasibility tolerance, or this
// share of its size where that is more.
constexpr double kQuadraticShare = 1e-12;
// What quadratic constraint i holds to at x: the feasibility tolerance, or
// kQuadraticShare of its size where that is more.
double qconstr_room(const QuadRows& q, int i, const double* x, double feas_tol);
// How far x is beyond its furthest quadratic constraint in units of what
// that constraint holds to (at most 1: x keeps them all).
double qconstr_excess(const QuadRows& q, const double* x, double feas_tol);

// How far x is from its furthest norm 2 general constraint y = |x|_2 in
// units of what it holds to: the feasibility tolerance and the rounding of
// the norm (at most 1: x keeps them all).
double norm_excess(const GeneralConstraints& g, const double* x, double feas_tol);
// Sets the result of each norm 2 general constraint of x to the norm of its
// operands.
void settle_norm_results(const GeneralConstraints& g, double* x);

// Whether x keeps every SOS: of type 1 at most one member away from 0 (by
// more than `tol`), of type 2 at most two, neighbours in the order of their
// weights.
bool keeps_sos(const SosSets& s, const double* x, double tol);

// How far x is beyond its furthest linear row in units of what that row
// holds to: the feasibility tolerance and the rounding of its own terms (at
// most 1: x keeps them all).
double row_excess(const Rows& r, const double* x, double feas_tol);

// Whether x keeps every bound, type and linear row within the tolerances
// (the feasibility tolerance plus rounding_at(d, x), which goes to
// `rounding` where it is given and x is finite). Where `units` are given
// (those HiGHS held the model in: solve/highs_units.h), a column's bounds
// and a row hold to the feasibility tolerance in their unit where that is
// larger, as HiGHS held them.
bool keeps_linear_model(const ModelData& d, const double* x, double feasibility_tol, double integrality_tol,
                        double* rounding = nullptr, const HighsUnits* units = nullptr);
// Whether x keeps every bound, type, row and quadratic constraint within the
// tolerances.
bool is_feasible(const ModelData& d, const double* x, double feasibility_tol, double integrality_tol);

}  // namespace pelmora::solve
