// quicksum: the fast sum of many terms into one expression. Linear terms
// go into one LinExpr in place; a term that the in-place addition declines
// (a QuadExpr, say) makes the ordinary addition supply the running sum.
#include "expr/expr_support.h"
#include "expr/linexpr_api.h"

namespace rv {
namespace {

const char* const kDoc_quicksum =
    "\n"
    "  ROUTINE:\n"
    "    quicksum(list)\n"
    "\n"
    "  PURPOSE:\n"
    "    A quicker version of the Python built-in 'sum' function for building\n"
    "    Pelmora expressions.\n"
    "\n"
    "  ARGUMENTS:\n"
    "    list: A list of terms.\n"
    "\n"
    "  RETURN VALUE:\n"
    "    An expression that represents the sum of the input arguments.\n"
    "\n"
    "  EXAMPLE:\n"
    "    expr = quicksum([x, y, z])\n"
    "    expr = quicksum([1.0, 2*y, 3*z*z])\n"
    "  ";

// running += term, the running sum becoming the result.
py::object accumulate(py::object running, PyObject* term) {
  // Once a declined term has turned the sum into another type, this test fails and the later terms
  // go straight to the ordinary addition.
  if (is_exact_linexpr(running.ptr())) {
    py::object result = lin::iadd(running.ptr(), term);
    if (result.ptr() != Py_NotImplemented) return result;
  }
  return checked(PyNumber_InPlaceAdd(running.ptr(), term));
}

bool is_instance_of(PyObject* o, PyObject* class_name) {
  ClassTest test(class_name);
  return test(o);
}

RV_FUNCTION(fn_quicksum, "quicksum", CallForm::One, "(list)", kDoc_quicksum) {
  PyObject* data = a.raw(0);
  // A tupledict is summed over its values(), through the quicksum found by name at call time
  // rather than a direct call to this function.
  if (is_instance_of(data, RV_STR("tupledict"))) {
    py::object values = call_method(data, RV_STR("values"));
    py::object quicksum = global(RV_STR("quicksum"));
    return checked(PyObject_CallOneArg(quicksum.ptr(), values.ptr()));
  }
  // A matrix object is not iterated: its own sum(axis=0) supplies the result, which is returned as
  // it comes.
  for (PyObject* matrix : {RV_STR("MVar"), RV_STR("MLinExpr"), RV_STR("MQuadExpr")}) {
    if (!is_instance_of(data, matrix)) continue;
    py::object sum = checked(PyObject_GetAttr(data, RV_STR("sum")));
    py::object kwargs = checked(PyDict_New());
    py::object zero = checked(PyLong_FromLong(0));
    check(PyDict_SetItem(kwargs.ptr(), RV_STR("axis"), zero.ptr()));
    py::object no_args = checked(PyTuple_New(0));
    return checked(PyObject_Call(sum.ptr(), no_args.ptr(), kwargs.ptr()));
  }

  // The sum starts from a new expression, which is also the result for empty input.
  py::object running = lin::empty();
  if (PyList_CheckExact(data) || PyTuple_CheckExact(data)) {
    py::object items = as_sequence(data);
    // Size and item pointer are fetched anew for each term, since an addition can run Python code
    // that alters the list.
    for (Py_ssize_t i = 0; i < seq_size(items.ptr()); ++i)
      running = accumulate(std::move(running), seq_items(items.ptr())[i]);
    return running;
  }
  // List and tuple subclasses come here too, so an overridden __iter__ is respected.
  py::object it = checked(PyObject_GetIter(data));
  while (PyObject* raw = PyIter_Next(it.ptr())) {
    py::object term = py::reinterpret_steal<py::object>(raw);
    running = accumulate(std::move(running), term.ptr());
  }
  // PyIter_Next returns null both at the end and on failure; only a pending error tells them
  // apart.
  if (PyErr_Occurred()) throw PythonError{};
  return running;
}

}  // namespace
}  // namespace rv
