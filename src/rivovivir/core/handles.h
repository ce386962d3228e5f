// Library handles as Python objects, and the conversion of Python values to
// the library's 32-bit ints.
//
// A library pointer (environment, model, batch, callback context) lives in
// Python as an unnamed capsule without destructor; None stands for null.
// The capsule owns nothing: whoever made the library object frees it by an
// explicit call and then drops or marks the capsule.
#pragma once

#include "module/api.h"

namespace rv {

// The pointer inside a handle capsule; null for None and for a handle marked
// freed. Never raises: any other object is reported as unraisable under
// "rivovivir.__ptr" and gives null.
void* handle_pointer(PyObject* obj);

// A new handle capsule around `ptr`; None for null. Throws PythonError.
py::object wrap_handle(void* ptr);

// Marks a handle whose library object its owner has freed (the environment
// of a disposed model, a discarded concurrent or multi-objective
// environment): from then on handle_pointer gives null for it, so nothing
// hands the stale pointer to the library. None is ignored.
void mark_handle_freed(PyObject* obj);

// A value for a 32-bit int argument of the library: ints and bools as they
// are, other numbers through their integer conversion (a float is truncated
// toward zero). TypeError "an integer is required" for an object without one
// (texts included); OverflowError outside the 32-bit range. Throws
// PythonError.
int to_c_int(PyObject* value);

// A value for a 32-bit int argument as the interpreter's own C int
// conversion takes it: ints, bools and objects with an index conversion
// (numpy integers); TypeError "'float' object cannot be interpreted as an
// integer" for a float, a text or any other object; OverflowError outside
// the 32-bit range. Throws PythonError.
int whole_c_int(PyObject* value);

}  // namespace rv
