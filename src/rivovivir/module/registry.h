// Where member and module-function definitions are found by name, and the
// class-creation protocol that turns a class body description into a class.
#pragma once

#include "module/api.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace rv {

// Borrowed: the member definition registered under `qualname`, or null.
const MemberDef* find_member(const char* qualname);
// The module function registered under `name`, or null.
ModuleFunction* find_module_function(const char* name);

// One binding of a class body, in body order.
enum class Binding {
  Method,          // function member
  Static,          // function wrapped by staticmethod; never binds
  ClassMethod,     // function wrapped by classmethod
  Property,        // property(getter)
  PropertyGetSet,  // property(getter, setter): `value` names "getter,setter" already bound
  Value,           // class attribute from a literal (`value`: 100, 'C', None, True)
  Computed,        // class attribute computed when the body runs (`compute`)
  Alias,           // the object already bound under the name in `value`
  OwnName,         // a text constant equal to its own name (interned)
  Nested,          // a nested class (`value`: the nested class's name in the class table)
  AtexitHook,      // plain function registered with atexit.register, bound as returned
};

// Instance fields kept in C slots of the instances beside their dictionary.
// The class statement declares the object fields as slots (with "__dict__"
// and "__weakref__", so instances keep both) and then takes "__slots__" and
// the slot descriptors out of the class, which is then, seen from Python,
// the plain class its body describes; the interpreter still releases and
// traverses those slots. `raw_bytes` more bytes of plain data (no objects)
// follow them, added to the instance size before any instance or subclass
// exists. `finish` receives the class, the byte offsets of the object slots
// in the order of `names` and then the offset of the plain data.
struct HiddenSlots {
  std::vector<const char*> names;  // without leading double underscores
  Py_ssize_t raw_bytes;            // a multiple of the pointer size
  void (*finish)(PyObject* cls, const std::vector<Py_ssize_t>& offsets);
};

struct ClassDef;
struct BodyEntry {
  Binding kind;
  const char* name;  // as written in the class body
  const char* value = nullptr;
  py::object (*compute)() = nullptr;
  bool needs_class = false;  // receives the class as its defining class
};

struct ClassDef {
  const char* name;
  const char* qualname;  // null: same as name
  // Module-level names of the bases, read when the statement runs;
  // "object", "dict", "list", "Exception" are the interpreter's own.
  std::vector<const char*> bases;
  const char* doc;  // null: no __doc__ entry (unless make_doc is set)
  std::vector<BodyEntry> body;
  std::string (*make_doc)() = nullptr;  // docstring composed when the body runs
  const HiddenSlots* hidden_slots = nullptr;
};

// Registers a class body description (static-initialisation time).
struct ClassRegistration {
  explicit ClassRegistration(const ClassDef& def);
};

// Runs the class statement of the class registered under `name`: builds
// the namespace in body order and calls the metaclass. Does not bind the
// class in the module. Throws PythonError.
py::object make_class(const char* name);

// Runs the class statement and binds the class in the module dictionary.
void bind_class(const char* name);
// Makes the built-in function object of a module function and binds it.
void bind_module_function(const char* name);

// "_Model__setup" for ("Model", "__setup"); other names unchanged.
std::string mangle(const char* class_name, const char* name);

}  // namespace rv
