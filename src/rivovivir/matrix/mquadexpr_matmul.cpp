// MQuadExpr matrix products with numpy arrays and scipy sparse matrices on
// either side. A product that keeps one cell (or none) of a compact
// expression scales its sparse part; every other product runs on the
// QuadExpr cells.
#include "matrix/mquadexpr_support.h"

#include "expr/expr_support.h"
#include "expr/quadexpr_api.h"
#include "matrix/shapes.h"

namespace rv {
namespace mq {
namespace {

py::object attr(PyObject* o, PyObject* name) { return checked(PyObject_GetAttr(o, name)); }

bool matrix_operand(PyObject* o) { return is_ndarray(o) || is_sparse(o); }

// self._ndle @ other, or other @ self._ndle when `reflected` (through
// MLinExpr's reflected product, which a sparse matrix on the left would
// otherwise have to defer to).
py::object linear_product(PyObject* self, PyObject* other, bool reflected) {
  py::object ndle = linear_part(self);
  if (!reflected) return checked(PyNumber_MatrixMultiply(ndle.ptr(), other));
  py::object result = call_method(ndle.ptr(), RV_STR("__rmatmul__"), other);
  if (result.ptr() != Py_NotImplemented) return result;
  return checked(PyNumber_MatrixMultiply(other, ndle.ptr()));
}

Py_ssize_t extent(const std::vector<Py_ssize_t>& shape, bool last) {
  return last ? shape.back() : shape.front();
}

// One operand of a product as a matrix of rows x columns, a vector taken
// as a row on the left and as a column on the right.
struct Grid {
  Py_ssize_t rows, cols;
};
Grid grid(const std::vector<Py_ssize_t>& shape, bool left) {
  if (shape.size() == 2) return {shape[0], shape[1]};
  return left ? Grid{1, shape[0]} : Grid{shape[0], 1};
}

[[noreturn]] void refuse_unaligned() {
  raise(PyExc_ValueError, "the operands of an MQuadExpr matrix product do not line up");
}

// The cells of `left @ right` with one operand an array of QuadExpr cells
// and the other numbers: each a new QuadExpr, the sum over the inner
// index of the cell times the number, in the order of the inner index.
py::object cell_product(PyObject* cells_arr, PyObject* numbers, bool cells_left, PyObject* shape) {
  std::vector<py::object> qe = quad_cells(cells_arr);
  py::object flat = contiguous_doubles(numbers);
  DoubleArray values(flat.ptr());
  std::vector<Py_ssize_t> cells_shape = shape_of(cells_arr), numbers_shape = shape_of(numbers);
  auto matrix_like = [](const std::vector<Py_ssize_t>& s) { return s.size() == 1 || s.size() == 2; };
  if (!matrix_like(cells_shape) || !matrix_like(numbers_shape)) refuse_unaligned();
  Grid gq = grid(cells_shape, cells_left);
  Grid gn = grid(numbers_shape, !cells_left);
  Grid left = cells_left ? gq : gn, right = cells_left ? gn : gq;
  py::object out = empty_array(shape, "object");
  CellSlots slots(out.ptr());
  // Every index below is read from these extents: they must agree with
  // the arrays they index.
  if (left.cols != right.rows || static_cast<Py_ssize_t>(qe.size()) != gq.rows * gq.cols ||
      values.size() != gn.rows * gn.cols || slots.size() != left.rows * right.cols)
    refuse_unaligned();
  CollectionPause pause;
  for (Py_ssize_t i = 0; i < left.rows; ++i) {
    for (Py_ssize_t j = 0; j < right.cols; ++j) {
      py::object sum = empty_quad();
      for (Py_ssize_t k = 0; k < left.cols; ++k) {
        Py_ssize_t at_left = i * left.cols + k, at_right = k * right.cols + j;
        PyObject* cell = qe[static_cast<size_t>(cells_left ? at_left : at_right)].ptr();
        py::object factor = new_float(values.data()[cells_left ? at_right : at_left]);
        quad::add(sum.ptr(), cell, factor.ptr());
      }
      slots.set(i * right.cols + j, std::move(sum));
    }
  }
  return out;
}

py::object matmul_full(PyObject* self, PyObject* other, bool reflected) {
  py::object own_shape = shape(self);
  py::object other_shape = attr(other, RV_STR("shape"));
  PyObject* left_shape = reflected ? other_shape.ptr() : own_shape.ptr();
  PyObject* right_shape = reflected ? own_shape.ptr() : other_shape.ptr();
  py::object result_shape = matmul_shape(left_shape, right_shape, true);
  std::vector<Py_ssize_t> result = extents_of(result_shape.ptr());
  bool empty = extent(extents_of(left_shape), true) == 0 || extent(extents_of(right_shape), false) == 0;
  for (Py_ssize_t d : result) empty = empty || d == 0;
  if (empty) return zeros(cls().ptr(), result_shape.ptr());
  py::object ndle = linear_product(self, other, reflected);
  py::object numbers = is_sparse(other) ? call_method(other, RV_STR("toarray")) : borrowed(other);
  numbers = contiguous_doubles(numbers.ptr());
  {
    DoubleArray factors(numbers.ptr());
    check_factors(self, factors.data(), factors.size());
  }
  py::object out = cell_product(cells(self).ptr(), numbers.ptr(), !reflected, result_shape.ptr());
  py::object product = make_full(cls().ptr(), std::move(out), std::move(ndle));
  call_method(product.ptr(), RV_STR("_normalize"));
  return product;
}

py::object matmul_compact(PyObject* self, PyObject* other, bool reflected) {
  py::object ndle = linear_product(self, other, reflected);
  py::object shape = attr(ndle.ptr(), RV_STR("shape"));
  if (!allows_compact(shape.ptr())) {
    convert_to_full(self);
    return matmul_full(self, other, reflected);
  }
  py::object numbers = is_sparse(other) ? call_method(other, RV_STR("toarray")) : borrowed(other);
  py::object quadparts = checked(PyList_New(0));
  // An operand without elements leaves no part to scale: the product has
  // no cell or sums over an empty inner extent.
  if (expr_size(numbers.ptr()) > 0) {
    py::object item = call_method(numbers.ptr(), RV_STR("item"));
    double c = to_double(item.ptr());
    check_factors(self, &c, 1);
    quadparts = copy_parts(self);
    if (PyList_GET_SIZE(quadparts.ptr()) > 0) {
      Part p = unpack_part(PyList_GET_ITEM(quadparts.ptr(), 0));
      py::object data = attr(p.Q.ptr(), RV_STR("data"));
      py::object factor = new_float(c);
      checked(PyNumber_InPlaceMultiply(data.ptr(), factor.ptr()));
    }
  }
  return make_compact(cls().ptr(), std::move(quadparts), std::move(ndle));
}

py::object matmul(PyObject* self, PyObject* other, bool reflected) {
  numpy_module();
  sparse_module();
  if (compact_route(self)) {
    if (!matrix_operand(other)) return not_implemented_value();
    return matmul_compact(self, other, reflected);
  }
  convert_to_full(self);
  if (!matrix_operand(other)) return not_implemented_value();
  return matmul_full(self, other, reflected);
}

RV_MEMBER(mquadexpr_dunder_matmul, "MQuadExpr.__matmul__", "(self, other)", nullptr) {
  return matmul(a.raw(0), a.raw(1), false);
}

RV_MEMBER(mquadexpr_dunder_rmatmul, "MQuadExpr.__rmatmul__", "(self, other)", nullptr) {
  return matmul(a.raw(0), a.raw(1), true);
}

RV_MEMBER(mquadexpr_internal_matmul_compact_ndarray_or_spmatrix,
          "MQuadExpr._matmul_compact_ndarray_or_spmatrix", "(self, other)", nullptr) {
  return matmul_compact(a.raw(0), a.raw(1), false);
}

RV_MEMBER(mquadexpr_internal_matmul_full_ndarray_or_spmatrix,
          "MQuadExpr._matmul_full_ndarray_or_spmatrix", "(self, other)", nullptr) {
  return matmul_full(a.raw(0), a.raw(1), false);
}

RV_MEMBER(mquadexpr_internal_rmatmul_compact_ndarray_or_spmatrix,
          "MQuadExpr._rmatmul_compact_ndarray_or_spmatrix", "(self, other)", nullptr) {
  return matmul_compact(a.raw(0), a.raw(1), true);
}

RV_MEMBER(mquadexpr_internal_rmatmul_full_ndarray_or_spmatrix,
          "MQuadExpr._rmatmul_full_ndarray_or_spmatrix", "(self, other)", nullptr) {
  return matmul_full(a.raw(0), a.raw(1), true);
}

}  // namespace
}  // namespace mq
}  // namespace rv
