#include "solve/qp_optimality.h"

#include <algorithm>
#include <cmath>

#include "solve/highs_c.h"
#include "solve/highs_options.h"

namespace pelmora::solve {
namespace {

bool stopped(int status) {
  return status == kHighsModelStatusTimeLimit || status == kHighsModelStatusIterationLimit ||
         status == kHighsModelStatusInterrupt;
}

}  // namespace

double objective_at(const LinearForm& f, const std::vector<double>& x) {
  std::vector<double> curvature = hessian_times(f, x);
  double value = f.offset;
  for (int j = 0; j < f.num_col(); ++j) value += (f.cost[j] + 0.5 * curvature[j]) * x[j];
  return value;
}

int prove_optimum(Session& s, const LinearForm& f, const std::vector<double>& x,
                  const std::function<RunLimits()>& options, const std::vector<int>& objectives) {
  const ParamValues& p = s.model.env().params;
  if (!keeps_model(f, x, p.get_dbl(P_FeasibilityTol), 0.0)) return kHighsModelStatusUnknown;
  LinearForm linear = f;
  linear.offset = 0.0;
  linear.integrality.clear();
  std::vector<double> curvature = hessian_times(f, x);
  double slope = 0.0, terms = 0.0;  // g'x, and the size of the objective's terms at x
  for (int j = 0; j < f.num_col(); ++j) {
    linear.cost[j] = f.cost[j] + curvature[j];
    slope += linear.cost[j] * x[j];
    terms += std::fabs(f.cost[j] * x[j]) + 0.5 * std::fabs(curvature[j] * x[j]);
  }
  double size = std::max({std::fabs(objective_at(f, x)), terms, std::fabs(f.offset)});
  HighsInstance instance;
  set_log_options(instance);
  pass_form(linear, instance);
  s.adopt(instance);
  bool quiet = s.quiet_highs;
  int status = kHighsModelStatusUnknown;
  double lowest = 0.0;
  try {
    RunLimits limits = options();
    s.highs.set_string("presolve", "off");
    set_method(1, s.highs);
    s.quiet_highs = true;
    status = s.run(limits, objectives, false);
    lowest = Highs_getObjectiveValue(s.highs.get());
  } catch (...) {
    s.quiet_highs = quiet;
    s.adopt(instance);
    throw;
  }
  s.quiet_highs = quiet;
  s.adopt(instance);
  if (stopped(status)) return status;
  // For a maximised f the linear run maximises too: the gap is then its value less g'x.
  double gap = f.sense * (slope - lowest);
  bool proved = status == kHighsModelStatusOptimal && gap <= p.get_dbl(P_OptimalityTol) * size;
  return proved ? kHighsModelStatusOptimal : kHighsModelStatusUnknown;
}

}  // namespace pelmora::solve
