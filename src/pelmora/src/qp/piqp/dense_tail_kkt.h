// PIQP's sparse KKT system factorised with its dense end apart. In the
// fill-reducing order PIQP factorises in, the factor of a QP whose Q and
// rows couple columns at random (random sparse Q, rows of a few entries
// each) ends in a block that is nearly dense: on one of 5,300 columns and
// 2,900 equality rows, the last 2,000 of the 8,200 columns hold almost all
// of the factor's work, and PIQP's column-by-column sparse factorisation
// took 1.5 s for each of its iterations where the same block factorised
// in panels (solve/kernels/dense_quasidefinite.h) takes about a tenth.
//
// So the columns before the block are factorised as PIQP does (its own
// elimination tree and column counts, from its symbolic factorisation),
// their updates of the block gathered into a dense matrix, and the block
// (the Schur complement) factorised dense. Included by sparse_backend.cpp
// only.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <piqp/piqp.hpp>

#include "qp/piqp/watched_run.h"
#include "solve/kernels/dense_quasidefinite.h"

namespace pelmora::solve::piqp_run {

class DenseTailKkt : public piqp::sparse::KKT<double, int> {
  using Kkt = piqp::sparse::KKT<double, int>;
  using Data = piqp::sparse::Data<double, int>;
  using Vec = piqp::Vec<double>;

 public:
  // The seconds of a multiply-add of the sparse factorisation (on the slow
  // side: so foreseen, the first factorisations of the largest QPs of the
  // standard test set, 10,000 columns, came to 1.4 and 2.7 s where they took
  // 1.2 and 2.2) and of the dense one (in panels, vectorised: ten times as
  // fast). A factorisation's multiply-adds are about half the sum of the
  // squares of the factor's column counts, known from PIQP's symbolic
  // factorisation.
  static constexpr double kSparseUpdate = 1e-9, kDenseUpdate = 1e-10;
  // A factorisation foreseen to take less than kLeastSeconds, a dense end of
  // fewer than kLeastTail columns, or one that saves less than kLeastSaving
  // of the factorisation's time, is left to PIQP's own.
  // A dense end of at most kMostTail columns (its square 0.5 GB): the
  // columns of PIQP's factor it replaces take about 3/4 of its memory.
  static constexpr double kLeastSeconds = 0.05, kLeastSaving = 0.3;
  static constexpr int kLeastTail = 300, kMostTail = 8000;

  // Where the factor of `kkt`'s system (its symbolic factorisation made)
  // ends in a dense block worth factorising apart, a copy of `kkt` that
  // does; else null. `seconds` gets the time of a factorisation either way.
  static std::unique_ptr<DenseTailKkt> from(const piqp::KKTSolverBase<double, int, piqp::PIQP_SPARSE>& kkt,
                                            double& seconds) {
    seconds = 0.0;
    auto* full = dynamic_cast<const Kkt*>(&kkt);
    if (!full) return nullptr;  // another of PIQP's KKT forms
    const auto& starts = (full->*Inside<Kkt>::ldlt_of()).L_cols;
    int n = static_cast<int>(starts.size()) - 1;
    // before[j]: the sparse factorisation's multiply-adds over columns < j.
    std::vector<double> before(n + 1, 0.0);
    for (int j = 0; j < n; ++j) {
      double count = static_cast<double>(starts[j + 1] - starts[j]);
      before[j + 1] = before[j] + 0.5 * count * count;
    }
    auto cost = [&](int tail) {
      double t = tail;
      return before[n - tail] * kSparseUpdate + t * t * t / 6.0 * kDenseUpdate;
    };
    int best = 0;
    seconds = cost(0);
    if (seconds < kLeastSeconds) return nullptr;
    for (int tail = kLeastTail; tail <= std::min(n, kMostTail); ++tail)
      if (cost(tail) < cost(best)) best = tail;
    if (cost(best) > (1.0 - kLeastSaving) * seconds) return nullptr;
    seconds = cost(best);
    return std::unique_ptr<DenseTailKkt>(new DenseTailKkt(*full, n - best));
  }

  std::unique_ptr<piqp::KKTSolverBase<double, int, piqp::PIQP_SPARSE>> clone() const override {
    return std::make_unique<DenseTailKkt>(*this);
  }

  bool update_scalings_and_factor(const Data& data, const double& delta, const Vec& x_reg,
                                  const Vec& z_reg) override {
    // The KKT matrix's values as PIQP sets them, then the factorisation.
    this->m_delta = delta;
    this->m_z_reg_inv.array() = z_reg.array().inverse();
    this->update_kkt_cost_scalings(data, x_reg);
    this->update_kkt_equality_scalings(data);
    this->update_kkt_inequality_scaling(data, z_reg);
    return factorise();
  }

  void solve(const Data& data, const Vec& rhs_x, const Vec& rhs_y, const Vec& rhs_z, Vec& lhs_x, Vec& lhs_y,
             Vec& lhs_z) override {
    Vec& whole = this->rhs;
    Vec& permuted = this->rhs_perm;
    whole.head(data.n) = rhs_x;
    whole.segment(data.n, data.p) = rhs_y;
    whole.tail(data.m) = rhs_z;
    this->ordering.template perm<double>(permuted, whole);
    solve_permuted(permuted);
    this->ordering.template permt<double>(whole, permuted);
    lhs_x = whole.head(data.n);
    lhs_y = whole.segment(data.n, data.p);
    lhs_z = whole.tail(data.m);
  }

 private:
  // The columns of the permuted system before `split` sparse, the rest dense.
  DenseTailKkt(const Kkt& kkt, int split) : Kkt(kkt), split_(split) {
    int n = static_cast<int>(this->PKPt.cols());
    // The factor's columns from the split on (stored last) are the block's.
    this->ldlt.L_ind.conservativeResize(this->ldlt.L_cols[split]);
    this->ldlt.L_vals.conservativeResize(this->ldlt.L_cols[split]);
    tail_.resize(n - split, n - split);
    head_end_.resize(split);
    next_.resize(split);
    flag_.resize(n);
    pattern_.resize(split);
    path_.resize(split);
    y_ = Eigen::VectorXd::Zero(split);
  }

  // The factorisation of the permuted matrix (upper triangle held), row by
  // row: row i of L over the sparse columns j < min(i, split) by a sparse
  // solve with the rows before it (their pattern from the elimination tree),
  // stored at the end of column j; a row of the dense end adds its entries
  // from the dense columns to the block instead. Then each sparse column's
  // entries in the block's rows update it, and the block is factorised.
  bool factorise() {
    const auto& a = this->PKPt;
    auto& f = this->ldlt;
    const int n = static_cast<int>(a.cols()), k = split_;
    const int* starts = a.outerIndexPtr();
    const int* rows = a.innerIndexPtr();
    const double* values = a.valuePtr();
    tail_.setZero();
    std::fill(flag_.begin(), flag_.end(), -1);
    for (int j = 0; j < k; ++j) next_[j] = f.L_cols[j];
    for (int i = 0; i < n; ++i) {
      if (i == k) std::copy(next_.begin(), next_.end(), head_end_.begin());
      bool sparse = i < k;
      int top = k;
      flag_[i] = i;
      double d = 0.0;
      for (int e = starts[i]; e < starts[i + 1]; ++e) {
        int r = rows[e];
        if (r == i) {
          (sparse ? d : tail_(i - k, i - k)) += values[e];
        } else if (r >= k) {
          tail_(i - k, r - k) += values[e];
        } else {
          y_[r] += values[e];
          int length = 0;
          for (int j = r; j >= 0 && j < k && flag_[j] != i; j = f.etree[j]) {
            path_[length++] = j;
            flag_[j] = i;
          }
          while (length > 0) pattern_[--top] = path_[--length];
        }
      }
      for (int at = top; at < k; ++at) {
        int j = pattern_[at];
        double yj = y_[j];
        y_[j] = 0.0;
        int end = sparse ? next_[j] : head_end_[j];
        for (int p = f.L_cols[j]; p < end; ++p) y_[f.L_ind[p]] -= f.L_vals[p] * yj;
        double l = yj * f.D_inv[j];
        if (sparse) d -= l * yj;
        f.L_ind[next_[j]] = i;
        f.L_vals[next_[j]++] = l;
      }
      if (sparse) {
        if (!std::isfinite(d) || d == 0.0) return false;
        f.D[i] = d;
        f.D_inv[i] = 1.0 / d;
      }
    }
    for (int j = 0; j < k; ++j)
      for (int p = head_end_[j]; p < next_[j]; ++p) {
        double weighted = f.L_vals[p] * f.D[j];
        int column = f.L_ind[p] - k;
        for (int q = p; q < next_[j]; ++q) tail_(f.L_ind[q] - k, column) -= f.L_vals[q] * weighted;
      }
    return dense_quasidefinite(tail_.data(), n - k, 1);
  }

  // L D L' x = b in place, b and x in the permuted order.
  void solve_permuted(Vec& x) const {
    const auto& f = this->ldlt;
    const int n = static_cast<int>(x.size()), k = split_;
    for (int j = 0; j < k; ++j)
      for (int p = f.L_cols[j]; p < next_[j]; ++p) x[f.L_ind[p]] -= f.L_vals[p] * x[j];
    for (int j = 0; j < k; ++j) x[j] *= f.D_inv[j];
    dense_quasidefinite_solve(tail_, x.tail(n - k));
    for (int j = k - 1; j >= 0; --j)
      for (int p = f.L_cols[j]; p < next_[j]; ++p) x[j] -= f.L_vals[p] * x[f.L_ind[p]];
  }

  int split_;
  Eigen::MatrixXd tail_;                        // the dense end: its factor once factorised
  std::vector<int> head_end_, next_;            // per sparse column: the end of its entries above the split, of all
  std::vector<int> flag_, pattern_, path_;      // a row's pattern
  Eigen::VectorXd y_;                           // a row being solved for
};

}  // namespace pelmora::solve::piqp_run
