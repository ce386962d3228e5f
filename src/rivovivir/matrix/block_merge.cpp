/*
 * Builds scipy csr_matrix results straight from raw arrays: blocks set side by side, the nonzeros
 * of a dense array, and the sum or difference of two matrix operands. side_by_side and fused_sum
 * describe their blocks as Pieces and total the columns and entries; csr_of then picks the index
 * width and lay_out writes the rows through CsrArrays, which csr_of_dense feeds directly. The
 * arrays get their final size before the first entry is written, so counting and filling must
 * agree exactly. Input outside the fast path goes to scipy in side_by_side and gives null in the
 * other two.
 */
#include "matrix/block_merge.h"

#include "matrix/mlinexpr_support.h"
#include "matrix/mvar_support.h"
#include "matrix/ndarray.h"
#include "module/function.h"
#include "module/registry.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace rv {
namespace {

// Writable memory of a new one-dimensional array.
class Output {
 public:
  // If the buffer request fails, check throws out of the constructor and the destructor does not
  // run, so PyBuffer_Release never meets a view that was not filled.
  Output(Py_ssize_t n, const char* dtype) {
    py::object shape = checked(Py_BuildValue("(n)", n));
    arr_ = empty_array(shape.ptr(), dtype);
    check(PyObject_GetBuffer(arr_.ptr(), &view_, PyBUF_WRITABLE | PyBUF_C_CONTIGUOUS));
  }
  ~Output() { PyBuffer_Release(&view_); }
  // A copy would release the same view a second time.
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  // Nothing is converted or checked here: T must be the C type of the dtype given to the
  // constructor.
  template <class T>
  T* as() const { return static_cast<T*>(view_.buf); }
  const py::object& array() const { return arr_; }

 private:
  py::object arr_;
  Py_buffer view_;
};

// A block of the result: a matrix, or the identity (csr null) of the
// row count; its values are multiplied by `factor` (1 or -1).
struct Piece {
  std::unique_ptr<CsrView> csr;
  Py_ssize_t cols;
  double factor = 1.0;
};

// The three arrays of a new csr_matrix, filled entry by entry, row by row.
template <class Index>
class CsrArrays {
 public:
  // indptr has one slot more than there are rows: row i occupies the entries from indptr[i] up to,
  // but not including, indptr[i + 1]. Rows of 2, 0 and 1 entries give 0, 2, 2, 3.
  CsrArrays(Py_ssize_t rows, Py_ssize_t nnz, const char* index_type)
      : data_(nnz, "float64"), indices_(nnz, index_type), indptr_(rows + 1, index_type) {
    indptr_.template as<Index>()[0] = 0;
  }
  // Appends at k_ without a bounds test, so a caller that counted too few entries would write past
  // the arrays.
  void put(Py_ssize_t column, double value) {
    data_.template as<double>()[k_] = value;
    indices_.template as<Index>()[k_++] = static_cast<Index>(column);
  }
  // Call it once for each row, after the row's last put and even when the row is empty; otherwise
  // its slot is not written.
  void end_row(Py_ssize_t i) { indptr_.template as<Index>()[i + 1] = static_cast<Index>(k_); }
  py::object matrix(Py_ssize_t rows, Py_ssize_t cols) const {
    py::object triple =
        checked(PyTuple_Pack(3, data_.array().ptr(), indices_.array().ptr(), indptr_.array().ptr()));
    py::object shape = checked(Py_BuildValue("(nn)", rows, cols));
    py::object sp = sparse_module();
    return sp.attr("csr_matrix")(triple, py::arg("shape") = shape);
  }

 private:
  Output data_, indices_, indptr_;
  Py_ssize_t k_ = 0;
};

// Rows are the outer loop because CSR stores them one after another; within a row the pieces
// follow in order. With pieces of 3 and 2 columns, column 1 of the second lands in column 1 + 3 =
// 4.
template <class Index>
py::object lay_out(const std::vector<Piece>& pieces, Py_ssize_t rows, Py_ssize_t cols, Py_ssize_t nnz,
                   const char* index_type) {
  CsrArrays<Index> out(rows, nnz, index_type);
  for (Py_ssize_t i = 0; i < rows; ++i) {
    Py_ssize_t shift = 0;
    for (const Piece& p : pieces) {
      if (!p.csr) {
        // Row i of an identity has a single entry, on the diagonal.
        out.put(i + shift, 1.0 * p.factor);
      } else {
        const CsrView& A = *p.csr;
        const double* values = A.data.data();
        A.indices.with_entries([&](auto* columns) {
          // The indptr values serve as absolute offsets, so a block whose first row does not start
          // at entry 0 still yields its own entries.
          for (long long e = A.indptr[i]; e < A.indptr[i + 1]; ++e)
            out.put(static_cast<Py_ssize_t>(columns[e]) + shift, values[e] * p.factor);
        });
      }
      shift += p.cols;
    }
    out.end_row(i);
  }
  return out.matrix(rows, cols);
}

// The csr_matrix of the pieces side by side.
py::object csr_of(const std::vector<Piece>& pieces, Py_ssize_t rows, Py_ssize_t cols, Py_ssize_t nnz) {
  // int32 indices while every index and count fits; the matrix's own
  // constructor settles the final index type as it does for scipy's hstack.
  if (nnz <= INT32_MAX && cols <= INT32_MAX) return lay_out<int32_t>(pieces, rows, cols, nnz, "int32");
  // Past 2147483647, int32 could no longer hold the running counts in indptr or, for wide results,
  // the column indices.
  return lay_out<int64_t>(pieces, rows, cols, nnz, "int64");
}

py::object scipy_hstack(PyObject* matrices) {
  py::object sp = sparse_module();
  return sp.attr("hstack")(py::handle(matrices), py::arg("format") = "csr");
}

}  // namespace

py::object side_by_side(PyObject* matrices) {
  py::object seq = checked(PySequence_Fast(matrices, "blocks must be a sequence"));
  Py_ssize_t n = PySequence_Fast_GET_SIZE(seq.ptr());
  py::object sp = sparse_module();
  py::object csr_class = checked(PyObject_GetAttr(sp.ptr(), RV_STR("csr_matrix")));
  // A single block is scipy's own case (it hands the block back).
  if (n < 2) return scipy_hstack(matrices);
  py::object float64 = checked(PyUnicode_FromString("float64"));
  for (Py_ssize_t b = 0; b < n; ++b) {
    PyObject* A = PySequence_Fast_GET_ITEM(seq.ptr(), b);
    // The exact type is compared, so a subclass of csr_matrix also goes to scipy.
    if (reinterpret_cast<PyObject*>(Py_TYPE(A)) != csr_class.ptr()) return scipy_hstack(matrices);
    py::object dtype = checked(PyObject_GetAttr(A, RV_STR("dtype")));
    int same = PyObject_RichCompareBool(dtype.ptr(), float64.ptr(), Py_EQ);
    check(same);
    if (!same) return scipy_hstack(matrices);
  }
  std::vector<Piece> pieces;
  // rows stays -1 until the first block sets it, so that block has no earlier count to match.
  Py_ssize_t rows = -1, cols = 0, nnz = 0;
  for (Py_ssize_t b = 0; b < n; ++b) {
    PyObject* A = PySequence_Fast_GET_ITEM(seq.ptr(), b);
    std::vector<Py_ssize_t> shape = shape_of(A);
    auto csr = std::make_unique<CsrView>(A);
    // Blocks that do not line up meet scipy's own refusal.
    if (shape.size() != 2 || csr->rows != shape[0] || (rows >= 0 && shape[0] != rows))
      return scipy_hstack(matrices);
    rows = shape[0];
    cols += shape[1];
    // Subtracting indptr[0] matches what lay_out copies: an indptr of 4, 6, 9 means 5 entries, not
    // 9.
    nnz += static_cast<Py_ssize_t>(csr->indptr[rows] - csr->indptr[0]);
    pieces.push_back({std::move(csr), shape[1]});
  }
  return csr_of(pieces, rows, cols, nnz);
}

py::object csr_of_dense(PyObject* A) {
  if (!is_ndarray(A)) return {};
  py::object dtype = checked(PyObject_GetAttr(A, RV_STR("dtype")));
  py::object float64 = checked(PyUnicode_FromString("float64"));
  int same = PyObject_RichCompareBool(dtype.ptr(), float64.ptr(), Py_EQ);
  check(same);
  std::vector<Py_ssize_t> shape = shape_of(A);
  if (!same || shape.empty() || shape.size() > 2) return {};
  // A one-dimensional array of 4 values becomes one row of 4 columns.
  Py_ssize_t rows = shape.size() == 2 ? shape[0] : 1, cols = shape.back();
  py::object dense = contiguous_doubles(A);
  DoubleArray values(dense.ptr());
  Py_ssize_t nnz = 0;
  // Counts with the same test as the filling loop below: NaN differs from 0.0 and is counted,
  // while -0.0 equals it and is dropped.
  for (Py_ssize_t k = 0; k < values.size(); ++k) nnz += values.data()[k] != 0.0;
  if (nnz > INT32_MAX || rows > INT32_MAX || cols > INT32_MAX) return {};
  CsrArrays<int32_t> out(rows, nnz, "int32");
  for (Py_ssize_t i = 0; i < rows; ++i) {
    const double* row = values.data() + i * cols;
    for (Py_ssize_t j = 0; j < cols; ++j)
      if (row[j] != 0.0) out.put(j, row[j]);  // NaN is kept, as scipy keeps it
    out.end_row(i);
  }
  return out.matrix(rows, cols);
}

namespace {

// One operand of a fused sum.
struct Summand {
  bool is_mvar = false;
  py::object vars;       // the variables of its columns, one-dimensional
  py::object matrix;     // an expression's block (null for an MVar)
  py::object constants;  // an expression's b (null for an MVar: zeros)
};

// The operand as a summand, or false when it is of another kind.
bool summand_of(PyObject* o, PyObject* mvar_class, PyObject* expr_class, Summand& s) {
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(o));
  if (type == mvar_class) {
    py::object cells = mvar_cells(o);
    if (shape_of(cells.ptr()).empty()) return false;
    s.is_mvar = true;
    s.vars = cells;
    return true;
  }
  if (type != expr_class || !is_compact(o)) return false;
  py::object parts = expr_parts(o);
  Py_ssize_t n = PyObject_Length(parts.ptr());
  if (n < 0) throw PythonError{};
  if (n == 0) return false;
  // Only the constants are taken here; fused_sum reads the matrix and its variables once the parts
  // are merged.
  s.constants = expr_const(o);
  return true;
}

// The class is the module's own MLinExpr, as it made it: its compact sum is
// the member defined here.
bool own_expression_class(PyObject* cls) {
  if (!PyType_Check(cls)) return false;
  auto* type = reinterpret_cast<PyTypeObject*>(cls);
  if (type->tp_new != PyBaseObject_Type.tp_new) return false;
  // Only the class's own dictionary is searched, so an inherited member does not count. Null
  // without an error set means the name is absent.
  PyObject* member = PyDict_GetItemWithError(type->tp_dict, RV_STR("_add_compact_mlinexpr_compact"));
  if (!member) {
    if (PyErr_Occurred()) throw PythonError{};
    return false;
  }
  const MemberDef* def = find_member("MLinExpr._add_compact_mlinexpr_compact");
  // If the method has been rebound, the fused sum would bypass the replacement, so the
  // implementations must be identical.
  return def && member_impl(member) == def->impl;
}

// Reshaping to -1 flattens in row-major order, which ties cell i to matrix row i and constant i.
py::object flat(const py::object& arr) { return checked(PyObject_CallMethod(arr.ptr(), "reshape", "(i)", -1)); }

}  // namespace

py::object fused_sum(PyObject* left, PyObject* right, bool subtract) {
  py::object mvar_class = global("MVar");
  py::object expr_class = mlinexpr_class();
  Summand l, r;
  if (!summand_of(left, mvar_class.ptr(), expr_class.ptr(), l) ||
      !summand_of(right, mvar_class.ptr(), expr_class.ptr(), r))
    return {};
  if (!own_expression_class(expr_class.ptr()) || !keeps_compact(expr_class.ptr())) return {};
  py::object shape = checked(PyObject_GetAttr(left, RV_STR("shape")));
  py::object right_shape = checked(PyObject_GetAttr(right, RV_STR("shape")));
  int same = PyObject_RichCompareBool(shape.ptr(), right_shape.ptr(), Py_EQ);
  check(same);
  if (!same || !allows_compact(shape.ptr())) return {};
  std::vector<Py_ssize_t> extents = extents_of(shape.ptr());
  Py_ssize_t m = 1;
  // A shape of (2, 3) gives 6 rows; an empty shape leaves m at 1, and an extent of 0 makes it 0.
  for (Py_ssize_t e : extents) m *= e;
  if (m == 0) return {};

  // The blocks, each expression's parts merged first.
  std::vector<Piece> pieces;
  Py_ssize_t cols = 0, nnz = 0;
  // Left comes first here and in the concatenation below, because column k of A must belong to
  // entry k of x.
  for (Summand* s : {&l, &r}) {
    Piece p;
    // The sign goes into the matrix entries, not the variables: for x - y with two cells each, row
    // 0 holds 1 in column 0 and -1 in column 2.
    p.factor = (s == &r && subtract) ? -1.0 : 1.0;
    if (s->is_mvar) {
      s->vars = flat(s->vars);
      p.cols = m;
      nnz += m;
    } else {
      PyObject* expr = s == &l ? left : right;
      Block block = merged_block(expr);
      py::object sp = sparse_module();
      py::object csr_class = checked(PyObject_GetAttr(sp.ptr(), RV_STR("csr_matrix")));
      if (reinterpret_cast<PyObject*>(Py_TYPE(block.A.ptr())) != csr_class.ptr()) return {};
      std::vector<Py_ssize_t> a_shape = shape_of(block.A.ptr());
      p.csr = std::make_unique<CsrView>(block.A.ptr());
      if (a_shape.size() != 2 || p.csr->rows != m || a_shape[0] != m) return {};
      p.cols = a_shape[1];
      nnz += static_cast<Py_ssize_t>(p.csr->indptr[m] - p.csr->indptr[0]);
      s->vars = mvar_cells(block.x.ptr());
    }
    cols += p.cols;
    pieces.push_back(std::move(p));
  }
  py::object A = csr_of(pieces, m, cols, nnz);

  // b = b_left + b_right (times -1 when subtracted), an MVar's b zero.
  py::object b = empty_array(shape.ptr(), "float64");
  {
    // The enclosing scope ends this view before b is handed on to make_compact.
    DoubleArray out(b.ptr(), true);
    std::unique_ptr<DoubleArray> bl, br;
    py::object fl, fr;
    // fl and fr hold on to the flattened arrays while the loop reads them; bl or br stays null for
    // an MVar.
    if (l.constants) bl = std::make_unique<DoubleArray>((fl = flat(contiguous_doubles(l.constants.ptr()))).ptr());
    if (r.constants) br = std::make_unique<DoubleArray>((fr = flat(contiguous_doubles(r.constants.ptr()))).ptr());
    // With constants 5 and 2 a subtraction gives 5 + 2 * -1 = 3; with an MVar on the left it gives
    // 0 + 2 * -1 = -2.
    double factor = subtract ? -1.0 : 1.0;
    for (Py_ssize_t i = 0; i < m; ++i)
      out.data()[i] = (bl ? bl->data()[i] : 0.0) + (br ? br->data()[i] : 0.0) * factor;
  }
  py::object np = numpy_module();
  py::object arrays = checked(PyList_New(2));
  // PyList_SET_ITEM takes over the reference, so release gives it up and leaves l.vars and r.vars
  // null.
  PyList_SET_ITEM(arrays.ptr(), 0, l.vars.release().ptr());
  PyList_SET_ITEM(arrays.ptr(), 1, r.vars.release().ptr());
  py::object x = new_mvar(np.attr("concatenate")(arrays), true);
  py::object parts = checked(PyList_New(1));
  PyList_SET_ITEM(parts.ptr(), 0, checked(PyTuple_Pack(2, A.ptr(), x.ptr())).release().ptr());
  return make_compact(expr_class.ptr(), std::move(parts), std::move(b));
}

}  // namespace rv
