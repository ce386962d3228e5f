// Model: the objective. A scalar objective, or one objective of a
// multi-objective model, goes to the library as index and value arrays in
// one call; getObjective rebuilds the objective as an expression from the
// objective attributes and the quadratic terms.
#include "core/extern.h"
#include "core/handles.h"
#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "expr/quadexpr_api.h"
#include "model/building/build_support.h"
#include "model/fields.h"
#include "model/building/constraint_dispatch.h"
#include "model/matrix/matrix_objective.h"
#include "matrix/mlinexpr_support.h"
#include "matrix/mquadexpr_support.h"
#include "model/building/row_terms.h"
#include "module/registry.h"

namespace rv {

namespace {

const char* const kDoc_setObjective =
    "\n"
    "    ROUTINE:\n"
    "      setObjective(expr, sense)\n"
    "\n"
    "    PURPOSE:\n"
    "      Set the model objective: the whole objective (linear and quadratic\n"
    "      terms and constant) is replaced by the given expression.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      expr (float, Var, LinExpr, QuadExpr, or an MVar, MLinExpr or MQuadExpr\n"
    "        of one element): The new objective\n"
    "      sense (int, optional): PMR.MINIMIZE or PMR.MAXIMIZE; by default the\n"
    "        model attribute ModelSense keeps deciding the direction\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.setObjective(x + 2 * y, PMR.MAXIMIZE)\n"
    "      model.setObjective(x * x + y * y + 1.0)\n"
    "    ";

const char* const kDoc_setObjectiveN =
    "\n"
    "    ROUTINE:\n"
    "      setObjectiveN(expr, index, priority, weight, abstol, reltol, name)\n"
    "\n"
    "    PURPOSE:\n"
    "      Set one objective of a multi-objective model.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      expr (float, Var or LinExpr): The objective; it must be linear\n"
    "      index (int): Number of the objective to set\n"
    "      priority (int): Priority of the objective (default is 0)\n"
    "      weight (float): Weight of the objective (default is 1.0)\n"
    "      abstol (float): Absolute tolerance by which the optimal value of this\n"
    "        objective may degrade when objectives of lower priority are\n"
    "        optimized (default is 1e-6)\n"
    "      reltol (float): Relative tolerance of the same kind (default is 0.0)\n"
    "      name (string): Name of the objective (default is no name)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.setObjectiveN(x + y, 0, priority=2)\n"
    "      model.setObjectiveN(x - 2 * y, 1, priority=1, weight=0.5, name=\"second\")\n"
    "    ";

const char* const kDoc_getObjective =
    "\n"
    "    ROUTINE:\n"
    "      getObjective(index)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the model objective, or one objective of a multi-objective\n"
    "      model, as an expression.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      index (int, optional): Number of the objective of a multi-objective\n"
    "        model (default is the model's single objective)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A LinExpr object, or a QuadExpr object when the objective has\n"
    "      quadratic terms.\n"
    "\n"
    "    EXAMPLE:\n"
    "      obj = model.getObjective()\n"
    "      obj1 = model.getObjective(1)\n"
    "    ";

bool is_matrix_expression(PyObject* expr) {
  for (PyObject* name : {RV_STR("MVar"), RV_STR("MLinExpr"), RV_STR("MQuadExpr")}) {
    if (ClassTest(name)(expr)) return true;
  }
  return false;
}

// A number, a Var or a one-cell matrix expression as a new LinExpr;
// PelmoraError(-1, "Unable to convert argument to an expression") for
// anything else.
py::object simple_linear(PyObject* expr) {
  // Numbers are tried first: 5.0 becomes an expression with constant 5.0 and no terms, while a Var
  // x becomes the single term 1.0 * x with constant zero.
  double constant;
  if (try_double(expr, &constant)) {
    py::object e = lin::empty();
    as_linexpr(e.ptr())->constant = constant;
    return e;
  }
  if (VarTest()(expr)) return lin::term(1.0, expr);
  // The conversion is left to the module's __simpleexpr, looked up by name at each call.
  // set_objective checks afterwards that it really has a LinExpr.
  if (is_matrix_expression(expr)) return checked(PyObject_CallOneArg(global("__simpleexpr").ptr(), expr));
  throw PelmoraException(-1, "Unable to convert argument to an expression");
}

// The quadratic terms of a QuadExpr as a new QuadExpr without linear
// part, normalised: each pair ordered and merged, zero sums dropped. The
// caller's expression keeps its terms.
py::object normalized_quadratic(PyObject* expr) {
  // Flattening comes first because the three lists are read directly below and must hold all terms
  // by then. For example, 2*x*y + 3*y*x ends up as the one term 5*x*y.
  quad::flatten(expr);
  QuadExprObject* src = as_quadexpr(expr);
  py::object copy = checked(PyObject_CallNoArgs(reinterpret_cast<PyObject*>(&QuadExprType)));
  QuadExprObject* dst = as_quadexpr(copy.ptr());
  // PySequence_List builds a new list each time, so _normalize reorders and merges the copies and
  // the source lists stay as they are. The three lists run in parallel: entry i of each belongs to
  // term i.
  set_field(dst->coeffs, checked(PySequence_List(field_list(src->coeffs))));
  set_field(dst->vars1, checked(PySequence_List(field_list(src->vars1))));
  set_field(dst->vars2, checked(PySequence_List(field_list(src->vars2))));
  call_method(copy.ptr(), RV_STR("_normalize"));
  return copy;
}

// The linear terms of a flattened LinExpr, as they stand: repeated
// variables are not merged and zero coefficients are kept.
LinearTerms linear_terms(PyObject* linexpr, const RowVariables& vars) {
  LinearTerms terms;
  append_linear(terms, linexpr, 1.0, vars);
  return terms;
}

// The model's own setMObjective, or a subclass's override of it, called
// as setMObjective(None, c, constant, xc=xc, sense=sense) for a linear
// expression and with all seven arguments by position for a quadratic one.
void hand_to_matrix_objective(PyObject* self, const MatrixObjective& o, PyObject* sense, bool quadratic) {
  py::object constant = new_float(o.linear.constant);
  // A plain model takes the direct route in C++. For any other model the call goes through the
  // Python attribute, so that an override of setMObjective sees the objective too.
  if (is_plain_model(self)) {
    set_matrix_objective(self, o.Q.ptr(), o.linear.c.ptr(), constant.ptr(), o.xL.ptr(), o.xR.ptr(),
                         o.linear.xc.ptr(), sense);
    return;
  }
  if (quadratic) {
    // The arguments follow the parameter order of setMObjective, and the closing nullptr marks the
    // end of the variable argument list.
    checked(PyObject_CallMethodObjArgs(self, RV_STR("setMObjective"), o.Q.ptr(), o.linear.c.ptr(),
                                       constant.ptr(), o.xL.ptr(), o.xR.ptr(), o.linear.xc.ptr(), sense, nullptr));
    return;
  }
  py::object method = checked(PyObject_GetAttr(self, RV_STR("setMObjective")));
  // None fills the place of the quadratic matrix, which a linear expression does not have. The
  // sense is passed on as the caller gave it, None included.
  py::object args = checked(PyTuple_Pack(3, Py_None, o.linear.c.ptr(), constant.ptr()));
  py::dict kwargs;
  kwargs["xc"] = o.linear.xc;
  kwargs["sense"] = py::reinterpret_borrow<py::object>(sense);
  checked(PyObject_Call(method.ptr(), args.ptr(), kwargs.ptr()));
}

void set_objective(PyObject* self, PyObject* expr, PyObject* sense) {
  // The handle lists have to exist before any term can be translated into a column index, so this
  // comes ahead of every branch.
  setup_lists(self);
  ClassTest is_mquadexpr(RV_STR("MQuadExpr"));
  // Only matrix expressions in compact form leave through setMObjective, here and in the MQuadExpr
  // case below. An MLinExpr that is not compact falls through to simple_linear, and an MQuadExpr
  // that is not compact is split into its cells' two parts.
  if (ClassTest(RV_STR("MLinExpr"))(expr) && is_compact(expr)) {
    hand_to_matrix_objective(self, compact_objective(expr, false), sense, false);
    return;
  }
  bool matrix_quadratic = is_mquadexpr(expr);
  if (matrix_quadratic && mq::is_compact(expr)) {
    hand_to_matrix_objective(self, compact_objective(expr, true), sense, true);
    return;
  }
  // The QuadExpr whose quadratic terms the objective takes, if any.
  py::object quadratic;
  py::object linear;
  if (is_linexpr(expr)) {
    linear = borrowed(expr);
  } else if (is_quadexpr(expr)) {
    // A QuadExpr is used twice: getLinExpr supplies the linear terms and the constant, while the
    // expression itself is kept for its quadratic terms.
    linear = call_method(expr, RV_STR("getLinExpr"));
    quadratic = borrowed(expr);
  } else if (matrix_quadratic) {
    // Both parts are reduced with item(), so the linear and the quadratic half come from the same
    // single cell.
    linear = call_method(mq::linear_part(expr).ptr(), RV_STR("item"));
    quadratic = call_method(mq::cells(expr).ptr(), RV_STR("item"));
  } else {
    linear = simple_linear(expr);
  }
  // The linear part may come from a Python method or from __simpleexpr, so its class is verified
  // before the lines below treat it as a LinExpr.
  if (!is_linexpr(linear.ptr())) raise(PyExc_TypeError, "the linear part of the objective is not a LinExpr");
  double constant = lin::constant(linear.ptr());
  // Without a sense the code stays 0, which leaves the direction to ModelSense. A given value goes
  // through int() first, so -1.0 is accepted and becomes -1.
  int sense_code = 0;
  if (sense != Py_None) sense_code = to_c_int(checked(PyNumber_Long(sense)).ptr());
  // One variable lookup serves both the linear and the quadratic terms, so both translate handles
  // to indices in the same way.
  RowVariables vars(self);
  LinearTerms lin_terms = linear_terms(linear.ptr(), vars);
  QuadraticTerms quad_terms;
  // For a linear objective the quadratic arrays stay empty and their count is 0. Otherwise the
  // terms come from a normalised copy, so pairs are merged here while repeated linear variables
  // are not.
  if (quadratic && is_quadexpr(quadratic.ptr()))
    append_quadratic(quad_terms, normalized_quadratic(quadratic.ptr()).ptr(), vars);
  // Constant, linear and quadratic terms go over in a single call, after every conversion that can
  // fail, so a bad expression raises before the objective is touched.
  check_model_call(PMRsetobjective(live_model(self), sense_code, constant, lin_terms.count(),
                                   lin_terms.ind.data(), lin_terms.val.data(), quad_terms.count(),
                                   quad_terms.row.data(), quad_terms.col.data(),
                                   quad_terms.val.data()),
                   self);
}

double double_arg(PyObject* value) {
  double d = PyFloat_AsDouble(value);
  // PyFloat_AsDouble returns -1.0 on failure, but -1.0 is also an ordinary weight, so the error
  // indicator has to decide.
  if (d == -1.0 && PyErr_Occurred()) throw PythonError{};
  return d;
}

RV_MEMBER(model_setObjective, "Model.setObjective", "(self, expr, sense=None)", kDoc_setObjective) {
  set_objective(a.raw(0), a.raw(1), a.raw(2));
  return py::none();
}

RV_MEMBER(model_setObjectiveN, "Model.setObjectiveN",
          "(self, expr, index, priority=0, weight=1.0, abstol=1e-06, reltol=0.0, name='')",
          kDoc_setObjectiveN) {
  PyObject* self = a.raw(0);
  PyObject* expr = a.raw(1);
  setup_lists(self);
  // The test goes by class, not by content: a QuadExpr without any quadratic term is refused too
  // and has to be turned into a LinExpr by the caller.
  if (is_quadexpr(expr) || ClassTest(RV_STR("MQuadExpr"))(expr))
    throw PelmoraException(-1, "Objective must be linear for multi-objective model");
  py::object linear = is_linexpr(expr) ? borrowed(expr) : simple_linear(expr);
  double constant = lin::constant(linear.ptr());
  LinearTerms terms = linear_terms(linear.ptr(), RowVariables(self));
  // The object must outlive the library call below, which receives the pointer returned by
  // c_str().
  LibraryText name(a.raw(7));
  // All numeric arguments are converted before PMRsetobjectiven is reached, so a bad one raises
  // without setting part of the objective.
  int index = whole_c_int(a.raw(2));
  int priority = whole_c_int(a.raw(3));
  double weight = double_arg(a.raw(4));
  double abstol = double_arg(a.raw(5));
  double reltol = double_arg(a.raw(6));
  check_model_call(PMRsetobjectiven(live_model(self), index, priority, weight, abstol, reltol,
                                    name.c_str(), constant, terms.count(), terms.ind.data(),
                                    terms.val.data()),
                   self);
  return py::none();
}

py::object get_attr(PyObject* self, const char* name, PyObject* objs = nullptr) {
  py::object attrname = checked(PyUnicode_FromString(name));
  // When objs is null it ends the argument list early, so the method gets the name alone:
  // getAttr("ObjCon") for a model attribute, getAttr("Obj", vars) for one value per variable.
  return checked(PyObject_CallMethodObjArgs(self, RV_STR("getAttr"), attrname.ptr(), objs, nullptr));
}

// A LinExpr of the objective constant and, in variable order, each
// variable whose objective coefficient is not zero.
py::object linear_objective(PyObject* self, PyObject* allvars, const char* constant_attr,
                            const char* coeff_attr) {
  py::object constant = get_attr(self, constant_attr);
  py::object obj = get_attr(self, coeff_attr, allvars);
  Py_ssize_t n = PyList_GET_SIZE(allvars);
  // The loop pairs coefficient i with variable i through unchecked list macros; a shorter list
  // would be read past its end.
  if (!PyList_Check(obj.ptr()) || PyList_GET_SIZE(obj.ptr()) != n)
    raise(PyExc_RuntimeError, "objective coefficients do not match the variables");
  py::object coeffs = checked(PyList_New(0));
  py::object vars = checked(PyList_New(0));
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* c = PyList_GET_ITEM(obj.ptr(), i);
    // Floats are read directly and other numbers converted. Coefficients [2.0, 0.0, 3.0] for x, y,
    // z leave [2.0, 3.0] and [x, z]; both lists skip the same entries and so stay parallel.
    if ((PyFloat_Check(c) ? PyFloat_AS_DOUBLE(c) : to_double(c)) == 0.0) continue;
    check(PyList_Append(coeffs.ptr(), c));
    check(PyList_Append(vars.ptr(), PyList_GET_ITEM(allvars, i)));
  }
  py::object expr = lin::empty();
  LinExprObject* e = as_linexpr(expr.ptr());
  e->constant = to_double(constant.ptr());
  set_field(lin::coeffs_field(e), std::move(coeffs));
  set_field(lin::vars_field(e), std::move(vars));
  return expr;
}

void set_objnumber(PyObject* self, PyObject* value) {
  checked(PyObject_CallMethod(self, "setParam", "sO", "objNumber", value));
}

// Selects one objective through the parameter ObjNumber and puts the
// earlier value back afterwards, also when a read in between fails (the
// read's error is the one that propagates).
class ObjectiveSelection {
 public:
  // The old value is saved before the new one is set. If setting it throws, the object was never
  // completed and its destructor does not run.
  ObjectiveSelection(PyObject* self, PyObject* index) : self_(self) {
    py::object params = checked(PyObject_GetAttr(self, RV_STR("params")));
    saved_ = checked(PyObject_GetAttr(params.ptr(), RV_STR("objNumber")));
    set_objnumber(self, index);
  }
  ~ObjectiveSelection() {
    if (restored_) return;
    PyObject *type, *value, *tb;
    // An error may be pending while the stack unwinds. It is set aside because Python code must
    // not be called with an error set, and put back after the call.
    PyErr_Fetch(&type, &value, &tb);
    PyObject* r = PyObject_CallMethod(self_, "setParam", "sO", "objNumber", saved_.ptr());
    Py_XDECREF(r);
    // A failure to put the value back is dropped here, since a destructor must not throw and the
    // earlier error is the one to report.
    if (!r) PyErr_Clear();
    PyErr_Restore(type, value, tb);
  }
  void restore() {
    // Set before the call: if setParam fails, its error reaches the caller and the destructor does
    // not try a second time.
    restored_ = true;
    set_objnumber(self_, saved_.ptr());
  }

 private:
  // A borrowed pointer; the model has to stay alive as long as the selection does.
  PyObject* self_;
  py::object saved_;
  bool restored_ = false;
};

// The quadratic objective terms added to a copy of `linear`, in the
// library's order.
py::object quadratic_objective(PyObject* self, PyObject* linear, long numquad) {
  // The buffers are sized from the term count the caller has read, so numquad must be positive and
  // match what PMRgetq delivers.
  std::vector<int> qrow(numquad), qcol(numquad);
  std::vector<double> qval(numquad);
  int count = 0;
  check_model_call(PMRgetq(live_model(self), &count, qrow.data(), qcol.data(), qval.data()), self);
  // The loop below runs to count, so it is capped at the buffer length to keep the reads inside
  // the vectors.
  if (count > numquad) count = static_cast<int>(numquad);
  py::object handles = get_field(self, ModelField::vars);
  Py_ssize_t nvars = PyList_GET_SIZE(handles.ptr());
  py::object coeffs = checked(PyList_New(count));
  py::object vars1 = checked(PyList_New(count));
  py::object vars2 = checked(PyList_New(count));
  for (int i = 0; i < count; ++i) {
    // The indices come from the library while the handles come from the model's own list, and
    // PyList_GET_ITEM checks no bounds, so both are tested first.
    if (qrow[i] < 0 || qrow[i] >= nvars || qcol[i] < 0 || qcol[i] >= nvars)
      raise(PyExc_IndexError, "list index out of range");
    PyObject* v1 = PyList_GET_ITEM(handles.ptr(), qrow[i]);
    PyObject* v2 = PyList_GET_ITEM(handles.ptr(), qcol[i]);
    // PyList_GET_ITEM lends a reference and PyList_SET_ITEM takes one over, so each handle needs
    // an extra count. With rows [0, 0], columns [0, 1] and values [1, 2] the result is x0*x0 +
    // 2*x0*x1.
    Py_INCREF(v1);
    Py_INCREF(v2);
    PyList_SET_ITEM(vars1.ptr(), i, v1);
    PyList_SET_ITEM(vars2.ptr(), i, v2);
    PyList_SET_ITEM(coeffs.ptr(), i, new_float(qval[i]).release().ptr());
  }
  py::object expr = quad::make(linear);
  QuadExprObject* e = as_quadexpr(expr.ptr());
  set_field(e->coeffs, std::move(coeffs));
  set_field(e->vars1, std::move(vars1));
  set_field(e->vars2, std::move(vars2));
  return expr;
}

RV_MEMBER(model_getObjective, "Model.getObjective", "(self, index=None)", kDoc_getObjective) {
  PyObject* self = a.raw(0);
  PyObject* index = a.raw(1);
  py::object allvars = call_method(self, RV_STR("getVars"));
  if (!PyList_Check(allvars.ptr())) raise(PyExc_TypeError, "getVars() must return a list");
  py::object linear;
  if (index == Py_None) {
    linear = linear_objective(self, allvars.ptr(), "ObjCon", "Obj");
  } else {
    // The selection spans the reading of both ObjNCon and ObjN, as both answer for the objective
    // that objNumber names at that moment.
    ObjectiveSelection selection(self, index);
    linear = linear_objective(self, allvars.ptr(), "ObjNCon", "ObjN");
    // Called explicitly so that a failure to put the parameter back is raised; the destructor
    // would swallow it.
    selection.restore();
    py::object zero = checked(PyLong_FromLong(0));
    // Index 0 goes on to the quadratic terms just like a call without an index, while 1 and above
    // return at once.
    int later = PyObject_RichCompareBool(index, zero.ptr(), Py_GT);
    check(later);
    // Objectives after the first are linear.
    if (later) return linear;
  }
  py::object numquad = get_attr(self, "NumQNZs");
  long n = PyLong_AsLong(numquad.ptr());
  if (n == -1 && PyErr_Occurred()) throw PythonError{};
  // Without quadratic terms the caller gets the LinExpr itself, so the type of the result depends
  // on the model's content.
  if (n <= 0) return linear;
  return quadratic_objective(self, linear.ptr(), n);
}

}  // namespace
}  // namespace rv
