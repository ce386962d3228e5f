/*
 * Does the cone arithmetic of a primal-dual conic solver with Nesterov-Todd scaling. Vectors are
 * laid out as zero rows, then nonnegative rows, then second-order cone blocks, and most functions
 * walk them in that order. NtScaling::update derives a scaling W from s and z, with lambda = W z =
 * W^-1 s; only after it returns true may apply and apply_inverse be used. The free functions
 * supply the cone product and its inverse, shifts along the identity, step lengths and the
 * distance to the boundary.
 */
#include "conic/cones.h"

#include <algorithm>
#include <cmath>

#include "conic/vectors.h"

namespace pelmora::conic {
namespace {

double norm(const double* a, int k) { return std::sqrt(dot(a, a, k)); }

// u0^2 - |u1|^2 as a product, which keeps its digits near the boundary;
// negative (or 0) outside the interior.
double soc_residual(const double* u, int k) {
  double n1 = norm(u + 1, k - 1);
  return (u[0] - n1) * (u[0] + n1);
}

// The largest a with u + a d in one second-order cone: the first positive
// root of (u0 + a d0)^2 - |u1 + a d1|^2, written so that it keeps its digits.
double soc_step(const double* u, const double* d, int k) {
  if (k == 1) return d[0] < 0.0 ? -u[0] / d[0] : INFINITY;
  double dn = norm(d + 1, k - 1);
  double a = (d[0] - dn) * (d[0] + dn);
  if (a >= 0.0 && d[0] >= 0.0) return INFINITY;  // d itself in the cone
  double b = u[0] * d[0] - dot(u + 1, d + 1, k - 1);
  double c = std::max(soc_residual(u, k), 0.0);
  // Dividing c by this root avoids dividing by a, which may be zero. For u = (2, 0) and d = (0,
  // 1), a = -1, b = 0 and c = 4, so the root is 2 and the step 4 / 2 = 2, which ends at (2, 2) on
  // the boundary.
  double root = -b + std::sqrt(std::max(b * b - a * c, 0.0));
  return root > 0.0 ? c / root : 0.0;
}

}  // namespace

NtScaling::NtScaling(const ConeLayout& cones)
    : cones_(cones), h_(cones.nonneg), h_root_(cones.nonneg), eta_(cones.soc_size.size()), w_(cones.rows),
      lambda_(cones.rows) {}

// Needs s and z strictly inside their cones. The negated comparisons also reject NaN. On false the
// scaling is partly overwritten and must not be applied.
bool NtScaling::update(const double* s, const double* z) {
  std::fill(lambda_.begin(), lambda_.begin() + cones_.zero, 0.0);
  for (int i = 0; i < cones_.nonneg; ++i) {
    int r = cones_.zero + i;
    if (!(s[r] > 0.0 && z[r] > 0.0)) return false;
    h_[i] = s[r] / z[r];
    h_root_[i] = std::sqrt(h_[i]);
    // For s = 4 and z = 1, W is 2 and lambda is 2, which equals both W z and s / W.
    lambda_[r] = std::sqrt(s[r] * z[r]);
  }
  for (size_t c = 0; c < eta_.size(); ++c) {
    int r = cones_.soc_start[c], k = cones_.soc_size[c];
    const double *sc = s + r, *zc = z + r;
    double ss = soc_residual(sc, k), zz = soc_residual(zc, k);
    // The residual alone cannot tell a cone from its mirror image: (-2, 1) gives 3 as well, so the
    // first entries are checked too.
    if (!(ss > 0.0 && zz > 0.0 && sc[0] > 0.0 && zc[0] > 0.0)) return false;
    double ns = std::sqrt(ss), nz = std::sqrt(zz);
    double gamma = std::sqrt(std::max((1.0 + dot(sc, zc, k) / (ns * nz)) / 2.0, 0.0));
    if (!(gamma > 0.0)) return false;
    double* w = &w_[r];
    for (int i = 1; i < k; ++i) w[i] = (sc[i] / ns - zc[i] / nz) / (2.0 * gamma);
    // w0 from |w1| keeps w'Jw = 1 to the last digit.
    w[0] = std::sqrt(1.0 + dot(w + 1, w + 1, k - 1));
    eta_[c] = std::sqrt(ns / nz);
  }
  // lambda = W z
  for (size_t c = 0; c < eta_.size(); ++c) {
    int r = cones_.soc_start[c], k = cones_.soc_size[c];
    const double* w = &w_[r];
    const double* v = z + r;
    double t = dot(w + 1, v + 1, k - 1);
    lambda_[r] = eta_[c] * (w[0] * v[0] + t);
    // W is eta times [w0, w1'; w1, I + w1 w1' / (1 + w0)]. Gathering the factor of w1 in f applies
    // it in linear time without forming the matrix.
    double f = v[0] + t / (1.0 + w[0]);
    for (int i = 1; i < k; ++i) lambda_[r + i] = eta_[c] * (v[i] + f * w[i]);
  }
  return true;
}

// The output must not overlap v, since v[r] is read again for f after out[r] is written.
void NtScaling::apply(const double* v, double* out) const {
  std::fill(out, out + cones_.zero, 0.0);
  for (int i = 0; i < cones_.nonneg; ++i) {
    int r = cones_.zero + i;
    out[r] = h_root_[i] * v[r];
  }
  for (size_t c = 0; c < eta_.size(); ++c) {
    int r = cones_.soc_start[c], k = cones_.soc_size[c];
    const double* w = &w_[r];
    double t = dot(w + 1, v + r + 1, k - 1);
    out[r] = eta_[c] * (w[0] * v[r] + t);
    double f = v[r] + t / (1.0 + w[0]);
    for (int i = 1; i < k; ++i) out[r + i] = eta_[c] * (v[r + i] + f * w[i]);
  }
}

void NtScaling::apply_inverse(const double* v, double* out) const {
  std::fill(out, out + cones_.zero, 0.0);
  for (int i = 0; i < cones_.nonneg; ++i) {
    int r = cones_.zero + i;
    out[r] = v[r] / h_root_[i];
  }
  for (size_t c = 0; c < eta_.size(); ++c) {
    int r = cones_.soc_start[c], k = cones_.soc_size[c];
    const double* w = &w_[r];
    double t = dot(w + 1, v + r + 1, k - 1);
    out[r] = (w[0] * v[r] - t) / eta_[c];
    // The inverse is the same matrix with w1 negated and 1 / eta in front, hence the changed
    // signs.
    double f = -v[r] + t / (1.0 + w[0]);
    for (int i = 1; i < k; ++i) out[r + i] = (v[r + i] + f * w[i]) / eta_[c];
  }
}

void cone_product(const ConeLayout& cones, const double* u, const double* v, double* out) {
  std::fill(out, out + cones.zero, 0.0);
  for (int r = cones.zero; r < cones.zero + cones.nonneg; ++r) out[r] = u[r] * v[r];
  for (size_t c = 0; c < cones.soc_size.size(); ++c) {
    int r = cones.soc_start[c], k = cones.soc_size[c];
    double u0 = u[r], v0 = v[r];
    out[r] = dot(u + r, v + r, k);
    for (int i = 1; i < k; ++i) out[r + i] = u0 * v[r + i] + v0 * u[r + i];
  }
}

// Solves cone_product(lambda, out) = r, so lambda must lie inside the cones. For lambda = (2, 1)
// and r = (4, 5), det = 3, y0 = (8 - 5) / 3 = 1 and the second entry is (5 - 1) / 2 = 2. The
// output may be r but not lambda, whose first entry is still needed in the loop.
void cone_divide(const ConeLayout& cones, const double* lambda, const double* r, double* out) {
  std::fill(out, out + cones.zero, 0.0);
  for (int i = cones.zero; i < cones.zero + cones.nonneg; ++i) out[i] = r[i] / lambda[i];
  for (size_t c = 0; c < cones.soc_size.size(); ++c) {
    int s = cones.soc_start[c], k = cones.soc_size[c];
    const double *l = lambda + s, *rc = r + s;
    double det = soc_residual(l, k);
    double y0 = (l[0] * rc[0] - dot(l + 1, rc + 1, k - 1)) / det;
    out[s] = y0;
    for (int i = 1; i < k; ++i) out[s + i] = (rc[i] - y0 * l[i]) / l[0];
  }
}

void add_identity(const ConeLayout& cones, double a, double* v) {
  for (int r = cones.zero; r < cones.zero + cones.nonneg; ++r) v[r] += a;
  for (int start : cones.soc_start) v[start] += a;
}

// Gives infinity when no cone limits the direction, so the caller must cap the step. Zero rows are
// not looked at.
double max_step(const ConeLayout& cones, const double* u, const double* d) {
  double step = INFINITY;
  for (int r = cones.zero; r < cones.zero + cones.nonneg; ++r)
    if (d[r] < 0.0) step = std::min(step, -u[r] / d[r]);
  for (size_t c = 0; c < cones.soc_size.size(); ++c) {
    int r = cones.soc_start[c];
    step = std::min(step, soc_step(u + r, d + r, cones.soc_size[c]));
  }
  return std::max(step, 0.0);
}

double min_eigenvalue(const ConeLayout& cones, const double* u) {
  double least = INFINITY;
  for (int r = cones.zero; r < cones.zero + cones.nonneg; ++r) least = std::min(least, u[r]);
  for (size_t c = 0; c < cones.soc_size.size(); ++c) {
    int r = cones.soc_start[c], k = cones.soc_size[c];
    // The block (3, 0, 4) gives 3 - 4 = -1. Since add_identity raises this value by a, any shift
    // above 1 moves the block inside its cone.
    least = std::min(least, u[r] - norm(u + r + 1, k - 1));
  }
  return least;
}

}  // namespace pelmora::conic
