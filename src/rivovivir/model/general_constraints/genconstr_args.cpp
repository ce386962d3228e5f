/*
 * Turns Python arguments into what the library calls take: names into bytes, operand containers
 * into index vectors, a constraint handle into a checked index. Failures leave as C++ exceptions,
 * so a caller needs no return code. The adders and queries run these conversions before their
 * library call, and a bad argument therefore stops them before the library sees the request.
 */
#include "model/general_constraints/genconstr_args.h"

#include "core/extern.h"
#include "core/handles.h"
#include "expr/expr_support.h"
#include "model/building/element_args.h"

namespace rv {

py::object constraint_text(PyObject* value) {
  if (value == Py_None) return checked(PyBytes_FromStringAndSize("", 0));
  return string_to_bytes(value);
}

Py_ssize_t sequence_length(PyObject* seq) {
  Py_ssize_t n = PyObject_Size(seq);
  if (n < 0) throw PythonError{};
  return n;
}

py::object item_at(PyObject* seq, Py_ssize_t i) {
  if (PyList_CheckExact(seq) && i < PyList_GET_SIZE(seq)) return borrowed(PyList_GET_ITEM(seq, i));
  if (PyTuple_CheckExact(seq) && i < PyTuple_GET_SIZE(seq)) return borrowed(PyTuple_GET_ITEM(seq, i));
  py::object key = checked(PyLong_FromSsize_t(i));
  return checked(PyObject_GetItem(seq, key.ptr()));
}

std::vector<int> operand_indices(PyObject* model, PyObject* vars, bool one_dim_mvar, double* constant,
                                 bool largest) {
  py::object list = borrowed(vars);
  ClassTest mvar(RV_STR("MVar"));
  if (ClassTest(RV_STR("tupledict"))(vars)) {
    list = call_method(vars, RV_STR("values"));
  } else if (one_dim_mvar && mvar(vars)) {
    py::object ndim = checked(PyObject_GetAttr(vars, RV_STR("ndim")));
    py::object one = checked(PyLong_FromLong(1));
    int is_one = PyObject_RichCompareBool(ndim.ptr(), one.ptr(), Py_EQ);
    // The comparison returns -1 on error, so this must precede the truth test, which would take -1
    // for equal.
    check(is_one);
    if (!is_one) raise(PyExc_TypeError, "Applicable only to 1-dim MVar");
    list = call_method(vars, RV_STR("tolist"));
  }
  std::vector<int> out;
  // Asking for the length also refuses a generator with TypeError before an item is consumed.
  out.reserve(static_cast<size_t>(sequence_length(list.ptr())));
  py::object it = checked(PyObject_GetIter(list.ptr()));
  while (PyObject* next = PyIter_Next(it.ptr())) {
    py::object item = py::reinterpret_steal<py::object>(next);
    double v;
    if (is_handle_instance(item.ptr(), ElementKind::Var) || mvar(item.ptr())) {
      out.push_back(variable_arg(model, item.ptr()));
    } else if (constant && try_double(item.ptr(), &v)) {
      // With the constant at 3, the items 7 and 5 leave 7 for MAX and 3 for MIN.
      if (largest ? v > *constant : v < *constant) *constant = v;
    } else {
      raise_invalid_argument("Invalid data in vars array");
    }
  }
  // PyIter_Next returns null both at the end and on an error; without this test a failed iteration
  // would pass for a shorter list.
  if (PyErr_Occurred()) throw PythonError{};
  return out;
}

int queried_index(PyObject* model, PyObject* genconstr) {
  const char* const not_in_model = "general constraint not in model";
  require_handle_kind(genconstr, ElementKind::GenConstr, "a general constraint");
  py::object index = call_method(genconstr, RV_STR("__cindex__"));
  py::object zero = checked(PyLong_FromLong(0));
  // Compared as a Python object before to_c_int(), so a hugely negative index counts as not in the
  // model instead of overflowing.
  int negative = PyObject_RichCompareBool(index.ptr(), zero.ptr(), Py_LT);
  check(negative);
  if (negative) raise_not_in_model(not_in_model);
  int gc = to_c_int(index.ptr());
  require_in_model(model, genconstr, gc, -1, not_in_model);
  return gc;
}

}  // namespace rv
