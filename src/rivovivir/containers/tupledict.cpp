// tupledict: a dict keyed by tuples with its own key order and wildcard
// selection. This unit holds the class body, construction and the
// changes; every change drops the cached key list once the dict's own
// operation has succeeded.
#include "containers/base_call.h"
#include "containers/receiver.h"
#include "containers/tupledict_core.h"
#include "module/function.h"
#include "module/registry.h"

namespace rv {
namespace {

const char* const kTupledictDoc =
    "\n"
    "  Custom Pelmora class: tupledict is a subclass of dict where\n"
    "  the keys are a tuplelist.\n"
    "  ";

const ClassDef ktupledictClass{
    "tupledict",
    nullptr,
    {"dict"},
    kTupledictDoc,
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "clean"},
        {Binding::Method, "setord"},
        {Binding::Method, "keys"},
        {Binding::Method, "iteritems"},
        {Binding::Method, "iterkeys"},
        {Binding::Method, "itervalues"},
        {Binding::Method, "values"},
        {Binding::Method, "items"},
        {Binding::Method, "__iter__"},
        {Binding::Method, "subset"},
        {Binding::Method, "select"},
        {Binding::Method, "sum"},
        {Binding::Method, "prod"},
        {Binding::Method, "__delitem__"},
        {Binding::Method, "__setitem__"},
        {Binding::Method, "clear"},
        {Binding::Method, "pop"},
        {Binding::Method, "popitem"},
        {Binding::Method, "update"},
        // The dict's other changes, overridden so that the key list
        // follows them too.
        {Binding::Method, "setdefault"},
        {Binding::Method, "__ior__"},
        {Binding::Method, "__reduce__"},
    },
};
const ClassRegistration kRegistration(ktupledictClass);

RV_MEMBER(tupledict_dunder_init, "tupledict.__init__", "(self, *args, **kwargs)", nullptr) {
  PyObject* self = require_dict(a.raw(0), "__init__");
  check(PyDict_Type.tp_init(self, a.raw(1), a.raw(2)));
  check(PyObject_SetAttr(self, td::field_wild(), RV_STR("*")));
  py::object pos = checked(PyDict_New());
  check(PyObject_SetAttr(self, td::field_pos(), pos.ptr()));
  td::drop_keys(self);
  return py::none();
}

// Pickles and copies rebuild the dictionary from its entries (in the
// dictionary's own order) and then take the fields, with a position map of
// their own and no key list: the default would store the entries into an
// object that has no fields yet, or share the position map with a copy.
RV_MEMBER(tupledict_dunder_reduce, "tupledict.__reduce__", "(self)", nullptr) {
  PyObject* self = require_dict(a.raw(0), "__reduce__");
  py::object entries = checked(PyDict_Items(self));
  py::object fields = checked(PyObject_GenericGetDict(self, nullptr));
  py::object state = checked(PyDict_Copy(fields.ptr()));
  if (PyObject* pos = PyDict_GetItemWithError(fields.ptr(), td::field_pos())) {  // borrowed
    py::object own = checked(PyDict_Copy(pos));
    check(PyDict_SetItem(state.ptr(), td::field_pos(), own.ptr()));
  } else if (PyErr_Occurred()) {
    throw PythonError{};
  }
  check(PyDict_SetItem(state.ptr(), td::field_keys(), Py_None));
  py::object args = checked(PyTuple_Pack(1, entries.ptr()));
  return checked(PyTuple_Pack(3, reinterpret_cast<PyObject*>(Py_TYPE(self)), args.ptr(), state.ptr()));
}

RV_MEMBER(tupledict_clean, "tupledict.clean", "(self)", nullptr) {
  td::drop_keys(require_dict(a.raw(0), "clean"));
  return py::none();
}

RV_MEMBER(tupledict_setord, "tupledict.setord", "(self, ord)", nullptr) {
  td::set_order(require_dict(a.raw(0), "setord"), a.raw(1));
  return py::none();
}

// After the dictionary's own store of `key`: its position is the size of
// the map before the key is recorded; then the key list is dropped.
void record_stored(PyObject* self, PyObject* key) {
  py::object pos = checked(PyObject_GetAttr(self, td::field_pos()));
  Py_ssize_t n = PyObject_Size(pos.ptr());
  check(n < 0 ? -1 : 0);
  py::object made;
  check(PyObject_SetItem(pos.ptr(), key, td::position_value(key, n, made)));
  td::drop_keys(self);
}

RV_MEMBER(tupledict_dunder_setitem, "tupledict.__setitem__", "(self, *args, **kwargs)", nullptr) {
  PyObject* self = require_dict(a.raw(0), "__setitem__");
  PyObject* args = a.raw(1);
  if (PyTuple_GET_SIZE(args) == 2 && PyDict_GET_SIZE(a.raw(2)) == 0) {
    check(PyDict_SetItem(self, PyTuple_GET_ITEM(args, 0), PyTuple_GET_ITEM(args, 1)));
  } else {
    call_base_star(&PyDict_Type, RV_STR("__setitem__"), self, args, a.raw(2));
  }
  record_stored(self, PyTuple_GET_ITEM(args, 0));
  return py::none();
}

RV_MEMBER(tupledict_dunder_delitem, "tupledict.__delitem__", "(self, *args, **kwargs)", nullptr) {
  PyObject* self = require_dict(a.raw(0), "__delitem__");
  PyObject* args = a.raw(1);
  if (PyTuple_GET_SIZE(args) == 1 && PyDict_GET_SIZE(a.raw(2)) == 0) {
    check(PyDict_Type.tp_as_mapping->mp_ass_subscript(self, PyTuple_GET_ITEM(args, 0), nullptr));
  } else {
    call_base_star(&PyDict_Type, RV_STR("__delitem__"), self, args, a.raw(2));
  }
  td::drop_keys(self);
  return py::none();
}

// The dict's own method `name`, then the key list is dropped.
py::object change(PyObject* self, PyObject* name, PyObject* args, PyObject* kwargs) {
  py::object result = call_base_star(&PyDict_Type, name, self, args, kwargs);
  td::drop_keys(self);
  return result;
}

py::object change(Args a, const char* method, PyObject* name, bool with_kwargs) {
  return change(require_dict(a.raw(0), method), name, a.raw(1), with_kwargs ? a.raw(2) : nullptr);
}

RV_MEMBER(tupledict_clear, "tupledict.clear", "(self, *args, **kwargs)", nullptr) {
  return change(a, "clear", RV_STR("clear"), true);
}

RV_MEMBER(tupledict_pop, "tupledict.pop", "(self, *args)", nullptr) {
  return change(a, "pop", RV_STR("pop"), false);
}

RV_MEMBER(tupledict_popitem, "tupledict.popitem", "(self, *args)", nullptr) {
  return change(a, "popitem", RV_STR("popitem"), false);
}

RV_MEMBER(tupledict_update, "tupledict.update", "(self, *args)", nullptr) {
  return change(a, "update", RV_STR("update"), false);
}

RV_MEMBER(tupledict_setdefault, "tupledict.setdefault", "(self, *args)", nullptr) {
  return change(a, "setdefault", RV_STR("setdefault"), false);
}

// d |= other: the class's own update, so that the key list follows.
RV_MEMBER(tupledict_dunder_ior, "tupledict.__ior__", "(self, other)", nullptr) {
  PyObject* self = require_dict(a.raw(0), "__ior__");
  py::object args = checked(PyTuple_Pack(1, a.raw(1)));
  change(self, RV_STR("update"), args.ptr(), nullptr);
  return py::reinterpret_borrow<py::object>(self);
}

}  // namespace

namespace td {

namespace {

// The class's __setitem__ is this unit's.
bool assignment_is_own(PyObject* self) {
  py::object method = checked(PyObject_GetAttr(reinterpret_cast<PyObject*>(Py_TYPE(self)), RV_STR("__setitem__")));
  return PyDict_Check(self) && member_impl(method.ptr()) == &member_entry<tupledict_dunder_setitem>;
}

}  // namespace

void store(PyObject* self, PyObject* key, PyObject* value) {
  // The class's own assignment: its work without the call.
  if (assignment_is_own(self)) {
    check(PyDict_SetItem(self, key, value));
    record_stored(self, key);
    return;
  }
  check(PyObject_SetItem(self, key, value));
}

Filler::Filler(PyObject* d) : d_(d) {
  if (!own_assignment()) return;
  // Fields a class of its own may lack: each store then finds out.
  PyObject* pos = PyObject_GetAttr(d, field_pos());
  PyObject* keys = pos ? PyObject_GetAttr(d, field_keys()) : nullptr;
  py::object held_pos = py::reinterpret_steal<py::object>(pos), held_keys = py::reinterpret_steal<py::object>(keys);
  if (!keys) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PythonError{};
    PyErr_Clear();
    return;
  }
  if (PyDict_CheckExact(pos) && keys == Py_None) pos_ = std::move(held_pos);
}

Filler::~Filler() {
  for (PyObject* key : keys_) Py_DECREF(key);
}

// The class's assignment is still its own: asked again only when the class
// (or a base) has changed since it last was.
bool Filler::own_assignment() {
  PyTypeObject* t = Py_TYPE(d_);
  if (checked_tag_ != 0 && t->tp_version_tag == checked_tag_
#ifdef Py_TPFLAGS_VALID_VERSION_TAG
      && PyType_HasFeature(t, Py_TPFLAGS_VALID_VERSION_TAG)
#endif
  )
    return true;
  if (!assignment_is_own(d_)) return false;
  // The lookup has given the class a version when it can have one.
  checked_tag_ = t->tp_version_tag;
#ifdef Py_TPFLAGS_VALID_VERSION_TAG
  if (!PyType_HasFeature(t, Py_TPFLAGS_VALID_VERSION_TAG)) checked_tag_ = 0;
#endif
  return true;
}

void Filler::store(PyObject* key, PyObject* value) {
  if (pos_ && !own_assignment()) {
    finish();
    pos_ = py::object();
  }
  if (!pos_) return td::store(d_, key, value);
  check(PyDict_SetItem(d_, key, value));
  keys_.push_back(key);
  Py_INCREF(key);
}

void Filler::finish() {
  if (!pos_ || keys_.empty()) return;
  std::vector<PyObject*> keys;
  keys.swap(keys_);
  struct Release {
    std::vector<PyObject*>& keys;
    ~Release() {
      for (PyObject* key : keys) Py_DECREF(key);
    }
  } release{keys};
  // A map still empty is replaced by one sized for the keys, where storing
  // the field runs no code of the class's own.
  if (PyDict_GET_SIZE(pos_.ptr()) == 0 && Py_TYPE(d_)->tp_setattro == PyObject_GenericSetAttr) {
    py::object sized = new_position_map(static_cast<Py_ssize_t>(keys.size()));
    check(PyObject_SetAttr(d_, field_pos(), sized.ptr()));
    pos_ = std::move(sized);
  }
  for (PyObject* key : keys) {
    py::object made;
    PyObject* at = position_value(key, PyDict_GET_SIZE(pos_.ptr()), made);
    check(PyDict_SetItem(pos_.ptr(), key, at));
  }
}

}  // namespace td
}  // namespace rv
