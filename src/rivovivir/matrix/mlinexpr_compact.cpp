// The compact affine builder (A @ x, x @ A or a constant alone) and the
// appending of one more block to a compact expression.
#include "matrix/mlinexpr_support.h"

#include "expr/expr_support.h"
#include "matrix/block_merge.h"
#include "matrix/mvar_support.h"
#include "matrix/ndarray.h"
#include "matrix/shapes.h"

namespace rv {
namespace {

py::object attr(PyObject* o, PyObject* name) { return checked(PyObject_GetAttr(o, name)); }

[[noreturn]] void refuse_shape(const char* prefix, PyObject* shape, const char* suffix) {
  py::object text = checked(PyObject_Str(shape));
  raise_format(PyExc_ValueError, "%s%U%s", prefix, text.ptr(), suffix);
}

// The n-by-n diagonal matrix holding A[0, 0]: the product of a single
// coefficient with a row or column of n variables.
py::object diagonal_of_single(PyObject* A, Py_ssize_t n) {
  py::object shape = attr(A, RV_STR("shape"));
  py::object one_by_one = py::make_tuple(1, 1);
  int r = PyObject_RichCompareBool(shape.ptr(), one_by_one.ptr(), Py_EQ);
  check(r);
  if (!r) raise_format(PyExc_ValueError, "a single coefficient is needed here, not a matrix of shape %S", shape.ptr());
  py::object np = numpy_module();
  py::object sp = sparse_module();
  py::object d = np.attr("empty")(n);
  py::object entry = checked(PyObject_GetItem(A, py::make_tuple(0, 0).ptr()));
  d.attr("fill")(entry);
  return sp.attr("spdiags")(d, 0, n, n, py::arg("format") = "csr");
}

// The part of A @ x (x on the right) or x @ A (x on the left).
py::object affine_part(PyObject* A, PyObject* x, bool x_on_left) {
  py::object x_shape = attr(x, RV_STR("shape"));
  if (!allows_compact(x_shape.ptr()))
    refuse_shape(x_on_left ? "Left variable's shape " : "Right variable's shape ", x_shape.ptr(),
                 " is not compact");
  py::object cells = mvar_cells(x);
  py::object flat = cells.attr("reshape")(-1);
  py::object vars = new_mvar(std::move(flat), false);
  py::object matrix;
  if (x_on_left) {
    py::object transposed = attr(A, RV_STR("T"));
    matrix = owned_csr(transposed.ptr());
    matrix.attr("sort_indices")();
  } else {
    matrix = csr_of_dense(A);
    if (!matrix) matrix = owned_csr(A);
  }
  std::vector<Py_ssize_t> extents = shape_of(x);
  // A row of variables on the right, or a column on the left, meets a single
  // coefficient.
  Py_ssize_t spread = 0;
  if (extents.size() == 2) spread = x_on_left ? extents[0] : extents[1];
  if (spread > 1) matrix = diagonal_of_single(matrix.ptr(), spread);
  refuse_nonfinite_coefficients(matrix.ptr());
  return checked(PyTuple_Pack(2, matrix.ptr(), vars.ptr()));
}

RV_MEMBER(mlinexpr_internal_from_compact_affine_expr, "MLinExpr._from_compact_affine_expr", "(cls, x_left=None, A=None, x_right=None, b=None)", nullptr) {
  PyObject* cls = a.raw(0);
  PyObject* x_left = a.raw(1);
  PyObject* A = a.raw(2);
  PyObject* x_right = a.raw(3);
  PyObject* b = a.raw(4);
  py::object np = numpy_module();

  py::object product_shape;  // null: no variable
  if (x_right != Py_None && x_left == Py_None) {
    product_shape = matmul_shape(attr(A, RV_STR("shape")).ptr(), attr(x_right, RV_STR("shape")).ptr(), true);
  } else if (x_left != Py_None && x_right == Py_None) {
    product_shape = matmul_shape(attr(x_left, RV_STR("shape")).ptr(), attr(A, RV_STR("shape")).ptr(), true);
  } else if (x_left == Py_None) {
    if (A != Py_None) raise(PyExc_ValueError, "Matmul expression has no variables");
  } else {
    raise(PyExc_ValueError, "Matmul expression has too many variables");
  }

  py::object constants;
  py::object float64 = np.attr("float64");
  if (!product_shape) {
    py::object value = b == Py_None ? py::int_(0) : borrowed(b);
    constants = np.attr("array")(value, py::arg("copy") = true, py::arg("dtype") = float64);
  } else if (b == Py_None) {
    constants = np.attr("zeros")(product_shape, py::arg("dtype") = float64);
  } else {
    constants = np.attr("array")(py::handle(b), py::arg("copy") = true, py::arg("dtype") = float64);
    py::object b_shape = attr(constants.ptr(), RV_STR("shape"));
    PyObject* shapes[] = {product_shape.ptr(), b_shape.ptr()};
    py::object total = broadcast_shapes(shapes, 2);
    if (!allows_compact(total.ptr())) refuse_shape("Compact state cannot have shape ", total.ptr(), "");
    constants = np.attr("broadcast_to")(constants, total).attr("copy")();
  }

  py::object parts = checked(PyList_New(0));
  if (product_shape) {
    py::object part = x_right != Py_None ? affine_part(A, x_right, false) : affine_part(A, x_left, true);
    // An expression without cells holds no part.
    py::object size = attr(constants.ptr(), RV_STR("size"));
    if (PyObject_IsTrue(size.ptr())) check(PyList_Append(parts.ptr(), part.ptr()));
  }
  return make_compact(cls, std::move(parts), std::move(constants));
}

RV_MEMBER(mlinexpr_internal_add_matmul_part, "MLinExpr._add_matmul_part", "(self, A, x)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* A = a.raw(1);
  PyObject* x = a.raw(2);
  check_part_shape(A, x, expr_size(self));
  // An expression without cells takes no part; every part owns a float64
  // copy of its matrix.
  py::object matrix = owned_csr(A);
  refuse_nonfinite_coefficients(matrix.ptr());
  append_part(self, std::move(matrix), borrowed(x));
  return py::none();
}

}  // namespace
}  // namespace rv
