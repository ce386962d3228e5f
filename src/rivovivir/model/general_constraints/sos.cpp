// Model.addSOS: one special ordered set over variables with weights.
#include "core/handles.h"
#include "model/building/element_args.h"
#include "model/general_constraints/genconstr_args.h"
#include "module/registry.h"

#include <pelmora_c.h>

namespace rv {
namespace {

// Checks that weights and variables match in number, converts them into two parallel arrays and
// adds one set through add_pending_element. All conversions happen before the library is called,
// so a bad member or weight adds nothing.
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

RV_MEMBER(model_addSOS, "Model.addSOS", "(self, type, vars, wts=None)", kDoc_addSOS) {
  PyObject *self = a.raw(0), *type = a.raw(1), *vars = a.raw(2), *wts = a.raw(3);
  setup_lists(self);
  Py_ssize_t n = sequence_length(vars);
  // The length is asked for only when weights were given; None selects the default weights in the
  // loop.
  if (wts != Py_None && sequence_length(wts) != n)
    throw PelmoraException(0, "Length of weight list differs from length of variable list");
  std::vector<int> ind(static_cast<size_t>(n));
  std::vector<double> weight(ind.size());
  int sostype = whole_c_int(type);
  for (Py_ssize_t i = 0; i < n; ++i) {
    py::object var = item_at(vars, i);
    ind[i] = variable_arg(self, var.ptr());
    // Without weights, three members get 1.0, 2.0 and 3.0, so the list order becomes the order of
    // the set.
    weight[i] = wts == Py_None ? static_cast<double>(i + 1) : float_value(item_at(wts, i).ptr());
  }
  // The library call takes arrays describing several sets; for a single one, the type and the
  // start offset 0 are passed by address as arrays of length one.
  int begin = 0, count = static_cast<int>(n);
  return add_pending_element(self, ElementKind::SOS, [&](PMRmodel* m) {
    return PMRaddsos(m, 1, count, &sostype, &begin, ind.data(), weight.data());
  });
}

}  // namespace
}  // namespace rv
