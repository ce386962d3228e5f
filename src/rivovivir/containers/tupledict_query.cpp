// tupledict queries: the key list, listings and walks in key order, and the
// pattern operations select, sum, prod and subset, which select on the key
// list and so share its indexes.
#include "containers/receiver.h"
#include "containers/tupledict_core.h"
#include "containers/tupledict_walk.h"

namespace rv {
namespace {

const char* const kDoc_keys =
    "\n"
    "    ROUTINE:\n"
    "      keys()\n"
    "\n"
    "    PURPOSE:\n"
    "      The keys of this tupledict, in its key order.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A tuplelist of the keys.\n"
    "\n"
    "    EXAMPLE:\n"
    "      d = pm.tupledict({(1, 2): 'a', (1, 3): 'b'})\n"
    "      print(d.keys().select(1, '*'))\n"
    "\n"
    "    NOTES:\n"
    "      The list is kept, together with the selection indexes built\n"
    "      on it, until the dictionary next changes, and every call\n"
    "      until then returns that same list: do not modify it, or the\n"
    "      dictionary's listings and selections see the modified list.\n"
    "    ";

// Callers pass a walk, so the dictionary is read, and lookup or multiplication errors are raised,
// while quicksum draws the terms.
py::object quicksum_of(PyObject* terms) {
  py::object quicksum = global(RV_STR("quicksum"));
  return checked(PyObject_CallOneArg(quicksum.ptr(), terms));
}

RV_MEMBER(tupledict_keys, "tupledict.keys", "(self)", kDoc_keys) {
  return td::key_list(require_dict(a.raw(0), "keys"));
}

// The walk only stores the pattern. Matching happens at its first step, so a pattern that fails
// raises at the first next(), not in this call.
RV_MEMBER(tupledict_iteritems, "tupledict.iteritems", "(self, *vals)", nullptr) {
  return td::walk_selection(require_dict(a.raw(0), "iteritems"), a.raw(1), td::Yield::Items);
}

// An empty pattern stands for all keys in key order, so the walk takes the key list itself at its
// first step instead of running a selection.
py::object walk_all(PyObject* self, td::Yield what) {
  py::object all = checked(PyTuple_New(0));
  return td::walk_selection(self, all.ptr(), what);
}

RV_MEMBER(tupledict_iterkeys, "tupledict.iterkeys", "(self)", nullptr) {
  return walk_all(require_dict(a.raw(0), "iterkeys"), td::Yield::Keys);
}

RV_MEMBER(tupledict_itervalues, "tupledict.itervalues", "(self)", nullptr) {
  return walk_all(require_dict(a.raw(0), "itervalues"), td::Yield::Values);
}

// Overrides the dictionary's own iteration, so a plain for loop follows the key order, which
// setord can make differ from insertion order.
RV_MEMBER(tupledict_dunder_iter, "tupledict.__iter__", "(self)", nullptr) {
  return walk_all(require_dict(a.raw(0), "__iter__"), td::Yield::Keys);
}

// Values (or pairs) of the keys of the list `keys`, in its order.
py::object listing(PyObject* self, PyObject* keys, bool pairs) {
  py::object out = checked(PyList_New(0));
  // The size is read again on each pass and the key is held by its own reference, because value_of
  // can run Python code (a key's __eq__, __missing__) that changes the list.
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(keys); ++i) {
    py::object key = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(keys, i));
    py::object value = td::value_of(self, key.ptr());
    py::object item = pairs ? checked(PyTuple_Pack(2, key.ptr(), value.ptr())) : value;
    check(PyList_Append(out.ptr(), item.ptr()));
  }
  return out;
}

// The temporary returned by key_list lives until the full expression ends, which keeps the list
// alive for the whole of listing() even if the cached field is replaced meanwhile.
RV_MEMBER(tupledict_values, "tupledict.values", "(self)", nullptr) {
  PyObject* self = require_dict(a.raw(0), "values");
  return listing(self, td::key_list(self).ptr(), false);
}

RV_MEMBER(tupledict_items, "tupledict.items", "(self)", nullptr) {
  PyObject* self = require_dict(a.raw(0), "items");
  return listing(self, td::key_list(self).ptr(), true);
}

RV_MEMBER(tupledict_select, "tupledict.select", "(self, *vals)", nullptr) {
  PyObject* self = require_dict(a.raw(0), "select");
  return listing(self, td::matching_keys(self, a.raw(1)).ptr(), false);
}

// The keys are matched here, before quicksum is called. The values are read one at a time as it
// consumes the walk, with no list of them built.
RV_MEMBER(tupledict_sum, "tupledict.sum", "(self, *vals)", nullptr) {
  PyObject* self = require_dict(a.raw(0), "sum");
  py::object keys = td::matching_keys(self, a.raw(1));
  return quicksum_of(td::walk_listed(self, keys.ptr(), td::Yield::Values).ptr());
}

// The list form of prod turns every ordinary error into its own TypeError,
// keeping the original as the context.
[[noreturn]] void raise_invalid_prod_argument() {
  // Exceptions outside Exception, such as KeyboardInterrupt, pass through unchanged. The error is
  // still set in the interpreter, so throwing the marker is enough.
  if (!PyErr_ExceptionMatches(PyExc_Exception)) throw PythonError{};
  PyObject *type, *value, *tb;
  // Fetching clears the error and hands over three references. Normalising makes `value` a real
  // instance, which is needed before a traceback or a context can be attached to it.
  PyErr_Fetch(&type, &value, &tb);
  PyErr_NormalizeException(&type, &value, &tb);
  if (tb) PyException_SetTraceback(value, tb);
  // Only `type` and `tb` are released here; the reference to `value` is given away below when it
  // becomes the context.
  Py_XDECREF(type);
  Py_XDECREF(tb);
  PyErr_SetString(PyExc_TypeError, "Invalid tupledict.prod argument");
  PyObject *type2, *value2, *tb2;
  PyErr_Fetch(&type2, &value2, &tb2);
  PyErr_NormalizeException(&type2, &value2, &tb2);
  PyException_SetContext(value2, value);  // steals `value`
  PyErr_Restore(type2, value2, tb2);
  throw PythonError{};
}

// Multiplies entries that share a key and sums the products. The coefficients come as a
// dictionary, with an optional pattern, or as a list whose positions are the keys: prod([2, 5]) on
// {0: x, 1: y} sums 2*x and 5*y.
RV_MEMBER(tupledict_prod, "tupledict.prod", "(self, d, *vals)", nullptr) {
  PyObject* self = require_dict(a.raw(0), "prod");
  PyObject* d = a.raw(1);
  PyObject* vals = a.raw(2);
  const bool pattern = PyTuple_GET_SIZE(vals) > 0;
  if (PyDict_Check(d)) {
    Py_ssize_t nd = PyObject_Size(d);
    check(nd < 0 ? -1 : 0);
    Py_ssize_t nself = PyObject_Size(self);
    check(nself < 0 ? -1 : 0);
    // Walk the smaller side and look the other up.
    if (!pattern && nd < nself) {
      // With 3 entries in `d` and 1000 here, three pairs are walked. Equal sizes, or a pattern,
      // take the path below, which follows this dictionary's key order instead of the order of
      // d.items().
      py::object items = checked(PyObject_CallMethodNoArgs(d, RV_STR("items")));
      py::object pairs = checked(PyObject_GetIter(items.ptr()));
      return quicksum_of(td::walk_terms_by_pairs(self, pairs.ptr()).ptr());
    }
    py::object keys = td::matching_keys(self, vals);
    return quicksum_of(td::walk_terms_by_keys(self, keys.ptr(), d).ptr());
  }
  // A list combined with a pattern is not accepted and falls through to the TypeError at the end.
  if (PyList_Check(d) && !pattern) {
    try {
      return quicksum_of(td::walk_terms_by_positions(self, d).ptr());
    } catch (const PythonError&) {
      // Runs while the original Python error is still set, since that is what it inspects and
      // turns into the context.
      raise_invalid_prod_argument();
    }
  }
  raise(PyExc_TypeError, "tupledict.prod requires a dictionary");
}

RV_MEMBER(tupledict_subset, "tupledict.subset", "(self, *vals)", nullptr) {
  PyObject* self = require_dict(a.raw(0), "subset");
  py::object keys = td::matching_keys(self, a.raw(1));
  // The constructor stores the pairs without positions; setord then
  // records the selection's order.
  py::object pairs = td::walk_listed(self, keys.ptr(), td::Yield::Items);
  // The constructor drains the walk, reading each selected value from `self`. The result has the
  // module's tupledict class, whatever subclass `self` may be.
  py::object result = checked(PyObject_CallOneArg(td::tupledict_class().ptr(), pairs.ptr()));
  td::set_order(result.ptr(), keys.ptr());
  // The constructor received only the pairs, so the wildcard is copied separately. This comes
  // before the result's key list is built, because key_list hands the wildcard to the list it
  // creates.
  py::object wild = checked(PyObject_GetAttr(self, td::field_wild()));
  check(PyObject_SetAttr(result.ptr(), td::field_wild(), wild.ptr()));
  return result;
}

}  // namespace
}  // namespace rv
