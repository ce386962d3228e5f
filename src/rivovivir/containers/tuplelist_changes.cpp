// tuplelist changes: every addition passes the kind check before anything
// happens, and every change drops the caches derived from the elements.
#include "containers/base_call.h"
#include "containers/receiver.h"
#include "containers/tuplelist_core.h"

namespace rv {
namespace {

// Additions: check, drop the caches, then the list's own change.
void check_one(PyObject* self, PyObject* x) {
  // The check comes first, so a rejected element leaves both the list and its caches untouched.
  tl::check_additions(self, &x, 1);
  tl::drop_caches(self);
}

// Removals and reorderings: the list's own change first, so that its
// errors leave the caches as they were.
py::object after_change(PyObject* self, py::object result) {
  // pop and __imul__ pass the list's own call as the argument, which C++ evaluates before entering
  // this body; if it throws, this line is never reached.
  tl::drop_caches(self);
  return result;
}

// A new tuplelist of the items of the list `items` with the wildcard of
// `self`, checked as the constructor checks.
py::object derived_list(PyObject* self, PyObject* items) {
  // `items` is the complete content of the new list, so it is checked on its own, with no existing
  // list to compare against.
  tl::check_additions(nullptr, PySequence_Fast_ITEMS(items), PyList_GET_SIZE(items));
  py::object wild = tl::wild_of(self);
  return tl::new_tuplelist(tl::tuplelist_class().ptr(), items, wild.ptr());
}

// extend by any iterable, taken into a list first.
void extend_by(PyObject* self, PyObject* other) {
  // A list is used as it is. Any other iterable is drained once, since all its elements must pass
  // the check before the first is added, and a generator could not be read a second time.
  py::object items = py::reinterpret_borrow<py::object>(other);
  if (!PyList_Check(other)) items = checked(PySequence_List(other));
  tl::checked_extend(self, items.ptr());
}

RV_MEMBER(tuplelist_append, "tuplelist.append", "(self, x)", nullptr) {
  PyObject* self = require_list(a.raw(0), "append");
  check_one(self, a.raw(1));
  // Calls the list's C function directly; going through the method name would come back to this
  // override.
  check(PyList_Append(self, a.raw(1)));
  return py::none();
}

RV_MEMBER(tuplelist_extend, "tuplelist.extend", "(self, L)", nullptr) {
  extend_by(require_list(a.raw(0), "extend"), a.raw(1));
  return py::none();
}

// The caches are dropped before the list converts the index, so an invalid index leaves the
// elements alone and costs only a rebuild of the caches.
RV_MEMBER(tuplelist_insert, "tuplelist.insert", "(self, i, x)", nullptr) {
  PyObject* self = require_list(a.raw(0), "insert");
  check_one(self, a.raw(2));
  call_base(&PyList_Type, RV_STR("insert"), {self, a.raw(1), a.raw(2)});
  return py::none();
}

// Taking elements away cannot mix kinds, so the removals run no check.
RV_MEMBER(tuplelist_pop, "tuplelist.pop", "(self, i=-1)", nullptr) {
  PyObject* self = require_list(a.raw(0), "pop");
  return after_change(self, call_base(&PyList_Type, RV_STR("pop"), {self, a.raw(1)}));
}

RV_MEMBER(tuplelist_remove, "tuplelist.remove", "(self, x)", nullptr) {
  PyObject* self = require_list(a.raw(0), "remove");
  // When `x` is not found, the list's ValueError leaves from here, before the caches are dropped.
  call_base(&PyList_Type, RV_STR("remove"), {self, a.raw(1)});
  return after_change(self, py::none());
}

RV_MEMBER(tuplelist_dunder_delitem, "tuplelist.__delitem__", "(self, i)", nullptr) {
  PyObject* self = require_list(a.raw(0), "__delitem__");
  call_base(&PyList_Type, RV_STR("__delitem__"), {self, a.raw(1)});
  return after_change(self, py::none());
}

// Python 3 does not call this for `del l[i:j]`, which goes to __delitem__ with a slice; it serves
// explicit calls. __delslice__(1, 3) removes the elements at 1 and 2.
RV_MEMBER(tuplelist_dunder_delslice, "tuplelist.__delslice__", "(self, i, j)", nullptr) {
  PyObject* self = require_list(a.raw(0), "__delslice__");
  py::object slice = checked(PySlice_New(a.raw(1), a.raw(2), nullptr));
  call_base(&PyList_Type, RV_STR("__delitem__"), {self, slice.ptr()});
  return after_change(self, py::none());
}

// Builds a new list and leaves `self` and its caches alone. The right side may be any iterable,
// where the plain list's + accepts only a list.
RV_MEMBER(tuplelist_dunder_add, "tuplelist.__add__", "(self, other)", nullptr) {
  PyObject* self = require_list(a.raw(0), "__add__");
  py::object items = checked(PySequence_List(self));
  py::object more = checked(PySequence_List(a.raw(1)));
  Py_ssize_t n = PyList_GET_SIZE(items.ptr());
  // Assigning to the empty slice at the end appends everything at once: with 3 items, slice 3:3 is
  // replaced by `more`.
  check(PyList_SetSlice(items.ptr(), n, n, more.ptr()));
  return derived_list(self, items.ptr());
}

// Python rebinds the left-hand name to the returned object, so `self` must be returned for `l +=
// x` to keep the same list.
RV_MEMBER(tuplelist_dunder_iadd, "tuplelist.__iadd__", "(self, other)", nullptr) {
  PyObject* self = require_list(a.raw(0), "__iadd__");
  extend_by(self, a.raw(1));
  return py::reinterpret_borrow<py::object>(self);
}

RV_MEMBER(tuplelist_dunder_getslice, "tuplelist.__getslice__", "(self, b, c)", nullptr) {
  PyObject* self = require_list(a.raw(0), "__getslice__");
  py::object slice = checked(PySlice_New(a.raw(1), a.raw(2), nullptr));
  // The list type's own slot is used, which bypasses a subclass's __getitem__ and yields a plain
  // list; derived_list then makes it a tuplelist with the same wildcard.
  py::object items = checked(PyList_Type.tp_as_mapping->mp_subscript(self, slice.ptr()));
  return derived_list(self, items.ptr());
}

RV_MEMBER(tuplelist_dunder_setitem, "tuplelist.__setitem__", "(self, i, x)", nullptr) {
  PyObject* self = require_list(a.raw(0), "__setitem__");
  py::object value = py::reinterpret_borrow<py::object>(a.raw(2));
  if (PySlice_Check(a.raw(1))) {
    // An iterator is taken into a sequence once, so the items checked are the very items assigned;
    // checking a generator directly would leave nothing to assign.
    value = checked(PySequence_Fast(value.ptr(), "can only assign an iterable"));
    tl::check_additions(self, PySequence_Fast_ITEMS(value.ptr()),
                        PySequence_Fast_GET_SIZE(value.ptr()));
  } else {
    // The address of the third argument serves as an array of one element.
    tl::check_additions(self, a.v + 2, 1);
  }
  call_base(&PyList_Type, RV_STR("__setitem__"), {self, a.raw(1), value.ptr()});
  return after_change(self, py::none());
}

RV_MEMBER(tuplelist_sort, "tuplelist.sort", "(self, *, key=None, reverse=False)", nullptr) {
  PyObject* self = require_list(a.raw(0), "sort");
  // Fetched from the list type's own dictionary, because looking `sort` up on `self` would find
  // this override and recurse.
  PyObject* method = PyDict_GetItemWithError(PyList_Type.tp_dict, RV_STR("sort"));  // borrowed
  if (!method) throw PythonError{};
  PyObject* argv[] = {self, a.raw(1), a.raw(2)};
  py::object names = checked(Py_BuildValue("(ss)", "key", "reverse"));
  // One positional argument is declared, so `self` is positional and the remaining two values pair
  // up with the names: a.raw(1) is passed as key and a.raw(2) as reverse. The list's sort takes
  // both by keyword only.
  checked(PyObject_Vectorcall(method, argv, 1, names.ptr()));
  return after_change(self, py::none());
}

RV_MEMBER(tuplelist_reverse, "tuplelist.reverse", "(self)", nullptr) {
  PyObject* self = require_list(a.raw(0), "reverse");
  call_base(&PyList_Type, RV_STR("reverse"), {self});
  return after_change(self, py::none());
}

// The emptied list has no kind, so scalars or tuples of another length can be added next.
RV_MEMBER(tuplelist_clear, "tuplelist.clear", "(self)", nullptr) {
  PyObject* self = require_list(a.raw(0), "clear");
  call_base(&PyList_Type, RV_STR("clear"), {self});
  return after_change(self, py::none());
}

// Repetition only duplicates elements already accepted, so no check is needed; an n of zero or
// less empties the list. The list's own call returns `self`, which is passed on so that `l *= n`
// keeps the same object.
RV_MEMBER(tuplelist_dunder_imul, "tuplelist.__imul__", "(self, n)", nullptr) {
  PyObject* self = require_list(a.raw(0), "__imul__");
  return after_change(self, call_base(&PyList_Type, RV_STR("__imul__"), {self, a.raw(1)}));
}

}  // namespace
}  // namespace rv
