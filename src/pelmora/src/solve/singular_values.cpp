#include "solve/singular_values.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelmora::solve {
namespace {

// Householder reflector I - beta v v' that maps x (length len, stride 1 in
// v) to (alpha, 0, ..., 0); v[0] is 1 afterwards. Returns alpha.
double reflector(double* v, int len, double& beta) {
  double tail = 0.0;
  for (int i = 1; i < len; ++i) tail += v[i] * v[i];
  double x0 = v[0];
  if (tail == 0.0) {
    beta = 0.0;
    return x0;
  }
  double norm = std::sqrt(x0 * x0 + tail);
  double alpha = x0 > 0 ? -norm : norm;
  double v0 = x0 - alpha;
  beta = -v0 / alpha;  // 2 / (v'v) with v scaled to v[0] = 1
  for (int i = 1; i < len; ++i) v[i] /= v0;
  v[0] = 1.0;
  return alpha;
}

// Reduces the column-major n x n matrix a to upper bidiagonal form: diagonal
// d (n entries) and superdiagonal e (n - 1 entries).
void bidiagonalize(std::vector<double>& a, int n, std::vector<double>& d, std::vector<double>& e) {
  auto at = [&](int i, int j) -> double& { return a[static_cast<size_t>(j) * n + i]; };
  d.assign(n, 0.0);
  e.assign(n > 0 ? n - 1 : 0, 0.0);
  std::vector<double> v(n), w(n);
  for (int k = 0; k < n; ++k) {
    // From the left: zeros below the diagonal of column k.
    int len = n - k;
    for (int i = 0; i < len; ++i) v[i] = at(k + i, k);
    double beta = 0.0;
    d[k] = reflector(v.data(), len, beta);
    if (beta != 0.0)
      for (int j = k + 1; j < n; ++j) {
        double* col = &at(k, j);
        double s = 0.0;
        for (int i = 0; i < len; ++i) s += v[i] * col[i];
        s *= beta;
        for (int i = 0; i < len; ++i) col[i] -= s * v[i];
      }
    if (k + 1 >= n) break;
    // From the right: zeros right of the superdiagonal of row k.
    len = n - k - 1;
    for (int j = 0; j < len; ++j) v[j] = at(k, k + 1 + j);
    e[k] = reflector(v.data(), len, beta);
    if (beta == 0.0) continue;
    std::fill(w.begin() + k + 1, w.end(), 0.0);
    for (int j = 0; j < len; ++j) {
      const double* col = &at(0, k + 1 + j);
      for (int i = k + 1; i < n; ++i) w[i] += col[i] * v[j];
    }
    for (int j = 0; j < len; ++j) {
      double* col = &at(0, k + 1 + j);
      double f = beta * v[j];
      for (int i = k + 1; i < n; ++i) col[i] -= f * w[i];
    }
  }
}

// How many singular values of the bidiagonal matrix are below x > 0: the
// eigenvalues below x of the zero-diagonal tridiagonal matrix with
// off-diagonal (d0, e0, d1, e1, ...), less the n negative ones.
int count_below(const std::vector<double>& off, int n, double x) {
  const double tiny = std::numeric_limits<double>::min();
  int negative = 0;
  double q = -x;
  if (q < 0) ++negative;
  for (double b : off) {
    if (std::fabs(q) < tiny) q = -tiny;
    q = -x - b * b / q;
    if (q < 0) ++negative;
  }
  return negative - n;
}

// The smallest x in (lo, hi] with count_below(x) > k, by bisection of the
// exponent (relative accuracy whatever the magnitude).
double bisect(const std::vector<double>& off, int n, int k, double lo, double hi) {
  for (int step = 0; step < 200 && hi - lo > 4 * std::numeric_limits<double>::epsilon() * hi; ++step) {
    double mid = lo > 0.0 && hi / lo > 4.0 ? std::sqrt(lo) * std::sqrt(hi) : 0.5 * (lo + hi);
    if (count_below(off, n, mid) > k) hi = mid;
    else lo = mid;
  }
  return hi;
}

}  // namespace

SingularRange extreme_singular_values(std::vector<double>& a, int n) {
  SingularRange r;
  if (n <= 0) return r;
  std::vector<double> d, e;
  bidiagonalize(a, n, d, e);
  std::vector<double> off;
  off.reserve(2 * n - 1);
  double bound = 0.0;
  for (int k = 0; k < n; ++k) {
    off.push_back(d[k]);
    if (k + 1 < n) off.push_back(e[k]);
  }
  for (size_t k = 0; k < off.size(); ++k)  // Gershgorin: every eigenvalue is below this
    bound = std::max(bound, std::fabs(off[k]) + (k + 1 < off.size() ? std::fabs(off[k + 1]) : 0.0));
  if (bound == 0.0) return r;
  bound *= 1.0 + 1e-12;
  double floor = bound * std::numeric_limits<double>::min();
  r.largest = bisect(off, n, n - 1, floor, bound);
  r.smallest = count_below(off, n, floor) > 0 ? 0.0 : bisect(off, n, 0, floor, bound);
  return r;
}

}  // namespace pelmora::solve
