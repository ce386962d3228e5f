// What the adders and queries of SOS and general constraints share: the
// name rule, the pending handle appended once the library accepted the
// element, the operand lists of MAX, MIN, AND, OR and NORM, the numbers read
// by position from sequences, and the index of a queried constraint.
#pragma once

#include "model/building/build_support.h"

#include <vector>

namespace rv {

// A name or options text for the library: None is the empty text, bytes
// pass unchanged, anything else goes through its encode("UTF-8").
py::object constraint_text(PyObject* value);
inline const char* text_pointer(const py::object& bytes) { return PyBytes_AS_STRING(bytes.ptr()); }

// Runs the library call that adds one element of kind `k` (SOS or
// GenConstr): a pending handle (-1) is appended to the model's list and
// kept when the call returns 0; a nonzero code raises PelmoraError(code,
// model) and leaves the list as it was.
template <class Call>
py::object add_pending_element(PyObject* model, ElementKind k, Call&& call) {
  HandleReservation handle(model, k, false);
  check_model_call(call(model_pointer(model)), model);
  return handle.keep();
}

// The operand variables of MAX, MIN, AND, OR and NORM as library indices.
// A tupledict stands for its values; with `one_dim_mvar` (NORM) a
// one-dimensional MVar for its variables. Items are Var or one-element
// MVar; where `constant` is given (MAX, MIN) numbers fold into it, the
// larger (`largest`) or smaller one kept; anything else is refused with
// PelmoraError(PMR.ERROR_INVALID_ARGUMENT, "Invalid data in vars array").
std::vector<int> operand_indices(PyObject* model, PyObject* vars, bool one_dim_mvar, double* constant = nullptr,
                                 bool largest = true);

// len(seq) (the interpreter's TypeError for an object without one).
Py_ssize_t sequence_length(PyObject* seq);
// seq[i] by integer position (list and tuple directly).
py::object item_at(PyObject* seq, Py_ssize_t i);

// genconstr.__cindex__() as a library index of `model`: a handle of
// another kind is refused with TypeError "<genconstr> is not a general
// constraint"; a negative index (pending or removed) or a handle of another
// model with PelmoraError(PMR.ERROR_NOT_IN_MODEL, "general constraint not in
// model"), an index beyond a C int with OverflowError.
int queried_index(PyObject* model, PyObject* genconstr);

}  // namespace rv
