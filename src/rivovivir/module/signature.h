// Python signatures written as text beside each member, parsed once at
// start-up, and the argument binding that every call goes through.
#pragma once

#include "module/api.h"

#include <vector>

namespace rv {

struct Signature {
  // Parameter names (interned) in slot order: positional parameters,
  // keyword-only parameters, then the *args name and the **kwargs name.
  std::vector<PyObject*> names;
  int npos = 0;        // positional-or-keyword parameters
  int nkwonly = 0;     // keyword-only parameters
  bool varargs = false;
  bool varkw = false;
  // A single parameter with no default: one positional argument, no keywords.
  bool one_arg = false;
  py::object defaults;    // tuple of positional defaults, or None
  py::object kwdefaults;  // dict of keyword-only defaults, or None

  int nslots() const { return npos + nkwonly + (varargs ? 1 : 0) + (varkw ? 1 : 0); }
  int varargs_slot() const { return npos + nkwonly; }
  int varkw_slot() const { return npos + nkwonly + (varargs ? 1 : 0); }
};

// Parses "(self, lb=0.0, ub=1e+100, *args, order='C', **kwargs)". Default
// values are literals: numbers, quoted texts, None, True, False and [] (a
// new list). Equal literals share one object. Throws PythonError.
Signature parse_signature(const char* text, const char* where);

// Binds a vectorcall argument vector to the slots of `sig`. `defaults` and
// `kwdefaults` are the values in force (a function's current __defaults__).
// On success fills `slots` (borrowed or owned by `owned`) and returns true;
// otherwise sets a TypeError naming `funcname` and returns false.
struct BoundArgs {
  static constexpr int kInline = 12;
  PyObject* inline_slots[kInline];
  std::vector<PyObject*> heap_slots;
  PyObject** slots = inline_slots;
  std::vector<py::object> owned;
  explicit BoundArgs(int n) {
    if (n > kInline) {
      heap_slots.assign(n, nullptr);
      slots = heap_slots.data();
    } else {
      for (int i = 0; i < n; ++i) inline_slots[i] = nullptr;
    }
  }
};

bool bind_arguments(const Signature& sig, PyObject* defaults, PyObject* kwdefaults,
                    const char* funcname, PyObject* const* args, Py_ssize_t nargs,
                    PyObject* kwnames, BoundArgs& out);

}  // namespace rv
