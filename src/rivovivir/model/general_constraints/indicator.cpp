// Model.addGenConstrIndicator: a linear constraint that must hold when a
// binary variable takes a given value, from an expression with its sense
// and right-hand side or from a whole constraint.
#include "core/handles.h"
#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "model/building/element_args.h"
#include "model/general_constraints/genconstr_args.h"
#include "model/building/row_terms.h"
#include "module/registry.h"

#include <pelmora_c.h>

namespace rv {
namespace {

// Turns either accepted form of the linear constraint into one LinearPart, then into index and
// coefficient arrays for the library. The type of lhs decides between expression_form and
// constraint_form; both move the constant to the right-hand side, so the code after them need not
// know which form was used. Arguments are converted before add_pending_element is called, so a
// conversion error leaves no constraint half added.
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

// "<what> argument [provided ]for general constraint of indicator type"
[[noreturn]] void refuse(const char* what, bool extra = false) {
  // refuse("Invalid sense") reads "Invalid sense argument for general constraint of indicator
  // type"; with extra set, "provided" follows "argument".
  raise_invalid_argument(std::string(what) + (extra ? " argument provided" : " argument") +
                         " for general constraint of indicator type");
}

// RichCompareBool returns -1 when the comparison raises; check handles that before the result is
// read as a yes or no.
bool equals(PyObject* a, PyObject* b) {
  int r = PyObject_RichCompareBool(a, b, Py_EQ);
  check(r);
  return r == 1;
}

// The linear part, folded into one flat LinExpr, with its sense and the
// right-hand side less the expression's constant.
struct LinearPart {
  // The rhs is final: the constant of expr has already been taken off, so it must not be
  // subtracted again.
  py::object expr, sense, rhs;
};

LinearPart expression_form(PyObject* lhs, PyObject* sense, PyObject* rhs) {
  py::object single = borrowed(lhs);
  // Matrix objects are reduced through item() to a single entry, since the constraint has one
  // linear row.
  if (ClassTest(RV_STR("MLinExpr"))(lhs) || ClassTest(RV_STR("MVar"))(lhs)) single = call_method(lhs, RV_STR("item"));
  LinearPart part{lin::make(single.ptr()), borrowed(sense), py::object()};
  // Flattening comes before the constant is read, so that constants of nested parts are counted in
  // it.
  lin::flatten(part.expr.ptr());
  py::object constant = new_float(as_linexpr(part.expr.ptr())->constant);
  // For x + 3 with rhs 5 the bound becomes 2. A rhs left as None raises TypeError here, before the
  // sense is looked at.
  part.rhs = checked(PyNumber_InPlaceSubtract(rhs, constant.ptr()));
  bool known = false;
  for (PyObject* name : {RV_STR("LESS_EQUAL"), RV_STR("EQUAL"), RV_STR("GREATER_EQUAL")}) {
    py::object value = pmr_constant(name);
    known = known || equals(sense, value.ptr());
  }
  // A sense left out is None, equals none of the three constants and ends here.
  if (!known) refuse("Invalid sense");
  // Tests the difference, so a rhs that allows the subtraction but does not give a scalar is
  // refused.
  if (!is_scalar(part.rhs.ptr())) refuse("Invalid rhs");
  return part;
}

LinearPart constraint_form(PyObject* constr, PyObject* sense, PyObject* rhs) {
  py::object left = checked(PyObject_GetAttr(constr, RV_STR("_lhs")));
  py::object right = checked(PyObject_GetAttr(constr, RV_STR("_rhs")));
  // Brings both sides to the left: x + 1 <= y + 4 becomes x - y - 3, and the bound set below is 3.
  py::object difference = checked(PyNumber_Subtract(left.ptr(), right.ptr()));
  LinearPart part;
  part.expr = ClassTest(RV_STR("MLinExpr"))(difference.ptr()) ? call_method(difference.ptr(), RV_STR("item"))
                                                               : lin::make(difference.ptr());
  lin::flatten(part.expr.ptr());
  // The constraint carries its own sense and rhs, so a second one is refused rather than ignored.
  if (sense != Py_None) refuse("Additional sense", true);
  if (rhs != Py_None) refuse("Additional rhs", true);
  part.sense = checked(PyObject_GetAttr(constr, RV_STR("_sense")));
  part.rhs = new_float(-as_linexpr(part.expr.ptr())->constant);
  return part;
}

RV_MEMBER(model_addGenConstrIndicator, "Model.addGenConstrIndicator",
          "(self, binvar, binval, lhs, sense=None, rhs=None, name='')", kDoc_addGenConstrIndicator) {
  PyObject *self = a.raw(0), *lhs = a.raw(3), *sense = a.raw(4), *rhs = a.raw(5);
  setup_lists(self);
  LinearPart part;
  if (is_scalar(lhs) || is_handle_instance(lhs, ElementKind::Var) || is_linexpr(lhs) ||
      ClassTest(RV_STR("MVar"))(lhs) || ClassTest(RV_STR("MLinExpr"))(lhs))
    part = expression_form(lhs, sense, rhs);
  else if (ClassTest(RV_STR("TempConstr"))(lhs))
    part = constraint_form(lhs, sense, rhs);
  else
    refuse("Invalid lhs");
  int binvar = variable_arg(self, a.raw(1));
  int binval = whole_c_int(a.raw(2));
  LinearTerms terms;
  append_linear(terms, part.expr.ptr(), 1.0, RowVariables(self));
  char sense_code = first_char_code(part.sense.ptr());
  double bound = to_double(part.rhs.ptr());
  py::object text = constraint_text(a.raw(6));
  // Runs before the lambda reads the count and the array pointers, so the library gets the cleaned
  // terms.
  clean(terms);
  // The lambda borrows the locals, among them text, whose object must stay alive while its
  // character pointer is in use.
  return add_pending_element(self, ElementKind::GenConstr, [&](PMRmodel* m) {
    return PMRaddgenconstrIndicator(m, text_pointer(text), binvar, binval, terms.count(), terms.ind.data(),
                                    terms.val.data(), sense_code, bound);
  });
}

}  // namespace
}  // namespace rv
