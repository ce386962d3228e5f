/*
 * Creates literal objects on first use and hands out the same object for an equal literal
 * afterwards, and fills the table of builtins. The shared_ functions turn a value into a prefixed
 * text key, and cached() looks it up or builds the object from the rest of the key. The builtins
 * slots are null until load_builtins has run.
 */
#include "module/constants.h"

#include <unordered_map>

namespace rv {

namespace {

// Keys carry a kind prefix so that 1, 1.0 and '1' stay distinct objects.
std::unordered_map<std::string, PyObject*>& literal_cache() {
  // Allocated and not deleted, so no destructor touches the cache while the process shuts down.
  static auto* cache = new std::unordered_map<std::string, PyObject*>();
  return *cache;
}

PyObject* cached(const std::string& key, PyObject* (*make)(const std::string&)) {
  auto& cache = literal_cache();
  auto it = cache.find(key);
  if (it != cache.end()) return Py_NewRef(it->second);
  // Drops the two-character prefix: both "i:1" and "s:1" pass "1" on, but to different makers.
  PyObject* obj = make(key.substr(2));
  if (!obj) throw PythonError{};
  // Hashing now lets a str store its hash and turns a failure into an error before the object is
  // cached.
  if (PyObject_Hash(obj) == -1) {
    Py_DECREF(obj);
    throw PythonError{};
  }
  cache.emplace(key, obj);  // the cache keeps one reference forever
  return Py_NewRef(obj);
}

}  // namespace

PyObject* shared_text(const std::string& text) {
  return cached("s:" + text, [](const std::string& t) -> PyObject* {
    return PyUnicode_DecodeUTF8(t.data(), static_cast<Py_ssize_t>(t.size()), "strict");
  });
}

PyObject* shared_float(double value) {
  char buf[64];
  // 17 significant digits bring a double back exactly: 0.1 becomes "f:0.10000000000000001", and
  // std::stod returns the same value.
  snprintf(buf, sizeof buf, "f:%.17g", value);
  return cached(buf, [](const std::string& t) -> PyObject* {
    return PyFloat_FromDouble(std::stod(t));
  });
}

PyObject* shared_int(long value) {
  return cached("i:" + std::to_string(value), [](const std::string& t) -> PyObject* {
    return PyLong_FromString(t.c_str(), nullptr, 10);
  });
}

PyObject* intern_static(const char* text) {
  PyObject* s = PyUnicode_InternFromString(text);
  // A failed hash is not an error here, since the string is still usable; a failed creation
  // returns null with its exception pending.
  if (s && PyObject_Hash(s) == -1) PyErr_Clear();
  return s;  // kept for the life of the process
}

namespace builtins {
PyObject* object;
PyObject* property;
PyObject* staticmethod;
PyObject* classmethod;
PyObject* zip;
PyObject* range;
PyObject* reversed;
PyObject* min;
PyObject* max;
PyObject* enumerate;
PyObject* all;
PyObject* map;
PyObject* super;
PyObject* sum;
PyObject* chr;
PyObject* id;
PyObject* NotImplemented;
PyObject* Ellipsis;
}  // namespace builtins

bool load_builtins(PyObject* builtins_module) {
  struct Entry {
    const char* name;
    PyObject** slot;
  };
  const Entry entries[] = {
      {"object", &builtins::object},         {"property", &builtins::property},
      {"staticmethod", &builtins::staticmethod}, {"zip", &builtins::zip},
      {"range", &builtins::range},           {"NotImplemented", &builtins::NotImplemented},
      {"reversed", &builtins::reversed},     {"min", &builtins::min},
      {"enumerate", &builtins::enumerate},   {"Ellipsis", &builtins::Ellipsis},
      {"max", &builtins::max},               {"all", &builtins::all},
      {"map", &builtins::map},               {"super", &builtins::super},
      {"sum", &builtins::sum},               {"chr", &builtins::chr},
      {"id", &builtins::id},                 {"classmethod", &builtins::classmethod},
  };
  // Stops at the first failure, leaving the slots before it filled.
  for (const Entry& e : entries) {
    PyObject* value = PyObject_GetAttrString(builtins_module, e.name);
    if (!value) {
      // A missing builtin is reported as an undefined name would be; other exceptions pass through
      // unchanged.
      if (PyErr_ExceptionMatches(PyExc_AttributeError)) {
        PyErr_Clear();
        PyErr_Format(PyExc_NameError, "name '%s' is not defined", e.name);
      }
      return false;
    }
    *e.slot = value;  // kept for the life of the process
  }
  return true;
}

}  // namespace rv
