// Q and the rows of a continuous QP (a LinearForm) as Eigen's matrices, for
// the QP solvers that take them so (ProxQP's and PIQP's back ends); included
// by those back ends only, which see Eigen's headers.
#pragma once

#include <algorithm>
#include <vector>

#include <Eigen/Core>
#include <Eigen/SparseCore>

#include "qp/proxqp/qp_parts.h"

namespace pelmora::solve::qp_matrices {

using SparseMatrix = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;
using Triplets = std::vector<Eigen::Triplet<double, int>>;

// The rows `rows` of `f` (and, after them, a unit row per column of `columns`), sparse.
inline SparseMatrix sparse_rows(const LinearForm& f, const std::vector<int>& rows,
                                const std::vector<int>& columns = {}) {
  Triplets t;
  for (size_t k = 0; k < rows.size(); ++k)
    for (size_t e = f.row_start[rows[k]]; e < f.row_start[rows[k] + 1]; ++e)
      t.emplace_back(static_cast<int>(k), f.index[e], f.value[e]);
  int first = static_cast<int>(rows.size());
  for (size_t k = 0; k < columns.size(); ++k) t.emplace_back(first + static_cast<int>(k), columns[k], 1.0);
  SparseMatrix m(first + static_cast<int>(columns.size()), f.num_col());
  m.setFromTriplets(t.begin(), t.end());
  return m;
}

// sense * Q's upper triangle, sparse: entry (i, j) of the lower one is (j, i) there.
inline SparseMatrix sparse_upper_q(const LinearForm& f) {
  Triplets q;
  for_each_q_entry(f, [&](int i, int j, double v) { q.emplace_back(j, i, v); });
  SparseMatrix h(f.num_col(), f.num_col());
  h.setFromTriplets(q.begin(), q.end());
  return h;
}

// The sides of f's rows as `parts` splits them: b of the equality rows, l
// and u of the others (a missing side `infinity`, as the solver takes it).
struct RowSides {
  Eigen::VectorXd b, l, u;
};
inline RowSides row_sides(const LinearForm& f, const QpParts& parts, double infinity) {
  RowSides s;
  int n_eq = static_cast<int>(parts.equal_rows.size()), n_in = static_cast<int>(parts.other_rows.size());
  s.b.resize(n_eq);
  s.l.resize(n_in);
  s.u.resize(n_in);
  for (int k = 0; k < n_eq; ++k) s.b[k] = f.row_lower[parts.equal_rows[k]];
  for (int k = 0; k < n_in; ++k) {
    s.l[k] = proxqp_side(f.row_lower[parts.other_rows[k]], infinity);
    s.u[k] = proxqp_side(f.row_upper[parts.other_rows[k]], infinity);
  }
  return s;
}

// A QP's inputs to PIQP's setup, held together (`Matrix` sparse or dense):
// Q, the equality rows and the other rows, costs, sides and bounds.
template <class Matrix>
struct Inputs {
  Matrix p, a, g;
  RowSides sides;
  Eigen::VectorXd c, lower, upper;
  void take_vectors(const LinearForm& f, const QpParts& parts, double infinity) {
    sides = row_sides(f, parts, infinity);
    c = Eigen::Map<const Eigen::VectorXd>(parts.g.data(), parts.n);
    lower = Eigen::Map<const Eigen::VectorXd>(parts.lower.data(), parts.n);
    upper = Eigen::Map<const Eigen::VectorXd>(parts.upper.data(), parts.n);
  }
};

// The rows `rows` of `f`, dense.
template <class Dense>
Dense dense_rows(const LinearForm& f, const std::vector<int>& rows) {
  Dense m = Dense::Zero(static_cast<Eigen::Index>(rows.size()), f.num_col());
  for (size_t k = 0; k < rows.size(); ++k)
    for (size_t e = f.row_start[rows[k]]; e < f.row_start[rows[k] + 1]; ++e)
      m(static_cast<Eigen::Index>(k), f.index[e]) += f.value[e];
  return m;
}

// sense * Q, whole: its lower triangle (by columns) written as the upper
// one, then mirrored tile by tile.
template <class Dense>
Dense dense_q(const LinearForm& f) {
  constexpr int kTile = 32;
  int n = f.num_col();
  Dense h = Dense::Zero(n, n);
  for_each_q_entry(f, [&](int i, int j, double q) { h(j, i) = q; });
  for (int r0 = 0; r0 < n; r0 += kTile)
    for (int c0 = 0; c0 <= r0; c0 += kTile)
      for (int r = r0; r < std::min(n, r0 + kTile); ++r)
        for (int c = c0; c < std::min(r, c0 + kTile); ++c) h(r, c) = h(c, r);
  return h;
}

}  // namespace pelmora::solve::qp_matrices
