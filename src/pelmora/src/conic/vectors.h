// The few dense vector operations the conic method's files share.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace pelmora::conic {

inline double dot(const double* a, const double* b, int k) {
  double t = 0.0;
  for (int i = 0; i < k; ++i) t += a[i] * b[i];
  return t;
}

inline double dot(const std::vector<double>& a, const std::vector<double>& b) {
  return dot(a.data(), b.data(), static_cast<int>(a.size()));
}

inline double inf_norm(const std::vector<double>& v) {
  double most = 0.0;
  for (double x : v) most = std::max(most, std::abs(x));
  return most;
}

}  // namespace pelmora::conic
