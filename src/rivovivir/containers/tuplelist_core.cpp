/*
 * Keeps a tuplelist's elements of one kind and its lazily built caches in step with its contents.
 * An extension runs through checked_extend, which tests the additions, drops the caches and only
 * then grows the list. Caches are plain instance attributes written by store_cache and removed by
 * drop_caches; both rely on the wildcard field as the marker that caches may exist. New lists come
 * from new_tuplelist, which does no kind check itself.
 */
#include "containers/tuplelist_core.h"

namespace rv {
namespace tl {

PyObject* field_wild() { return RV_STR("_tuplelist__wild"); }
PyObject* field_index() { return RV_STR("_tuplelist__index"); }
PyObject* field_contents() { return RV_STR("_tuplelist__contents"); }
PyObject* field_neighbours(Neighbour which) {
  switch (which) {
    case Neighbour::Prev: return RV_STR("_tuplelist__prev");
    case Neighbour::Next: return RV_STR("_tuplelist__next");
    case Neighbour::PrevCyclic: return RV_STR("_tuplelist__prevc");
    case Neighbour::NextCyclic: break;
  }
  return RV_STR("_tuplelist__nextc");
}

void check_additions(PyObject* self, PyObject* const* items, Py_ssize_t n) {
  if (n == 0) return;
  // The reference element is the list's own first one, or else the first addition. With (1, 2)
  // stored, adding (3, 4, 5) fails on length and adding 7 fails on kind.
  PyObject* first = self && PyList_GET_SIZE(self) > 0 ? PyList_GET_ITEM(self, 0) : items[0];
  const bool tuples = is_tuple_element(first);
  for (Py_ssize_t i = 0; i < n; ++i) {
    if (is_tuple_element(items[i]) != tuples)
      raise(PyExc_ValueError, "Cannot mix scalar and tuple values in a tuplelist");
  }
  if (!tuples) return;
  // Lengths are read only after the loop above has shown that every addition is a tuple, because
  // PyTuple_GET_SIZE does not check its argument.
  const Py_ssize_t len = PyTuple_GET_SIZE(first);
  for (Py_ssize_t i = 0; i < n; ++i) {
    if (PyTuple_GET_SIZE(items[i]) != len)
      raise(PyExc_ValueError, "All tuples in a tuplelist must be the same length");
  }
}

void check_additions(PyObject* self, PyObject* items) {
  // `seq` must outlive the call below, since the item pointer points into it.
  py::object seq = checked(PySequence_Fast(items, "argument must be iterable"));
  check_additions(self, PySequence_Fast_ITEMS(seq.ptr()), PySequence_Fast_GET_SIZE(seq.ptr()));
}

py::object optional_field(PyObject* self, PyObject* name) {
  PyObject* v = PyObject_GetAttr(self, name);
  if (v) return py::reinterpret_steal<py::object>(v);
  // Only AttributeError means absent; another error, say from a property, is passed on.
  if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PythonError{};
  PyErr_Clear();
  return py::object();
}

py::object wild_of(PyObject* self) {
  py::object w = optional_field(self, field_wild());
  if (w) return w;
  return py::reinterpret_borrow<py::object>(RV_STR("*"));
}

void store_cache(PyObject* self, PyObject* name, PyObject* value) {
  // The wildcard goes in first: drop_caches returns early without it, so a cache stored alone
  // would survive later changes.
  if (!PyObject_HasAttr(self, field_wild()))
    check(PyObject_SetAttr(self, field_wild(), RV_STR("*")));
  check(PyObject_SetAttr(self, name, value));
}

void drop_caches(PyObject* self) {
  // Caches live only beside the wildcard field (store_cache sees to it):
  // a list without it has nothing to drop and keeps having no dictionary.
  if (!PyObject_HasAttr(self, field_wild())) return;
  py::object fields = checked(PyObject_GenericGetDict(self, nullptr));
  // A single entry is the wildcard field itself, so there is no cache to remove.
  if (!PyDict_Check(fields.ptr()) || PyDict_GET_SIZE(fields.ptr()) <= 1) return;
  static PyObject* const names[] = {field_index(),
                                    field_contents(),
                                    field_neighbours(Neighbour::Prev),
                                    field_neighbours(Neighbour::Next),
                                    field_neighbours(Neighbour::PrevCyclic),
                                    field_neighbours(Neighbour::NextCyclic)};
  for (PyObject* name : names) {
    PyObject* cache = PyDict_GetItemWithError(fields.ptr(), name);  // borrowed
    if (cache) {
      // Deleting a missing key would raise KeyError, hence the lookup first.
      check(PyDict_DelItem(fields.ptr(), name));
    } else if (PyErr_Occurred()) {
      throw PythonError{};
    }
  }
}

py::object tuplelist_class() { return global(RV_STR("tuplelist")); }

py::object new_tuplelist(PyObject* cls, PyObject* items, PyObject* wild) {
  if (PyType_Check(cls) &&
      PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(cls), &PyList_Type)) {
    // The class's own construction minus the checks: callers hand over
    // items that are known to fit, or check them first.
    auto* type = reinterpret_cast<PyTypeObject*>(cls);
    py::object empty = checked(PyTuple_New(0));
    // Calling tp_new directly skips __init__, so the list starts empty and is filled by the slice
    // below.
    py::object o = checked(type->tp_new(type, empty.ptr(), nullptr));
    if (items && PyList_GET_SIZE(items) > 0) check(PyList_SetSlice(o.ptr(), 0, 0, items));
    if (wild) check(PyObject_SetAttr(o.ptr(), field_wild(), wild));
    return o;
  }
  // Something else bound under the class's name: call it as the class.
  py::object data = items ? py::reinterpret_borrow<py::object>(items) : checked(PyList_New(0));
  PyObject* w = wild ? wild : RV_STR("*");
  py::object made = checked(PyObject_CallFunctionObjArgs(cls, data.ptr(), w, nullptr));
  // The containers work on the list part of what they make.
  if (!PyList_Check(made.ptr())) raise(PyExc_TypeError, "tuplelist must make a list");
  return made;
}

void checked_extend(PyObject* self, PyObject* items) {
  // A failed check throws here, leaving both list and caches untouched.
  check_additions(self, PySequence_Fast_ITEMS(items), PyList_GET_SIZE(items));
  drop_caches(self);
  // The empty slice n:n at the end makes the assignment an append: with 3 elements, the items go
  // in at 3.
  Py_ssize_t n = PyList_GET_SIZE(self);
  check(PyList_SetSlice(self, n, n, items));
}

}  // namespace tl
}  // namespace rv
