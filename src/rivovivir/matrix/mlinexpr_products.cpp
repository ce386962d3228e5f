// MLinExpr from matrix products of a coefficient matrix A (numpy array or
// scipy sparse matrix) and an MVar x, in either order: the zero expression
// of an empty product, the compact layout where the shapes allow it, else
// one LinExpr per cell built from the matrix's buffers.
#include "matrix/mlinexpr_support.h"

#include "model/lifecycle/collection_pause.h"

#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "matrix/mvar_support.h"
#include "matrix/ndarray.h"
#include "matrix/shapes.h"
#include "matrix/sparse_structure.h"

#include <optional>

namespace rv {
namespace {

py::object attr(PyObject* o, PyObject* name) { return checked(PyObject_GetAttr(o, name)); }

[[noreturn]] void cannot_construct(PyObject* operand) {
  py::object text = checked(PyObject_Format(operand, nullptr));
  raise_format(PyExc_ValueError, "Cannot construct MLinExpr from %U", text.ptr());
}

bool has_zero_extent(PyObject* shape) {
  for (Py_ssize_t d : extents_of(shape))
    if (d == 0) return true;
  return false;
}

// The entry points share their checks; `x_on_left` tells x @ A from A @ x.
py::object product(PyObject* cls, PyObject* given, PyObject* x, bool x_on_left) {
  if (!is_mvar(x)) cannot_construct(x);
  py::object operand = product_operand(given);
  PyObject* A = operand.ptr();
  py::object x_shape = attr(x, RV_STR("shape"));
  PyObject* raw_shape = PyObject_GetAttr(A, RV_STR("shape"));
  if (!raw_shape) {
    PyErr_Clear();
    cannot_construct(A);
  }
  py::object a_shape = py::reinterpret_steal<py::object>(raw_shape);
  py::object shape = x_on_left ? matmul_shape(x_shape.ptr(), a_shape.ptr(), true)
                               : matmul_shape(a_shape.ptr(), x_shape.ptr(), true);
  std::vector<Py_ssize_t> xs = extents_of(x_shape.ptr()), as = extents_of(a_shape.ptr());
  Py_ssize_t contracted = x_on_left ? xs.back() : as.back();
  Py_ssize_t contracted_other = x_on_left ? as.front() : xs.front();
  if (contracted == 0 || contracted_other == 0 || has_zero_extent(shape.ptr()))
    return zeros(cls, shape.ptr());
  if (keeps_compact(cls) && allows_compact(shape.ptr()) && allows_compact(x_shape.ptr())) {
    py::object builder = attr(cls, RV_STR("_from_compact_affine_expr"));
    return x_on_left ? builder(py::arg("x_left") = py::handle(x), py::arg("A") = py::handle(A))
                     : builder(py::arg("A") = py::handle(A), py::arg("x_right") = py::handle(x));
  }
  const char* which = nullptr;
  if (is_ndarray(A))
    which = x_on_left ? "_from_matmul_left_ndarray" : "_from_matmul_right_ndarray";
  else if (is_sparse(A))
    which = x_on_left ? "_from_matmul_left_spmatrix" : "_from_matmul_right_spmatrix";
  else
    cannot_construct(A);
  py::object name = checked(PyUnicode_FromString(which));
  return x_on_left ? checked(PyObject_CallMethodObjArgs(cls, name.ptr(), x, A, nullptr))
                   : checked(PyObject_CallMethodObjArgs(cls, name.ptr(), A, x, nullptr));
}

RV_MEMBER(mlinexpr_internal_from_matmul_right, "MLinExpr._from_matmul_right", "(cls, A, x)", nullptr) {
  return product(a.raw(0), a.raw(1), a.raw(2), false);
}

RV_MEMBER(mlinexpr_internal_from_matmul_left, "MLinExpr._from_matmul_left", "(cls, x, A)", nullptr) {
  return product(a.raw(0), a.raw(2), a.raw(1), true);
}

// --- the full-layout builders --------------------------------------------------

// The variables of x as a two-dimensional grid: a one-dimensional x is a
// row (left operand) or a column (right operand).
struct VarGrid {
  std::vector<py::object> cells;
  Py_ssize_t rows, cols;
  PyObject* at(Py_ssize_t i, Py_ssize_t j) const { return cells[static_cast<size_t>(i * cols + j)].ptr(); }
};

VarGrid var_grid(PyObject* x, bool x_on_left) {
  py::object arr = mvar_cells(x);
  std::vector<Py_ssize_t> shape = shape_of(arr.ptr());
  VarGrid grid;
  ObjectCells(arr.ptr()).for_each([&](PyObject* v) { grid.cells.push_back(borrowed(v)); });
  if (shape.size() == 2) {
    grid.rows = shape[0];
    grid.cols = shape[1];
  } else {
    grid.rows = x_on_left ? 1 : shape[0];
    grid.cols = x_on_left ? shape[0] : 1;
  }
  return grid;
}

// A list of the given variables, every one a Var as the LinExpr
// constructor requires.
class VarLists {
 public:
  template <class Pick>
  py::object make(Py_ssize_t n, Pick&& pick) const {
    py::object list = checked(PyList_New(n));
    for (Py_ssize_t k = 0; k < n; ++k) {
      PyObject* v = pick(k);
      if (!is_var_(v)) raise_invalid_argument("Second argument should be a list of Var");
      PyList_SET_ITEM(list.ptr(), k, Py_NewRef(v));
    }
    return list;
  }

 private:
  VarTest is_var_;
};

// A list holding the given coefficient objects (shared, immutable floats).
py::object coefficient_list(const std::vector<py::object>& coeffs) {
  py::object list = checked(PyList_New(static_cast<Py_ssize_t>(coeffs.size())));
  for (size_t k = 0; k < coeffs.size(); ++k)
    PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(k), Py_NewRef(coeffs[k].ptr()));
  return list;
}

// float() of each given entry, then the constructor's test of the values.
std::vector<py::object> converted(const std::vector<PyObject*>& entries) {
  std::vector<py::object> out;
  out.reserve(entries.size());
  bool finite = true;
  for (PyObject* e : entries) {
    out.push_back(to_float_object(e));
    finite = finite && is_finite(PyFloat_AS_DOUBLE(out.back().ptr()));
  }
  if (!finite) raise_invalid_argument("Coefficient is Nan or Inf");
  return out;
}

// The dense matrix as a grid of its entries (the objects float() reads).
struct EntryGrid {
  py::object holder;
  std::vector<PyObject*> cells;
  Py_ssize_t rows, cols;
  PyObject* at(Py_ssize_t i, Py_ssize_t j) const { return cells[static_cast<size_t>(i * cols + j)]; }
};

EntryGrid entry_grid(PyObject* A, bool a_on_left) {
  std::vector<Py_ssize_t> shape = shape_of(A);
  py::object np = numpy_module();
  EntryGrid grid;
  // A copy of its own: float() of an entry may run code that changes A.
  grid.holder = np.attr("array")(py::handle(A), py::arg("dtype") = "O");
  grid.cells = ObjectCells(grid.holder.ptr()).collect();
  if (shape.size() == 2) {
    grid.rows = shape[0];
    grid.cols = shape[1];
  } else {
    grid.rows = a_on_left ? 1 : shape[0];
    grid.cols = a_on_left ? shape[0] : 1;
  }
  return grid;
}

// The result array of the product's shape, filled in row-major order of the
// two-dimensional product (m, n).
py::object product_cells(PyObject* A, PyObject* x, bool x_on_left) {
  py::object a_shape = attr(A, RV_STR("shape")), x_shape = attr(x, RV_STR("shape"));
  py::object shape = x_on_left ? matmul_shape(x_shape.ptr(), a_shape.ptr(), true)
                               : matmul_shape(a_shape.ptr(), x_shape.ptr(), true);
  return empty_array(shape.ptr(), "object");
}

RV_MEMBER(mlinexpr_internal_from_matmul_right_ndarray, "MLinExpr._from_matmul_right_ndarray", "(cls, A, x)", nullptr) {
  PyObject* A = a.raw(1);
  PyObject* x = a.raw(2);
  EntryGrid coeffs = entry_grid(A, true);
  VarGrid vars = var_grid(x, false);
  py::object out = product_cells(A, x, false);
  CellSlots slots(out.ptr());
  VarLists var_lists;
  CollectionPause pause;
  const Py_ssize_t K = coeffs.cols, n = vars.cols;
  for (Py_ssize_t i = 0; i < coeffs.rows; ++i) {
    std::vector<PyObject*> row(static_cast<size_t>(K));
    for (Py_ssize_t k = 0; k < K; ++k) row[k] = coeffs.at(i, k);
    std::vector<py::object> values = converted(row);
    for (Py_ssize_t j = 0; j < n; ++j) {
      py::object column = var_lists.make(K, [&](Py_ssize_t k) { return vars.at(k, j); });
      slots.set(i * n + j, lin::from_lists(0.0, coefficient_list(values), std::move(column)));
    }
  }
  return make_full(a.raw(0), std::move(out));
}

RV_MEMBER(mlinexpr_internal_from_matmul_left_ndarray, "MLinExpr._from_matmul_left_ndarray", "(cls, x, A)", nullptr) {
  PyObject* x = a.raw(1);
  PyObject* A = a.raw(2);
  VarGrid vars = var_grid(x, true);
  EntryGrid coeffs = entry_grid(A, false);
  py::object out = product_cells(A, x, true);
  CellSlots slots(out.ptr());
  VarLists var_lists;
  CollectionPause pause;
  const Py_ssize_t K = coeffs.rows, n = coeffs.cols;
  // Column j is converted when its first cell is built.
  std::vector<std::optional<std::vector<py::object>>> columns(static_cast<size_t>(n));
  for (Py_ssize_t i = 0; i < vars.rows; ++i) {
    for (Py_ssize_t j = 0; j < n; ++j) {
      auto& values = columns[static_cast<size_t>(j)];
      if (!values) {
        std::vector<PyObject*> column(static_cast<size_t>(K));
        for (Py_ssize_t k = 0; k < K; ++k) column[k] = coeffs.at(k, j);
        values = converted(column);
      }
      py::object row = var_lists.make(K, [&](Py_ssize_t k) { return vars.at(i, k); });
      slots.set(i * n + j, lin::from_lists(0.0, coefficient_list(*values), std::move(row)));
    }
  }
  return make_full(a.raw(0), std::move(out));
}

// The stored values of one compressed row or column, once, as floats,
// refused as the LinExpr constructor refuses them; their indices checked
// against the extent of x they select.
std::vector<py::object> stored_values(const CsrView& M, long long begin, long long end,
                                      Py_ssize_t bound) {
  std::vector<py::object> values;
  values.reserve(static_cast<size_t>(end - begin));
  bool finite = true;
  for (long long k = begin; k < end; ++k) {
    long long index = M.indices[k];
    if (index < 0 || index >= bound) raise(PyExc_IndexError, "sparse matrix index out of range");
    double v = M.data.data()[k];
    finite = finite && is_finite(v);
    values.push_back(new_float(v));
  }
  if (!finite) raise_invalid_argument("Coefficient is Nan or Inf");
  return values;
}

py::object compressed(PyObject* A, const char* format) {
  refuse_malformed_sparse(A);  // scipy's conversion writes through its indices
  py::object sp = sparse_module();
  py::object np = numpy_module();
  return sp.attr(format)(py::handle(A), py::arg("dtype") = np.attr("float64"), py::arg("copy") = false);
}

RV_MEMBER(mlinexpr_internal_from_matmul_right_spmatrix, "MLinExpr._from_matmul_right_spmatrix", "(cls, A, x)", nullptr) {
  PyObject* x = a.raw(2);
  py::object matrix = compressed(a.raw(1), "csr_matrix");
  CsrView M(matrix.ptr());
  VarGrid vars = var_grid(x, false);
  py::object out = product_cells(matrix.ptr(), x, false);
  CellSlots slots(out.ptr());
  VarLists var_lists;
  CollectionPause pause;
  const Py_ssize_t n = vars.cols;
  for (Py_ssize_t i = 0; i < M.rows; ++i) {
    long long begin = M.indptr[i], end = M.indptr[i + 1];
    std::vector<py::object> values = stored_values(M, begin, end, vars.rows);
    for (Py_ssize_t c = 0; c < n; ++c) {
      py::object column = var_lists.make(static_cast<Py_ssize_t>(end - begin), [&](Py_ssize_t k) {
        return vars.at(static_cast<Py_ssize_t>(M.indices[begin + k]), c);
      });
      slots.set(i * n + c, lin::from_lists(0.0, coefficient_list(values), std::move(column)));
    }
  }
  return make_full(mlinexpr_class().ptr(), std::move(out));
}

RV_MEMBER(mlinexpr_internal_from_matmul_left_spmatrix, "MLinExpr._from_matmul_left_spmatrix", "(cls, x, A)", nullptr) {
  PyObject* x = a.raw(1);
  py::object matrix = compressed(a.raw(2), "csc_matrix");
  py::object sorted = attr(matrix.ptr(), RV_STR("has_sorted_indices"));
  if (!PyObject_IsTrue(sorted.ptr())) matrix = matrix.attr("sorted_indices")();
  CsrView M(matrix.ptr());  // compressed columns: the same three arrays
  VarGrid vars = var_grid(x, true);
  py::object out = product_cells(matrix.ptr(), x, true);
  CellSlots slots(out.ptr());
  VarLists var_lists;
  CollectionPause pause;
  const Py_ssize_t n = M.rows;  // columns of A
  for (Py_ssize_t j = 0; j < n; ++j) {
    long long begin = M.indptr[j], end = M.indptr[j + 1];
    std::vector<py::object> values = stored_values(M, begin, end, vars.cols);
    for (Py_ssize_t i = 0; i < vars.rows; ++i) {
      py::object row = var_lists.make(static_cast<Py_ssize_t>(end - begin), [&](Py_ssize_t k) {
        return vars.at(i, static_cast<Py_ssize_t>(M.indices[begin + k]));
      });
      slots.set(i * n + j, lin::from_lists(0.0, coefficient_list(values), std::move(row)));
    }
  }
  return make_full(mlinexpr_class().ptr(), std::move(out));
}

}  // namespace
}  // namespace rv
