// Quadratic terms as files hold them: a term x*y and its mirror y*x are one
// coefficient of the product, since readers of the common formats keep only
// one of the two (or read a symmetric matrix), so writers give each product
// once and the MPS reader joins the two halves of a symmetric listing.
#pragma once

#include <cstddef>
#include <vector>

namespace pelmora::files {

struct QuadraticTerms {
  std::vector<int> row, col;
  std::vector<double> val;
  size_t size() const { return val.size(); }
  void clear() { row.clear(), col.clear(), val.clear(); }
};

// Sums each term and its mirror into the first of them, in the order of first
// appearance; products whose sum is zero are left out.
void join_mirrors(const int* row, const int* col, const double* val, size_t n, QuadraticTerms& out);

}  // namespace pelmora::files
