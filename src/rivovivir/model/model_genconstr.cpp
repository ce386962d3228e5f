// Model: SOS and general constraints.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

// Registers the Model methods for special ordered sets and general constraints with the Python
// binding, each with a name, a signature string and a help text. The texts come first, since the
// RV_MEMBER entries further down refer to them by identifier. Adding and querying form pairs: for
// each general constraint type, the tuple described for the getter follows the argument order of
// the matching add routine, without name and options. A change to one side therefore has to be
// carried to the other. The entry bodies leave their arguments unread and raise
// NotImplementedError with the qualified method name.
const char* const kDoc_addSOS =
    "\n"
    "    ROUTINE:\n"
    "      addSOS(type, vars, wts)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add an SOS (special ordered set) constraint to the model.  Of the\n"
    "      member variables, at most one (type 1) or at most two consecutive ones\n"
    "      (type 2, in the order of the weights) may be nonzero.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      type (int): SOS type, PMR.SOS_TYPE1 or PMR.SOS_TYPE2\n"
    "      vars (list of Var): Member variables\n"
    "      wts (list of float, optional): Weights of the members, one per\n"
    "        variable (default is 1, 2, 3, ...)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created SOS object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      s1 = model.addSOS(PMR.SOS_TYPE1, [x, y, z])\n"
    "      s2 = model.addSOS(PMR.SOS_TYPE2, [x, y, z], [1, 2, 4])\n"
    "    ";

// Minus infinity is the neutral element of a maximum, so leaving out the constant has no influence
// on the result. With x = 1, y = 2 and constant 3 the result variable is 3. A number in the
// operand list merges with the constant by the same rule: [x, 5] with constant 3 amounts to x with
// constant 5.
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

// Mirror image of the MAX text, and the sign of the default has to flip with it: plus infinity is
// neutral for a minimum, while minus infinity would pull every result down to itself. With x = 5,
// y = 4 and constant 3 the result is 3, and [x, 2] with constant 3 amounts to x with constant 2.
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

// The argument is a single Var, not a list or an expression, so the absolute value of x - y first
// needs a variable of its own that is set equal to the difference. An argument of -2.5 gives a
// result of 2.5.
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

// The result is 1 exactly when all operands are 1: operands 1, 1, 1 give 1, and 1, 1, 0 give 0.
// Unlike MAX and MIN there is no constant operand, so the name directly follows the operand list.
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

// The result is 0 only when all operands are 0: operands 1, 0, 0 give 1. The text is the AND text
// with the logic exchanged, so wording about operands, names or binary variables should be changed
// in both.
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

// The four norms differ widely on the same vector. For operands 3 and -4, which = 1 gives 7, which
// = 2 gives 5, infinity gives 4, and 0 counts the nonzero entries and gives 2. Among the general
// constraints in this group, only this text lists an MVar as an accepted form of the operands, and
// it must have one dimension.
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

// The implication runs one way. For b = 1 enforcing x + y <= 4, the point x + y = 6 is excluded
// when b is 1 but allowed when b is 0, and a point with x + y = 3 says nothing about b. In the
// three-part form the sense and right-hand side belong together; in the one-constraint form both
// stay None because the constraint already carries them.
const char* const kDoc_addGenConstrIndicator =
    "\n"
    "    ROUTINE:\n"
    "      addGenConstrIndicator(binvar, binval, lhs, sense, rhs, name)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a general constraint of type INDICATOR to the model: whenever the\n"
    "      binary indicator variable takes the given value, the linear\n"
    "      constraint must hold.  The linear constraint is given either as one\n"
    "      constraint (lhs, with sense and rhs left out) or as its left-hand\n"
    "      side, sense and right-hand side.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      binvar (Var): Indicator variable (binary)\n"
    "      binval (int or bool): Value of the indicator variable, 0 or 1, that\n"
    "        enforces the linear constraint\n"
    "      lhs (float, Var, LinExpr or TempConstr): Left-hand side of the linear\n"
    "        constraint, or the whole constraint\n"
    "      sense (str): Sense of the linear constraint (PMR.LESS_EQUAL,\n"
    "        PMR.EQUAL or PMR.GREATER_EQUAL); None when lhs is a constraint\n"
    "      rhs (float): Right-hand side of the linear constraint; None when lhs\n"
    "        is a constraint\n"
    "      name (string): Name of the constraint (default is no name)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created GenConstr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      g = model.addGenConstrIndicator(b, True, x + y <= 4)\n"
    "      g = model.addGenConstrIndicator(b, 0, x + 2 * y, PMR.EQUAL, 2.0, \"ind0\")\n"
    "      g = model.addConstr((b == 1) >> (x + y <= 4))\n"
    "    ";

const char* const kDoc_addGenConstrPWL =
    "\n"
    "    ROUTINE:\n"
    "      addGenConstrPWL(xvar, yvar, xpts, ypts, name)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a general constraint of type PWL to the model: y = f(x), where f\n"
    "      is the piecewise-linear function through the breakpoints\n"
    "      (xpts[i], ypts[i]), taken in the order given.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      xvar (Var): The x variable\n"
    "      yvar (Var): The y variable\n"
    "      xpts (list of float): x coordinates of the breakpoints (at least two)\n"
    "      ypts (list of float): y coordinates of the breakpoints; as many as\n"
    "        xpts\n"
    "      name (string): Name of the constraint (default is no name)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created GenConstr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      g = model.addGenConstrPWL(x, y, [0, 1, 2], [1.5, 0, 3], \"pwl0\")\n"
    "    ";

// The position in the list decides the power, so the degree is the list length minus one. The
// example [2, 1.5, 0, 1] at x = 2 gives 16 + 6 + 0 + 1 = 23. The same numbers in ascending order,
// [1, 0, 1.5, 2], would give 8 + 0 + 3 + 2 = 13, an error that no length check can notice.
const char* const kDoc_addGenConstrPoly =
    "\n"
    "    ROUTINE:\n"
    "      addGenConstrPoly(xvar, yvar, p, name, options)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a general constraint of type POLY to the model: y = p(x), where p\n"
    "      is the polynomial with the given coefficients.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      xvar (Var): The x variable\n"
    "      yvar (Var): The y variable\n"
    "      p (list of float): Coefficients of the polynomial, from the highest\n"
    "        power down to the constant term\n"
    "      name (string): Name of the constraint (default is no name)\n"
    "      options (string): Settings of the piecewise-linear approximation\n"
    "        that the optimizer makes of the function, handed to it unchanged\n"
    "        (default is no options)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created GenConstr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      # y = 2 x^3 + 1.5 x^2 + 1\n"
    "      g = model.addGenConstrPoly(x, y, [2, 1.5, 0, 1], \"poly0\")\n"
    "\n"
    "    NOTES:\n"
    "      Every power down to the constant term needs its coefficient, zeros\n"
    "      included: [1, 0] states y = x, while [1] states y = 1.\n"
    "    ";

// The argument variable comes before the value variable, although the formula is written with y
// first. At x = 0 the value is 1, and y is positive for every x, so an upper bound of 0 or less on
// y contradicts the constraint.
const char* const kDoc_addGenConstrExp =
    "\n"
    "    ROUTINE:\n"
    "      addGenConstrExp(xvar, yvar, name, options)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a general constraint of type EXP to the model:\n"
    "      y = exp(x), the exponential function.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      xvar (Var): The x variable\n"
    "      yvar (Var): The y variable\n"
    "      name (string): Name of the constraint (default is no name)\n"
    "      options (string): Settings of the piecewise-linear approximation\n"
    "        that the optimizer makes of the function, handed to it unchanged\n"
    "        (default is no options)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created GenConstr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      g = model.addGenConstrExp(x, y, name=\"exp0\")\n"
    "    ";

// Values stay strictly between 0 and 1. At x = 0 the result is 1 / (1 + 1) = 0.5, and the curve is
// symmetric about that point: the values at x and -x add up to 1. Bounds of y outside that range
// leave no feasible point.
const char* const kDoc_addGenConstrLogistic =
    "\n"
    "    ROUTINE:\n"
    "      addGenConstrLogistic(xvar, yvar, name, options)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a general constraint of type LOGISTIC to the model:\n"
    "      y = 1 / (1 + exp(-x)), the logistic function.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      xvar (Var): The x variable\n"
    "      yvar (Var): The y variable\n"
    "      name (string): Name of the constraint (default is no name)\n"
    "      options (string): Settings of the piecewise-linear approximation\n"
    "        that the optimizer makes of the function, handed to it unchanged\n"
    "        (default is no options)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created GenConstr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      g = model.addGenConstrLogistic(x, y, name=\"logistic0\")\n"
    "    ";

// The variable is in the exponent and the number is the base: a = 3 and x = 2 give y = 9. The base
// has to be positive because a negative base has no real power for most fractional exponents.
const char* const kDoc_addGenConstrExpA =
    "\n"
    "    ROUTINE:\n"
    "      addGenConstrExpA(xvar, yvar, a, name, options)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a general constraint of type EXPA to the model:\n"
    "      y = a^x, the exponential function to base a.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      xvar (Var): The x variable\n"
    "      yvar (Var): The y variable\n"
    "      a (float): The base of the exponential function (a > 0)\n"
    "      name (string): Name of the constraint (default is no name)\n"
    "      options (string): Settings of the piecewise-linear approximation\n"
    "        that the optimizer makes of the function, handed to it unchanged\n"
    "        (default is no options)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created GenConstr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      g = model.addGenConstrExpA(x, y, 3.0, name=\"expa0\")\n"
    "    ";

// The logarithm exists for positive x only, so the constraint also restricts the range of x. At x
// = 1 the value is 0. It states the same relation as EXP with the two variables exchanged: y =
// ln(x) means x = exp(y).
const char* const kDoc_addGenConstrLog =
    "\n"
    "    ROUTINE:\n"
    "      addGenConstrLog(xvar, yvar, name, options)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a general constraint of type LOG to the model:\n"
    "      y = ln(x), the natural logarithm.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      xvar (Var): The x variable\n"
    "      yvar (Var): The y variable\n"
    "      name (string): Name of the constraint (default is no name)\n"
    "      options (string): Settings of the piecewise-linear approximation\n"
    "        that the optimizer makes of the function, handed to it unchanged\n"
    "        (default is no options)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created GenConstr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      g = model.addGenConstrLog(x, y, name=\"log0\")\n"
    "    ";

// Equals ln(x) / ln(a), so base 10 and x = 100 give about 4.605 / 2.303 = 2. As with the natural
// logarithm, x has to be positive. The base is the third argument, after both variables, in the
// same place as for EXPA.
const char* const kDoc_addGenConstrLogA =
    "\n"
    "    ROUTINE:\n"
    "      addGenConstrLogA(xvar, yvar, a, name, options)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a general constraint of type LOGA to the model:\n"
    "      y = log_a(x), the logarithm to base a.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      xvar (Var): The x variable\n"
    "      yvar (Var): The y variable\n"
    "      a (float): The base of the logarithm (a > 0)\n"
    "      name (string): Name of the constraint (default is no name)\n"
    "      options (string): Settings of the piecewise-linear approximation\n"
    "        that the optimizer makes of the function, handed to it unchanged\n"
    "        (default is no options)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created GenConstr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      g = model.addGenConstrLogA(x, y, 10.0, name=\"loga0\")\n"
    "    ";

// Easily mixed up with EXPA, whose arguments have the same types in the same order. Here the
// variable is the base: x = 3 with a = 2 gives 9, while EXPA with the same numbers gives 2^3 = 8.
// A fractional exponent needs a nonnegative x, since for example x^0.5 is not real below 0.
const char* const kDoc_addGenConstrPow =
    "\n"
    "    ROUTINE:\n"
    "      addGenConstrPow(xvar, yvar, a, name, options)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a general constraint of type POW to the model:\n"
    "      y = x^a, the power function with exponent a.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      xvar (Var): The x variable\n"
    "      yvar (Var): The y variable\n"
    "      a (float): The exponent\n"
    "      name (string): Name of the constraint (default is no name)\n"
    "      options (string): Settings of the piecewise-linear approximation\n"
    "        that the optimizer makes of the function, handed to it unchanged\n"
    "        (default is no options)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created GenConstr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      g = model.addGenConstrPow(x, y, 2.0, name=\"pow0\")\n"
    "    ";

// The sine lies between -1 and 1, so a lower bound above 1 or an upper bound below -1 on y makes
// the model infeasible. The function is periodic, which means that many values of x share one y.
const char* const kDoc_addGenConstrSin =
    "\n"
    "    ROUTINE:\n"
    "      addGenConstrSin(xvar, yvar, name, options)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a general constraint of type SIN to the model:\n"
    "      y = sin(x), the sine function.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      xvar (Var): The x variable\n"
    "      yvar (Var): The y variable\n"
    "      name (string): Name of the constraint (default is no name)\n"
    "      options (string): Settings of the piecewise-linear approximation\n"
    "        that the optimizer makes of the function, handed to it unchanged\n"
    "        (default is no options)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created GenConstr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      g = model.addGenConstrSin(x, y, name=\"sin0\")\n"
    "    ";

// Shares the range from -1 to 1 with the sine, but starts at 1 for x = 0 and takes the same value
// at x and -x.
const char* const kDoc_addGenConstrCos =
    "\n"
    "    ROUTINE:\n"
    "      addGenConstrCos(xvar, yvar, name, options)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a general constraint of type COS to the model:\n"
    "      y = cos(x), the cosine function.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      xvar (Var): The x variable\n"
    "      yvar (Var): The y variable\n"
    "      name (string): Name of the constraint (default is no name)\n"
    "      options (string): Settings of the piecewise-linear approximation\n"
    "        that the optimizer makes of the function, handed to it unchanged\n"
    "        (default is no options)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created GenConstr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      g = model.addGenConstrCos(x, y, name=\"cos0\")\n"
    "    ";

// In contrast to sine and cosine the values are unbounded: the tangent has poles at odd multiples
// of pi/2, the first at about x = 1.5708. Bounds on x that stay between two poles keep the
// function continuous over the range.
const char* const kDoc_addGenConstrTan =
    "\n"
    "    ROUTINE:\n"
    "      addGenConstrTan(xvar, yvar, name, options)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a general constraint of type TAN to the model:\n"
    "      y = tan(x), the tangent function.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      xvar (Var): The x variable\n"
    "      yvar (Var): The y variable\n"
    "      name (string): Name of the constraint (default is no name)\n"
    "      options (string): Settings of the piecewise-linear approximation\n"
    "        that the optimizer makes of the function, handed to it unchanged\n"
    "        (default is no options)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created GenConstr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      g = model.addGenConstrTan(x, y, name=\"tan0\")\n"
    "    ";

// The order of calls matters: add the constraint, call update(), then query it. The constant comes
// back separately from the operands, so numbers that were mixed into the operand list at creation
// are not to be looked for among vars.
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

// Same tuple shape as for MAX, with the constant in third place. Since the shapes agree, unpacking
// alone cannot tell the two types apart; the caller has to know which type the constraint has.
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

// Both entries are Var objects, so exchanging them while unpacking raises no error. The result
// variable comes first, the same order as in addGenConstrAbs.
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

// Two entries instead of three, because AND has no constant. Code that unpacks a MAX or MIN tuple
// therefore fails here with a count mismatch.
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

// The shape is the same as for AND, a Var followed by a list. Even with a single operand the
// second entry is documented as a list, so callers can loop over it without a special case.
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

// The norm is described as a float, so a constraint created with which = 2 is reported as 2.0. The
// maximum norm is described as inf, which math.isinf recognizes.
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

// The tuple has the split form whichever way the constraint was created: x + y <= 4 given as one
// constraint is described by its expression, its sense and its right-hand side. The enforcing
// value is an int, so True at creation corresponds to 1 here.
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

// The coordinates come as two parallel lists in which xpts[i] and ypts[i] form one breakpoint.
// Sorting or filtering one of them alone would change the function.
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

// With the highest power first, the degree is len(p) - 1 and the constant term is p[-1]. The list
// can be evaluated by Horner's scheme from left to right: for [2, 1.5, 0, 1] at x = 2 the steps
// are 2, 5.5, 11 and 23.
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

// There is nothing but the two variables to report, as the function has no number of its own. The
// approximation options given at creation are not part of the tuple.
const char* const kDoc_getGenConstrExp =
    "\n"
    "    ROUTINE:\n"
    "      getGenConstrExp(genconstr)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the data of a general constraint of type EXP.  A\n"
    "      constraint added since the last update can be queried only after\n"
    "      update().\n"
    "\n"
    "    ARGUMENTS:\n"
    "      genconstr (GenConstr): The general constraint\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A tuple (xvar, yvar): the x and y variables (Var objects).\n"
    "\n"
    "    EXAMPLE:\n"
    "      xvar, yvar = model.getGenConstrExp(g)\n"
    "    ";

// The base follows the two variables, so the tuple without further changes supplies the first
// three arguments of addGenConstrExpA.
const char* const kDoc_getGenConstrExpA =
    "\n"
    "    ROUTINE:\n"
    "      getGenConstrExpA(genconstr)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the data of a general constraint of type EXPA.  A\n"
    "      constraint added since the last update can be queried only after\n"
    "      update().\n"
    "\n"
    "    ARGUMENTS:\n"
    "      genconstr (GenConstr): The general constraint\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A tuple (xvar, yvar, a): the x and y variables (Var) and\n"
    "      the base a (float).\n"
    "\n"
    "    EXAMPLE:\n"
    "      xvar, yvar, a = model.getGenConstrExpA(g)\n"
    "    ";

// Indistinguishable from the EXP tuple by its shape, though the relation runs the other way: here
// xvar is the argument of the logarithm and has to be positive.
const char* const kDoc_getGenConstrLog =
    "\n"
    "    ROUTINE:\n"
    "      getGenConstrLog(genconstr)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the data of a general constraint of type LOG.  A\n"
    "      constraint added since the last update can be queried only after\n"
    "      update().\n"
    "\n"
    "    ARGUMENTS:\n"
    "      genconstr (GenConstr): The general constraint\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A tuple (xvar, yvar): the x and y variables (Var objects).\n"
    "\n"
    "    EXAMPLE:\n"
    "      xvar, yvar = model.getGenConstrLog(g)\n"
    "    ";

// The base is in third place. To evaluate the relation by hand, divide ln(x) by ln(a).
const char* const kDoc_getGenConstrLogA =
    "\n"
    "    ROUTINE:\n"
    "      getGenConstrLogA(genconstr)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the data of a general constraint of type LOGA.  A\n"
    "      constraint added since the last update can be queried only after\n"
    "      update().\n"
    "\n"
    "    ARGUMENTS:\n"
    "      genconstr (GenConstr): The general constraint\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A tuple (xvar, yvar, a): the x and y variables (Var) and\n"
    "      the base a (float).\n"
    "\n"
    "    EXAMPLE:\n"
    "      xvar, yvar, a = model.getGenConstrLogA(g)\n"
    "    ";

// The third entry is the exponent, while EXPA and LOGA put their base in the same place. All three
// tuples are two variables and a float, so code that handles them together must keep the type
// beside the tuple to read the number correctly.
const char* const kDoc_getGenConstrPow =
    "\n"
    "    ROUTINE:\n"
    "      getGenConstrPow(genconstr)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the data of a general constraint of type POW.  A\n"
    "      constraint added since the last update can be queried only after\n"
    "      update().\n"
    "\n"
    "    ARGUMENTS:\n"
    "      genconstr (GenConstr): The general constraint\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A tuple (xvar, yvar, a): the x and y variables (Var) and\n"
    "      the exponent a (float).\n"
    "\n"
    "    EXAMPLE:\n"
    "      xvar, yvar, a = model.getGenConstrPow(g)\n"
    "    ";

// The first entry is the free argument and the second is the one confined between 0 and 1. Both
// are Var objects, so a swapped unpacking goes unnoticed.
const char* const kDoc_getGenConstrLogistic =
    "\n"
    "    ROUTINE:\n"
    "      getGenConstrLogistic(genconstr)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the data of a general constraint of type LOGISTIC.  A\n"
    "      constraint added since the last update can be queried only after\n"
    "      update().\n"
    "\n"
    "    ARGUMENTS:\n"
    "      genconstr (GenConstr): The general constraint\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A tuple (xvar, yvar): the x and y variables (Var objects).\n"
    "\n"
    "    EXAMPLE:\n"
    "      xvar, yvar = model.getGenConstrLogistic(g)\n"
    "    ";

// Only the variables are returned, in the order argument, value. The constraint type is not in the
// tuple, so it does not reveal that the relation is a sine.
const char* const kDoc_getGenConstrSin =
    "\n"
    "    ROUTINE:\n"
    "      getGenConstrSin(genconstr)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the data of a general constraint of type SIN.  A\n"
    "      constraint added since the last update can be queried only after\n"
    "      update().\n"
    "\n"
    "    ARGUMENTS:\n"
    "      genconstr (GenConstr): The general constraint\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A tuple (xvar, yvar): the x and y variables (Var objects).\n"
    "\n"
    "    EXAMPLE:\n"
    "      xvar, yvar = model.getGenConstrSin(g)\n"
    "    ";

// The wording matches the SIN text except for the type and routine names, so an edit to the
// update() rule or to the tuple belongs in both.
const char* const kDoc_getGenConstrCos =
    "\n"
    "    ROUTINE:\n"
    "      getGenConstrCos(genconstr)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the data of a general constraint of type COS.  A\n"
    "      constraint added since the last update can be queried only after\n"
    "      update().\n"
    "\n"
    "    ARGUMENTS:\n"
    "      genconstr (GenConstr): The general constraint\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A tuple (xvar, yvar): the x and y variables (Var objects).\n"
    "\n"
    "    EXAMPLE:\n"
    "      xvar, yvar = model.getGenConstrCos(g)\n"
    "    ";

// Last of the help texts. The rule that a new constraint needs an update() before it can be
// queried is repeated in every getter text, because each is shown on its own.
const char* const kDoc_getGenConstrTan =
    "\n"
    "    ROUTINE:\n"
    "      getGenConstrTan(genconstr)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the data of a general constraint of type TAN.  A\n"
    "      constraint added since the last update can be queried only after\n"
    "      update().\n"
    "\n"
    "    ARGUMENTS:\n"
    "      genconstr (GenConstr): The general constraint\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A tuple (xvar, yvar): the x and y variables (Var objects).\n"
    "\n"
    "    EXAMPLE:\n"
    "      xvar, yvar = model.getGenConstrTan(g)\n"
    "    ";

// Weights are optional and default to None, which the help text equates with 1, 2, 3 and so on.
// They define the order for type 2: with x, y, z weighted 1, 2, 4, the pair x, y may be nonzero
// but x, z may not, as y lies between them. Weights 4, 1, 2 would give the order y, z, x and so
// forbid the pair x, y. There is no name parameter, unlike in the general constraints.
RV_MEMBER(model_addSOS, "Model.addSOS", "(self, type, vars, wts=None)", kDoc_addSOS) {
  raise(PyExc_NotImplementedError, "Model.addSOS");
}

// The third parameter is the constant, with the name after it. A call that wants a name but no
// constant has to write name=..., or the string lands in constant.
RV_MEMBER(model_addGenConstrMax, "Model.addGenConstrMax", "(self, resvar, vars, constant=None, name='')", kDoc_addGenConstrMax) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrMax");
}

// The None default stands for a missing constant and is shared with MAX. The neutral value it
// stands for is plus infinity here and minus infinity there, so the two entries cannot share one
// fixed number as default.
RV_MEMBER(model_addGenConstrMin, "Model.addGenConstrMin", "(self, resvar, vars, constant=None, name='')", kDoc_addGenConstrMin) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrMin");
}

RV_MEMBER(model_addGenConstrAbs, "Model.addGenConstrAbs", "(self, resvar, argvar, name='')", kDoc_addGenConstrAbs) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrAbs");
}

// With no constant in the signature, the third positional argument is the name. Changing a call
// from MAX or MIN to AND thus moves the name one place forward.
RV_MEMBER(model_addGenConstrAnd, "Model.addGenConstrAnd", "(self, resvar, vars, name='')", kDoc_addGenConstrAnd) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrAnd");
}

RV_MEMBER(model_addGenConstrOr, "Model.addGenConstrOr", "(self, resvar, vars, name='')", kDoc_addGenConstrOr) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrOr");
}

// The norm has no default and stands before the name, so each call has to choose one explicitly.
RV_MEMBER(model_addGenConstrNorm, "Model.addGenConstrNorm", "(self, resvar, vars, which, name='')", kDoc_addGenConstrNorm) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrNorm");
}

// Sense and right-hand side default to None, which lets lhs carry a complete constraint. The name
// comes after both, so the short form needs name=... as a keyword; a string given right after lhs
// would be taken as the sense.
RV_MEMBER(model_addGenConstrIndicator, "Model.addGenConstrIndicator", "(self, binvar, binval, lhs, sense=None, rhs=None, name='')", kDoc_addGenConstrIndicator) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrIndicator");
}

// No options parameter, in contrast to the function constraints from POLY onward: the breakpoints
// already are the piecewise-linear function, so there is no approximation to configure.
RV_MEMBER(model_addGenConstrPWL, "Model.addGenConstrPWL", "(self, xvar, yvar, xpts, ypts, name='')", kDoc_addGenConstrPWL) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrPWL");
}

// Here the signature gains options as its last parameter, with the empty string as default like
// the name. Two neighbouring strings are easy to exchange by position, so keywords are the clearer
// way to pass them.
RV_MEMBER(model_addGenConstrPoly, "Model.addGenConstrPoly", "(self, xvar, yvar, p, name='', options='')", kDoc_addGenConstrPoly) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrPoly");
}

// Without a number argument, the name is third. In EXPA, LOGA and POW the third place belongs to
// a, which is why the help text examples pass the name by keyword.
RV_MEMBER(model_addGenConstrExp, "Model.addGenConstrExp", "(self, xvar, yvar, name='', options='')", kDoc_addGenConstrExp) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrExp");
}

RV_MEMBER(model_addGenConstrLogistic, "Model.addGenConstrLogistic", "(self, xvar, yvar, name='', options='')", kDoc_addGenConstrLogistic) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrLogistic");
}

// The base has no default, so a call without it does not fall back to EXP. Someone who wants base
// e uses addGenConstrExp instead.
RV_MEMBER(model_addGenConstrExpA, "Model.addGenConstrExpA", "(self, xvar, yvar, a, name='', options='')", kDoc_addGenConstrExpA) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrExpA");
}

RV_MEMBER(model_addGenConstrLog, "Model.addGenConstrLog", "(self, xvar, yvar, name='', options='')", kDoc_addGenConstrLog) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrLog");
}

// As in EXPA, the base is required and stands between the variables and the name. The two entries
// have identical signatures but inverse meanings: base 10 with x = 2 gives 100 there, and x = 100
// gives 2 here.
RV_MEMBER(model_addGenConstrLogA, "Model.addGenConstrLogA", "(self, xvar, yvar, a, name='', options='')", kDoc_addGenConstrLogA) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrLogA");
}

// The parameter a carries the exponent, although its name is the same as that of the base in EXPA
// and LOGA. A keyword argument a=2.0 is accepted by all three signatures and means something
// different in this one.
RV_MEMBER(model_addGenConstrPow, "Model.addGenConstrPow", "(self, xvar, yvar, a, name='', options='')", kDoc_addGenConstrPow) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrPow");
}

RV_MEMBER(model_addGenConstrSin, "Model.addGenConstrSin", "(self, xvar, yvar, name='', options='')", kDoc_addGenConstrSin) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrSin");
}

RV_MEMBER(model_addGenConstrCos, "Model.addGenConstrCos", "(self, xvar, yvar, name='', options='')", kDoc_addGenConstrCos) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrCos");
}

RV_MEMBER(model_addGenConstrTan, "Model.addGenConstrTan", "(self, xvar, yvar, name='', options='')", kDoc_addGenConstrTan) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrTan");
}

// From here on the entries take a single constraint and no optional argument. The type is part of
// the method name, so each type has its own getter with its own tuple length: three entries here,
// two for ABS, five for INDICATOR.
RV_MEMBER(model_getGenConstrMax, "Model.getGenConstrMax", "(self, genconstr)", kDoc_getGenConstrMax) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrMax");
}

RV_MEMBER(model_getGenConstrMin, "Model.getGenConstrMin", "(self, genconstr)", kDoc_getGenConstrMin) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrMin");
}

RV_MEMBER(model_getGenConstrAbs, "Model.getGenConstrAbs", "(self, genconstr)", kDoc_getGenConstrAbs) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrAbs");
}

RV_MEMBER(model_getGenConstrAnd, "Model.getGenConstrAnd", "(self, genconstr)", kDoc_getGenConstrAnd) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrAnd");
}

RV_MEMBER(model_getGenConstrOr, "Model.getGenConstrOr", "(self, genconstr)", kDoc_getGenConstrOr) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrOr");
}

RV_MEMBER(model_getGenConstrNorm, "Model.getGenConstrNorm", "(self, genconstr)", kDoc_getGenConstrNorm) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrNorm");
}

// The longest of the tuples, with five entries. Their order matches the first five parameters of
// addGenConstrIndicator, so the result can be read as the split form of that call.
RV_MEMBER(model_getGenConstrIndicator, "Model.getGenConstrIndicator", "(self, genconstr)", kDoc_getGenConstrIndicator) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrIndicator");
}

RV_MEMBER(model_getGenConstrPWL, "Model.getGenConstrPWL", "(self, genconstr)", kDoc_getGenConstrPWL) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrPWL");
}

// The coefficient list is the third entry, whereas PWL returns two lists and so has four entries.
// The order of the coefficients must stay the one that addGenConstrPoly describes, or a query
// followed by an add would reverse the polynomial.
RV_MEMBER(model_getGenConstrPoly, "Model.getGenConstrPoly", "(self, genconstr)", kDoc_getGenConstrPoly) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrPoly");
}

RV_MEMBER(model_getGenConstrExp, "Model.getGenConstrExp", "(self, genconstr)", kDoc_getGenConstrExp) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrExp");
}

RV_MEMBER(model_getGenConstrExpA, "Model.getGenConstrExpA", "(self, genconstr)", kDoc_getGenConstrExpA) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrExpA");
}

RV_MEMBER(model_getGenConstrLog, "Model.getGenConstrLog", "(self, genconstr)", kDoc_getGenConstrLog) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrLog");
}

RV_MEMBER(model_getGenConstrLogA, "Model.getGenConstrLogA", "(self, genconstr)", kDoc_getGenConstrLogA) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrLogA");
}

RV_MEMBER(model_getGenConstrPow, "Model.getGenConstrPow", "(self, genconstr)", kDoc_getGenConstrPow) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrPow");
}

// Placed after POW here, while the matching add entry follows EXP. The pairs are linked by name
// and not by position, so the order of the entries cannot be used to match them.
RV_MEMBER(model_getGenConstrLogistic, "Model.getGenConstrLogistic", "(self, genconstr)", kDoc_getGenConstrLogistic) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrLogistic");
}

RV_MEMBER(model_getGenConstrSin, "Model.getGenConstrSin", "(self, genconstr)", kDoc_getGenConstrSin) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrSin");
}

RV_MEMBER(model_getGenConstrCos, "Model.getGenConstrCos", "(self, genconstr)", kDoc_getGenConstrCos) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrCos");
}

RV_MEMBER(model_getGenConstrTan, "Model.getGenConstrTan", "(self, genconstr)", kDoc_getGenConstrTan) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrTan");
}

}  // namespace
}  // namespace rv
