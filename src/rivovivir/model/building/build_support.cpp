/*
 * Converts Python values to the C types the library takes, raises the model errors, and keeps the
 * Python handle lists in step with the library. Handles are appended before the library call and
 * removed by a destructor unless keep() was called, so a failed call leaves the list as it was.
 * Failures from the Python API become PythonError with the interpreter's error still pending,
 * which is why the destructors save and restore that error.
 */
#include "model/building/build_support.h"

#include "expr/expr_support.h"
#include "model/lifecycle/collection_pause.h"

namespace rv {

PMRmodel* model_pointer(PyObject* model) {
  py::object cmodel = get_field(model, ModelField::cmodel);
  return model_of_handle(cmodel.ptr());
}

double float_value(PyObject* value) {
  double d = PyFloat_AsDouble(value);
  // -1.0 is also a legal value, so it counts as a failure only with an error pending.
  if (d == -1.0 && PyErr_Occurred()) throw PythonError{};
  return d;
}

long char_ordinal(PyObject* item) {
  if (PyUnicode_Check(item)) {
    Py_ssize_t n = PyUnicode_GET_LENGTH(item);
    if (n != 1)
      raise_format(PyExc_ValueError,
                   "only single character unicode strings can be converted to Py_UCS4, got length %zd",
                   n);
    return static_cast<long>(PyUnicode_READ_CHAR(item, 0));
  }
  if (PyBytes_Check(item) || PyByteArray_Check(item)) {
    Py_ssize_t n = PyBytes_Check(item) ? PyBytes_GET_SIZE(item) : PyByteArray_GET_SIZE(item);
    if (n != 1)
      raise_format(PyExc_TypeError, "ord() expected a character, but string of length %zd found", n);
    const char* data = PyBytes_Check(item) ? PyBytes_AS_STRING(item) : PyByteArray_AS_STRING(item);
    // The unsigned cast keeps bytes above 127 positive: 0xE9 gives 233, not -23.
    return static_cast<unsigned char>(data[0]);
  }
  raise_format(PyExc_TypeError, "ord() expected string of length 1, but %.200s found",
               Py_TYPE(item)->tp_name);
}

char first_char_code(PyObject* value) {
  // A text's first item is its first character.
  if (PyUnicode_CheckExact(value) && PyUnicode_IS_READY(value) && PyUnicode_GET_LENGTH(value) > 0)
    return static_cast<char>(PyUnicode_READ_CHAR(value, 0) & 0xff);
  // Everything else goes through ordinary indexing: an empty text raises IndexError here, and a
  // str subclass has its own item lookup respected.
  py::object zero = checked(PyLong_FromLong(0));
  py::object first = checked(PyObject_GetItem(value, zero.ptr()));
  return char_code(first.ptr());
}

void raise_pmr_error(const char* code_name, const char* text) {
  py::object name = checked(PyUnicode_InternFromString(code_name));
  py::object code = pmr_constant(name.ptr());
  long c = PyLong_AsLong(code.ptr());
  if (c == -1 && PyErr_Occurred()) throw PythonError{};
  throw PelmoraException(c, text);
}

void raise_not_in_model(const char* text) { raise_pmr_error("ERROR_NOT_IN_MODEL", text); }

void raise_out_of_memory(PyObject* model) {
  py::object code = pmr_constant(RV_STR("ERROR_OUT_OF_MEMORY"));
  long c = PyLong_AsLong(code.ptr());
  if (c == -1 && PyErr_Occurred()) throw PythonError{};
  throw PelmoraException(c, py::reinterpret_borrow<py::object>(model));
}

void raise_length_mismatch() {
  PyErr_SetNone(PyExc_AssertionError);
  throw PythonError{};
}

bool same_model(PyObject* obj, PyObject* cmodel) {
  py::object theirs = checked(PyObject_GetAttr(obj, RV_STR("_cmodel")));
  // Identical objects count as equal without a call to their comparison; a comparison that raises
  // gives -1, which check() turns into an exception.
  int r = PyObject_RichCompareBool(theirs.ptr(), cmodel, Py_EQ);
  check(r);
  return r == 1;
}

long element_index(PyObject* handle, ElementKind k) {
  // Exact type only: a subclass may define its own __cindex__(), which a direct read would bypass.
  if (reinterpret_cast<PyObject*>(Py_TYPE(handle)) == handle_class(k))
    return decode_index(read_position(handle, k));
  return reported_index(handle);
}

long reported_index(PyObject* handle) {
  py::object index = call_method(handle, RV_STR("__cindex__"));
  long i = PyLong_AsLong(index.ptr());
  if (i == -1 && PyErr_Occurred()) throw PythonError{};
  return i;
}

HandleReservation::HandleReservation(PyObject* model, ElementKind k, bool numbered)
    : list_(get_field(model, list_field(k))) {
  if (!PyList_Check(list_.ptr())) raise(PyExc_TypeError, "the model's handle list is not a list");
  // Taken before the append, so it equals the new handle's index: with 3 handles in the list,
  // place_ is 3.
  place_ = PyList_GET_SIZE(list_.ptr());
  py::object cmodel = get_field(model, ModelField::cmodel);
  handle_ = new_handle(k, cmodel.ptr(), numbered ? static_cast<long>(place_) : -1);
  // The last step that can fail, so a constructor that throws leaves the list unchanged, and no
  // destructor is needed to undo it.
  check(PyList_Append(list_.ptr(), handle_.ptr()));
}

HandleReservation::~HandleReservation() {
  if (kept_) return;
  // Only the handle appended here is taken out, wherever it now stands.
  PyObject *type, *value, *tb;
  // The destructor often runs while a Python error is pending; it is set aside so that editing the
  // list neither sees nor replaces it.
  PyErr_Fetch(&type, &value, &tb);
  Py_ssize_t n = PyList_GET_SIZE(list_.ptr());
  // The identity test leaves the list alone if it has shrunk or another object now occupies
  // place_. A failed removal is only reported, since a destructor must not throw.
  if (n > place_ && PyList_GET_ITEM(list_.ptr(), place_) == handle_.ptr() &&
      PyList_SetSlice(list_.ptr(), place_, place_ + 1, nullptr) < 0)
    PyErr_WriteUnraisable(list_.ptr());
  PyErr_Restore(type, value, tb);
}

py::object new_handles(PyObject* model, ElementKind k, Py_ssize_t count, Py_ssize_t base) {
  py::object cmodel = get_field(model, ModelField::cmodel);
  bool at_once = numbers_at_once(model);
  py::object handles = checked(PyList_New(count));
  CollectionPause pause;
  for (Py_ssize_t i = 0; i < count; ++i) {
    py::object h = new_handle(k, cmodel.ptr(), at_once ? static_cast<long>(base + i) : -1);
    // The list takes over the reference, hence release(). With base 5 and count 3, immediate
    // numbering gives positions 5, 6 and 7.
    PyList_SET_ITEM(handles.ptr(), i, h.release().ptr());
  }
  return handles;
}

HandleListExtension::HandleListExtension(PyObject* list, PyObject* handles)
    : list_(borrowed(list)) {
  if (!PyList_Check(list)) raise(PyExc_TypeError, "the model's handle list is not a list");
  at_ = PyList_GET_SIZE(list);
  // Assigning to the empty slice at the end appends all handles in one step.
  check(PyList_SetSlice(list, at_, at_, handles));
}

HandleListExtension::HandleListExtension(PyObject* list) : list_(borrowed(list)) {
  if (!PyList_Check(list)) raise(PyExc_TypeError, "the model's handle list is not a list");
  at_ = PyList_GET_SIZE(list);
}

void HandleListExtension::append_new(PyObject* model, ElementKind k, PyObject** cells, Py_ssize_t count) {
  py::object cmodel = get_field(model, ModelField::cmodel);
  bool at_once = numbers_at_once(model);
  // Read once before the loop, because the list grows with each append while i already counts the
  // new handles.
  Py_ssize_t base = PyList_GET_SIZE(list_.ptr());
  CollectionPause pause;
  for (Py_ssize_t i = 0; i < count; ++i) {
    py::object h = new_handle(k, cmodel.ptr(), at_once ? static_cast<long>(base + i) : -1);
    check(PyList_Append(list_.ptr(), h.ptr()));
    // List and cell each hold a reference of their own. If a later handle fails, the destructor
    // trims the list, but cells already filled keep theirs.
    Py_XSETREF(cells[i], h.release().ptr());
  }
}

HandleListExtension::~HandleListExtension() {
  if (kept_) return;
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  // Cuts everything from at_ to the current end: with at_ 4 and 3 handles added, entries 4 to 6
  // go. Whatever else was appended meanwhile goes too, so nothing unrelated may be added during
  // this object's life.
  if (PyList_SetSlice(list_.ptr(), at_, PyList_GET_SIZE(list_.ptr()), nullptr) < 0)
    PyErr_WriteUnraisable(list_.ptr());
  PyErr_Restore(type, value, tb);
}

}  // namespace rv
