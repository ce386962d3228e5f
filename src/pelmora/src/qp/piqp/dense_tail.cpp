#include "qp/piqp/dense_tail.h"

#include <algorithm>
#include <cmath>

#include "solve/kernels/kernels.h"
#include "solve/sparse_row_step.h"

namespace pelmora::solve::piqp_run {
namespace {

// The trailing columns go dense once their part of L is this share full,
// and where they are at least kDenseLeast (fewer gain little, and a dense
// factorisation rounds otherwise: a least-squares fit without residual of
// 300 columns and 155 rows ended 1e-20 from its optimum 0, not 1e-21) and at most
// kDenseMost (290 MB as a dense matrix).
constexpr double kDenseShare = 0.4;
constexpr int kDenseLeast = 1000, kDenseMost = 6000;
// The seconds of a multiply-add, sparse (as qp/piqp/sparse_backend.cpp
// foresees PIQP's) and in the dense kernel.
constexpr double kSparseUpdate = 1e-9, kDenseUpdate = 1.5e-10;

// Where the dense block of the factor whose columns begin at `columns`
// (L's strict lower triangle, column j's entries from columns[j] on) starts:
// the least column from which L is kDenseShare full; the order if none is.
int dense_from_of(const piqp::Vec<int>& columns) {
  int n = static_cast<int>(columns.size()) - 1, from = n;
  double filled = 0.0;
  for (int j = n - 1; j >= 0 && n - j <= kDenseMost; --j) {
    filled += static_cast<double>(columns[j + 1] - columns[j]);
    double m = n - j;
    if (filled >= kDenseShare * m * (m - 1) / 2) from = j;
  }
  return n - from >= kDenseLeast ? from : n;
}

}  // namespace

void DenseTailKkt::take_over(std::unique_ptr<Base>& kkt) {
  auto* own = dynamic_cast<SparseKkt*>(kkt.get());
  if (!own || dynamic_cast<DenseTailKkt*>(own)) return;
  const piqp::Vec<int>& columns = (own->*(&DenseTailKkt::ldlt)).L_cols;  // protected in PIQP's class
  int from = dense_from_of(columns);
  if (from == static_cast<int>(columns.size()) - 1) return;
  kkt = std::make_unique<DenseTailKkt>(std::move(*own), from);
}

DenseTailKkt::DenseTailKkt(SparseKkt&& kkt, int dense_from) : SparseKkt(std::move(kkt)), dense_from_(dense_from) {
  // L's columns in the block hold every row below the diagonal (those PIQP's
  // pattern leaves out come out 0), so that its solves run over them as
  // they are; the columns before keep their pattern.
  auto& l = this->ldlt;
  const int n = static_cast<int>(l.L_cols.size()) - 1, m = n - dense_from_;
  for (int j = dense_from_; j < n; ++j) l.L_cols[j + 1] = l.L_cols[j] + (n - 1 - j);
  l.L_ind.resize(l.L_cols[n]);
  l.L_vals.resize(l.L_cols[n]);
  for (int j = dense_from_; j < n; ++j)
    for (int r = j + 1, at = l.L_cols[j]; r < n; ++r) l.L_ind[at++] = r;
  block_.resize(static_cast<size_t>(m) * m);
  row_.assign(n, 0.0);
  reached_.assign(n, 0);
  path_.resize(n);
  reach_.resize(n);
}

double DenseTailKkt::foreseen_seconds() const {
  const auto& columns = this->ldlt.L_cols;
  double sparse = 0.0, m = static_cast<double>(columns.size() - 1 - dense_from_);
  for (int j = 0; j < dense_from_; ++j) {
    double count = static_cast<double>(columns[j + 1] - columns[j]);
    sparse += 0.5 * count * count;
  }
  return sparse * kSparseUpdate + m * m * m / 6.0 * kDenseUpdate;
}

bool DenseTailKkt::update_scalings_and_factor(const Data& data, const double& delta, const Vec& x_reg,
                                              const Vec& z_reg) {
  // The KKT matrix's diagonal as PIQP's own solver sets it before factorising.
  this->m_delta = delta;
  this->m_z_reg_inv.array() = z_reg.array().inverse();
  this->update_kkt_cost_scalings(data, x_reg);
  this->update_kkt_equality_scalings(data);
  this->update_kkt_inequality_scaling(data, z_reg);
  return factorise();
}

bool DenseTailKkt::factorise() {
  auto& l = this->ldlt;
  const auto& a = this->PKPt;  // upper triangle by columns
  const int n = static_cast<int>(a.cols()), p = dense_from_, m = n - p;
  const int* start = a.outerIndexPtr();
  const int* index = a.innerIndexPtr();
  const double* value = a.valuePtr();
  double* y = row_.data();
  // Where each sparse column's next entry goes.
  std::vector<int> next(l.L_cols.data(), l.L_cols.data() + p);
  SparseRows<int> rows{start, index, value, l.etree.data(), p, l.L_cols.data(), next.data(), l.L_ind.data(),
                       l.L_vals.data(), l.D.data(), y, reached_.data(), path_.data(), reach_.data()};
  long work = 0;
  // Rows of the block end up with what is left of A there.
  for (int r = 0; r < n; ++r) {
    double d = sparse_row_step(rows, r, work);
    if (r < p) {
      if (!(d != 0.0) || !std::isfinite(d)) return false;
      l.D[r] = d;
      continue;
    }
    // Row r of the block, its lower triangle by columns.
    double* row = block_.data() + (r - p);
    for (int i = p; i < r; ++i) {
      row[static_cast<size_t>(i - p) * m] = y[i];
      y[i] = 0.0;
    }
    row[static_cast<size_t>(r - p) * m] = d;
  }
  if (!dense_ldl(block_.data(), m, 1)) return false;
  for (int c = 0; c < m; ++c) {
    const double* column = block_.data() + static_cast<size_t>(c) * m;
    l.D[p + c] = column[c];
    std::copy(column + c + 1, column + m, l.L_vals.data() + l.L_cols[p + c]);
  }
  l.D_inv.array() = l.D.array().inverse();
  return true;
}

}  // namespace pelmora::solve::piqp_run
