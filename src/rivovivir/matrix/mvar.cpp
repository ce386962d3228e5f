// MVar: an n-dimensional array of variable handles.
#include "matrix/mvar_support.h"

#include "core/text_form.h"
#include "expr/expr_support.h"
#include "matrix/handle_array.h"
#include "matrix/ndarray.h"
#include "module/registry.h"

namespace rv {
namespace {

const char* const kMVarDoc =
    "\n"
    "    Matrix variable handle, acting as an array of Var objects.\n"
    "    Objects of the class come from Model.addMVar() or MVar.fromlist().\n"
    "\n"
    "    Many concepts, properties and methods of the MVar class mirror\n"
    "    their equivalents in the ndarray class of NumPy.  For concepts such\n"
    "    as shape, dimensions and broadcasting, please refer to the NumPy\n"
    "    documentation.\n"
    "    ";

// The table pairs each Python name with its kind of binding. Methods and properties receive self
// as argument 0, while the static fromlist and fromvar find their own argument there. An
// `__array_priority__` of 100 is above the 0 of numpy's ndarray, so for `array * x` ndarray's
// operator steps back and Python calls `__rmul__` on the MVar instead of numpy working cell by
// cell.
const ClassDef kMVarClass{
    "MVar",
    nullptr,
    {"object"},
    kMVarDoc,
    {
        {Binding::Value, "__array_priority__", "100"},
        {Binding::Method, "__init__"},
        {Binding::Method, "__dir__"},
        {Binding::Method, "__repr__"},
        {Binding::Method, "copy"},
        {Binding::Method, "tolist"},
        {Binding::Static, "fromlist"},
        {Binding::Static, "fromvar"},
        {Binding::Method, "transpose"},
        {Binding::Property, "T"},
        {Binding::Method, "reshape"},
        {Binding::Method, "__getitem__"},
        {Binding::Method, "item"},
        {Binding::Property, "_typename"},
        {Binding::Property, "_typeenum"},
        {Binding::Method, "__getattr__"},
        {Binding::Method, "__setattr__"},
        {Binding::Method, "__mul__"},
        {Binding::Method, "__pow__"},
        {Binding::Method, "__matmul__"},
        {Binding::Method, "__add__"},
        {Binding::Method, "__radd__"},
        {Binding::Method, "__sub__"},
        {Binding::Method, "__rsub__"},
        {Binding::Method, "__rmul__"},
        {Binding::Method, "__rmatmul__"},
        {Binding::Method, "__neg__"},
        {Binding::Method, "__pos__"},
        {Binding::Method, "__truediv__"},
        {Binding::Method, "_squeeze"},
        {Binding::Method, "_toexpr"},
        {Binding::Method, "_idxarr"},
        {Binding::Method, "sum"},
        {Binding::Method, "diagonal"},
        {Binding::Method, "_indexed_data"},
        {Binding::Method, "getAttr"},
        {Binding::Method, "setAttr"},
        {Binding::Method, "prefetchAttr"},
        {Binding::Property, "shape"},
        {Binding::Property, "ndim"},
        {Binding::Property, "size"},
        {Binding::Method, "__le__"},
        {Binding::Method, "__ge__"},
        {Binding::Method, "__eq__"},
        {Binding::Method, "__ne__"},
    },
};
// A namespace-scope object whose constructor runs during static initialization. It has to stay
// below kMVarClass, because objects of one source file are initialized in the order of their
// definitions.
const ClassRegistration kRegistration(kMVarClass);

const char* const kDoc_copy =
    "\n"
    "        ROUTINE:\n"
    "          copy()\n"
    "\n"
    "        PURPOSE:\n"
    "          Create a copy of this MVar.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          None.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          A new MVar holding the same Var objects in an array of its own.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar(3)\n"
    "          y = x.copy()\n"
    "        ";

const char* const kDoc_tolist =
    "\n"
    "        ROUTINE:\n"
    "          tolist()\n"
    "\n"
    "        PURPOSE:\n"
    "          Return the variables of this MVar as a list of Var objects.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          None.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          Nested lists of Var objects, nested as deep as this MVar has\n"
    "          dimensions; for a 0-D MVar the Var object itself.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar((2, 2))\n"
    "          varlist = x.tolist()\n"
    "          # varlist is [[x00, x01], [x10, x11]] with Var objects\n"
    "        ";

const char* const kDoc_fromlist =
    "\n"
    "        ROUTINE:\n"
    "          fromlist(varlist)\n"
    "\n"
    "        PURPOSE:\n"
    "          Create an MVar from a list of Var objects.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          varlist (list of Var): The variables.  A list of lists gives\n"
    "            a two-dimensional MVar, and so on.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          An MVar object holding the given variables.\n"
    "\n"
    "        EXAMPLE:\n"
    "          v = [model.addVar() for i in range(4)]\n"
    "          x = pm.MVar.fromlist(v)\n"
    "          y = pm.MVar.fromlist([[v[0], v[1]], [v[2], v[3]]])\n"
    "\n"
    "        NOTES:\n"
    "          Raises a ValueError when an element of the list is not a Var\n"
    "          object.\n"
    "        ";

const char* const kDoc_fromvar =
    "\n"
    "        ROUTINE:\n"
    "          fromvar(var)\n"
    "\n"
    "        PURPOSE:\n"
    "          Create a 0-D MVar holding a single variable.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          var (Var): The variable.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          An MVar object of shape () holding the variable.\n"
    "\n"
    "        EXAMPLE:\n"
    "          v = model.addVar()\n"
    "          x = pm.MVar.fromvar(v)\n"
    "        ";

const char* const kDoc_item =
    "\n"
    "        ROUTINE:\n"
    "          item()\n"
    "\n"
    "        PURPOSE:\n"
    "          For an MVar of size 1, return the Var object that it holds.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          None.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          The Var object held by this MVar.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar((2, 2))\n"
    "          x[0, 1]         # a 0-D MVar holding one Var object\n"
    "          x[0, 1].item()  # the Var object itself\n"
    "\n"
    "        NOTES:\n"
    "          Raises a ValueError for an MVar whose size is not 1.\n"
    "        ";

const char* const kDoc_shape =
    "The shape of this MVar, as a tuple of ints";

const char* const kDoc_ndim =
    "The number of dimensions of this MVar";

const char* const kDoc_size =
    "The number of variables in this MVar";

// The cell order of the text form's flags and of every array derived from
// an MVar is the row-major order of its cells, whatever the memory order.

void warn_deprecated(const char* text) {
  // PyErr_WarnEx returns a negative value when the warning filters turn the warning into an
  // exception; that exception must then leave the caller too.
  if (PyErr_WarnEx(PyExc_DeprecationWarning, text, 1) < 0) throw PythonError{};
}

// Accepts a single Var, an ndarray or whatever else numpy can turn into an array; only the ndarray
// passes without a deprecation warning. The other two still give a usable MVar after the warning,
// unless the filters make it an error.
RV_MEMBER(mvar_dunder_init, "MVar.__init__", "(self, arr)", nullptr) {
  PyObject* arr = a.raw(1);
  py::object source = py::reinterpret_borrow<py::object>(arr);
  py::object np = numpy_module();
  if (is_handle_instance(arr, ElementKind::Var)) {
    warn_deprecated("The MVar constructor is deprecated, use MVar.fromvar instead");
    // The list gives the result one dimension: a Var passed here becomes an MVar of shape (1,),
    // whereas fromvar gives shape ().
    source = checked(PyList_New(1));
    // PyList_SET_ITEM takes over a reference and `arr` is only borrowed from the call's arguments,
    // so one is added first.
    Py_INCREF(arr);
    PyList_SET_ITEM(source.ptr(), 0, arr);
  } else if (!is_ndarray(arr)) {
    warn_deprecated("The MVar constructor is deprecated, use MVar.fromlist instead");
  }
  // The forced copy gives the MVar a cell array of its own, so later writes to the caller's
  // ndarray do not show in it.
  py::object vararr = np.attr("array")(source, py::arg("copy") = true);
  // Worked out before either field is stored, so an error here leaves the object's fields as they
  // were.
  py::object cmodel = first_cell_model(vararr.ptr());
  check(PyObject_SetAttr(a.raw(0), RV_STR("_vararr"), vararr.ptr()));
  check(PyObject_SetAttr(a.raw(0), RV_STR("_cmodel"), cmodel.ptr()));
  return py::none();
}

RV_MEMBER(mvar_dunder_dir, "MVar.__dir__", "(self)", nullptr) {
  return array_dir(a.raw(0), kMVarKind);
}

// Builds a head line in angle brackets, with notes when the marks report cells awaiting an update
// or removed, and puts numpy's own text of the cells below it.
py::object mvar_text(PyObject* self) {
  py::object cells = mvar_cells(self);
  PositionMarks marks = position_marks(*stored_positions(cells.ptr(), ElementKind::Var), -1);
  py::object head = shape_text("MVar ", cells.ptr());
  // numpy's text of the array without its dtype suffix: cut at the last
  // comma and close the parenthesis again.
  py::object text = checked(PyObject_Repr(cells.ptr()));
  // For `array([a, b], dtype=object)` the last comma is the one before dtype, which leaves
  // `array([a, b]` for the format string below to close. A text without a comma loses just its
  // last character, the parenthesis that is added again.
  Py_ssize_t cut = PyUnicode_FindChar(text.ptr(), ',', 0, PyUnicode_GET_LENGTH(text.ptr()), -1);
  // -2 reports an error and -1 that nothing was found. Both are negative, so the error has to be
  // sorted out first.
  if (cut == -2) throw PythonError{};
  if (cut < 0) cut = PyUnicode_GET_LENGTH(text.ptr()) - 1;  // text[:-1], as str.rfind's -1 gives
  py::object body = checked(PyUnicode_Substring(text.ptr(), 0, cut));
  return checked(PyUnicode_FromFormat("<%U%s%s>\n%U)", head.ptr(),
                                      marks.awaiting ? " *awaiting update*" : "",
                                      marks.removed ? " (some removed)" : "", body.ptr()));
}

RV_MEMBER(mvar_dunder_repr, "MVar.__repr__", "(self)", nullptr) {
  return text_form("MVar", [&] { return mvar_text(a.raw(0)); });
}

// Passing false for `fresh` makes new_mvar duplicate the array. numpy copies only the references
// held in object cells, so both MVars share the same Var objects.
RV_MEMBER(mvar_copy, "MVar.copy", "(self)", kDoc_copy) {
  return new_mvar(mvar_cells(a.raw(0)), false);
}

RV_MEMBER(mvar_tolist, "MVar.tolist", "(self)", kDoc_tolist) {
  py::object cells = mvar_cells(a.raw(0));
  return checked(PyObject_CallMethodNoArgs(cells.ptr(), RV_STR("tolist")));
}

// The answer is kept for the life of the process: -1 means not yet known, then 0 or 1. If a lookup
// throws, the value stays -1 and the next call tries again.
bool numpy_has_fromiter_objects(PyObject* np) {
  // fromiter makes object arrays from numpy 1.23.0 on.
  static int known = -1;
  if (known < 0) {
    py::object lib = checked(PyObject_GetAttr(np, RV_STR("lib")));
    py::object version_class = checked(PyObject_GetAttr(lib.ptr(), RV_STR("NumpyVersion")));
    py::object installed = checked(PyObject_GetAttr(np, RV_STR("__version__")));
    // NumpyVersion compares release numbers by value. As plain text, "1.9.0" would sort after
    // "1.23.0".
    py::object version = checked(PyObject_CallOneArg(version_class.ptr(), installed.ptr()));
    py::object least = checked(PyUnicode_FromString("1.23.0"));
    int r = PyObject_RichCompareBool(version.ptr(), least.ptr(), Py_GE);
    check(r);
    known = r;
  }
  return known == 1;
}

// Tests the top level only, so a nested list gives false at its first inner list. An empty list
// gives true.
bool all_vars(PyObject* list) {
  VarTest is_var;
  // Length re-read at each step: isinstance may run code that changes it.
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list); ++i) {
    // Holds a reference during the test, since code run by isinstance could remove the item from
    // the list and free it.
    py::object item = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(list, i));
    if (!is_var(item.ptr())) return false;
  }
  return true;
}

// A flat list of Vars goes through fromiter, which makes each item one cell. Everything else goes
// through numpy's array, which finds the nesting itself, and is tested cell by cell afterwards. So
// [a, b] takes the first route to shape (2,), and [[a, b], [c, d]] the second to shape (2, 2).
RV_MEMBER(mvar_fromlist, "MVar.fromlist", "(varlist)", kDoc_fromlist) {
  PyObject* varlist = a.raw(0);
  py::object np = numpy_module();
  py::object object_dtype = py::str("O");
  // PyList_Check has to come before all_vars, which reads its argument with list macros that do no
  // type check of their own.
  if (numpy_has_fromiter_objects(np.ptr()) && PyList_Check(varlist) && all_vars(varlist)) {
    // With `count` numpy allocates the array once, and it raises a ValueError if the list yields
    // fewer items than that. The length is read after all_vars, whose tests may have changed it.
    py::object arr = np.attr("fromiter")(py::handle(varlist), py::arg("dtype") = object_dtype,
                                         py::arg("count") = PyList_GET_SIZE(varlist));
    return new_mvar(std::move(arr), true);
  }
  py::object arr = np.attr("array")(py::handle(varlist), py::arg("dtype") = object_dtype);
  VarTest is_var;
  ObjectCells cells(arr.ptr());
  // Uneven nesting is caught here as well: numpy turns [[a, b], [c]] with an object dtype into a
  // one-dimensional array of two lists, and a list is not a Var.
  cells.for_each([&](PyObject* cell) {
    if (is_var(cell)) return;
    py::object text = checked(PyObject_Format(cell, nullptr));
    raise_format(PyExc_ValueError, "MVar.fromlist expects a list of Vars, '%U' is not valid input",
                 text.ptr());
  });
  return new_mvar(std::move(arr), true);
}

// numpy wraps an object that is not a sequence in a 0-D array. The array was made by this call, so
// new_mvar may adopt it without another copy.
RV_MEMBER(mvar_fromvar, "MVar.fromvar", "(var)", kDoc_fromvar) {
  py::object np = numpy_module();
  py::object arr = np.attr("array")(py::handle(a.raw(0)), py::arg("dtype") = py::str("O"));
  return new_mvar(std::move(arr), true);
}

// Indexing follows numpy, but the result is an MVar with an array of its own. For cells of shape
// (2, 3), x[0] is a view of one row, which mvar_from_result copies into an MVar of shape (3,).
RV_MEMBER(mvar_dunder_getitem, "MVar.__getitem__", "(self, obj)", nullptr) {
  py::object cells = mvar_cells(a.raw(0));
  py::object sub = checked(PyObject_GetItem(cells.ptr(), a.raw(1)));
  // A full index such as x[0, 1] makes numpy return the stored Var itself, not an array. Wrapping
  // it gives a 0-D array, so the caller still gets an MVar and calls item() for the Var.
  if (is_handle_instance(sub.ptr(), ElementKind::Var)) {
    py::object np = numpy_module();
    sub = np.attr("array")(sub);
  }
  return mvar_from_result(std::move(sub));
}

RV_MEMBER(mvar_item, "MVar.item", "(self)", kDoc_item) {
  py::object cells = mvar_cells(a.raw(0));
  return checked(PyObject_CallMethodNoArgs(cells.ptr(), RV_STR("item")));
}

RV_MEMBER(mvar_internal_typename, "MVar._typename", "(self)", nullptr) {
  return py::str("MVar");
}

RV_MEMBER(mvar_internal_typeenum, "MVar._typeenum", "(self)", nullptr) {
  return py::int_(1);
}

// Python calls `__getattr__` only after the normal lookup has failed, so class members such as
// shape or T do not come through here.
RV_MEMBER(mvar_dunder_getattr, "MVar.__getattr__", "(self, name)", nullptr) {
  return array_getattr(a.raw(0), kMVarKind, a.raw(1));
}

// Unlike `__getattr__`, this runs for every assignment on an MVar. That includes the `_vararr` and
// `_cmodel` stores in `__init__` and new_mvar, so array_setattr has to keep accepting those two
// names.
RV_MEMBER(mvar_dunder_setattr, "MVar.__setattr__", "(self, name, value)", nullptr) {
  array_setattr(a.raw(0), a.raw(1), a.raw(2));
  return py::none();
}

// Returns the same object with a new reference, not a copy.
RV_MEMBER(mvar_dunder_pos, "MVar.__pos__", "(self)", nullptr) {
  return py::reinterpret_borrow<py::object>(a.raw(0));
}

RV_MEMBER(mvar_internal_idxarr, "MVar._idxarr", "(self)", nullptr) {
  py::object cells = mvar_cells(a.raw(0));
  return position_array(cells.ptr(), ElementKind::Var);
}

// shape, ndim and size are read from the cell array at each access, so there is no second record
// to keep in step with it.
py::object cells_attr(PyObject* self, PyObject* name) {
  py::object cells = mvar_cells(self);
  return checked(PyObject_GetAttr(cells.ptr(), name));
}

RV_MEMBER(mvar_shape, "MVar.shape", "(self)", kDoc_shape) {
  return cells_attr(a.raw(0), RV_STR("shape"));
}

RV_MEMBER(mvar_ndim, "MVar.ndim", "(self)", kDoc_ndim) {
  return cells_attr(a.raw(0), RV_STR("ndim"));
}

RV_MEMBER(mvar_size, "MVar.size", "(self)", kDoc_size) {
  return cells_attr(a.raw(0), RV_STR("size"));
}

}  // namespace

py::object mvar_cells(PyObject* self) { return cell_array(self, kMVarKind); }

bool is_mvar(PyObject* o) {
  ClassTest test(RV_STR("MVar"));
  return test(o);
}

// Builds an MVar without running `__init__`, which would copy the array a second time; both fields
// are therefore set here and must match those that `__init__` sets. `fresh` is the caller's
// promise that nothing else uses the array, which is then adopted as it is. With a false promise,
// two owners would write to the same cells.
py::object new_mvar(py::object arr, bool fresh) {
  if (!fresh) {
    py::object np = numpy_module();
    arr = np.attr("array")(arr, py::arg("copy") = true);
  }
  py::object cmodel = first_cell_model(arr.ptr());
  py::object cls = global("MVar");
  // The class is looked up by name at each call, so the result is tested before the cast below
  // reads tp_new from it.
  if (!PyType_Check(cls.ptr())) raise(PyExc_TypeError, "MVar is not a class");
  auto* type = reinterpret_cast<PyTypeObject*>(cls.ptr());
  py::object no_args = checked(PyTuple_New(0));
  // tp_new is called directly with an empty argument tuple, so the object exists but has no cells
  // until the two stores below.
  py::object self = checked(type->tp_new(type, no_args.ptr(), nullptr));
  check(PyObject_SetAttr(self.ptr(), RV_STR("_vararr"), arr.ptr()));
  check(PyObject_SetAttr(self.ptr(), RV_STR("_cmodel"), cmodel.ptr()));
  return self;
}

py::object mvar_from_result(py::object arr) {
  // A result that owns its memory was just made by numpy for this call;
  // a view shares another array's cells and is copied.
  py::object base = checked(PyObject_GetAttr(arr.ptr(), RV_STR("base")));
  // `base` is fetched into a local beforehand because this call also moves `arr` away, and C++
  // leaves the order in which arguments are evaluated open.
  return new_mvar(std::move(arr), base.is_none());
}

}  // namespace rv
