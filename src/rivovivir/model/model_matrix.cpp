// Model: matrix variables, constraints and objectives.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

// Declares the matrix-related members of Model through RV_MEMBER, each entry tying a C++
// identifier to a dotted Python name, a signature string and either a help text or nullptr. Each
// body raises NotImplementedError with its own dotted name as the message, so the caller can tell
// from the error which member was reached. The bodies read none of their arguments, share no state
// and need no order of calls.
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

// The toarray() call in the example expands the sparse result into a dense array, which takes rows
// times columns entries however few of them are nonzero, so it suits small models only.
const char* const kDoc_getA =
    "\n"
    "    ROUTINE:\n"
    "      getA()\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the linear constraint matrix of the model.  Pending\n"
    "      modifications are applied first.\n"
    "      NOTE: You need to have 'scipy' installed for this function to work.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The matrix as a scipy.sparse matrix in CSR format.\n"
    "\n"
    "    EXAMPLE:\n"
    "      A = model.getA()\n"
    "      print(A.toarray())\n"
    "    ";

// Arguments in the example are positional: the sixth one, the trailing None, is xc and not sense,
// which keeps its default. Reordering the parameters would change what such calls mean.
const char* const kDoc_setMObjective =
    "\n"
    "    ROUTINE:\n"
    "      setMObjective(Q, c, constant, xQ_L=None, xQ_R=None, xc=None, sense=None)\n"
    "\n"
    "    PURPOSE:\n"
    "      Set the objective function using matrix semantics.  The objective is\n"
    "        xQ_L' Q xQ_R + c' xc + constant.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      Q (NumPy ndarray or SciPy sparse matrix, or None): Quadratic\n"
    "        objective matrix\n"
    "      c (1-d NumPy ndarray, or None): Linear objective vector\n"
    "      constant (float): Objective constant\n"
    "      xQ_L (MVar, or a list of Var, or None): Left vector of variables of\n"
    "        the quadratic term; None uses all variables in the model\n"
    "      xQ_R (MVar, or a list of Var, or None): Right vector of variables of\n"
    "        the quadratic term; None uses all variables in the model\n"
    "      xc (MVar, or a list of Var, or None): Vector of variables of the\n"
    "        linear term; None uses all variables in the model\n"
    "      sense (optional): PMR.MINIMIZE or PMR.MAXIMIZE; by default the model\n"
    "        attribute ModelSense decides the direction\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      Q = numpy.full((2, 3), 1.0)\n"
    "      xL = model.addMVar(2)\n"
    "      xR = model.addMVar(3)\n"
    "      model.setMObjective(Q, None, 0.0, xL, xR, None)\n"
    "    ";

// The signature gives no defaults, so sense and name must be passed along with ndle.
RV_MEMBER(model_internal_addNDConstr, "Model._addNDConstr", "(self, ndle, sense, name)", nullptr) {
  raise(PyExc_NotImplementedError, "Model._addNDConstr");
}

RV_MEMBER(model_internal_addNDQConstr, "Model._addNDQConstr", "(self, ndqe, sense, name)", nullptr) {
  raise(PyExc_NotImplementedError, "Model._addNDQConstr");
}

// Parameter names and defaults appear both in this signature and in the help text, so a change to
// one needs the same change in the other. In the documented form, Q's rows pair with xQ_L and its
// columns with xQ_R: the 2 by 3 matrix of ones in the example takes 2 left and 3 right variables
// and stands for (xL[0] + xL[1]) * (xR[0] + xR[1] + xR[2]), six products in all.
RV_MEMBER(model_addMQConstr, "Model.addMQConstr", "(self, Q, c, sense, rhs, xQ_L=None, xQ_R=None, xc=None, name='')", kDoc_addMQConstr) {
  raise(PyExc_NotImplementedError, "Model.addMQConstr");
}

RV_MEMBER(model_getA, "Model.getA", "(self)", kDoc_getA) {
  raise(PyExc_NotImplementedError, "Model.getA");
}

RV_MEMBER(model_getQ, "Model.getQ", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.getQ");
}

// Takes just Q and c, with no constant, variable vectors or sense, so its argument list is not
// interchangeable with that of Model.setMObjective.
RV_MEMBER(model_internal_v811_setMObjective, "Model._v811_setMObjective", "(self, Q, c)", nullptr) {
  raise(PyExc_NotImplementedError, "Model._v811_setMObjective");
}

// The constant has no default, so callers without one pass 0.0, as the example does. Here sense
// comes last and is optional, whereas addMQConstr requires it in third place.
RV_MEMBER(model_setMObjective, "Model.setMObjective", "(self, Q, c, constant, xQ_L=None, xQ_R=None, xc=None, sense=None)", kDoc_setMObjective) {
  raise(PyExc_NotImplementedError, "Model.setMObjective");
}

}  // namespace
}  // namespace rv
