// PIQP's sparse KKT solver with a factorisation in two parts, for KKT
// systems whose factor fills in: PIQP's own LDL' goes row by row with a
// scatter per multiply-add, and where Q couples its columns as a random
// graph does (a box QP of 2,500 columns, a lasso's A'A) most of its factor
// is a dense block that the order leaves last, each factorisation a third of
// a second there. Here the columns before that block are factorised sparse
// as PIQP does, the block's rows brought up to date on the way, and the
// block in panels by the dense kernel (solve/kernels/kernels.h); L goes
// back into PIQP's factor, whose solves then serve as they are. Included by
// qp/piqp/sparse_backend.cpp alone.
#pragma once

#include <memory>
#include <vector>

#include <piqp/piqp.hpp>

namespace pelmora::solve::piqp_run {

using SparseKkt = piqp::sparse::KKT<double, int>;

class DenseTailKkt : public SparseKkt {
  using Base = piqp::KKTSolverBase<double, int, piqp::PIQP_SPARSE>;
  using Data = piqp::sparse::Data<double, int>;
  using Vec = piqp::Vec<double>;

 public:
  // `kkt` in place of PIQP's own where its factor has a dense block worth
  // the dense kernel (else left as it is).
  static void take_over(std::unique_ptr<Base>& kkt);

  DenseTailKkt(SparseKkt&& kkt, int dense_from);
  std::unique_ptr<Base> clone() const override { return std::make_unique<DenseTailKkt>(*this); }
  bool update_scalings_and_factor(const Data& data, const double& delta, const Vec& x_reg,
                                  const Vec& z_reg) override;
  // The seconds a factorisation is foreseen to take, at most.
  double foreseen_seconds() const;

 private:
  bool factorise();

  int dense_from_;            // the first column of the dense block
  std::vector<double> block_;  // the block's lower triangle, column-major
  std::vector<double> row_;    // a row of L being made, scattered
  std::vector<char> reached_;
  std::vector<int> path_, reach_;
};

}  // namespace pelmora::solve::piqp_run
