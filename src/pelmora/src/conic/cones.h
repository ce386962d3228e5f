// The cones of a conic program (zero, nonnegative, second-order) and the
// arithmetic the interior-point method does in them: Jordan products, the
// largest step that stays inside, and the Nesterov-Todd scaling W of a
// primal-dual pair (s, z): W z = W^-1 s = lambda.
#pragma once

#include <vector>

namespace pelmora::conic {

struct ConeLayout {
  int zero = 0, nonneg = 0, rows = 0;
  std::vector<int> soc_start, soc_size;  // per second-order cone
  // The barrier's degree: one per nonnegative row and per second-order cone.
  int degree() const { return nonneg + static_cast<int>(soc_size.size()); }
};

// Second-order cone k's scaling: W = eta * Wbar with Wbar built on
// w = (w0, w1), w0^2 - |w1|^2 = 1:
//   Wbar = [[w0, w1'], [w1, I + w1 w1' / (1 + w0)]],  W'W = eta^2 (2 w w' - J).
class NtScaling {
 public:
  explicit NtScaling(const ConeLayout& cones);
  // False where s or z is not in the cone's interior.
  bool update(const double* s, const double* z);
  // out = W v, out = W^-1 v (zero rows give 0). out may not alias v.
  void apply(const double* v, double* out) const;
  void apply_inverse(const double* v, double* out) const;
  const std::vector<double>& lambda() const { return lambda_; }
  double nonneg_h(int i) const { return h_[i]; }  // s/z of nonnegative row i (from the first nonnegative row)
  double eta(int k) const { return eta_[k]; }
  const double* w(int k) const { return &w_[cones_.soc_start[k]]; }  // indexed by the cone's own rows

 private:
  const ConeLayout& cones_;
  std::vector<double> h_, h_root_, eta_, w_, lambda_;  // h_root_: sqrt(h_), which every product takes
};

// out = u o v (the Jordan product), over the cones' rows (zero rows give 0).
void cone_product(const ConeLayout& cones, const double* u, const double* v, double* out);
// out solves lambda o out = r, lambda in the cones' interior.
void cone_divide(const ConeLayout& cones, const double* lambda, const double* r, double* out);
// v += a * e, e the cones' identity (1 on nonnegative rows, (1, 0, ..., 0) on a second-order cone).
void add_identity(const ConeLayout& cones, double a, double* v);
// The largest step a >= 0 with u + a d in the cones (u in their interior); INFINITY if unbounded.
double max_step(const ConeLayout& cones, const double* u, const double* d);
// u's smallest eigenvalue over the cones' rows but the zero ones (INFINITY where there are none).
double min_eigenvalue(const ConeLayout& cones, const double* u);

}  // namespace pelmora::conic
