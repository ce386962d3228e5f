// Model.__getupdatemode: the parameter UpdateMode, read once between two
// updates (the update sets the cached value back to -1), so that adding
// many elements costs one parameter read.
#include "model/build_support.h"
#include "module/registry.h"

namespace rv {

py::object update_mode(PyObject* model) {
  py::object cached = get_field(model, ModelField::updatemode);
  PyObject* unread = PyLong_FromLong(-1);
  if (!unread) throw PythonError{};
  int r = PyObject_RichCompareBool(cached.ptr(), unread, Py_EQ);
  Py_DECREF(unread);
  check(r);
  if (r == 0) return cached;
  py::object params = checked(PyObject_GetAttr(model, RV_STR("params")));
  py::object value = checked(PyObject_GetAttr(params.ptr(), RV_STR("updatemode")));
  set_field(model, ModelField::updatemode, value.ptr());
  return value;
}

bool numbers_at_once(PyObject* model) {
  py::object mode = update_mode(model);
  py::object one = checked(PyLong_FromLong(1));
  int r = PyObject_RichCompareBool(mode.ptr(), one.ptr(), Py_EQ);
  check(r);
  return r == 1;
}

namespace {

RV_MEMBER(model_private_getupdatemode, "Model.__getupdatemode", "(self)", nullptr) {
  return update_mode(a.raw(0));
}

}  // namespace
}  // namespace rv
