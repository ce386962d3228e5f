// Pieces of the expressions' readable forms, shared by LinExpr and QuadExpr.
#pragma once

#include "module/api.h"

namespace rv {

// "" for a coefficient equal to 1, else str(coeff) and one blank.
py::object coefficient_text(PyObject* coeff);
// The variable's name from _safename(), or its repr() while it awaits an
// update or is removed, or when a variable's _safename() fails.
py::object variable_text(PyObject* var);
void append_text(PyObject* pieces, PyObject* text);
py::object join_texts(PyObject* pieces);
// `format` with one %U filled by format(text) ("<pelmora.LinExpr: %U>").
py::object wrapped_form(const char* format, PyObject* text);

}  // namespace rv
