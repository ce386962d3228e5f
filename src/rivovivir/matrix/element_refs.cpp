// Element arguments turned into library positions (a handle, or the single
// element of a one-element array handle), and the identity test of two
// object arrays.
#include "core/handles.h"
#include "expr/expr_support.h"
#include "matrix/mlinexpr_support.h"
#include "matrix/ndarray.h"
#include "model/building/build_support.h"
#include "module/api.h"

namespace rv {
namespace {

[[noreturn]] void refuse_type(PyObject* source, const char* what) {
  py::object text = checked(PyObject_Format(source, nullptr));
  raise_format(PyExc_TypeError, "%U is not %s", text.ptr(), what);
}

// The element of `source`: itself when it is one of `handles`, the single
// element of one of `arrays`; null for anything else.
py::object element_of(PyObject* source, std::initializer_list<PyObject*> handles,
                      std::initializer_list<PyObject*> arrays) {
  for (PyObject* name : handles)
    if (ClassTest(name)(source)) return py::reinterpret_borrow<py::object>(source);
  for (PyObject* name : arrays)
    if (ClassTest(name)(source)) return call_method(source, RV_STR("item"));
  return py::object();
}

// element.__cindex__(): a position that does not fit the library's 32-bit
// indices is refused, never wrapped.
long position_of(PyObject* element) {
  py::object index = call_method(element, RV_STR("__cindex__"));
  return to_c_int(index.ptr());
}

bool owned_by(PyObject* model, PyObject* element) {
  py::object owns = call_method(model, RV_STR("_owns"), element);
  int r = PyObject_IsTrue(owns.ptr());
  check(r);
  return r == 1;
}

RV_FUNCTION(fn_extract_varlike_cindex, "_extract_varlike_cindex", CallForm::Args,
            "(source, model=None)", nullptr) {
  PyObject* source = a.raw(0);
  PyObject* model = a.raw(1);
  py::object var = element_of(source, {RV_STR("Var")}, {RV_STR("MVar")});
  if (!var) refuse_type(source, "a variable");
  long cindex = position_of(var.ptr());
  // The model test first; the position test when it passes or no model is given.
  if ((model != Py_None && !owned_by(model, var.ptr())) || cindex < 0)
    raise_not_in_model("Variable not in model");
  return checked(PyLong_FromLong(cindex));
}

RV_FUNCTION(fn_extract_constrlike_cindex, "_extract_constrlike_cindex", CallForm::Args,
            "(source, model=None)", nullptr) {
  PyObject* source = a.raw(0);
  PyObject* model = a.raw(1);
  py::object constr = element_of(source, {RV_STR("Constr"), RV_STR("QConstr")},
                                 {RV_STR("MConstr"), RV_STR("MQConstr")});
  if (!constr) refuse_type(source, "a constraint");
  long cindex = position_of(constr.ptr());
  // Here the position test comes first.
  if (cindex < 0 || (model != Py_None && !owned_by(model, constr.ptr())))
    raise_not_in_model("Constraint not in model");
  return checked(PyLong_FromLong(cindex));
}

py::object as_array(PyObject* o) {
  if (is_ndarray(o)) return py::reinterpret_borrow<py::object>(o);
  py::object np = numpy_module();
  return np.attr("asarray")(py::handle(o));
}

RV_FUNCTION(fn_all_refs_match, "_all_refs_match", CallForm::Args, "(left, right)", nullptr) {
  PyObject* left = a.raw(0);
  PyObject* right = a.raw(1);
  py::object left_shape = checked(PyObject_GetAttr(left, RV_STR("shape")));
  py::object right_shape = checked(PyObject_GetAttr(right, RV_STR("shape")));
  int differ = PyObject_RichCompareBool(left_shape.ptr(), right_shape.ptr(), Py_NE);
  check(differ);
  if (differ) return py::bool_(false);
  ObjectCells lhs(as_array(left).ptr());
  ObjectCells rhs(as_array(right).ptr());
  if (lhs.size() != rhs.size()) return py::bool_(false);
  // Two arrays without cells are refused as numpy's iterator refuses
  // zero-sized operands, so an assignment to an empty selection fails alike
  // whatever the value.
  if (lhs.size() == 0) refuse_zero_size();
  std::vector<PyObject*> l = lhs.collect();
  std::vector<PyObject*> r = rhs.collect();
  for (size_t i = 0; i < l.size(); ++i)
    if (l[i] != r[i]) return py::bool_(false);
  return py::bool_(true);
}

}  // namespace
}  // namespace rv
