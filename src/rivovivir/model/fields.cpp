/*
 * Maps each ModelField to its stored attribute name and reads or writes it with Python's generic
 * attribute functions. The typed accessors convert on top of get_field and set_field, and
 * live_model turns the stored handle into a library pointer or raises. Names are interned on first
 * use and kept.
 */
#include "model/fields.h"

namespace rv {

namespace {

// The order must follow enum ModelField, whose values index this table: vars is 6 and gives
// "_Model__vars".
const char* const kFieldNames[] = {
    "_cmodel",           "_callback",      "_Model__updatemode", "_Model__newranges",
    "_uenv",             "_env",           "_Model__vars",       "_Model__constrs",
    "_Model__sos",       "_Model__qconstrs", "_Model__genconstrs", "_Model__livevars",
    "_Model__liveconstrs", "_Model__delvars", "_Model__delconstrs",
};
constexpr int kFieldCount = sizeof(kFieldNames) / sizeof(kFieldNames[0]);

}  // namespace

PyObject* field_name(ModelField f) {
  static PyObject* names[kFieldCount];
  int i = static_cast<int>(f);
  if (!names[i]) names[i] = intern_static(kFieldNames[i]);
  return names[i];
}

py::object get_field(PyObject* model, ModelField f) {
  return checked(PyObject_GenericGetAttr(model, field_name(f)));
}

void set_field(PyObject* model, ModelField f, PyObject* value) {
  check(PyObject_GenericSetAttr(model, field_name(f), value));
}

long get_long_field(PyObject* model, ModelField f) {
  py::object v = get_field(model, f);
  long n = PyLong_AsLong(v.ptr());
  // -1 is also a valid value, as in an unread updatemode, so the error indicator decides.
  if (n == -1 && PyErr_Occurred()) throw PythonError{};
  return n;
}

void set_long_field(PyObject* model, ModelField f, long value) {
  py::object v = checked(PyLong_FromLong(value));
  set_field(model, f, v.ptr());
}

bool get_bool_field(PyObject* model, ModelField f) {
  py::object v = get_field(model, f);
  int r = PyObject_IsTrue(v.ptr());
  check(r);
  return r == 1;
}

ModelField list_field(ElementKind k) {
  switch (k) {
    case ElementKind::Var:
      return ModelField::vars;
    case ElementKind::Constr:
      return ModelField::constrs;
    case ElementKind::SOS:
      return ModelField::sos;
    case ElementKind::QConstr:
      return ModelField::qconstrs;
    case ElementKind::GenConstr:
      // Leaves the switch so that the final return serves this kind and every path returns a
      // value.
      break;
  }
  return ModelField::genconstrs;
}

PMRmodel* live_model(PyObject* model) {
  py::object cmodel = get_field(model, ModelField::cmodel);
  PMRmodel* ptr = model_of_handle(cmodel.ptr());
  if (!ptr) raise_model_freed();
  return ptr;
}

}  // namespace rv
