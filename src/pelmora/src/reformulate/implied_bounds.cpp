/*
 * Derives finite column bounds by interval arithmetic, starting from the stored bounds with the
 * column types applied. Rows and general constraints take turns reading the current intervals and
 * handing candidate bounds to tighten_lower and tighten_upper, which alone decide whether a
 * candidate is finite, useful and enough of a gain. Each accepted bound is visible at once to the
 * constraints visited after it. Columns to be treated as binary have to be marked before
 * propagation, so that their [0, 1] range spreads to the others.
 */
#include "reformulate/implied_bounds.h"

#include <algorithm>
#include <cmath>

#include "pelmora_c.h"
#include "reformulate/pwl_function.h"

namespace pelmora::reformulate {
namespace {

constexpr int kRounds = 5;
// Derived bounds beyond this are too coarse to serve as a big-M.
constexpr double kUseless = 1e20;

// The model marks a missing bound with a large finite number; real infinities are needed here for
// the isinf and isfinite tests to see it.
double stored(double v) {
  if (v >= PMR_INFINITY) return INFINITY;
  if (v <= -PMR_INFINITY) return -INFINITY;
  return v;
}

bool integral_type(char t) { return t == 'B' || t == 'I' || t == 'N'; }

// Minimum and maximum of a sum of terms over the bounds, with the number of
// infinite contributions on each side (a single one can still be excluded).
struct Activity {
  double min = 0.0, max = 0.0;
  int min_inf = 0, max_inf = 0;
  void add(double a, double lo, double up) {
    // A negative coefficient swaps the ends: -2 times [1, 3] contributes [-6, -2].
    double low = a > 0 ? a * lo : a * up, high = a > 0 ? a * up : a * lo;
    if (std::isinf(low)) ++min_inf; else min += low;
    if (std::isinf(high)) ++max_inf; else max += high;
  }
};

}  // namespace

ImpliedBounds::ImpliedBounds(const ModelData& d) {
  const Columns& v = d.vars;
  int n = v.size();
  lower_.resize(n);
  upper_.resize(n);
  integral_.resize(n);
  for (int j = 0; j < n; ++j) {
    double lo = stored(v.lb[j]), up = stored(v.ub[j]);
    char t = v.type[j];
    if (t == 'B') {
      lo = std::max(lo, 0.0);
      up = std::min(up, 1.0);
    } else if (t == 'S' || t == 'N') {  // {0} u [lo, up]
      // The interval has to cover zero as well as the stored range, so [5, 10] becomes [0, 10].
      lo = std::min(lo, 0.0);
      up = std::max(up, 0.0);
    }
    integral_[j] = integral_type(t);
    if (integral_[j]) {
      // The slack keeps a bound that is an integer up to round-off: 2.0000000001 stays 2 instead
      // of becoming 3.
      if (std::isfinite(lo)) lo = std::ceil(lo - 1e-9);
      if (std::isfinite(up)) up = std::floor(up + 1e-9);
    }
    lower_[j] = lo;
    upper_[j] = up;
  }
  own_lower_ = lower_;
  own_upper_ = upper_;
}

// The own bounds are overwritten from the current ones, so a call after propagate would lose the
// distinction between the two.
void ImpliedBounds::make_binary(int j) {
  lower_[j] = std::max(std::ceil(lower_[j] - 1e-9), 0.0);
  upper_[j] = std::min(std::floor(upper_[j] + 1e-9), 1.0);
  integral_[j] = 1;
  own_lower_[j] = lower_[j];
  own_upper_[j] = upper_[j];
}

// All five arrays grow together, which gives the new column the former size() as its index.
void ImpliedBounds::append(double lo, double up, bool integral) {
  lower_.push_back(lo);
  upper_.push_back(up);
  own_lower_.push_back(lo);
  own_upper_.push_back(up);
  integral_.push_back(integral);
}

bool ImpliedBounds::tighten_lower(int j, double v) {
  // Written as a negated comparison so that NaN is refused along with infinite and huge values.
  if (!(std::fabs(v) < kUseless)) return false;
  // The candidate is first loosened, so that round-off cannot cut off a feasible point. For an
  // integral column, 2.3 then rounds up to 3, while 3.0 stays 3 because the slack before ceil
  // absorbs the loosening.
  v -= 1e-9 * (1.0 + std::fabs(v));  // round-off of the derivation
  if (integral_[j]) v = std::ceil(v - 1e-6);
  double& lo = lower_[j];
  // A finite bound must improve by a relative margin, or tiny gains would keep the rounds going;
  // an infinite bound is replaced by whatever passed the first test.
  if (std::isfinite(lo) && v <= lo + 1e-7 * (1.0 + std::fabs(lo))) return false;
  lo = v;
  return true;
}

bool ImpliedBounds::tighten_upper(int j, double v) {
  if (!(std::fabs(v) < kUseless)) return false;
  v += 1e-9 * (1.0 + std::fabs(v));
  if (integral_[j]) v = std::floor(v + 1e-6);
  double& up = upper_[j];
  if (std::isfinite(up) && v >= up - 1e-7 * (1.0 + std::fabs(up))) return false;
  up = v;
  return true;
}

bool ImpliedBounds::through_rows(const Rows& r) {
  bool changed = false;
  for (int i = 0; i < r.size(); ++i) {
    double lo = stored(r.lo[i]), hi = stored(r.hi[i]);
    if (!std::isfinite(lo) && !std::isfinite(hi)) continue;
    size_t b = r.offsets.begin(i), e = r.offsets.end(i);
    Activity act;
    // The row's activity is summed once. Bounds tightened later in the same row leave it slightly
    // loose, which weakens the derived limits but keeps them valid.
    for (size_t p = b; p < e; ++p) act.add(r.val[p], lower_[r.col[p]], upper_[r.col[p]]);
    for (size_t p = b; p < e; ++p) {
      int j = r.col[p];
      double a = r.val[p];
      if (a == 0.0) continue;
      Activity own;
      own.add(a, lower_[j], upper_[j]);
      // a x <= hi - (min activity of the others), a x >= lo - (max of the others)
      if (std::isfinite(hi) && act.min_inf - own.min_inf == 0) {
        double rest = act.min - own.min, limit = (hi - rest) / a;
        changed |= a > 0 ? tighten_upper(j, limit) : tighten_lower(j, limit);
      }
      if (std::isfinite(lo) && act.max_inf - own.max_inf == 0) {
        double rest = act.max - own.max, limit = (lo - rest) / a;
        changed |= a > 0 ? tighten_lower(j, limit) : tighten_upper(j, limit);
      }
    }
  }
  return changed;
}

bool ImpliedBounds::through_general(const GeneralConstraints& g) {
  bool changed = false;
  // An infinite side means that nothing was derived for it, so it is skipped.
  auto bound = [&](int j, double lo, double up) {
    if (lo > -INFINITY) changed |= tighten_lower(j, lo);
    if (up < INFINITY) changed |= tighten_upper(j, up);
  };
  for (int k = 0; k < g.size(); ++k) {
    // MAX .. NORM: var1 is the result; ABS: var2 the argument; PWL and
    // functions: var1 is x and var2 is y.
    int v1 = g.var1[k], v2 = g.var2[k];
    size_t b = g.entries.begin(k), e = g.entries.end(k);
    switch (g.type[k]) {
      case PMR_GENCONSTR_MAX:
      case PMR_GENCONSTR_MIN: {
        bool max = g.type[k] == PMR_GENCONSTR_MAX;
        double c = stored(g.dval[k]);
        bool has_c = max ? c > -INFINITY : c < INFINITY;
        double lo = has_c ? c : (max ? -INFINITY : INFINITY), up = lo;
        if (b == e && !has_c) break;
        // Both ends are combined with the same operation: operands in [1, 4] and [2, 3] put the
        // maximum in [2, 4] and the minimum in [1, 3].
        for (size_t p = b; p < e; ++p) {
          int j = g.col[p];
          lo = max ? std::max(lo, lower_[j]) : std::min(lo, lower_[j]);
          up = max ? std::max(up, upper_[j]) : std::min(up, upper_[j]);
        }
        bound(v1, lo, up);
        // Every operand lies below the maximum (above the minimum).
        for (size_t p = b; p < e; ++p) bound(g.col[p], max ? -INFINITY : lower_[v1], max ? upper_[v1] : INFINITY);
        break;
      }
      case PMR_GENCONSTR_ABS: {
        double lo = lower_[v2], up = upper_[v2];
        // The lower end is the distance of the interval from zero: [-5, -2] gives [2, 5], and an
        // interval containing zero gives 0.
        bound(v1, lo > 0 ? lo : up < 0 ? -up : 0.0, std::max(std::fabs(lo), std::fabs(up)));
        bound(v2, -upper_[v1], upper_[v1]);
        break;
      }
      case PMR_GENCONSTR_NORM: {
        double which = g.dval[k], total = 0.0, largest = 0.0;
        for (size_t p = b; p < e; ++p) {
          int j = g.col[p];
          double m = std::max(std::fabs(lower_[j]), std::fabs(upper_[j]));
          total += m;
          largest = std::max(largest, m);
          // No operand exceeds the norm in magnitude, except when which is 0: that result is
          // bounded by the number of operands and says nothing about their size.
          if (which != 0) bound(j, -upper_[v1], upper_[v1]);
        }
        double count = static_cast<double>(e - b);
        // For the 2-norm, the sum of squares is at most total * largest. Magnitudes 3 and 4 give
        // sqrt(7 * 4), about 5.29, which covers the true 5.
        bound(v1, 0.0, which == 0 ? count : which == 1 ? total : which == 2 ? std::sqrt(total * largest) : largest);
        break;
      }
      case PMR_GENCONSTR_PWL: {
        PiecewiseFunction f{g.coef.data() + b, g.coef2.data() + b, e - b};
        auto [lo, up] = f.range(lower_[v1], upper_[v1]);
        bound(v2, lo, up);
        break;
      }
      case PMR_GENCONSTR_EXP:
      case PMR_GENCONSTR_EXPA: {
        double a = g.type[k] == PMR_GENCONSTR_EXP ? M_E : g.dval[k];
        // The logarithm of base 1 is zero and inv would divide by it, so no bounds are derived.
        if (a == 1.0) break;
        double la = std::log(a);
        auto f = [&](double t) { return std::exp(t * la); };
        auto inv = [&](double y) { return y > 0 ? std::log(y) / la : -INFINITY; };
        double lo = lower_[v1], up = upper_[v1], ylo = lower_[v2], yup = upper_[v2];
        // A base below 1 makes the function decreasing, so the ends swap: base 0.5 with x in [1,
        // 3] gives y in [0.125, 0.5].
        bound(v2, f(a > 1 ? lo : up), f(a > 1 ? up : lo));
        if (a > 1) bound(v1, inv(ylo), yup > 0 ? inv(yup) : INFINITY);
        else bound(v1, yup > 0 ? inv(yup) : -INFINITY, ylo > 0 ? inv(ylo) : INFINITY);
        break;
      }
      case PMR_GENCONSTR_LOG:
      case PMR_GENCONSTR_LOGA: {
        double a = g.type[k] == PMR_GENCONSTR_LOG ? M_E : g.dval[k];
        double la = std::log(a);
        if (la > 0) {  // increasing: y in [log lo, log up], x in [a^ylo, a^yup]
          bound(v1, std::exp(lower_[v2] * la), std::exp(upper_[v2] * la));
          bound(v2, lower_[v1] > 0 ? std::log(lower_[v1]) / la : -INFINITY, std::log(upper_[v1]) / la);
        }
        // This holds for each base; the two-way derivation above is made for bases greater than 1
        // alone.
        bound(v1, 0.0, INFINITY);
        break;
      }
      case PMR_GENCONSTR_LOGISTIC: {
        auto logit = [](double y) { return std::log(y / (1.0 - y)); };
        bound(v2, 1.0 / (1.0 + std::exp(-lower_[v1])), 1.0 / (1.0 + std::exp(-upper_[v1])));
        // The inverse exists strictly between 0 and 1, so a y bound outside that range on its side
        // gives no limit on x. A lower bound of 0.5 gives x >= 0.
        bound(v1, lower_[v2] > 0 ? logit(lower_[v2]) : -INFINITY, upper_[v2] < 1 ? logit(upper_[v2]) : INFINITY);
        break;
      }
      case PMR_GENCONSTR_SIN:
      case PMR_GENCONSTR_COS:
        bound(v2, -1.0, 1.0);
        break;
    }
  }
  return changed;
}

void ImpliedBounds::propagate(const ModelData& d) {
  // Stopping at the cap is harmless to validity, since each bound reached so far is already
  // implied by the model.
  for (int round = 0; round < kRounds; ++round) {
    bool changed = through_rows(d.rows);
    changed |= through_general(d.gen);
    if (!changed) break;
  }
}

}  // namespace pelmora::reformulate
