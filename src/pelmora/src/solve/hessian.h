// The quadratic objective as HiGHS takes it: the lower triangle of the
// Hessian H in compressed columns, for an objective c'x + 1/2 x'Hx. The store
// holds terms q x_i x_j as the user gave them (both orders, repeats allowed).
#pragma once

#include <vector>

#include "model/lists.h"

namespace pelmora::solve {

class CheckStop;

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

// A sum of weighted squares of linear forms: sum_k weight[k] * (sum_p coef[p] x[col[p]])^2
// with p over the entries of list k (the first entry is the pivot, coefficient 1).
struct SquareTerms {
  std::vector<double> weight;
  Offsets entries;
  std::vector<int> col;
  std::vector<double> coef;
  int size() const { return static_cast<int>(weight.size()); }
};

// Whether sign * H is positive semi-definite, allowing negative curvature down
// to -tolerance relative to H's largest entry (whatever H's scale).
// `threads`: the most threads a large dense block is factorised with (0: as
// many as suit the processor). Where it holds and `definite` is given, that
// receives whether sign * H is positive definite over the columns it
// involves (no pivot within the tolerance of zero, the tolerance relative to
// H's largest entry where that exceeds 1). `stop`, where given, is asked on
// the way (CheckStopped ends the test).
bool is_convex(const HessianLower& h, int num_vars, double sign, double tolerance, int threads = 1,
               bool* definite = nullptr, CheckStop* stop = nullptr);

// The same test; when it holds and `squares` is given, it receives the
// factorisation sign * 1/2 x'Hx = sum_k weight_k (l_k'x)^2 (pivots within
// the tolerance of zero left out).
bool factorize(const HessianLower& h, int num_vars, double sign, double tolerance, SquareTerms* squares,
               int threads = 1, bool* definite = nullptr, CheckStop* stop = nullptr);

}  // namespace pelmora::solve
