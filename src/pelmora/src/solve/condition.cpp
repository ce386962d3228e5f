#include "solve/condition.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "solve/compiled_model.h"
#include "solve/highs_c.h"
#include "solve/highs_instance.h"
#include "solve/singular_values.h"

namespace pelmora::solve {
namespace {

// HiGHS's basic variables: column j as j, row i as -i - 1, in the order of B's columns.
bool basic_variables(HighsInstance& highs, int m, std::vector<int>& basic) {
  basic.assign(m, 0);
  return m > 0 && Highs_getBasicVariables(highs.get(), basic.data()) == kHighsStatusOk;
}

// Solves B y = x (or B' y = x); the result replaces x.
class BasisSolver {
 public:
  BasisSolver(HighsInstance& highs, int m) : h_(highs.get()), y_(m), index_(m) {}
  bool solve(std::vector<double>& x, bool transposed) {
    std::fill(y_.begin(), y_.end(), 0.0);
    int nonzeros = 0;
    int status = transposed ? Highs_getBasisTransposeSolve(h_, x.data(), y_.data(), &nonzeros, index_.data())
                            : Highs_getBasisSolve(h_, x.data(), y_.data(), &nonzeros, index_.data());
    if (status != kHighsStatusOk) return false;
    x = y_;
    return true;
  }

 private:
  void* h_;
  std::vector<double> y_;
  std::vector<int> index_;
};

// The basic columns of [A I] (B's columns in order) as a sparse operator.
class BasisMatrix {
 public:
  BasisMatrix(const CompiledModel& c, const std::vector<int>& basic) : c_(c), basic_(basic), position_(c.num_col, -1) {
    for (size_t p = 0; p < basic.size(); ++p)
      if (basic[p] >= 0) position_[basic[p]] = static_cast<int>(p);
  }
  // x = B'B x.
  void normal_product(std::vector<double>& x) const {
    int m = c_.num_row;
    std::vector<double> y(m, 0.0);
    for (int i = 0; i < m; ++i)
      for (int e = c_.row_start[i]; e < c_.row_start[i + 1]; ++e) {
        int p = position_[c_.row_index[e]];
        if (p >= 0) y[i] += c_.row_value[e] * x[p];
      }
    for (int p = 0; p < m; ++p)
      if (basic_[p] < 0) y[-basic_[p] - 1] += x[p];
    std::fill(x.begin(), x.end(), 0.0);
    for (int i = 0; i < m; ++i)
      for (int e = c_.row_start[i]; e < c_.row_start[i + 1]; ++e) {
        int p = position_[c_.row_index[e]];
        if (p >= 0) x[p] += c_.row_value[e] * y[i];
      }
    for (int p = 0; p < m; ++p)
      if (basic_[p] < 0) x[p] += y[-basic_[p] - 1];
  }

 private:
  const CompiledModel& c_;
  const std::vector<int>& basic_;
  std::vector<int> position_;
};

double norm2(const std::vector<double>& x) {
  double s = 0.0;
  for (double v : x) s += v * v;
  return std::sqrt(s);
}

// The largest singular value of M, from below, by power iterations with
// M'M (`product` replaces x by M'M x; false when it cannot). The start mixes
// every direction, so that no singular vector is missed.
template <class Product>
bool largest_singular_value(int m, Product&& product, double& sigma) {
  std::vector<double> x(m);
  unsigned state = 12345u;
  for (int i = 0; i < m; ++i) {
    state = state * 1103515245u + 12345u;
    x[i] = (i % 2 ? -1.0 : 1.0) * (1.0 + (state >> 16) % 1000 / 1000.0);
  }
  double length = norm2(x);
  for (double& v : x) v /= length;
  double estimate = 0.0;
  for (int step = 0; step < 100; ++step) {
    if (!product(x)) return false;
    double next = norm2(x);  // ||M'M x|| with ||x|| = 1: at most the largest squared singular value
    if (next == 0.0) break;
    for (double& v : x) v /= next;
    bool settled = next - estimate <= 1e-6 * next;
    estimate = next;
    if (settled) break;
  }
  sigma = std::sqrt(estimate);
  return true;
}

}  // namespace

bool estimated_condition(HighsInstance& highs, const CompiledModel& c, double& kappa) {
  int m = c.num_row;
  std::vector<int> basic;
  if (!basic_variables(highs, m, basic)) return false;
  BasisMatrix b(c, basic);
  BasisSolver solver(highs, m);
  double largest = 0.0, inverse = 0.0;
  if (!largest_singular_value(m, [&](std::vector<double>& x) { b.normal_product(x); return true; }, largest) ||
      !largest_singular_value(
          m, [&](std::vector<double>& x) { return solver.solve(x, false) && solver.solve(x, true); }, inverse))
    return false;
  kappa = largest * inverse;
  return true;
}

bool exact_condition(HighsInstance& highs, const CompiledModel& c, double& kappa) {
  int m = c.num_row;
  std::vector<int> basic;
  if (m > kExactConditionRows || !basic_variables(highs, m, basic)) return false;
  std::vector<int> position(c.num_col, -1);
  std::vector<double> b(static_cast<size_t>(m) * m, 0.0);
  for (int p = 0; p < m; ++p) {
    if (basic[p] >= 0) position[basic[p]] = p;
    else b[static_cast<size_t>(p) * m + (-basic[p] - 1)] = 1.0;
  }
  for (int i = 0; i < m; ++i)
    for (int e = c.row_start[i]; e < c.row_start[i + 1]; ++e) {
      int p = position[c.row_index[e]];
      if (p >= 0) b[static_cast<size_t>(p) * m + i] += c.row_value[e];
    }
  SingularRange s = extreme_singular_values(b, m);
  kappa = s.smallest > 0.0 ? s.largest / s.smallest : INFINITY;
  return true;
}

}  // namespace pelmora::solve
