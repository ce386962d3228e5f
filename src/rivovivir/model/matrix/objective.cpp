// Model.setMObjective: the whole objective xQ_L' Q xQ_R + c' xc + constant
// replaced in one library call; Model._v811_setMObjective, its two-argument
// form.
#include "core/handles.h"
#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "matrix/mlinexpr_support.h"
#include "matrix/mquadexpr_support.h"
#include "matrix/ndarray.h"
#include "model/building/build_support.h"
#include "model/matrix/matrix_objective.h"
#include "model/matrix/matrix_terms.h"
#include "module/registry.h"

namespace rv {

// Converts all arguments before the single library call, so a bad one throws while the old
// objective is still in place. The order of the conversions also decides which error is raised
// when several arguments are wrong.
void set_matrix_objective(PyObject* self, PyObject* Q, PyObject* c, PyObject* constant, PyObject* xQ_L,
                          PyObject* xQ_R, PyObject* xc, PyObject* sense) {
  live_model(self);
  setup_lists(self);
  // 0 is what the library receives when no sense is given.
  int objsense = 0;
  if (sense != Py_None) objsense = to_c_int(checked(PyNumber_Long(sense)).ptr());
  LinearTerms linear = matrix_linear_terms(self, c, xc);
  MatrixQuadratic quad = matrix_quadratic_terms(self, Q, xQ_L, xQ_R);
  // Vectors that repeat or reorder variables can send different entries of Q to the same pair.
  // With columns {4, 4} on both sides, entries (0, 0) and (1, 1) both become (4, 4), so such terms
  // are cleaned first.
  if (!quad.increasing) clean(quad.terms);
  double value = float_value(constant);
  QuadraticTerms& q = quad.terms;
  // The model is checked and its handle fetched again, because the conversions above can run
  // Python code that changes the state of the model.
  check_model_call(PMRsetobjective(live_model(self), objsense, value, linear.count(), linear.ind.data(),
                                   linear.val.data(), q.count(), q.row.data(), q.col.data(), q.val.data()),
                   self);
}

// Splits an expression of one cell into coefficients, variables and constant. A compact expression
// is read from its merged block; a full one from its single LinExpr. The coefficients and
// variables stay None when a compact expression has no block, which matrix_linear_terms reads as
// no linear terms.
CellLinear cell_linear(PyObject* ndle, bool in_place) {
  py::object np = numpy_module();
  if (is_compact(ndle)) {
    Block block = merged_block(ndle);
    py::object b = expr_const(ndle);
    // item() raises unless the constant array has exactly one element, so a larger compact
    // expression is refused here.
    py::object item = call_method(b.ptr(), RV_STR("item"));
    CellLinear out{py::none(), py::none(), to_double(item.ptr())};
    if (block.A) {
      py::object dense = call_method(block.A.ptr(), RV_STR("toarray"));
      // The one-row matrix becomes a plain vector: [[1, 0, 2]] turns into [1, 0, 2], zeros
      // included, so that it lines up with block.x.
      out.c = checked(PyObject_CallMethod(dense.ptr(), "reshape", "i", -1));
      out.xc = block.x;
    }
    return out;
  }
  // An object array's item() returns the stored object itself, so with in_place the normalize call
  // below works on the expression's own cell.
  py::object le = in_place ? call_method(expr_cells(ndle).ptr(), RV_STR("item")) : call_method(ndle, RV_STR("item"));
  linexpr_cell(le.ptr());
  // Normalizing must come before the coefficient and variable lists are fetched, since both arrays
  // are built from those lists.
  lin::normalize(le.ptr());
  LinExprObject* e = as_linexpr(le.ptr());
  py::object coeffs = borrowed(field_list(lin::coeffs_field(e)));
  py::object vars = borrowed(field_list(lin::vars_field(e)));
  py::object c = np.attr("array")(coeffs, py::arg("dtype") = np.attr("float64"));
  // The object dtype keeps the elements as the Var objects they are, in the order of the
  // coefficients.
  py::object arr = np.attr("array")(vars, py::arg("dtype") = "O");
  py::object xc = checked(PyObject_CallOneArg(global("MVar").ptr(), arr.ptr()));
  return {std::move(c), std::move(xc), e->constant};
}

// Collects the operands that set_matrix_objective takes. For a linear expression, or a quadratic
// one without a merged part, xL, Q and xR stay None, and a None Q contributes no quadratic terms.
MatrixObjective compact_objective(PyObject* expr, bool quadratic) {
  MatrixObjective o{py::none(), py::none(), py::none(), {}};
  if (!quadratic) {
    o.linear = cell_linear(expr, false);
    return o;
  }
  mq::Part part = mq::merged_part(expr);
  if (part) {
    o.xL = part.x;
    o.Q = part.Q;
    o.xR = part.y;
  }
  o.linear = cell_linear(mq::linear_part(expr).ptr(), false);
  return o;
}

namespace {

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

// Passes the arguments on by position, so the order in the signature text and the order of the
// a.raw indexes must change together.
RV_MEMBER(model_setMObjective, "Model.setMObjective",
          "(self, Q, c, constant, xQ_L=None, xQ_R=None, xc=None, sense=None)", kDoc_setMObjective) {
  set_matrix_objective(a.raw(0), a.raw(1), a.raw(2), a.raw(3), a.raw(4), a.raw(5), a.raw(6), a.raw(7));
  return py::none();
}

// Supplies a constant of 0 and None for the three variable vectors and the sense, as a full call
// without the optional arguments would.
RV_MEMBER(model_internal_v811_setMObjective, "Model._v811_setMObjective", "(self, Q, c)", nullptr) {
  py::object zero = checked(PyLong_FromLong(0));
  set_matrix_objective(a.raw(0), a.raw(1), a.raw(2), zero.ptr(), Py_None, Py_None, Py_None, Py_None);
  return py::none();
}

}  // namespace
}  // namespace rv
