// Model.getCoeff and Model.chgCoeff: one coefficient of the linear
// constraint matrix, read or changed in one library call.
#include "model/building/build_support.h"
#include "model/building/element_args.h"
#include "module/registry.h"

#include <pelmora_c.h>

namespace rv {
namespace {

const char* const kDoc_getCoeff =
    "\n"
    "    ROUTINE:\n"
    "      getCoeff(constr, var)\n"
    "\n"
    "    PURPOSE:\n"
    "      Query the coefficient of one variable in one linear constraint.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      constr (Constr): The linear constraint\n"
    "      var (Var): The variable\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The coefficient, a float.\n"
    "\n"
    "    EXAMPLE:\n"
    "      coef = model.getCoeff(c0, x)\n"
    "\n"
    "    NOTES:\n"
    "      The variable and the constraint must exist at the last update: an\n"
    "      element added since then is refused until update() has run.\n"
    "    ";

const char* const kDoc_chgCoeff =
    "\n"
    "    ROUTINE:\n"
    "      chgCoeff(constr, var, newvalue)\n"
    "\n"
    "    PURPOSE:\n"
    "      Change the coefficient of one variable in one linear constraint.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      constr (Constr): The linear constraint\n"
    "      var (Var): The variable\n"
    "      newvalue (float): The new coefficient\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.chgCoeff(c0, x, 2.0)\n"
    "    ";

// Strict about its arguments: a one-element MVar or MConstr, which chgCoeff accepts, is refused
// here. Both kinds are checked before either index is read, so a wrong type is reported ahead of a
// wrong model.
RV_MEMBER(model_getCoeff, "Model.getCoeff", "(self, constr, var)", kDoc_getCoeff) {
  PyObject *self = a.raw(0), *constr = a.raw(1), *var = a.raw(2);
  require_handle_kind(var, ElementKind::Var, "a variable");
  require_constraint_kind(constr, ElementKind::Constr);
  int col = handle_cindex(var);
  int row = handle_cindex(constr);
  // The live count is the exclusive upper limit. With livevars at 5, index 4 passes and index 5
  // raises "Variable not in model" before the library is called.
  require_in_model(self, var, col, get_long_field(self, ModelField::livevars), "Variable not in model");
  require_in_model(self, constr, row, get_long_field(self, ModelField::liveconstrs), "Constraint not in model");
  double value = 0.0;
  check_model_call(PMRgetcoeff(model_pointer(self), row, col, &value), self);
  return checked(PyFloat_FromDouble(value));
}

// The variable is resolved before the constraint, so when both are bad the variable's error is the
// one raised. Both helpers pass -1 as the live limit, which leaves only a negative index or a
// foreign model to be refused here.
RV_MEMBER(model_chgCoeff, "Model.chgCoeff", "(self, constr, var, newvalue)", kDoc_chgCoeff) {
  PyObject* self = a.raw(0);
  int col = variable_arg(self, a.raw(2));
  int row = constraint_arg(self, a.raw(1), ElementKind::Constr);
  double value = float_value(a.raw(3));
  // The count of 1 lets the addresses of row, col and value stand for arrays of one entry. The
  // three describe one matrix position, row first, although col was resolved first.
  check_model_call(PMRchgcoeffs(model_pointer(self), 1, &row, &col, &value), self);
  return py::none();
}

}  // namespace
}  // namespace rv
