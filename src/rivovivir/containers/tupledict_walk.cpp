/*
 * Implements one Python iterator type that produces keys, values, pairs or prod's products one
 * step at a time. The public functions differ only in the mode and sources they give make_walk,
 * and each next() goes through walk_iternext to step(), which branches on that mode. A selection
 * walk starts with a pattern and turns it into a key list at its first step; the other walks start
 * with their source ready. A walk holds strong references to all it reads, and once its source is
 * dropped it stays finished.
 */
#include "containers/tupledict_walk.h"

#include "containers/tupledict_core.h"

namespace rv {
namespace td {
namespace {

// The first three modes mirror Yield; the other three produce products for prod and differ in
// which side is walked and which is looked up.
enum class Mode { Keys, Values, Items, TermsByPairs, TermsByKeys, TermsByPositions };

// Each object field is an owned reference. A walk has either a pattern still to resolve or a
// source; with both null it has ended.
struct Walk {
  PyObject_HEAD
  Mode mode;
  PyObject* dict;     // the tupledict walked
  PyObject* pattern;  // selection still to make at the first step, or null
  PyObject* source;   // key list, pairs iterator or coefficient list; null when done
  PyObject* coefs;    // coefficients looked up by key (TermsByKeys)
  Py_ssize_t next;    // position in a list source
};

Walk* as_walk(PyObject* o) { return reinterpret_cast<Walk*>(o); }

// Follows Python's `first, second = item`: any iterable of exactly two items is accepted, and
// other lengths raise ValueError.
void unpack_pair(PyObject* item, py::object& first, py::object& second) {
  py::object t = PyTuple_CheckExact(item) ? py::reinterpret_borrow<py::object>(item)
                                          : checked(PySequence_Tuple(item));
  Py_ssize_t n = PyTuple_GET_SIZE(t.ptr());
  if (n > 2) raise(PyExc_ValueError, "too many values to unpack (expected 2)");
  if (n < 2) raise_format(PyExc_ValueError, "not enough values to unpack (expected 2, got %zd)", n);
  first = py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(t.ptr(), 0));
  second = py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(t.ptr(), 1));
}

// Goes through the `in` protocol, so a subclass that defines __contains__ is respected.
bool contains(PyObject* container, PyObject* key) {
  int has = PySequence_Contains(container, key);
  check(has);
  return has != 0;
}

// Next item of a list source, or empty at its end (the source is then dropped).
py::object next_in_list(Walk* w) {
  if (!w->source) return py::object();
  if (w->next >= PyList_GET_SIZE(w->source)) {
    // Dropping the list makes the end permanent: items appended to it later do not revive the
    // walk.
    Py_CLEAR(w->source);
    return py::object();
  }
  return py::reinterpret_borrow<py::object>(PyList_GET_ITEM(w->source, w->next++));
}

// Returns the next result, or an empty object at the end; failures are thrown.
py::object step(Walk* w) {
  if (w->pattern) {
    // The pattern is moved out of the walk before it is used. If the selection raises, the walk
    // has neither pattern nor source, so the next step reports the end instead of selecting again.
    py::object pattern = py::reinterpret_steal<py::object>(w->pattern);
    w->pattern = nullptr;
    py::object keys = PyTuple_GET_SIZE(pattern.ptr()) == 0 ? key_list(w->dict)
                                                          : matching_keys(w->dict, pattern.ptr());
    // next_in_list uses the unchecked list macros, so the source must be a real list.
    if (!PyList_Check(keys.ptr())) keys = checked(PySequence_List(keys.ptr()));
    // The walk keeps this list even if a change of the dictionary drops the cached one. A key
    // deleted meanwhile is still yielded by a key walk, while a value walk looks it up and fails
    // unless __missing__ supplies a value.
    w->source = keys.release().ptr();
  }
  switch (w->mode) {
    case Mode::Keys:
      return next_in_list(w);
    case Mode::Values: {
      py::object key = next_in_list(w);
      return key ? value_of(w->dict, key.ptr()) : key;
    }
    case Mode::Items: {
      py::object key = next_in_list(w);
      if (!key) return key;
      py::object value = value_of(w->dict, key.ptr());
      return checked(PyTuple_Pack(2, key.ptr(), value.ptr()));
    }
    case Mode::TermsByPairs:
      while (w->source) {
        // A null result means either exhaustion or an error, and only the error indicator tells
        // them apart.
        PyObject* item = PyIter_Next(w->source);
        if (!item) {
          if (PyErr_Occurred()) throw PythonError{};
          Py_CLEAR(w->source);
          break;
        }
        py::object pair = py::reinterpret_steal<py::object>(item);
        py::object key, coef;
        unpack_pair(pair.ptr(), key, coef);
        // Pairs whose key is not in the dictionary are skipped: with {a: x} and the pairs (a, 2),
        // (b, 3), only 2*x is produced. The coefficient is the left operand, so its multiplication
        // is normally tried first.
        if (!contains(w->dict, key.ptr())) continue;
        py::object value = value_of(w->dict, key.ptr());
        return checked(PyNumber_Multiply(coef.ptr(), value.ptr()));
      }
      return py::object();
    case Mode::TermsByKeys:
      while (py::object key = next_in_list(w)) {
        // The value is read before the coefficient is tested, so a listed key that has left the
        // dictionary raises even when it has no coefficient.
        py::object value = value_of(w->dict, key.ptr());
        if (!contains(w->coefs, key.ptr())) continue;
        py::object coef = checked(PyObject_GetItem(w->coefs, key.ptr()));
        return checked(PyNumber_Multiply(coef.ptr(), value.ptr()));
      }
      return py::object();
    case Mode::TermsByPositions:
      // The position itself is the key: coefficients [2, 5, 7] with {0: x, 2: y} give 2*x and 7*y,
      // and position 1 is skipped.
      while (w->source && w->next < PyList_GET_SIZE(w->source)) {
        Py_ssize_t i = w->next++;
        py::object coef = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(w->source, i));
        py::object key = checked(PyLong_FromSsize_t(i));
        if (!contains(w->dict, key.ptr())) continue;
        py::object value = value_of(w->dict, key.ptr());
        return checked(PyNumber_Multiply(coef.ptr(), value.ptr()));
      }
      Py_CLEAR(w->source);
      return py::object();
  }
  return py::object();
}

// A null return without an error set tells Python that the iteration is over. C++ exceptions are
// converted here because they must not unwind into the interpreter's C code.
PyObject* walk_iternext(PyObject* self) {
  ModuleCall call;
  try {
    return step(as_walk(self)).release().ptr();
  } catch (...) {
    set_error_from_current_exception();
    return nullptr;
  }
}

// A walk can be part of a reference cycle, for example when it is stored in the dictionary it
// walks. An owned field added to Walk must be visited here and cleared in walk_clear.
int walk_traverse(PyObject* self, visitproc visit, void* arg) {
  Walk* w = as_walk(self);
  Py_VISIT(w->dict);
  Py_VISIT(w->pattern);
  Py_VISIT(w->source);
  Py_VISIT(w->coefs);
  return 0;
}

int walk_clear(PyObject* self) {
  Walk* w = as_walk(self);
  Py_CLEAR(w->dict);
  Py_CLEAR(w->pattern);
  Py_CLEAR(w->source);
  Py_CLEAR(w->coefs);
  return 0;
}

void walk_dealloc(PyObject* self) {
  // Untracking comes first, so the collector cannot traverse the walk while its fields are being
  // released.
  PyObject_GC_UnTrack(self);
  walk_clear(self);
  Py_TYPE(self)->tp_free(self);
}

PyTypeObject WalkType = {PyVarObject_HEAD_INIT(nullptr, 0)};

PyTypeObject* walk_type() {
  PyTypeObject& t = WalkType;
  // PyType_Ready sets this flag, so the slots are filled in once. No tp_new is given, so Python
  // code cannot create a walk without make_walk's set-up.
  if (t.tp_flags & Py_TPFLAGS_READY) return &t;
  t.tp_name = "rivovivir.tupledict_iterator";
  t.tp_basicsize = sizeof(Walk);
  t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC;
  t.tp_traverse = walk_traverse;
  t.tp_clear = walk_clear;
  t.tp_dealloc = walk_dealloc;
  t.tp_iter = PyObject_SelfIter;
  t.tp_iternext = walk_iternext;
  check(PyType_Ready(&t));
  return &t;
}

py::object make_walk(Mode mode, PyObject* dict, PyObject* pattern, PyObject* source,
                     PyObject* coefs) {
  Walk* w = PyObject_GC_New(Walk, walk_type());
  if (!w) throw PythonError{};
  w->mode = mode;
  w->dict = Py_NewRef(dict);
  w->pattern = Py_XNewRef(pattern);
  w->source = Py_XNewRef(source);
  w->coefs = Py_XNewRef(coefs);
  w->next = 0;
  // PyObject_GC_New leaves the fields uninitialised, so every one is set before tracking lets the
  // collector visit them.
  PyObject_GC_Track(w);
  return py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(w));
}

Mode mode_of(Yield what) {
  switch (what) {
    case Yield::Keys: return Mode::Keys;
    case Yield::Values: return Mode::Values;
    case Yield::Items: break;
  }
  return Mode::Items;
}

}  // namespace

py::object walk_selection(PyObject* self, PyObject* pattern, Yield what) {
  return make_walk(mode_of(what), self, pattern, nullptr, nullptr);
}

// `keys` must be a list, as the steps read it with unchecked macros. It is shared, not copied.
py::object walk_listed(PyObject* self, PyObject* keys, Yield what) {
  return make_walk(mode_of(what), self, nullptr, keys, nullptr);
}

// `pairs` must already be an iterator, because the steps call PyIter_Next on it directly.
py::object walk_terms_by_pairs(PyObject* self, PyObject* pairs) {
  return make_walk(Mode::TermsByPairs, self, nullptr, pairs, nullptr);
}

py::object walk_terms_by_keys(PyObject* self, PyObject* keys, PyObject* coefs) {
  return make_walk(Mode::TermsByKeys, self, nullptr, keys, coefs);
}

py::object walk_terms_by_positions(PyObject* self, PyObject* coefs) {
  return make_walk(Mode::TermsByPositions, self, nullptr, coefs, nullptr);
}

}  // namespace td
}  // namespace rv
