// The quadratic objective as HiGHS takes it: the lower triangle of the
// Hessian H in compressed columns, for an objective c'x + 1/2 x'Hx. The store
// holds terms q x_i x_j as the user gave them (both orders, repeats allowed).
#pragma once

#include <vector>

namespace pelmora::solve {

struct HessianLower {
  std::vector<int> start;  // per column, plus the end
  std::vector<int> index;  // row of each entry (>= its column; the diagonal first)
  std::vector<double> value;
  int nonzeros() const { return static_cast<int>(value.size()); }
};

// Sums repeated pairs, doubles the diagonal (q x_i^2 is 1/2 (2q) x_i^2) and
// drops exact zeros.
HessianLower lower_hessian(int num_vars, const std::vector<int>& row, const std::vector<int>& col,
                           const std::vector<double>& val);

// Whether sign * H is positive semi-definite, allowing negative curvature down
// to -tolerance (relative to the largest diagonal entry when that exceeds 1).
bool is_convex(const HessianLower& h, int num_vars, double sign, double tolerance);

}  // namespace pelmora::solve
