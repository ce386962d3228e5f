#include "solve/lp_methods.h"

#include <algorithm>

#include "solve/compiled_model.h"
#include "solve/concurrent.h"
#include "solve/highs_c.h"
#include "solve/highs_instance.h"
#include "solve/session.h"

namespace pelmora::solve {
namespace {

// The simplex method started from the barrier's solution (primal and dual),
// from which HiGHS forms a basis, in the time the barrier left.
int finish_with_simplex(HighsInstance& highs, const std::function<int()>& run) {
  void* h = highs.get();
  int n = Highs_getNumCol(h), m = Highs_getNumRow(h);
  std::vector<double> col_value(n), col_dual(n), row_value(m), row_dual(m);
  highs.check(Highs_getSolution(h, col_value.data(), col_dual.data(), row_value.data(), row_dual.data()),
              "Highs_getSolution");
  double time_limit = 0.0;
  highs.check(Highs_getDoubleOptionValue(h, "time_limit", &time_limit), "time_limit");
  highs.set_double("time_limit", std::max(0.0, time_limit - Highs_getRunTime(h)));
  highs.check(Highs_setSolution(h, col_value.data(), row_value.data(), col_dual.data(), row_dual.data()),
              "Highs_setSolution");
  set_method(1, highs);
  return run();
}

}  // namespace

int run_method(HighsInstance& highs, int method, bool crossover, const std::function<int()>& run,
               std::vector<double>& barrier_x) {
  set_method(method, highs);
  if (method != 2) return run();
  highs.set_string("run_crossover", "off");
  int status = run();
  void* h = highs.get();
  int primal = 0;
  Highs_getIntInfoValue(h, "primal_solution_status", &primal);
  if (primal == kHighsSolutionStatusNone) return status;
  if (status == kHighsModelStatusOptimal) {
    barrier_x.assign(Highs_getNumCol(h), 0.0);
    std::vector<double> col_dual(barrier_x.size()), row_value(Highs_getNumRow(h)), row_dual(row_value.size());
    highs.check(Highs_getSolution(h, barrier_x.data(), col_dual.data(), row_value.data(), row_dual.data()),
                "Highs_getSolution");
  }
  // An imprecise barrier solution is cleaned up by the simplex method, as
  // HiGHS's own crossover would do.
  if (!crossover || (status != kHighsModelStatusOptimal && status != kHighsModelStatusUnknown)) return status;
  return finish_with_simplex(highs, run);
}

namespace {

int run_by_method(Session& s, const CompiledModel& c, const ParamValues& p, const RunLimits& limits,
                  const std::vector<int>& objectives, double seconds_left) {
  s.barrier_x.clear();
  s.concurrent_winner = -1;
  int method = p.get_int(P_Method);
  if (c.is_mip() || c.is_qp() || method < 2) return s.run(limits, objectives, c.is_mip());
  bool crossover = p.get_int(P_Crossover) != 0;
  if (method == 2)
    return run_method(s.highs, 2, crossover, [&] { return s.run(limits, objectives, false); }, s.barrier_x);
  return race(s, c, p, limits, objectives, seconds_left);
}

}  // namespace

int run_model(Session& s, const CompiledModel& c, const ParamValues& p, const RunLimits& limits,
              const std::vector<int>& objectives, double seconds_left) {
  int status = run_by_method(s, c, p, limits, objectives, seconds_left);
  bool from_given_start = s.lp_from_given_start;
  s.lp_from_given_start = false;  // the runs after the first start where HiGHS left off
  // From a given basis HiGHS's simplex method may end an LP without an
  // optimum without an answer ("unknown"), where from the start (presolve,
  // then the method it chooses to tell infeasible from unbounded) it has
  // one: the same model gets the same answer, warm or cold.
  if (!from_given_start || status != kHighsModelStatusUnknown || s.stop_reason() != StopReason::None) return status;
  s.message("The run from the given basis ended without an answer: solving again from the start\n");
  s.highs.check(Highs_clearSolver(s.highs.get()), "Highs_clearSolver");
  return run_by_method(s, c, p, limits, objectives, seconds_left);
}

}  // namespace pelmora::solve
