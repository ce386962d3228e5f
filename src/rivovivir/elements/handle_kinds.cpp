#include "elements/handle_kinds.h"

#include "core/handles.h"
#include "elements/handle_layout.h"

#include <climits>
#include <vector>

namespace rv {

namespace {

struct KindEntry {
  const char* name;
  const char* field;
};

const KindEntry kKinds[6] = {
    {nullptr, nullptr},           {"Var", "_colno"},          {"Constr", "_rowno"},
    {"SOS", "_sosno"},            {"QConstr", "_qconstrno"}, {"GenConstr", "_genconstrno"},
};

int slot(ElementKind k) { return static_cast<int>(k); }

// The handle classes live as long as the module (it is loaded once per
// process), so the references taken here are never released.
PyObject* g_classes[6];

PyObject* cached_class(int k) {
  if (!g_classes[k]) g_classes[k] = global(kKinds[k].name).release().ptr();
  return g_classes[k];
}

// Position numbers shared by all handles: the int objects 0, 1, 2, ... are
// made once and every handle holding that position refers to the same one,
// so renumbering a long list allocates and frees nothing and a handle
// carries no int of its own. Numbers no handle uses any more are released
// by trim_position_numbers.
std::vector<PyObject*>& position_numbers() {
  static auto* numbers = new std::vector<PyObject*>();
  return *numbers;
}

constexpr long kSharedNumbers = 1L << 28;

// New reference.
PyObject* position_number(long value) {
  if (value < 0 || value >= kSharedNumbers) return PyLong_FromLong(value);
  auto& numbers = position_numbers();
  size_t i = static_cast<size_t>(value);
  if (i >= numbers.size()) numbers.resize(i + 1, nullptr);
  if (!numbers[i] && !(numbers[i] = PyLong_FromLong(value))) return nullptr;
  Py_INCREF(numbers[i]);
  return numbers[i];
}

}  // namespace

void trim_position_numbers() {
  auto& numbers = position_numbers();
  while (!numbers.empty() && (!numbers.back() || Py_REFCNT(numbers.back()) == 1)) {
    Py_XDECREF(numbers.back());
    numbers.pop_back();
  }
  if (numbers.size() < numbers.capacity() / 4) numbers.shrink_to_fit();
}

const char* kind_name(ElementKind k) { return kKinds[slot(k)].name; }

PyObject* position_field(ElementKind k) {
  static PyObject* fields[6];
  int s = slot(k);
  if (!fields[s]) fields[s] = intern_static(kKinds[s].field);
  return fields[s];
}

PyObject* handle_class(ElementKind k) { return cached_class(slot(k)); }

int exact_handle_kind(PyObject* obj) {
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(obj));
  for (int k = 1; k <= 5; ++k) {
    if (type == cached_class(k)) return k;
  }
  return 0;
}

bool is_handle_instance(PyObject* obj, ElementKind k) {
  int r = PyObject_IsInstance(obj, handle_class(k));
  check(r);
  return r == 1;
}

py::object new_handle(ElementKind k, PyObject* cmodel, long position) {
  if (py::object handle = new_slot_handle(k, cmodel, position)) return handle;
  static PyObject* no_args = PyTuple_New(0);
  if (!no_args) throw PythonError{};
  auto* cls = reinterpret_cast<PyTypeObject*>(handle_class(k));
  // The class's own allocation (object.__new__), so that the instance keeps
  // its attributes in the class's shared-key layout.
  py::object handle = checked(cls->tp_new(cls, no_args, nullptr));
  check(PyObject_GenericSetAttr(handle.ptr(), RV_STR("_cmodel"), cmodel));
  py::object value = checked(position_number(position));
  check(PyObject_GenericSetAttr(handle.ptr(), position_field(k), value.ptr()));
  return handle;
}

long read_position(PyObject* handle, ElementKind k) {
  PyObject* cmodel;
  long s;
  if (slot_fields(handle, k, &cmodel, &s)) return s;
  py::object value = checked(PyObject_GenericGetAttr(handle, position_field(k)));
  s = PyLong_AsLong(value.ptr());
  if (s == -1 && PyErr_Occurred()) throw PythonError{};
  return s;
}

namespace {
unsigned long long g_position_epoch = 0;
}  // namespace

unsigned long long position_epoch() { return g_position_epoch; }

void note_position_change() { ++g_position_epoch; }

void write_position(PyObject* handle, ElementKind k, long value) {
  note_position_change();
  if (store_slot_position(handle, k, value)) return;
  py::object v = checked(position_number(value));
  check(PyObject_GenericSetAttr(handle, position_field(k), v.ptr()));
}

py::object own_cmodel(PyObject* obj) {
  if (PyObject* cmodel = slot_cmodel(obj)) return py::reinterpret_borrow<py::object>(cmodel);
  return checked(PyObject_GenericGetAttr(obj, RV_STR("_cmodel")));
}

PyObject* slot_cmodel(PyObject* obj) {
  int k = exact_handle_kind(obj);
  PyObject* cmodel;
  long position;
  if (k && slot_fields(obj, static_cast<ElementKind>(k), &cmodel, &position)) return cmodel;
  return nullptr;
}

bool direct_fields(PyObject* handle, ElementKind k, PyObject** cmodel, long* position) {
  return slot_fields(handle, k, cmodel, position);
}

void write_own_cmodel(PyObject* handle, PyObject* cmodel) {
  note_position_change();
  int k = exact_handle_kind(handle);
  if (k && store_slot_field(handle, static_cast<ElementKind>(k), RV_STR("_cmodel"), cmodel)) return;
  materialise(handle);
  check(PyObject_GenericSetAttr(handle, RV_STR("_cmodel"), cmodel));
}

PMRmodel* model_of_handle(PyObject* cmodel) {
  return static_cast<PMRmodel*>(handle_pointer(cmodel));
}

void raise_model_freed() { throw PelmoraException(0, "Model has already been freed"); }

}  // namespace rv
