// tuplelist wildcard selection and membership: select, __contains__ and
// the indexes behind them.
#include "containers/tuplelist_core.h"
#include "containers/receiver.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace rv {
namespace tl {
namespace {

// Constrained pattern positions in increasing order (a pattern rarely
// has more than a few values, so they usually stay on the stack).
class Positions {
 public:
  void push(Py_ssize_t k) {
    if (size_ < kInline) {
      inline_[size_] = k;
    } else {
      more_.push_back(k);
    }
    ++size_;
  }
  Py_ssize_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Py_ssize_t operator[](Py_ssize_t i) const {
    return i < kInline ? inline_[i] : more_[i - kInline];
  }
  Py_ssize_t back() const { return (*this)[size_ - 1]; }
  // The positions are 0, 1, ..., m-1: a tuple of exactly m values is then
  // its own key.
  bool leading() const { return size_ > 0 && back() == size_ - 1; }

 private:
  static constexpr Py_ssize_t kInline = 8;
  Py_ssize_t inline_[kInline];
  std::vector<Py_ssize_t> more_;
  Py_ssize_t size_ = 0;
};

// The name of an index: the tuple of its positions. Tuples of positions
// below 64 are made once and reused, so that finding an index compares
// the very same object.
py::object index_name(const Positions& pos) {
  static auto* made = new std::unordered_map<uint64_t, PyObject*>();  // kept for the process
  const bool small = pos.back() < 64;
  uint64_t mask = 0;
  if (small) {
    for (Py_ssize_t i = 0; i < pos.size(); ++i) mask |= uint64_t{1} << pos[i];
    auto it = made->find(mask);
    if (it != made->end()) return py::reinterpret_borrow<py::object>(it->second);
  }
  py::object name = checked(PyTuple_New(pos.size()));
  for (Py_ssize_t i = 0; i < pos.size(); ++i)
    PyTuple_SET_ITEM(name.ptr(), i, checked(PyLong_FromSsize_t(pos[i])).release().ptr());
  if (small) (*made)[mask] = Py_NewRef(name.ptr());
  return name;
}

// The key of `x` for the positions, as operator.itemgetter(*positions)
// gives it; empty when x is too short (an IndexError).
py::object positions_key(PyObject* x, const Positions& pos) {
  const Py_ssize_t m = pos.size();
  if (PyTuple_CheckExact(x)) {
    const Py_ssize_t n = PyTuple_GET_SIZE(x);
    if (pos.back() >= n) return py::object();
    if (m == 1) return py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(x, pos[0]));
    if (n == m && pos.leading()) return py::reinterpret_borrow<py::object>(x);
    py::object key = checked(PyTuple_New(m));
    for (Py_ssize_t i = 0; i < m; ++i)
      PyTuple_SET_ITEM(key.ptr(), i, Py_NewRef(PyTuple_GET_ITEM(x, pos[i])));
    return key;
  }
  // Any other element: item access as the interpreter does it.
  py::object key = m == 1 ? py::object() : checked(PyTuple_New(m));
  for (Py_ssize_t i = 0; i < m; ++i) {
    py::object index = checked(PyLong_FromSsize_t(pos[i]));
    PyObject* item = PyObject_GetItem(x, index.ptr());
    if (!item) {
      if (!PyErr_ExceptionMatches(PyExc_IndexError)) throw PythonError{};
      PyErr_Clear();
      return py::object();
    }
    if (m == 1) return py::reinterpret_steal<py::object>(item);
    PyTuple_SET_ITEM(key.ptr(), i, item);
  }
  return key;
}

// One index over the elements of `self`: key -> tuplelist of the elements
// with that key, in list order. `key_of` returns an empty object for an
// element that has no key.
template <class KeyOf>
py::object build_index(PyObject* self, KeyOf key_of) {
  py::object cls = tuplelist_class();
  py::object index = checked(PyDict_New());
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(self); ++i) {
    py::object x = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(self, i));
    py::object key = key_of(x.ptr());
    if (!key) continue;
    PyObject* entry = PyDict_GetItemWithError(index.ptr(), key.ptr());  // borrowed
    if (entry) {
      PyObject* xp = x.ptr();
      check_additions(entry, &xp, 1);
      check(PyList_Append(entry, xp));
      continue;
    }
    if (PyErr_Occurred()) throw PythonError{};
    py::object fresh = new_tuplelist(cls.ptr(), nullptr, nullptr);
    check(PyList_Append(fresh.ptr(), x.ptr()));
    check(PyDict_SetItem(index.ptr(), key.ptr(), fresh.ptr()));
  }
  return index;
}

// `v != wild`, with the common cases answered without a comparison call.
bool is_constrained(PyObject* v, PyObject* wild) {
  if (PyUnicode_CheckExact(wild)) {
    if (v == wild) return false;
    if (PyUnicode_CheckExact(v)) return PyUnicode_Compare(v, wild) != 0;
    if (PyLong_CheckExact(v) || PyFloat_CheckExact(v) || v == Py_None) return true;
  }
  py::object ne = checked(PyObject_RichCompare(v, wild, Py_NE));
  int truth = PyObject_IsTrue(ne.ptr());
  check(truth);
  return truth != 0;
}

// True when iter(v) cannot fail for lack of an iteration protocol.
bool may_iterate(PyObject* v) { return Py_TYPE(v)->tp_iter != nullptr || PySequence_Check(v); }

// Alternatives: the first position holding a non-string iterable is
// replaced by each of its items in turn. Empty when no position expands;
// a TypeError or IndexError while expanding makes the position plain.
py::object expand_alternatives(PyObject* self, PyObject* vals) {
  const Py_ssize_t n = PyTuple_GET_SIZE(vals);
  for (Py_ssize_t k = 0; k < n; ++k) {
    PyObject* v = PyTuple_GET_ITEM(vals, k);
    if (PyUnicode_CheckExact(v) || !may_iterate(v)) continue;
    try {
      py::object it = checked(PyObject_GetIter(v));
      py::object result = new_empty_tuplelist();
      while (PyObject* next = PyIter_Next(it.ptr())) {
        py::object alternative = py::reinterpret_steal<py::object>(next);
        py::object pattern = checked(PyTuple_New(n));
        for (Py_ssize_t i = 0; i < n; ++i)
          PyTuple_SET_ITEM(pattern.ptr(), i,
                           Py_NewRef(i == k ? alternative.ptr() : PyTuple_GET_ITEM(vals, i)));
        py::object part = select(self, pattern.ptr());
        if (!PyList_Check(part.ptr())) part = checked(PySequence_List(part.ptr()));
        checked_extend(result.ptr(), part.ptr());
      }
      if (PyErr_Occurred()) throw PythonError{};
      return result;
    } catch (const PythonError&) {
      if (!PyErr_ExceptionMatches(PyExc_TypeError) && !PyErr_ExceptionMatches(PyExc_IndexError))
        throw;
      PyErr_Clear();
    }
  }
  return py::object();
}

bool is_scalar_list(PyObject* self) {
  return PyList_GET_SIZE(self) > 0 && !is_tuple_element(PyList_GET_ITEM(self, 0));
}

py::object identity_key(PyObject* x) { return py::reinterpret_borrow<py::object>(x); }

// Direct lookup in the index of the constrained positions, built on first use.
py::object lookup(PyObject* self, PyObject* vals) {
  py::object wild = wild_of(self);
  const Py_ssize_t n = PyTuple_GET_SIZE(vals);
  Positions pos;
  for (Py_ssize_t k = 0; k < n; ++k)
    if (is_constrained(PyTuple_GET_ITEM(vals, k), wild.ptr())) pos.push(k);
  if (pos.empty()) return py::reinterpret_borrow<py::object>(self);

  const bool scalar = is_scalar_list(self);
  py::object pat = index_name(pos);

  py::object indexes = optional_field(self, field_index());
  if (indexes && !PyDict_Check(indexes.ptr())) indexes = py::object();
  PyObject* found = indexes ? PyDict_GetItemWithError(indexes.ptr(), pat.ptr()) : nullptr;
  if (!found && PyErr_Occurred()) throw PythonError{};
  py::object index;
  if (found && PyDict_Check(found)) {
    index = py::reinterpret_borrow<py::object>(found);
  } else {
    index = scalar ? build_index(self, identity_key)
                   : build_index(self, [&](PyObject* x) { return positions_key(x, pos); });
    if (!indexes) {
      indexes = checked(PyDict_New());
      store_cache(self, field_index(), indexes.ptr());
    }
    check(PyDict_SetItem(indexes.ptr(), pat.ptr(), index.ptr()));
  }

  py::object key = scalar ? py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(vals, 0))
                          : positions_key(vals, pos);
  PyObject* entry = PyDict_GetItemWithError(index.ptr(), key.ptr());  // borrowed
  if (entry) return py::reinterpret_borrow<py::object>(entry);
  if (PyErr_Occurred()) throw PythonError{};
  return new_empty_tuplelist();
}

struct RecursionGuard {
  RecursionGuard() {
    if (Py_EnterRecursiveCall(" in tuplelist.select")) throw PythonError{};
  }
  ~RecursionGuard() { Py_LeaveRecursiveCall(); }
};

}  // namespace

py::object select(PyObject* self, PyObject* vals) {
  RecursionGuard guard;  // nested alternatives recurse
  py::object expanded = expand_alternatives(self, vals);
  if (expanded) return expanded;
  return lookup(self, vals);
}

namespace {

const char* const kDoc_select =
    "\n"
    "    ROUTINE:\n"
    "      select(*vals)\n"
    "\n"
    "    PURPOSE:\n"
    "      Select the elements of this tuplelist that match a pattern,\n"
    "      field by field.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      vals: One pattern value per field, the first field first.\n"
    "        The wildcard ('*', unless another one was given when the\n"
    "        list was made) matches any value; a list or any other\n"
    "        iterable that is not a string matches each of its values;\n"
    "        any other value matches equal values. Fields beyond the\n"
    "        pattern match anything.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A tuplelist of the matching elements, in list order.\n"
    "\n"
    "    EXAMPLE:\n"
    "      l = pm.tuplelist([(1, 2), (1, 3), (2, 3), (2, 4)])\n"
    "      print(l.select(1, '*'))\n"
    "      print(l.select('*', [3, 4]))\n"
    "\n"
    "    NOTES:\n"
    "      The first selection on a set of fields builds an index over\n"
    "      those fields, so that every later selection on them costs a\n"
    "      single lookup. Call clean() to give back the memory that the\n"
    "      indexes take.\n"
    "      The result can be the list kept in the index itself: do not\n"
    "      modify it, or later selections return the modified list.\n"
    "    ";

const char* const kDoc_contains =
    "\n"
    "    ROUTINE:\n"
    "      __contains__(val)\n"
    "\n"
    "    PURPOSE:\n"
    "      Tell whether val is an element of this tuplelist; the test\n"
    "      behind 'val in tuplelist'.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      val: The value to look for.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      True when val is an element of the list, False otherwise.\n"
    "\n"
    "    EXAMPLE:\n"
    "      l = pm.tuplelist([(1, 2), (1, 3)])\n"
    "      if (1, 3) in l:\n"
    "        print('found')\n"
    "\n"
    "    NOTES:\n"
    "      The first test builds a set of the elements, so that later\n"
    "      tests cost a single lookup instead of a pass over the list:\n"
    "      much faster than the plain list's test inside loops.\n"
    "    ";

RV_MEMBER(tuplelist_select, "tuplelist.select", "(self, *vals)", kDoc_select) {
  return select(require_list(a.raw(0), "select"), a.raw(1));
}

RV_MEMBER(tuplelist_dunder_contains, "tuplelist.__contains__", "(self, val)", kDoc_contains) {
  PyObject* self = require_list(a.raw(0), "__contains__");
  py::object contents = optional_field(self, field_contents());
  if (!contents || !PyDict_Check(contents.ptr())) {
    py::object built = checked(PyDict_New());
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(self); ++i) {
      py::object x = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(self, i));
      check(PyDict_SetItem(built.ptr(), x.ptr(), Py_True));
    }
    store_cache(self, field_contents(), built.ptr());
    contents = built;
  }
  PyObject* found = PyDict_GetItemWithError(contents.ptr(), a.raw(1));  // borrowed
  if (found) return py::reinterpret_borrow<py::object>(found);
  if (PyErr_Occurred()) throw PythonError{};
  return py::reinterpret_borrow<py::object>(Py_False);
}

RV_MEMBER(tuplelist_private_makeindex, "tuplelist.__makeindex", "(self, getkey)", nullptr) {
  PyObject* self = require_list(a.raw(0), "__makeindex");
  PyObject* getkey = a.raw(1);
  return build_index(self, [getkey](PyObject* x) {
    PyObject* key = PyObject_CallOneArg(getkey, x);
    if (key) return py::reinterpret_steal<py::object>(key);
    if (!PyErr_ExceptionMatches(PyExc_IndexError)) throw PythonError{};
    PyErr_Clear();
    return py::object();
  });
}

RV_MEMBER(tuplelist_private_repl, "tuplelist.__repl", "(x, k, v)", nullptr) {
  py::object copy = checked(PySequence_List(a.raw(0)));
  check(PyObject_SetItem(copy.ptr(), a.raw(1), a.raw(2)));
  return copy;
}

}  // namespace
}  // namespace tl
}  // namespace rv
