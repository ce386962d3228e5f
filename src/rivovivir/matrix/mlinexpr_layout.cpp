// MLinExpr layouts: the constructor and its layout checks, the layout test,
// the zero expressions, the merging of compact blocks, the single block for
// the model builders and the conversion to the full layout.
#include "matrix/mlinexpr_support.h"

#include "expr/expr_support.h"
#include "matrix/mvar_support.h"
#include "matrix/ndarray.h"
#include "matrix/shapes.h"
#include "matrix/unpack.h"

namespace rv {
namespace {

// Sets up the two layouts of a matrix expression and moves between them. The constructor accepts
// either an array of cells or a list of matrix and variable parts with a constant array, and
// stores None for the layout not used. Zero expressions choose their layout by class and shape.
// The remaining methods report the layout, merge the parts into one block, or give the full form,
// either in self or as a result.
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

// Any width of integer passes, signed or not, so both int32 and int64 index arrays are accepted;
// floats and booleans are not.
bool integer_dtype(PyObject* np, PyObject* arr) {
  py::object dtype = checked(PyObject_GetAttr(arr, RV_STR("dtype")));
  py::object integer = checked(PyObject_GetAttr(np, RV_STR("integer")));
  py::object answer = checked(PyObject_CallMethodObjArgs(np, RV_STR("issubdtype"), dtype.ptr(),
                                                         integer.ptr(), nullptr));
  int r = PyObject_IsTrue(answer.ptr());
  check(r);
  return r == 1;
}

// The checks of one compact part (A, x): the kinds, then the shapes.
void check_part(PyObject* part) {
  auto [A, x] = unpack_pair(part);
  py::object np = numpy_module();
  py::object sp = sparse_module();
  py::object csr = checked(PyObject_GetAttr(sp.ptr(), RV_STR("csr_matrix")));
  // Subclasses of csr_matrix pass, but other sparse formats are refused and not converted, so
  // callers must convert first.
  int r = PyObject_IsInstance(A.ptr(), csr.ptr());
  check(r);
  if (!r)
    raise_format(PyExc_TypeError, "a matmul part's matrix must be a scipy.sparse csr_matrix, not %.200s",
                 Py_TYPE(A.ptr())->tp_name);
  py::object data = checked(PyObject_GetAttr(A.ptr(), RV_STR("data")));
  py::object dtype = checked(PyObject_GetAttr(data.ptr(), RV_STR("dtype")));
  py::object f64 = np.attr("dtype")(np.attr("float64"));
  // The dtype must match exactly: a float32 or integer matrix is refused here even though its
  // values would fit.
  r = PyObject_RichCompareBool(dtype.ptr(), f64.ptr(), Py_EQ);
  check(r);
  if (!r) raise(PyExc_TypeError, "a matmul part's matrix must hold float64 values");
  py::object indptr = checked(PyObject_GetAttr(A.ptr(), RV_STR("indptr")));
  py::object indices = checked(PyObject_GetAttr(A.ptr(), RV_STR("indices")));
  if (!integer_dtype(np.ptr(), indptr.ptr()) || !integer_dtype(np.ptr(), indices.ptr()))
    raise(PyExc_TypeError, "a matmul part's matrix must have integer indices");
  if (!is_mvar(x.ptr()))
    raise_format(PyExc_TypeError, "a matmul part's variables must be an MVar, not %.200s", Py_TYPE(x.ptr())->tp_name);
  // Only the part is known here, so -1 is passed where _add_matmul_part gives the number of cells.
  check_part_shape(A.ptr(), x.ptr(), -1);
}

RV_MEMBER(mlinexpr_dunder_init, "MLinExpr.__init__", "(self, wraponly=None, matmulparts=None, b=None)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* wraponly = a.raw(1);
  PyObject* parts = a.raw(2);
  PyObject* b = a.raw(3);
  if (wraponly != Py_None) {
    if (parts != Py_None || b != Py_None)
      raise(PyExc_TypeError, "MLinExpr() takes wraponly, or matmulparts and b, not both");
    // Only the container is checked. What the cells hold is tested by the methods that walk them.
    if (!is_ndarray(wraponly))
      raise_format(PyExc_TypeError, "the cells of an MLinExpr must be a numpy ndarray, not %.200s",
                   Py_TYPE(wraponly)->tp_name);
    set_layout(self, wraponly, Py_None, Py_None);
    return py::none();
  }
  // Both are needed even for a constant expression, which passes an empty list of parts and not
  // None.
  if (parts == Py_None || b == Py_None) raise(PyExc_TypeError, "MLinExpr() needs wraponly, or matmulparts and b");
  if (!is_ndarray(b))
    raise_format(PyExc_TypeError, "the constants of an MLinExpr must be a numpy ndarray, not %.200s",
                 Py_TYPE(b)->tp_name);
  py::object size = checked(PyObject_GetAttr(b, RV_STR("size")));
  int has_cells = PyObject_IsTrue(size.ptr());
  check(has_cells);
  // Asking for the length refuses a generator, which the loop below would use up before it could
  // be stored.
  Py_ssize_t count = PyObject_Length(parts);
  if (count < 0) throw PythonError{};
  // Constants of shape (0,) are accepted with an empty list and refused with even one part.
  if (!has_cells && count > 0) raise(PyExc_ValueError, "an MLinExpr without cells holds no matmul part");
  py::object it = checked(PyObject_GetIter(parts));
  // PyIter_Next gives a new reference, which `part` takes over. It returns null both at the end
  // and on an error, hence the test after the loop.
  while (PyObject* raw = PyIter_Next(it.ptr())) {
    py::object part = py::reinterpret_steal<py::object>(raw);
    check_part(part.ptr());
  }
  if (PyErr_Occurred()) throw PythonError{};
  // Fields are set only after every part has passed, so a refused argument leaves self as it was.
  set_layout(self, Py_None, parts, b);
  return py::none();
}

RV_MEMBER(mlinexpr_internal_is_compact, "MLinExpr._is_compact", "(self)", nullptr) {
  return py::bool_(is_compact(a.raw(0)));
}

// There is no self here: the first argument is the shape.
RV_MEMBER(mlinexpr_internal_allows_compact, "MLinExpr._allows_compact", "(shape)", nullptr) {
  return py::bool_(allows_compact(a.raw(0)));
}

RV_MEMBER(mlinexpr_zeros, "MLinExpr.zeros", "(cls, shape)", kDoc_zeros) {
  PyObject* cls = a.raw(0);
  PyObject* shapes[] = {a.raw(1)};
  // Passing a single shape through broadcasting brings an int into tuple form: 3 becomes (3,).
  py::object shape = broadcast_shapes(shapes, 1);
  if (keeps_compact(cls) && allows_compact(shape.ptr())) {
    py::object np = numpy_module();
    // A compact zero is an empty part list with zero constants, so no LinExpr is created.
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
  if (!is_compact(self)) raise(PyExc_ValueError, "only a compact MLinExpr has a single block");
  Block block = merged_block(self);
  // A pure constant has no block, so the tuple is (None, None, b) and callers must test for None.
  py::object A = block.A ? block.A : py::none();
  py::object x = block.x ? block.x : py::none();
  // Unlike getConstant, this makes no copy of b, so writing into it would reach the expression.
  py::object b = expr_const(self);
  return checked(PyTuple_Pack(3, A.ptr(), x.ptr(), b.ptr()));
}

RV_MEMBER(mlinexpr_internal_convert_to_full, "MLinExpr._convert_to_full", "(self)", nullptr) {
  convert_to_full(a.raw(0));
  return py::none();
}

// Returns the full form as a result, where _convert_to_full changes self and returns None.
RV_MEMBER(mlinexpr_internal_to_full, "MLinExpr._to_full", "(self)", nullptr) {
  return to_full(a.raw(0));
}

}  // namespace
}  // namespace rv
