/*
 * Builds the scaled conic program from the caller's and supplies the compressed-column helpers it
 * needs. equilibrate first brings P and A to a sorted form without repeats, then rescales both in
 * place, pass by pass, while D and E gather the product of the factors. q and b take the finished
 * scales once, after the passes. rho is then chosen before c, because c is measured on the P that
 * rho has already changed.
 */
#include "conic/equilibrate.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pelmora::conic {
namespace {

// An upper limit: equilibrate stops sooner, once every factor of a pass is within 1e-3 of 1.
constexpr int kPasses = 20;
// Scales stay within these bounds, so that an empty or all but empty row
// or column is left as it is.
constexpr double kLeast = 1e-4, kMost = 1e4;

// The inverse square root, because an entry is multiplied by two factors, its row's and its
// column's: a lone 100 gets 0.1 from each and becomes 1. The clamp keeps one pass's factor between
// 0.01 and 100, and the negated test sends NaN to 1 as well.
double scale_of(double largest) {
  if (!(largest > 0.0)) return 1.0;
  return 1.0 / std::sqrt(std::clamp(largest, kLeast, kMost));
}

}  // namespace

SparseColumns upper_triangle(const SparseColumns& P) {
  int n = P.cols;
  SparseColumns out;
  out.rows = out.cols = n;
  // Column c is counted in slot c + 1, so that after the partial sum count[c] is where column c
  // begins.
  std::vector<int> count(n + 1, 0);
  for (int j = 0; j < n; ++j)
    for (int t = P.start[j]; t < P.start[j + 1]; ++t) ++count[std::max(P.index[t], j) + 1];
  std::partial_sum(count.begin(), count.end(), count.begin());
  std::vector<int> row(count[n]);
  std::vector<double> value(count[n]);
  // A moving copy of the starts; count itself must stay intact for the sorting loop below.
  std::vector<int> next(count.begin(), count.end() - 1);
  for (int j = 0; j < n; ++j)
    for (int t = P.start[j]; t < P.start[j + 1]; ++t) {
      // An entry at (3, 1) is filed in column 3 as row 1. If (1, 3) is given too, both land in one
      // place and are summed.
      int i = P.index[t], col = std::max(i, j);
      row[next[col]] = std::min(i, j);
      value[next[col]++] = P.value[t];
    }
  // Sort each column and add repeats.
  out.start.assign(1, 0);
  std::vector<std::pair<int, double>> column;
  for (int j = 0; j < n; ++j) {
    column.clear();
    for (int t = count[j]; t < count[j + 1]; ++t) column.emplace_back(row[t], value[t]);
    std::sort(column.begin(), column.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [i, v] : column) {
      // The size test keeps the merge inside column j: without it, an equal row index ending the
      // previous column would take this column's first value.
      if (static_cast<int>(out.index.size()) > out.start[j] && out.index.back() == i) {
        out.value.back() += v;
      } else {
        out.index.push_back(i);
        out.value.push_back(v);
      }
    }
    out.start.push_back(static_cast<int>(out.index.size()));
  }
  return out;
}

// A counting sort by row. Columns are visited in ascending order, so each column of the result has
// its rows ascending, with repeats kept side by side.
SparseColumns transpose(const SparseColumns& M) {
  SparseColumns T;
  T.rows = M.cols;
  T.cols = M.rows;
  T.start.assign(M.rows + 1, 0);
  for (int t = 0; t < M.start[M.cols]; ++t) ++T.start[M.index[t] + 1];
  std::partial_sum(T.start.begin(), T.start.end(), T.start.begin());
  T.index.resize(M.start[M.cols]);
  T.value.resize(M.start[M.cols]);
  std::vector<int> next(T.start.begin(), T.start.end() - 1);
  for (int j = 0; j < M.cols; ++j)
    for (int t = M.start[j]; t < M.start[j + 1]; ++t) {
      int at = next[M.index[t]]++;
      T.index[at] = j;
      T.value[at] = M.value[t];
    }
  return T;
}

SparseColumns canonical(const SparseColumns& M) {
  // The model's statement writes A so already: a copy spares two transposes.
  bool ascending = true;
  // The comparison is strict, so a repeated row also rules out the plain copy.
  for (int j = 0; j < M.cols && ascending; ++j)
    for (int t = M.start[j] + 1; t < M.start[j + 1] && ascending; ++t) ascending = M.index[t - 1] < M.index[t];
  if (ascending) {
    SparseColumns out = M;
    out.index.resize(M.start[M.cols]);
    out.value.resize(M.start[M.cols]);
    return out;
  }
  // The second transpose leaves every column's rows in order, whatever their order in M, and
  // repeats adjacent for the merge below.
  SparseColumns sorted = transpose(transpose(M)), out;
  out.rows = M.rows;
  out.cols = M.cols;
  for (int j = 0; j < M.cols; ++j) {
    for (int t = sorted.start[j]; t < sorted.start[j + 1]; ++t) {
      if (static_cast<int>(out.index.size()) > out.start[j] && out.index.back() == sorted.index[t]) {
        out.value.back() += sorted.value[t];
      } else {
        out.index.push_back(sorted.index[t]);
        out.value.push_back(sorted.value[t]);
      }
    }
    out.start.push_back(static_cast<int>(out.index.size()));
  }
  return out;
}

// Each stored off-diagonal entry is used twice, for itself and for its mirror image, the diagonal
// once. y is cleared first, so it may not alias x.
void symmetric_multiply(const SparseColumns& P, const double* x, double* y) {
  std::fill(y, y + P.cols, 0.0);
  for (int j = 0; j < P.cols; ++j)
    for (int t = P.start[j]; t < P.start[j + 1]; ++t) {
      int i = P.index[t];
      y[i] += P.value[t] * x[j];
      if (i != j) y[j] += P.value[t] * x[i];
    }
}

void multiply(const SparseColumns& M, const double* x, double* y) {
  std::fill(y, y + M.rows, 0.0);
  for (int j = 0; j < M.cols; ++j) {
    double xj = x[j];
    if (xj == 0.0) continue;
    for (int t = M.start[j]; t < M.start[j + 1]; ++t) y[M.index[t]] += M.value[t] * xj;
  }
}

ScaledProblem equilibrate(const ConicProblem& p, const ConeLayout& cones) {
  ScaledProblem h;
  int n = p.n(), m = p.m();
  h.P = upper_triangle(p.P);
  if (h.P.cols != n) {  // no P at all
    h.P.rows = h.P.cols = n;
    // n + 1 zero starts make every column empty, so the loops over P below need no special case.
    h.P.start.assign(n + 1, 0);
  }
  h.A = canonical(p.A);
  h.q = p.q;
  h.b = p.b;
  h.D.assign(n, 1.0);
  h.E.assign(m, 1.0);
  std::vector<double> col(n), row(m);
  for (int pass = 0; pass < kPasses; ++pass) {
    std::fill(col.begin(), col.end(), 0.0);
    std::fill(row.begin(), row.end(), 0.0);
    for (int j = 0; j < n; ++j)
      for (int t = h.P.start[j]; t < h.P.start[j + 1]; ++t) {
        double v = std::abs(h.P.value[t]);
        // Only the upper triangle is stored, so an entry counts towards the largest of both column
        // j and column index[t].
        col[j] = std::max(col[j], v);
        col[h.P.index[t]] = std::max(col[h.P.index[t]], v);
      }
    for (int j = 0; j < n; ++j)
      for (int t = h.A.start[j]; t < h.A.start[j + 1]; ++t) {
        double v = std::abs(h.A.value[t]);
        col[j] = std::max(col[j], v);
        row[h.A.index[t]] = std::max(row[h.A.index[t]], v);
      }
    // A second-order cone takes its largest row's scale on all its rows.
    for (size_t c = 0; c < cones.soc_size.size(); ++c) {
      int r = cones.soc_start[c], k = cones.soc_size[c];
      double most = *std::max_element(row.begin() + r, row.begin() + r + k);
      std::fill(row.begin() + r, row.begin() + r + k, most);
    }
    double change = 0.0;
    for (int j = 0; j < n; ++j) {
      // From here col holds factors instead of largest magnitudes, as row does after the next
      // loop.
      col[j] = scale_of(col[j]);
      change = std::max(change, std::abs(1.0 - col[j]));
      h.D[j] *= col[j];
    }
    for (int i = 0; i < m; ++i) {
      row[i] = scale_of(row[i]);
      change = std::max(change, std::abs(1.0 - row[i]));
      h.E[i] *= row[i];
    }
    for (int j = 0; j < n; ++j) {
      for (int t = h.P.start[j]; t < h.P.start[j + 1]; ++t) h.P.value[t] *= col[j] * col[h.P.index[t]];
      for (int t = h.A.start[j]; t < h.A.start[j + 1]; ++t) h.A.value[t] *= col[j] * row[h.A.index[t]];
    }
    // Tested only after the factors are applied, so D and E always match the scaled P and A.
    if (change < 1e-3) break;
  }
  for (int j = 0; j < n; ++j) h.q[j] *= h.D[j];
  for (int i = 0; i < m; ++i) h.b[i] *= h.E[i];
  // The primal scale brings b's largest entry to 1 (x and s scale with it,
  // P against it).
  double b_most = 0.0;
  for (double v : h.b) b_most = std::max(b_most, std::abs(v));
  // With b's largest entry 50, rho is 50: b is divided by it and P multiplied, while q stays as it
  // is. A zero b leaves rho at 1.
  h.rho = b_most > 0.0 ? std::clamp(b_most, 1e-6, 1e12) : 1.0;
  for (double& v : h.b) v /= h.rho;
  for (double& v : h.P.value) v *= h.rho;
  // The cost scale brings the objective's largest entries near 1.
  double largest = 0.0;
  for (double v : h.q) largest = std::max(largest, std::abs(v));
  if (n > 0) {
    std::vector<double> pcol(n, 0.0);
    for (int j = 0; j < n; ++j)
      for (int t = h.P.start[j]; t < h.P.start[j + 1]; ++t) {
        double v = std::abs(h.P.value[t]);
        pcol[j] = std::max(pcol[j], v);
        pcol[h.P.index[t]] = std::max(pcol[h.P.index[t]], v);
      }
    // The larger of q's largest entry and the mean of P's column peaks: with 4 for q and peaks 10
    // and 2, the mean 6 wins and c is 1/6.
    largest = std::max(largest, std::accumulate(pcol.begin(), pcol.end(), 0.0) / n);
  }
  h.c = largest > 0.0 ? 1.0 / std::clamp(largest, 1e-6, 1e12) : 1.0;
  for (double& v : h.P.value) v *= h.c;
  for (double& v : h.q) v *= h.c;
  // Taken last, so that At carries the scaled values of A.
  h.At = transpose(h.A);
  return h;
}

}  // namespace pelmora::conic
