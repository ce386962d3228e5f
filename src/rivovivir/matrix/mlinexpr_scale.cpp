// MLinExpr scaled in place (*= by a number, an array or a sparse matrix)
// and divided by constants (/ and /= multiply by the reciprocal). Every
// factor is checked (finite, shape, type) before anything changes.
#include "matrix/mlinexpr_support.h"

#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "matrix/mlinexpr_iadd.h"
#include "matrix/ndarray.h"

namespace rv {
namespace {

[[noreturn]] void refuse_compact_multiplier() { raise_invalid_argument("Multiplier is infinite or NaN"); }
[[noreturn]] void refuse_full_multiplier() { raise_invalid_argument("Multiplier is Nan or Inf"); }

// The stored values of a block's matrix as a writable float64 buffer
// (replaced by a contiguous copy first when they are not one).
py::object writable_values(PyObject* A) {
  // numpy keeps writability and contiguity in flags and the element type in dtype. All three must
  // fit, because callers open the result as a writable, C-contiguous float64 buffer.
  py::object data = checked(PyObject_GetAttr(A, RV_STR("data")));
  py::object np = numpy_module();
  py::object flags = checked(PyObject_GetAttr(data.ptr(), RV_STR("flags")));
  py::object writeable = checked(PyObject_GetAttr(flags.ptr(), RV_STR("writeable")));
  py::object contiguous = checked(PyObject_GetItem(flags.ptr(), RV_STR("C_CONTIGUOUS")));
  py::object dtype = checked(PyObject_GetAttr(data.ptr(), RV_STR("dtype")));
  py::object f64 = np.attr("dtype")(np.attr("float64"));
  int same = PyObject_RichCompareBool(dtype.ptr(), f64.ptr(), Py_EQ);
  check(same);
  if (!same || !PyObject_IsTrue(writeable.ptr()) || !PyObject_IsTrue(contiguous.ptr())) {
    data = np.attr("array")(data, py::arg("dtype") = np.attr("float64"));
    // The copy is stored back on A, so that what the caller writes into the returned array lands
    // in the matrix. Without this step the scaling would be lost with the temporary copy.
    check(PyObject_SetAttr(A, RV_STR("data"), data.ptr()));
  }
  return data;
}

// Multiplies the stored values and leaves the sparsity pattern alone. Places that are not stored
// stay zero, which is right for a finite factor, so callers check the factor first.
void scale_values(PyObject* A, double factor) {
  py::object data = writable_values(A);
  DoubleArray values(data.ptr(), true);
  for (Py_ssize_t k = 0; k < values.size(); ++k) values.data()[k] *= factor;
}

RV_MEMBER(mlinexpr_internal_imul_compact_scalar, "MLinExpr._imul_compact_scalar", "(self, value)", nullptr) {
  PyObject* self = a.raw(0);
  double factor = to_double(a.raw(1));
  // A factor of 1 returns before anything is merged or written, so the list of parts stays as it
  // was.
  if (factor == 1.0) return borrowed(self);
  if (!is_finite(factor)) refuse_compact_multiplier();
  py::object b = expr_const(self);
  // Scaling A @ x + b by f means scaling b here and A below: 2x + 3 times 4 becomes 8x + 12. The
  // operator may return an object other than b, so its result is put back in _const.
  py::object scaled = checked(PyNumber_InPlaceMultiply(b.ptr(), new_float(factor).ptr()));
  check(PyObject_SetAttr(self, RV_STR("_const"), scaled.ptr()));
  // Several parts are first merged into one matrix, so a single pass reaches each term. Without
  // parts block.A is null and the constants were the whole expression.
  Block block = merged_block(self);
  if (block.A) scale_values(block.A.ptr(), factor);
  return borrowed(self);
}

RV_MEMBER(mlinexpr_internal_imul_compact_ndarray, "MLinExpr._imul_compact_ndarray", "(self, arr)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* arr = a.raw(1);
  py::object np = numpy_module();
  py::object finite = np.attr("isfinite")(py::handle(arr)).attr("all")();
  if (!PyObject_IsTrue(finite.ptr())) refuse_compact_multiplier();
  // numpy's in-place product, made on a copy of b: its refusals (a shape
  // that would grow, a type that does not fit float64) change nothing.
  py::object b = expr_const(self);
  py::object scaled = call_method(b.ptr(), RV_STR("copy"));
  scaled = checked(PyNumber_InPlaceMultiply(scaled.ptr(), arr));
  py::object size = checked(PyObject_GetAttr(arr, RV_STR("size")));
  Py_ssize_t n = PyLong_AsSsize_t(size.ptr());
  if (n == -1 && PyErr_Occurred()) throw PythonError{};
  Py_ssize_t m = expr_size(self);
  // numpy's product kept the shape: one factor, one per cell, or an
  // expression without cells, which any broadcasting array leaves empty.
  if (n != 1 && n != m && m != 0)
    raise_format(PyExc_ValueError, "%zd factors do not fit the %zd cells of the expression", n, m);
  Block block = merged_block(self);
  if (block.A) {
    if (n == 1) {
      // item() takes the one number out of an array of one element whatever its number of
      // dimensions, for instance shape (1,) or (1, 1).
      scale_values(block.A.ptr(), to_double(call_method(arr, RV_STR("item")).ptr()));
    } else {
      // The factors are flattened in C order, the order in which the rows of the matrix follow the
      // cells.
      py::object flat = contiguous_doubles(arr).attr("reshape")(-1);
      DoubleArray factors(flat.ptr());
      // This may give the matrix a new data array, so it has to run before the views below are
      // opened on it.
      py::object data = writable_values(block.A.ptr());
      CsrView layout(block.A.ptr());  // row pointers checked against the values
      check_block_rows(layout.rows, m);
      DoubleArray values(data.ptr(), true);
      // Row i holds the terms of cell i and takes factor i. With row pointers 0, 2, 3 and factors
      // 2 and 10, values 0 and 1 are doubled and value 2 is multiplied by 10.
      for (Py_ssize_t i = 0; i < layout.rows && i < factors.size(); ++i)
        for (long long k = layout.indptr[i]; k < layout.indptr[i + 1]; ++k)
          values.data()[k] *= factors.data()[i];
    }
  }
  // The constants come last, after the steps that can refuse the factors. copyto writes into the
  // existing array, so b keeps its identity.
  checked(PyObject_CallMethodObjArgs(np.ptr(), RV_STR("copyto"), b.ptr(), scaled.ptr(), nullptr));
  return borrowed(self);
}

RV_MEMBER(mlinexpr_internal_imul_compact_spmatrix, "MLinExpr._imul_compact_spmatrix", "(self, spmat)", nullptr) {
  // Places the sparse matrix does not store become factors of 0 in the dense array, so the cells
  // at those places are scaled to zero.
  py::object dense = call_method(a.raw(1), RV_STR("toarray"));
  return call_method(a.raw(0), RV_STR("_imul_compact_ndarray"), dense.ptr());
}

RV_MEMBER(mlinexpr_internal_imul_full_spmatrix, "MLinExpr._imul_full_spmatrix", "(self, spmat)", nullptr) {
  py::object dense = call_method(a.raw(1), RV_STR("toarray"));
  return call_method(a.raw(0), RV_STR("_imul_ndarray"), dense.ptr());
}

RV_MEMBER(mlinexpr_internal_imul_scalar, "MLinExpr._imul_scalar", "(self, other)", nullptr) {
  PyObject* self = a.raw(0);
  double factor = PyFloat_AsDouble(a.raw(1));
  // -1.0 is both a valid factor and the error mark of PyFloat_AsDouble, so the pending exception
  // tells the two apart.
  if (factor == -1.0 && PyErr_Occurred()) throw PythonError{};
  if (factor == 1.0) return borrowed(self);
  if (!is_finite(factor)) refuse_full_multiplier();
  py::object cells = expr_cells(self);
  py::object multiplier = new_float(factor);
  // linexpr_cells checks the whole array before the loop starts, so a cell of a wrong type is
  // reported before the first one is multiplied.
  for (py::object& cell : linexpr_cells(cells.ptr(), "_mul")) lin::mul(cell.ptr(), multiplier.ptr());
  return borrowed(self);
}

RV_MEMBER(mlinexpr_internal_imul_ndarray, "MLinExpr._imul_ndarray", "(self, other)", nullptr) {
  PyObject* self = a.raw(0);
  py::object np = numpy_module();
  // Safe casting takes integers and booleans but refuses complex or object arrays with a
  // TypeError.
  py::object values = np.attr("asarray")(py::handle(a.raw(1)))
                          .attr("astype")(np.attr("float64"), py::arg("casting") = "safe");
  py::object shape = expr_shape(self);
  // The factors are spread to the expression's shape, so that factor i belongs to cell i: three
  // factors on a (2, 3) expression become six, the row repeated.
  py::object spread = contiguous_doubles(broadcast_into(values.ptr(), shape.ptr()).ptr());
  DoubleArray factors(spread.ptr());
  // The factors are all tested before the first cell is multiplied, so a NaN at the end leaves the
  // cells unchanged.
  for (Py_ssize_t i = 0; i < factors.size(); ++i)
    if (!is_finite(factors.data()[i])) refuse_full_multiplier();
  py::object cells = expr_cells(self);
  std::vector<py::object> all = linexpr_cells(cells.ptr(), "_mul");
  for (size_t i = 0; i < all.size(); ++i)
    lin::mul(all[i].ptr(), new_float(factors.data()[i]).ptr());
  return borrowed(self);
}

RV_MEMBER(mlinexpr_dunder_imul, "MLinExpr.__imul__", "(self, other)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* other = a.raw(1);
  // Both modules are loaded ahead of the type tests, since is_sparse answers false as long as
  // scipy.sparse is not loaded.
  numpy_module();
  sparse_module();
  if (compact_route(self)) {
    if (is_ndarray(other)) return call_method(self, RV_STR("_imul_compact_ndarray"), other);
    if (is_sparse(other)) return call_method(self, RV_STR("_imul_compact_spmatrix"), other);
    if (is_number_operand(other))
      return call_method(self, RV_STR("_imul_compact_scalar"), to_float_object(other).ptr());
    return not_implemented_value();
  }
  // A compact expression also gets here when the class does not keep compact layouts. It is turned
  // into cells first, because the writers below work on _learr.
  convert_to_full(self);
  if (is_ndarray(other)) return call_method(self, RV_STR("_imul_ndarray"), other);
  if (is_sparse(other)) return call_method(self, RV_STR("_imul_full_spmatrix"), other);
  if (is_number_operand(other)) return call_method(self, RV_STR("_imul_scalar"), other);
  return not_implemented_value();
}

// --- division ---------------------------------------------------------------------

// The reciprocal of a constant divisor, or null for another operand.
py::object reciprocal(PyObject* divisor) {
  numpy_module();
  sparse_module();
  py::object one = new_float(1.0);
  // A zero in the divisor becomes an infinity here rather than an exception, and for /= the
  // in-place product then refuses it as a multiplier.
  if (is_ndarray(divisor)) return checked(PyNumber_TrueDivide(one.ptr(), divisor));
  if (is_sparse(divisor)) {
    py::object dense = call_method(divisor, RV_STR("toarray"));
    // Places that are not stored are zeros in the dense array and so become infinities as well.
    return checked(PyNumber_TrueDivide(one.ptr(), dense.ptr()));
  }
  if (is_number_operand(divisor)) {
    // A plain zero raises as Python's float division does. A tiny divisor such as 1e-310 passes
    // this test, but its reciprocal overflows to infinity, which the in-place product refuses.
    double d = to_double(divisor);
    if (d == 0.0) raise(PyExc_ZeroDivisionError, "float division by zero");
    return new_float(1.0 / d);
  }
  return py::object();
}

RV_MEMBER(mlinexpr_dunder_truediv, "MLinExpr.__truediv__", "(self, other)", nullptr) {
  py::object r = reciprocal(a.raw(1));
  // NotImplemented lets Python try the other operand's reflected method before it raises a
  // TypeError.
  if (!r) return not_implemented_value();
  return checked(PyNumber_Multiply(a.raw(0), r.ptr()));
}

RV_MEMBER(mlinexpr_dunder_itruediv, "MLinExpr.__itruediv__", "(self, other)", nullptr) {
  py::object r = reciprocal(a.raw(1));
  if (!r) return not_implemented_value();
  return checked(PyNumber_InPlaceMultiply(a.raw(0), r.ptr()));
}

}  // namespace
}  // namespace rv
