// Model.setPWLObj and Model.getPWLObj: the piecewise-linear objective of
// one variable, kept by the library as its breakpoints.
#include "core/handles.h"
#include "model/building/build_support.h"
#include "model/building/element_args.h"
#include "model/general_constraints/genconstr_args.h"
#include "module/registry.h"

#include <pelmora_c.h>

#include <algorithm>

namespace rv {
namespace {

const char* const kDoc_setPWLObj =
    "\n"
    "    ROUTINE:\n"
    "      setPWLObj(var, x, y)\n"
    "\n"
    "    PURPOSE:\n"
    "      Set a piecewise-linear objective function for a variable: the\n"
    "      function through the points (x[i], y[i]), in the order given.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      var (Var): The variable\n"
    "      x (list of float): Values of the variable at the breakpoints\n"
    "      y (list of float): Objective values at the breakpoints; as many as x\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.setPWLObj(v, [1, 2, 3], [1, 2, 4])\n"
    "    ";

const char* const kDoc_getPWLObj =
    "\n"
    "    ROUTINE:\n"
    "      getPWLObj(var)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the piecewise-linear objective function of a variable.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      var (Var): The variable\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A list of (x, y) tuples, the breakpoints of the function (an empty\n"
    "      list when the variable has none).\n"
    "\n"
    "    EXAMPLE:\n"
    "      points = model.getPWLObj(v)\n"
    "    ";

void require_var(PyObject* var) {
  // The test accepts instances of subclasses of Var as well. It comes before the handle's index is
  // read, which only makes sense for a variable.
  if (!is_handle_instance(var, ElementKind::Var)) throw PelmoraException(-1, "First argument must be a Var");
}

RV_MEMBER(model_setPWLObj, "Model.setPWLObj", "(self, var, x, y)", kDoc_setPWLObj) {
  PyObject *self = a.raw(0), *var = a.raw(1), *x = a.raw(2), *y = a.raw(3);
  live_model(self);
  require_var(var);
  // Any index goes to the library, which refuses those it has no variable
  // for; only a variable of another model would name one of this model's.
  py::object cmodel = get_field(self, ModelField::cmodel);
  if (!same_model(var, cmodel.ptr())) raise_not_in_model("Variable not in model");
  Py_ssize_t n = sequence_length(x);
  // The loop below takes its bound from x alone, so equal lengths are what keep the reads of y
  // within range.
  if (n != sequence_length(y)) throw PelmoraException(-1, "Arguments x and y must have the same length");
  std::vector<double> px(static_cast<size_t>(n)), py_(px.size());
  // Points are copied in the order given, without sorting: x = [1, 2, 3] and y = [1, 2, 4] give
  // (1, 1), (2, 2), (3, 4). Any value that is not a number raises before the library is called.
  for (Py_ssize_t i = 0; i < n; ++i) {
    px[i] = float_value(item_at(x, i).ptr());
    py_[i] = float_value(item_at(y, i).ptr());
  }
  int col = handle_cindex(var);
  check_model_call(PMRsetpwlobj(live_model(self), col, static_cast<int>(n), px.data(), py_.data()), self);
  return py::none();
}

RV_MEMBER(model_getPWLObj, "Model.getPWLObj", "(self, var)", kDoc_getPWLObj) {
  PyObject *self = a.raw(0), *var = a.raw(1);
  PMRmodel* model = live_model(self);
  require_var(var);
  // The live count comes from the handle lists, built here when a model
  // adopted from the library has none yet.
  setup_lists(self);
  int col = handle_cindex(var);
  // The index is held against the live count, so a variable that was added but not yet taken in by
  // an update is refused.
  require_in_model(self, var, col, get_long_field(self, ModelField::livevars), "Variable not in model");
  int n = 0;
  // With null arrays the call only reports the number of breakpoints, which sizes the buffers for
  // the second call.
  check_model_call(PMRgetpwlobj(model, col, &n, nullptr, nullptr), self);
  // A count of zero or less gives empty buffers, and the method then ends with an empty list.
  std::vector<double> px(n > 0 ? static_cast<size_t>(n) : 0), py_(px.size());
  check_model_call(PMRgetpwlobj(model, col, &n, px.data(), py_.data()), self);
  // The second call writes n again, so the smaller of buffer size and reported count is used; a
  // negative n counts as zero.
  size_t count = std::min(px.size(), static_cast<size_t>(std::max(n, 0)));
  py::object points = checked(PyList_New(static_cast<Py_ssize_t>(count)));
  // PyList_SET_ITEM takes over the reference, hence the release of each new tuple. The list was
  // created at its final length, so every slot has to be filled.
  for (size_t i = 0; i < count; ++i)
    PyList_SET_ITEM(points.ptr(), i, checked(Py_BuildValue("(dd)", px[i], py_[i])).release().ptr());
  return points;
}

}  // namespace
}  // namespace rv
