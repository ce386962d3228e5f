// Values at the attribute boundary, shared by the single-value and list
// routines: the infinity conventions, the conversions of library values to
// Python objects and the failures they report.
#pragma once

#include "module/api.h"

#include <pelmora_c.h>

namespace rv {

// PMR.<name> as a double, read now so that its current value applies.
double pmr_double(PyObject* name);

// The read mapping of doubles: PMR.UNDEFINED unchanged (tested first),
// at or beyond +-PMR.INFINITY as +-inf, anything else (NaN included) as is.
struct DoubleReader {
  double undefined;
  double infinity;
  DoubleReader();  // reads both constants
  double map(double v) const {
    if (v == undefined) return v;
    if (v >= infinity) return Py_HUGE_VAL;
    if (v <= -infinity) return -Py_HUGE_VAL;
    return v;
  }
};

// A character value as a one-character str.
py::object char_value(char c);
// A library text as a str; a null text is the empty string.
py::object text_value(const char* text);

// The library model of an attribute owner: from its _cmodel, read without
// attribute sugar. PelmoraError(0, "Model has already been freed") when
// there is none, so the library is never handed a null or freed model.
PMRmodel* owner_model(PyObject* obj);

// AttributeError carrying the library's last error text of the model.
[[noreturn]] void raise_attribute_failure(PyObject* obj);

// PelmoraError(PMR.ERROR_INTERNAL, ...) for a data type the module does not
// handle on this road (a char attribute of the model itself, an unknown
// code).
[[noreturn]] void raise_unhandled_type(PyObject* attrname);

}  // namespace rv
