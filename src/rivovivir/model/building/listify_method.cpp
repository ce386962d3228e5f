// Model.__listify: the keys of addVars' index sets and its options spread
// over them, as an object with the fields index, kwargs and len.
#include "model/building/listify.h"
#include "module/registry.h"

namespace rv {
namespace {

// The keys are computed before any field is set, so a bad index set leaves self without them. The
// options are stored as given and expanded later, one at a time, by listify.
RV_MEMBER(model__listify_dunder_init, "Model._Model__listify.__init__", "(self, *indexes, **kwargs)",
          nullptr) {
  PyObject* self = a.raw(0);
  py::object keys = index_keys(a.raw(1));
  check(PyObject_SetAttr(self, RV_STR("index"), keys.ptr()));
  check(PyObject_SetAttr(self, RV_STR("kwargs"), a.raw(2)));
  py::object n = checked(PyLong_FromSsize_t(PyList_GET_SIZE(keys.ptr())));
  check(PyObject_SetAttr(self, RV_STR("len"), n.ptr()));
  return py::none();
}

RV_MEMBER(model__listify_flatten, "Model._Model__listify.flatten", "(self, x)", nullptr) {
  return flatten_values(a.raw(1));
}

// Needs the three fields that __init__ stores. The default serves twice: as the whole value when
// the option was not passed, and for single keys missing from a dict option. With three keys and
// no such option, a default of 0.0 gives [0.0, 0.0, 0.0].
RV_MEMBER(model__listify_listify, "Model._Model__listify.listify", "(self, arg, default)", nullptr) {
  PyObject* self = a.raw(0);
  py::object kwargs = checked(PyObject_GetAttr(self, RV_STR("kwargs")));
  py::object value = checked(PyObject_CallMethodObjArgs(kwargs.ptr(), RV_STR("get"), a.raw(1), a.raw(2), nullptr));
  py::object keys = checked(PyObject_GetAttr(self, RV_STR("index")));
  py::object len = checked(PyObject_GetAttr(self, RV_STR("len")));
  Py_ssize_t n = PyNumber_AsSsize_t(len.ptr(), PyExc_OverflowError);
  if (n == -1 && PyErr_Occurred()) throw PythonError{};
  return spread_option(keys.ptr(), n, value.ptr(), a.raw(2));
}

}  // namespace
}  // namespace rv
