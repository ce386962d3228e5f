// tuplelist neighbour lookups: prev, next and their cyclic forms, each
// answered from a map built once in one pass over the list.
#include "containers/receiver.h"
#include "containers/tuplelist_core.h"

namespace rv {
namespace {

using tl::Neighbour;

// element -> neighbour for every pair that `which` takes from the list.
py::object build_map(PyObject* self, Neighbour which) {
  // A copy: hashing an element may run code that changes the list.
  py::object items = checked(PyList_GetSlice(self, 0, PyList_GET_SIZE(self)));
  const Py_ssize_t n = PyList_GET_SIZE(items.ptr());
  const bool cyclic = which == Neighbour::PrevCyclic || which == Neighbour::NextCyclic;
  const Py_ssize_t step = which == Neighbour::Prev || which == Neighbour::PrevCyclic ? -1 : 1;
  py::object map = checked(PyDict_New());
  for (Py_ssize_t i = 0; i < n; ++i) {
    Py_ssize_t j = i + step;
    if (j < 0 || j >= n) {
      if (!cyclic) continue;
      j = (j + n) % n;
    }
    check(PyDict_SetItem(map.ptr(), PyList_GET_ITEM(items.ptr(), i),
                         PyList_GET_ITEM(items.ptr(), j)));
  }
  const Py_ssize_t expected = cyclic ? n : (n > 0 ? n - 1 : 0);
  if (PyDict_GET_SIZE(map.ptr()) < expected) raise(PyExc_KeyError, "Duplicate values in tupledict");
  return map;
}

py::object neighbour(PyObject* self, PyObject* v, Neighbour which) {
  PyObject* field = tl::field_neighbours(which);
  py::object map = tl::optional_field(self, field);
  // An empty map counts as not built.
  if (!map || !PyDict_Check(map.ptr()) || PyDict_GET_SIZE(map.ptr()) == 0) {
    map = build_map(self, which);
    if (PyDict_GET_SIZE(map.ptr()) > 0) tl::store_cache(self, field, map.ptr());
  }
  // The dict's own KeyError carries v.
  return checked(PyObject_GetItem(map.ptr(), v));
}

RV_MEMBER(tuplelist_prev, "tuplelist.prev", "(self, v)", nullptr) {
  return neighbour(require_list(a.raw(0), "prev"), a.raw(1), Neighbour::Prev);
}

RV_MEMBER(tuplelist_prevc, "tuplelist.prevc", "(self, v)", nullptr) {
  return neighbour(require_list(a.raw(0), "prevc"), a.raw(1), Neighbour::PrevCyclic);
}

RV_MEMBER(tuplelist_next, "tuplelist.next", "(self, v)", nullptr) {
  return neighbour(require_list(a.raw(0), "next"), a.raw(1), Neighbour::Next);
}

RV_MEMBER(tuplelist_nextc, "tuplelist.nextc", "(self, v)", nullptr) {
  return neighbour(require_list(a.raw(0), "nextc"), a.raw(1), Neighbour::NextCyclic);
}

}  // namespace
}  // namespace rv
