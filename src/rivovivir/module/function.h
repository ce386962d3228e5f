// The module's own function type: class members are objects of this type.
// They carry __name__, __qualname__, __module__, __doc__, __code__,
// __globals__, __defaults__ and __kwdefaults__ like interpreter functions,
// bind as methods when read through an instance, and call straight into
// C++ through vectorcall (no interpreter frame per call).
#pragma once

#include "module/api.h"
#include "module/signature.h"

namespace rv {

extern PyTypeObject FunctionType;

bool ready_function_type();

// Makes the function object of a class member. `written_name` is the name
// as written in the class body (private names unmangled). A static member
// never binds to an instance.
py::object make_member_function(const MemberDef& def, const char* written_name, bool is_static);

// The entry point of a member function object; null for any other object.
MemberImpl member_impl(PyObject* func);

// The class a member was defined in (for members that need it, like the
// zero-argument super()). Borrowed; null until set.
PyObject* defining_class(PyObject* func);
void set_defining_class(PyObject* func, PyObject* cls);

// "src/rivovivir/..." part of a compiler file path, for code objects.
const char* source_unit_path(const char* file);

// Calls a member implementation with bound arguments; shared by the
// function type and the module functions. Adds the traceback entry
// "rivovivir.<qualname>" when the call fails.
PyObject* call_bound(const Signature& sig, MemberImpl impl, PyObject* defaults,
                     PyObject* kwdefaults, const char* funcname, const char* tbname,
                     const char* file, int line, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames);

}  // namespace rv
