// tupledict key order: the position map, the cached key list and selection
// on it.
#include "containers/tupledict_core.h"
#include "containers/tuplelist_core.h"

#include <algorithm>
#include <vector>

namespace rv {
namespace td {

PyObject* field_wild() { return RV_STR("wild"); }
PyObject* field_pos() { return RV_STR("_tupledict__pos"); }
PyObject* field_keys() { return RV_STR("_tupledict__keys"); }

py::object tupledict_class() { return global(RV_STR("tupledict")); }

void drop_keys(PyObject* self) { check(PyObject_SetAttr(self, field_keys(), Py_None)); }

namespace {

// Recorded position of `key`, or `absent` when it has none.
Py_ssize_t position_of(PyObject* pos, PyObject* key, Py_ssize_t absent) {
  PyObject* p;
  py::object owned;
  if (PyDict_Check(pos)) {
    p = PyDict_GetItemWithError(pos, key);  // borrowed
    if (!p) {
      if (PyErr_Occurred()) throw PythonError{};
      return absent;
    }
  } else {
    int has = PySequence_Contains(pos, key);
    check(has);
    if (!has) return absent;
    owned = checked(PyObject_GetItem(pos, key));
    p = owned.ptr();
  }
  Py_ssize_t v = PyLong_AsSsize_t(p);
  if (v == -1 && PyErr_Occurred()) throw PythonError{};
  return v;
}

// Stable sort of the list `keys` by recorded position.
void order_by_position(PyObject* keys, PyObject* pos) {
  Py_ssize_t npos = PyObject_Size(pos);
  check(npos < 0 ? -1 : 0);
  if (npos == 0) return;  // every key sorts alike: insertion order stands
  const Py_ssize_t n = PyList_GET_SIZE(keys);
  std::vector<std::pair<Py_ssize_t, Py_ssize_t>> order(static_cast<size_t>(n));
  // When the positions were recorded for these very key objects in this
  // order (setord right after the keys were stored), the entries of the
  // two maps pair up and no key needs hashing.
  const bool walk_pos = PyDict_Check(pos);
  Py_ssize_t cursor = 0;
  bool sorted = true;
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* key = PyList_GET_ITEM(keys, i);
    PyObject *pk, *pv;
    Py_ssize_t at;
    if (walk_pos && PyDict_Next(pos, &cursor, &pk, &pv) && pk == key) {
      at = PyLong_AsSsize_t(pv);
      if (at == -1 && PyErr_Occurred()) throw PythonError{};
    } else {
      at = position_of(pos, key, npos + 1);
    }
    order[i] = {at, i};
    if (i > 0 && at < order[i - 1].first) sorted = false;
  }
  if (sorted) return;
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  py::object copy = checked(PyList_GetSlice(keys, 0, n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* item = PyList_GET_ITEM(copy.ptr(), order[i].second);
    Py_INCREF(item);
    check(PyList_SetItem(keys, i, item));
  }
}

}  // namespace

py::object key_list(PyObject* self) {
  py::object cached = checked(PyObject_GetAttr(self, field_keys()));
  if (PyList_Check(cached.ptr()) && PyList_GET_SIZE(cached.ptr()) > 0) return cached;
  py::object pos = checked(PyObject_GetAttr(self, field_pos()));
  py::object wild = checked(PyObject_GetAttr(self, field_wild()));
  py::object keys = checked(PyDict_Keys(self));
  tl::check_additions(nullptr, PySequence_Fast_ITEMS(keys.ptr()), PyList_GET_SIZE(keys.ptr()));
  order_by_position(keys.ptr(), pos.ptr());
  py::object list = tl::new_tuplelist(tl::tuplelist_class().ptr(), keys.ptr(), wild.ptr());
  check(PyObject_SetAttr(self, field_keys(), list.ptr()));
  return list;
}

py::object new_position_map(Py_ssize_t n) {
#if PY_VERSION_HEX < 0x030D0000
  // Sized for its entries up front: no regrowth while it fills.
  return checked(_PyDict_NewPresized(n));
#else
  (void)n;
  return checked(PyDict_New());
#endif
}

PyObject* position_value(PyObject* key, Py_ssize_t at, py::object& made) {
  // An int key equal to its own position is its position: the map shares
  // the key object instead of holding an equal int of its own.
  if (PyLong_CheckExact(key)) {
    int overflow = 0;
    long long v = PyLong_AsLongLongAndOverflow(key, &overflow);
    if (v == at && !overflow) return key;
    if (v == -1 && PyErr_Occurred()) throw PythonError{};
  }
  made = checked(PyLong_FromSsize_t(at));
  return made.ptr();
}

void set_order(PyObject* self, PyObject* ord) {
  Py_ssize_t n = PyObject_Size(ord);
  check(n < 0 ? -1 : 0);
  py::object pos = new_position_map(n);
  // Lists and tuples whose item access is the base type's own are read directly.
  const bool direct =
      (PyList_Check(ord) &&
       Py_TYPE(ord)->tp_as_mapping->mp_subscript == PyList_Type.tp_as_mapping->mp_subscript) ||
      PyTuple_CheckExact(ord);
  for (Py_ssize_t i = 0; i < n; ++i) {
    py::object key, index;
    if (direct && i < PySequence_Fast_GET_SIZE(ord)) {
      key = py::reinterpret_borrow<py::object>(PySequence_Fast_GET_ITEM(ord, i));
    } else {
      index = checked(PyLong_FromSsize_t(i));
      key = checked(PyObject_GetItem(ord, index.ptr()));
    }
    check(PyDict_SetItem(pos.ptr(), key.ptr(), index ? index.ptr() : position_value(key.ptr(), i, index)));
  }
  check(PyObject_SetAttr(self, field_pos(), pos.ptr()));
  drop_keys(self);
}

py::object value_of(PyObject* self, PyObject* key) {
  PyObject* v = PyDict_GetItemWithError(self, key);  // borrowed
  if (v) return py::reinterpret_borrow<py::object>(v);
  if (PyErr_Occurred()) throw PythonError{};
  // Missing: the subscription raises the KeyError (or calls __missing__).
  return checked(PyObject_GetItem(self, key));
}

py::object matching_keys(PyObject* self, PyObject* vals) {
  py::object keys = key_list(self);
  if (!PyList_Check(keys.ptr())) raise(PyExc_TypeError, "tupledict key list is not a list");
  return tl::select(keys.ptr(), vals);
}

}  // namespace td
}  // namespace rv
