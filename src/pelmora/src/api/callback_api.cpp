// Calls made from inside a solver callback through its cbdata pointer.
#include <cstring>

#include "api/handles.h"
#include "callback/context.h"
#include "callback/submissions.h"
#include "callback/what_codes.h"

using namespace pelmora;
using namespace pelmora::api;
using pelmora::callback::CallbackContext;

namespace {

// A call on a live callback context: body(CallbackContext&); failures are
// kept as the message of the model being solved.
template <class Body>
int on_context(void* cbdata, Body&& body) {
  // A NULL pointer and a pointer that is no longer live get different codes. In both cases no
  // model can be reached, so the text goes to the thread.
  if (!cbdata) {
    thread_error() = "NULL callback data";
    return PMR_ERROR_NULL_ARGUMENT;
  }
  // The pointer is looked up and not simply cast, so cbdata that the caller kept after its
  // callback ended is refused before anything is read through it.
  CallbackContext* context = callback::live_context(cbdata);
  if (!context) {
    thread_error() = "Callback data is valid only while its callback runs";
    return PMR_ERROR_CALLBACK;
  }
  return guarded(context->model->error, [&] { body(*context); });
}

// Returns a reference because an unknown code never gets past fail; callers can use the result at
// once.
const callback::WhatCode& known_what(int what) {
  const callback::WhatCode* w = callback::find_what(what);
  if (!w) fail(PMR_ERROR_INVALID_ARGUMENT, "Unknown callback what code ", what);
  return *w;
}

// Refuses a call made in a callback whose where code is not among `wheres`.
void require_where(const CallbackContext& c, const char* function, std::initializer_list<int> wheres) {
  for (int w : wheres)
    if (c.where == w) return;
  // Built only for the failure message. The separator is empty for the first name, so the two
  // codes of PMRcblazy come out as two names joined by " or ".
  std::string allowed;
  for (int w : wheres) allowed += cat(allowed.empty() ? "" : " or ", callback::where_name(w));
  fail(PMR_ERROR_CALLBACK, function, " is only available in ", allowed, " callbacks, not in ",
       callback::where_name(c.where));
}

}  // namespace

extern "C" {

// Does not look at the where code, so a what code can be asked about in any live callback,
// including one in which PMRcbget would refuse it.
int PMRgetcbwhatinfo(void* cbdata, int what, int* typeP, int* sizeP) {
  return on_context(cbdata, [&](CallbackContext&) {
    const callback::WhatCode& w = known_what(what);
    if (typeP) *typeP = w.type;
    if (sizeP) *sizeP = w.size;
  });
}

int PMRcbget(void* cbdata, int where, int what, void* resultP) {
  return on_context(cbdata, [&](CallbackContext& c) {
    if (!resultP) fail(PMR_ERROR_NULL_ARGUMENT, "NULL result pointer");
    const callback::WhatCode& w = known_what(what);
    // The caller's where must agree with the one in the context, which catches a callback that
    // passes on the wrong argument.
    if (where != c.where)
      fail(PMR_ERROR_CALLBACK, "Callback data asked for where ", callback::where_name(where), " in a ",
           callback::where_name(c.where), " callback");
    // A code tied to one where is served there alone. One marked kAnyWhere is served everywhere
    // except in polling callbacks.
    bool served = w.where == callback::kAnyWhere ? c.where != PMR_CB_POLLING : w.where == c.where;
    if (!served)
      fail(PMR_ERROR_CALLBACK, "What code ", w.name, " is not available in ", callback::where_name(c.where),
           " callbacks");
    // Leaves through fail, so the lines after each test may rely on the value being there. It
    // tells a value this solve does not have from a code that is wrong for the callback.
    auto missing = [&] { fail(PMR_ERROR_DATA_NOT_AVAILABLE, "What code ", w.name, " has no value in this solve"); };
    if (w.type == PMR_TYPE_STRING) {
      // The caller receives the context's own pointer, not a copy of the text.
      if (!c.message) missing();
      *static_cast<const char**>(resultP) = c.message;
    } else if (w.size == 1) {
      if (!c.vector) missing();
      // Size 1 stands for one value per variable here, not for a single value. With 50 variables
      // 50 doubles are copied, so the result buffer must have room for num_vars of them.
      std::memcpy(resultP, c.vector, sizeof(double) * c.num_vars);
    } else {
      const double* value = c.find(what);
      if (!value) missing();
      // Scalars are looked up as doubles whatever their type, so an int code is converted on the
      // way out and resultP must point to an int.
      if (w.type == PMR_TYPE_INT) *static_cast<int*>(resultP) = static_cast<int>(*value);
      else *static_cast<double*>(resultP) = *value;
    }
  });
}

int PMRcbsolution(void* cbdata, const double* solution, double* objvalP) {
  return on_context(cbdata, [&](CallbackContext& c) {
    require_where(c, "PMRcbsolution", {PMR_CB_MIP, PMR_CB_MIPNODE, PMR_CB_MIPSOL});
    if (!solution) fail(PMR_ERROR_NULL_ARGUMENT, "NULL solution array");
    // The objective comes back from the offer itself; objvalP may be NULL when it is not wanted.
    double objective = c.submissions->offer_solution(solution);
    if (objvalP) *objvalP = objective;
  });
}

int PMRcbcut(void* cbdata, int cutlen, const int* cutind, const double* cutval, char cutsense, double cutrhs) {
  return on_context(cbdata, [&](CallbackContext& c) {
    require_where(c, "PMRcbcut", {PMR_CB_MIPNODE});
    // The row is built with the variable count of the context before it is submitted, so a failure
    // in make_user_row adds no cut.
    c.submissions->add_cut(callback::make_user_row(cutlen, cutind, cutval, cutsense, cutrhs, c.num_vars));
  });
}

int PMRcblazy(void* cbdata, int lazylen, const int* lazyind, const double* lazyval, char lazysense,
              double lazyrhs) {
  return on_context(cbdata, [&](CallbackContext& c) {
    require_where(c, "PMRcblazy", {PMR_CB_MIPNODE, PMR_CB_MIPSOL});
    // Comes after the where check, so a call from the wrong callback is reported as such even when
    // the parameter is also unset.
    if (!c.submissions->lazy_allowed())
      fail(PMR_ERROR_CALLBACK, "Lazy constraints need the parameter LazyConstraints set to 1");
    c.submissions->add_lazy(callback::make_user_row(lazylen, lazyind, lazyval, lazysense, lazyrhs, c.num_vars));
  });
}

// Has no where check: it can be called from any live callback.
int PMRcbproceed(void* cbdata) {
  return on_context(cbdata, [](CallbackContext& c) { c.submissions->request_proceed(); });
}

int PMRcbstoponemultiobj(PMRmodel* model, void* cbdata, int objnum) {
  // The model handle is looked up first, so a bad one is reported ahead of bad callback data.
  Model* m = lookup(model);
  if (!m) return handle_failure(model);
  return on_context(cbdata, [&](CallbackContext& c) {
    // Makes sure the objective count below is that of the model being solved; otherwise objnum
    // would be checked against one model and stopped in another.
    if (c.model != m) fail(PMR_ERROR_INVALID_ARGUMENT, "The callback data belongs to another model's solve");
    int count = static_cast<int>(m->data().objectives.size());
    // With three objectives the valid numbers are 0 to 2.
    if (objnum < 0 || objnum >= count)
      fail(PMR_ERROR_INDEX_OUT_OF_RANGE, "Objective ", objnum, " does not exist (NumObj is ", count, ")");
    c.submissions->stop_objective(objnum);
  });
}

}  // extern "C"
