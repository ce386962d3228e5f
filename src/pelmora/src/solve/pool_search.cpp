#include "solve/pool_search.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "attrs/attr_table.h"
#include "scip/routing.h"
#include "solve/compiled_model.h"
#include "solve/evaluate.h"
#include "solve/highs_c.h"
#include "solve/highs_edits.h"
#include "solve/pool_exclusion.h"
#include "solve/status.h"

namespace pelmora::solve {
namespace {

bool better(double a, double b, int sense) { return sense > 0 ? a < b : a > b; }

void sort_best_first(std::vector<Incumbent>::iterator first, std::vector<Incumbent>::iterator last, int sense) {
  std::stable_sort(first, last,
                   [sense](const Incumbent& a, const Incumbent& b) { return better(a.objective, b.objective, sense); });
}

// What the runs of a step read of the compiled model: its columns (to relax
// and fix the integer ones, and for starts) and switches, to which the search's binaries
// are appended as they join HiGHS's model. The rows stay with HiGHS.
CompiledModel columns_of(const CompiledModel& c) {
  CompiledModel k;
  k.num_col = c.num_col;
  k.model_col = c.model_col;
  k.reformulated_col = c.reformulated_col;
  k.sense = c.sense;
  k.offset = c.offset;
  k.cost = c.cost;
  k.col_lower = c.col_lower;
  k.col_upper = c.col_upper;
  k.integrality = c.integrality;
  k.switches = c.switches;
  return k;
}

class Search {
 public:
  Search(Session& s, const CompiledModel& c, Solution& sol, int mode, PoolLimit limit, const Hierarchy* hierarchy)
      : s_(s),
        d_(s.data),
        p_(s.model.env().params),
        sol_(sol),
        mode_(mode),
        limit_(limit),
        columns_(columns_of(c)),
        exclusions_(s.data, c),
        size_(static_cast<size_t>(p_.get_int(P_PoolSolutions))),
        hierarchy_(hierarchy),
        cutoff_(p_.get_dbl(P_Cutoff)) {
    if (hierarchy_) level_ = std::min(hierarchy_->levels.size() - 1, hierarchy_->rows.size());
  }

  void run(const LevelOutcome& main);
  // Why a step of the cutting-plane loop ended without a proved answer (empty: none).
  const std::string& left_open() const { return left_open_; }

 private:
  enum class End { Full, Exhausted, Beyond, Stopped };

  bool exclude(const std::vector<double>& x);
  // Finds the next solution; false when the search ends.
  bool step();
  // With several objectives, once no solution within the allowances is left:
  // lets the next level up go beyond its allowance; false when none is left.
  bool next_level();
  bool levels_left() const { return hierarchy_ && level_ > 0; }
  bool within_limits(const Incumbent& next) const;
  // The first level's objective kept within the cutoff.
  callback::UserRow cutoff_row() const;
  bool answer(const LevelOutcome& step, int status, Incumbent& out);
  double step_bound(double objective) const;
  void finish();
  void remember(const std::vector<Incumbent>& found);
  bool keeps_lazy_rows(const std::vector<double>& x) const;

  Session& s_;
  const ModelData& d_;
  const ParamValues& p_;
  Solution& sol_;
  int mode_;
  PoolLimit limit_;
  CompiledModel columns_;
  PoolExclusions exclusions_;
  size_t size_;
  const Hierarchy* hierarchy_;
  double cutoff_;
  size_t level_ = 0;  // the level whose objective HiGHS holds
  std::vector<Incumbent> members_;  // the pool; the solve's answer first
  std::set<std::vector<double>> excluded_;
  std::vector<Incumbent> found_;  // every solution the runs found
  int solutions_ = 0;             // found and counted (SolutionLimit)
  End end_ = End::Full;
  int stop_status_ = 0;
  double bound_ = NAN;  // on the solutions not in the pool, when the search proves one
  std::string left_open_;
};

bool Search::exclude(const std::vector<double>& x) {
  std::vector<double> key = exclusions_.key(x.data());
  if (excluded_.count(key)) return true;
  // Mode 2 has refused such variables before the solve; mode 1 looks no further.
  if (!exclusions_.can_exclude(key)) {
    end_ = End::Stopped;
    s_.message("Pool search stopped: a general integer variable without finite bounds cannot be told apart\n");
    return false;
  }
  if (!exclusions_.exclude(key, s_.highs, columns_)) {
    end_ = End::Exhausted;  // nothing tells solutions apart
    return false;
  }
  excluded_.insert(std::move(key));
  return true;
}

void Search::remember(const std::vector<Incumbent>& found) {
  for (const Incumbent& i : found) found_.push_back({i.x, objective_value(d_, i.x.data(), 0)});
}

bool Search::keeps_lazy_rows(const std::vector<double>& x) const {
  double tol = p_.get_dbl(P_FeasibilityTol);
  for (const callback::UserRow& r : s_.submissions.lazy_rows(0))
    if (r.violation(x.data()) > tol) return false;
  return true;
}

void Search::run(const LevelOutcome& main) {
  for (size_t k = 0; k < sol_.pool_x.size() && (k == 0 || mode_ == 1); ++k)
    members_.push_back({sol_.pool_x[k], sol_.pool_objective[k]});
  solutions_ = static_cast<int>(main.incumbents.size());
  remember(main.incumbents);
  bool open = true;
  for (const Incumbent& m : members_) open = open && exclude(m.x);
  if (open) {
    // The model's objective (objective 0 of several) kept within the pool's limit.
    if (limit_.active() && s_.outer) s_.outer->add_objective_limit(s_, limit_.value());
    else if (limit_.active())
      add_rows(s_.highs, {objective_limit_row(columns_.cost, columns_.offset, limit_.value(), d_.sense)});
    // A first level that is the last has no row of its own to keep the cutoff.
    if (hierarchy_ && hierarchy_->rows.empty() && RunLimits::active(cutoff_)) add_rows(s_.highs, {cutoff_row()});
    // With several objectives the runs optimise levels' objectives: as in the
    // levels' runs, the callbacks see the runs' own best and bound.
    if (!hierarchy_) {
      s_.earlier.best = members_[0].objective;
      auto bound = sol_.model_number.find(A_ObjBound);
      if (bound != sol_.model_number.end()) s_.earlier.bound = bound->second;
    }
    // The steps restrict the models whose optima stood (searches follow an
    // optimal answer; each level was solved with the rows above it).
    s_.known_bounded = true;
    while (members_.size() < size_ && (step() || next_level())) {
    }
    s_.known_bounded = false;
    s_.earlier = Session::EarlierRuns{};
  }
  finish();
}

bool Search::step() {
  int solutions_left = p_.get_int(P_SolutionLimit) - solutions_;
  if (solutions_left <= 0) {
    end_ = End::Stopped;
    stop_status_ = PMR_SOLUTION_LIMIT;
    return false;
  }
  // The limits left of the whole solve; mode 1 takes each step's first solution.
  ParamValues q = p_;
  keep_within_limits_left(q, p_, s_.nodes, s_.iterations);
  q.set_int(P_SolutionLimit, mode_ == 1 ? 1 : solutions_left);
  double time_limit = p_.get_dbl(P_TimeLimit);
  double seconds_left = time_limit < 1e100 ? time_limit - s_.seconds() : INFINITY;

  if (s_.outer) s_.outer->forget_solutions();
  s_.earlier.solutions = solutions_;
  std::vector<int> objectives = hierarchy_ ? hierarchy_->levels[level_].objectives : std::vector<int>{0};
  LevelOutcome step = solve_level(s_, columns_, q, objectives, seconds_left, false, false);
  solutions_ += static_cast<int>(step.incumbents.size());
  remember(step.incumbents);

  // Whether HiGHS's run left a point tells SUBOPTIMAL from NUMERIC; short
  // of optimal, the answer is the best solution that the step found.
  Incumbent next;
  bool has = answer(step, PMR_OPTIMAL, next);
  int status = optimisation_status(step, has);
  if (status != PMR_OPTIMAL) has = answer(step, status, next);
  if (has && (status == PMR_OPTIMAL || (mode_ == 1 && status == PMR_SOLUTION_LIMIT))) {
    if (!within_limits(next)) {
      end_ = End::Beyond;
      bound_ = step_bound(next.objective);
      if (!levels_left()) s_.message("Pool search: no further solution within the pool's limit\n");
      return false;
    }
    if (excluded_.count(exclusions_.key(next.x.data()))) {
      // Kept within HiGHS's tolerances, big-M rows of huge bounds let an
      // assignment cut off come back.
      end_ = End::Stopped;
      stop_status_ = PMR_NUMERIC;
      s_.message("Pool search stopped: a step found a solution already in the pool again\n");
      return false;
    }
    bound_ = step_bound(next.objective);
    members_.push_back(next);
    s_.message(cat("Pool search: solution ", members_.size(), " of ", size_, ", objective ", next.objective, "\n"));
    return exclude(next.x);
  }
  if (status == PMR_INFEASIBLE || status == PMR_INF_OR_UNBD || status == PMR_CUTOFF) {
    end_ = End::Exhausted;
    bool limited = limit_.active() || (hierarchy_ && RunLimits::active(cutoff_));
    if (!levels_left())
      s_.message(cat("Pool search: no further solution", limited ? " within the pool's limit" : "", "\n"));
    return false;
  }
  end_ = End::Stopped;
  stop_status_ = status;
  s_.message(cat("Pool search stopped with ", members_.size(), " solutions: ", pool_stop_text(status), "\n"));
  // The loop's failure is no limit of the user's: SCIP takes the model.
  std::string why;
  if (s_.outer && scip::loop_left_open(step, status, why)) left_open_ = cat("a step of the pool search: ", why);
  return false;
}

// The step's solution: HiGHS's (or the cutting planes') answer when it is
// optimal, else the best one it found that keeps the lazy constraints.
bool Search::answer(const LevelOutcome& step, int status, Incumbent& out) {
  int n = d_.vars.size();
  if (step.approximation.used) {
    if (step.approximation.x.empty()) return false;
    out.x.assign(step.approximation.x.begin(), step.approximation.x.begin() + n);
  } else if (status == PMR_OPTIMAL) {
    if (!feasible_solution(s_.highs, n, out.x)) return false;
  } else {
    const Incumbent* best =
        best_keeping(step.incumbents, s_.submissions.lazy_rows(0), d_.sense, p_.get_dbl(P_FeasibilityTol));
    if (!best) return false;
    out.x = best->x;
  }
  out.objective = objective_value(d_, out.x.data(), 0);
  return true;
}

// The bound of the step just run, on every solution that it could find: its
// answer is within MIPGap (MIPGapAbs) of it. The cutting planes' last run may
// be an LP, so theirs follows from the gaps alone.
double Search::step_bound(double objective) const {
  double bound = NAN;
  if (!s_.outer && (Highs_getDoubleInfoValue(s_.highs.get(), "mip_dual_bound", &bound) != kHighsStatusOk))
    bound = NAN;
  return pool_step_bound(d_, p_, bound, objective);
}

bool Search::within_limits(const Incumbent& next) const {
  if (!limit_.keeps(next.objective)) return false;
  return !hierarchy_ || keeps_first_level_cutoff(d_, hierarchy_->levels[0], next.x.data(), cutoff_);
}

callback::UserRow Search::cutoff_row() const {
  std::vector<double> cost;
  double offset = 0.0;
  blended_objective(d_, hierarchy_->levels[0], cost, offset);
  return objective_limit_row(cost, offset, cutoff_, d_.sense);
}

bool Search::next_level() {
  if (!levels_left() || (end_ != End::Exhausted && end_ != End::Beyond)) return false;
  --level_;
  std::vector<double> cost;
  double offset = 0.0;
  blended_objective(d_, hierarchy_->levels[level_], cost, offset);
  // The first level's row keeps the cutoff alone.
  callback::UserRow bounds{{}, {}, -INFINITY, INFINITY};
  if (level_ == 0 && RunLimits::active(cutoff_)) bounds = cutoff_row();
  change_row_bounds(s_.highs, hierarchy_->rows[level_], bounds.lower, bounds.upper);
  set_objective(s_.highs, cost, offset);
  end_ = End::Full;
  s_.message(cat("Pool search: no further solution within the allowance of level ", level_ + 1,
                 ", looking beyond it\n"));
  return true;
}

void Search::finish() {
  if (mode_ == 2 && end_ == End::Stopped)
    fill_up_pool(members_, std::move(found_), size_, exclusions_, excluded_, limit_,
                 [&](const std::vector<double>& x) { return keeps_lazy_rows(x); }, d_.sense);
  store_pool(sol_, members_, size_, !hierarchy_, d_.sense);  // else settle_pool ranks them
  if (mode_ == 2)
    settle_search(sol_, end_ == End::Stopped, stop_status_, end_ == End::Exhausted, limit_, bound_, d_.sense);
}

}  // namespace

std::string search_pool(Session& s, const CompiledModel& c, const LevelOutcome& main, Solution& sol, int mode,
                        PoolLimit limit, const Hierarchy* hierarchy) {
  Search search(s, c, sol, mode, limit, hierarchy);
  search.run(main);
  return search.left_open();
}

const char* pool_stop_text(int status) {
  switch (status) {
    case PMR_TIME_LIMIT: return "the time limit was reached";
    case PMR_NODE_LIMIT: return "the node limit was reached";
    case PMR_ITERATION_LIMIT: return "the iteration limit was reached";
    case PMR_SOLUTION_LIMIT: return "the solution limit was reached";
    case PMR_INTERRUPTED: return "the solve was interrupted";
    default: return "a step ended without an answer";
  }
}

double pool_step_bound(const ModelData& d, const ParamValues& p, double bound, double objective) {
  int sense = d.sense;
  if (!std::isfinite(bound))
    bound = objective - sense * std::max(p.get_dbl(P_MIPGapAbs), p.get_dbl(P_MIPGap) * std::fabs(objective));
  bound = sense > 0 ? std::min(bound, objective) : std::max(bound, objective);
  if (integral_objective(d)) bound = sense > 0 ? std::ceil(bound - 1e-6) : std::floor(bound + 1e-6);
  return bound;
}

void fill_up_pool(std::vector<Incumbent>& members, std::vector<Incumbent> found, size_t size,
                  const PoolExclusions& exclusions, std::set<std::vector<double>>& excluded, const PoolLimit& limit,
                  const std::function<bool(const std::vector<double>&)>& keeps, int sense) {
  sort_best_first(found.begin(), found.end(), sense);
  for (Incumbent& i : found) {
    if (members.size() >= size) break;
    std::vector<double> key = exclusions.key(i.x.data());
    if (excluded.count(key) || !limit.keeps(i.objective) || !keeps(i.x)) continue;
    excluded.insert(std::move(key));
    members.push_back(std::move(i));
  }
}

void store_pool(Solution& sol, std::vector<Incumbent>& members, size_t size, bool sort, int sense) {
  if (sort && !members.empty()) sort_best_first(members.begin() + 1, members.end(), sense);
  if (members.size() > size) members.resize(size);
  sol.pool_x.clear();
  sol.pool_objective.clear();
  for (Incumbent& m : members) {
    sol.pool_objective.push_back(m.objective);
    sol.pool_x.push_back(std::move(m.x));
  }
  sol.solution_count = static_cast<int>(sol.pool_x.size());
}

void settle_search(Solution& sol, bool stopped, int stop_status, bool exhausted, const PoolLimit& limit,
                   double step_bound, int sense) {
  if (stopped) {
    if (stop_status != 0) sol.status = stop_status;
    return;
  }
  auto objective_bound = sol.model_number.find(A_ObjBound);
  if (objective_bound == sol.model_number.end()) return;
  // With no further solution, those left out are beyond the pool's limit.
  double bound = exhausted ? limit.value() : std::isnan(step_bound) ? objective_bound->second : step_bound;
  bound = sense > 0 ? std::max(bound, objective_bound->second) : std::min(bound, objective_bound->second);
  sol.model_number[A_PoolObjBound] = std::max(-PMR_INFINITY, std::min(PMR_INFINITY, bound));
}

}  // namespace pelmora::solve
