// Model.getGenConstrExp to getGenConstrTan: a function constraint read back
// in one library call, its two variables as the model's own handles and,
// for the kinds with one, the base or exponent a.
#include "expr/expr_support.h"
#include "model/building/element_args.h"
#include "model/general_constraints/genconstr_args.h"
#include "module/registry.h"

#include <pelmora_c.h>

namespace rv {
namespace {

// A constraint that still waits for update() has index -1, so queried_index() refuses it with
// PMR.ERROR_NOT_IN_MODEL before the library is called. The pair promised here is the one plain()
// packs, so this text and the member that uses it have to change together.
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

// Three values, unlike EXP: the base comes last, where with_parameter() packs it. Python raises
// ValueError if a caller unpacks this result into two names.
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

// Here a is the exponent rather than a base, though it travels through the same double output and
// the same tuple position as in EXPA and LOGA.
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

// LOGISTIC, like the three trigonometric kinds below, has no parameter, so its tuple stops after
// y.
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

using PlainQuery = int (*)(PMRmodel*, int, int*, int*);
using ParameterQuery = int (*)(PMRmodel*, int, int*, int*, double*);

// Shared body of the queries without a parameter. The kind is chosen by the function pointer
// alone: queried_index() checks that the handle is a general constraint, not which function it
// holds, so a LOG constraint given to the EXP query is refused here only if the library returns a
// nonzero code.
py::object plain(Args a, PlainQuery call) {
  PyObject* self = a.raw(0);
  // Resolved before the library is asked anything: a handle of the wrong kind, a pending
  // constraint or one of another model raises here, and call never runs.
  int gc = queried_index(a.raw(0), a.raw(1));
  int x = 0, y = 0;
  // The call fills x and y. They count as variable indices only once check_model_call() has let a
  // zero code pass; until then they may still hold their initial 0.
  check_model_call(call(model_pointer(self), gc, &x, &y), self);
  // The library answers with positions, for example x = 4 and y = 7. handle_at() turns them into
  // the Var handles of this model, so the caller gets objects rather than bare numbers.
  py::object xvar = handle_at(self, ElementKind::Var, x);
  py::object yvar = handle_at(self, ElementKind::Var, y);
  // PyTuple_Pack takes its own references, so xvar and yvar may release theirs on return. It gives
  // null when allocation fails, hence the checked().
  return checked(PyTuple_Pack(2, xvar.ptr(), yvar.ptr()));
}

// Same path as plain() with one more output. The library calls with a parameter take a fifth
// argument, so the two pointer types cannot be exchanged: handing PMRgetgenconstrExpA to plain()
// does not compile.
py::object with_parameter(Args a, ParameterQuery call) {
  PyObject* self = a.raw(0);
  int gc = queried_index(a.raw(0), a.raw(1));
  int x = 0, y = 0;
  double value = 0.0;
  check_model_call(call(model_pointer(self), gc, &x, &y, &value), self);
  py::object xvar = handle_at(self, ElementKind::Var, x);
  py::object yvar = handle_at(self, ElementKind::Var, y);
  // The double becomes a Python float even for a whole number: a base of 2 comes back as 2.0.
  py::object parameter = new_float(value);
  return checked(PyTuple_Pack(3, xvar.ptr(), yvar.ptr(), parameter.ptr()));
}

// The arguments follow the signature: a.raw(0) is self and a.raw(1) is genconstr, the two
// positions that plain() and with_parameter() read.
RV_MEMBER(model_getGenConstrExp, "Model.getGenConstrExp", "(self, genconstr)", kDoc_getGenConstrExp) {
  return plain(a, PMRgetgenconstrExp);
}

RV_MEMBER(model_getGenConstrExpA, "Model.getGenConstrExpA", "(self, genconstr)", kDoc_getGenConstrExpA) {
  return with_parameter(a, PMRgetgenconstrExpA);
}

RV_MEMBER(model_getGenConstrLog, "Model.getGenConstrLog", "(self, genconstr)", kDoc_getGenConstrLog) {
  return plain(a, PMRgetgenconstrLog);
}

RV_MEMBER(model_getGenConstrLogA, "Model.getGenConstrLogA", "(self, genconstr)", kDoc_getGenConstrLogA) {
  return with_parameter(a, PMRgetgenconstrLogA);
}

// The helper that returns a base serves for an exponent too, since with_parameter() passes the
// number on without interpreting it.
RV_MEMBER(model_getGenConstrPow, "Model.getGenConstrPow", "(self, genconstr)", kDoc_getGenConstrPow) {
  return with_parameter(a, PMRgetgenconstrPow);
}

RV_MEMBER(model_getGenConstrLogistic, "Model.getGenConstrLogistic", "(self, genconstr)", kDoc_getGenConstrLogistic) {
  return plain(a, PMRgetgenconstrLogistic);
}

RV_MEMBER(model_getGenConstrSin, "Model.getGenConstrSin", "(self, genconstr)", kDoc_getGenConstrSin) {
  return plain(a, PMRgetgenconstrSin);
}

RV_MEMBER(model_getGenConstrCos, "Model.getGenConstrCos", "(self, genconstr)", kDoc_getGenConstrCos) {
  return plain(a, PMRgetgenconstrCos);
}

// A further kind without a parameter needs the same three pieces: a doc text, a library call of
// type PlainQuery and a member that forwards to plain().
RV_MEMBER(model_getGenConstrTan, "Model.getGenConstrTan", "(self, genconstr)", kDoc_getGenConstrTan) {
  return plain(a, PMRgetgenconstrTan);
}

}  // namespace
}  // namespace rv
