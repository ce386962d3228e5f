// Shared declarations for every source unit of the module: the member
// definition macros, argument access, the module's own exceptions and the
// helpers that reach the module namespace.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <pybind11/pybind11.h>

#include "module/module_calls.h"

#include <cstdint>
#include <string>

namespace py = pybind11;

namespace rv {

// ---------------------------------------------------------------------------
// Arguments of a member, as bound by the signature: one slot per parameter
// (positional parameters, keyword-only parameters, then the *args tuple and
// the **kwargs dict when the signature has them). Slots are borrowed.
struct Args {
  PyObject* const* v;
  py::handle operator[](int i) const { return v[i]; }
  PyObject* raw(int i) const { return v[i]; }
};

using MemberImpl = PyObject* (*)(PyObject* const* args);
using MemberBody = py::object (*)(Args);

// Entry point shared by every member: runs the body as a counted module
// call and turns any C++ exception into the pending Python exception. The
// forced unwinding of a thread that the interpreter ends is rethrown, never
// turned or swallowed.
void set_error_from_current_exception();

template <MemberBody Body>
PyObject* member_entry(PyObject* const* argv) {
  ModuleCall call;
  try {
    return Body(Args{argv}).release().ptr();
  } catch (...) {
    set_error_from_current_exception();
    return nullptr;
  }
}

// A member definition: qualified name as Python shows it ("Model.addVar",
// "Model.__setup", "Model._Model__listify.flatten"), Python signature text
// with literal defaults, docstring (nullptr for none), the entry point and
// the place of the definition (file and line for code objects and
// traceback entries).
struct MemberDef {
  const char* qualname;
  const char* signature;
  const char* doc;
  MemberImpl impl;
  const char* file;
  int line;
};

// Registers a member definition at static-initialisation time; the class
// builder looks definitions up by qualified name.
struct MemberRegistration {
  MemberRegistration(const char* qualname, const char* signature, const char* doc,
                     MemberImpl impl, const char* file, int line);
};

// Module-level function (a built-in function object). Calling forms: One =
// exactly one positional argument; None = no argument; Args = the usual
// Python rules for the signature; Star = any number of positional
// arguments, no keywords.
enum class CallForm { One, None, Args, Star };
struct Signature;
using FastcallEntry = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);
struct ModuleFunction {
  const char* name;
  CallForm form;
  const char* signature;
  const char* doc;
  MemberImpl impl;
  const char* file;
  int line;
  PyMethodDef method;         // what the built-in function object is made from
  Signature* sig = nullptr;   // parsed when the module body binds the function
  std::string tbname;         // "rivovivir.<name>", for traceback entries
  ModuleFunction(const char* name, CallForm form, const char* signature, const char* doc,
                 MemberImpl impl, const char* file, int line, FastcallEntry entry);
  PyObject* call(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
};

#define RV_CAT2(a, b) a##b
#define RV_CAT(a, b) RV_CAT2(a, b)

// Defines a class member: RV_MEMBER(ident, "Class.name", "(self, x=1)", doc) { body }
// The body sees `Args a` and returns a py::object (new reference).
#define RV_MEMBER(ident, qualname, signature, doc)                                   \
  static py::object ident(::rv::Args a);                                             \
  static const ::rv::MemberRegistration RV_CAT(ident, _registration)(                \
      qualname, signature, doc, &::rv::member_entry<ident>, __FILE__, __LINE__);     \
  static py::object ident([[maybe_unused]] ::rv::Args a)

// Defines a module function: RV_FUNCTION(ident, "name", CallForm::Args, "(a, b=None)", doc) { body }
#define RV_FUNCTION(ident, name, form, signature, doc)                                  \
  static py::object ident(::rv::Args a);                                                \
  static ::rv::ModuleFunction RV_CAT(ident, _function)(                                 \
      name, form, signature, doc, &::rv::member_entry<ident>, __FILE__, __LINE__,       \
      [](PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) -> PyObject* { \
        return RV_CAT(ident, _function).call(args, nargs, kw);                          \
      });                                                                               \
  static py::object ident([[maybe_unused]] ::rv::Args a)

// ---------------------------------------------------------------------------
// Errors raised by the module's own code.

// PelmoraError(code, argument): argument is a text or an owner object whose
// library message the error class fetches.
struct PelmoraException {
  long code;
  py::object argument;
  PelmoraException(long c, py::object arg) : code(c), argument(std::move(arg)) {}
  PelmoraException(long c, const char* text);
  PelmoraException(long c, const std::string& text);
};

// A Python exception is already pending (a C API call failed).
struct PythonError {};

// Throws PythonError when `p` is null; otherwise returns an owned object.
inline py::object checked(PyObject* p) {
  if (!p) throw PythonError{};
  return py::reinterpret_steal<py::object>(p);
}
inline void check(int rc) {
  if (rc < 0) throw PythonError{};
}
inline void check_ok(bool ok) {
  if (!ok) throw PythonError{};
}
// bool(o), the interpreter's truth test.
inline bool truth(PyObject* o) {
  int r = PyObject_IsTrue(o);
  check(r);
  return r == 1;
}

// Sets a Python exception of the given type and throws PythonError.
[[noreturn]] void raise(PyObject* exc_type, const char* text);
[[noreturn]] void raise_format(PyObject* exc_type, const char* format, ...);

// ---------------------------------------------------------------------------
// The module namespace.

// Borrowed: the module dictionary (valid once the exec step has run).
PyObject* module_dict();
// Looks a global name up as module code does: module namespace, then
// builtins; NameError when missing. New reference.
py::object global(const char* name);
inline py::object global(PyObject* name);
// global(name) by the dictionary (or builtins), remembering what it finds.
py::object find_global(PyObject* name);

#if PY_VERSION_HEX < 0x030C0000
// Names found in the module dictionary, each with the dictionary's version
// when it was found: while the version stands, the dictionary is unchanged
// and still holds the value. The entry owns its name, so that no other
// string can come to sit at its address. Two entries per place, by the
// name's own hash, the one found last first.
namespace found_names {
struct Entry {
  PyObject* name = nullptr;
  uint64_t version = 0;
  PyObject* value = nullptr;  // borrowed from the dictionary
};
extern Entry g_table[128][2];
extern PyObject* g_dict;  // the module dictionary while the module is set up
}  // namespace found_names
#endif

// A name found before while the dictionary has not changed since is read
// here, without a call; anything else is left to find_global().
inline py::object global(PyObject* name) {
#if PY_VERSION_HEX < 0x030C0000
  PyObject* dict = found_names::g_dict;
  if (dict && PyUnicode_CheckExact(name)) {
    Py_hash_t h = reinterpret_cast<PyASCIIObject*>(name)->hash;
    if (h != -1) {
      found_names::Entry* place = found_names::g_table[static_cast<size_t>(h) & 127];
      const uint64_t version = reinterpret_cast<PyDictObject*>(dict)->ma_version_tag;
      if (place[0].name == name && place[0].version == version)
        return py::reinterpret_borrow<py::object>(place[0].value);
      if (place[1].name == name && place[1].version == version)
        return py::reinterpret_borrow<py::object>(place[1].value);
    }
  }
#endif
  return find_global(name);
}

// Interned text made once per call site: RV_STR("NumVars") is a borrowed,
// immortal-for-the-process interned str.
PyObject* intern_static(const char* text);
#define RV_STR(text)                                                   \
  ([]() -> PyObject* {                                                 \
    static PyObject* s_ = ::rv::intern_static(text);                   \
    return s_;                                                         \
  }())

// True when `name` begins with two underscores and ends with two (a
// special-method name that attribute sugar never forwards).
bool is_dunder(PyObject* name);

}  // namespace rv
