// Model.addMVar: an n-dimensional array of variables added in one library
// call, with per-cell bounds, objective coefficients and types stretched
// to the shape by numpy, and names from a prefix or an array; and
// Model._nd_indexed_names, the names prefix[i,j] of the cells of a shape.
#include "core/extern.h"
#include "elements/handle_kinds.h"
#include "expr/expr_support.h"
#include "matrix/mlinexpr_support.h"
#include "matrix/mvar_support.h"
#include "matrix/ndarray.h"
#include "model/building/build_support.h"
#include "model/matrix/building.h"
#include "module/registry.h"

#include <climits>
#include <optional>
#include <vector>

namespace rv {
namespace {

// Adds an array of variables in one library call and returns it as an MVar. The shape gives a cell
// count, the given attributes are stretched by numpy to flat arrays in row-major order, and names
// come from a prefix or an array in the same order, so position k means the same cell everywhere.
// Handles are stored in the result array and the model's list before the call and kept only if it
// succeeds. The name generator is also offered to Python on its own.
const char* const kDoc_addMVar =
    "\n"
    "    ROUTINE:\n"
    "      addMVar(shape, lb=0, ub=PMR.INFINITY, obj=0.0, vtype=PMR.CONTINUOUS, name=\"\")\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a matrix variable (MVar object) to the model.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      shape (tuple): Dimensions of the variable (like NumPy ndarray shape)\n"
    "      lb (float): Lower bound (default is zero)\n"
    "      ub (float): Upper bound (default is infinite)\n"
    "      obj (float): Objective coefficient (default is zero)\n"
    "      vtype (string): Variable type (default is continuous)\n"
    "      name (string): Variable name (default is no name)\n"
    "\n"
    "      The values of lb, ub, obj and vtype can be scalars, lists or ndarrays;\n"
    "      they must be broadcastable to the given shape.\n"
    "\n"
    "      The 'name' argument can be a single string, used as a common prefix\n"
    "      (the cell (i, j) of a matrix variable named \"x\" is named \"x[i,j]\"), or\n"
    "      an ndarray of strings of the same shape as the variable.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created MVar object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      x = model.addMVar((4,2), vtype=PMR.BINARY)\n"
    "      y = model.addMVar((3,), lb=[-1, -2, -1])\n"
    "    ";

// The cell count, as the library counts: each extent through int(), the
// product held as a 32-bit int after every factor.
int cell_count(PyObject* shape) {
  // Both factors fit 32 bits at each step, so the 64-bit product cannot overflow before it is
  // tested. Shape (4, 2) runs 1, 4, 8; the empty shape leaves 1, a single cell.
  long long count = 1;
  Py_ssize_t n = PyTuple_GET_SIZE(shape);
  for (Py_ssize_t d = 0; d < n; ++d) {
    // This takes whatever int() takes, so 2.0 counts as 2 here; whether it is a valid extent is
    // left to numpy, which gets the shape unchanged.
    py::object extent = checked(PyNumber_Long(PyTuple_GET_ITEM(shape, d)));
    long long e = PyLong_AsLongLong(extent.ptr());
    if (e == -1 && PyErr_Occurred()) throw PythonError{};
    // Tested apart from the product, as a zero extent earlier in the shape would hide an oversized
    // one.
    if (e > INT_MAX || e < INT_MIN) raise(PyExc_OverflowError, "Python int too large to convert to C int");
    count *= e;
    if (count > INT_MAX || count < INT_MIN) raise(PyExc_OverflowError, "Python int too large to convert to C int");
  }
  return static_cast<int>(count);
}

// numpy.broadcast_to(numpy.array(value, dtype), shape).flatten(): one
// entry per cell in row-major order.
py::object per_cell(PyObject* value, const char* dtype, PyObject* shape) {
  py::object np = numpy_module();
  py::object arr = np.attr("array")(py::handle(value), py::arg("dtype") = dtype);
  py::object stretched = np.attr("broadcast_to")(arr, py::handle(shape));
  // broadcast_to repeats cells through strides without storing them; flatten writes them out, as
  // the library reads a plain array. For shape (2, 2), [1, 2] becomes 1, 2, 1, 2.
  return stretched.attr("flatten")();
}

// The names of the cells: generated from a text prefix, or read from an
// array of exactly the variable's shape.
class CellNames {
 public:
  // A str, subclasses included, is a prefix; anything else goes through numpy.array and must match
  // the shape exactly, with no broadcasting. For shape (2,), a list of two names fits and a list
  // of one does not.
  CellNames(PyObject* name, PyObject* shape) {
    if (PyUnicode_Check(name)) {
      generated_.emplace(name, extents_of(shape));
      return;
    }
    py::object np = numpy_module();
    py::object builtins_str = borrowed(reinterpret_cast<PyObject*>(&PyUnicode_Type));
    py::object arr = np.attr("array")(py::handle(name), py::arg("dtype") = builtins_str);
    py::object arr_shape = checked(PyObject_GetAttr(arr.ptr(), RV_STR("shape")));
    int differ = PyObject_RichCompareBool(arr_shape.ptr(), shape, Py_NE);
    check(differ);
    if (differ) raise(PyExc_ValueError, "name argument has incompatible shape");
    py::object flat = arr.attr("flatten")(py::arg("order") = "C");
    py::object list = flat.attr("tolist")();
    Py_ssize_t n = PyList_GET_SIZE(list.ptr());
    encoded_.reserve(static_cast<size_t>(n));
    pointers_.reserve(static_cast<size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
      py::object bytes = string_to_bytes(PyList_GET_ITEM(list.ptr(), i));
      // The pointer leads into the bytes object, which encoded_ keeps alive. Moving the reference,
      // or growing the vector, does not move the bytes themselves.
      pointers_.push_back(PyBytes_AS_STRING(bytes.ptr()));
      encoded_.push_back(std::move(bytes));
    }
  }
  // The result is valid only while this object lives, so it has to outlast the library call.
  const char* const* pointers() { return generated_ ? generated_->pointers() : pointers_.data(); }

 private:
  std::optional<IndexedNames> generated_;  // for a prefix
  std::vector<py::object> encoded_;
  std::vector<const char*> pointers_;
};

RV_MEMBER(model_addMVar, "Model.addMVar", "(self, shape, lb=None, ub=None, obj=None, vtype=None, name=None)",
          kDoc_addMVar) {
  PyObject* self = a.raw(0);
  PyObject *lb = a.raw(2), *ub = a.raw(3), *obj = a.raw(4), *vtype = a.raw(5), *name = a.raw(6);
  py::object np = numpy_module();
  live_model(self);
  py::object shape = borrowed(a.raw(1));
  // Anything but an exact tuple is taken as a single extent: 3 becomes (3,).
  if (Py_TYPE(shape.ptr()) != &PyTuple_Type) shape = checked(PyTuple_Pack(1, shape.ptr()));
  int numel = cell_count(shape.ptr());
  // With no cells there is nothing to post: the bounds, types and names are not even read, and the
  // library is not called.
  if (numel == 0) return new_mvar(np.attr("empty")(shape, py::arg("dtype") = "O"), true);
  py::object vararr = np.attr("ndarray")(shape, py::arg("dtype") = "O");

  py::object clb, cub, cobj, ctype;
  if (lb != Py_None) clb = per_cell(lb, "float64", shape.ptr());
  if (ub != Py_None) cub = per_cell(ub, "float64", shape.ptr());
  if (obj != Py_None) cobj = per_cell(obj, "float64", shape.ptr());
  // "S1" keeps the first byte of each type, so tobytes gives one character per cell: "B" over
  // shape (3,) becomes "BBB".
  if (vtype != Py_None) ctype = per_cell(vtype, "S1", shape.ptr()).attr("tobytes")();
  std::optional<CellNames> names;
  if (name != Py_None) names.emplace(name, shape.ptr());
  // The views are declared outside the lambda because the pointers it returns are used until the
  // library call.
  std::optional<DoubleArray> lb_cells, ub_cells, obj_cells;
  auto data_of = [](const py::object& arr, std::optional<DoubleArray>& view) -> const double* {
    // An omitted argument stays a null pointer, which leaves the default to the library.
    if (!arr) return nullptr;
    view.emplace(arr.ptr());
    return view->data();
  };
  const double* lb_data = data_of(clb, lb_cells);
  const double* ub_data = data_of(cub, ub_cells);
  const double* obj_data = data_of(cobj, obj_cells);

  setup_lists(self);
  py::object vars = get_field(self, ModelField::vars);
  if (!PyList_Check(vars.ptr())) raise(PyExc_TypeError, "the model's handle list is not a list");
  HandleListExtension extension(vars.ptr());
  // The handles are made before the library is called, so a failure here adds no variables;
  // extension.keep() follows only once the call has been checked.
  extension.append_new(self, ElementKind::Var, new_cells(vararr.ptr(), numel), numel);
  int rc = PMRaddvars(live_model(self), numel, 0, nullptr, nullptr, nullptr, obj_data, lb_data, ub_data,
                      ctype ? PyBytes_AS_STRING(ctype.ptr()) : nullptr,
                      names ? names->pointers() : nullptr);
  check_model_call(rc, self);
  extension.keep();
  return new_mvar(std::move(vararr), true);
}

RV_MEMBER(model_internal_nd_indexed_names, "Model._nd_indexed_names", "(prefix, shape)", nullptr) {
  PyObject *prefix = a.raw(0), *shape = a.raw(1);
  py::object empty = checked(PyTuple_New(0));
  int scalar = PyObject_RichCompareBool(shape, empty.ptr(), Py_EQ);
  check(scalar);
  // The empty shape has one cell, named by the prefix object itself, which is returned without
  // formatting or conversion.
  if (scalar) {
    py::object names = checked(PyList_New(1));
    PyList_SET_ITEM(names.ptr(), 0, Py_NewRef(prefix));
    return names;
  }
  py::object text = checked(PyObject_Format(prefix, RV_STR("s")));
  std::vector<Py_ssize_t> extents;
  // A plain int n stands for the shape (n,): prefix "x" with 2 gives x[0] and x[1].
  if (PyLong_Check(shape)) {
    extents.push_back(PyLong_AsSsize_t(shape));
    if (extents[0] == -1 && PyErr_Occurred()) throw PythonError{};
  } else {
    extents = extents_of(shape);
  }
  return IndexedNames(text.ptr(), extents).as_list();
}

}  // namespace
}  // namespace rv
