/*
 * Reduces a variable handle to a comparable key: model and index for a numbered variable, else the
 * handle itself with LONG_MIN, which no accepted index can equal as those are non-negative. Direct
 * fields are tried first, attribute reads second.
 */
#include "expr/var_identity.h"

#include "elements/handle_kinds.h"

namespace rv {

VarKey VarKeys::key(PyObject* var) {
  PyObject* direct_model;
  long direct_index;
  if (direct_fields(var, ElementKind::Var, &direct_model, &direct_index)) {
    if (direct_index >= 0 && direct_model != Py_None) {
      // Holding the owner stops its address from being reused while keys are compared.
      held_.push_back(py::reinterpret_borrow<py::object>(direct_model));
      return {direct_model, direct_index};
    }
    held_.push_back(py::reinterpret_borrow<py::object>(var));
    return {var, LONG_MIN};
  }
  py::object colno = checked(PyObject_GetAttr(var, RV_STR("_colno")));
  if (PyLong_Check(colno.ptr())) {
    int overflow = 0;
    long index = PyLong_AsLongAndOverflow(colno.ptr(), &overflow);
    if (index == -1 && PyErr_Occurred()) throw PythonError{};
    if (!overflow && index >= 0) {
      py::object model = checked(PyObject_GetAttr(var, RV_STR("_cmodel")));
      if (!model.is_none()) {
        PyObject* owner = model.ptr();
        held_.push_back(std::move(model));
        return {owner, index};
      }
    }
  }
  held_.push_back(py::reinterpret_borrow<py::object>(var));
  return {var, LONG_MIN};
}

}  // namespace rv
