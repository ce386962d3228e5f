// Model.getGenConstrMax to getGenConstrPoly: one general constraint read
// back from the library (a count pass, then a fill pass into buffers of
// exactly that size) with the model's own cached Var handles.
#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "model/building/element_args.h"
#include "model/general_constraints/genconstr_args.h"
#include "module/registry.h"

#include <pelmora_c.h>

#include <cmath>

namespace rv {
namespace {

// Answers each query by turning the GenConstr argument into an index with queried_index, reading
// plain ints and doubles from the library, and building Python objects once the last read has
// succeeded. MAX, MIN and NORM share read_operands and operands_tuple, AND and OR share
// logic_tuple, and the other types make their own calls because their outputs differ. Where a type
// has arrays, the length must be read before the buffers are sized and filled; ABS has none and
// needs a single call. The return code of each library query goes through check_model_call
// together with the model object.
const char* const kDoc_getGenConstrMax =
    "\n"
    "    ROUTINE:\n"
    "      getGenConstrMax(genconstr)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the data of a general constraint of type MAX.  A\n"
    "      constraint added since the last update can be queried only after\n"
    "      update().\n"
    "\n"
    "    ARGUMENTS:\n"
    "      genconstr (GenConstr): The general constraint\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A tuple (resvar, vars, constant): the result variable (Var), the\n"
    "      operand variables (list of Var) and the constant (float).\n"
    "\n"
    "    EXAMPLE:\n"
    "      resvar, vars, constant = model.getGenConstrMax(g)\n"
    "    ";

const char* const kDoc_getGenConstrMin =
    "\n"
    "    ROUTINE:\n"
    "      getGenConstrMin(genconstr)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the data of a general constraint of type MIN.  A\n"
    "      constraint added since the last update can be queried only after\n"
    "      update().\n"
    "\n"
    "    ARGUMENTS:\n"
    "      genconstr (GenConstr): The general constraint\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A tuple (resvar, vars, constant): the result variable (Var), the\n"
    "      operand variables (list of Var) and the constant (float).\n"
    "\n"
    "    EXAMPLE:\n"
    "      resvar, vars, constant = model.getGenConstrMin(g)\n"
    "    ";

const char* const kDoc_getGenConstrAbs =
    "\n"
    "    ROUTINE:\n"
    "      getGenConstrAbs(genconstr)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the data of a general constraint of type ABS.  A\n"
    "      constraint added since the last update can be queried only after\n"
    "      update().\n"
    "\n"
    "    ARGUMENTS:\n"
    "      genconstr (GenConstr): The general constraint\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A tuple (resvar, argvar): the result variable and the argument\n"
    "      variable (Var objects).\n"
    "\n"
    "    EXAMPLE:\n"
    "      resvar, argvar = model.getGenConstrAbs(g)\n"
    "    ";

const char* const kDoc_getGenConstrAnd =
    "\n"
    "    ROUTINE:\n"
    "      getGenConstrAnd(genconstr)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the data of a general constraint of type AND.  A\n"
    "      constraint added since the last update can be queried only after\n"
    "      update().\n"
    "\n"
    "    ARGUMENTS:\n"
    "      genconstr (GenConstr): The general constraint\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A tuple (resvar, vars): the result variable (Var) and the operand\n"
    "      variables (list of Var).\n"
    "\n"
    "    EXAMPLE:\n"
    "      resvar, vars = model.getGenConstrAnd(g)\n"
    "    ";

const char* const kDoc_getGenConstrOr =
    "\n"
    "    ROUTINE:\n"
    "      getGenConstrOr(genconstr)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the data of a general constraint of type OR.  A\n"
    "      constraint added since the last update can be queried only after\n"
    "      update().\n"
    "\n"
    "    ARGUMENTS:\n"
    "      genconstr (GenConstr): The general constraint\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A tuple (resvar, vars): the result variable (Var) and the operand\n"
    "      variables (list of Var).\n"
    "\n"
    "    EXAMPLE:\n"
    "      resvar, vars = model.getGenConstrOr(g)\n"
    "    ";

const char* const kDoc_getGenConstrNorm =
    "\n"
    "    ROUTINE:\n"
    "      getGenConstrNorm(genconstr)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the data of a general constraint of type NORM.  A\n"
    "      constraint added since the last update can be queried only after\n"
    "      update().\n"
    "\n"
    "    ARGUMENTS:\n"
    "      genconstr (GenConstr): The general constraint\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A tuple (resvar, vars, which): the result variable (Var), the\n"
    "      operand variables (list of Var) and the norm (float: 0, 1, 2, or\n"
    "      inf for the maximum norm).\n"
    "\n"
    "    EXAMPLE:\n"
    "      resvar, vars, which = model.getGenConstrNorm(g)\n"
    "    ";

const char* const kDoc_getGenConstrIndicator =
    "\n"
    "    ROUTINE:\n"
    "      getGenConstrIndicator(genconstr)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the data of a general constraint of type INDICATOR.  A\n"
    "      constraint added since the last update can be queried only after\n"
    "      update().\n"
    "\n"
    "    ARGUMENTS:\n"
    "      genconstr (GenConstr): The general constraint\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A tuple (binvar, binval, expr, sense, rhs): the indicator variable\n"
    "      (Var), its enforcing value (int), the left-hand side of the linear\n"
    "      constraint (LinExpr), its sense (str) and its right-hand side\n"
    "      (float).\n"
    "\n"
    "    EXAMPLE:\n"
    "      binvar, binval, expr, sense, rhs = model.getGenConstrIndicator(g)\n"
    "    ";

const char* const kDoc_getGenConstrPWL =
    "\n"
    "    ROUTINE:\n"
    "      getGenConstrPWL(genconstr)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the data of a general constraint of type PWL.  A\n"
    "      constraint added since the last update can be queried only after\n"
    "      update().\n"
    "\n"
    "    ARGUMENTS:\n"
    "      genconstr (GenConstr): The general constraint\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A tuple (xvar, yvar, xpts, ypts): the x and y variables (Var) and\n"
    "      the x and y coordinates of the breakpoints (lists of float).\n"
    "\n"
    "    EXAMPLE:\n"
    "      xvar, yvar, xpts, ypts = model.getGenConstrPWL(g)\n"
    "    ";

const char* const kDoc_getGenConstrPoly =
    "\n"
    "    ROUTINE:\n"
    "      getGenConstrPoly(genconstr)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the data of a general constraint of type POLY.  A\n"
    "      constraint added since the last update can be queried only after\n"
    "      update().\n"
    "\n"
    "    ARGUMENTS:\n"
    "      genconstr (GenConstr): The general constraint\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A tuple (xvar, yvar, p): the x and y variables (Var) and the\n"
    "      coefficients of the polynomial, highest power first (list of\n"
    "      float).\n"
    "\n"
    "    EXAMPLE:\n"
    "      xvar, yvar, p = model.getGenConstrPoly(g)\n"
    "    ";

// The index is the one the library uses for the variable; handle_at turns it into the Var object
// for this model.
py::object var_at(PyObject* self, int index) { return handle_at(self, ElementKind::Var, index); }

// A new list of the handles at the given variable indices, in order.
py::object var_list(PyObject* self, const std::vector<int>& ind) {
  // PyList_New leaves the slots null, so the list must not reach Python code until the loop has
  // filled them.
  py::object list = checked(PyList_New(static_cast<Py_ssize_t>(ind.size())));
  // PyList_SET_ITEM takes over the reference, hence release(); without it the temporary would drop
  // a reference the list still counts on. If var_at throws midway, the list is freed with its
  // remaining slots null, which CPython allows.
  for (size_t i = 0; i < ind.size(); ++i) PyList_SET_ITEM(list.ptr(), i, var_at(self, ind[i]).release().ptr());
  return list;
}

// Fills the list the same way as var_list, with a new Python float for each value. An empty vector
// gives an empty list, not None.
py::object float_list(const std::vector<double>& values) {
  py::object list = checked(PyList_New(static_cast<Py_ssize_t>(values.size())));
  for (size_t i = 0; i < values.size(); ++i) PyList_SET_ITEM(list.ptr(), i, new_float(values[i]).release().ptr());
  return list;
}

// Guards the change to an unsigned size: -1 cast directly would become a huge size_t, while here
// -1 and 0 both give 0, and 4 gives 4.
size_t buffer_size(int count) { return count > 0 ? static_cast<size_t>(count) : 0; }

using OperandQuery = int (*)(PMRmodel*, int, int*, int*, int*, double*);
using LogicQuery = int (*)(PMRmodel*, int, int*, int*, int*);

// MAX, MIN, NORM: (resvar, vars, value), the value as the library stores it.
struct Operands {
  // An index, not a handle; operands_tuple turns it into a Var.
  int resvar = 0;
  // Variable indices in the order the library wrote them, which is also the order of the list the
  // user gets.
  std::vector<int> vars;
  // The constant for MAX and MIN, the norm for NORM.
  double value = 0.0;
};

// Serves three types because their library functions have the same signature: the caller picks the
// type by passing the function. It returns plain data so that the NORM query can adjust the value
// before the tuple is made.
Operands read_operands(PyObject* self, int gc, OperandQuery call) {
  PMRmodel* model = model_pointer(self);
  Operands o;
  int n = 0;
  // The null array asks for the length only. The result variable and the value are already final
  // after this call.
  check_model_call(call(model, gc, &o.resvar, &n, nullptr, &o.value), self);
  // Has to stand between the two calls, since the library writes through data() without knowing
  // the vector's size. With n = 3 the next call finds room for three ints.
  o.vars.resize(buffer_size(n));
  // The outputs already read are passed as null, so this call writes the indices and nothing else.
  check_model_call(call(model, gc, nullptr, nullptr, o.vars.data(), nullptr), self);
  return o;
}

// Takes the value apart from the operands because NORM may hand in another number than the stored
// one. PyTuple_Pack adds its own references, so the local objects can release theirs on return.
py::object operands_tuple(PyObject* self, const Operands& o, py::object value) {
  py::object vars = var_list(self, o.vars);
  py::object resvar = var_at(self, o.resvar);
  return checked(PyTuple_Pack(3, resvar.ptr(), vars.ptr(), value.ptr()));
}

// The counterpart of read_operands and operands_tuple for AND and OR, whose library functions have
// no value output; hence the separate function type and the pair instead of a triple.
py::object logic_tuple(PyObject* self, int gc, LogicQuery call) {
  PMRmodel* model = model_pointer(self);
  int resvar = 0, n = 0;
  check_model_call(call(model, gc, &resvar, &n, nullptr), self);
  // Sized from the first call's count, so the next call can write n indices into it.
  std::vector<int> ind(buffer_size(n));
  check_model_call(call(model, gc, nullptr, nullptr, ind.data()), self);
  py::object vars = var_list(self, ind);
  py::object result = var_at(self, resvar);
  return checked(PyTuple_Pack(2, result.ptr(), vars.ptr()));
}

RV_MEMBER(model_getGenConstrMax, "Model.getGenConstrMax", "(self, genconstr)", kDoc_getGenConstrMax) {
  int gc = queried_index(a.raw(0), a.raw(1));
  Operands o = read_operands(a.raw(0), gc, PMRgetgenconstrMax);
  return operands_tuple(a.raw(0), o, new_float(o.value));
}

RV_MEMBER(model_getGenConstrMin, "Model.getGenConstrMin", "(self, genconstr)", kDoc_getGenConstrMin) {
  int gc = queried_index(a.raw(0), a.raw(1));
  Operands o = read_operands(a.raw(0), gc, PMRgetgenconstrMin);
  return operands_tuple(a.raw(0), o, new_float(o.value));
}

RV_MEMBER(model_getGenConstrAbs, "Model.getGenConstrAbs", "(self, genconstr)", kDoc_getGenConstrAbs) {
  PyObject* self = a.raw(0);
  int gc = queried_index(a.raw(0), a.raw(1));
  int resvar = 0, argvar = 0;
  // Both outputs are single indices, so there is no length to ask for and no buffer to size.
  check_model_call(PMRgetgenconstrAbs(model_pointer(self), gc, &resvar, &argvar), self);
  py::object result = var_at(self, resvar);
  py::object arg = var_at(self, argvar);
  return checked(PyTuple_Pack(2, result.ptr(), arg.ptr()));
}

RV_MEMBER(model_getGenConstrAnd, "Model.getGenConstrAnd", "(self, genconstr)", kDoc_getGenConstrAnd) {
  // queried_index runs while the arguments are evaluated, so an error it raises comes before
  // logic_tuple asks the library for data.
  return logic_tuple(a.raw(0), queried_index(a.raw(0), a.raw(1)), PMRgetgenconstrAnd);
}

RV_MEMBER(model_getGenConstrOr, "Model.getGenConstrOr", "(self, genconstr)", kDoc_getGenConstrOr) {
  return logic_tuple(a.raw(0), queried_index(a.raw(0), a.raw(1)), PMRgetgenconstrOr);
}

RV_MEMBER(model_getGenConstrNorm, "Model.getGenConstrNorm", "(self, genconstr)", kDoc_getGenConstrNorm) {
  int gc = queried_index(a.raw(0), a.raw(1));
  Operands o = read_operands(a.raw(0), gc, PMRgetgenconstrNorm);
  // The maximum norm is stored as PMR.INFINITY or more.
  py::object infinity = pmr_constant(RV_STR("INFINITY"));
  py::object which = new_float(o.value);
  // Compares as Python objects because the limit comes as one from pmr_constant. A stored 2.0
  // gives 0 here; a stored value equal to the limit gives 1.
  int at_least = PyObject_RichCompareBool(which.ptr(), infinity.ptr(), Py_GE);
  // A failed comparison returns -1, which would count as true in the choice below, so it has to be
  // checked first.
  check(at_least);
  // At or above the limit the user gets a true float inf, which math.isinf recognises; a norm such
  // as 1.0 is passed on unchanged.
  return operands_tuple(a.raw(0), o, at_least ? new_float(INFINITY) : which);
}

RV_MEMBER(model_getGenConstrIndicator, "Model.getGenConstrIndicator", "(self, genconstr)",
          kDoc_getGenConstrIndicator) {
  PyObject* self = a.raw(0);
  int gc = queried_index(a.raw(0), a.raw(1));
  PMRmodel* model = model_pointer(self);
  int binvar = 0, binval = 0, n = 0;
  char sense = 0;
  double rhs = 0.0;
  // Reads the scalars and the number of terms; the two null arrays are left for the second call.
  check_model_call(PMRgetgenconstrIndicator(model, gc, &binvar, &binval, &n, nullptr, nullptr, &sense, &rhs), self);
  std::vector<int> ind(buffer_size(n));
  // Takes its length from ind so that index i and coefficient i always describe the same term.
  std::vector<double> val(ind.size());
  // Fills both arrays in one call, which keeps them parallel; the scalars from the first call are
  // not touched.
  check_model_call(
      PMRgetgenconstrIndicator(model, gc, nullptr, nullptr, nullptr, ind.data(), val.data(), nullptr, nullptr), self);
  py::object vars = var_list(self, ind);
  py::object coeffs = float_list(val);
  py::object var = var_at(self, binvar);
  py::object value = checked(PyLong_FromLong(binval));
  // Coefficients come first, variables second, and the two lists are paired by position: values
  // 1.0 and 2.0 with x and y give x + 2 y.
  py::object expr = lin::make(coeffs.ptr(), vars.ptr());
  // The library gives the sense as one character and Python wants a string, so '<' becomes "<".
  // The cast fixes the signedness of char across platforms; a negative code makes
  // PyUnicode_FromOrdinal raise ValueError.
  py::object sense_text = checked(PyUnicode_FromOrdinal(static_cast<signed char>(sense)));
  py::object bound = new_float(rhs);
  return checked(PyTuple_Pack(5, var.ptr(), value.ptr(), expr.ptr(), sense_text.ptr(), bound.ptr()));
}

RV_MEMBER(model_getGenConstrPWL, "Model.getGenConstrPWL", "(self, genconstr)", kDoc_getGenConstrPWL) {
  PyObject* self = a.raw(0);
  int gc = queried_index(a.raw(0), a.raw(1));
  PMRmodel* model = model_pointer(self);
  int x = 0, y = 0, n = 0;
  // With both point arrays null, this call yields the two variable indices and the number of
  // breakpoints.
  check_model_call(PMRgetgenconstrPWL(model, gc, &x, &y, &n, nullptr, nullptr), self);
  // px is initialised first, so py_ can take its size; point i is the pair px[i], py_[i].
  std::vector<double> px(buffer_size(n)), py_(px.size());
  // Passes the scalar outputs again, unlike the indicator query, so x, y and n are rewritten along
  // with the points.
  check_model_call(PMRgetgenconstrPWL(model, gc, &x, &y, &n, px.data(), py_.data()), self);
  py::object xs = float_list(px), ys = float_list(py_);
  py::object xvar = var_at(self, x);
  py::object yvar = var_at(self, y);
  return checked(PyTuple_Pack(4, xvar.ptr(), yvar.ptr(), xs.ptr(), ys.ptr()));
}

RV_MEMBER(model_getGenConstrPoly, "Model.getGenConstrPoly", "(self, genconstr)", kDoc_getGenConstrPoly) {
  PyObject* self = a.raw(0);
  int gc = queried_index(a.raw(0), a.raw(1));
  PMRmodel* model = model_pointer(self);
  int x = 0, y = 0, n = 0;
  // Here n is the number of coefficients, not the degree: a quadratic with all its powers listed
  // has n = 3.
  check_model_call(PMRgetgenconstrPoly(model, gc, &x, &y, &n, nullptr), self);
  std::vector<double> p(buffer_size(n));
  check_model_call(PMRgetgenconstrPoly(model, gc, &x, &y, &n, p.data()), self);
  // Keeps the library's order, on which the meaning of each entry depends: 3, 0, 5 stands for 3x^2
  // + 5.
  py::object coeffs = float_list(p);
  py::object xvar = var_at(self, x);
  py::object yvar = var_at(self, y);
  return checked(PyTuple_Pack(3, xvar.ptr(), yvar.ptr(), coeffs.ptr()));
}

}  // namespace
}  // namespace rv
