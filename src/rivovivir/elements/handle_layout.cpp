#include "elements/handle_layout.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace rv {

namespace {

// One handle class: where its slots sit and the interpreter's own attribute
// routines, which the hooks below call for everything they do not answer.
struct ClassLayout {
  PyTypeObject* type = nullptr;
  Py_ssize_t cmodel_at = 0;
  Py_ssize_t position_at = 0;
  getattrofunc getattro = nullptr;
};

ClassLayout g_layouts[6];

PyObject*& slot(PyObject* h, Py_ssize_t at) {
  return *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(h) + at);
}

// The position, kept as a plain number: no int object per handle.
Py_ssize_t& raw(PyObject* h, Py_ssize_t at) {
  return *reinterpret_cast<Py_ssize_t*>(reinterpret_cast<char*>(h) + at);
}

// The kind whose class is exactly h's type, or 0.
int exact_kind(PyObject* h) {
  PyTypeObject* t = Py_TYPE(h);
  for (int k = 1; k <= 5; ++k) {
    if (g_layouts[k].type == t) return k;
  }
  return 0;
}

// The layout of the nearest handle class among t and its bases (a class
// that inherits the hooks without running the class statement).
const ClassLayout* layout_of(PyTypeObject* t) {
  for (; t; t = t->tp_base) {
    for (int k = 1; k <= 5; ++k) {
      if (g_layouts[k].type == t) return &g_layouts[k];
    }
  }
  return nullptr;
}

bool in_slot_form(PyObject* h, const ClassLayout& l) {
  return Py_TYPE(h) == l.type && slot(h, l.cmodel_at) != nullptr;
}

// What a slot may hold: nothing that can take part in a reference cycle,
// and for the position an int that a C long holds.
bool suits_cmodel(PyObject* v) { return v == Py_None || PyCapsule_CheckExact(v); }
bool as_position(PyObject* v, Py_ssize_t* out) {
  if (!PyLong_CheckExact(v)) return false;
  int overflow = 0;
  long value = PyLong_AsLongAndOverflow(v, &overflow);
  if (overflow) return false;
  *out = value;
  return true;
}

bool is_name(PyObject* name, PyObject* interned) {
  return name == interned || PyUnicode_Compare(name, interned) == 0;
}

// A str beginning with "_": the only names the hooks look at.
bool underscore_name(PyObject* name) {
  return PyUnicode_Check(name) && PyUnicode_GET_LENGTH(name) > 0 && PyUnicode_READ_CHAR(name, 0) == '_';
}

void replace_slot(PyObject* h, Py_ssize_t at, PyObject* value) {
  PyObject* old = slot(h, at);
  Py_INCREF(value);
  slot(h, at) = value;
  Py_XDECREF(old);
}

// __getstate__ of the handle classes: the instance dictionary, as the
// interpreter's default gives it (None when empty). The default itself
// refuses to copy or pickle an instance with slots it does not know of
// (those of subclasses too); the hidden slots are no state of their own.
PyObject* handle_getstate(PyObject* self, PyObject*) {
  ModuleCall call;
  try {
    materialise(self);
    py::object dict = checked(PyObject_GenericGetDict(self, nullptr));
    if (PyDict_GET_SIZE(dict.ptr()) == 0) Py_RETURN_NONE;
    return dict.release().ptr();
  } catch (...) {
    set_error_from_current_exception();
    return nullptr;
  }
}

PyMethodDef kGetState = {"__getstate__", handle_getstate, METH_NOARGS, nullptr};

PyObject* handle_getattro(PyObject* self, PyObject* name) {
  const ClassLayout* l = layout_of(Py_TYPE(self));
  if (!l) {
    PyErr_SetString(PyExc_SystemError, "handle attribute hook on a foreign class");
    return nullptr;
  }
  int k = exact_kind(self);
  if (k && underscore_name(name) && in_slot_form(self, *l)) {
    ModuleCall call;
    try {
      if (is_name(name, RV_STR("_cmodel"))) return Py_NewRef(slot(self, l->cmodel_at));
      if (is_name(name, position_field(static_cast<ElementKind>(k))))
        return PyLong_FromSsize_t(raw(self, l->position_at));
      if (is_name(name, RV_STR("__dict__"))) materialise(self);
    } catch (...) {
      set_error_from_current_exception();
      return nullptr;
    }
  }
  return l->getattro(self, name);
}

ElementKind kind_named(const char* name) {
  for (ElementKind k : kElementKinds) {
    if (std::strcmp(kind_name(k), name) == 0) return k;
  }
  raise(PyExc_SystemError, "hidden slots on a class that is no element handle");
}

void finish_handle_class(PyObject* cls, const std::vector<Py_ssize_t>& offsets) {
  auto* t = reinterpret_cast<PyTypeObject*>(cls);
  ClassLayout& l = g_layouts[static_cast<int>(kind_named(t->tp_name))];
  // The class statement runs once per initialisation of the module; a
  // second run (never made by the module) would leave the first class's
  // instances without hooks.
  if (l.type) raise(PyExc_SystemError, "element handle class made twice");
  Py_INCREF(cls);  // kept for the life of the process, as the module is
  l.type = t;
  l.cmodel_at = offsets.at(0);
  l.position_at = offsets.at(1);
  py::object getstate = checked(PyDescr_NewMethod(t, &kGetState));
  check(PyObject_SetAttrString(cls, "__getstate__", getstate.ptr()));
  l.getattro = t->tp_getattro;
  // Only reads are hooked: assignments reach the class's own __setattr__,
  // and a C-level setter would make object.__setattr__ refuse the class.
  t->tp_getattro = handle_getattro;
  PyType_Modified(t);
}

}  // namespace

const HiddenSlots kHandleSlots{{"handle_model"}, sizeof(Py_ssize_t), finish_handle_class};

void forget_handle_classes() {
  for (ClassLayout& l : g_layouts) {
    if (!l.type) continue;
    // Its instances (if anything kept one) read their dictionary alone.
    l.type->tp_getattro = l.getattro;
    PyType_Modified(l.type);
    Py_DECREF(reinterpret_cast<PyObject*>(l.type));
    l = ClassLayout{};
  }
}

bool slot_fields(PyObject* h, ElementKind k, PyObject** cmodel, long* position) {
  const ClassLayout& l = g_layouts[static_cast<int>(k)];
  if (!in_slot_form(h, l)) return false;
  *cmodel = slot(h, l.cmodel_at);
  *position = static_cast<long>(raw(h, l.position_at));
  return true;
}

bool store_slot_position(PyObject* h, ElementKind k, long position) {
  const ClassLayout& l = g_layouts[static_cast<int>(k)];
  if (!in_slot_form(h, l)) return false;
  raw(h, l.position_at) = position;
  return true;
}

bool store_slot_field(PyObject* h, ElementKind k, PyObject* name, PyObject* value) {
  const ClassLayout& l = g_layouts[static_cast<int>(k)];
  if (!in_slot_form(h, l) || !PyUnicode_Check(name)) return false;
  if (is_name(name, RV_STR("_cmodel"))) {
    if (!suits_cmodel(value)) return false;
    replace_slot(h, l.cmodel_at, value);
    return true;
  }
  if (is_name(name, position_field(k))) {
    Py_ssize_t position;
    if (!as_position(value, &position)) return false;
    raw(h, l.position_at) = position;
    return true;
  }
  return false;
}

void materialise(PyObject* h) {
  int k = exact_kind(h);
  if (!k) return;
  const ClassLayout& l = g_layouts[k];
  PyObject* cmodel = slot(h, l.cmodel_at);
  if (!cmodel) return;
  // Into the dictionary in the constructor's order; the slots keep the
  // fields until both are there, so a failure leaves the handle as it was.
  py::object position = checked(PyLong_FromSsize_t(raw(h, l.position_at)));
  check(PyObject_GenericSetAttr(h, RV_STR("_cmodel"), cmodel));
  check(PyObject_GenericSetAttr(h, position_field(static_cast<ElementKind>(k)), position.ptr()));
  slot(h, l.cmodel_at) = nullptr;
  Py_DECREF(cmodel);
  // The dictionary may come to hold anything, cycles included.
  if (!PyObject_GC_IsTracked(h)) PyObject_GC_Track(h);
}

namespace {

// Handles made ahead, in batches that double up to a few arenas of the
// interpreter's small-object allocator: the handles of a large model then
// fill arenas of their own instead of sharing them with the short-lived
// objects made between two handles (keys, expressions), and those arenas
// go back to the system once their objects are gone. A spare is a new,
// zeroed instance that nothing has seen, taken out of the collector's
// sight; it holds no references.
constexpr size_t kFirstBatch = 16;
struct Spares {
  std::vector<PyObject*> made;
  size_t next = 0;
  size_t batch = kFirstBatch;
};
Spares g_spares[6];
constexpr size_t kLargestBatch = 65536;

py::object take_spare(const ClassLayout& l, int k) {
  Spares& s = g_spares[k];
  if (s.next == s.made.size()) {
    s.made.clear();
    s.next = 0;
    s.made.reserve(s.batch);
    // No collection among the allocations: nothing in the batch to collect.
    const bool enabled = PyGC_Disable() == 1;
    for (size_t i = 0; i < s.batch; ++i) {
      PyObject* h = l.type->tp_alloc(l.type, 0);
      if (!h) break;
      PyObject_GC_UnTrack(h);
      s.made.push_back(h);
    }
    if (enabled) PyGC_Enable();
    if (s.made.empty()) throw PythonError{};
    PyErr_Clear();  // a shorter batch is enough
    s.batch = std::min(s.batch * 2, kLargestBatch);
  }
  return py::reinterpret_steal<py::object>(s.made[s.next++]);
}

}  // namespace

void release_spare_handles() {
  for (Spares& s : g_spares) {
    std::vector<PyObject*> made;
    made.swap(s.made);
    size_t next = s.next;
    s.next = 0;
    s.batch = kFirstBatch;  // a few additions after the solve take a small batch
    for (size_t i = next; i < made.size(); ++i) Py_DECREF(made[i]);
  }
}

py::object new_slot_handle(ElementKind k, PyObject* cmodel, long position) {
  const ClassLayout& l = g_layouts[static_cast<int>(k)];
  if (!l.type || !suits_cmodel(cmodel)) return {};
  py::object h = take_spare(l, static_cast<int>(k));
  replace_slot(h.ptr(), l.cmodel_at, cmodel);
  raw(h.ptr(), l.position_at) = position;
  // A capsule and a plain number hold no references back: nothing to collect.
  return h;
}

}  // namespace rv
