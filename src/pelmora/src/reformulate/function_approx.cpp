/*
 * Evaluates a function, finds where in a range it is defined and bounded, and turns those
 * intervals into breakpoints. function_domain yields the intervals in increasing order;
 * approximate walks them, has Placement cut each into pieces, and writes breakpoints either on the
 * function or on secants shifted by the ratio. One Placement serves the whole domain, so its piece
 * count limits the intervals together.
 */
#include "reformulate/function_approx.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "pelmora_c.h"

namespace pelmora::reformulate {
namespace {

constexpr int kSamples = 32;  // per piece, when its error is measured

double power(double x, double a) { return a == 0.0 ? 1.0 : std::pow(x, a); }

// [lo, up] cut to the interval [a, b]; nothing when they do not meet.
void clip_into(Intervals& out, double a, double b, double lo, double up) {
  a = std::max(a, lo);
  b = std::min(b, up);
  // Intervals that touch at one point give a part of zero length, which approximate turns into a
  // single breakpoint.
  if (a <= b) out.push_back({a, b});
}

// Deviations of f above and below its secant on [s, e], relative to
// max(|f|, 1) when `relative`.
std::pair<double, double> deviations(const Function& f, double s, double e, double fs, double fe, bool relative) {
  double above = 0.0, below = 0.0;
  // Only inner samples are taken, as the secant meets f at both ends. For x^2 on [0, 2] the sample
  // at 1 has f = 1 and secant 2, so below is 1 and above stays 0.
  for (int k = 1; k < kSamples; ++k) {
    double t = s + (e - s) * k / kSamples;
    double ft = f(t), secant = fs + (fe - fs) * (t - s) / (e - s);
    double scale = relative ? std::max(std::fabs(ft), 1.0) : 1.0;
    if (!std::isfinite(ft)) return {INFINITY, INFINITY};
    above = std::max(above, (ft - secant) / scale);
    below = std::max(below, (secant - ft) / scale);
  }
  return {above, below};
}

class Placement {
 public:
  Placement(const Function& f, const FunctionSettings& s, size_t max_pieces) : f_(f), s_(s), max_(max_pieces) {}

  // The piece ends of [a, b] after a (b last); false past the limit.
  bool ends(double a, double b, size_t share, std::vector<double>& out) {
    double len = b - a;
    if (s_.pieces >= 1) {
      // Two or more pieces is a count, already shared out by the caller; exactly 1 means pieces of
      // the set length at most: 2.5 at length 1 gives 3 equal pieces.
      double count = s_.pieces >= 2 ? static_cast<double>(share) : std::ceil(len / s_.length);
      count = std::max(count, 1.0);
      if (pieces_ + count > max_) return false;
      size_t n = static_cast<size_t>(count);
      for (size_t k = 1; k <= n; ++k) out.push_back(k == n ? b : a + len * k / n);
      pieces_ += n;
      return true;
    }
    double s = a, last = len;
    while (s < b) {
      double fs = f_(s);
      auto fits = [&](double e) { return error(s, e, fs) <= s_.error; };
      // The first try spans the whole interval; later ones reach at most twice the last piece, so
      // lengths can grow again where f flattens.
      double try_len = std::min(b - s, 2.0 * last);
      double good = 0.0, bad = try_len;
      if (fits(s + try_len)) {
        good = try_len;
      } else {
        // Bisects between a length that fits (0 at first) and one that does not, until they are
        // within 0.1% of each other; good is only ever a length that passed the test.
        for (int it = 0; it < 60 && bad - good > 1e-3 * bad; ++it) {
          double mid = 0.5 * (good + bad);
          (fits(s + mid) ? good : bad) = mid;
        }
      }
      // A piece too short to measure still moves on; the limit ends a runaway.
      double step = std::max(good, std::max(1e-12 * (1.0 + std::fabs(s)), 1e-9 * len));
      double e = s + step >= b ? b : s + step;
      if (++pieces_ > max_) return false;
      out.push_back(e);
      last = e - s;
      s = e;
    }
    return true;
  }

  double error(double s, double e, double fs) const {
    auto [above, below] = deviations(f_, s, e, fs, f_(e), s_.pieces == -2);
    // A curve on f errs by the larger deviation. A shifted secant can be off by the whole band
    // between its lowest and highest position, hence the sum.
    return s_.ratio < 0 ? std::max(above, below) : above + below;
  }

 private:
  const Function& f_;
  const FunctionSettings& s_;
  size_t max_;
  size_t pieces_ = 0;
};

}  // namespace

double Function::operator()(double x) const {
  switch (type) {
    case PMR_GENCONSTR_POLY: {
      double v = 0.0;
      // Horner's scheme: coefficients 1, -3, 2 at x = 4 give 1, then 1, then 6.
      for (size_t k = 0; k < plen; ++k) v = v * x + p[k];
      return v;
    }
    case PMR_GENCONSTR_EXP: return std::exp(x);
    case PMR_GENCONSTR_EXPA: return std::pow(a, x);
    case PMR_GENCONSTR_LOG: return std::log(x);
    case PMR_GENCONSTR_LOGA: return std::log(x) / std::log(a);
    case PMR_GENCONSTR_POW: return power(x, a);
    case PMR_GENCONSTR_SIN: return std::sin(x);
    case PMR_GENCONSTR_COS: return std::cos(x);
    case PMR_GENCONSTR_TAN: return std::tan(x);
    case PMR_GENCONSTR_LOGISTIC: return 1.0 / (1.0 + std::exp(-x));
  }
  return 0.0;
}

std::optional<Intervals> function_domain(const Function& f, double lo, double up, double m, size_t max_parts) {
  Intervals out;
  lo = std::max(lo, -m);
  up = std::min(up, m);
  if (lo > up) return out;
  double lm = std::log(m);
  switch (f.type) {
    case PMR_GENCONSTR_EXP:
      clip_into(out, -INFINITY, lm, lo, up);
      break;
    case PMR_GENCONSTR_EXPA: {
      double la = std::log(f.a);
      if (la > 0) clip_into(out, -INFINITY, lm / la, lo, up);
      else if (la < 0) clip_into(out, lm / la, INFINITY, lo, up);
      else if (m >= 1) clip_into(out, lo, up, lo, up);
      break;
    }
    case PMR_GENCONSTR_LOG:
    case PMR_GENCONSTR_LOGA: {
      double reach = m * (f.type == PMR_GENCONSTR_LOG ? 1.0 : std::fabs(std::log(f.a)));
      // exp(-reach) underflows to 0 for a large reach; DBL_MIN keeps the lower end positive, where
      // the logarithm is finite.
      clip_into(out, std::max(std::exp(-reach), DBL_MIN), std::exp(reach), lo, up);
      break;
    }
    case PMR_GENCONSTR_POW: {
      double a = f.a;
      if (a == 0.0) {
        if (m >= 1) clip_into(out, lo, up, lo, up);
      } else if (a == std::floor(a)) {
        // For a negative exponent the values grow towards 0, so the middle is cut out: a = -2 and
        // m = 100 give r = 0.1 and the parts beyond -0.1 and 0.1.
        double r = std::pow(m, 1.0 / a);
        if (a > 0) {
          clip_into(out, -r, r, lo, up);
        } else {
          clip_into(out, -INFINITY, -r, lo, up);
          clip_into(out, r, INFINITY, lo, up);
        }
      } else {
        // A fractional power is real only for x >= 0, so there is no mirrored part.
        double r = std::pow(m, 1.0 / a);
        if (a > 0) clip_into(out, 0.0, r, lo, up);
        else clip_into(out, r, INFINITY, lo, up);
      }
      break;
    }
    case PMR_GENCONSTR_TAN: {
      // Branch k is (k pi - pi/2, k pi + pi/2); |tan| <= m on the middle of it.
      double half = std::atan(m);
      double first = std::floor((lo + M_PI_2) / M_PI), last = std::ceil((up - M_PI_2) / M_PI);
      // Tested before the loop, so that a huge range builds no list. For [0, 4] the branches are 0
      // and 1.
      if (last - first >= static_cast<double>(max_parts)) return std::nullopt;
      for (double k = first; k <= last; ++k) clip_into(out, k * M_PI - half, k * M_PI + half, lo, up);
      break;
    }
    default:  // defined everywhere
      out.push_back({lo, up});
  }
  return out;
}

std::optional<PiecewiseSpec> approximate(const Function& f, const Intervals& domain, const FunctionSettings& s,
                                         size_t max_pieces) {
  double total = 0.0;
  for (auto [a, b] : domain) total += b - a;
  Placement placement(f, s, max_pieces);
  PiecewiseSpec out;
  bool on_function = s.ratio < 0;
  for (size_t i = 0; i < domain.size(); ++i) {
    auto [a, b] = domain[i];
    // joined holds one flag per pair of neighbouring breakpoints, so each point added after the
    // first needs exactly one.
    if (i > 0) out.joined.push_back(0);  // across the gap
    if (a == b) {
      out.x.push_back(a);
      out.y.push_back(f(a));
      continue;
    }
    // Rounded per interval, so the sum may differ from the setting: 10 pieces over lengths 3 and 1
    // become 8 and 3.
    size_t share = total > 0 ? static_cast<size_t>(std::llround(s.pieces * (b - a) / total)) : 1;
    std::vector<double> ends;
    if (!placement.ends(a, b, std::max<size_t>(share, 1), ends)) return std::nullopt;
    double start = a;
    if (on_function) {
      out.x.push_back(a);
      out.y.push_back(f(a));
    }
    for (size_t k = 0; k < ends.size(); ++k) {
      double e = ends[k], fs = f(start), fe = f(e);
      if (on_function) {
        out.joined.push_back(1);
        out.x.push_back(e);
        out.y.push_back(fe);
      } else {  // the secant moved between below (ratio 0) and above (ratio 1) f
        // Absolute deviations even where the fit was relative, because the shift is added to y
        // itself.
        auto [above, below] = deviations(f, start, e, fs, fe, false);
        // For x^2 on [0, 2] (above 0, below 1) ratio 0 lowers the secant by 1 to touch f from
        // below, and ratio 1 leaves it where it is.
        double shift = s.ratio * above - (1.0 - s.ratio) * below;
        if (k > 0) out.joined.push_back(1);  // the step at a shared end
        out.x.insert(out.x.end(), {start, e});
        out.y.insert(out.y.end(), {fs + shift, fe + shift});
        out.joined.push_back(1);
      }
      start = e;
    }
  }
  return out;
}

}  // namespace pelmora::reformulate
