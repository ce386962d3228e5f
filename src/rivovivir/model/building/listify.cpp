/*
 * Expands index sets into keys and option values into per-key lists. index_keys turns each
 * argument into a list and, for several, hands the lists to product_keys, which steps through
 * their combinations. spread_option works on the other side: it looks up, flattens or repeats an
 * option's value depending on its type, using flatten_values for iterables. Flattening uses
 * TypeError as a normal stop signal, which is why its helpers separate that error from others.
 */
#include "model/building/listify.h"

#include "expr/expr_support.h"

#include <vector>

namespace rv {

namespace {

// The items of one index argument, as a list.
py::object index_items(PyObject* arg) {
  // Only an exact int is a count: 3 gives [0, 1, 2] and a negative number gives an empty list. A
  // bool is not an exact int, so it goes to PySequence_List and raises TypeError.
  if (!PyLong_CheckExact(arg)) return checked(PySequence_List(arg));
  Py_ssize_t n = PyLong_AsSsize_t(arg);
  if (n == -1 && PyErr_Occurred()) throw PythonError{};
  if (n < 0) n = 0;
  py::object items = checked(PyList_New(n));
  for (Py_ssize_t i = 0; i < n; ++i)
    PyList_SET_ITEM(items.ptr(), i, checked(PyLong_FromSsize_t(i)).release().ptr());
  return items;
}

// One item's share of a product key: its own items for an exact tuple,
// else the item itself.
Py_ssize_t share_size(PyObject* item) { return PyTuple_CheckExact(item) ? PyTuple_GET_SIZE(item) : 1; }

void put_share(PyObject* key, Py_ssize_t& at, PyObject* item) {
  if (!PyTuple_CheckExact(item)) {
    PyTuple_SET_ITEM(key, at++, Py_NewRef(item));
    return;
  }
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(item); ++i)
    PyTuple_SET_ITEM(key, at++, Py_NewRef(PyTuple_GET_ITEM(item, i)));
}

// Lists [0, 1] and [(5, 6), 7] give (0, 5, 6), (0, 7), (1, 5, 6), (1, 7). Keys may differ in
// width, so the width is summed anew for each one.
py::object product_keys(const std::vector<py::object>& lists) {
  size_t m = lists.size();
  Py_ssize_t total = 1;
  for (const py::object& l : lists) {
    Py_ssize_t n = PyList_GET_SIZE(l.ptr());
    // One empty list makes the product empty. Leaving here also keeps n from being zero in the
    // division below.
    if (n == 0) return checked(PyList_New(0));
    // Dividing first tests whether total * n would overflow without performing the overflowing
    // multiplication.
    if (total > PY_SSIZE_T_MAX / n) throw std::bad_alloc();
    total *= n;
  }
  py::object keys = checked(PyList_New(total));
  std::vector<Py_ssize_t> at(m, 0);  // the current item of each argument
  for (Py_ssize_t k = 0; k < total; ++k) {
    Py_ssize_t width = 0;
    for (size_t j = 0; j < m; ++j) width += share_size(PyList_GET_ITEM(lists[j].ptr(), at[j]));
    py::object key = checked(PyTuple_New(width));
    Py_ssize_t pos = 0;
    for (size_t j = 0; j < m; ++j) put_share(key.ptr(), pos, PyList_GET_ITEM(lists[j].ptr(), at[j]));
    PyList_SET_ITEM(keys.ptr(), k, key.release().ptr());
    // Advances like an odometer: the last list steps first, and one that runs out returns to 0 and
    // carries to the list before it. After the final key all positions wrap, and k ends the loop.
    for (size_t j = m; j-- > 0;) {
      if (++at[j] < PyList_GET_SIZE(lists[j].ptr())) break;
      at[j] = 0;
    }
  }
  return keys;
}

bool holds_text(PyObject* x) {
  py::object iter = checked(PyObject_GetIter(x));
  while (PyObject* item = PyIter_Next(iter.ptr())) {
    bool text = PyUnicode_Check(item);
    Py_DECREF(item);
    if (text) return true;
  }
  if (PyErr_Occurred()) throw PythonError{};
  return false;
}

// Clears a pending TypeError and answers true; false when no error is
// pending; any other error is rethrown.
bool swallow_type_error() {
  if (!PyErr_Occurred()) return false;
  if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw PythonError{};
  PyErr_Clear();
  return true;
}

// One level of splicing: the items of x's items; null with a TypeError
// pending when an item cannot be iterated.
PyObject* splice_once(PyObject* x) {
  py::object y = checked(PyList_New(0));
  py::object iter = checked(PyObject_GetIter(x));
  while (PyObject* item = PyIter_Next(iter.ptr())) {
    py::object owned = py::reinterpret_steal<py::object>(item);
    // Extending a list in place accepts any iterable and returns a new reference to y itself,
    // which is dropped at once. On failure the error stays pending for the caller to judge.
    PyObject* extended = PySequence_InPlaceConcat(y.ptr(), item);  // y.extend(item)
    if (!extended) return nullptr;
    Py_DECREF(extended);
  }
  if (PyErr_Occurred()) return nullptr;
  return y.release().ptr();
}

}  // namespace

py::object index_keys(PyObject* indexes) {
  Py_ssize_t m = PyTuple_GET_SIZE(indexes);
  if (m == 0) raise(PyExc_IndexError, "tuple index out of range");
  // A single argument keeps its items unwrapped: index_keys of (2,) gives [0, 1], not one-element
  // tuples, and tuple items stay whole.
  if (m == 1) return index_items(PyTuple_GET_ITEM(indexes, 0));
  std::vector<py::object> lists;
  for (Py_ssize_t j = 0; j < m; ++j) lists.push_back(index_items(PyTuple_GET_ITEM(indexes, j)));
  return product_keys(lists);
}

// [[1, 2], [3]] splices to [1, 2, 3]; the next level fails with a TypeError because 1 cannot be
// iterated, so [1, 2, 3] is the answer.
py::object flatten_values(PyObject* x) {
  py::object same = py::reinterpret_borrow<py::object>(x);
  if (holds_text(x)) return same;
  PyObject* spliced = splice_once(x);
  if (!spliced) {
    if (swallow_type_error()) return same;
    throw PythonError{};
  }
  py::object y = py::reinterpret_steal<py::object>(spliced);
  // A level that splices to an equal list, such as the empty list, would otherwise recurse without
  // end.
  int equal = PyObject_RichCompareBool(y.ptr(), x, Py_EQ);
  if (equal < 0) {
    if (swallow_type_error()) return same;
    throw PythonError{};
  }
  if (equal) return same;
  if (Py_EnterRecursiveCall(" while flattening option values")) throw PythonError{};
  try {
    py::object deeper = flatten_values(y.ptr());
    Py_LeaveRecursiveCall();
    return deeper;
  } catch (const PythonError&) {
    // The recursion counter is given back on both paths before anything else happens. A TypeError
    // from deeper down makes this level's input the result, while a RecursionError is rethrown.
    Py_LeaveRecursiveCall();
    if (swallow_type_error()) return same;
    throw;
  }
}

py::object spread_option(PyObject* keys, Py_ssize_t n, PyObject* value, PyObject* dflt) {
  if (PyDict_Check(value)) {
    // For a dict the result's length follows the keys and n is not used. With keys a and b, the
    // value {a: 1} and default 0 give [1, 0].
    py::object seq = as_sequence(keys);
    Py_ssize_t nkeys = seq_size(seq.ptr());
    py::object out = checked(PyList_New(nkeys));
    for (Py_ssize_t i = 0; i < nkeys; ++i) {
      PyObject* entry = PyDict_GetItemWithError(value, seq_items(seq.ptr())[i]);
      // A null entry without a pending error means the key is absent and dflt is used; with an
      // error, such as an unhashable key, the lookup itself failed.
      if (!entry && PyErr_Occurred()) throw PythonError{};
      PyList_SET_ITEM(out.ptr(), i, Py_NewRef(entry ? entry : dflt));
    }
    return out;
  }
  if (!PyUnicode_Check(value) && is_iterable(value)) {
    py::object items = checked(PySequence_List(value));
    return flatten_values(items.ptr());
  }
  if (n < 0) n = 0;
  py::object out = checked(PyList_New(n));
  for (Py_ssize_t i = 0; i < n; ++i) PyList_SET_ITEM(out.ptr(), i, Py_NewRef(value));
  return out;
}

}  // namespace rv
