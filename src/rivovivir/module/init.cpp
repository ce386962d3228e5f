// The module's entry point and its two initialisation steps: the create
// step makes (or hands out again) the module object, the exec step readies
// the shared start-up state and runs the module body once per process.
#include "elements/handle_layout.h"
#include "module/api.h"
#include "module/body.h"
#include "module/constants.h"
#include "module/errors.h"
#include "module/export_table.h"
#include "module/function.h"
#include "expr/expr_types.h"
#include "matrix/imports_at_fork.h"

#include <cstdio>
#include <cstring>

namespace rv {

namespace {

// The import machinery gets module_def from the init function at the end, calls create_step with
// the import spec and then exec_step with the resulting module. Only exec_step fills the statics
// below, and it does so before the module body runs, because find_global reads g_module_dict and
// then g_builtins. A failure after that point goes through drop_module, which empties the module
// statics so that a later import starts afresh. The interpreter id is recorded by the first
// create_step and kept, tying the process to that interpreter; -1 means none recorded yet.
int64_t g_main_interpreter_id = -1;
PyObject* g_module = nullptr;       // set while initialising and once initialised
PyObject* g_module_dict = nullptr;  // strong reference
PyObject* g_builtins = nullptr;     // strong reference

// Version of the interpreter this module is built for, "3.11" here.
#define RV_STRINGIFY2(x) #x
// The extra level expands the argument before # quotes it: without it the text would be
// "PY_MAJOR_VERSION" instead of "3".
#define RV_STRINGIFY(x) RV_STRINGIFY2(x)
constexpr const char* kCompiletimeVersion =
    RV_STRINGIFY(PY_MAJOR_VERSION) "." RV_STRINGIFY(PY_MINOR_VERSION);

bool check_version() {
  const char* rt = Py_GetVersion();
  size_t n = std::strlen(kCompiletimeVersion);
  // The character after the match must not be a digit, or a build for 3.1 would accept a runtime
  // "3.11.4".
  if (std::strncmp(rt, kCompiletimeVersion, n) == 0 &&
      !(rt[n] >= '0' && rt[n] <= '9'))
    return true;
  // Leading part of the running version: digits and at most one dot.
  char rtversion[5] = {0};
  int dots = 0;
  // Four characters are enough: "3.12.1" gives "3.12", and "3.9.7" stops at its second dot with
  // "3.9". The fifth, zeroed byte ends the string.
  for (int i = 0; i < 4 && rt[i]; ++i) {
    if (rt[i] == '.') {
      if (++dots > 1) break;
    } else if (!(rt[i] >= '0' && rt[i] <= '9')) {
      break;
    }
    rtversion[i] = rt[i];
  }
  char message[200];
  std::snprintf(message, sizeof message,
                "compiletime version %s of module '%.100s' does not match runtime version %s",
                kCompiletimeVersion, "pelmorapy", rtversion);
  // A mismatch only warns, so the import goes on unless the warning filters turn the warning into
  // an exception.
  return PyErr_WarnEx(PyExc_RuntimeWarning, message, 1) == 0;
}

PyObject* create_step(PyObject* spec, PyModuleDef* /*def*/) {
  int64_t current = PyInterpreterState_GetID(PyThreadState_Get()->interp);
  if (g_main_interpreter_id == -1) {
    g_main_interpreter_id = current;
    // The stored id is still -1 here, so the next attempt records it anew.
    if (current == -1) return nullptr;
  } else if (g_main_interpreter_id != current) {
    PyErr_SetString(PyExc_ImportError,
                    "Interpreter change detected - this module can only be loaded into one "
                    "interpreter per process.");
    return nullptr;
  }
  // exec_step sets g_module, so a repeated import gets the same object, with a new reference for
  // the caller.
  if (g_module) return Py_NewRef(g_module);

  PyObject* name = PyObject_GetAttrString(spec, "name");
  if (!name) return nullptr;
  PyObject* module = PyModule_NewObject(name);
  Py_DECREF(name);
  if (!module) return nullptr;
  PyObject* moddict = PyModule_GetDict(module);  // borrowed
  struct Copy {
    const char* from;
    const char* to;
    bool allow_none;
  };
  // A None search path is skipped, since the mere presence of __path__ marks a module as a
  // package.
  const Copy copies[] = {{"loader", "__loader__", true},
                         {"origin", "__file__", true},
                         {"parent", "__package__", true},
                         {"submodule_search_locations", "__path__", false}};
  for (const Copy& c : copies) {
    PyObject* value = PyObject_GetAttrString(spec, c.from);
    if (!value) {
      if (PyErr_ExceptionMatches(PyExc_AttributeError)) {
        PyErr_Clear();
        continue;
      }
      Py_DECREF(module);
      return nullptr;
    }
    int rc = 0;
    if (c.allow_none || value != Py_None) rc = PyDict_SetItemString(moddict, c.to, value);
    Py_DECREF(value);
    if (rc < 0) {
      Py_DECREF(module);
      return nullptr;
    }
  }
  return module;
}

// Py_CLEAR nulls each variable before releasing its reference, so code run by a destructor finds
// null. g_builtins is kept for the next attempt.
void drop_module() {
  forget_handle_classes();
  Py_CLEAR(g_module);
  Py_CLEAR(g_module_dict);
#if PY_VERSION_HEX < 0x030C0000
  found_names::g_dict = nullptr;
#endif
}

int exec_step(PyObject* module) {
  // create_step hands out the same module again, so its repeated exec does nothing; a different
  // module object is refused.
  if (g_module) {
    if (g_module == module) return 0;
    PyErr_SetString(PyExc_RuntimeError,
                    "Module 'pelmorapy' has already been imported. Re-initialisation is not "
                    "supported.");
    return -1;
  }
  if (!check_version()) return -1;
  if (!ready_function_type()) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_ImportError, "init pelmorapy");
    return -1;
  }

  // Both references must be in place before the steps below, which may look up module names. From
  // here on, a failure has to undo them.
  g_module = Py_NewRef(module);
  g_module_dict = Py_NewRef(PyModule_GetDict(module));
#if PY_VERSION_HEX < 0x030C0000
  found_names::g_dict = g_module_dict;
#endif
  // Holds the line of the latest step begun, for the traceback entry; it is declared outside the
  // try so the handler can read it.
  int line = __LINE__;
  try {
    if (!g_builtins) {
      g_builtins = PyImport_ImportModule("builtins");
      if (!g_builtins) throw PythonError{};
    }
    check(PyDict_SetItemString(g_module_dict, "__builtins__", g_builtins));

    // Reachable under the plain name too when imported under a package name.
    PyObject* modules = PyImport_GetModuleDict();  // borrowed
    line = __LINE__;
    PyObject* existing = PyDict_GetItemString(modules, "rivovivir");
    if (!existing) check(PyDict_SetItemString(modules, "rivovivir", module));

    line = __LINE__;
    if (!load_builtins(g_builtins)) throw PythonError{};

    line = __LINE__;
    fill_export_table(module);

    line = __LINE__;
    ready_expression_types(module);

    line = __LINE__;
    run_module_body(line);

    // After the module body's imports: logging's before-fork hook, which
    // takes its lock, runs after this one.
    line = __LINE__;
    wait_for_imports_at_fork();
  } catch (...) {
    // No C++ exception may cross into the interpreter's C code. The Python error is set first, as
    // the traceback entry is added to it.
    set_error_from_current_exception();
    add_traceback("init pelmorapy", source_unit_path(__FILE__), line);
    drop_module();
    return -1;
  }
  return 0;
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_create, reinterpret_cast<void*>(create_step)},
    {Py_mod_exec, reinterpret_cast<void*>(exec_step)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "rivovivir",
    nullptr,  // no docstring
    0,        // all state is process-wide
    nullptr,  // module functions are bound by the module body
    module_slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

PyObject* module_dict() { return g_module_dict; }

#if PY_VERSION_HEX < 0x030C0000
namespace found_names {
// Each hash selects a row of two entries, most recently added first. An entry owns its name, so
// that address cannot be reused by another str, but borrows its value.
Entry g_table[128][2];
PyObject* g_dict = nullptr;
}  // namespace found_names
#endif

namespace {

#if PY_VERSION_HEX < 0x030C0000
using found_names::Entry;

// The names are exact str objects whose hash the str keeps once worked
// out, so the place is mostly a field read.
Entry* found_place(PyObject* name) {
  Py_hash_t h;
  if (!PyUnicode_CheckExact(name)) {
    h = reinterpret_cast<Py_hash_t>(name) >> 4;
  } else {
    h = reinterpret_cast<PyASCIIObject*>(name)->hash;
    if (h == -1) {
      h = PyObject_Hash(name);
      if (h == -1) PyErr_Clear();
    }
  }
  // The mask keeps any hash within 0 to 127, including the -1 left by a failed hash, which gives
  // row 127.
  return found_names::g_table[static_cast<size_t>(h) & 127];
}

uint64_t module_dict_version() { return reinterpret_cast<PyDictObject*>(g_module_dict)->ma_version_tag; }
#endif

}  // namespace

py::object find_global(PyObject* name) {
  if (g_module_dict) {
#if PY_VERSION_HEX < 0x030C0000
    Entry* place = found_place(name);
    // Any change to the dictionary changes its version, and versions are not shared between
    // dictionaries. A match therefore means that the dictionary still holds the borrowed value.
    const uint64_t version = module_dict_version();
    for (int i = 0; i < 2; ++i) {
      if (place[i].name == name && place[i].version == version)
        return py::reinterpret_borrow<py::object>(place[i].value);
    }
#endif
    PyObject* v = PyDict_GetItemWithError(g_module_dict, name);
    if (v) {
#if PY_VERSION_HEX < 0x030C0000
      if (place[0].name != name) {
        // The displaced name is released last, when the row is consistent again. If it is the same
        // name moving up from the second entry, the new reference keeps it alive.
        PyObject* dropped = place[1].name;
        place[1] = place[0];
        place[0].name = Py_NewRef(name);
        Py_XDECREF(dropped);
      }
      place[0].version = version;
      place[0].value = v;
#endif
      return py::reinterpret_borrow<py::object>(v);
    }
    if (PyErr_Occurred()) throw PythonError{};
  }
  if (g_builtins) {
    PyObject* v = PyObject_GetAttr(g_builtins, name);
    if (v) return py::reinterpret_steal<py::object>(v);
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PythonError{};
    PyErr_Clear();
  }
  PyErr_Format(PyExc_NameError, "name '%U' is not defined", name);
  throw PythonError{};
}

py::object global(const char* name) {
  // Interning yields the same str object for equal text, which the pointer comparison in the table
  // needs for a hit.
  py::object key = checked(PyUnicode_InternFromString(name));
  return global(key.ptr());
}

bool is_dunder(PyObject* name) {
  if (!PyUnicode_Check(name)) return false;
  Py_ssize_t n = PyUnicode_GET_LENGTH(name);
  // Below four characters the two pairs of underscores would overlap, as in "___"; "____" itself
  // counts.
  if (n < 4) return false;
  return PyUnicode_READ_CHAR(name, 0) == '_' && PyUnicode_READ_CHAR(name, 1) == '_' &&
         PyUnicode_READ_CHAR(name, n - 1) == '_' && PyUnicode_READ_CHAR(name, n - 2) == '_';
}

}  // namespace rv

extern "C" __attribute__((visibility("default"))) PyObject* PyInit_rivovivir() {
  return PyModuleDef_Init(&rv::module_def);
}
