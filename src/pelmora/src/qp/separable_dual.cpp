#include "qp/separable_dual.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

namespace pelmora::solve {
namespace {

// Newton steps of one solve of the dual before the run gives up (separable
// QPs of 30,000 to 60,000 columns with half as many random rows took 59 to
// 76 from y = 0), and conjugate-gradient steps per Newton step.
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
// Where the dual passes the objective's largest value over the bounds by
// more than kPastLargest of it (at least 1), no point keeps the rows (the
// dual of a QP without one grows without end): the budget's no_point is
// asked, once.
constexpr double kPastLargest = 1e-3;
// Columns kept aside: at most kFewAside of the columns (each slows the
// proximal rounds), with the least square of the others as their proximal
// weight (the dual's systems stay as well scaled as they are). A round that
// moves a centre by more than kSlowRound of the round before's move goes
// along a direction in which the objective is nearly flat: the weight is
// cut by kWeightCut, down to kLeastWeightShare of the first. At most
// kMostRounds rounds.
constexpr double kFewAside = 0.01, kSlowRound = 0.5, kWeightCut = 0.1, kLeastWeightShare = 1e-6;
constexpr int kMostRounds = 200;

bool infinite(double v) { return v <= -1e100 || v >= 1e100; }

// What becomes of each column: its square's best point (Square), folded
// into its row (Slack), or kept aside by a proximal term (Aside).
enum class Role { Square, Slack, Aside };

// The columns' roles and squares (sense * Q's diagonal), and the slack of
// each row (-1: none); nothing where `f` is not separable or keeps too
// many columns aside.
struct Separable {
  std::vector<Role> role;
  std::vector<double> square;
  std::vector<int> slack_of;
  int aside = 0;
};

std::optional<Separable> separable(const LinearForm& f) {
  const int n = f.num_col(), m = f.num_row();
  if (f.hessian_start.empty()) return std::nullopt;
  Separable s;
  s.square.assign(n, 0.0);
  s.role.assign(n, Role::Square);
  s.slack_of.assign(m, -1);
  for (int j = 0; j < n; ++j) {
    for (int e = f.hessian_start[j]; e < f.hessian_start[j + 1]; ++e) {
      if (f.hessian_index[e] != j && f.hessian_value[e] != 0.0) return std::nullopt;
      if (f.hessian_index[e] == j) s.square[j] += f.sense * f.hessian_value[e];
    }
    if (s.square[j] < 0.0 || !std::isfinite(s.square[j])) return std::nullopt;
  }
  // Each column's entries, and the row of the last one.
  std::vector<int> entries(n, 0), row_of(n, -1);
  for (int i = 0; i < m; ++i)
    for (size_t e = f.row_start[i]; e < f.row_start[i + 1]; ++e)
      if (f.value[e] != 0.0) {
        ++entries[f.index[e]];
        row_of[f.index[e]] = i;
      }
  for (int j = 0; j < n; ++j) {
    if (s.square[j] > 0.0) continue;
    int i = row_of[j];
    bool slack = entries[j] == 1 && f.cost[j] == 0.0 && f.row_lower[i] == f.row_upper[i] &&
                 !infinite(f.row_lower[i]) && s.slack_of[i] < 0;
    if (slack) s.slack_of[i] = j;
    s.role[j] = slack ? Role::Slack : Role::Aside;
    s.aside += slack ? 0 : 1;
  }
  bool squares = std::any_of(s.square.begin(), s.square.end(), [](double q) { return q > 0.0; });
  if (!squares || s.aside > kFewAside * n) return std::nullopt;
  return s;
}

// The row multipliers' signs: None rows have no finite side (their
// multiplier stays 0), Lower ones y >= 0, Upper ones y <= 0, Equal ones
// any; Range ones any, their side the lower where y > 0, the upper where
// y < 0 (at 0, whichever their activity breaks: Lower or Upper for a Newton
// step, None where it breaks neither).
enum class Kind { None, Lower, Upper, Equal, Range };

struct Stopped {
  QpAnswer::End end;
};

class Dual {
 public:
  Dual(const LinearForm& f, const Separable& shape, const QpBudget& budget)
      : f_(f), shape_(shape), budget_(budget), start_(Clock::now()) {
    n_ = f.num_col();
    m_ = f.num_row();
    q_ = shape.square;
    cost_.resize(n_);
    for (int j = 0; j < n_; ++j) cost_[j] = f.sense * f.cost[j];
    // The rows less their slacks' entries, each slack's range moved onto its row.
    rows_.assign(1, 0);
    lower_.assign(m_, -INFINITY);
    upper_.assign(m_, INFINITY);
    for (int i = 0; i < m_; ++i) {
      double lo = infinite(f.row_lower[i]) ? -INFINITY : f.row_lower[i];
      double up = infinite(f.row_upper[i]) ? INFINITY : f.row_upper[i];
      for (size_t e = f.row_start[i]; e < f.row_start[i + 1]; ++e) {
        if (f.index[e] != shape.slack_of[i]) {
          index_.push_back(f.index[e]);
          value_.push_back(f.value[e]);
          continue;
        }
        // a'x + v s = b with s in [l, u]: a'x in b - v [l, u].
        double v = f.value[e], l = f.col_lower[f.index[e]], u = f.col_upper[f.index[e]];
        double from = infinite(v > 0 ? u : l) ? -INFINITY : lo - v * (v > 0 ? u : l);
        double to = infinite(v > 0 ? l : u) ? INFINITY : lo - v * (v > 0 ? l : u);
        lo = from;
        up = to;
      }
      rows_.push_back(index_.size());
      lower_[i] = lo;
      upper_[i] = up;
    }
    kind_.resize(m_);
    for (int i = 0; i < m_; ++i) {
      bool low = std::isfinite(lower_[i]), high = std::isfinite(upper_[i]);
      kind_[i] = low && high ? (lower_[i] == upper_[i] ? Kind::Equal : Kind::Range)
                 : low       ? Kind::Lower
                 : high      ? Kind::Upper
                             : Kind::None;
    }
    face_ = kind_;
    // Columns kept aside: their proximal weight, centred at 0 (or their bound nearest it).
    double least = INFINITY;
    for (int j = 0; j < n_; ++j)
      if (q_[j] > 0.0) least = std::min(least, q_[j]);
    weight_ = least;
    centre_.assign(n_, 0.0);
    for (int j = 0; j < n_; ++j)
      if (shape.role[j] == Role::Aside) {
        q_[j] = weight_;
        centre_[j] = std::min(f.col_upper[j], std::max(f.col_lower[j], 0.0));
      }
  }

  // `start`: the row multipliers to start from (as the answer's row_dual), or none (0).
  QpAnswer run(double tolerance, const std::vector<double>* start) {
    QpAnswer answer;
    y_.assign(m_, 0.0);
    if (start && static_cast<int>(start->size()) == m_)
      for (int i = 0; i < m_; ++i) y_[i] = project(kind_[i], f_.sense * (*start)[i]);
    try {
      answer.end = rounds(tolerance, answer.iterations);
    } catch (const Stopped& s) {
      answer.end = s.end;
    }
    if (answer.end != QpAnswer::End::Solved) return answer;
    // The slacks' points from their rows; HiGHS's duals in the form's sense:
    // c + Qx - A'y - d = 0 (the squares the QP's own).
    for (int i = 0; i < m_; ++i) {
      int j = shape_.slack_of[i];
      if (j < 0) continue;
      double rest = 0.0, v = 0.0;
      for (size_t e = f_.row_start[i]; e < f_.row_start[i + 1]; ++e)
        if (f_.index[e] == j) v = f_.value[e];
        else rest += f_.value[e] * x_[f_.index[e]];
      x_[j] = std::min(f_.col_upper[j], std::max(f_.col_lower[j], (f_.row_lower[i] - rest) / v));
    }
    answer.x = x_;
    answer.row_dual.resize(m_);
    answer.col_dual.resize(n_);
    std::vector<double> reach(n_, 0.0);
    for (int i = 0; i < m_; ++i)
      for (size_t e = f_.row_start[i]; e < f_.row_start[i + 1]; ++e) reach[f_.index[e]] += f_.value[e] * y_[i];
    for (int i = 0; i < m_; ++i) answer.row_dual[i] = f_.sense * y_[i];
    for (int j = 0; j < n_; ++j)
      answer.col_dual[j] = f_.sense * (f_.sense * f_.cost[j] - reach[j] + shape_.square[j] * x_[j]);
    return answer;
  }

 private:
  using Clock = std::chrono::steady_clock;

  void ask() const {
    if (elapsed() >= budget_.seconds) throw Stopped{QpAnswer::End::TimeLimit};
    if (budget_.stop && budget_.stop()) throw Stopped{QpAnswer::End::Stopped};
  }

  // Solves of the dual, each from the multipliers of the last, the centres
  // of the columns kept aside moved to their points after each, until their
  // proximal terms' pull on the gradient is within the tolerance (of the
  // largest cost, at least 1).
  QpAnswer::End rounds(double tolerance, double& steps) {
    if (shape_.aside == 0) return solve(tolerance, steps);
    double scale = 1.0, previous = INFINITY, least = weight_ * kLeastWeightShare;
    for (int j = 0; j < n_; ++j) scale = std::max(scale, std::fabs(cost_[j]));
    std::vector<double> given = cost_;
    for (int round = 0; round < kMostRounds; ++round) {
      for (int j = 0; j < n_; ++j)
        if (shape_.role[j] == Role::Aside) cost_[j] = given[j] - weight_ * centre_[j];
      QpAnswer::End end = solve(tolerance, steps);
      if (end != QpAnswer::End::Solved) return end;
      double moved = 0.0;
      for (int j = 0; j < n_; ++j)
        if (shape_.role[j] == Role::Aside) {
          moved = std::max(moved, std::fabs(x_[j] - centre_[j]));
          centre_[j] = x_[j];
        }
      if (weight_ * moved <= tolerance * scale) return QpAnswer::End::Solved;
      if (moved > kSlowRound * previous && weight_ > least) {
        weight_ = std::max(least, weight_ * kWeightCut);
        for (int j = 0; j < n_; ++j)
          if (shape_.role[j] == Role::Aside) q_[j] = weight_;
      }
      previous = moved;
    }
    return QpAnswer::End::Failed;
  }

  double elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

  // The largest value over the bounds of the objective the dual is taken
  // of (the columns kept aside with their proximal terms); INFINITY where
  // it has none.
  double largest_value() const {
    double sum = 0.0;
    for (int j = 0; j < n_; ++j) {
      if (shape_.role[j] == Role::Slack) continue;
      auto at = [&](double v) {
        if (!infinite(v)) return (0.5 * q_[j] * v + cost_[j]) * v;
        return q_[j] > 0.0 || (v > 0.0 ? cost_[j] > 0.0 : cost_[j] < 0.0) ? INFINITY : 0.0;
      };
      sum += std::max(at(f_.col_lower[j]), at(f_.col_upper[j]));
    }
    return sum;
  }

  // Where the dual's `value` passes `largest`: the budget's no_point, asked
  // once (the rest of the budget given); throws where it answers.
  void past_largest(double value, double largest) {
    if (asked_no_point_ || !budget_.no_point || !(value > largest + kPastLargest * std::max(1.0, std::fabs(largest))))
      return;
    asked_no_point_ = true;
    bool spent = false;
    if (budget_.no_point(std::max(0.0, budget_.seconds - elapsed()), spent)) throw Stopped{QpAnswer::End::NoPoint};
  }

  // Where the steps stall: a QP without a point may be why, which the
  // budget's no_point tells (asked once, as past_largest does).
  QpAnswer::End failed() {
    past_largest(INFINITY, 0.0);
    return QpAnswer::End::Failed;
  }

  double side(Kind k, int i) const { return k == Kind::Upper ? upper_[i] : k == Kind::None ? 0.0 : lower_[i]; }
  // The face a row's multiplier y takes at its activity `ax` (Kind).
  Kind facing(int i, double y, double ax) const {
    if (kind_[i] != Kind::Range) return kind_[i];
    if (y != 0.0) return y > 0.0 ? Kind::Lower : Kind::Upper;
    return ax < lower_[i] ? Kind::Lower : ax > upper_[i] ? Kind::Upper : Kind::None;
  }
  static double lowest(Kind k) { return k == Kind::Lower || k == Kind::None ? 0.0 : -INFINITY; }
  static double highest(Kind k) { return k == Kind::Upper || k == Kind::None ? 0.0 : INFINITY; }
  static double project(Kind k, double v) { return std::min(highest(k), std::max(lowest(k), v)); }

  // out = A' v (v over the rows, `rows` marking those taken; all if empty).
  void times_transpose(const std::vector<double>& v, std::vector<double>& out, const std::vector<char>& rows) const {
    out.assign(n_, 0.0);
    for (int i = 0; i < m_; ++i) {
      if (v[i] == 0.0 || (!rows.empty() && !rows[i])) continue;
      for (size_t e = rows_[i]; e < rows_[i + 1]; ++e) out[index_[e]] += value_[e] * v[i];
    }
  }
  double row_times(int i, const std::vector<double>& v) const {
    double s = 0.0;
    for (size_t e = rows_[i]; e < rows_[i + 1]; ++e) s += value_[e] * v[index_[e]];
    return s;
  }

  // The columns' best point for y (into x, w = c - A'y, and the inverse of
  // Q on the columns strictly inside their bounds into d), and the value of
  // minus the dual there.
  double at(const std::vector<double>& y, std::vector<double>& x, std::vector<double>& w, std::vector<double>* d) {
    times_transpose(y, w, {});
    double value = 0.0;
    for (int j = 0; j < n_; ++j) {
      w[j] = cost_[j] - w[j];
      if (shape_.role[j] == Role::Slack) {
        x[j] = 0.0;  // out of the rows here; set from its row at the end
        if (d) (*d)[j] = 0.0;
        continue;
      }
      double free_point = -w[j] / q_[j];
      x[j] = std::min(f_.col_upper[j], std::max(f_.col_lower[j], free_point));
      if (d) (*d)[j] = free_point > f_.col_lower[j] && free_point < f_.col_upper[j] ? 1.0 / q_[j] : 0.0;
      value += (0.5 * q_[j] * x[j] + w[j]) * x[j];
    }
    for (int i = 0; i < m_; ++i)
      if (y[i] != 0.0) value += side(y[i] > 0.0 ? Kind::Lower : Kind::Upper, i) * y[i];
    return -value;
  }

  // The gradient of minus the dual at y (A x - side, x the columns' point
  // there, each row's side that of its face, into `face`) into g, and the
  // largest entry of its projection (relative to the row's side).
  double residual_at(const std::vector<double>& y, const std::vector<double>& x, std::vector<double>& g,
                     std::vector<Kind>& face) const {
    double residual = 0.0;
    for (int i = 0; i < m_; ++i) {
      double ax = kind_[i] == Kind::None ? 0.0 : row_times(i, x);
      face[i] = facing(i, y[i], ax);
      double s = side(face[i], i);
      g[i] = face[i] == Kind::None ? 0.0 : ax - s;
      residual = std::max(residual, std::fabs(project(face[i], y[i] - g[i]) - y[i]) / (1.0 + std::fabs(s)));
    }
    return residual;
  }

  QpAnswer::End solve(double tolerance, double& steps) {
    x_.assign(n_, 0.0);
    w_.assign(n_, 0.0);
    std::vector<double> d(n_), g(m_), g_trial(m_), dir(m_), trial(m_), x_trial(n_), w_trial(n_);
    std::vector<double> r(m_), z(m_), p(m_), mp(m_), t(n_), diag(m_);
    std::vector<char> free(m_);
    std::vector<Kind> face_trial(m_);
    double value = at(y_, x_, w_, &d), largest = largest_value();
    for (int step = 0;; ++step) {
      ask();
      past_largest(-value, largest);
      double residual = residual_at(y_, x_, g, face_);
      if (residual <= tolerance) return QpAnswer::End::Solved;
      if (steps >= budget_.iterations) return QpAnswer::End::IterationLimit;
      if (step >= kMostSteps) return failed();
      ++steps;
      // Rows held at their bound: at (or within the residual of) it, the gradient pushing out.
      double near = std::min(1.0, residual), shift = kShift * near;
      double size = 0.0;
      for (int i = 0; i < m_; ++i) {
        bool held = face_[i] == Kind::None || (face_[i] == Kind::Lower && y_[i] <= near && g[i] > 0.0) ||
                    (face_[i] == Kind::Upper && y_[i] >= -near && g[i] < 0.0);
        free[i] = !held;
        if (free[i]) size += g[i] * g[i];
      }
      // (A D A' + shift) dir = -g over the free rows, by conjugate gradients
      // with the diagonal as preconditioner.
      for (int i = 0; i < m_; ++i) {
        double s = shift;
        for (size_t e = rows_[i]; e < rows_[i + 1]; ++e) s += value_[e] * value_[e] * d[index_[e]];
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
        if (!free[i] && face_[i] != Kind::None) dir[i] = -g[i] / diag[i];
      // A projected step along dir (each row within its face), halved until
      // the dual falls enough; failing that, along the scaled gradient.
      bool moved = false;
      for (int attempt = 0; attempt < 2 && !moved; ++attempt) {
        if (attempt == 1)
          for (int i = 0; i < m_; ++i) dir[i] = -g[i] / diag[i];
        for (double length = 1.0; length >= kShortestStep; length *= 0.5) {
          double predicted = 0.0;
          for (int i = 0; i < m_; ++i) {
            trial[i] = project(face_[i], y_[i] + length * dir[i]);
            predicted += g[i] * (trial[i] - y_[i]);
          }
          double next = at(trial, x_trial, w_trial, nullptr);
          // Near the optimum the dual's fall is below its rounding: a step
          // that lowers the residual is taken there.
          bool below_rounding = -predicted <= kRounding * (1.0 + std::fabs(value));
          bool falls = below_rounding ? residual_at(trial, x_trial, g_trial, face_trial) < residual
                                      : next <= value + kArmijo * predicted;
          if (falls && predicted < 0.0) {
            value = next;
            y_.swap(trial);
            moved = true;
            break;
          }
        }
      }
      if (!moved) return failed();
      value = at(y_, x_, w_, &d);
    }
  }

  const LinearForm& f_;
  const Separable& shape_;
  const QpBudget& budget_;
  Clock::time_point start_;
  int n_ = 0, m_ = 0;
  std::vector<double> q_, cost_;
  // The rows less the slacks' entries (by rows), and their sides.
  std::vector<size_t> rows_;
  std::vector<int> index_;
  std::vector<double> value_, lower_, upper_;
  std::vector<Kind> kind_, face_;
  bool asked_no_point_ = false;
  double weight_ = 1.0;  // of the columns kept aside
  std::vector<double> centre_;
  std::vector<double> y_, x_, w_;
};

}  // namespace

bool separable_dual_fits(const LinearForm& f) { return separable(f).has_value(); }

QpAnswer separable_dual(const LinearForm& f, double tolerance, const QpBudget& budget,
                        const std::vector<double>* start) {
  std::optional<Separable> shape = separable(f);
  if (!shape) return QpAnswer{};  // Failed
  return Dual(f, *shape, budget).run(tolerance, start);
}

}  // namespace pelmora::solve
