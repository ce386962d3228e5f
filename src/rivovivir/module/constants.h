// Objects made once and shared for the life of the process: literal
// defaults and messages, and the builtins the module's code uses directly.
#pragma once

#include "module/api.h"

#include <string>

namespace rv {

// Shared literal objects: equal literals give the same object. New references.
PyObject* shared_text(const std::string& text);
PyObject* shared_float(double value);
PyObject* shared_int(long value);

// Builtins looked up once at start-up; rebinding them later (in the module
// or in builtins) does not change what the module's code uses. Borrowed.
namespace builtins {
extern PyObject* object;
extern PyObject* property;
extern PyObject* staticmethod;
extern PyObject* classmethod;
extern PyObject* zip;
extern PyObject* range;
extern PyObject* reversed;
extern PyObject* min;
extern PyObject* max;
extern PyObject* enumerate;
extern PyObject* all;
extern PyObject* map;
extern PyObject* super;
extern PyObject* sum;
extern PyObject* chr;
extern PyObject* id;
extern PyObject* NotImplemented;
extern PyObject* Ellipsis;
}  // namespace builtins

// Looks up the cached builtins; NameError "name '%U' is not defined" when
// one is missing. Returns false with the exception set.
bool load_builtins(PyObject* builtins_module);

}  // namespace rv
