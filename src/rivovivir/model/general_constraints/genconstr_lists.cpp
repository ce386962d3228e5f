// Model.addGenConstrMax, Min, Abs, And, Or and Norm: general constraints
// whose result variable is a function of a list of variables.
#include "core/extern.h"
#include "expr/expr_support.h"
#include "model/building/element_args.h"
#include "model/general_constraints/genconstr_args.h"
#include "module/registry.h"

#include <pelmora_c.h>

namespace rv {
namespace {

// With vars [x, 7, y] and constant 3.0 the number is folded before the call: the library receives
// x and y as operands and 7 as the constant, so resvar = max(x, y, 7).
const char* const kDoc_addGenConstrMax =
    "\n"
    "    ROUTINE:\n"
    "      addGenConstrMax(resvar, vars, constant, name)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a general constraint of type MAX to the model: the result\n"
    "      variable equals the maximum of the operand variables and the constant.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      resvar (Var): Result variable\n"
    "      vars (list of Var, or tupledict of Var): Operand variables; numbers in\n"
    "        the list are taken into the constant\n"
    "      constant (float, optional): Constant operand (default is none, that is\n"
    "        -PMR.INFINITY)\n"
    "      name (string): Name of the constraint (default is no name)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created GenConstr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      g = model.addGenConstrMax(z, [x, y], 3.0, \"maxc\")\n"
    "      g = model.addConstr(z == pm.max_(x, y, constant=3.0))\n"
    "    ";

// Folding goes the other way for MIN: the list [x, 7, y] with constant 3.0 keeps 3, since 7 is not
// smaller; with no constant given, 7 replaces plus infinity.
const char* const kDoc_addGenConstrMin =
    "\n"
    "    ROUTINE:\n"
    "      addGenConstrMin(resvar, vars, constant, name)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a general constraint of type MIN to the model: the result\n"
    "      variable equals the minimum of the operand variables and the constant.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      resvar (Var): Result variable\n"
    "      vars (list of Var, or tupledict of Var): Operand variables; numbers in\n"
    "        the list are taken into the constant\n"
    "      constant (float, optional): Constant operand (default is none, that is\n"
    "        PMR.INFINITY)\n"
    "      name (string): Name of the constraint (default is no name)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created GenConstr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      g = model.addGenConstrMin(z, [x, y], 3.0, \"minc\")\n"
    "      g = model.addConstr(z == pm.min_(x, y, constant=3.0))\n"
    "    ";

const char* const kDoc_addGenConstrAbs =
    "\n"
    "    ROUTINE:\n"
    "      addGenConstrAbs(resvar, argvar, name)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a general constraint of type ABS to the model: the result variable\n"
    "      equals the absolute value of the argument variable.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      resvar (Var): Result variable\n"
    "      argvar (Var): Argument variable\n"
    "      name (string): Name of the constraint (default is no name)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created GenConstr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      g = model.addGenConstrAbs(z, x, \"absc\")\n"
    "      g = model.addConstr(z == pm.abs_(x))\n"
    "    ";

const char* const kDoc_addGenConstrAnd =
    "\n"
    "    ROUTINE:\n"
    "      addGenConstrAnd(resvar, vars, name)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a general constraint of type AND to the model: the binary\n"
    "      result variable equals the logical and (conjunction) of the binary operand\n"
    "      variables.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      resvar (Var): Result variable (binary)\n"
    "      vars (list of Var, or tupledict of Var): Operand variables (binary)\n"
    "      name (string): Name of the constraint (default is no name)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created GenConstr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      g = model.addGenConstrAnd(b, [b1, b2, b3], \"andc\")\n"
    "      g = model.addConstr(b == pm.and_(b1, b2, b3))\n"
    "    ";

const char* const kDoc_addGenConstrOr =
    "\n"
    "    ROUTINE:\n"
    "      addGenConstrOr(resvar, vars, name)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a general constraint of type OR to the model: the binary\n"
    "      result variable equals the logical or (disjunction) of the binary operand\n"
    "      variables.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      resvar (Var): Result variable (binary)\n"
    "      vars (list of Var, or tupledict of Var): Operand variables (binary)\n"
    "      name (string): Name of the constraint (default is no name)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created GenConstr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      g = model.addGenConstrOr(b, [b1, b2, b3], \"orc\")\n"
    "      g = model.addConstr(b == pm.or_(b1, b2, b3))\n"
    "    ";

const char* const kDoc_addGenConstrNorm =
    "\n"
    "    ROUTINE:\n"
    "      addGenConstrNorm(resvar, vars, which, name)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a general constraint of type NORM to the model: the result\n"
    "      variable equals the chosen norm of the vector of operand variables.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      resvar (Var): Result variable\n"
    "      vars (list of Var, tupledict of Var, or 1-dim MVar): Operand variables\n"
    "      which (float): Which norm: 0, 1, 2, or PMR.INFINITY for the maximum\n"
    "        norm\n"
    "      name (string): Name of the constraint (default is no name)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created GenConstr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      g = model.addGenConstrNorm(z, [x, y], 2.0, \"normc\")\n"
    "      g = model.addConstr(z == pm.norm([x, y], 1.0))\n"
    "    ";

using OperandCall = int (*)(PMRmodel*, const char*, int, int, const int*, double);

// MAX and MIN: numbers in the list fold into the constant, which stands at
// minus (MAX) or plus (MIN) PMR.INFINITY when none is given.
py::object add_extreme(Args a, OperandCall call, bool largest) {
  // Positions follow the signature: 1 is resvar, 2 vars, 3 constant, 4 name. AND and OR have no
  // constant, so in add_logic() the name sits at 3.
  PyObject *self = a.raw(0), *vars = a.raw(2), *constant = a.raw(3), *name = a.raw(4);
  setup_lists(self);
  int resvar = variable_arg(self, a.raw(1));
  double c;
  // None marks a missing constant, so 0 is a real one: MAX over [x] with constant 0 means max(x,
  // 0).
  if (constant == Py_None) {
    py::object infinity = pmr_constant(RV_STR("INFINITY"));
    // The start value is the neutral element of the operation: a finite number in the list
    // replaces it, and if there is none it cannot win against a finite operand.
    c = (largest ? -1.0 : 1.0) * float_value(infinity.ptr());
  } else {
    c = float_value(constant);
  }
  // c is both read and written here, so it must hold its start value before this call and go to
  // the library only after it. The vector keeps the order and the repeats of the list: [x, x]
  // gives two equal indices.
  std::vector<int> ind = operand_indices(self, vars, false, &c, largest);
  // text owns the bytes that text_pointer() points into, so it has to live until the library call
  // has returned; a temporary would leave the pointer dangling.
  py::object text = constraint_text(name);
  // Counted after folding: [x, 7, y] gives n == 2. A list of numbers alone gives 0, which is
  // passed on for the library to judge.
  int n = static_cast<int>(ind.size());
  // The Python arguments are converted by now, and the lambda makes just the library call.
  // Capturing by reference works because add_pending_element() runs it before returning.
  return add_pending_element(self, ElementKind::GenConstr, [&](PMRmodel* m) {
    return call(m, text_pointer(text), resvar, n, ind.data(), c);
  });
}

using LogicCall = int (*)(PMRmodel*, const char*, int, int, const int*);

py::object add_logic(Args a, LogicCall call) {
  PyObject *self = a.raw(0), *vars = a.raw(2), *name = a.raw(3);
  setup_lists(self);
  int resvar = variable_arg(self, a.raw(1));
  // The omitted arguments leave constant null, so a number in the list, as in [b1, 1], is refused
  // as invalid data. With one_dim_mvar false, an MVar given as vars is not unpacked through
  // tolist() but iterated as it is.
  std::vector<int> ind = operand_indices(self, vars, false);
  py::object text = constraint_text(name);
  int n = static_cast<int>(ind.size());
  // The handle is reserved only here, so a conversion error above leaves no pending handle behind.
  return add_pending_element(self, ElementKind::GenConstr, [&](PMRmodel* m) {
    return call(m, text_pointer(text), resvar, n, ind.data());
  });
}

RV_MEMBER(model_addGenConstrMax, "Model.addGenConstrMax", "(self, resvar, vars, constant=None, name='')",
          kDoc_addGenConstrMax) {
  // The flag has to match the library call, as it sets both the start value and the direction of
  // folding. With false here, max(x, 3, 7) would reach the library as max(x, 3).
  return add_extreme(a, PMRaddgenconstrMax, true);
}

RV_MEMBER(model_addGenConstrMin, "Model.addGenConstrMin", "(self, resvar, vars, constant=None, name='')",
          kDoc_addGenConstrMin) {
  return add_extreme(a, PMRaddgenconstrMin, false);
}

// ABS takes a single variable, so argvar goes through variable_arg() like resvar, and neither list
// unpacking nor folding of numbers applies.
RV_MEMBER(model_addGenConstrAbs, "Model.addGenConstrAbs", "(self, resvar, argvar, name='')", kDoc_addGenConstrAbs) {
  PyObject* self = a.raw(0);
  setup_lists(self);
  int resvar = variable_arg(self, a.raw(1));
  int argvar = variable_arg(self, a.raw(2));
  py::object text = constraint_text(a.raw(3));
  return add_pending_element(self, ElementKind::GenConstr, [&](PMRmodel* m) {
    return PMRaddgenconstrAbs(m, text_pointer(text), resvar, argvar);
  });
}

RV_MEMBER(model_addGenConstrAnd, "Model.addGenConstrAnd", "(self, resvar, vars, name='')", kDoc_addGenConstrAnd) {
  return add_logic(a, PMRaddgenconstrAnd);
}

// The library calls for AND and OR have the same type, so the compiler cannot catch one passed in
// place of the other.
RV_MEMBER(model_addGenConstrOr, "Model.addGenConstrOr", "(self, resvar, vars, name='')", kDoc_addGenConstrOr) {
  return add_logic(a, PMRaddgenconstrOr);
}

RV_MEMBER(model_addGenConstrNorm, "Model.addGenConstrNorm", "(self, resvar, vars, which, name='')",
          kDoc_addGenConstrNorm) {
  PyObject* self = a.raw(0);
  setup_lists(self);
  int resvar = variable_arg(self, a.raw(1));
  // true lets a one-dimensional MVar stand for its variables, while one with ndim 2 raises
  // TypeError. No constant is passed, so numbers among the operands are refused.
  std::vector<int> ind = operand_indices(self, a.raw(2), true);
  py::object text = constraint_text(a.raw(4));
  // Converted after vars and name, so if several arguments are bad, an error in those is raised
  // first. The value is not restricted here: PMR.INFINITY passes as an ordinary double, and
  // judging an unsupported norm is left to the library's return code.
  double which = float_value(a.raw(3));
  int n = static_cast<int>(ind.size());
  return add_pending_element(self, ElementKind::GenConstr, [&](PMRmodel* m) {
    return PMRaddgenconstrNorm(m, text_pointer(text), resvar, n, ind.data(), which);
  });
}

}  // namespace
}  // namespace rv
