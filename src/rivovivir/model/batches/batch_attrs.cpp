// Batch: attribute sugar (the request's attributes read like Python
// attributes, and none can be written), equality by ID, text form and dir().
#include "core/extern.h"
#include "elements/attrutil.h"
#include "elements/handle_members.h"
#include "model/batches/batch_fields.h"
#include "module/registry.h"

namespace rv {
namespace {

constexpr int kTypeMask = 15;
constexpr int kInt = 1, kString = 3;

[[noreturn]] void raise_unexpected() {
  py::object code = global("PMR").attr("ERROR_INTERNAL");
  long value = PyLong_AsLong(code.ptr());
  if (value == -1 && PyErr_Occurred()) throw PythonError{};
  throw PelmoraException(value, "Unexpected internal error");
}

// AttributeError carrying the last error text of the batch's environment.
[[noreturn]] void raise_attribute_error(PyObject* self) {
  py::object text = library_text(PMRgeterrormsg(batch_env(self)));
  PyErr_SetObject(PyExc_AttributeError, text.ptr());
  throw PythonError{};
}

// A batch attribute's name as the library takes it: lower-cased UTF-8. A
// name with a NUL character is no batch attribute: AttributeError, as
// getattr(b, name, default) and hasattr expect.
struct AttributeName {
  explicit AttributeName(PyObject* name) : lowered(lowered_name(name)), text(lowered.ptr()) {}
  py::object lowered;
  LibraryText text;

 private:
  static py::object lowered_name(PyObject* name) {
    py::object lowered = checked(PyObject_CallMethodNoArgs(name, RV_STR("lower")));
    if (PyUnicode_Check(lowered.ptr())) {
      Py_ssize_t at = PyUnicode_FindChar(lowered.ptr(), 0, 0, PyUnicode_GET_LENGTH(lowered.ptr()), 1);
      if (at == -2) throw PythonError{};
      if (at >= 0) raise_no_attribute("Batch", name);
    }
    return lowered;
  }
};

// The library's flags of the attribute; AttributeError for a name it does not know.
int attribute_flags(PyObject* self, PMRbatch* batch, const AttributeName& name) {
  int flags = 0;
  if (PMRgetbatchattrflags(batch, name.text.c_str(), &flags)) raise_attribute_error(self);
  return flags;
}

RV_MEMBER(batch_dunder_getattr, "Batch.__getattr__", "(self, name)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* name = a.raw(1);
  // Special names are never batch attributes: copy and pickle probe them
  // and must see a plain AttributeError, also on a disposed Batch.
  if (is_dunder(name)) raise_no_attribute("Batch", name);
  PMRbatch* batch = live_batch(self);
  AttributeName attr(name);
  int type = attribute_flags(self, batch, attr) & kTypeMask;
  if (type == kInt) {
    int value = 0;
    if (PMRgetbatchintattr(batch, attr.text.c_str(), &value)) raise_attribute_error(self);
    return py::int_(value);
  }
  if (type == kString) {
    const char* value = nullptr;
    if (PMRgetbatchstrattr(batch, attr.text.c_str(), &value) || !value) raise_attribute_error(self);
    py::object bytes = checked(PyBytes_FromString(value));
    return bytes_to_string(bytes.ptr());
  }
  raise_unexpected();
}

RV_MEMBER(batch_dunder_setattr, "Batch.__setattr__", "(self, name, value)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* name = a.raw(1);
  if (name_starts_with_underscore(name)) {
    py::object dict = checked(PyObject_GenericGetDict(self, nullptr));
    check(PyDict_SetItem(dict.ptr(), name, a.raw(2)));
    return py::none();
  }
  PMRbatch* batch = live_batch(self);
  AttributeName attr(name);
  if (attribute_flags(self, batch, attr) & PMR_BATCHATTR_READONLY) {
    py::object text = checked(PyUnicode_FromFormat("Attribute '%S' cannot be set", name));
    PyErr_SetObject(PyExc_AttributeError, text.ptr());
    throw PythonError{};
  }
  raise_unexpected();
}

RV_MEMBER(batch_dunder_eq, "Batch.__eq__", "(self, other)", nullptr) {
  PyObject* other = a.raw(1);
  int is_batch = PyObject_IsInstance(other, global("Batch").ptr());
  check(is_batch);
  if (!is_batch) return py::bool_(false);
  py::object mine = checked(PyObject_GetAttr(a.raw(0), RV_STR("batchID")));
  py::object theirs = checked(PyObject_GetAttr(other, RV_STR("batchID")));
  return checked(PyObject_RichCompare(mine.ptr(), theirs.ptr(), Py_EQ));
}

RV_MEMBER(batch_dunder_repr, "Batch.__repr__", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  return text_form("rivovivir.Batch", [&]() -> py::object {
    if (batch_field(self, RV_STR("_cbatch")).is_none()) return py::str("<rivovivir.Batch, invalid or closed state>");
    py::object id = checked(PyObject_GetAttr(self, RV_STR("BatchID")));
    return checked(PyUnicode_FromFormat("<rivovivir.Batch, ID %S>", id.ptr()));
  });
}

RV_MEMBER(batch_dunder_dir, "Batch.__dir__", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  PMRenv* env = batch_env(self);
  int count = PMRgetnumbatchattributes(env);
  py::list names;
  for (int i = 0; i < count; ++i) {
    const char* name = nullptr;
    PMRgetbatchattrname(env, i, &name);
    if (!name) continue;
    py::object bytes = checked(PyBytes_FromString(name));
    names.append(bytes_to_string(bytes.ptr()));
  }
  return dir_listing(self, names.ptr());
}

}  // namespace
}  // namespace rv
