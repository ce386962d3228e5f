/*
 * Builds the names of indexed family members: index_name puts the text from key_text in brackets
 * after the prefix, so prefix x with key (1, "a") gives x[1,a].
 */
#include "model/building/index_names.h"

#include "module/registry.h"

namespace rv {

py::object key_text(PyObject* index) {
  // An exact str must leave before the iteration below, which would turn "ab" into "a,b". A str
  // subclass does take that path.
  if (PyUnicode_CheckExact(index)) return py::reinterpret_borrow<py::object>(index);
  PyObject* iter = PyObject_GetIter(index);
  if (!iter) {
    // Only a TypeError is read as "not iterable" and answered with str(index); other errors from
    // the key's own code are passed on.
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw PythonError{};
    PyErr_Clear();
    return checked(PyObject_Str(index));
  }
  py::object it = py::reinterpret_steal<py::object>(iter);
  py::object parts = checked(PyList_New(0));
  while (PyObject* item = PyIter_Next(iter)) {
    py::object owned = py::reinterpret_steal<py::object>(item);
    py::object text = checked(PyObject_Str(item));
    check(PyList_Append(parts.ptr(), text.ptr()));
  }
  if (PyErr_Occurred()) throw PythonError{};
  return checked(PyUnicode_Join(RV_STR(","), parts.ptr()));
}

py::object index_name(PyObject* name, PyObject* index) {
  int truth = PyObject_IsTrue(name);
  check(truth);
  // A false name returns before the key is touched, so an unnamed family never converts its keys
  // to text.
  if (!truth) return py::str("");
  py::object key = key_text(index);
  py::object prefix = checked(PyObject_Str(name));
  return checked(PyUnicode_FromFormat("%U[%U]", prefix.ptr(), key.ptr()));
}

namespace {

RV_MEMBER(model_private_indexname, "Model.__indexname", "(name, index)", nullptr) {
  return index_name(a.raw(0), a.raw(1));
}

}  // namespace
}  // namespace rv
