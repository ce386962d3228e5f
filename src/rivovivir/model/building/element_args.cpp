/*
 * Turns Python element handles into library indices, and a library index back into the model's
 * cached handle. variable_arg and constraint_arg chain the steps: unwrap a matrix object through
 * item(), check the kind, read the index, then check that the element belongs to this model. The
 * pieces of that chain are also offered singly, for callers that accept plain handles alone or
 * have a live count to enforce. Failures leave as C++ exceptions, so a returned index has passed
 * the checks.
 */
#include "model/building/element_args.h"

#include "core/handles.h"
#include "expr/expr_support.h"
#include "model/building/build_support.h"

namespace rv {

int handle_cindex(PyObject* handle) {
  py::object index = call_method(handle, RV_STR("__cindex__"));
  return to_c_int(index.ptr());
}

void require_in_model(PyObject* model, PyObject* handle, int index, long live, const char* text) {
  // With live at 3, index 3 is refused and index 2 goes on to the model check; with live at -1
  // only a negative index fails here.
  if (index < 0 || (live >= 0 && index >= live)) raise_not_in_model(text);
  py::object cmodel = get_field(model, ModelField::cmodel);
  if (!same_model(handle, cmodel.ptr())) raise_not_in_model(text);
}

namespace {

[[noreturn]] void refuse_type(PyObject* value, const char* what) {
  py::object text = checked(PyObject_Str(value));
  PyErr_Format(PyExc_TypeError, "%U is not %s", text.ptr(), what);
  throw PythonError{};
}

bool is_instance(PyObject* value, const char* class_name) {
  py::object cls = global(class_name);
  int r = PyObject_IsInstance(value, cls.ptr());
  check(r);
  return r == 1;
}

}  // namespace

void require_handle_kind(PyObject* value, ElementKind k, const char* what) {
  if (!is_handle_instance(value, k)) refuse_type(value, what);
}

void require_constraint_kind(PyObject* value, ElementKind k) {
  if (is_handle_instance(value, k)) return;
  bool linear = k == ElementKind::Constr;
  // The kind has already failed, so this only picks the wording: a QConstr where a Constr is
  // wanted gives "a linear constraint", a plain number gives "a constraint".
  bool other_kind = is_handle_instance(value, linear ? ElementKind::QConstr : ElementKind::Constr) ||
                    is_instance(value, linear ? "MQConstr" : "MConstr");
  refuse_type(value, !other_kind ? "a constraint" : linear ? "a linear constraint" : "a quadratic constraint");
}

int variable_arg(PyObject* model, PyObject* value) {
  py::object var = borrowed(value);
  if (!is_handle_instance(value, ElementKind::Var)) {
    if (!is_instance(value, "MVar")) refuse_type(value, "a variable");
    // The handle returned by item() replaces the argument, so the index and the model check below
    // concern the single element and not the matrix object.
    var = call_method(value, RV_STR("item"));
  }
  int index = handle_cindex(var.ptr());
  require_in_model(model, var.ptr(), index, -1, "Variable not in model");
  return index;
}

int constraint_arg(PyObject* model, PyObject* value, ElementKind k) {
  py::object constr = borrowed(value);
  if (is_instance(value, k == ElementKind::Constr ? "MConstr" : "MQConstr")) constr = call_method(value, RV_STR("item"));
  else require_constraint_kind(value, k);
  int index = handle_cindex(constr.ptr());
  require_in_model(model, constr.ptr(), index, -1, "Constraint not in model");
  return index;
}

py::object handle_at(PyObject* model, ElementKind k, int index) {
  setup_lists(model);
  py::object list = get_field(model, list_field(k));
  // A negative index from the library names no element: never one counted
  // from the end of the list.
  if (index < 0) raise(PyExc_IndexError, "list index out of range");
  return checked(PySequence_GetItem(list.ptr(), index));
}

}  // namespace rv
