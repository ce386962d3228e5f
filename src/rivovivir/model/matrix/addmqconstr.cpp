// Model.addMQConstr: one quadratic constraint xQ_L' Q xQ_R + c' xc (sense)
// rhs in one library call.
#include "core/extern.h"
#include "expr/expr_support.h"
#include "matrix/ndarray.h"
#include "model/building/build_support.h"
#include "model/matrix/building.h"
#include "model/matrix/matrix_terms.h"
#include "module/registry.h"

namespace rv {
namespace {

// Builds one quadratic constraint from matrix arguments and adds it with a single library call.
// The right-hand side becomes a double first, then the linear and quadratic parts are turned into
// index and value lists, and the name and sense are read. The handle is reserved before the call
// and kept only after it succeeds, so no argument error can arise once the library has the
// constraint.
const char* const kDoc_addMQConstr =
    "\n"
    "    ROUTINE:\n"
    "      addMQConstr(Q, c, sense, rhs, xQ_L=None, xQ_R=None, xc=None, name=\"\")\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a quadratic constraint to the model using matrix semantics.\n"
    "      The added constraint has the form\n"
    "        xQ_L' Q xQ_R + c' xc = rhs,\n"
    "      except that the sense comes from the 'sense' argument.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      Q (2-d NumPy ndarray or SciPy sparse matrix): Quadratic constraint\n"
    "        matrix\n"
    "      c (1-d NumPy ndarray, or None): Linear constraint vector\n"
    "      sense (str): Constraint sense\n"
    "      rhs (float): Constraint right-hand side value\n"
    "      xQ_L (MVar, or a list of Var, or None): Left vector of variables of\n"
    "        the quadratic term; None uses all variables in the model\n"
    "      xQ_R (MVar, or a list of Var, or None): Right vector of variables of\n"
    "        the quadratic term; None uses all variables in the model\n"
    "      xc (MVar, or a list of Var, or None): Vector of variables of the\n"
    "        linear term; None uses all variables in the model\n"
    "      name (string): Constraint name\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created QConstr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      Q = numpy.full((2, 3), 1.0)\n"
    "      xL = model.addMVar(2)\n"
    "      xR = model.addMVar(3)\n"
    "      qc = model.addMQConstr(Q, None, PMR.LESS_EQUAL, 1.0, xL, xR)\n"
    "    ";

RV_MEMBER(model_addMQConstr, "Model.addMQConstr",
          "(self, Q, c, sense, rhs, xQ_L=None, xQ_R=None, xc=None, name='')", kDoc_addMQConstr) {
  PyObject *self = a.raw(0), *Q = a.raw(1), *c = a.raw(2), *sense = a.raw(3);
  PyObject *xQ_L = a.raw(5), *xQ_R = a.raw(6), *xc = a.raw(7), *name = a.raw(8);
  py::object rhs_value = borrowed(a.raw(4));
  // item() turns an array of one element, whatever its number of dimensions, into a scalar; numpy
  // raises ValueError for an array of any other size.
  if (is_ndarray(rhs_value.ptr())) rhs_value = call_method(rhs_value.ptr(), RV_STR("item"));
  double rhs = to_double(rhs_value.ptr());
  live_model(self);
  setup_lists(self);
  LinearTerms linear = matrix_linear_terms(self, c, xc);
  MatrixQuadratic quad = matrix_quadratic_terms(self, Q, xQ_L, xQ_R);
  QuadraticTerms& q = quad.terms;
  if (q.count() > 0) clean(q);
  // Stays a named local because the library call reads the text through c_str().
  LibraryText text(name);
  char code = sense_code(sense);
  // Must precede the library call: a failure while making the handle then leaves no constraint
  // without one. If check_model_call throws, keep() is not reached.
  HandleReservation handle(self, ElementKind::QConstr, false);
  // The model is asked for again instead of reusing the result of the first check, as the argument
  // conversions lie between the two.
  check_model_call(PMRaddqconstr(live_model(self), linear.count(), linear.ind.data(), linear.val.data(),
                                 q.count(), q.row.data(), q.col.data(), q.val.data(), code, rhs, text.c_str()),
                   self);
  return handle.keep();
}

}  // namespace
}  // namespace rv
