#include "scip/routing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "convex/forms.h"
#include "core/errors.h"
#include "solve/evaluate.h"
#include "solve/hessian.h"
#include "scip/scaling.h"

namespace pelmora::scip {
namespace {

// PSDTol's default: the curvature a convex model may show by rounding.
constexpr double kDefaultPsdTol = 1e-6;
// A bound or row side from this size on makes a model one in large units.
constexpr double kLargeUnits = 1e6;
// Squares of switched columns from this many on (a few the loop settles fast).
constexpr int kSwitchedSquares = 8;

// Whether the objective and the quadratic constraints of `d` are convex with
// `tolerance` as the negative curvature allowed; `stop` asked on the way.
bool convex_at(const ModelData& d, double tolerance, solve::CheckStop* stop) {
  if (!d.qobj_val.empty()) {
    solve::HessianLower h = solve::lower_hessian(d.vars.size(), d.qobj_row, d.qobj_col, d.qobj_val);
    if (!solve::is_convex(h, d.vars.size(), d.sense, tolerance, 1, nullptr, stop)) return false;
  }
  if (d.qconstrs.size() == 0) return true;
  try {
    convex::find_convex_parts(d, tolerance, false, 1.0, stop);
  } catch (const Failure& f) {
    if (f.code() == PMR_ERROR_Q_NOT_PSD) return false;
    throw;
  }
  return true;
}

// A semi-continuous or semi-integer column whose range lies to one side of
// 0 (one whose range holds 0 is an ordinary column). Beyond what HiGHS takes
// as it is (below 0, or up to beyond 1e5) the loop needs switches and bounds
// of its own; within it, HiGHS's own handling in the loop's MIP runs was
// still slower than SCIP on every family measured.
bool semi_range_apart(const ModelData& d) {
  const Columns& v = d.vars;
  for (int j = 0; j < v.size(); ++j) {
    if (v.type[j] != 'S' && v.type[j] != 'N') continue;
    double lo = v.lb[j], up = v.ub[j];
    if (lo <= up && (lo > 0.0 || up < 0.0)) return true;
  }
  return false;
}

// A quadratic objective beside a finite bound of a continuous column or a
// side of a linear row of kLargeUnits or more; a bound only where the
// column's rows let it reach as far (or tell nothing): deviation columns
// bounded at 2e6 in rows of sides near 1000 are no model in large units
// (SCIP, handed them in units of their bounds, failed with LP errors or
// ended its search short where the loop solved them). (Quadratic
// constraints in such units alone the loop holds to 1e-12 of their size,
// SCIP to its feasibility tolerance of it.)
bool large_units(const ModelData& d) {
  if (d.qobj_val.empty()) return false;
  auto large = [](double v) { return std::fabs(v) >= kLargeUnits && std::fabs(v) < PMR_INFINITY; };
  const Columns& v = d.vars;
  std::vector<double> reach = row_reach(d);
  for (int j = 0; j < v.size(); ++j)
    if ((v.type[j] == 'C' || v.type[j] == 'S') && (large(v.lb[j]) || large(v.ub[j])) &&
        (reach[j] == 0.0 || reach[j] >= kLargeUnits))
      return true;
  const Rows& r = d.rows;
  for (int i = 0; i < r.size(); ++i)
    if (large(r.lo[i]) || large(r.hi[i])) return true;
  return false;
}

// The continuous columns that a binary switches on and off: those in a
// row of the two alone (x - u z <= 0 or x - l z >= 0).
std::vector<char> switched_columns(const ModelData& d) {
  const Columns& v = d.vars;
  std::vector<char> switched(v.size(), 0);
  const Rows& r = d.rows;
  for (int i = 0; i < r.size(); ++i) {
    if (r.offsets.size(i) != 2) continue;
    size_t e = r.offsets.begin(i);
    for (int k = 0; k < 2; ++k) {
      int x = r.col[e + k], z = r.col[e + 1 - k];
      if (v.type[x] == 'C' && v.type[z] == 'B') switched[x] = 1;
    }
  }
  return switched;
}

// A quadratic objective that is a sum of squares of single continuous
// columns, each switched on and off by a binary, of at least
// kSwitchedSquares columns: unit commitment's fuel costs, for one.
// SCIP strengthens such terms (perspective cuts); the loop's MIP runs go on
// and on.
bool switched_squares(const ModelData& d) {
  if (d.qobj_val.empty()) return false;
  const Columns& v = d.vars;
  std::vector<char> square(v.size(), 0);
  for (size_t t = 0; t < d.qobj_val.size(); ++t) {
    int a = d.qobj_row[t], b = d.qobj_col[t];
    if (a != b || v.type[a] != 'C') return false;
    square[a] = 1;
  }
  std::vector<char> switched = switched_columns(d);
  int count = 0;
  for (int j = 0; j < v.size(); ++j) {
    if (square[j] && !switched[j]) return false;
    count += square[j];
  }
  return count >= kSwitchedSquares;
}

// A quadratic constraint <= (a ball, or a cone with its radius as the one
// square of negative sign) of squares of single columns, at least
// kSwitchedSquares of them continuous columns switched by binaries: items
// chosen whose quantities share a ball or a cone. The cuts of the loop's
// MIP runs stop short of the feasibility tolerance at their answers (it
// took about three times as long as SCIP alone, by handing over at last).
bool switched_ball(const ModelData& d) {
  const QuadRows& q = d.qconstrs;
  if (q.size() == 0) return false;
  const Columns& v = d.vars;
  std::vector<char> switched = switched_columns(d);
  for (int i = 0; i < q.size(); ++i) {
    if (q.sense[i] != '<') continue;
    int count = 0, negative = 0;
    bool squares = true;
    for (size_t t = q.quad.begin(i); t < q.quad.end(i) && squares; ++t) {
      int a = q.qrow[t], b = q.qcol[t];
      squares = a == b;
      if (q.qval[t] < 0.0) ++negative;
      else count += v.type[a] == 'C' && switched[a];
    }
    if (squares && negative <= 1 && count >= kSwitchedSquares) return true;
  }
  return false;
}

}  // namespace

Route choose_way(const ModelData& d, const ParamValues& p, bool integer, solve::CheckStop* stop) {
  Route r;
  if (p.get_dbl(P_PSDTol) > kDefaultPsdTol && !convex_at(d, kDefaultPsdTol, stop)) {
    r.scip_first = true;
    r.reason = "the model is convex only by the PSDTol it was given";
    r.loop_can_solve = false;
    return r;
  }
  // Callbacks, lazy constraints and pools are served on either side alike.
  if (!integer) return r;
  if (semi_range_apart(d)) r.reason = "semi-continuous ranges apart from 0";
  else if (large_units(d)) r.reason = "a model in large units";
  else if (switched_squares(d)) r.reason = "squares of columns switched by binaries in the objective";
  else if (switched_ball(d)) r.reason = "columns switched by binaries within a ball or a cone";
  r.scip_first = !r.reason.empty();
  return r;
}

bool interior_point_first(const ModelData& d, const ParamValues& p, bool integer, bool multi) {
  if (integer || multi || p.get_int(P_LazyConstraints) != 0 || d.vars.size() == 0) return false;
  if (d.sos.size() > 0 || d.pwl.count > 0) return false;
  for (int k = 0; k < d.gen.size(); ++k)
    if (d.gen.type[k] != PMR_GENCONSTR_NORM || d.gen.dval[k] != 2.0) return false;
  return convex::needs_approximation(d, false);
}

bool loop_left_open(const solve::LevelOutcome& last, int status, std::string& why) {
  const solve::ApproximationOutcome& a = last.approximation;
  if (!a.used) return false;
  switch (a.verdict) {
    case solve::Verdict::Converged:
    case solve::Verdict::Stopped: return false;
    case solve::Verdict::Unbounded:
      // The loop ends so only on a ray of its relaxation that no cut stops
      // and along which the model's objective falls: INF_OR_UNBD without a
      // point of the model, UNBOUNDED with one.
      return false;
    case solve::Verdict::Failed:
      why = status == PMR_INFEASIBLE ? "the cutting-plane loop found a relaxation infeasible"
                                     : "the cutting-plane loop ended without an answer";
      return true;
    case solve::Verdict::Limit: break;
  }
  // A limit of the user's ends the solve there.
  if (a.limit_status != 0) return false;
  why = a.why.empty() ? "the cutting-plane loop stopped before converging" : cat("the cutting-plane loop stopped: ", a.why);
  return true;
}

}  // namespace pelmora::scip
