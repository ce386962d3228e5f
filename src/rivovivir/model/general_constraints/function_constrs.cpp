// Model.addGenConstrPWL and the function constraints (polynomial,
// exponential, logarithm, power, logistic, sine, cosine, tangent): y = f(x)
// between two variables. The options text of a function constraint goes to
// the library unread.
#include "expr/expr_support.h"
#include "model/building/element_args.h"
#include "model/general_constraints/genconstr_args.h"
#include "module/registry.h"

#include <pelmora_c.h>

namespace rv {
namespace {

// In the example, the segments through (0, 1.5), (1, 0) and (2, 3) give y = 0.75 at x = 0.5 and y
// = 1.5 at x = 1.5.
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

// In the example the four coefficients give degree 3, and x = 2 yields 2*8 + 1.5*4 + 0*2 + 1 = 23.
// Leaving out the zero would shift the higher powers down by one.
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

// Here the variable is the base and the parameter the exponent, the reverse of addGenConstrExpA.
// With x = 3 and a = 2 this function gives 3^2 = 9, the other one 2^3 = 8.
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

// Checks and copies all arguments into C++ values first and calls the library last, so a bad
// argument raises before anything is added to the model.
RV_MEMBER(model_addGenConstrPWL, "Model.addGenConstrPWL", "(self, xvar, yvar, xpts, ypts, name='')",
          kDoc_addGenConstrPWL) {
  PyObject *self = a.raw(0), *xpts = a.raw(3), *ypts = a.raw(4);
  // The handle lists are None until first needed, so they are built before variables are looked up
  // and a new element is added. On later calls they are already there and this step leaves them
  // alone.
  setup_lists(self);
  // From here on the variables are plain library indices, which is the form the library call
  // takes. xvar is resolved before yvar, so with two bad arguments the error concerns xvar.
  int x = variable_arg(self, a.raw(1));
  int y = variable_arg(self, a.raw(2));
  // Tested by hand so that the message names the argument; both tests come before sequence_length
  // gets to see either object.
  if (xpts == Py_None) raise_invalid_argument("xpts is None");
  if (ypts == Py_None) raise_invalid_argument("ypts is None");
  Py_ssize_t n = sequence_length(xpts);
  // The library receives one count for both arrays, so every x needs its y: three x and two y
  // values are refused. This comes before the minimum is tested, so one x with two y values is
  // reported as a difference in length.
  if (n != sequence_length(ypts)) throw PelmoraException(-1, "Arguments xpts and ypts must have the same length");
  // A single breakpoint fixes no segment and hence no slope, so two are the least that describe a
  // piecewise-linear function.
  if (n < 2) raise_invalid_argument("Less than 2 points for PWL constraint");
  // The trailing underscore keeps the vector from hiding the namespace py, which is used again
  // below. px is complete by the time its size is used for the second vector, since declarators
  // are initialized from left to right.
  std::vector<double> px(static_cast<size_t>(n)), py_(px.size());
  for (Py_ssize_t i = 0; i < n; ++i) {
    // Coordinates are converted in pairs and kept in the order given; they are neither sorted nor
    // compared. An entry that is not a number raises here, while the model is still unchanged.
    px[i] = float_value(item_at(xpts, i).ptr());
    py_[i] = float_value(item_at(ypts, i).ptr());
  }
  // This object has to stay alive until the library call is over, because text_pointer takes the
  // character pointer from it inside the lambda.
  py::object text = constraint_text(a.raw(5));
  int count = static_cast<int>(n);
  // The lambda captures by reference, so it relies on being run before add_pending_element
  // returns; the vectors and the name end with this frame. The model pointer is supplied to it as
  // m and is not fetched here.
  return add_pending_element(self, ElementKind::GenConstr, [&](PMRmodel* m) {
    return PMRaddgenconstrPWL(m, text_pointer(text), x, y, count, px.data(), py_.data());
  });
}

// Follows the same path as addGenConstrPWL, with one coefficient array in place of two coordinate
// arrays and an options text in addition.
RV_MEMBER(model_addGenConstrPoly, "Model.addGenConstrPoly", "(self, xvar, yvar, p, name='', options='')",
          kDoc_addGenConstrPoly) {
  PyObject *self = a.raw(0), *p = a.raw(3);
  setup_lists(self);
  int x = variable_arg(self, a.raw(1));
  int y = variable_arg(self, a.raw(2));
  // At least one coefficient is needed, for the constant term. [5] is accepted and states y = 5,
  // whereas an empty list has no term at all and is refused with code -1.
  if (sequence_length(p) == 0) throw PelmoraException(-1, "Error: empty polynomial function");
  std::vector<double> coeffs(static_cast<size_t>(sequence_length(p)));
  // The order is kept, so entry 0 is the coefficient of the highest power. The loop runs to the
  // size of the vector, which keeps every write inside it.
  for (size_t i = 0; i < coeffs.size(); ++i) coeffs[i] = float_value(item_at(p, static_cast<Py_ssize_t>(i)).ptr());
  py::object text = constraint_text(a.raw(4));
  // The options go through the same conversion as the name and are not parsed here, so an unknown
  // setting is not noticed at this point.
  py::object options = constraint_text(a.raw(5));
  // The library is told the number of coefficients, which is the degree plus one: 4 for a cubic.
  int count = static_cast<int>(coeffs.size());
  return add_pending_element(self, ElementKind::GenConstr, [&](PMRmodel* m) {
    return PMRaddgenconstrPoly(m, text_pointer(text), x, y, count, coeffs.data(), text_pointer(options));
  });
}

using PlainCall = int (*)(PMRmodel*, const char*, int, int, const char*);
using ParameterCall = int (*)(PMRmodel*, const char*, int, int, double, const char*);

// (self, xvar, yvar, name, options): y = f(x) for a function without a parameter.
py::object add_plain(Args a, PlainCall call) {
  // The whole body of the functions without a parameter; an entry only supplies the library
  // function that differs. `call` must have the PlainCall form: model, name, x index, y index,
  // options.
  PyObject* self = a.raw(0);
  setup_lists(self);
  int x = variable_arg(self, a.raw(1));
  int y = variable_arg(self, a.raw(2));
  // The name is argument 3 and the options argument 4, one place earlier than in
  // add_with_parameter. An entry whose signature has the parameter `a` must therefore not use this
  // helper.
  py::object text = constraint_text(a.raw(3));
  py::object options = constraint_text(a.raw(4));
  // Both text objects outlive this call, so the pointers taken from them inside the lambda stay
  // valid while the library reads them.
  return add_pending_element(self, ElementKind::GenConstr, [&](PMRmodel* m) {
    return call(m, text_pointer(text), x, y, text_pointer(options));
  });
}

// (self, xvar, yvar, a, name, options): y = f(x) with the base or exponent a.
py::object add_with_parameter(Args a, ParameterCall call) {
  // Differs from add_plain by the number at argument 3, which moves the name to 4 and the options
  // to 5. The two helpers have to be kept in step otherwise.
  PyObject* self = a.raw(0);
  setup_lists(self);
  int x = variable_arg(self, a.raw(1));
  int y = variable_arg(self, a.raw(2));
  // Converted before the texts, so an unusable number is reported ahead of a bad name. Its range
  // is not examined here: the value goes to the library as given, be it a base or an exponent.
  double value = float_value(a.raw(3));
  py::object text = constraint_text(a.raw(4));
  py::object options = constraint_text(a.raw(5));
  return add_pending_element(self, ElementKind::GenConstr, [&](PMRmodel* m) {
    // ParameterCall expects the number between the y index and the options. The compiler checks
    // the form of the function but not its meaning, so passing the logarithm for the power
    // function would still compile.
    return call(m, text_pointer(text), x, y, value, text_pointer(options));
  });
}

// x = 0 gives y = 1, and y is positive for every x, so a yvar with an upper bound of 0 cannot meet
// the equation exactly.
RV_MEMBER(model_addGenConstrExp, "Model.addGenConstrExp", "(self, xvar, yvar, name='', options='')",
          kDoc_addGenConstrExp) {
  return add_plain(a, PMRaddgenconstrExp);
}

// x = 0 gives 1 / (1 + 1) = 0.5. The exact function stays strictly between 0 and 1, which limits
// the values yvar can take.
RV_MEMBER(model_addGenConstrLogistic, "Model.addGenConstrLogistic", "(self, xvar, yvar, name='', options='')",
          kDoc_addGenConstrLogistic) {
  return add_plain(a, PMRaddgenconstrLogistic);
}

// Needs add_with_parameter because the base sits between yvar and name in the signature. With a =
// 3, x = 2 gives y = 9.
RV_MEMBER(model_addGenConstrExpA, "Model.addGenConstrExpA", "(self, xvar, yvar, a, name='', options='')",
          kDoc_addGenConstrExpA) {
  return add_with_parameter(a, PMRaddgenconstrExpA);
}

// The natural logarithm has no parameter, so this entry takes the plain path although its
// counterpart for base a does not. It is defined for x > 0 only, and x = 1 gives y = 0.
RV_MEMBER(model_addGenConstrLog, "Model.addGenConstrLog", "(self, xvar, yvar, name='', options='')",
          kDoc_addGenConstrLog) {
  return add_plain(a, PMRaddgenconstrLog);
}

// The base is the number handed on as `value`: with a = 10, x = 100 gives y = 2. As with the
// natural logarithm, x has to be positive.
RV_MEMBER(model_addGenConstrLogA, "Model.addGenConstrLogA", "(self, xvar, yvar, a, name='', options='')",
          kDoc_addGenConstrLogA) {
  return add_with_parameter(a, PMRaddgenconstrLogA);
}

// The number handed on is the exponent. With a = 0.5 the function is the square root, so x = 9
// gives y = 3 and a negative x has no real value.
RV_MEMBER(model_addGenConstrPow, "Model.addGenConstrPow", "(self, xvar, yvar, a, name='', options='')",
          kDoc_addGenConstrPow) {
  return add_with_parameter(a, PMRaddgenconstrPow);
}

// y stays within -1 and 1 and repeats in x, so one value of yvar can belong to many values of
// xvar.
RV_MEMBER(model_addGenConstrSin, "Model.addGenConstrSin", "(self, xvar, yvar, name='', options='')",
          kDoc_addGenConstrSin) {
  return add_plain(a, PMRaddgenconstrSin);
}

// Has the same range as the sine but starts from y = 1 at x = 0, where the sine is 0.
RV_MEMBER(model_addGenConstrCos, "Model.addGenConstrCos", "(self, xvar, yvar, name='', options='')",
          kDoc_addGenConstrCos) {
  return add_plain(a, PMRaddgenconstrCos);
}

// Equal to sin(x) / cos(x), so it is unbounded and has no value where the cosine is 0; the bounds
// of xvar decide whether such points lie in its range.
RV_MEMBER(model_addGenConstrTan, "Model.addGenConstrTan", "(self, xvar, yvar, name='', options='')",
          kDoc_addGenConstrTan) {
  return add_plain(a, PMRaddgenconstrTan);
}

}  // namespace
}  // namespace rv
