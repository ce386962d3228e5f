#include "solve/certificates.h"

#include "attrs/attr_table.h"
#include "reformulate/reformulation.h"
#include "solve/compiled_model.h"
#include "solve/highs_c.h"
#include "solve/proofs.h"
#include "solve/session.h"

namespace pelmora::solve {
namespace {

// The multipliers that proved the answer where they hold on the user's rows
// (not those of a model with rows of the library's own), else HiGHS's for
// them. The barrier and the primal simplex leave none: the dual simplex finds them.
bool farkas_of_run(Session& s, const LinearForm& f, std::vector<double>& y) {
  double proof = 0.0;
  y = std::move(s.farkas);
  if (check_farkas(f, y, proof)) return true;
  if (highs_farkas(s.highs, f, y, false)) return true;
  s.highs.set_string("solver", "simplex");
  s.highs.set_int("simplex_strategy", 1);
  s.highs.set_string("presolve", "off");
  return s.run(RunLimits(), {}, false) == kHighsModelStatusInfeasible && highs_farkas(s.highs, f, y, false);
}

void add_farkas(Solution& sol, Session& s) {
  LinearForm f = user_form(s.data);
  std::vector<double> y;
  double tol = s.model.env().params.get_dbl(P_FeasibilityTol);
  if (!constant_row_farkas(f, tol, y) && !farkas_of_run(s, f, y)) return;
  double proof = 0.0;
  if (!check_farkas(f, y, proof)) return;
  sol.element_number[A_FarkasDual] = std::move(y);
  sol.model_number[A_FarkasProof] = proof;
}

// The direction that proved the answer where it holds on the user's model,
// else HiGHS's ray, else a column in no row (HiGHS gives no ray for a model
// without rows with terms).
void add_ray(Solution& sol, Session& s) {
  LinearForm f = user_form(s.data);
  std::vector<double> ray = std::move(s.ray);
  ray.resize(f.num_col());
  if (!check_ray(f, ray) && !(highs_ray(s.highs, f, ray) && check_ray(f, ray)) &&
      !(free_column_ray(f, ray) && check_ray(f, ray)))
    return;
  sol.element_number[A_UnbdRay] = std::move(ray);
}

}  // namespace

void add_certificates(Solution& sol, Session& s, const CompiledModel& c) {
  if (c.is_mip() || c.is_qp() || s.model.env().params.get_int(P_InfUnbdInfo) == 0) return;
  if (sol.status == PMR_INFEASIBLE) add_farkas(sol, s);
  // The objective of a reformulated model is not the user's linear one.
  else if (sol.status == PMR_UNBOUNDED && !reformulate::needs_reformulation(s.data)) add_ray(sol, s);
}

}  // namespace pelmora::solve
