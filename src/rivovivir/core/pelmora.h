// The default environment and the loaded models, as the rest of the module
// reaches them: always through the class `pelmora` bound in the module at
// the time of the call.
#pragma once

#include "module/api.h"

namespace rv {

// pelmora._getdefaultenv(create): the default Env, or None when there is
// none and `create` is false.
py::object default_env(bool create);

// pelmora._getmodels(): (name, Model) pairs of the live models bound in the
// main module, in name order.
py::object loaded_models();

// Runs action(model) for the model of each pair of loaded_models(), in order.
template <typename Action>
void for_each_loaded_model(Action action) {
  py::object models = loaded_models();
  py::object iter = checked(PyObject_GetIter(models.ptr()));
  while (PyObject* raw = PyIter_Next(iter.ptr())) {
    py::object pair = py::reinterpret_steal<py::object>(raw);
    py::object model = checked(PySequence_GetItem(pair.ptr(), 1));
    action(model.ptr());
  }
  if (PyErr_Occurred()) throw PythonError{};
}

}  // namespace rv
