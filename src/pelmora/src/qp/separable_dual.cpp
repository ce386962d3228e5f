#include "qp/separable_dual.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace pelmora::solve {
namespace {

// Newton steps before the run gives up (separable QPs of 30,000 to 60,000
// columns with half as many random rows took 59 to 76 from y = 0), and
// conjugate-gradient steps per Newton step.
constexpr int kMostSteps = 500, kMostInner = 250;
// The step is accepted where the dual falls by kArmijo of its first-order
// prediction; halved down to kShortestStep before the run gives up.
constexpr double kArmijo = 1e-4, kShortestStep = 1e-12;
// Relative to the dual's value, a fall it cannot tell from rounding.
constexpr double kRounding = 1e-12;
// A D A' is singular where rows depend on each other over the free columns:
// kShift times the residual (at most 1) is added to its diagonal, which
// vanishes as the run converges. The inner solve ends at kInnerShare of the
// gradient's size, or the residual where smaller.
constexpr double kShift = 1e-3, kInnerShare = 0.1;
// The budget and the stop are asked every kAskEvery conjugate-gradient steps.
constexpr int kAskEvery = 8;

bool infinite(double v) { return v <= -1e100 || v >= 1e100; }

// The row multipliers' signs: None rows have no finite side (their
// multiplier stays 0), Lower ones y >= 0, Upper ones y <= 0, Equal ones any.
enum class Kind { None, Lower, Upper, Equal };

struct Stopped {
  QpAnswer::End end;
};

class Dual {
 public:
  Dual(const LinearForm& f, const QpBudget& budget) : f_(f), budget_(budget), start_(Clock::now()) {
    n_ = f.num_col();
    m_ = f.num_row();
    q_.assign(n_, 0.0);
    for (int j = 0; j < n_; ++j)
      for (int e = f.hessian_start[j]; e < f.hessian_start[j + 1]; ++e) q_[j] += f.sense * f.hessian_value[e];
    kind_.resize(m_);
    side_.assign(m_, 0.0);
    for (int i = 0; i < m_; ++i) {
      double lo = f.row_lower[i], up = f.row_upper[i];
      kind_[i] = lo == up && !infinite(lo) ? Kind::Equal
                 : !infinite(lo)          ? Kind::Lower
                 : !infinite(up)          ? Kind::Upper
                                          : Kind::None;
      side_[i] = kind_[i] == Kind::Upper ? up : kind_[i] == Kind::None ? 0.0 : lo;
    }
  }

  QpAnswer run(double tolerance) {
    QpAnswer answer;
    try {
      answer.end = solve(tolerance, answer.iterations);
    } catch (const Stopped& s) {
      answer.end = s.end;
    }
    if (answer.end != QpAnswer::End::Solved) return answer;
    // HiGHS's duals in the form's sense: c + Qx - A'y - d = 0.
    answer.x = x_;
    answer.row_dual.resize(m_);
    answer.col_dual.resize(n_);
    for (int i = 0; i < m_; ++i) answer.row_dual[i] = f_.sense * y_[i];
    for (int j = 0; j < n_; ++j) answer.col_dual[j] = f_.sense * (w_[j] + q_[j] * x_[j]);
    return answer;
  }

 private:
  using Clock = std::chrono::steady_clock;

  void ask() const {
    if (std::chrono::duration<double>(Clock::now() - start_).count() >= budget_.seconds)
      throw Stopped{QpAnswer::End::TimeLimit};
    if (budget_.stop && budget_.stop()) throw Stopped{QpAnswer::End::Stopped};
  }

  double lowest(int i) const { return kind_[i] == Kind::Lower ? 0.0 : kind_[i] == Kind::None ? 0.0 : -INFINITY; }
  double highest(int i) const { return kind_[i] == Kind::Upper ? 0.0 : kind_[i] == Kind::None ? 0.0 : INFINITY; }
  double project(int i, double v) const { return std::min(highest(i), std::max(lowest(i), v)); }

  // out = A' v (v over the rows, `rows` marking those taken; all if empty).
  void times_transpose(const std::vector<double>& v, std::vector<double>& out, const std::vector<char>& rows) const {
    out.assign(n_, 0.0);
    for (int i = 0; i < m_; ++i) {
      if (v[i] == 0.0 || (!rows.empty() && !rows[i])) continue;
      for (size_t e = f_.row_start[i]; e < f_.row_start[i + 1]; ++e) out[f_.index[e]] += f_.value[e] * v[i];
    }
  }
  double row_times(int i, const std::vector<double>& v) const {
    double s = 0.0;
    for (size_t e = f_.row_start[i]; e < f_.row_start[i + 1]; ++e) s += f_.value[e] * v[f_.index[e]];
    return s;
  }

  // The columns' best point for y (into x, w = c - A'y, and the inverse of
  // Q on the columns strictly inside their bounds into d), and the value of
  // minus the dual there.
  double at(const std::vector<double>& y, std::vector<double>& x, std::vector<double>& w, std::vector<double>* d) {
    times_transpose(y, w, {});
    double value = 0.0;
    for (int j = 0; j < n_; ++j) {
      w[j] = f_.sense * f_.cost[j] - w[j];
      double free_point = -w[j] / q_[j];
      x[j] = std::min(f_.col_upper[j], std::max(f_.col_lower[j], free_point));
      if (d) (*d)[j] = free_point > f_.col_lower[j] && free_point < f_.col_upper[j] ? 1.0 / q_[j] : 0.0;
      value += (0.5 * q_[j] * x[j] + w[j]) * x[j];
    }
    for (int i = 0; i < m_; ++i) value += side_[i] * y[i];
    return -value;
  }

  // The gradient of minus the dual at y (A x - side, x the columns' point
  // there) into g, and the largest entry of its projection (relative to
  // the row's side).
  double residual_at(const std::vector<double>& y, const std::vector<double>& x, std::vector<double>& g) const {
    double residual = 0.0;
    for (int i = 0; i < m_; ++i) {
      g[i] = kind_[i] == Kind::None ? 0.0 : row_times(i, x) - side_[i];
      residual = std::max(residual, std::fabs(project(i, y[i] - g[i]) - y[i]) / (1.0 + std::fabs(side_[i])));
    }
    return residual;
  }

  QpAnswer::End solve(double tolerance, double& steps) {
    y_.assign(m_, 0.0);
    x_.assign(n_, 0.0);
    w_.assign(n_, 0.0);
    std::vector<double> d(n_), g(m_), g_trial(m_), dir(m_), trial(m_), x_trial(n_), w_trial(n_);
    std::vector<double> r(m_), z(m_), p(m_), mp(m_), t(n_), diag(m_);
    std::vector<char> free(m_);
    double value = at(y_, x_, w_, &d);
    for (int step = 0;; ++step) {
      ask();
      double residual = residual_at(y_, x_, g);
      if (residual <= tolerance) return QpAnswer::End::Solved;
      if (step >= kMostSteps || steps >= budget_.iterations)
        return step >= kMostSteps ? QpAnswer::End::Failed : QpAnswer::End::IterationLimit;
      ++steps;
      // Rows held at their bound: at (or within the residual of) it, the gradient pushing out.
      double near = std::min(1.0, residual), shift = kShift * near;
      double size = 0.0;
      for (int i = 0; i < m_; ++i) {
        bool held = kind_[i] == Kind::None || (kind_[i] == Kind::Lower && y_[i] <= near && g[i] > 0.0) ||
                    (kind_[i] == Kind::Upper && y_[i] >= -near && g[i] < 0.0);
        free[i] = !held;
        if (free[i]) size += g[i] * g[i];
      }
      // (A D A' + shift) dir = -g over the free rows, by conjugate gradients
      // with the diagonal as preconditioner.
      for (int i = 0; i < m_; ++i) {
        double s = shift;
        for (size_t e = f_.row_start[i]; e < f_.row_start[i + 1]; ++e)
          s += f_.value[e] * f_.value[e] * d[f_.index[e]];
        diag[i] = s;
        dir[i] = 0.0;
        r[i] = free[i] ? -g[i] : 0.0;
        z[i] = r[i] / s;
        p[i] = z[i];
      }
      double rz = 0.0;
      for (int i = 0; i < m_; ++i) rz += r[i] * z[i];
      double goal = std::min(kInnerShare, residual) * std::sqrt(size);
      for (int inner = 0; inner < kMostInner; ++inner) {
        if (inner % kAskEvery == kAskEvery - 1) ask();
        times_transpose(p, t, free);
        for (int j = 0; j < n_; ++j) t[j] *= d[j];
        double pmp = 0.0;
        for (int i = 0; i < m_; ++i) {
          mp[i] = free[i] ? row_times(i, t) + shift * p[i] : 0.0;
          pmp += p[i] * mp[i];
        }
        if (!(pmp > 0.0)) break;
        double alpha = rz / pmp, rr = 0.0, rz_next = 0.0;
        for (int i = 0; i < m_; ++i) {
          dir[i] += alpha * p[i];
          r[i] -= alpha * mp[i];
          rr += r[i] * r[i];
          z[i] = r[i] / diag[i];
          rz_next += r[i] * z[i];
        }
        if (std::sqrt(rr) <= goal) break;
        double beta = rz_next / rz;
        rz = rz_next;
        for (int i = 0; i < m_; ++i) p[i] = z[i] + beta * p[i];
      }
      // Rows held at their bound move along the scaled gradient (the
      // projection keeps them there, or takes those near it onto it).
      for (int i = 0; i < m_; ++i)
        if (!free[i] && kind_[i] != Kind::None) dir[i] = -g[i] / diag[i];
      // A projected step along dir, halved until the dual falls enough;
      // failing that, along the scaled gradient.
      bool moved = false;
      for (int attempt = 0; attempt < 2 && !moved; ++attempt) {
        if (attempt == 1)
          for (int i = 0; i < m_; ++i) dir[i] = -g[i] / diag[i];
        for (double length = 1.0; length >= kShortestStep; length *= 0.5) {
          double predicted = 0.0;
          for (int i = 0; i < m_; ++i) {
            trial[i] = project(i, y_[i] + length * dir[i]);
            predicted += g[i] * (trial[i] - y_[i]);
          }
          double next = at(trial, x_trial, w_trial, nullptr);
          // Near the optimum the dual's fall is below its rounding: a step
          // that lowers the residual is taken there.
          bool below_rounding = -predicted <= kRounding * (1.0 + std::fabs(value));
          bool falls = below_rounding ? residual_at(trial, x_trial, g_trial) < residual
                                      : next <= value + kArmijo * predicted;
          if (falls && predicted < 0.0) {
            value = next;
            y_.swap(trial);
            moved = true;
            break;
          }
        }
      }
      if (!moved) return QpAnswer::End::Failed;
      value = at(y_, x_, w_, &d);
    }
  }

  const LinearForm& f_;
  const QpBudget& budget_;
  Clock::time_point start_;
  int n_ = 0, m_ = 0;
  std::vector<double> q_, side_;
  std::vector<Kind> kind_;
  std::vector<double> y_, x_, w_;
};

}  // namespace

bool separable_dual_fits(const LinearForm& f) {
  if (f.hessian_start.empty()) return false;
  for (int j = 0; j < f.num_col(); ++j) {
    double q = 0.0;
    for (int e = f.hessian_start[j]; e < f.hessian_start[j + 1]; ++e) {
      if (f.hessian_index[e] != j && f.hessian_value[e] != 0.0) return false;
      if (f.hessian_index[e] == j) q += f.sense * f.hessian_value[e];
    }
    if (!(q > 0.0) || !std::isfinite(q)) return false;
  }
  for (int i = 0; i < f.num_row(); ++i) {
    double lo = f.row_lower[i], up = f.row_upper[i];
    if (!infinite(lo) && !infinite(up) && lo != up) return false;
  }
  return true;
}

QpAnswer separable_dual(const LinearForm& f, double tolerance, const QpBudget& budget) {
  return Dual(f, budget).run(tolerance);
}

}  // namespace pelmora::solve
