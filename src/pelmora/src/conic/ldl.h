// A sparse LDL' factorisation of a quasi-definite matrix, ordered once by
// approximate minimum degree: the pattern is analysed once, and each
// factor() works in the memory the analysis set aside. Every pivot has a
// known sign (positive for the primal block, negative for the dual one);
// a pivot that comes out with the other sign or all but zero is replaced
// by a small one of the right sign, which iterative refinement then
// corrects for. Where the order ends in a block that is nearly dense (rows
// coupled at random: a robust LP's of 4,500 rows of 20 random columns ends
// in one of 5,000 columns, 96% of the work), that block is gathered and
// factorised dense in panels, as solve/dense_end.h foresees it pays.
#pragma once

#include <functional>
#include <vector>

namespace pelmora::conic {

class SparseLdl {
 public:
  // The upper triangle of a size x size matrix by columns (each column's
  // diagonal entry among its entries), and each pivot's sign (+1, -1).
  // `threads`: the most threads the dense end is factorised with (0: as
  // many as suit the processor, up to a few).
  SparseLdl(int size, const std::vector<int>& start, const std::vector<int>& index, std::vector<int> sign,
            int threads);
  // Factorises the matrix of these values (in the pattern's order); false
  // where a pivot is not finite, or where `expired` (asked every few
  // columns: a factorisation of much fill takes minutes) says to stop.
  bool factor(const std::vector<double>& value, const std::function<bool()>& expired = {});
  bool expired() const { return expired_; }
  // x = K^-1 x, in place.
  void solve(double* x) const;
  int pivots_replaced() const { return replaced_; }

 private:
  int size_, split_;  // columns from split_ on: the dense end
  int threads_;
  std::vector<int> order_, inverse_, sign_;   // order_[new] = old
  std::vector<int> c_start_, c_index_, c_of_;  // the permuted upper triangle; c_of_[entry of K] = its place
  std::vector<double> c_value_;
  std::vector<int> parent_, l_start_, l_count_, l_index_;
  std::vector<double> l_value_, d_;
  std::vector<double> dense_;  // the dense end, column-major: its lower triangle, then its factor
  std::vector<int> above_dense_, below_dense_;  // per sparse column: where its entries in the dense end begin, end
  mutable std::vector<double> y_, work_;
  std::vector<int> flag_, pattern_;
  int replaced_ = 0;
  bool expired_ = false;
};

}  // namespace pelmora::conic
