// MLinExpr layouts: the constructor and its invariants, the layout test,
// the zero expressions, the merging of compact blocks, the single block for
// the model builders and the conversion to the full layout.
#include "matrix/mlinexpr_support.h"

#include "expr/expr_support.h"
#include "matrix/invariant.h"
#include "matrix/mvar_support.h"
#include "matrix/ndarray.h"
#include "matrix/shapes.h"
#include "matrix/unpack.h"

namespace rv {
namespace {

const char* const kDoc_zeros =
    "\n"
    "        ROUTINE:\n"
    "          zeros(shape)\n"
    "\n"
    "        PURPOSE:\n"
    "          Create an all-zero MLinExpr of the given shape.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          shape (int, or tuple of ints): The shape of the expression.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          An MLinExpr object whose elements are all zero.\n"
    "\n"
    "        EXAMPLE:\n"
    "          mle = pm.MLinExpr.zeros(3)\n"
    "          x = model.addMVar(3)\n"
    "          mle += 2 * x\n"
    "        ";

// `first, second = pair` as the interpreter unpacks it.
std::pair<py::object, py::object> unpack_pair(PyObject* pair) {
  std::vector<py::object> items = unpack_items(pair, 2);
  return {std::move(items[0]), std::move(items[1])};
}

bool integer_dtype(PyObject* np, PyObject* arr) {
  py::object dtype = checked(PyObject_GetAttr(arr, RV_STR("dtype")));
  py::object integer = checked(PyObject_GetAttr(np, RV_STR("integer")));
  py::object answer = checked(PyObject_CallMethodObjArgs(np, RV_STR("issubdtype"), dtype.ptr(),
                                                         integer.ptr(), nullptr));
  int r = PyObject_IsTrue(answer.ptr());
  check(r);
  return r == 1;
}

// The invariants of one compact part (A, x).
void check_part(PyObject* part) {
  auto [A, x] = unpack_pair(part);
  bool checking = !assertions_disabled();
  py::object np = numpy_module();
  if (checking) {
    py::object sp = sparse_module();
    py::object csr = checked(PyObject_GetAttr(sp.ptr(), RV_STR("csr_matrix")));
    int r = PyObject_IsInstance(A.ptr(), csr.ptr());
    check(r);
    check_invariant(r == 1);
    py::object data = checked(PyObject_GetAttr(A.ptr(), RV_STR("data")));
    py::object dtype = checked(PyObject_GetAttr(data.ptr(), RV_STR("dtype")));
    py::object f64 = np.attr("dtype")(np.attr("float64"));
    r = PyObject_RichCompareBool(dtype.ptr(), f64.ptr(), Py_EQ);
    check(r);
    check_invariant(r == 1);
    py::object indptr = checked(PyObject_GetAttr(A.ptr(), RV_STR("indptr")));
    check_invariant(integer_dtype(np.ptr(), indptr.ptr()));
    py::object indices = checked(PyObject_GetAttr(A.ptr(), RV_STR("indices")));
    check_invariant(integer_dtype(np.ptr(), indices.ptr()));
  }
  py::object shape = checked(PyObject_GetAttr(A.ptr(), RV_STR("shape")));
  auto [rows, n] = unpack_pair(shape.ptr());
  if (!checking) return;
  check_invariant(is_mvar(x.ptr()));
  py::object x_shape = checked(PyObject_GetAttr(x.ptr(), RV_STR("shape")));
  py::object expected = checked(PyTuple_Pack(1, n.ptr()));
  int same = PyObject_RichCompareBool(x_shape.ptr(), expected.ptr(), Py_EQ);
  check(same);
  check_invariant(same == 1);
}

RV_MEMBER(mlinexpr_dunder_init, "MLinExpr.__init__", "(self, wraponly=None, matmulparts=None, b=None)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* wraponly = a.raw(1);
  PyObject* parts = a.raw(2);
  PyObject* b = a.raw(3);
  if (wraponly != Py_None) {
    check_invariant(parts == Py_None);
    check_invariant(b == Py_None);
    check_invariant(is_ndarray(wraponly));
    set_layout(self, wraponly, Py_None, Py_None);
    return py::none();
  }
  check_invariant(parts != Py_None);
  check_invariant(b != Py_None);
  check_invariant(is_ndarray(b));
  if (!assertions_disabled()) {
    py::object size = checked(PyObject_GetAttr(b, RV_STR("size")));
    int has_cells = PyObject_IsTrue(size.ptr());
    check(has_cells);
    Py_ssize_t count = PyObject_Length(parts);
    if (count < 0) throw PythonError{};
    check_invariant(has_cells || count == 0);
  }
  py::object it = checked(PyObject_GetIter(parts));
  while (PyObject* raw = PyIter_Next(it.ptr())) {
    py::object part = py::reinterpret_steal<py::object>(raw);
    check_part(part.ptr());
  }
  if (PyErr_Occurred()) throw PythonError{};
  set_layout(self, Py_None, parts, b);
  return py::none();
}

RV_MEMBER(mlinexpr_internal_is_compact, "MLinExpr._is_compact", "(self)", nullptr) {
  return py::bool_(is_compact(a.raw(0)));
}

RV_MEMBER(mlinexpr_internal_allows_compact, "MLinExpr._allows_compact", "(shape)", nullptr) {
  return py::bool_(allows_compact(a.raw(0)));
}

RV_MEMBER(mlinexpr_zeros, "MLinExpr.zeros", "(cls, shape)", kDoc_zeros) {
  PyObject* cls = a.raw(0);
  PyObject* shapes[] = {a.raw(1)};
  py::object shape = broadcast_shapes(shapes, 1);
  if (keeps_compact(cls) && allows_compact(shape.ptr())) {
    py::object np = numpy_module();
    return make_compact(cls, checked(PyList_New(0)), np.attr("zeros")(shape));
  }
  return checked(PyObject_CallMethodOneArg(cls, RV_STR("_zeros_full"), shape.ptr()));
}

RV_MEMBER(mlinexpr_internal_zeros_full, "MLinExpr._zeros_full", "(cls, shape)", nullptr) {
  return zeros_full(a.raw(0), a.raw(1));
}

RV_MEMBER(mlinexpr_internal_concat_matmulparts, "MLinExpr._concat_matmulparts", "(self)", nullptr) {
  concat_parts(a.raw(0));
  return py::none();
}

RV_MEMBER(mlinexpr_internal_extract_Axb, "MLinExpr._extract_Axb", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  check_invariant(is_compact(self));
  Block block = merged_block(self);
  py::object A = block.A ? block.A : py::none();
  py::object x = block.x ? block.x : py::none();
  py::object b = expr_const(self);
  return checked(PyTuple_Pack(3, A.ptr(), x.ptr(), b.ptr()));
}

RV_MEMBER(mlinexpr_internal_convert_to_full, "MLinExpr._convert_to_full", "(self)", nullptr) {
  convert_to_full(a.raw(0));
  return py::none();
}

RV_MEMBER(mlinexpr_internal_to_full, "MLinExpr._to_full", "(self)", nullptr) {
  return to_full(a.raw(0));
}

}  // namespace
}  // namespace rv
