#include "matrix/array_text.h"

#include "matrix/ndarray.h"

namespace rv {
namespace {

// " " + str(cell), numpy's formatter of the object cells. A plain C
// function: the error of a cell that cannot be shown reaches the caller as
// it was raised.
PyObject* cell_text(PyObject*, PyObject* cell) {
  py::object text = py::reinterpret_steal<py::object>(PyObject_Str(cell));
  if (!text) return nullptr;
  return PyUnicode_FromFormat(" %U", text.ptr());
}

PyMethodDef cell_text_def = {"cell_text", cell_text, METH_O, nullptr};

// Leaves a print-options block, keeping a pending error as it was.
void leave_quietly(PyObject* options) {
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  py::object none = py::none();
  PyObject* r = PyObject_CallMethodObjArgs(options, RV_STR("__exit__"), none.ptr(), none.ptr(),
                                           none.ptr(), nullptr);
  Py_XDECREF(r);
  PyErr_Restore(type, value, tb);
}

}  // namespace

py::object expression_cells_text(PyObject* cells) {
  py::object np = numpy_module();
  py::dict formatter;
  formatter["object"] = checked(PyCFunction_New(&cell_text_def, nullptr));
  py::object options = np.attr("printoptions")(py::arg("formatter") = formatter);
  py::object text;
  options.attr("__enter__")();
  try {
    text = checked(PyObject_Repr(cells));
  } catch (...) {
    leave_quietly(options.ptr());
    throw;
  }
  options.attr("__exit__")(py::none(), py::none(), py::none());
  // Cut at the last comma and close the parenthesis again.
  Py_ssize_t length = PyUnicode_GET_LENGTH(text.ptr());
  Py_ssize_t cut = PyUnicode_FindChar(text.ptr(), ',', 0, length, -1);
  if (cut == -2) throw PythonError{};
  if (cut < 0) cut = length - 1;
  py::object body = checked(PyUnicode_Substring(text.ptr(), 0, cut));
  return checked(PyUnicode_FromFormat("%U)", body.ptr()));
}

}  // namespace rv
