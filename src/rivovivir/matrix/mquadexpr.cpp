// MQuadExpr: an n-dimensional array of quadratic expressions. The class
// body, the constructor with its layout checks, the shape queries, item,
// the text form and the all-zero expressions.
#include "matrix/mquadexpr_support.h"

#include "expr/expr_support.h"
#include "matrix/array_text.h"
#include "matrix/mvar_support.h"
#include "matrix/unpack.h"
#include "module/registry.h"

namespace rv {
namespace mq {
namespace {

// Defines the MQuadExpr class and the members that build, measure and print it. An expression
// holds its quadratic terms either cell by cell in `_qearr` or as a list of (x, Q, y) blocks in
// `_quadparts`, with the other field None; its linear terms and constants sit in a separate
// MLinExpr. The constructor checks its whole input before it sets a field. Shape, ndim and size
// are answered by the linear part, which exists in both layouts, while item and the text form
// first go to the full layout and then add the linear part to the quadratic cells.
const char* const kMQuadExprDoc =
    "\n"
    "    Matrix quadratic expression handle, acting as an array of QuadExpr objects.\n"
    "    Objects of this class are the result of operations (addition,\n"
    "    multiplication, matrix multiplication) on MVar and MLinExpr objects;\n"
    "    an all-zero expression is created with the class method\n"
    "    MQuadExpr.zeros().\n"
    "\n"
    "    Many concepts, properties and methods of the MQuadExpr class mirror\n"
    "    their equivalents in the ndarray class of NumPy.  For concepts such\n"
    "    as shape, dimensions and broadcasting, please refer to the NumPy\n"
    "    documentation.\n"
    "    ";

// The priority of 100 is above that of numpy's ndarray, so an operator with an ndarray on the left
// gives way and Python tries the reflected method: `A @ expr` arrives at __rmatmul__ instead of
// being spread over the cells by numpy. `_keep_compact` is the class-level switch for the compact
// layout.
const ClassDef kMQuadExprClass{
    "MQuadExpr",
    nullptr,
    {"object"},
    kMQuadExprDoc,
    {
        {Binding::Value, "__array_priority__", "100"},
        {Binding::Value, "_keep_compact", "1"},
        {Binding::Method, "__init__"},
        {Binding::Method, "__repr__"},
        {Binding::Property, "shape"},
        {Binding::Property, "ndim"},
        {Binding::Property, "size"},
        {Binding::Property, "_is_compact"},
        {Binding::Static, "_allows_compact"},
        {Binding::Method, "item"},
        {Binding::Method, "_add_quadpart"},
        {Binding::Method, "_concat_quadparts"},
        {Binding::Method, "_extract_xQy"},
        {Binding::Method, "_extract_quadexpr"},
        {Binding::Method, "_to_full"},
        {Binding::Method, "_convert_to_full"},
        {Binding::ClassMethod, "zeros"},
        {Binding::ClassMethod, "_zeros_full"},
        {Binding::ClassMethod, "_from_mvar_times_mvar"},
        {Binding::ClassMethod, "_from_quad_expr"},
        {Binding::ClassMethod, "_from_quadfun"},
        {Binding::ClassMethod, "_from_quadfun_compact"},
        {Binding::ClassMethod, "_from_quadfun_full"},
        {Binding::ClassMethod, "_from_mlinexpr"},
        {Binding::Method, "__getitem__"},
        {Binding::Method, "__setitem__"},
        {Binding::Method, "_setitem_linear"},
        {Binding::Method, "_setitem_mquadexpr"},
        {Binding::Method, "copy"},
        {Binding::Method, "_copy_compact"},
        {Binding::Method, "_copy_quadparts"},
        {Binding::Method, "_copy_full"},
        {Binding::Method, "_normalize"},
        {Binding::Method, "_flatten"},
        {Binding::Method, "sum"},
        {Binding::Method, "__iadd__"},
        {Binding::Method, "_iadd_compact_mquadexpr"},
        {Binding::Method, "_iadd_full_mquadexpr"},
        {Binding::Method, "__add__"},
        {Binding::Method, "_add_full_mlinexpr"},
        {Binding::Method, "_add_compact_mquadexpr"},
        {Binding::Method, "_add_full_mquadexpr"},
        {Binding::Method, "_add_compact_mlinexpr"},
        {Binding::Method, "__radd__"},
        {Binding::Method, "__sub__"},
        {Binding::Method, "__rsub__"},
        {Binding::Method, "__isub__"},
        {Binding::Method, "__itruediv__"},
        {Binding::Method, "__truediv__"},
        {Binding::Method, "__imul__"},
        {Binding::Method, "_imul_compact_scalar"},
        {Binding::Method, "_imul_compact_ndarray"},
        {Binding::Method, "_imul_full_scalar"},
        {Binding::Method, "_imul_full_ndarray"},
        {Binding::Method, "__mul__"},
        {Binding::Method, "__rmul__"},
        {Binding::Method, "_mul_compact_ndarray"},
        {Binding::Method, "_mul_full_ndarray"},
        {Binding::Method, "__matmul__"},
        {Binding::Method, "_matmul_compact_ndarray_or_spmatrix"},
        {Binding::Method, "_matmul_full_ndarray_or_spmatrix"},
        {Binding::Method, "__rmatmul__"},
        {Binding::Method, "_rmatmul_compact_ndarray_or_spmatrix"},
        {Binding::Method, "_rmatmul_full_ndarray_or_spmatrix"},
        {Binding::Method, "getValue"},
        {Binding::Method, "_getConstant"},
        {Binding::Method, "clear"},
        {Binding::Static, "_clear_quad_array"},
        {Binding::Method, "__le__"},
        {Binding::Method, "__ge__"},
        {Binding::Method, "__eq__"},
        {Binding::Method, "__ne__"},
        {Binding::Method, "__pos__"},
        {Binding::Method, "__neg__"},
    },
};
// Must follow the table, since definition order within a source file is also the order of
// initialization.
const ClassRegistration kRegistration(kMQuadExprClass);

const char* const kDoc_shape =
    "The shape of the expression, as a tuple of ints";

const char* const kDoc_ndim =
    "The number of dimensions of this expression";

const char* const kDoc_size =
    "The number of elements in this expression";

const char* const kDoc_item =
    "\n"
    "        ROUTINE:\n"
    "          item()\n"
    "\n"
    "        PURPOSE:\n"
    "          For an MQuadExpr of size 1, return a copy of its only element\n"
    "          as a QuadExpr object.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          None.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar((2, 2))\n"
    "          mqe = 2 * x**2 + 1\n"
    "          mqe[0, 1]         # a 0-D MQuadExpr\n"
    "          mqe[0, 1].item()  # a copy of the QuadExpr object it holds\n"
    "\n"
    "        NOTES:\n"
    "          Works only for an MQuadExpr of size 1; any other size raises a\n"
    "          ValueError.\n"
    "        ";

const char* const kDoc_zeros =
    "\n"
    "        ROUTINE:\n"
    "          zeros(shape)\n"
    "\n"
    "        PURPOSE:\n"
    "          Construct an all-zero MQuadExpr object of given shape.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          shape: (int, or tuple of ints):  The requested shape.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          An MQuadExpr object, filled with zeros.\n"
    "\n"
    "        EXAMPLE:\n"
    "          mqe = pm.MQuadExpr.zeros(3)\n"
    "          x = model.addMVar(3)\n"
    "          mqe += 2 * x * x\n"
    "        ";


// Compares with `==`, not by identity. The result is -1 when the comparison itself raises;
// check(r) has to come first, or the error would pass as "not equal" with a Python exception still
// pending.
bool same(PyObject* a, PyObject* b) {
  int r = PyObject_RichCompareBool(a, b, Py_EQ);
  check(r);
  return r == 1;
}

// Returns an owning object, so a caller may use `.ptr()` of the temporary within the same full
// expression, but must not keep that pointer beyond it.
py::object attr(PyObject* o, PyObject* name) { return checked(PyObject_GetAttr(o, name)); }

// Follows Python's isinstance, so instances of subclasses pass too; an exact type comparison would
// turn them away.
bool is_instance(PyObject* o, PyObject* cls) {
  int r = PyObject_IsInstance(o, cls);
  check(r);
  return r == 1;
}

// Asks numpy.issubdtype(dtype, numpy.integer), which accepts integers of any width, such as int32
// and int64, and rejects float and bool arrays.
bool integer_dtype(PyObject* np, PyObject* arr) {
  py::object dtype = attr(arr, RV_STR("dtype"));
  py::object integer = attr(np, RV_STR("integer"));
  py::object answer = checked(PyObject_CallMethodObjArgs(np, RV_STR("issubdtype"), dtype.ptr(),
                                                         integer.ptr(), nullptr));
  int r = PyObject_IsTrue(answer.ptr());
  check(r);
  return r == 1;
}

// The checks of one compact part: the kinds of x, Q and y, then their shapes.
void check_part(PyObject* part, PyObject* np, PyObject* sp) {
  Part p = unpack_part(part);
  // The kind of Q is tested before anything is read from it: a csr_matrix, for instance, has no
  // `row` or `col`, and would otherwise fail further down with an AttributeError that does not
  // name the real problem.
  if (!is_instance(p.Q.ptr(), attr(sp, RV_STR("coo_matrix")).ptr()))
    raise_format(PyExc_TypeError, "a quadratic part's matrix must be a scipy.sparse coo_matrix, not %.200s",
                 Py_TYPE(p.Q.ptr())->tp_name);
  py::object data = attr(p.Q.ptr(), RV_STR("data"));
  // Builds numpy.dtype("float64") for the comparison. Values of another type, such as float32 or
  // integers, are refused and not converted, because the matrix is used as it was given.
  py::object f64 = checked(PyObject_CallMethod(np, "dtype", "s", "float64"));
  if (!same(attr(data.ptr(), RV_STR("dtype")).ptr(), f64.ptr()))
    raise(PyExc_TypeError, "a quadratic part's matrix must hold float64 values");
  if (!integer_dtype(np, attr(p.Q.ptr(), RV_STR("row")).ptr()) ||
      !integer_dtype(np, attr(p.Q.ptr(), RV_STR("col")).ptr()))
    raise(PyExc_TypeError, "a quadratic part's matrix must have integer indices");
  py::object mvar = global(RV_STR("MVar"));
  // The list holds borrowed pointers; `p` owns x and y until the function returns, which keeps
  // them valid through the loop and the shape check.
  for (PyObject* v : {p.x.ptr(), p.y.ptr()})
    if (!is_instance(v, mvar.ptr()))
      raise_format(PyExc_TypeError, "a quadratic part's variables must be MVar objects, not %.200s",
                   Py_TYPE(v)->tp_name);
  // Shapes come last because the kinds of x, Q and y are established by then.
  check_part_shapes(p.x.ptr(), p.Q.ptr(), p.y.ptr());
}

// Every check stands before the first assignment, so input refused by them leaves the object's
// fields as they were. The signature defaults all three arguments to None, but ndle is required,
// along with exactly one of qearr and quadparts.
RV_MEMBER(mquadexpr_dunder_init, "MQuadExpr.__init__", "(self, qearr=None, quadparts=None, ndle=None)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* qearr = a.raw(1);
  PyObject* quadparts = a.raw(2);
  PyObject* ndle = a.raw(3);
  py::object np = numpy_module();
  if (ndle == Py_None) raise(PyExc_TypeError, "MQuadExpr() needs the linear part ndle");
  if (qearr != Py_None) {
    if (quadparts != Py_None) raise(PyExc_TypeError, "MQuadExpr() takes qearr or quadparts, not both");
    check_full_cells(qearr, ndle);
    // Stores the given array itself, not a copy. `_quadparts` is set to None explicitly so that
    // the fields name one layout, even if __init__ is called again on an object that was compact
    // before.
    check(PyObject_SetAttr(self, RV_STR("_qearr"), qearr));
    check(PyObject_SetAttr(self, RV_STR("_quadparts"), Py_None));
    set_linear_part(self, ndle);
    return py::none();
  }
  // scipy.sparse is fetched only on the compact path; the full layout has returned by now without
  // needing it here.
  py::object sp = sparse_module();
  if (quadparts == Py_None) raise(PyExc_TypeError, "MQuadExpr() needs qearr or quadparts");
  // Parts carry no cell shape of their own, so the linear part's shape is the one that has to
  // qualify for the compact layout.
  check_compact_shape(attr(ndle, RV_STR("shape")).ptr());
  // Asking for the length also rejects a generator, which has none. That matters because the parts
  // are walked once for checking and then stored: a generator would be used up by the loop and
  // stored empty.
  Py_ssize_t count = PyObject_Length(quadparts);
  if (count < 0) throw PythonError{};
  // With no cells there is no row a part could belong to. An empty list is still accepted here:
  // count 0 with size 0 passes, count 1 with size 0 is refused.
  if (count > 0 && expr_size(ndle) == 0) refuse_part_without_cells();
  py::object it = checked(PyObject_GetIter(quadparts));
  while (PyObject* raw = PyIter_Next(it.ptr())) {
    // PyIter_Next hands over a new reference; taking ownership at once releases it even when
    // check_part throws.
    py::object part = py::reinterpret_steal<py::object>(raw);
    check_part(part.ptr(), np.ptr(), sp.ptr());
  }
  // PyIter_Next returns null both at the end and on an error, so only the pending exception tells
  // them apart. Without this test a failing iterator would look like a shorter list whose parts
  // had all been checked.
  if (PyErr_Occurred()) throw PythonError{};
  check(PyObject_SetAttr(self, RV_STR("_qearr"), Py_None));
  check(PyObject_SetAttr(self, RV_STR("_quadparts"), quadparts));
  set_linear_part(self, ndle);
  return py::none();
}

RV_MEMBER(mquadexpr_shape, "MQuadExpr.shape", "(self)", kDoc_shape) { return shape(a.raw(0)); }

// The linear part has one cell for each cell of the expression, so it can answer without looking
// at the layout of the quadratic terms.
RV_MEMBER(mquadexpr_ndim, "MQuadExpr.ndim", "(self)", kDoc_ndim) {
  return attr(linear_part(a.raw(0)).ptr(), RV_STR("ndim"));
}

RV_MEMBER(mquadexpr_size, "MQuadExpr.size", "(self)", kDoc_size) {
  return attr(linear_part(a.raw(0)).ptr(), RV_STR("size"));
}

RV_MEMBER(mquadexpr_internal_is_compact, "MQuadExpr._is_compact", "(self)", nullptr) {
  return py::bool_(is_compact(a.raw(0)));
}

// Bound as a static method, so a.raw(0) is the shape and not an instance.
RV_MEMBER(mquadexpr_internal_allows_compact, "MQuadExpr._allows_compact", "(shape)", nullptr) {
  return py::bool_(allows_compact(a.raw(0)));
}

// The cell array holds quadratic terms only, so the matching linear cell must be added: for 2 *
// x**2 + 1 the first contributes 2 * x**2 and the second the 1. A compact expression is expanded
// into a separate object, leaving the layout of self alone. For any size other than 1, numpy's
// item() raises the ValueError.
RV_MEMBER(mquadexpr_item, "MQuadExpr.item", "(self)", kDoc_item) {
  PyObject* self = a.raw(0);
  py::object full = is_compact(self) ? to_full(self) : borrowed(self);
  py::object cell = call_method(cells(full.ptr()).ptr(), RV_STR("item"));
  py::object linear = call_method(linear_part(full.ptr()).ptr(), RV_STR("item"));
  return checked(PyNumber_Add(cell.ptr(), linear.ptr()));
}

RV_MEMBER(mquadexpr_dunder_repr, "MQuadExpr.__repr__", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  const char* tag = "";
  py::object target = borrowed(self);
  if (is_compact(self)) {
    Py_ssize_t n = part_count(self);
    // Trailing blanks before the closing bracket mark the layout: none for full, one for compact
    // without parts, two for one part, three for two or more. A compact expression of shape (3,)
    // with one part begins "<MQuadExpr (3,)  >". Text comparisons must not trim them.
    tag = n == 0 ? " " : n == 1 ? "  " : "   ";
    target = to_full(self);
  }
  py::object ndle = linear_part(self);
  // The linear part has a layout of its own, independent of the quadratic one, so it is tested
  // separately. The rv:: prefix selects the MLinExpr functions; without it the names would resolve
  // to those of this namespace, which work on an MQuadExpr.
  if (rv::is_compact(ndle.ptr())) ndle = rv::to_full(ndle.ptr());
  // One QuadExpr per cell: the quadratic terms plus the linear part.
  py::object sums = checked(PyNumber_Add(cells(target.ptr()).ptr(), expr_cells(ndle.ptr()).ptr()));
  // numpy returns the bare element, not an array, when it adds two 0-d object arrays. Wrapping it
  // again lets the text routine receive an array in every case.
  if (!is_ndarray(sums.ptr())) sums = zero_d_cell(sums.ptr());
  py::object body = expression_cells_text(sums.ptr());
  py::object shape_text = attr(target.ptr(), RV_STR("shape"));
  // %S inserts str() of the shape tuple, while %U needs a real str object, which the body is.
  return checked(PyUnicode_FromFormat("<MQuadExpr %S%s>\n%U", shape_text.ptr(), tag, body.ptr()));
}

// Passes on the class the call was made on, as _zeros_full does, so a subclass reaches the helper
// as itself.
RV_MEMBER(mquadexpr_zeros, "MQuadExpr.zeros", "(cls, shape)", kDoc_zeros) {
  return zeros(a.raw(0), a.raw(1));
}

RV_MEMBER(mquadexpr_internal_zeros_full, "MQuadExpr._zeros_full", "(cls, shape)", nullptr) {
  return zeros_full(a.raw(0), a.raw(1));
}

}  // namespace
}  // namespace mq
}  // namespace rv
