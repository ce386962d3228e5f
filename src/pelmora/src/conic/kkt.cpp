#include "conic/kkt.h"

#include <algorithm>
#include <cmath>

#include "conic/vectors.h"

namespace pelmora::conic {
namespace {

// Second-order cones of up to this many rows enter the sparse system as
// their dense block of W'W; longer ones as a diagonal and two extra rows.
constexpr int kDenseConeMost = 16;
constexpr double kRegularisation = 1e-8;
constexpr int kRefinementMost = 10;

}  // namespace

KktSystem::KktSystem(const ScaledProblem& p, const ConeLayout& cones, int threads)
    : n_(p.A.cols), m_(p.A.rows), cones_(cones) {
  int extra = 0;
  soc_expanded_.assign(cones.soc_size.size(), -1);
  std::vector<int> cone_of_row(m_, -1);
  for (size_t c = 0; c < cones.soc_size.size(); ++c) {
    if (cones.soc_size[c] > kDenseConeMost) soc_expanded_[c] = n_ + m_ + 2 * extra++;
    std::fill(cone_of_row.begin() + cones.soc_start[c],
              cone_of_row.begin() + cones.soc_start[c] + cones.soc_size[c], static_cast<int>(c));
  }
  size_ = n_ + m_ + 2 * extra;
  // Only the primal block and the zero cone's rows are regularised: the
  // other cones' W'W is definite, and a shift there as large as their
  // smallest entries would be more than refinement can take back.
  regularisation_.assign(size_, 0.0);
  std::vector<int> sign(size_, -1);
  start_.assign(1, 0);
  std::vector<char> scaling_entry;
  // P's and A's entries, the diagonal, and the cones' blocks or extra columns.
  size_t least = static_cast<size_t>(p.P.start.back()) + p.At.start.back() + n_ + m_;
  for (size_t c = 0; c < cones.soc_size.size(); ++c) {
    size_t k = cones.soc_size[c];
    least += soc_expanded_[c] < 0 ? k * (k - 1) / 2 : 2 * (k + 1);
  }
  index_.reserve(least);
  value_.reserve(least);
  scaling_entry.reserve(least);
  auto push = [&](int row, double value, bool scaling = false) {
    index_.push_back(row);
    value_.push_back(value);
    scaling_entry.push_back(scaling);
  };
  for (int j = 0; j < n_; ++j) {
    double diagonal = kRegularisation;
    for (int t = p.P.start[j]; t < p.P.start[j + 1]; ++t) {
      if (p.P.index[t] == j) diagonal += p.P.value[t];
      else push(p.P.index[t], p.P.value[t]);
    }
    push(j, diagonal);
    regularisation_[j] = kRegularisation;
    sign[j] = 1;
    start_.push_back(static_cast<int>(index_.size()));
  }
  h_diagonal_.resize(m_);
  for (int i = 0; i < m_; ++i) {
    for (int t = p.At.start[i]; t < p.At.start[i + 1]; ++t) push(p.At.index[t], p.At.value[t]);
    int c = cone_of_row[i];
    if (c >= 0 && soc_expanded_[c] < 0)
      for (int r = cones.soc_start[c]; r < i; ++r) push(n_ + r, 0.0, true);
    h_diagonal_[i] = static_cast<int>(index_.size());
    bool zero = i < cones.zero;
    bool scaled = !zero && (c < 0 || soc_expanded_[c] < 0);
    push(n_ + i, zero ? -kRegularisation : 0.0, scaled);
    if (scaled) applied_rows_.push_back(i);
    regularisation_[n_ + i] = zero ? -kRegularisation : 0.0;
    start_.push_back(static_cast<int>(index_.size()));
  }
  for (size_t c = 0; c < cones.soc_size.size(); ++c) {
    if (soc_expanded_[c] < 0) continue;
    for (int side : {-1, 1}) {
      for (int t = 0; t < cones.soc_size[c]; ++t) push(n_ + cones.soc_start[c] + t, 0.0);
      int col = static_cast<int>(start_.size()) - 1;
      push(col, side);
      sign[col] = side;
      start_.push_back(static_cast<int>(index_.size()));
    }
  }
  plain_start_.reserve(size_ + 1);
  plain_start_.assign(1, 0);
  plain_.reserve(index_.size());
  plain_row_.reserve(index_.size());
  plain_diagonal_.assign(size_, -1);
  for (int j = 0; j < size_; ++j) {
    for (int t = start_[j]; t < start_[j + 1]; ++t) {
      if (scaling_entry[t]) continue;
      if (index_[t] == j) {
        plain_diagonal_[j] = t;
        continue;
      }
      plain_.push_back(t);
      plain_row_.push_back(index_[t]);
    }
    plain_start_.push_back(static_cast<int>(plain_.size()));
  }
  scaled_.resize(m_);
  twice_scaled_.resize(m_);
  rhs_.resize(size_);
  candidate_.resize(size_);
  solution_.resize(size_);
  residual_.resize(size_);
  correction_.resize(size_);
  factor_ = std::make_unique<SparseLdl>(size_, start_, index_, std::move(sign), threads);
}

KktSystem::~KktSystem() = default;

void KktSystem::place_soc_values(const NtScaling& w) {
  for (int i = 0; i < cones_.nonneg; ++i)
    value_[h_diagonal_[cones_.zero + i]] = -w.nonneg_h(i);
  for (size_t c = 0; c < cones_.soc_size.size(); ++c) {
    int r = cones_.soc_start[c], k = cones_.soc_size[c];
    const double* wc = w.w(static_cast<int>(c));
    double eta2 = w.eta(static_cast<int>(c)) * w.eta(static_cast<int>(c));
    if (soc_expanded_[c] < 0) {
      // W'W = eta^2 (2 w w' - J)
      for (int t = 0; t < k; ++t) {
        int diagonal = h_diagonal_[r + t];
        for (int u = 0; u < t; ++u) value_[diagonal - t + u] = -eta2 * 2.0 * wc[u] * wc[t];
        value_[diagonal] = -eta2 * (2.0 * wc[t] * wc[t] + (t == 0 ? -1.0 : 1.0));
      }
      continue;
    }
    // 2 w w' - J = D + u u' - v v' with D = diag(d0, 1, ..., 1),
    // u = (u0, (2 w0 / u0) w1), v = (0, v1 w1), and D - v v' positive definite.
    // With e = 2 w0^2 - 1 = 1 + 2 |w1|^2: u0^2 = e - 1 / (2 e), d0 = 1 / (2 e),
    // and v1^2 = 4 w0^2 / u0^2 - 2 = (2 + 1 / e) / u0^2, written so that
    // none of them is a difference of large terms.
    double tail = 0.0;
    for (int t = 1; t < k; ++t) tail += wc[t] * wc[t];
    double e = 1.0 + 2.0 * tail;
    double u0 = std::sqrt(e - 0.5 / e);
    double d0 = 0.5 / e;
    double u1 = 2.0 * wc[0] / u0;
    double v1 = std::sqrt(2.0 + 1.0 / e) / u0;
    double eta = std::sqrt(eta2);
    for (int t = 0; t < k; ++t) value_[h_diagonal_[r + t]] = -eta2 * (t == 0 ? d0 : 1.0);
    int v_column = soc_expanded_[c], u_column = v_column + 1;
    value_[start_[v_column]] = 0.0;
    value_[start_[u_column]] = eta * u0;
    for (int t = 1; t < k; ++t) {
      value_[start_[v_column] + t] = eta * v1 * wc[t];
      value_[start_[u_column] + t] = eta * u1 * wc[t];
    }
  }
}

bool KktSystem::expanded_product(const double* z, const double* extra, double* out) const {
  for (size_t c = 0; c < cones_.soc_size.size(); ++c) {
    if (soc_expanded_[c] < 0) continue;
    int r = cones_.soc_start[c], k = cones_.soc_size[c];
    int v_column = soc_expanded_[c], u_column = v_column + 1;
    const double *v = &value_[start_[v_column]], *u = &value_[start_[u_column]];
    double yv = extra[v_column - n_ - m_], yu = extra[u_column - n_ - m_];
    for (int t = 0; t < k; ++t) out[r + t] = -value_[h_diagonal_[r + t]] * z[r + t] - v[t] * yv - u[t] * yu;
  }
  return size_ > n_ + m_;
}

bool KktSystem::factor(const NtScaling& w, const std::function<bool()>& expired) {
  scaling_ = &w;
  place_soc_values(w);
  return factor_->factor(value_, expired);
}

bool KktSystem::expired() const { return factor_->expired(); }

void KktSystem::multiply_unregularised(const double* y, double* out) {
  std::fill(out, out + size_, 0.0);
  // A column's diagonal entry comes after its others, as the triangle has it.
  for (int j = 0; j < size_; ++j) {
    double yj = y[j], sum = 0.0;
    for (int p = plain_start_[j]; p < plain_start_[j + 1]; ++p) {
      int i = plain_row_[p];
      double v = value_[plain_[p]];
      out[i] += v * yj;
      sum += v * y[i];
    }
    if (plain_diagonal_[j] >= 0) out[j] += (value_[plain_diagonal_[j]] - regularisation_[j]) * yj;
    out[j] += sum;
  }
  // The nonnegative rows' and short cones' -W'W z as W (W z), whose digits
  // the explicit block's entries (eta^2 w0^2 large beside its small
  // eigenvalues) lose. The long cones' expanded blocks stay as they are:
  // their factors are further from W'W than refinement can correct.
  scaling_->apply(y + n_, scaled_.data());
  scaling_->apply(scaled_.data(), twice_scaled_.data());
  for (int i : applied_rows_) out[n_ + i] -= twice_scaled_[i];
}

double KktSystem::residual_of(const std::vector<double>& y) {
  multiply_unregularised(y.data(), residual_.data());
  for (int i = 0; i < size_; ++i) residual_[i] = rhs_[i] - residual_[i];
  return inf_norm(residual_);
}

bool KktSystem::solve(const double* rx, const double* rz, double* dx, double* dz, double* extra) {
  std::copy(rx, rx + n_, rhs_.begin());
  std::copy(rz, rz + m_, rhs_.begin() + n_);
  std::fill(rhs_.begin() + n_ + m_, rhs_.end(), 0.0);
  solution_ = rhs_;
  factor_->solve(solution_.data());
  double enough = accuracy_ * (1.0 + inf_norm(rhs_));
  double error = residual_of(solution_);
  // Refinement keeps a correction only where it lowers the residual.
  for (int pass = 0; pass < kRefinementMost && error > enough; ++pass) {
    correction_ = residual_;
    factor_->solve(correction_.data());
    for (int i = 0; i < size_; ++i) candidate_[i] = solution_[i] + correction_[i];
    double candidate_error = residual_of(candidate_);
    if (!(candidate_error < error)) break;
    solution_.swap(candidate_);
    error = candidate_error;
  }
  std::copy(solution_.begin(), solution_.begin() + n_, dx);
  std::copy(solution_.begin() + n_, solution_.begin() + n_ + m_, dz);
  if (extra) std::copy(solution_.begin() + n_ + m_, solution_.end(), extra);
  for (double v : solution_)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace pelmora::conic
