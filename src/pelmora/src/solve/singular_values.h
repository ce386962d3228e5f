// The extreme singular values of a small dense square matrix: Householder
// reduction to bidiagonal form, then bisection on the symmetric tridiagonal
// matrix whose eigenvalues are plus and minus the singular values, which
// finds small singular values to high relative accuracy.
#pragma once

#include <vector>

namespace pelmora::solve {

struct SingularRange {
  double smallest = 0.0, largest = 0.0;
};

// `a` holds the n x n matrix column by column; it is overwritten.
SingularRange extreme_singular_values(std::vector<double>& a, int n);

}  // namespace pelmora::solve
