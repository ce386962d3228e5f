/*
 * Decides whether a callback-time method may reach the library, and does the reads and submissions
 * that need it. A LiveCallbackData object keeps the library's pointer on a process-wide list for
 * the length of one call, and live_cbdata gives out the pointer held in `_cbdata` only while it is
 * on that list. Submitting a solution and fetching a vector both work with such a pointer and size
 * their buffers from `_n` of the callback object.
 */
#include "model/solving/callback_state.h"

#include "core/handles.h"
#include "expr/expr_support.h"
#include "model/building/build_support.h"
#include "model/fields.h"

#include <pelmora_c.h>

#include <vector>

namespace rv {

namespace {

// The model whose callback object `cb` is, among those being solved with a
// callback; None when there is none.
py::object solving_model_of(PyObject* cb) {
  py::object map = global("__modelmap");
  py::object models = checked(PyObject_CallMethodNoArgs(map.ptr(), RV_STR("values")));
  py::object iter = checked(PyObject_GetIter(models.ptr()));
  while (PyObject* m = PyIter_Next(iter.ptr())) {
    py::object model = py::reinterpret_steal<py::object>(m);
    if (model.is_none()) continue;
    // The generic lookup bypasses attribute handling defined by the model's own class. A model
    // without the field is skipped rather than reported.
    PyObject* its = PyObject_GenericGetAttr(model.ptr(), field_name(ModelField::callback));
    if (!its) {
      PyErr_Clear();
      continue;
    }
    // Only the address is compared below, so the reference can be given up first.
    Py_DECREF(its);
    if (its == cb) return model;
  }
  // PyIter_Next returns null both at the end and on failure; the error indicator tells the two
  // apart.
  if (PyErr_Occurred()) throw PythonError{};
  return py::none();
}

// The callback data of the trampoline calls running now, innermost last.
std::vector<void*>& live_data() {
  // Allocated once and never freed, so the list stays usable while static objects are being
  // destroyed.
  static auto* data = new std::vector<void*>();
  return *data;
}

bool is_live(void* cbdata) {
  for (void* d : live_data())
    if (d == cbdata) return true;
  return false;
}

}  // namespace

LiveCallbackData::LiveCallbackData(void* cbdata) : cbdata_(cbdata) { live_data().push_back(cbdata_); }

LiveCallbackData::~LiveCallbackData() {
  auto& data = live_data();
  // Searching from the back removes only the innermost entry. With [A, B, A], ending the last call
  // leaves [A, B], so the outer call on A stays live.
  for (size_t i = data.size(); i-- > 0;)
    if (data[i] == cbdata_) {
      data.erase(data.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
}

void* live_cbdata(PyObject* cb) {
  PyObject* data = PyObject_GetAttr(cb, RV_STR("_cbdata"));
  if (!data) {
    // A callback object that no callback call has reached yet holds no data.
    if (cb == Py_None || !PyErr_ExceptionMatches(PyExc_AttributeError)) throw PythonError{};
    PyErr_Clear();
  }
  py::object held = py::reinterpret_steal<py::object>(data);
  // A missing attribute becomes a null pointer here and so ends in the same ERROR_CALLBACK as
  // stale data.
  void* ptr = data ? handle_pointer(data) : nullptr;
  if (!ptr || !is_live(ptr)) raise_pmr_error("ERROR_CALLBACK", "This method can only be called from inside a running callback");
  return ptr;
}

py::object model_callback(PyObject* model) { return get_field(model, ModelField::callback); }

py::object callback_code(const char* name) {
  py::object callback = pmr_constant(RV_STR("Callback"));
  return checked(PyObject_GetAttrString(callback.ptr(), name));
}

int callback_code_value(const char* name) { return to_c_int(callback_code(name).ptr()); }

int callback_where(PyObject* cb) {
  py::object where = checked(PyObject_GetAttr(cb, RV_STR("_where")));
  return to_c_int(where.ptr());
}

void require_where(PyObject* cb, std::initializer_list<const char*> names, const char* refusal) {
  py::object where = checked(PyObject_GetAttr(cb, RV_STR("_where")));
  for (const char* name : names) {
    py::object code = callback_code(name);
    // The result is -1 when the comparison itself raises, which would count as a match if it were
    // not checked first.
    int same = PyObject_RichCompareBool(where.ptr(), code.ptr(), Py_EQ);
    check(same);
    if (same) return;
  }
  raise_pmr_error("ERROR_CALLBACK", refusal);
}

py::object submit_pending_solution(PyObject* cb, PyObject* model) {
  py::object pending = checked(PyObject_GetAttr(cb, RV_STR("_setsol")));
  // Tested before live_cbdata, so having nothing pending gives None even outside a running
  // callback.
  if (pending.is_none()) return py::none();
  void* cbdata = live_cbdata(cb);
  py::object count = checked(PyObject_GetAttr(cb, RV_STR("_n")));
  Py_ssize_t n = PyNumber_AsSsize_t(count.ptr(), PyExc_OverflowError);
  if (n == -1 && PyErr_Occurred()) throw PythonError{};
  std::vector<double> solution(n > 0 ? n : 0);
  // An entry that is not a number raises here, before `_setsol` is cleared, so the pending list
  // survives.
  for (Py_ssize_t i = 0; i < n; ++i) {
    py::object entry = checked(PySequence_GetItem(pending.ptr(), i));
    solution[i] = float_value(entry.ptr());
  }
  // Consumed whatever the library answers.
  check(PyObject_SetAttr(cb, RV_STR("_setsol"), Py_None));
  double objective = 0.0;
  int rc = PMRcbsolution(cbdata, solution.data(), &objective);
  if (rc) {
    py::object owner = model ? py::reinterpret_borrow<py::object>(model) : solving_model_of(cb);
    if (owner.is_none()) throw PelmoraException(rc, "Callback error");
    throw PelmoraException(rc, owner);
  }
  return checked(PyFloat_FromDouble(objective));
}

py::object fetch_vector(PyObject* cb, void* cbdata, int what, const char* failure) {
  int where = callback_where(cb);
  py::object count = checked(PyObject_GetAttr(cb, RV_STR("_n")));
  Py_ssize_t n = PyNumber_AsSsize_t(count.ptr(), PyExc_OverflowError);
  if (n == -1 && PyErr_Occurred()) throw PythonError{};
  std::vector<double> values(n > 0 ? n : 0);
  // The library is not told the buffer's length, so `_n` must cover every value it writes.
  int rc = PMRcbget(cbdata, where, what, values.data());
  if (rc) throw PelmoraException(rc, failure);
  py::object list = checked(PyList_New(static_cast<Py_ssize_t>(values.size())));
  for (size_t i = 0; i < values.size(); ++i)
    PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), checked(PyFloat_FromDouble(values[i])).release().ptr());
  return list;
}

}  // namespace rv
