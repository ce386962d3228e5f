#include "qp/choice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "core/text.h"
#include "qp/pace.h"
#include "qp/projected_steps.h"
#include "qp/separable_dual.h"
#include "solve/highs_c.h"
#include "solve/kernels/kernels.h"
#include "solve/sparse_definite.h"

namespace pelmora::solve {
namespace {

// HiGHS's active-set method goes first on QPs of at most this many columns
// and rows together; its proximal runs on larger ones whose Q involves at
// most kFewQuadratic of the columns.
constexpr int kSmallQp = 100;
constexpr double kFewQuadratic = 0.1;
// PIQP's and ProxQP's dense back ends take Q with at least kDenseShare of
// its entries set, of at most kDenseColumns columns and kDenseEntries entries
// in the dense copies of Q and the rows together, and (on QPs beyond the
// small ones) at most kFewRows rows per column: with more, the products with
// the dense rows outweigh Q in each iteration, and ProxQP's dense steps take
// thousands of iterations.
constexpr double kDenseShare = 0.1;
constexpr int kDenseColumns = 3000;
constexpr double kDenseEntries = 2e7;
constexpr double kFewRows = 0.5;
// PIQP's and ProxQP's residual tolerance, on the rows and on the
// Lagrangian's gradient, in the QP's own units: on the scaled form its
// bounds are kept to the tolerance times the column's scale, so it runs to
// kTolerance over the largest scale, though to no less than kFinestTolerance
// (where that leaves a bound broken in the QP's units, the proof fails and
// the next solver runs).
constexpr double kTolerance = 1e-9, kFinestTolerance = 1e-12;
// ProxQP's sparse back end updates its factor one row at a time as each
// inequality row or bounded column enters or leaves its active set, within
// an inner iteration that nothing interrupts: on BOYD2 (93,263 columns,
// 186,522 such rows) its second inner iteration had not ended after 5
// minutes. Past kManyInequalities such rows it is not run. After PIQP (on
// QPs PIQP proved nothing on) it runs on at most kFewInequalities: on the
// standard test set's QPs with 5,500 to 40,000 such rows its first inner
// iteration took 1.4 to 45 s, and on QPILOTNO's 2,446 a first outer one
// took 15 s.
constexpr double kManyInequalities = 20000, kFewInequalities = 2000;
// ProxQP's sparse back end also passes over its factor for each row or
// bound that enters or leaves its active set: where Q's own factor (in a
// fill-reducing order) holds more than kFilledFactor entries per column of
// Q, those passes crawl, and PIQP goes first. Measured: a box QP of 2,500
// columns, 317 entries a column, ProxQP 8 s for 3 iterations before it
// handed over, PIQP 2 s in all; a lasso's A'A, 380 a column, ProxQP 15 s for
// one iteration, PIQP 0.5 s; the sparse QPs ProxQP solves faster have 4 to
// 16 a column (1,000 to 10,000 columns).
constexpr double kFilledFactor = 50;

// Where ProxQP goes before PIQP it hands over once it has run kStallFactor
// times PIQP's run as foreseen (and at least RunPace::kJudgedAfter): box QPs
// whose factor stays sparse took ProxQP 9 to 22 s where PIQP takes 0.15 to
// 0.3. PIQP's run is foreseen as kPiqpFactorisations factorisations (it took
// 9 to 21 iterations on these QPs), each as a sparse LDL' of Q with the
// columns of each row of at most kCoupledRow entries coupled (as
// eliminating the row leaves them; longer rows go last in the order and fill
// in little), at kSecondsPerUpdate a multiply-add (as qp/piqp foresees its
// first). Past kMostPairs couplings or kMostEntries entries of that factor
// (the count takes a while and heeds no stop) nothing is foreseen.
constexpr double kPiqpFactorisations = 20, kSecondsPerUpdate = 1e-9, kMostPairs = 2e7, kMostEntries = 5e7;
constexpr size_t kCoupledRow = 50;
// Where PIQP's run is foreseen (as above) within kQuickPiqpRun seconds,
// PIQP goes first all the same, ProxQP after it: on MOSARQP1 and MOSARQP2
// of the standard test set (Q nearly diagonal, foreseen at 0.005 s) PIQP
// took 0.01 s and ProxQP 0.1 to 0.5 s; on the QPs ProxQP solves faster
// PIQP's run is foreseen at 0.07 s and more (box QPs of 2,500 columns with
// two entries a column of B; 0.15 s on 1,000 columns of the sparse family
// of benchmarks/bench_qp.py).
constexpr double kQuickPiqpRun = 0.02;
// PIQP's sparse back end hands over to ProxQP's (where that may take over)
// before a first factorisation foreseen past kFitFactorisation seconds:
// past those its factor's dense end is too large to be factorised in
// panels (qp/piqp/dense_tail_kkt.h), and each factorisation column by
// column takes minutes. On least-squares fits of 4n rows with 3 entries
// each and n columns (the factor fills in to a dense block of most of the
// columns; in panels, 0.6 s a factorisation at n = 5,000, foreseen 0.8 s),
// PIQP factorises once on the fit with x free (its factor kept, refined,
// as only its regularisation moves) and some ten times with x >= 0, and
// ProxQP factorises once but its active set's updates crawl: PIQP took
// 0.9, 1.35 s at n = 5,000 and 6,000 (foreseen 0.8 and 1.3 s), ProxQP 2.8
// and 4.8 s; with x >= 0 PIQP 6.2, 9.3 and 27 s at n = 5,000, 6,000 and 8,000
// (foreseen 3 s), ProxQP 21 and 30 s, and at 8,000 it stalled after one
// iteration of 3 s and handed back (34 s in all), beside other work. Before
// factorising in panels, PIQP took 30 s on the fit of 5,000 (9 s a
// factorisation, 2 iterations) and 100 s with x >= 0.
constexpr double kFitFactorisation = 10.0;
// It does so on least-squares fits in residual form, where at least
// kResidualShare of the rows each define a residual column; and, before a
// first factorisation foreseen past kLongerFactorisation seconds, on QPs
// whose Q is positive definite over every column and whose KKT system with
// the equality rows alone (ProxQP's before inequality rows enter its active
// set) has a factor of at most kFilledFactor entries a column. ProxQP's
// factor there grows only by the rows its active set takes in, while PIQP's
// holds every row: on separable QPs with random rows of 4 entries (half as
// many as columns) and a budget row, PIQP's first factorisation was
// foreseen at 0.9 s at 17,000 columns (PIQP 28 s), 2.9 s at 20,000 (PIQP
// 48 s, ProxQP 66 s), 8 s at 30,000 (ProxQP 100 s) and 290 s at 60,000
// (ProxQP 290 s, PIQP no answer in an hour), beside other work. Not on QPs
// whose equality rows fill the factor in: on CVXQP1_L to CVXQP3_L of the
// standard test set (PIQP's first factorisation foreseen at 1.4 to 2.7 s,
// PIQP's run 26 to 49 s) ProxQP's inner iterations took 5 to 25 s each as
// bounds entered and left its active set, and it stalled or reached a
// limit of 60 s. Where Q is moreover diagonal (qp/separable_dual.h), the
// hand-over comes before a first factorisation foreseen past
// kDualFactorisation, the dual over the rows first: it answered the
// separable QPs above in 0.2 s at 17,000 columns (PIQP's factorisation
// foreseen at 1.4 s, PIQP 28 s), 0.3 s at 20,000 (PIQP 23 s) and 1.4 s at
// 60,000; on the standard test set's QPs with a diagonal Q (none of them
// foreseen past a second) it took up to 50 times PIQP's time (LISWET1:
// 14 s, its rows' system ill-conditioned, against 0.3 s). Where Q is
// positive definite and its factor fills in, the projected steps
// (qp/projected_steps.h) take over past kLongerFactorisation: on Q = B'B +
// 0.1 I (three entries a column of B) with half as many random rows of five
// entries as columns, PIQP's first factorisation was foreseen at 32 s at
// 20,000 columns, and its run took 810 s.
constexpr double kResidualShare = 0.5, kLongerFactorisation = 5.0, kDualFactorisation = 1.0;
// The least of those (no QP hands over before a shorter factorisation).
constexpr double kLeastHandOver = kDualFactorisation;
// PIQP's sparse back end, its run or its next factorisation foreseen to end
// past the time limit, hands the time left over (taker_of_time_left) where
// more than kLeftToUse seconds are left.
constexpr double kLeftToUse = 0.1;
// Where it does so before its first iteration, the run of the rows and
// bounds alone that PIQP would have made before it (its first factorisation
// foreseen long) goes first, given kRowsFirstShare of the time left: the
// dual of a QP without a point grows slowly where the bounds are far apart,
// and told it only with a fifth of the time left (8,000 columns, a phase
// one of 1 to 2 s).
constexpr double kRowsFirstShare = 0.5;

struct Shape {
  double columns = 0, rows = 0, entries = 0;  // entries of Q's lower triangle
  double quadratic_columns = 0;               // columns with an entry in Q
  bool coupled = false;                       // Q has an entry off its diagonal
  bool equalities = false;                    // a row with equal sides
  double inequalities = 0;                    // rows with sides apart, columns with a finite bound
  // Equality rows that each hold a residual column: free, in no other row,
  // with an entry on Q's diagonal and none off it (a least-squares fit).
  double residual_rows = 0;
};

Shape shape_of(const LinearForm& f) {
  Shape s{static_cast<double>(f.num_col()), static_cast<double>(f.num_row()),
          static_cast<double>(f.hessian_value.size())};
  // Of each column: 1 where Q holds it, 2 where on its diagonal alone.
  std::vector<char> in_q(f.num_col(), 0);
  for (int j = 0; j < f.num_col() && !f.hessian_start.empty(); ++j)
    for (int e = f.hessian_start[j]; e < f.hessian_start[j + 1]; ++e)
      if (f.hessian_value[e] != 0.0) {
        int i = f.hessian_index[e];
        if (i == j) in_q[j] = in_q[j] ? in_q[j] : 2;
        else in_q[j] = in_q[i] = 1;
        s.coupled = s.coupled || i != j;
      }
  s.quadratic_columns = static_cast<double>(f.num_col() - std::count(in_q.begin(), in_q.end(), 0));
  std::vector<int> rows_of(f.num_col(), 0);
  for (int k : f.index) ++rows_of[k];
  for (int i = 0; i < f.num_row(); ++i) {
    bool equal = f.row_lower[i] == f.row_upper[i];
    s.equalities = s.equalities || equal;
    s.inequalities += equal ? 0.0 : 1.0;
    auto residual = [&](int j) {
      return rows_of[j] == 1 && in_q[j] == 2 && !std::isfinite(f.col_lower[j]) && !std::isfinite(f.col_upper[j]);
    };
    if (equal && std::any_of(f.index.begin() + f.row_start[i], f.index.begin() + f.row_start[i + 1], residual))
      s.residual_rows += 1.0;
  }
  for (int j = 0; j < f.num_col(); ++j)
    s.inequalities += std::isfinite(f.col_lower[j]) || std::isfinite(f.col_upper[j]) ? 1.0 : 0.0;
  return s;
}

// Whether Q's own factor holds more than kFilledFactor entries per column
// of Q (counted no further than that).
bool factor_fills(const LinearForm& f, const Shape& s) {
  double most = kFilledFactor * s.quadratic_columns;
  SparseDefinite q(f.num_col(), f.hessian_start, f.hessian_index, f.hessian_value, nullptr, most);
  return q.factor_entries() > most;
}

// The entries (column, row >= column) of the lower triangle of Q and of
// its diagonal, whole.
std::vector<std::pair<int, int>> q_pattern(const LinearForm& f) {
  std::vector<std::pair<int, int>> pairs;
  for (int j = 0; j < f.num_col(); ++j) pairs.push_back({j, j});
  for (int j = 0; j < f.num_col() && !f.hessian_start.empty(); ++j)
    for (int e = f.hessian_start[j]; e < f.hessian_start[j + 1]; ++e) pairs.push_back({j, f.hessian_index[e]});
  return pairs;
}

// The factor of the symmetric pattern of order k whose lower triangle holds
// `pairs` (as q_pattern's; sorted here), counted up to `most` entries.
SparseDefinite factor_of_pattern(int k, std::vector<std::pair<int, int>>& pairs, double most) {
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  std::vector<int> start(k + 1, 0), index(pairs.size());
  for (size_t e = 0; e < pairs.size(); ++e) {
    ++start[pairs[e].first + 1];
    index[e] = pairs[e].second;
  }
  for (int j = 0; j < k; ++j) start[j + 1] += start[j];
  return SparseDefinite(k, start, index, std::vector<double>(pairs.size(), 1.0), nullptr, most);
}

// Whether the factor of the KKT system of Q and the equality rows holds more
// than kFilledFactor entries per column (counted no further than that).
bool equalities_fill(const LinearForm& f, const Shape& s) {
  const int n = f.num_col();
  std::vector<std::pair<int, int>> pairs = q_pattern(f);
  int k = n;  // the equality rows follow the columns
  for (int i = 0; i < f.num_row(); ++i) {
    if (f.row_lower[i] != f.row_upper[i]) continue;
    pairs.push_back({k, k});
    for (size_t e = f.row_start[i]; e < f.row_start[i + 1]; ++e) pairs.push_back({f.index[e], k});
    ++k;
  }
  double most = kFilledFactor * s.columns;
  return factor_of_pattern(k, pairs, most).factor_entries() > most;
}

// The seconds of PIQP's sparse run on `f` as foreseen above (INFINITY: not foreseen).
double piqp_run_foreseen(const LinearForm& f) {
  const int n = f.num_col();
  std::vector<std::pair<int, int>> pairs = q_pattern(f);
  for (int i = 0; i < f.num_row(); ++i) {
    size_t from = f.row_start[i], to = f.row_start[i + 1];
    if (to - from > kCoupledRow) continue;
    for (size_t a = from; a < to; ++a)
      for (size_t b = a + 1; b < to; ++b) pairs.push_back(std::minmax(f.index[a], f.index[b]));
    if (static_cast<double>(pairs.size()) > kMostPairs) return INFINITY;
  }
  SparseDefinite pattern = factor_of_pattern(n, pairs, kMostEntries);
  if (!pattern.counted_all()) return INFINITY;
  return kPiqpFactorisations * pattern.factor_updates() * kSecondsPerUpdate;
}

bool dense_fits(const Shape& s) {
  double triangle = 0.5 * s.columns * (s.columns + 1);
  return s.columns <= kDenseColumns && s.entries >= kDenseShare * triangle &&
         s.columns * (s.columns + s.rows) <= kDenseEntries &&
         (s.rows <= kFewRows * s.columns || s.columns + s.rows <= kSmallQp);
}

const char* solver_name(QpSolver solver) {
  switch (solver) {
    case QpSolver::PiqpSparse: return "PIQP's sparse back end";
    case QpSolver::PiqpDense: return "PIQP's dense back end";
    case QpSolver::ProxqpDense: return "ProxQP's dense back end";
    case QpSolver::SeparableDual: return "its dual over the rows (Q diagonal)";
    case QpSolver::ProjectedSteps: return "projected gradient steps, each through the dual over the rows";
    default: return "ProxQP's sparse back end";
  }
}

// `a`, an answer of qp.own_form(), in qp.form()'s units: x over the column
// scales, the duals times the objective's scale (reduced costs times the
// column's scale too).
void in_form_units(const ScaledQp& qp, QpAnswer& a) {
  double objective = qp.objective_scale();
  for (size_t j = 0; j < a.x.size(); ++j) a.x[j] /= qp.column_scale(static_cast<int>(j));
  for (size_t j = 0; j < a.col_dual.size(); ++j) a.col_dual[j] *= objective * qp.column_scale(static_cast<int>(j));
  for (double& y : a.row_dual) y *= objective;
}

// An answer of PIQP's on qp.piqp_form() in form()'s units: its duals over
// the objective's further factor.
void from_piqp_form(const ScaledQp& qp, QpAnswer& a) {
  double factor = qp.piqp_objective_factor();
  if (factor == 1.0) return;
  for (double& d : a.col_dual) d /= factor;
  for (double& y : a.row_dual) y /= factor;
}

}  // namespace

bool is_piqp(QpSolver solver) { return solver == QpSolver::PiqpSparse || solver == QpSolver::PiqpDense; }

namespace {

// The solver that takes over from PIQP's sparse back end before a long
// first factorisation, and past how many seconds (as piqp_hands_over_before says).
std::pair<QpSolver, double> long_factorisation_taker(const LinearForm& f) {
  Shape s = shape_of(f);
  if (dense_fits(s)) return {QpSolver::ProxqpSparse, INFINITY};
  if (s.rows > 0 && s.residual_rows >= kResidualShare * s.rows)
    return {QpSolver::ProxqpSparse, s.inequalities <= kManyInequalities ? kFitFactorisation : INFINITY};
  bool definite = f.hessian_definite && s.quadratic_columns == s.columns;
  bool dual = separable_dual_fits(f);
  // A diagonal Q without a square on range rows' slacks or a few other
  // columns: the dual over the rows folds or keeps them aside.
  if (!definite) {
    if (dual) return {QpSolver::SeparableDual, kDualFactorisation};
    // Q definite over the columns it involves; range rows' slacks outside it.
    bool steps = f.hessian_definite && projected_steps_fit(f);
    return {QpSolver::ProjectedSteps, steps ? kLongerFactorisation : INFINITY};
  }
  if (equalities_fill(f, s))
    return {QpSolver::ProjectedSteps, projected_steps_fit(f) ? kLongerFactorisation : INFINITY};
  if (dual) return {QpSolver::SeparableDual, kDualFactorisation};
  return {QpSolver::ProxqpSparse, kLongerFactorisation};
}

}  // namespace

bool piqp_hands_over_before(const LinearForm& f, double seconds) {
  return seconds > kLeastHandOver && seconds > long_factorisation_taker(f).second;
}

std::optional<QpSolver> taker_of_time_left(const LinearForm& f) {
  if (separable_dual_fits(f)) return QpSolver::SeparableDual;
  if (projected_steps_fit(f)) return QpSolver::ProjectedSteps;
  return std::nullopt;
}

std::vector<QpSolver> after_hand_over(const LinearForm& f, QpSolver piqp, double factorisation) {
  if (!separable_dual_fits(f)) return {long_factorisation_taker(f).first, piqp};
  if (factorisation <= kLongerFactorisation) return {QpSolver::SeparableDual, piqp};
  return {QpSolver::SeparableDual, QpSolver::ProxqpSparse, piqp};
}

std::vector<QpSolver> solver_order(const LinearForm& f) {
  Shape s = shape_of(f);
  bool dense = dense_fits(s);
  QpSolver piqp = dense ? QpSolver::PiqpDense : QpSolver::PiqpSparse;
  QpSolver proxqp = dense ? QpSolver::ProxqpDense : QpSolver::ProxqpSparse;
  std::vector<QpSolver> order;
  // Whether ProxQP's sparse back end fits the QP as a first solver would.
  bool proxqp_fits = false;
  if (s.columns + s.rows <= kSmallQp) order = {QpSolver::Highs, piqp, proxqp};
  else if (s.quadratic_columns <= kFewQuadratic * s.columns)
    order = {piqp, QpSolver::ProximalRuns, proxqp, QpSolver::Highs};
  else if (!dense && f.hessian_definite && s.coupled && !s.equalities && !factor_fills(f, s)) {
    proxqp_fits = true;
    if (piqp_run_foreseen(f) <= kQuickPiqpRun) order = {piqp, proxqp, QpSolver::Highs};
    else order = {proxqp, piqp, QpSolver::Highs};
  } else order = {piqp, proxqp, QpSolver::Highs};
  if (proxqp == QpSolver::ProxqpSparse) {
    auto at = std::find(order.begin(), order.end(), proxqp);
    bool after_piqp = std::find(order.begin(), at, piqp) != at;
    if (s.inequalities > (after_piqp && !proxqp_fits ? kFewInequalities : kManyInequalities)) order.erase(at);
  }
  return order;
}

std::optional<int> solve_apart(Session& s, ScaledQp& qp, QpSolver solver, const std::function<RunLimits()>& options,
                               const std::vector<int>& objectives, LevelOutcome& out,
                               RowsAlone* phase_one, HandOver& hand_over) {
  const LinearForm& f = qp.form();
  const char* who = is_piqp(solver)                         ? "PIQP"
                    : solver == QpSolver::SeparableDual      ? "The dual over the rows"
                    : solver == QpSolver::ProjectedSteps     ? "The projected steps"
                                                             : "ProxQP";
  // The dual over the rows, run alone or by each projected step.
  bool dual_steps = solver == QpSolver::SeparableDual || solver == QpSolver::ProjectedSteps;
  RunLimits limits = options();
  QpBudget budget;
  // options() set HiGHS's time limit to what is left of the solve's.
  s.highs.check(Highs_getDoubleOptionValue(s.highs.get(), "time_limit", &budget.seconds),
                "Highs_getDoubleOptionValue");
  budget.iterations = limits.iteration_limit;
  budget.threads = s.model.env().params.get_int(P_Threads);
  budget.stop = [&s] { return s.stop_between_slices(); };
  budget.hand_over_when_stalled = hand_over.when_stalled;
  // Where PIQP follows the projected steps, they hand over where they stall
  // only with time left for PIQP's run as foreseen.
  if (solver == QpSolver::ProjectedSteps && budget.seconds < kPiqpFactorisations * hand_over.factorisation)
    budget.hand_over_when_stalled = false;
  if (hand_over.when_stalled && solver == QpSolver::ProxqpSparse) {
    // Where PIQP handed over before its first factorisation, its run is
    // foreseen from that one (from PIQP's own factor).
    double piqp_run = hand_over.factorisation > 0.0 ? kPiqpFactorisations * hand_over.factorisation
                                                    : piqp_run_foreseen(f);
    budget.hand_over_after = std::max(RunPace::kJudgedAfter, RunPace::kStallFactor * piqp_run);
  }
  // Whether PIQP handed over before a long first factorisation.
  bool long_first = false;
  if (solver == QpSolver::PiqpSparse) {
    if (hand_over.long_factorisation)
      budget.hand_over_before = [&f, &long_first](double seconds) {
        return long_first = piqp_hands_over_before(f, seconds);
      };
    budget.hand_over_when_short = hand_over.take_time_left;
  }
  budget.no_point_while_running = hand_over.phase_one_on_the_way;
  if (!is_piqp(solver)) budget.slow_iteration = hand_over.factorisation;
  // A run of PIQP that goes on past its first moments may be one on a QP
  // without a point, which it takes long to tell: the phase one runs then.
  int rows = kHighsModelStatusUnknown;
  double given = 0.0;  // the seconds the phase one has had
  // The dual over the rows asks it where its value passes the objective's
  // largest over the bounds (no point keeps the rows then) or its steps stall.
  if ((is_piqp(solver) || dual_steps) && phase_one && *phase_one)
    budget.no_point = [&](double seconds, bool& spent) {
      if (!*phase_one) return false;  // made in PIQP's first attempt
      // More than PIQP's first moments' share: before a first factorisation foreseen long.
      if (hand_over.rows_first)
        s.message(cat("PIQP's run would have solved the rows and bounds alone first: they are, for up to ",
                      std::round(seconds * 10.0) / 10.0, " seconds\n"));
      else if (dual_steps)
        s.message(cat("The dual over the rows may have no end (no point keeps the rows): the rows and bounds alone ",
                      "are solved, for up to ", std::round(seconds * 10.0) / 10.0, " seconds\n"));
      else if (seconds >= QpBudget::kNoPointSeconds)
        s.message(cat("PIQP's first factorisation is foreseen long: the rows and bounds alone are solved first, ",
                      "for up to ", std::round(seconds * 10.0) / 10.0, " seconds\n"));
      rows = (*phase_one)(seconds, &spent);
      given += seconds;
      if (spent && given < QpBudget::kNoPointSeconds) return false;  // asked again later
      spent = false;
      *phase_one = nullptr;
      if (rows == kHighsModelStatusOptimal) rows = kHighsModelStatusUnknown;  // a point keeps the rows
      return rows != kHighsModelStatusUnknown;
    };
  // None begins with no time left (ProxQP's first slice is not foreseen).
  if (budget.seconds <= 0.0) return kHighsModelStatusTimeLimit;
  if (!s.begin_run_apart(limits, objectives)) return kHighsModelStatusInterrupt;
  if (hand_over.rows_first && budget.no_point) {
    auto begin = std::chrono::steady_clock::now();
    bool spent = false;
    if (budget.no_point(kRowsFirstShare * budget.seconds, spent)) return rows;
    hand_over.rows_first = false;
    budget.seconds -= std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  }
  // PIQP equilibrates the QP it gets: on most QPs it does as well or better
  // on ours (QPILOTNO; objectives nearer the optimum), on some worse (BOYD2:
  // it stalled at a primal residual of 1e-3 on ours, and solves it in its
  // own units). Where it proves nothing on ours, it runs again on the QP in
  // its own units in what is left, where that leaves time for a setup as
  // long as the first's (a setup cannot be interrupted).
  bool piqp = is_piqp(solver);
  double setting_out = 0.0;
  for (int attempt = 0; attempt < (piqp ? 2 : 1); ++attempt) {
    bool own = attempt == 1;
    if (attempt > 0 && budget.seconds <= setting_out) return kHighsModelStatusTimeLimit;
    // Where a run on the QP in its own units follows, to a coarser
    // tolerance (some column scaled), one that is slow hands over to it; with
    // no column scaled the two runs go alike (LISWET1 to LISWET12 of the
    // standard test set: 130 iterations each, slow from the 15th to the
    // 40th).
    budget.hand_over_when_slow = piqp && !own && qp.largest_column_scale() > 1.0;
    s.message(cat("Solving the QP with ", solver_name(solver), own ? " on the QP in its own units" : "", "\n"));
    auto begin = std::chrono::steady_clock::now();
    double tolerance = own ? kTolerance : std::max(kFinestTolerance, kTolerance / qp.largest_column_scale());
    const LinearForm& given = own ? qp.own_form() : piqp ? qp.piqp_form() : f;
    if (piqp && !own && qp.piqp_objective_factor() != 1.0)
      s.message(cat("PIQP gets the QP with its objective times 2^", std::log2(qp.piqp_objective_factor()),
                    " further\n"));
    const Kernels& run = kernels();
    QpAnswer answer;
    switch (solver) {
      case QpSolver::PiqpSparse: answer = run.piqp_sparse(given, tolerance, budget); break;
      case QpSolver::PiqpDense: answer = run.piqp_dense(given, tolerance, budget); break;
      case QpSolver::ProxqpDense: answer = run.proxqp_dense(given, tolerance, budget); break;
      case QpSolver::SeparableDual: answer = separable_dual(given, tolerance, budget); break;
      case QpSolver::ProjectedSteps: answer = projected_steps(given, tolerance, budget); break;
      default: answer = run.proxqp_sparse(given, tolerance, budget); break;
    }
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    s.iterations += answer.iterations;
    setting_out = answer.setting_out;
    budget.seconds -= took;
    budget.iterations -= answer.iterations;
    // The projected steps' best point keeps the rows and bounds (to their
    // dual's tolerance): the answer where they stop, else kept for a later stop.
    bool point = !answer.x.empty() && solver == QpSolver::ProjectedSteps &&
                 qp.keeps_model(answer.x, s.model.env().params.get_dbl(P_FeasibilityTol));
    if (point) hand_over.point = answer.x;
    bool stopped = answer.end == QpAnswer::End::Stopped || answer.end == QpAnswer::End::TimeLimit ||
                   answer.end == QpAnswer::End::IterationLimit;
    QpAnswer::End end = answer.end;
    if (point && stopped) {
      s.message(cat(who, " stopped after ", answer.iterations, " steps: the answer is the best point they reached\n"));
      answer.row_dual.clear();
      answer.col_dual.clear();
      out.apart = std::move(answer);
    }
    switch (end) {
      case QpAnswer::End::Stopped:
        return kHighsModelStatusInterrupt;
      case QpAnswer::End::TimeLimit:
        return kHighsModelStatusTimeLimit;
      case QpAnswer::End::PastLimit: {
        // The time left goes to a solver that ends with a point at any time.
        if (budget.seconds <= kLeftToUse) return kHighsModelStatusTimeLimit;
        const char* name = solver_name(*taker_of_time_left(f));
        double left = std::round(budget.seconds * 10.0) / 10.0;
        if (answer.iterations == 0.0)
          s.message(cat("PIQP's first factorisation is foreseen to take ", std::round(answer.factorisation * 10.0) / 10.0,
                        " seconds, its run past the time limit: the ", left, " seconds left go to ", name, "\n"));
        else
          s.message(cat("PIQP's next factorisation is foreseen to end past the time limit: the ", left,
                        " seconds left go to ", name, "\n"));
        hand_over.short_of_limit = true;
        hand_over.rows_first = answer.iterations == 0.0 && phase_one && *phase_one;
        return std::nullopt;
      }
      case QpAnswer::End::IterationLimit:
        return kHighsModelStatusIterationLimit;
      case QpAnswer::End::Failed:
        s.message(cat(who, " ended without an answer after ", answer.iterations, " iterations\n"));
        continue;
      case QpAnswer::End::NoPoint:
        return rows;  // infeasible, or the status of a stop or a limit that ended the phase one
      case QpAnswer::End::Stalled:
        if (piqp && long_first) {
          hand_over.handed = true;
          hand_over.factorisation = answer.factorisation;
          QpSolver taker = after_hand_over(f, solver, answer.factorisation).front();
          s.message(cat("PIQP's first factorisation is foreseen to take ", std::round(answer.factorisation * 10.0) / 10.0,
                        " seconds: ",
                        taker == QpSolver::SeparableDual    ? "the dual over the rows takes over\n"
                        : taker == QpSolver::ProjectedSteps ? "projected gradient steps take over\n"
                                                            : "ProxQP takes over\n"));
          return std::nullopt;
        }
        // PIQP's iterations foreseen slow; ProxQP cut in its first slice
        // (its hand-over deadline) has counted none either and stalled.
        if (piqp && answer.iterations == 0.0) {
          s.message(cat(who, "'s iterations are foreseen slow: the next solver goes first\n"));
          hand_over.put_off = true;
          return std::nullopt;
        }
        // PIQP tries the QP in its own units first.
        s.message(cat(who, " stalled after ", answer.iterations, " iterations and ", std::round(took * 100.0) / 100.0,
                      piqp && !own ? " seconds\n" : " seconds: the next solver takes over\n"));
        if (piqp && !own) continue;
        return std::nullopt;
      case QpAnswer::End::Solved:
        break;
    }
    if (own) in_form_units(qp, answer);
    else if (piqp) from_piqp_form(qp, answer);
    if (!qp.proved_by_duals(s, answer.x, answer.row_dual)) {
      s.message(cat(who, "'s answer is not proved optimal\n"));
      continue;
    }
    s.message(cat(who, " solved the QP in ", answer.iterations, " iterations and ", std::round(took * 100.0) / 100.0,
                  " seconds\n"));
    out.apart = std::move(answer);
    return kHighsModelStatusOptimal;
  }
  return std::nullopt;
}

}  // namespace pelmora::solve
