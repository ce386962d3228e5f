// Model.getCol, getRow, getSOS and getQCRow: one element's coefficients read
// back in two library calls (sizes, then contents) and returned with the
// model's own cached handles.
#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "expr/quadexpr_api.h"
#include "model/building/build_support.h"
#include "model/building/element_args.h"
#include "model/building/row_terms.h"
#include "module/registry.h"

#include <pelmora_c.h>

#include <vector>

namespace rv {
namespace {

const char* const kDoc_getCol =
    "\n"
    "    ROUTINE:\n"
    "      getCol(var)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the column of a variable: the linear constraints in which it\n"
    "      appears, with its coefficients there.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      var (Var): The variable\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A Column object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      col = model.getCol(x)\n"
    "      for i in range(col.size()):\n"
    "          print(col.getConstr(i).ConstrName, col.getCoeff(i))\n"
    "    ";

const char* const kDoc_getRow =
    "\n"
    "    ROUTINE:\n"
    "      getRow(constr)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the left-hand side of a linear constraint as an expression.\n"
    "      Its sense and right-hand side are not part of it.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      constr (Constr): The linear constraint\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A LinExpr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      row = model.getRow(c0)\n"
    "      print(row, c0.Sense, c0.RHS)\n"
    "    ";

const char* const kDoc_getSOS =
    "\n"
    "    ROUTINE:\n"
    "      getSOS(sos)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the type, the member variables and the weights of an SOS\n"
    "      constraint.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      sos (SOS): The SOS constraint\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A tuple (type, vars, weights): the SOS type (int), a list of Var\n"
    "      objects and a list of weights (float).\n"
    "\n"
    "    EXAMPLE:\n"
    "      sostype, vars, weights = model.getSOS(s)\n"
    "    ";

const char* const kDoc_getQCRow =
    "\n"
    "    ROUTINE:\n"
    "      getQCRow(qc)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the left-hand side of a quadratic constraint as an expression.\n"
    "      Its sense and right-hand side are not part of it.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      qc (QConstr): The quadratic constraint\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A QuadExpr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      qexpr = model.getQCRow(qc)\n"
    "      print(qexpr, qc.QCSense, qc.QCRHS)\n"
    "    ";

using SliceCall = int (*)(PMRmodel*, size_t*, size_t*, int*, double*, int, int);

// One column (PMRXgetvars) or row (PMRXgetconstrs) of the matrix.
LinearTerms read_slice(PyObject* self, SliceCall call, int index) {
  // Works for both directions of the matrix because the two library calls share the signature in
  // SliceCall. The trailing arguments index and 1 select a slice of a single row or column.
  PMRmodel* model = model_pointer(self);
  size_t nz = 0;
  // The null arrays make this a size query: only nz is filled in, and it sets the lengths of the
  // buffers for the second call.
  check_model_call(call(model, &nz, nullptr, nullptr, nullptr, index, 1), self);
  LinearTerms e;
  e.ind.resize(nz);
  e.val.resize(nz);
  // Receives the start offset of the one slice requested, so a single slot is enough; the value is
  // not used afterwards.
  size_t begin = 0;
  check_model_call(call(model, &nz, &begin, e.ind.data(), e.val.data(), index, 1), self);
  // If the second call reports fewer entries than the first, say 2 after 3, the unused tail still
  // holds zeros and would be read as an extra entry at index 0.
  if (nz < e.ind.size()) {
    e.ind.resize(nz);
    e.val.resize(nz);
  }
  return e;
}

// Two new lists: the handles of kind `k` at the entries' indices and the
// values as floats, in library order.
void handles_and_values(PyObject* self, ElementKind k, const std::vector<int>& ind,
                        const std::vector<double>& val, py::object& handles, py::object& values) {
  // ind and val must have equal length: the loop runs over ind but fills both lists, and a shorter
  // ind would leave null slots in values.
  handles = checked(PyList_New(static_cast<Py_ssize_t>(ind.size())));
  values = checked(PyList_New(static_cast<Py_ssize_t>(val.size())));
  for (size_t i = 0; i < ind.size(); ++i) {
    // PyList_SET_ITEM takes over the reference that release() gives up. When handle_at throws for
    // an index outside the cached list, the partly filled lists are released with their owners.
    PyList_SET_ITEM(handles.ptr(), i, handle_at(self, k, ind[i]).release().ptr());
    PyList_SET_ITEM(values.ptr(), i, new_float(val[i]).release().ptr());
  }
}

// Takes a plain Var handle only. The live count as limit refuses an index at or above it before
// the library is asked for the column.
RV_MEMBER(model_getCol, "Model.getCol", "(self, var)", kDoc_getCol) {
  PyObject *self = a.raw(0), *var = a.raw(1);
  require_handle_kind(var, ElementKind::Var, "a variable");
  int col = handle_cindex(var);
  require_in_model(self, var, col, get_long_field(self, ModelField::livevars), "Variable not in model");
  LinearTerms e = read_slice(self, PMRXgetvars, col);
  py::object constrs, coeffs;
  handles_and_values(self, ElementKind::Constr, e.ind, e.val, constrs, coeffs);
  // Column expects the coefficients first, the reverse of the order in which handles_and_values
  // fills them. The temporary from global lives until the whole expression ends, so its pointer
  // stays valid through the call.
  return checked(PyObject_CallFunctionObjArgs(global("Column").ptr(), coeffs.ptr(), constrs.ptr(), nullptr));
}

// Resolves its argument through constraint_arg, so unlike getCol with its Var it also accepts a
// one-element matrix object. That path sets no live limit.
RV_MEMBER(model_getRow, "Model.getRow", "(self, constr)", kDoc_getRow) {
  PyObject* self = a.raw(0);
  int row = constraint_arg(self, a.raw(1), ElementKind::Constr);
  LinearTerms e = read_slice(self, PMRXgetconstrs, row);
  py::object vars, coeffs;
  handles_and_values(self, ElementKind::Var, e.ind, e.val, vars, coeffs);
  return lin::make(coeffs.ptr(), vars.ptr());
}

RV_MEMBER(model_getSOS, "Model.getSOS", "(self, sos)", kDoc_getSOS) {
  PyObject *self = a.raw(0), *sos = a.raw(1);
  require_handle_kind(sos, ElementKind::SOS, "an SOS");
  int index = handle_cindex(sos);
  // The -1 switches off the upper limit, leaving the negative index and the foreign model as the
  // cases refused here.
  require_in_model(self, sos, index, -1, "SOS not in model");
  PMRmodel* model = model_pointer(self);
  int len = 0;
  // Asks for the member count alone; type, offset, members and weights are fetched by the second
  // call, once their buffers exist.
  check_model_call(PMRgetsos(model, &len, nullptr, nullptr, nullptr, nullptr, index, 1), self);
  int type = 0, begin = 0;
  // A count of zero or less gives empty buffers rather than a huge size from converting a negative
  // int. weight takes its length from ind, so the two stay parallel.
  std::vector<int> ind(len > 0 ? len : 0);
  std::vector<double> weight(ind.size());
  check_model_call(PMRgetsos(model, &len, &type, &begin, ind.data(), weight.data(), index, 1), self);
  // The sign test comes first because the cast to size_t would turn a negative len into a very
  // large number.
  if (len >= 0 && static_cast<size_t>(len) < ind.size()) {
    ind.resize(len);
    weight.resize(len);
  }
  py::object vars, weights;
  handles_and_values(self, ElementKind::Var, ind, weight, vars, weights);
  // The O format adds references of its own for the tuple, so vars and weights can still release
  // theirs on return.
  return checked(Py_BuildValue("(iOO)", type, vars.ptr(), weights.ptr()));
}

// Reads both parts of the row with one pair of library calls, then builds the result in stages: a
// LinExpr from the linear terms, a QuadExpr from that, and the quadratic terms added last.
RV_MEMBER(model_getQCRow, "Model.getQCRow", "(self, qc)", kDoc_getQCRow) {
  PyObject* self = a.raw(0);
  int qc = constraint_arg(self, a.raw(1), ElementKind::QConstr);
  PMRmodel* model = model_pointer(self);
  int lnz = 0, qnz = 0;
  check_model_call(PMRgetqconstr(model, qc, &lnz, nullptr, nullptr, &qnz, nullptr, nullptr, nullptr), self);
  // qcol takes its length from qrow, declared just before it in the same statement, so the order
  // of the declarators matters.
  std::vector<int> lind(lnz > 0 ? lnz : 0), qrow(qnz > 0 ? qnz : 0), qcol(qrow.size());
  std::vector<double> lval(lind.size()), qval(qrow.size());
  check_model_call(PMRgetqconstr(model, qc, &lnz, lind.data(), lval.data(), &qnz, qrow.data(), qcol.data(),
                                 qval.data()),
                   self);
  if (lnz >= 0 && static_cast<size_t>(lnz) < lind.size()) {
    lind.resize(lnz);
    lval.resize(lnz);
  }
  // The three quadratic arrays are cut together because entry i is one term: qval[i] times the
  // variables at qrow[i] and qcol[i]. The linear part is trimmed on its own, as its count is
  // independent.
  if (qnz >= 0 && static_cast<size_t>(qnz) < qrow.size()) {
    qrow.resize(qnz);
    qcol.resize(qnz);
    qval.resize(qnz);
  }
  // Linear terms first, then the quadratic ones, each in library order.
  py::object lvars, lcoeffs, vars1, qcoeffs, vars2, unused;
  handles_and_values(self, ElementKind::Var, lind, lval, lvars, lcoeffs);
  handles_and_values(self, ElementKind::Var, qrow, qval, vars1, qcoeffs);
  // The helper always makes a pair of lists, so the second variable of each term comes with a
  // repeated list of coefficients, which is dropped.
  handles_and_values(self, ElementKind::Var, qcol, qval, vars2, unused);
  py::object linear = lin::make(lcoeffs.ptr(), lvars.ptr());
  py::object result = quad::make(linear.ptr());
  // The three lists run in step: qrow (0, 0), qcol (0, 1) and qval (2, 3) add 2 times variable 0
  // squared and 3 times variable 0 times variable 1. The call is made for its effect on result;
  // checked only turns a failure into an exception.
  checked(PyObject_CallMethodObjArgs(result.ptr(), RV_STR("addTerms"), qcoeffs.ptr(), vars1.ptr(), vars2.ptr(),
                                     nullptr));
  return result;
}

}  // namespace
}  // namespace rv
