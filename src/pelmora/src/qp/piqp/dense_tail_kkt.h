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
// (the Schur complement) factorised dense. Where the QP falls apart into
// independent parts (a box QP whose Q couples columns at random has one
// large part, many small ones and columns outside Q), PIQP's order may end
// with small parts after the large one's block: the parts are then put
// before the one whose factorisation takes longest, each in PIQP's order
// (the factor fills in alike), so that the block ends the order. Included
// by sparse_backend.cpp only.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <piqp/piqp.hpp>

#include "qp/piqp/watched_run.h"
#include "solve/dense_end.h"
#include "solve/kernels/dense_quasidefinite.h"
#include "solve/kernels/panel_update.h"

namespace pelmora::solve::piqp_run {

class DenseTailKkt : public piqp::sparse::KKT<double, int>, public KeepsFactor {
  using Kkt = piqp::sparse::KKT<double, int>;
  using Data = piqp::sparse::Data<double, int>;
  using Vec = piqp::Vec<double>;

 public:
  // The dense end is chosen as solve/dense_end.h foresees it pays.
  // A factor is kept for a matrix whose diagonal moved by at most
  // kDiagonalMoved an entry (the KKT system is equilibrated: its entries
  // are near 1), its solves refined to a residual of kRefined relative in
  // at most kRefinements steps (each a solve, a small fraction of a
  // factorisation where its dense end pays).
  static constexpr double kDiagonalMoved = 1e-3, kRefined = 1e-14;
  static constexpr int kRefinements = 5;

  // Where the factor of `kkt`'s system (its symbolic factorisation made)
  // ends in a dense block worth factorising apart, a copy of `kkt` that
  // does; else null. `seconds` gets the time of a factorisation either way.
  // `threads`: the most threads the dense end is factorised with (0: as
  // many as suit the processor, up to a few).
  static std::unique_ptr<DenseTailKkt> from(const piqp::KKTSolverBase<double, int, piqp::PIQP_SPARSE>& kkt,
                                            double& seconds, int threads) {
    seconds = 0.0;
    auto* full = dynamic_cast<const Kkt*>(&kkt);
    if (!full) return nullptr;  // another of PIQP's KKT forms
    const auto& factor = full->*Inside<Kkt>::ldlt_of();
    std::vector<double> before = work_before(factor.L_cols);
    int n = static_cast<int>(before.size()) - 1;
    if (dense_end::seconds_with(before, 0) < dense_end::kLeastSeconds) {
      seconds = dense_end::seconds_with(before, 0);
      return nullptr;
    }
    // The copy is made once it is known to differ or to pay.
    std::unique_ptr<DenseTailKkt> tail;
    std::vector<int> position = longest_part_last(factor);
    if (!position.empty()) {
      tail.reset(new DenseTailKkt(*full, threads));
      tail->reorder(position);
      before = work_before(tail->ldlt.L_cols);
    }
    int best = dense_end::columns(before, seconds);
    if (best == 0) return nullptr;
    if (!tail) tail.reset(new DenseTailKkt(*full, threads));
    tail->split_at(n - best);
    return tail;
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
    bool equalities_alone = data.m == 0 && data.n_x_l == 0 && data.n_x_u == 0;
    stale_ = equalities_alone && factorised_ && !refining_failed_ && only_diagonal_moved();
    if (stale_) return true;
    refining_failed_ = false;
    factorised_ = factorise();
    if (factorised_) factorised_values_ = values();
    return factorised_;
  }

  bool kept_factor() const override { return stale_; }

  void solve(const Data& data, const Vec& rhs_x, const Vec& rhs_y, const Vec& rhs_z, Vec& lhs_x, Vec& lhs_y,
             Vec& lhs_z) override {
    Vec& whole = this->rhs;
    Vec& permuted = this->rhs_perm;
    whole.head(data.n) = rhs_x;
    whole.segment(data.n, data.p) = rhs_y;
    whole.tail(data.m) = rhs_z;
    this->ordering.template perm<double>(permuted, whole);
    if (stale_) refine(permuted);
    else solve_permuted(permuted);
    this->ordering.template permt<double>(whole, permuted);
    lhs_x = whole.head(data.n);
    lhs_y = whole.segment(data.n, data.p);
    lhs_z = whole.tail(data.m);
  }

 private:
  DenseTailKkt(const Kkt& kkt, int threads) : Kkt(kkt), threads_(threads) {}

  // before[j]: the sparse factorisation's multiply-adds over columns < j of
  // a factor whose columns start at `starts`.
  template <class Starts>
  static std::vector<double> work_before(const Starts& starts) {
    int n = static_cast<int>(starts.size()) - 1;
    return dense_end::work_before([&](int j) { return starts[j + 1] - starts[j]; }, n);
  }

  // A permutation of the permuted system's columns: position[j] is column
  // j's new place (as piqp::sparse::permute_sparse_symmetric_matrix asks).
  struct Moved {
    const std::vector<int>& position;
    int inv(Eigen::Index j) const { return position[j]; }
  };

  // The order that puts the part of the system (a tree of the elimination
  // forest of its factor `f`) whose factorisation takes the most
  // multiply-adds after all the others, each part's columns in the order
  // they had: the factor fills in alike, and its densest columns end it.
  // Empty where that is the order already.
  template <class Factor>
  static std::vector<int> longest_part_last(const Factor& f) {
    const int n = static_cast<int>(f.etree.size());
    // root[j]: the root of j's tree (a parent comes after its children).
    std::vector<int> root(n);
    std::vector<double> work(n, 0.0);
    for (int j = n - 1; j >= 0; --j) root[j] = f.etree[j] < 0 ? j : root[f.etree[j]];
    for (int j = 0; j < n; ++j) {
      double count = static_cast<double>(f.L_cols[j + 1] - f.L_cols[j]);
      work[root[j]] += 0.5 * count * count;
    }
    int longest = static_cast<int>(std::max_element(work.begin(), work.end()) - work.begin());
    int others = 0;
    for (int j = 0; j < n; ++j) others += root[j] != longest;
    std::vector<int> position(n);
    bool moved = false;
    for (int j = 0, first = 0, last = others; j < n; ++j) {
      position[j] = root[j] == longest ? last++ : first++;
      moved = moved || position[j] != j;
    }
    if (!moved) position.clear();
    return position;
  }

  // The system, its order and its symbolic factorisation made anew with
  // column j of the permuted system at `position[j]`.
  void reorder(const std::vector<int>& position) {
    const int n = static_cast<int>(position.size());
    Eigen::SparseMatrix<double, Eigen::ColMajor, int> system;
    auto entry = piqp::sparse::permute_sparse_symmetric_matrix(this->PKPt, system, Moved{position});
    for (Eigen::Index e = 0; e < this->PKi.size(); ++e) this->PKi[e] = entry[this->PKi[e]];
    auto& order = this->ordering;
    auto was = order.P;
    for (int j = 0; j < n; ++j) order.P[position[j]] = was[j];
    for (int j = 0; j < n; ++j) order.P_inv[order.P[j]] = j;
    this->PKPt = std::move(system);
    this->ldlt.factorize_symbolic_upper_triangular(this->PKPt);
  }

  // The columns of the permuted system before `split` sparse, the rest dense.
  void split_at(int split) {
    split_ = split;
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
    std::unique_ptr<ThreadTeam> team = team_for(n - k, threads_);
    update_tail(team.get());
    return dense_quasidefinite(tail_.data(), n - k, team.get());
  }

  // Takes each sparse column's entries in the dense end's rows (those of
  // column j from head_end_[j] to next_[j], rows ascending) off the block.
  void update_tail(ThreadTeam* team) {
    const auto& f = this->ldlt;
    SparseColumnsBefore columns;
    columns.split = split_;
    columns.begin = head_end_.data();
    columns.end = next_.data();
    columns.rows = f.L_ind.data();
    columns.values = f.L_vals.data();
    columns.d = f.D.data();
    subtract_sparse_columns(tail_.data(), static_cast<int>(tail_.cols()), columns, team);
  }

  // The permuted KKT matrix's values (its upper triangle by columns).
  Eigen::Map<const Eigen::VectorXd> values() const {
    return {this->PKPt.valuePtr(), static_cast<Eigen::Index>(this->PKPt.nonZeros())};
  }

  // Whether the KKT matrix differs from the one last factorised only on its
  // diagonal, by at most kDiagonalMoved an entry: on a QP without inequality
  // rows and bounds PIQP changes only its regularisation between iterations
  // (by tenfold steps from 1e-6 and 1e-4), and the last factor, refined,
  // solves the new system (refine).
  bool only_diagonal_moved() const {
    const auto& a = this->PKPt;
    auto now = values();
    if (factorised_values_.size() != now.size()) return false;
    for (int j = 0; j < a.cols(); ++j)
      for (int e = a.outerIndexPtr()[j]; e < a.outerIndexPtr()[j + 1]; ++e) {
        double moved = std::abs(now[e] - factorised_values_[e]);
        if (a.innerIndexPtr()[e] == j ? !(moved <= kDiagonalMoved) : moved != 0.0) return false;
      }
    return true;
  }

  // K x = b in place (b and x in the permuted order) by the last factor of a
  // matrix that differs from K on its diagonal, refined: x += F^-1 (b - K x)
  // until the residual is within kRefined of b's or K x's size. Where it is
  // not after kRefinements steps, or a step fails to halve it, the next
  // update factorises (the step taken with this x is then less exact, which
  // PIQP's residuals, computed afresh each iteration, take in).
  void refine(Vec& x) {
    const auto& a = this->PKPt;
    const int n = static_cast<int>(x.size());
    Vec b = x, r(n);
    solve_permuted(x);
    double last = INFINITY;
    for (int step = 0;; ++step) {
      r = b;
      double size = b.lpNorm<Eigen::Infinity>();
      for (int j = 0; j < n; ++j)
        for (int e = a.outerIndexPtr()[j]; e < a.outerIndexPtr()[j + 1]; ++e) {
          int i = a.innerIndexPtr()[e];
          double v = a.valuePtr()[e];
          r[i] -= v * x[j];
          if (i != j) r[j] -= v * x[i];
        }
      double left = r.lpNorm<Eigen::Infinity>();
      size = std::max(size, (b - r).lpNorm<Eigen::Infinity>());
      if (left <= kRefined * size) return;
      if (step == kRefinements || !(left <= 0.5 * last)) {
        refining_failed_ = true;
        return;
      }
      last = left;
      solve_permuted(r);
      x += r;
    }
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

  int split_ = 0, threads_;
  // Whether the factor is that of an earlier matrix (solves refine), and
  // whether a refinement fell short (the next update factorises); the
  // values of the matrix last factorised, where that succeeded.
  bool stale_ = false, refining_failed_ = false, factorised_ = false;
  Eigen::VectorXd factorised_values_;
  Eigen::MatrixXd tail_;                        // the dense end: its factor once factorised
  std::vector<int> head_end_, next_;            // per sparse column: the end of its entries above the split, of all
  std::vector<int> flag_, pattern_, path_;      // a row's pattern
  Eigen::VectorXd y_;                           // a row being solved for
};

}  // namespace pelmora::solve::piqp_run
