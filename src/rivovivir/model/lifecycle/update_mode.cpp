// Model.__getupdatemode: the parameter UpdateMode, read once between two
// updates (the update sets the cached value back to -1), so that adding
// many elements costs one parameter read.
#include "model/building/build_support.h"
#include "module/registry.h"

namespace rv {

namespace {

// o == n; an exact int is compared by value, as its comparison does.
bool equals_long(PyObject* o, long n) {
  if (PyLong_CheckExact(o)) {
    int overflow;
    long v = PyLong_AsLongAndOverflow(o, &overflow);
    return overflow == 0 && v == n;
  }
  py::object other = checked(PyLong_FromLong(n));
  int r = PyObject_RichCompareBool(o, other.ptr(), Py_EQ);
  check(r);
  return r == 1;
}

}  // namespace

py::object update_mode(PyObject* model) {
  py::object cached = get_field(model, ModelField::updatemode);
  if (!equals_long(cached.ptr(), -1)) return cached;
  py::object params = checked(PyObject_GetAttr(model, RV_STR("params")));
  py::object value = checked(PyObject_GetAttr(params.ptr(), RV_STR("updatemode")));
  set_field(model, ModelField::updatemode, value.ptr());
  return value;
}

bool numbers_at_once(PyObject* model) {
  py::object mode = update_mode(model);
  return equals_long(mode.ptr(), 1);
}

namespace {

RV_MEMBER(model_private_getupdatemode, "Model.__getupdatemode", "(self)", nullptr) {
  return update_mode(a.raw(0));
}

}  // namespace
}  // namespace rv
