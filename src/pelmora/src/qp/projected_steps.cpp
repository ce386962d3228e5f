#include "qp/projected_steps.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "qp/pace.h"
#include "qp/separable_dual.h"
#include "qp/work_deadline.h"

namespace pelmora::solve {
namespace {

// Steps of the power iteration that estimates the curvature of Q over D's,
// and the margin L keeps above that estimate (an estimate from below: a
// step that finds more curvature doubles L and is made again).
constexpr int kPowerSteps = 30;
constexpr double kCurvatureMargin = 1.2;
// A step that finds the curvature beyond L's model by more than rounding.
constexpr double kRounding = 1e-10;

// sense * Q's diagonal D, positive on every column Q involves and 0 on the
// others, where Q couples some columns; empty otherwise.
std::vector<double> positive_diagonal(const LinearForm& f) {
  const int n = f.num_col();
  if (f.hessian_start.empty()) return {};
  std::vector<double> d(n, 0.0);
  std::vector<char> in_q(n, 0);
  bool coupled = false;
  for (int j = 0; j < n; ++j)
    for (int e = f.hessian_start[j]; e < f.hessian_start[j + 1]; ++e) {
      if (f.hessian_value[e] == 0.0) continue;
      int i = f.hessian_index[e];
      in_q[i] = in_q[j] = 1;
      if (i == j) d[j] += f.sense * f.hessian_value[e];
      else coupled = true;
    }
  for (int j = 0; j < n; ++j)
    if (in_q[j] && (!(d[j] > 0.0) || !std::isfinite(d[j]))) return {};
  return coupled ? d : std::vector<double>();
}

// The QP of a step: f's rows and bounds, Q the diagonal `d` (the weights
// set before each step), minimised; the columns without a square are the
// dual's to fold into their rows or keep aside.
LinearForm step_form(const LinearForm& f, const std::vector<double>& d) {
  const int n = f.num_col();
  LinearForm g;
  g.cost.assign(n, 0.0);
  g.col_lower = f.col_lower;
  g.col_upper = f.col_upper;
  g.row_lower = f.row_lower;
  g.row_upper = f.row_upper;
  g.row_start = f.row_start;
  g.index = f.index;
  g.value = f.value;
  g.hessian_start.assign(1, 0);
  for (int j = 0; j < n; ++j) {
    if (d[j] > 0.0) {
      g.hessian_index.push_back(j);
      g.hessian_value.push_back(d[j]);
    }
    g.hessian_start.push_back(static_cast<int>(g.hessian_index.size()));
  }
  g.hessian_definite = true;
  return g;
}

class Steps {
 public:
  Steps(const LinearForm& f, std::vector<double> diagonal, const QpBudget& budget)
      : f_(f), d_(std::move(diagonal)), budget_(budget), start_(Clock::now()), work_start_(thread_work_seconds()),
        n_(f.num_col()), step_(step_form(f, d_)) {}

  QpAnswer run(double tolerance) {
    QpAnswer answer;
    curvature_ = kCurvatureMargin * largest_curvature();
    // From the point of the bounds nearest 0.
    std::vector<double> v(n_), x_old, qv, qx, x, y;
    for (int j = 0; j < n_; ++j) v[j] = std::clamp(0.0, f_.col_lower[j], f_.col_upper[j]);
    double scale = 1.0, t = 1.0;
    for (int j = 0; j < n_; ++j) scale = std::max(scale, std::fabs(f_.cost[j]));
    RunPace pace;
    qv = hessian_times(f_, v);
    for (;;) {
      if (answer.iterations >= budget_.iterations) return ended(answer, QpAnswer::End::IterationLimit);
      ++answer.iterations;
      QpAnswer::End end = step(v, qv, tolerance, x, y);
      if (end != QpAnswer::End::Solved) return ended(answer, end);
      qx = hessian_times(f_, x);
      // The curvature of Q along the step, against L's model of it.
      std::vector<double> moved(n_), dq(n_);
      double along = 0.0, model = 0.0;
      for (int j = 0; j < n_; ++j) {
        moved[j] = x[j] - v[j];
        dq[j] = f_.sense * (qx[j] - qv[j]);
        along += moved[j] * dq[j];
        model += d_[j] * moved[j] * moved[j];
      }
      if (along > curvature_ * model * (1.0 + kRounding) && model > 0.0) {
        curvature_ = std::max(2.0 * curvature_, kCurvatureMargin * along / model);
        continue;  // again from v
      }
      // x keeps the rows and bounds: the best so far where lowest.
      double value = 0.0;
      for (int j = 0; j < n_; ++j) value += f_.sense * (f_.cost[j] + 0.5 * qx[j]) * x[j];
      if (best_.empty() || value < best_value_) {
        best_ = x;
        best_value_ = value;
      }
      // Stationarity at x with the step's multipliers: its gradient less
      // the step's model's, (Q - L D)(x - v).
      double residual = 0.0;
      for (int j = 0; j < n_; ++j) {
        scale = std::max(scale, std::fabs(qx[j]));
        residual = std::max(residual, std::fabs(dq[j] - curvature_ * d_[j] * moved[j]));
      }
      residual /= scale;
      if (residual <= tolerance) return solved(answer, x, qx, y);
      if (budget_.hand_over_when_stalled &&
          pace.stalls(thread_work_seconds() - work_start_, answer.iterations, residual, tolerance))
        return ended(answer, QpAnswer::End::Stalled);
      // The next point: beyond x along the last move (Nesterov's), from x
      // alone where that move went against the step (a restart).
      double t_next = 0.5 * (1.0 + std::sqrt(1.0 + 4.0 * t * t));
      bool restart = x_old.empty();
      if (!restart) {
        double against = 0.0;
        for (int j = 0; j < n_; ++j) against += (v[j] - x[j]) * (x[j] - x_old[j]);
        restart = against > 0.0;
      }
      if (restart) {
        t = 1.0;
        v = x;
        qv = qx;
      } else {
        double beyond = (t - 1.0) / t_next;
        for (int j = 0; j < n_; ++j) {
          v[j] = x[j] + beyond * (x[j] - x_old[j]);
          qv[j] = qx[j] + beyond * (qx[j] - qx_old_[j]);
        }
        t = t_next;
      }
      x_old = x;
      qx_old_ = qx;
    }
  }

 private:
  using Clock = std::chrono::steady_clock;

  double elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

  // The largest eigenvalue of D^-1 sense Q, by the power iteration.
  double largest_curvature() const {
    std::vector<double> u(n_);
    // Not along any one eigenvector; 0 where Q has no square.
    for (int j = 0; j < n_; ++j) u[j] = d_[j] > 0.0 ? 1.0 + 0.5 * ((j * 7919) % 13) / 13.0 : 0.0;
    double estimate = 0.0;
    for (int k = 0; k < kPowerSteps; ++k) {
      std::vector<double> qu = hessian_times(f_, u);
      double uqu = 0.0, udu = 0.0;
      for (int j = 0; j < n_; ++j) {
        uqu += f_.sense * u[j] * qu[j];
        udu += d_[j] * u[j] * u[j];
      }
      if (!(udu > 0.0)) break;
      estimate = std::max(estimate, uqu / udu);
      double size = 0.0;
      for (int j = 0; j < n_; ++j) {
        u[j] = d_[j] > 0.0 ? f_.sense * qu[j] / d_[j] : 0.0;
        size = std::max(size, std::fabs(u[j]));
      }
      if (!(size > 0.0) || !std::isfinite(size)) break;
      for (double& e : u) e /= size;
    }
    return estimate > 0.0 ? estimate : 1.0;
  }

  // The step from v (qv = Q v): its point into x, its multipliers into y.
  QpAnswer::End step(const std::vector<double>& v, const std::vector<double>& qv, double tolerance,
                     std::vector<double>& x, std::vector<double>& y) {
    for (int j = 0, e = 0; j < n_; ++j) {
      double h = curvature_ * d_[j];
      if (h > 0.0) step_.hessian_value[e++] = h;
      step_.cost[j] = f_.sense * (f_.cost[j] + qv[j]) - h * v[j];
    }
    QpBudget given;
    given.seconds = budget_.seconds - elapsed();
    given.stop = budget_.stop;
    // The first step's dual tells a QP without a point (the rows' alone).
    if (y.empty()) given.no_point = budget_.no_point;
    QpAnswer a = separable_dual(step_, tolerance, given, y.empty() ? nullptr : &y);
    if (a.end != QpAnswer::End::Solved) return a.end == QpAnswer::End::Stalled ? QpAnswer::End::Failed : a.end;
    x = std::move(a.x);
    y = std::move(a.row_dual);
    return QpAnswer::End::Solved;
  }

  // The answer at x, the step's multipliers y (of the QP minimised) in
  // HiGHS's signs for f: c + Qx - A'y - d = 0, d 0 on free columns (their
  // residual is the rows' to answer for).
  QpAnswer& solved(QpAnswer& answer, std::vector<double>& x, const std::vector<double>& qx,
                   const std::vector<double>& y) const {
    answer.end = QpAnswer::End::Solved;
    answer.row_dual.resize(y.size());
    for (size_t i = 0; i < y.size(); ++i) answer.row_dual[i] = f_.sense * y[i];
    std::vector<double> reach = row_combination(f_, answer.row_dual);
    answer.col_dual.resize(n_);
    for (int j = 0; j < n_; ++j) {
      bool bounded = f_.col_lower[j] > -1e100 || f_.col_upper[j] < 1e100;
      answer.col_dual[j] = bounded ? f_.cost[j] + qx[j] - reach[j] : 0.0;
    }
    answer.x = std::move(x);
    return answer;
  }

  QpAnswer& ended(QpAnswer& answer, QpAnswer::End end) {
    answer.end = end;
    if (end != QpAnswer::End::NoPoint) answer.x = best_;
    return answer;
  }

  const LinearForm& f_;
  std::vector<double> d_;
  const QpBudget& budget_;
  Clock::time_point start_;
  double work_start_;
  int n_ = 0;
  LinearForm step_;
  double curvature_ = 1.0;  // L
  std::vector<double> best_, qx_old_;
  double best_value_ = INFINITY;
};

}  // namespace

bool projected_steps_fit(const LinearForm& f) {
  std::vector<double> d = positive_diagonal(f);
  return !d.empty() && separable_dual_fits(step_form(f, d));
}

QpAnswer projected_steps(const LinearForm& f, double tolerance, const QpBudget& budget) {
  std::vector<double> d = positive_diagonal(f);
  if (d.empty()) return QpAnswer{};  // Failed
  return Steps(f, std::move(d), budget).run(tolerance);
}

}  // namespace pelmora::solve
