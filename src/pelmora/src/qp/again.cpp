#include "qp/again.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/text.h"
#include "qp/choice.h"
#include "qp/proximal_forms.h"
#include "qp/rows_beside.h"
#include "qp/run_start.h"
#include "solve/highs_c.h"
#include "solve/proofs.h"
#include "solve/qp_optimality.h"
#include "solve/qp_scaling.h"

namespace pelmora::solve {
namespace {

// Runs before the solve gives up; the models that needed this took 2 to 16.
constexpr int kMostRuns = 50;
// Where a run moves the centre by more than kSlowProgress of the run
// before's move, the proximal weight is cut by kProximalCut, down to
// kLeastProximalShare of the first.
constexpr double kSlowProgress = 0.5, kProximalCut = 0.1, kLeastProximalShare = 1e-6;
// The QP iterations a run of HiGHS's QP solver gets: the QPs it solves take
// a few per column and row, and one that cycles would never end.
constexpr double kCapIterations = 10000, kCapPerLine = 100;
// The share of OptimalityTol, relative to the gradient's largest term, that
// the proximal term may add to the gradient at an answer before it is
// checked: HiGHS's reduced costs, which hold that term, are the solve's. An
// absolute one would be out of reach on a QP whose objective is stated in
// small units (costs near 1e8 per unit squared) and no bound on one stated
// in large units.
constexpr double kProximalShare = 0.1;
// The proximal runs that go first hand over to the next solver after this
// long (of the solving thread's own work, qp/work_deadline.h): where they answer, they take a fraction of it; a run of HiGHS's QP
// solver that does not (its path differs with where its time slices fall)
// may take minutes on a QP that PIQP solves in a fraction of a second.
// The LP of the linear part that the runs start from has as long again of
// its own (its simplex runs took over 20 s on BOYD2, 93,263 columns).
constexpr double kFirstWaySeconds = 1.0;
// HiGHS's QP solver from an earlier level's answer has kBudgetShare of the
// time the earlier levels took, at least kLeastBudget seconds: it answers
// in a fraction of that where the earlier level's optimal face is small
// (0.05 s after an LP level of 1.7 s, 2,000 columns), and where it is large
// and the active set would step across it, the hierarchy takes at most that
// much longer than with PIQP alone.
constexpr double kBudgetShare = 0.5, kLeastBudget = 0.5;
// The share of the columns up to which the earlier level's free directions
// count as few (the hierarchies measured had none, or 75% to 90% of them).
constexpr double kFewFreeDirections = 0.05;
// That run sets out by factorising the rows tight at the earlier level's
// answer, which no slice (qp/slices.h) can cut short: a slice that ends
// before the first step leaves the next no further, and the next factorises
// them again. Its first slice has kFirstSliceShare of the earlier levels'
// seconds (as that factorisation, their solve's pace: with 821 dense rows
// tight at the start it took 0.6 to 1.2 s where the earlier level took 10 s),
// at least kFirstSlice and at most the budget: a stop waits for it. With a
// first slice of a second, a factorisation of a little more took the level
// to twice its time.
constexpr double kFirstSliceShare = 0.25, kFirstSlice = 1.0;


// g's Hessian to `highs`, which holds g's rows and columns (HiGHS clears its
// answer, point and basis then).
void pass_hessian(const LinearForm& g, HighsInstance& highs) {
  highs.check(Highs_passHessian(highs.get(), g.num_col(), static_cast<int>(g.hessian_value.size()),
                                kHighsHessianFormatTriangular, g.hessian_start.data(), g.hessian_index.data(),
                                g.hessian_value.data()),
              "Highs_passHessian");
}

bool stopped(int status) {
  return status == kHighsModelStatusTimeLimit || status == kHighsModelStatusIterationLimit ||
         status == kHighsModelStatusInterrupt;
}

// HiGHS's point x and row duals y for `f` (held by `highs`), where they and
// HiGHS's objective, row activities and reduced costs are finite: its QP
// solver has called optimal points with NaN in them.
bool finite_answer(const HighsInstance& highs, const LinearForm& f, std::vector<double>& x, std::vector<double>& y) {
  void* h = highs.get();
  int n = f.num_col(), m = f.num_row();
  std::vector<double> col_dual(n + 1), row_value(m + 1);
  x.assign(n + 1, 0.0);
  y.assign(m + 1, 0.0);
  if (Highs_getSolution(h, x.data(), col_dual.data(), row_value.data(), y.data()) == kHighsStatusError) return false;
  auto finite_values = [](const std::vector<double>& v) {
    return std::all_of(v.begin(), v.end(), [](double e) { return std::isfinite(e); });
  };
  x.resize(n);
  y.resize(m);
  return std::isfinite(Highs_getObjectiveValue(h)) && finite_values(x) && finite_values(col_dual) &&
         finite_values(row_value) && finite_values(y);
}

// The largest term of the gradient of the QP's objective at x (in the QP's
// own units; f and x are ScaledQp's form): a cost or an entry of Qx.
double gradient_size(const LinearForm& f, const std::vector<double>& x, const ScaledQp& qp) {
  std::vector<double> curvature = hessian_times(f, x);
  double size = 0.0;
  for (int j = 0; j < f.num_col(); ++j)
    size = std::max(size, std::max(std::fabs(curvature[j]), std::fabs(f.cost[j])) / qp.gradient_scale(j));
  return std::isfinite(size) ? size : 0.0;
}

bool failure(int status) {
  switch (status) {
    case kHighsModelStatusNotset:
    case kHighsModelStatusLoadError:
    case kHighsModelStatusModelError:
    case kHighsModelStatusPresolveError:
    case kHighsModelStatusSolveError:
    case kHighsModelStatusPostsolveError:
    case kHighsModelStatusUnknown:
      return true;
    default:
      return false;
  }
}

}  // namespace

QpSecondWay::QpSecondWay(Session& s, ScaledQp& qp, std::function<RunLimits()> options,
                         const std::vector<int>& objectives, bool from_earlier_level)
    : s_(s), qp_(qp), options_(std::move(options)), objectives_(objectives), order_(solver_order(qp.form())),
      large_(RowsBeside::large(qp.form())) {
  if (!from_earlier_level) return;
  auto highs = std::find(order_.begin(), order_.end(), QpSolver::Highs);
  if (highs != order_.end()) std::rotate(order_.begin(), highs, highs + 1);
}

bool QpSecondWay::cap(HighsInstance& highs) {
  void* h = highs.get();
  int limit = 0;
  highs.check(Highs_getIntOptionValue(h, "qp_iteration_limit", &limit), "Highs_getIntOptionValue");
  double cap = kCapIterations + kCapPerLine * (static_cast<double>(Highs_getNumCol(h)) + Highs_getNumRow(h));
  if (cap >= limit) return false;
  highs.set_int("qp_iteration_limit", static_cast<int>(cap));
  return true;
}

std::optional<int> QpSecondWay::first_run(LevelOutcome& out) {
  // The solvers before HiGHS's QP solver, each where those before proved nothing.
  while (next_ < order_.size() && order_[next_] != QpSolver::Highs) {
    bool piqp = is_piqp(order_[next_]);
    size_t solvers = order_.size();
    if (std::optional<int> ended = run_next(out)) return ended;
    // PIQP put off or handed over before its first iteration runs again
    // later: the phase one waits for that run.
    bool put_off = order_.size() > solvers;
    if (piqp && phase_one_ && !put_off && !rows_beside_) {
      int rows = phase_one_(0.0, nullptr);
      phase_one_ = nullptr;
      if (rows != kHighsModelStatusUnknown && rows != kHighsModelStatusOptimal) return rows;
    }
  }
  ++next_;  // HiGHS's run follows
  return std::nullopt;
}

std::optional<int> QpSecondWay::run_next(LevelOutcome& out) {
  QpSolver solver = order_[next_++];
  if (solver == QpSolver::ProximalRuns) {
    if (next_ < order_.size()) deadline_.emplace(kFirstWaySeconds);
    std::optional<int> ended = proximal_way(out, "Solving the QP with a proximal term\n", {RunForm::Own});
    deadline_.reset();
    return ended;
  }
  // ProxQP hands over to PIQP where it stalls, PIQP to the proximal runs
  // (where they follow) or, before a long factorisation, to ProxQP.
  auto later = order_.begin() + static_cast<std::ptrdiff_t>(next_);
  auto proximal = std::find(later, order_.end(), QpSolver::ProximalRuns);
  HandOver hand_over;
  hand_over.factorisation = handed_over_ ? factorisation_ : 0.0;
  hand_over.when_stalled = is_piqp(solver) ? proximal != order_.end() : std::any_of(later, order_.end(), is_piqp);
  // PIQP hands over once: not after the solvers it hands over to.
  auto ran = [&](QpSolver earlier) { return std::find(order_.begin(), later, earlier) != later; };
  bool handed_before = ran(QpSolver::ProxqpSparse) || ran(QpSolver::SeparableDual) || ran(QpSolver::ProjectedSteps);
  hand_over.long_factorisation = solver == QpSolver::PiqpSparse && !handed_before;
  hand_over.phase_one_on_the_way = !large_;
  std::optional<QpSolver> taker = taker_of_time_left(qp_.form());
  hand_over.take_time_left = solver == QpSolver::PiqpSparse && taker && !ran(*taker);
  hand_over.rows_first = rows_first_ && taker && solver == *taker;
  RowsAlone* phase_one = rows_beside_ && is_piqp(solver) ? nullptr : &phase_one_;
  std::optional<int> ended = solve_apart(s_, qp_, solver, options_, objectives_, out, phase_one, hand_over);
  if (!hand_over.point.empty()) point_ = std::move(hand_over.point);
  // Stopped with a point of the projected steps' (which proved nothing), that point is the answer.
  if (ended && stopped(*ended) && !out.apart && !point_.empty()) {
    s_.message("The answer is the best point the projected steps reached\n");
    out.apart.emplace();
    out.apart->x = point_;
  }
  if (hand_over.short_of_limit) {  // the solver that takes the time left next
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(next_), *taker);
    rows_first_ = hand_over.rows_first;
    return ended;
  }
  // PIQP's hand-over stands for the solvers after these.
  if (solver == QpSolver::SeparableDual || solver == QpSolver::ProjectedSteps) return ended;
  handed_over_ = hand_over.handed;
  factorisation_ = hand_over.factorisation;
  if (hand_over.put_off) {  // PIQP runs after the proximal runs
    order_.insert(proximal + 1, solver);
    put_off_ = true;
  } else if (handed_over_ && is_piqp(solver)) {
    // ProxQP next (the dual over the rows before it where Q is diagonal),
    // and PIQP again where it stalls.
    order_.erase(std::remove(later, order_.end(), QpSolver::ProxqpSparse), order_.end());
    std::vector<QpSolver> again = after_hand_over(qp_.form(), solver, factorisation_);
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(next_), again.begin(), again.end());
  }
  return ended;
}

bool QpSecondWay::starts_from(const QpRunStart& start, const LinearForm& f) {
  return start.free_directions() <= kFewFreeDirections * f.num_col();
}

void QpSecondWay::cap_run() { capped_ = cap(s_.highs); }

void QpSecondWay::start_from(const QpRunStart& start, double earlier_seconds) {
  start_basis_.emplace(s_.highs);
  s_.qp_from_given_start = start.give_in(s_.highs, qp_, *start_basis_);
  double left = INFINITY, budget = std::max(kLeastBudget, kBudgetShare * earlier_seconds);
  s_.highs.check(Highs_getDoubleOptionValue(s_.highs.get(), "time_limit", &left), "Highs_getDoubleOptionValue");
  budgeted_ = budget < left;
  if (budgeted_) s_.highs.set_double("time_limit", budget);
  if (s_.qp_from_given_start)
    s_.qp_first_slice = std::min(std::max(kFirstSlice, kFirstSliceShare * earlier_seconds), std::min(budget, left));
}

int QpSecondWay::unproved() {
  const ParamValues& p = s_.model.env().params;
  void* h = s_.highs.get();
  std::vector<double> x(Highs_getNumCol(h));
  int primal = 0;
  Highs_getIntInfoValue(h, "primal_solution_status", &primal);
  bool point = primal == kHighsSolutionStatusFeasible &&
               Highs_getSolution(h, x.data(), nullptr, nullptr, nullptr) != kHighsStatusError &&
               qp_.keeps_model(x, p.get_dbl(P_FeasibilityTol));
  if (!point) s_.highs.check(Highs_clearSolver(h), "Highs_clearSolver");
  s_.message(point ? "The QP's optimum is not proved: the answer is HiGHS's point\n"
                   : "The QP's optimum is not proved, and HiGHS has no point that keeps the model\n");
  return kHighsModelStatusUnknown;
}

int QpSecondWay::after_run(int status, LevelOutcome& out) {
  bool at_cap = capped_ && status == kHighsModelStatusIterationLimit;
  bool at_budget = budgeted_ && status == kHighsModelStatusTimeLimit && s_.stop_reason() == StopReason::None;
  budgeted_ = false;
  s_.qp_first_slice = 0.0;  // also where a stop came before the run took it
  start_basis_.reset();
  if (!at_cap && !at_budget) return status;
  tried_ = true;
  s_.message(at_cap ? "HiGHS's QP solver reached its cap of iterations without an answer\n"
                    : "HiGHS's QP solver did not answer within its budget: the next solver takes over\n");
  std::optional<int> again = solve_again(out);
  return again ? *again : unproved();
}

int QpSecondWay::after_settle(int status, LevelOutcome& out) {
  if (tried_) return status;
  if (status == kHighsModelStatusOptimal) {
    std::vector<double> x;
    std::vector<double> y;
    int proof = finite_answer(s_.highs, qp_.form(), x, y) ? qp_.prove(s_, x, &y, options_, objectives_)
                                                          : kHighsModelStatusUnknown;
    if (proof != kHighsModelStatusUnknown) return proof;  // proved, or stopped at a limit
    s_.message("HiGHS's QP solver called optimal a point that misses the optimality conditions\n");
  } else if (failure(status)) {
    s_.message("HiGHS's QP solver failed\n");
  } else {
    return status;
  }
  tried_ = true;
  std::optional<int> again = solve_again(out);
  if (again) return *again;
  return status == kHighsModelStatusOptimal ? unproved() : status;
}

std::optional<int> QpSecondWay::solve_again(LevelOutcome& out) {
  while (next_ < order_.size())
    if (std::optional<int> answered = run_next(out)) return answered;
  return proximal_way(out, "Solving the QP again with a slack column per row and a proximal term\n",
                      {RunForm::ScaledSlacks, RunForm::Slacks});
}

std::optional<int> QpSecondWay::proximal_way(LevelOutcome& out, const char* heading,
                                             std::initializer_list<RunForm> forms) {
  const LinearForm& f = qp_.form();
  s_.message(heading);
  HighsInstance first;  // HiGHS's first answer while the runs take the session's instance
  set_log_options(first);
  s_.adopt(first);
  bool quiet = s_.quiet_highs;
  s_.quiet_highs = true;
  std::optional<int> ended;
  try {
    // The forms in turn (the second way's scaled first, then as it is:
    // HiGHS's QP solver fails on some QPs in either form that it solves in
    // the other).
    for (RunForm form : forms)
      if ((ended = proximal_runs(f, form, out))) break;
  } catch (...) {
    s_.quiet_highs = quiet;
    s_.adopt(first);
    throw;
  }
  s_.quiet_highs = quiet;
  if (ended == kHighsModelStatusOptimal) return ended;
  if (!ended) s_.message("Solving the QP again proved nothing\n");
  s_.adopt(first);
  return ended;
}

std::optional<int> QpSecondWay::proximal_runs(const LinearForm& f, RunForm form, LevelOutcome& out) {
  double optimality_tolerance = s_.model.env().params.get_dbl(P_OptimalityTol);
  int n = f.num_col();
  bool scaled = form == RunForm::ScaledSlacks;
  LinearForm g = form == RunForm::Own ? own_form(f) : slack_form(f);
  std::vector<double> scale(g.num_col(), 1.0);
  double factor = 1.0;
  if (scaled) {
    scale = column_scales(f);
    scale_columns(g, scale);
    factor = balance_objective(g);
  }
  double rho = add_proximal_term(g, form != RunForm::Own), least_rho = rho * kLeastProximalShare;
  double previous_step = INFINITY;
  std::vector<double> cost = g.cost, centre(g.num_col(), 0.0), point(g.num_col() + 1), x(n);
  // In the QP's own form each run after the first starts where the one
  // before ended: only the costs (and, where the term weakened, Q's
  // diagonal) change between them. (With a slack per row, runs so started
  // ended further from the optimum on some of the QPs HiGHS's QP solver
  // fails on: there each starts afresh.)
  QpRunStart start;
  bool started = false, weakened = false;
  if (form == RunForm::Own)
    if (std::optional<int> stop = start_from_linear_part(g)) return stop;
  for (int run = 0; run < kMostRuns; ++run) {
    for (int j = 0; j < g.num_col(); ++j) g.cost[j] = cost[j] - f.sense * rho * centre[j];
    if (started) {
      s_.highs.check(Highs_changeColsCostByRange(s_.highs.get(), 0, g.num_col() - 1, g.cost.data()),
                     "Highs_changeColsCostByRange");
      if (weakened) pass_hessian(g, s_.highs);
      s_.qp_from_given_start = start.give(s_.highs);
    } else if (run > 0 || form != RunForm::Own) {
      pass_form(g, s_.highs, true);
    }
    weakened = false;
    RunLimits limits = options_();
    // HiGHS's own regularisation of Q would stay in the answer; the proximal term takes its place.
    s_.highs.set_double("qp_regularization_value", 0.0);
    bool capped = cap(s_.highs);
    if (deadline_ && deadline_->passed()) return std::nullopt;
    bool to_deadline = limit_to_deadline();
    int again = s_.run(limits, objectives_, false);
    s_.qp_from_given_start = false;  // taken by the run, unless a stop came first
    if (to_deadline && again == kHighsModelStatusTimeLimit) return std::nullopt;
    if (stopped(again) && !(capped && again == kHighsModelStatusIterationLimit)) return again;
    if (again != kHighsModelStatusOptimal ||
        Highs_getSolution(s_.highs.get(), point.data(), nullptr, nullptr, nullptr) == kHighsStatusError)
      return std::nullopt;
    started = form == RunForm::Own && start.take(s_.highs);
    // The proximal term's pull on the gradient at the answer (in the QP's own
    // columns and objective): the reduced costs HiGHS reports hold it.
    double step = 0.0, pull = 0.0;
    for (int j = 0; j < g.num_col(); ++j) {
      double moved = std::fabs(point[j] - centre[j]);
      step = std::max(step, moved);
      pull = std::max(pull, rho * moved / (scale[j] * factor * qp_.gradient_scale(j)));
    }
    for (int j = 0; j < n; ++j) x[j] = point[j] * scale[j];
    std::copy(point.begin(), point.begin() + g.num_col(), centre.begin());
    // Runs that move the centre by about as much each time go along a
    // direction in which the objective is nearly flat: a weaker term lets
    // the next go further.
    if (step > kSlowProgress * previous_step && rho > least_rho) {
      double weaker = std::max(rho * kProximalCut, least_rho);
      for (int j = 0; j < g.num_col(); ++j) g.hessian_value[g.hessian_start[j]] += g.sense * (weaker - rho);
      rho = weaker;
      weakened = true;
    }
    previous_step = step;
    // A run that left the centre where it was will not move it again.
    bool last = step == 0.0 || run + 1 == kMostRuns;
    if (pull > kProximalShare * optimality_tolerance * gradient_size(f, x, qp_) && !last) continue;
    int proof = qp_.prove(s_, x, nullptr, options_, objectives_);
    if (stopped(proof)) return proof;
    if (proof == kHighsModelStatusOptimal) {
      s_.message(cat("The optimality conditions hold at the answer of run ", run + 1, ": the QP is solved\n"));
      out.rows_from_point = true;
      if (scaled) {
        out.column_scale.assign(scale.begin(), scale.begin() + n);
        out.objective_scale = factor;
      }
      return kHighsModelStatusOptimal;
    }
    if (last) break;
  }
  return std::nullopt;
}

bool QpSecondWay::limit_to_deadline() {
  if (!deadline_) return false;
  double solve_left = INFINITY;
  s_.highs.check(Highs_getDoubleOptionValue(s_.highs.get(), "time_limit", &solve_left), "Highs_getDoubleOptionValue");
  double left = deadline_->clock_seconds_left();
  if (left >= solve_left) return false;
  s_.highs.set_double("time_limit", left);
  return true;
}

std::optional<int> QpSecondWay::start_from_linear_part(const LinearForm& g) {
  LinearForm linear = g;
  linear.hessian_start.clear();
  linear.hessian_index.clear();
  linear.hessian_value.clear();
  pass_form(linear, s_.highs, true);
  RunLimits limits = options_();
  bool to_deadline = limit_to_deadline();
  int status = s_.run(limits, objectives_, false);
  // At the deadline of the runs that go first the runs end without a start
  // (the first of them, seeing the deadline passed, hands over).
  if (to_deadline && status == kHighsModelStatusTimeLimit) status = kHighsModelStatusUnknown;
  else if (stopped(status)) return status;
  else if (deadline_) deadline_ = WorkDeadline(kFirstWaySeconds, *deadline_);  // the runs' own second
  QpRunStart start;
  bool vertex = status == kHighsModelStatusOptimal && start.take(s_.highs);
  pass_hessian(g, s_.highs);
  s_.qp_from_given_start = vertex && start.give(s_.highs);
  return std::nullopt;
}

}  // namespace pelmora::solve
