#include "scip/pool_search.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "attrs/attr_table.h"
#include "core/errors.h"
#include "solve/evaluate.h"
#include "solve/pool.h"
#include "solve/pool_limit.h"
#include "solve/pool_search.h"

namespace pelmora::scip {
namespace {

class Search {
 public:
  Search(ScipSession& s, const ScipModel& m, UserCallbacks& u, solve::Session& host, const ModelData& d,
         Solution& sol, const std::function<double()>& seconds_left, double step_limit, const RunScip& run)
      : s_(s),
        m_(m),
        u_(u),
        host_(host),
        d_(d),
        p_(host.model.env().params),
        sol_(sol),
        mode_(p_.get_int(P_PoolSearchMode)),
        size_(static_cast<size_t>(std::max(1, p_.get_int(P_PoolSolutions)))),
        limit_(p_, sol.pool_objective[0], d.sense),
        comparison_(pool_comparison(d)),
        seconds_left_(seconds_left),
        step_limit_(step_limit),
        run_(run) {
    limit_.tighten(p_.get_dbl(P_Cutoff));
  }

  void run(const std::vector<ScipPoint>& points, double solutions);

 private:
  enum class End { Full, Exhausted, Beyond, Stopped };

  bool step();
  void remember(const std::vector<ScipPoint>& points);
  void exclude_waiting();
  void set_limit();
  void finish();

  ScipSession& s_;
  const ScipModel& m_;
  UserCallbacks& u_;
  solve::Session& host_;
  const ModelData& d_;
  const ParamValues& p_;
  Solution& sol_;
  int mode_;
  size_t size_;
  solve::PoolLimit limit_;
  solve::PoolExclusions comparison_;
  const std::function<double()>& seconds_left_;
  double step_limit_;
  const RunScip& run_;
  std::vector<solve::Incumbent> members_;  // the pool; the solve's answer first
  std::vector<solve::Incumbent> found_;    // every solution the runs found
  std::set<std::vector<double>> excluded_;
  std::vector<std::vector<double>> waiting_;  // keys to exclude before the next step
  double solutions_ = 0;
  End end_ = End::Full;
  int stop_status_ = 0;
  double bound_ = NAN;  // on the solutions not in the pool, when the search proves one
};

void Search::run(const std::vector<ScipPoint>& points, double solutions) {
  solutions_ = solutions;
  for (size_t k = 0; k < sol_.pool_x.size() && (k == 0 || mode_ == 1); ++k)
    members_.push_back({sol_.pool_x[k], sol_.pool_objective[k]});
  remember(points);
  if (comparison_.compared().empty()) {
    end_ = End::Exhausted;  // nothing tells solutions apart
  } else {
    for (const solve::Incumbent& member : members_) waiting_.push_back(comparison_.key(member.x.data()));
    auto bound = sol_.model_number.find(A_ObjBound);
    u_.hold_bound(bound == sol_.model_number.end() ? NAN : bound->second);
    while (members_.size() < size_ && step()) {
    }
    u_.hold_bound(NAN);
  }
  finish();
}

void Search::remember(const std::vector<ScipPoint>& points) {
  for (const ScipPoint& p : points)
    found_.push_back({std::vector<double>(p.x.begin(), p.x.begin() + m_.model_columns), p.objective});
}

// The assignments waiting join SCIP's original problem as bound disjunctions.
void Search::exclude_waiting() {
  for (const std::vector<double>& key : waiting_) {
    if (!excluded_.insert(key).second) continue;
    std::vector<Var*> vars;
    std::vector<int> types;
    std::vector<double> bounds;
    const std::vector<solve::PoolExclusions::Compared>& compared = comparison_.compared();
    for (size_t k = 0; k < compared.size(); ++k) {
      Var* var = m_.vars[compared[k].column];
      double v = key[k];
      if (v > compared[k].lower) {  // x <= v - 1
        vars.push_back(var);
        types.push_back(kBoundTypeUpper);
        bounds.push_back(v - 1.0);
      }
      if (v < compared[k].upper) {  // x >= v + 1
        vars.push_back(var);
        types.push_back(kBoundTypeLower);
        bounds.push_back(v + 1.0);
      }
    }
    Cons* cons = nullptr;
    s_.check(s_.api.SCIPcreateConsBasicBounddisjunction(s_.get(), &cons, "pool", static_cast<int>(vars.size()),
                                                        vars.data(), types.data(), bounds.data()),
             "SCIPcreateConsBasicBounddisjunction");
    Retcode added = s_.api.SCIPaddCons(s_.get(), cons);
    s_.api.SCIPreleaseCons(s_.get(), &cons);
    s_.check(added, "SCIPaddCons");
  }
  waiting_.clear();
}

// SCIP's objective limit keeps the step within the pool's limit. SCIP takes
// only solutions strictly better than its limit and prunes nodes whose bound
// comes within its epsilon of it: the limit lies a little beyond the pool's,
// and a step's answer beyond the pool's limit ends the search.
void Search::set_limit() {
  if (!limit_.active()) return;
  double value = limit_.value(), slack = 1e-6 * std::max(1.0, std::fabs(value));
  s_.check(s_.api.SCIPsetObjlimit(s_.get(), (value + d_.sense * slack) * m_.units.objective), "SCIPsetObjlimit");
}

bool Search::step() {
  double solutions_left = p_.get_int(P_SolutionLimit) - solutions_;
  if (solutions_left <= 0) {
    end_ = End::Stopped;
    stop_status_ = PMR_SOLUTION_LIMIT;
    return false;
  }
  s_.check(s_.api.SCIPfreeTransform(s_.get()), "SCIPfreeTransform");
  exclude_waiting();
  // Mode 1 takes each step's first solution.
  ParamValues q = p_;
  q.set_int(P_SolutionLimit, mode_ == 1 ? 1 : static_cast<int>(std::min(solutions_left, 2e9)));
  // SCIP bounds a quadratic objective by cuts that hold to its tolerances,
  // so a gap finer than those may never close: with MIPGap 0 a step whose
  // optimum its cuts do not meet exactly branches on until a limit. Values
  // within the pool's tolerance of ties are one value to the pool, so no
  // step needs a closer gap.
  q.set_dbl(P_MIPGapAbs, std::max(q.get_dbl(P_MIPGapAbs), limit_.tolerance()));
  double left = seconds_left_();
  bool limited = step_limit_ < left;
  ScipRun step = run_(q, limited ? step_limit_ : left, [&] { set_limit(); });
  if (limited && step.status == PMR_TIME_LIMIT)
    throw ScipFailure(PMR_ERROR_INTERNAL, cat("A step of the pool search ran past ", step_limit_, " seconds"));
  solutions_ += step.solutions;
  remember(step.points);
  int status = step.status;
  if (!step.points.empty() && (status == PMR_OPTIMAL || (mode_ == 1 && status == PMR_SOLUTION_LIMIT))) {
    solve::Incumbent next{
        std::vector<double>(step.points[0].x.begin(), step.points[0].x.begin() + m_.model_columns),
        step.points[0].objective};
    if (!limit_.keeps(next.objective)) {
      end_ = End::Beyond;
      bound_ = solve::pool_step_bound(d_, p_, step.bound, next.objective);
      host_.message("Pool search: no further solution within the pool's limit\n");
      return false;
    }
    std::vector<double> key = comparison_.key(next.x.data());
    if (excluded_.count(key)) {
      end_ = End::Stopped;
      stop_status_ = PMR_NUMERIC;
      host_.message("Pool search stopped: a step found a solution already in the pool again\n");
      return false;
    }
    bound_ = solve::pool_step_bound(d_, p_, step.bound, next.objective);
    members_.push_back(std::move(next));
    host_.message(cat("Pool search: solution ", members_.size(), " of ", size_, ", objective ",
                      members_.back().objective, "\n"));
    waiting_.push_back(std::move(key));
    return true;
  }
  if (status == PMR_INFEASIBLE || status == PMR_INF_OR_UNBD || status == PMR_CUTOFF) {
    end_ = End::Exhausted;
    host_.message(cat("Pool search: no further solution", limit_.active() ? " within the pool's limit" : "", "\n"));
    return false;
  }
  end_ = End::Stopped;
  stop_status_ = status == PMR_OPTIMAL ? PMR_NUMERIC : status;
  host_.message(cat("Pool search stopped with ", members_.size(), " solutions: ", solve::pool_stop_text(status), "\n"));
  return false;
}

void Search::finish() {
  int sense = d_.sense;
  if (mode_ == 2 && end_ == End::Stopped)
    solve::fill_up_pool(members_, std::move(found_), size_, comparison_, excluded_, limit_,
                        [&](const std::vector<double>& x) { return u_.keeps_lazy_rows(x.data()); }, sense);
  solve::store_pool(sol_, members_, size_, true, sense);
  solve::record_objective_values(d_, sol_);
  if (mode_ == 2)
    solve::settle_search(sol_, end_ == End::Stopped, stop_status_, end_ == End::Exhausted, limit_, bound_, sense);
}

}  // namespace

solve::PoolExclusions pool_comparison(const ModelData& d) {
  std::vector<double> lower = d.vars.lb, upper = d.vars.ub;
  for (int j = 0; j < d.vars.size(); ++j)
    if (d.vars.type[j] == 'B') {
      lower[j] = std::max(lower[j], 0.0);
      upper[j] = std::min(upper[j], 1.0);
    }
  return solve::PoolExclusions(d, lower, upper);
}

void one_per_assignment(std::vector<ScipPoint>& points, const solve::PoolExclusions& comparison, double tolerance) {
  std::vector<ScipPoint> kept;
  for (ScipPoint& p : points)
    if (std::none_of(kept.begin(), kept.end(), [&](const ScipPoint& q) {
          return comparison.same_solution(q.x.data(), p.x.data(), tolerance);
        }))
      kept.push_back(std::move(p));
  points = std::move(kept);
}

void check_pool_search(const ModelData& d, const ParamValues& p, bool multi, bool integer) {
  if (p.get_int(P_PoolSearchMode) != 2 || !integer) return;
  if (multi) fail(PMR_ERROR_NOT_SUPPORTED, "Optimizing multi-objective models with PoolSearchMode 2 is not supported");
  pool_comparison(d).require_finite_bounds(d);
}

double pool_step_limit(double solve_seconds) {
  // SCIP's fixed costs of a run (presolve, restarts, heuristics) make a
  // step of a quick solve take many times its time; beyond both terms the
  // step's search has run away.
  constexpr double kTimes = 20.0, kFixedCosts = 5.0;
  return kTimes * solve_seconds + kFixedCosts;
}

void search_pool(ScipSession& s, const ScipModel& m, UserCallbacks& u, solve::Session& host, const ModelData& d,
                 Solution& sol, const std::vector<ScipPoint>& points, double solutions,
                 const std::function<double()>& seconds_left, double step_limit, const RunScip& run) {
  Search(s, m, u, host, d, sol, seconds_left, step_limit, run).run(points, solutions);
  sol.model_number[A_Runtime] = host.seconds();
  sol.model_number[A_IterCount] = host.iterations;
  sol.model_number[A_NodeCount] = host.nodes;
}

}  // namespace pelmora::scip
