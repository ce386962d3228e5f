// Queries of the committed model: coefficients, rows, columns, quadratic terms,
// SOS members and piecewise-linear objectives. With null arrays a query only
// reports its counts.
#include <algorithm>
#include <cstdint>

#include "model/attr_common.h"
#include "model/model.h"

namespace pelmora {

// Column-compressed copy of the constraint matrix, made on the first column
// query after an update.
struct ColumnView {
  // List j holds the entries of column j, as positions into row and val.
  Offsets offsets;
  std::vector<int> row;
  std::vector<double> val;
};

namespace {

// A counting sort in two passes over the matrix. Counts are stored one place to the right so that
// summing them gives the starts: columns 0, 2, 0 with n = 3 count as 0, 2, 0, 1 and sum to 0, 2,
// 2, 3.
std::shared_ptr<const ColumnView> build_column_view(const Rows& r, int n) {
  auto view = std::make_shared<ColumnView>();
  std::vector<size_t> count(n + 1, 0);
  for (int j : r.col) ++count[j + 1];
  for (int j = 0; j < n; ++j) count[j + 1] += count[j];
  // The starts are copied before the loop below uses count as write positions and advances them.
  view->offsets.start = count;
  view->row.resize(r.col.size());
  view->val.resize(r.col.size());
  // Rows are visited in ascending order, so the row indices within each column ascend too.
  for (int i = 0; i < r.size(); ++i)
    for (size_t e = r.offsets.begin(i); e < r.offsets.end(i); ++e) {
      size_t at = count[r.col[e]]++;
      view->row[at] = i;
      view->val[at] = r.val[e];
    }
  return view;
}

// Elements [start, start + len) must be committed (count of them, space with the pending ones).
void check_range(int start, int len, int count, int space, Kind kind) {
  if (len < 0) fail(PMR_ERROR_INVALID_ARGUMENT, "Negative length ", len);
  // An empty range passes with any start, even one past the last element.
  if (len == 0) return;
  check_committed(start, count, space, kind);
  // Checking both ends covers everything between them. The sum is made in long long because start
  // + len could overflow an int.
  check_committed(static_cast<long long>(start) + len - 1, count, space, kind);
}

// Writes lists [start, start + len) of a compressed store into the caller's arrays.
template <class Count>
void copy_lists(const Offsets& off, const std::vector<int>& index, const std::vector<double>& value, int start,
                int len, Count* nnz, Count* beg, int* ind, double* val) {
  // Positions are relative to the slice returned, not to the store: two lists of sizes 4 and 1
  // give beg 0 and 4 and nnz 5. beg gets len values, with no closing one.
  size_t total = 0;
  for (int k = start; k < start + len; ++k) {
    if (beg) beg[k - start] = static_cast<Count>(total);
    size_t b = off.begin(k), n = off.size(k);
    if (ind) std::copy(index.begin() + b, index.begin() + b + n, ind + total);
    if (val) std::copy(value.begin() + b, value.begin() + b + n, val + total);
    total += n;
  }
  if (nnz) *nnz = static_cast<Count>(total);
}

}  // namespace

double Model::coefficient(int row, int col) const {
  check_committed(row, num_rows(), row_space(), Kind::Constr);
  check_committed(col, num_vars(), var_space(), Kind::Var);
  const Rows& r = data_.rows;
  // The row is scanned entry by entry, so the cost grows with its length; a pair that is not
  // stored reads as 0.
  for (size_t e = r.offsets.begin(row); e < r.offsets.end(row); ++e)
    if (r.col[e] == col) return r.val[e];
  return 0.0;
}

template <class Count>
void Model::rows_compressed(int start, int len, Count* nnz, Count* beg, int* ind, double* val) const {
  check_range(start, len, num_rows(), row_space(), Kind::Constr);
  const Rows& r = data_.rows;
  // The test matters only for a Count narrower than size_t. It needs len > 0, since the last list
  // is start + len - 1, and comes before copying so that a failure leaves the caller's arrays
  // untouched.
  if (sizeof(Count) < sizeof(size_t) && len > 0 &&
      r.offsets.end(start + len - 1) - r.offsets.begin(start) > static_cast<size_t>(INT32_MAX))
    fail(PMR_ERROR_EXCEED_2B_NONZEROS, "The rows hold more nonzeros than an int can count");
  copy_lists(r.offsets, r.col, r.val, start, len, nnz, beg, ind, val);
}

template <class Count>
void Model::cols_compressed(int start, int len, Count* nnz, Count* beg, int* ind, double* val) const {
  check_range(start, len, num_vars(), var_space(), Kind::Var);
  // The first call pays for transposing the whole matrix and later calls reuse the view, so a
  // change to the rows must reset column_view_.
  if (!column_view_) column_view_ = build_column_view(data_.rows, num_vars());
  copy_lists(column_view_->offsets, column_view_->row, column_view_->val, start, len, nnz, beg, ind, val);
}

// The templates are defined in this source file, so other files can link only to the versions
// instantiated here; another Count type needs its own line.
template void Model::rows_compressed<int>(int, int, int*, int*, int*, double*) const;
template void Model::rows_compressed<size_t>(int, int, size_t*, size_t*, int*, double*) const;
template void Model::cols_compressed<size_t>(int, int, size_t*, size_t*, int*, double*) const;

void Model::quadratic_objective(int* nnz, int* row, int* col, double* val) const {
  const ModelData& d = data_;
  if (nnz) *nnz = static_cast<int>(d.qobj_val.size());
  if (row) std::copy(d.qobj_row.begin(), d.qobj_row.end(), row);
  if (col) std::copy(d.qobj_col.begin(), d.qobj_col.end(), col);
  if (val) std::copy(d.qobj_val.begin(), d.qobj_val.end(), val);
}

void Model::quadratic_constraint(int qc, int* lnz, int* lind, double* lval, int* qnz, int* qrow, int* qcol,
                                 double* qval) const {
  check_committed(qc, num_qconstrs(), qconstr_space(), Kind::QConstr);
  const QuadRows& q = data_.qconstrs;
  int lin = 0, quad = 0;
  // The null beg is cast because Count cannot be deduced from a bare nullptr.
  copy_lists(q.lin, q.lin_col, q.lin_val, qc, 1, &lin, static_cast<int*>(nullptr), lind, lval);
  copy_lists(q.quad, q.qrow, q.qval, qc, 1, &quad, static_cast<int*>(nullptr), qrow, qval);
  // copy_lists handles one index array, so the second column index is copied here over the same
  // range, which keeps qrow, qcol and qval aligned.
  if (qcol) std::copy(q.qcol.begin() + q.quad.begin(qc), q.qcol.begin() + q.quad.end(qc), qcol);
  if (lnz) *lnz = lin;
  if (qnz) *qnz = quad;
}

void Model::sos_members(int start, int len, int* nnz, int* type, int* beg, int* ind, double* weight) const {
  check_range(start, len, num_sos(), sos_space(), Kind::Sos);
  const SosSets& s = data_.sos;
  copy_lists(s.members, s.col, s.weight, start, len, nnz, beg, ind, weight);
  if (type)
    for (int k = 0; k < len; ++k) type[k] = s.type[start + k];
}

void Model::piecewise_objective(int var, int* n, double* x, double* y) const {
  check_committed(var, num_vars(), var_space(), Kind::Var);
  const PiecewiseObjectives& p = data_.pwl;
  const int* list = value_at(p.list_of_var, var);
  // A missing or negative list number means the variable has no piecewise objective, which is
  // reported as 0 points.
  int count = list && *list >= 0 ? static_cast<int>(p.points.size(*list)) : 0;
  if (n) *n = count;
  // This return also guards the next line, where list may be null.
  if (count == 0) return;
  size_t b = p.points.begin(*list);
  if (x) std::copy(p.x.begin() + b, p.x.begin() + b + count, x);
  if (y) std::copy(p.y.begin() + b, p.y.begin() + b + count, y);
}

}  // namespace pelmora
