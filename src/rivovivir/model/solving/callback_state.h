// The state of a running solver callback as the callback-time methods of
// Model and CallbackClass reach it: the callback object a solve stores in
// Model._callback, the library's data of the callback call that runs now,
// and the where code of that call.
#pragma once

#include "module/api.h"

#include <initializer_list>

namespace rv {

// The library's callback data of the call that runs now on the callback
// object `cb` (a CallbackClass). The data is dropped when the user's
// function returns, so a call made outside a running callback raises
// PelmoraError(PMR.ERROR_CALLBACK, ...) instead of handing the library
// stale data; so does data that no running callback call was given (kept
// from an earlier call, or made up). A `cb` of None raises the
// interpreter's AttributeError for `_cbdata`.
void* live_cbdata(PyObject* cb);

// Marks the library's callback data of one trampoline call as live while
// alive. Interpreter lock held.
class LiveCallbackData {
 public:
  explicit LiveCallbackData(void* cbdata);
  ~LiveCallbackData();
  LiveCallbackData(const LiveCallbackData&) = delete;
  LiveCallbackData& operator=(const LiveCallbackData&) = delete;

 private:
  void* cbdata_;
};

// model._callback (no attribute sugar).
py::object model_callback(PyObject* model);

// PMR.Callback.<name>, read now. New reference.
py::object callback_code(const char* name);
int callback_code_value(const char* name);

// cb._where as a 32-bit int.
int callback_where(PyObject* cb);

// PelmoraError(PMR.ERROR_CALLBACK, refusal) unless cb._where equals one of
// PMR.Callback.<names>, compared in the order given.
void require_where(PyObject* cb, std::initializer_list<const char*> names, const char* refusal);

// CallbackClass._solnow: submits the pending solution of `cb` and returns
// its objective value, or None when nothing is pending. A refusal by the
// library raises PelmoraError with the message of `model`, the model being
// solved (null: the model whose callback `cb` is, found in the callback
// map).
py::object submit_pending_solution(PyObject* cb, PyObject* model);

// A list of `n` floats read from the library: PMRcbget(cbdata, cb._where,
// what, buffer); PelmoraError(code, failure) when the library refuses.
py::object fetch_vector(PyObject* cb, void* cbdata, int what, const char* failure);

}  // namespace rv
