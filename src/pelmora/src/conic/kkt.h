// The interior-point method's Newton system, quasi-definite:
//   [[P + d I, A'], [A, -(W'W) - d I]] [dx; dz] = [rx; rz]
// factorised once an iteration (a sparse LDL' on a pattern analysed once)
// and solved with iterative refinement against the matrix without the
// static regularisation d.
// The W'W block of a long second-order cone, dense, enters as a diagonal
// plus two rows and columns of its own (W'W = eta^2 (D + u u' - v v')), so
// that the system stays as sparse as the cone is long.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "conic/cones.h"
#include "conic/equilibrate.h"
#include "conic/ldl.h"

namespace pelmora::conic {

class KktSystem {
 public:
  // `threads`: the most threads a dense end of the factorisation takes (0: a few).
  KktSystem(const ScaledProblem& p, const ConeLayout& cones, int threads);
  ~KktSystem();
  // Factorises the system at the scaling W: false where the factorisation
  // fails or `expired` (asked on the way) says to stop (then expired()).
  bool factor(const NtScaling& w, const std::function<bool()>& expired = {});
  bool expired() const;
  // [dx; dz] = K^-1 [rx; rz] (after factor()); false if the result is not finite.
  // `extra`, where given, takes the extra rows' part of the solution (extra_rows() of them).
  bool solve(const double* rx, const double* rz, double* dx, double* dz, double* extra = nullptr);
  // The residual, relative to the right-hand side's largest entry, at which
  // refinement stops (early iterations need fewer digits than late ones).
  void set_accuracy(double relative) { accuracy_ = relative; }
  int extra_rows() const { return size_ - n_ - m_; }
  // out = W'W z on the rows of the cones in expanded form as the solved
  // system had it, from z and the extra rows' values that came with it
  // (other rows untouched); false where there are no such cones.
  bool expanded_product(const double* z, const double* extra, double* out) const;
  bool expanded(int cone) const { return soc_expanded_[cone] >= 0; }

 private:
  // out = K y, K without the static regularisation and with its W'W blocks
  // applied as W (W z).
  void multiply_unregularised(const double* y, double* out);
  // residual_ = rhs_ - K y, and its largest entry.
  double residual_of(const std::vector<double>& y);
  void place_soc_values(const NtScaling& w);

  int n_, m_, size_;
  const ConeLayout& cones_;
  // The upper triangle by columns, its values with the regularisation in.
  std::vector<int> start_, index_;
  std::vector<double> value_, regularisation_;
  // The entries products take from the matrix (by column, their places in
  // value_ and their rows): all but those of W'W blocks, which they leave to
  // the scaling, and the diagonal, kept apart (-1: none taken).
  std::vector<int> plain_start_, plain_, plain_row_, plain_diagonal_;
  std::vector<int> applied_rows_;  // the rows of A whose W'W products apply the scaling
  const NtScaling* scaling_ = nullptr;  // of the last factor()
  double accuracy_ = 1e-13;
  std::vector<int> h_diagonal_;              // per row of A: where its diagonal entry of -W'W is
  std::vector<int> soc_expanded_;            // per cone: its first extra column, or -1 (a dense block)
  std::vector<double> rhs_, solution_, candidate_, residual_, correction_, scaled_, twice_scaled_;
  std::unique_ptr<SparseLdl> factor_;
};

}  // namespace pelmora::conic
