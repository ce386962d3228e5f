// Model.addVar: one variable, optionally with its coefficients in existing
// linear constraints, in one library call.
#include "core/extern.h"
#include "core/handles.h"
#include "expr/expr_support.h"
#include "model/building/build_support.h"
#include "model/building/row_terms.h"
#include "module/registry.h"

#include <memory>
#include <vector>

namespace rv {
namespace {

// Adds a single variable by turning all arguments into C values first, then reserving a handle in
// the model's list, then making one library call. A column is reduced to parallel arrays of
// constraint indexes and coefficients before that. Because conversions come before the
// reservation, a bad argument raises without touching the handle list, and a failing library call
// has its handle removed by the reservation's destructor.
const char* const kDoc_addVar =
    "\n"
    "    ROUTINE:\n"
    "      addVar(lb, ub, obj, vtype, name, column)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a variable to the model.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      lb (float): Lower bound (default is zero)\n"
    "      ub (float): Upper bound (default is PMR.INFINITY)\n"
    "      obj (float): Objective coefficient (default is zero)\n"
    "      vtype (string): Variable type (default is PMR.CONTINUOUS; the others\n"
    "        are PMR.BINARY, PMR.INTEGER, PMR.SEMICONT and PMR.SEMIINT)\n"
    "      name (string): Variable name (default is no name)\n"
    "      column (Column): Coefficients of the new variable in existing linear\n"
    "        constraints (default is none)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created Var object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      x = model.addVar(ub=10.0, name=\"x\")\n"
    "      b = model.addVar(vtype=PMR.BINARY, name=\"b\")\n"
    "      y = model.addVar(obj=2.0, column=pm.Column([1.0, 3.0], [c0, c1]))\n"
    "    ";

// A column's pairs as the library takes them; every constraint must be a
// numbered linear constraint of this model.
LinearTerms column_pairs(PyObject* model, PyObject* column) {
  LinearTerms pairs;
  // Runs before the size and the two lists are fetched, so that they are read in the state it
  // leaves behind.
  call_method(column, RV_STR("_normalize"));
  py::object size = call_method(column, RV_STR("size"));
  int n = to_c_int(size.ptr());
  // Keeps a negative size from becoming a huge unsigned count in resize().
  if (n < 0) n = 0;
  py::object constrs = checked(PyObject_GetAttr(column, RV_STR("_constrs")));
  py::object coeffs = checked(PyObject_GetAttr(column, RV_STR("_coeffs")));
  py::object cmodel = get_field(model, ModelField::cmodel);
  pairs.ind.resize(n);
  pairs.val.resize(n);
  for (int i = 0; i < n; ++i) {
    py::object constr = checked(PySequence_GetItem(constrs.ptr(), i));
    long index = element_index(constr.ptr(), ElementKind::Constr);
    // One constraint without a usable index, or one belonging to another model, refuses the whole
    // column before the library sees any of it.
    if (index < 0 || !same_model(constr.ptr(), cmodel.ptr())) raise_not_in_model("Constraint not in model");
    pairs.ind[i] = static_cast<int>(index);
    py::object coeff = checked(PySequence_GetItem(coeffs.ptr(), i));
    pairs.val[i] = float_value(coeff.ptr());
  }
  return pairs;
}

RV_MEMBER(model_addVar, "Model.addVar",
          "(self, lb=0.0, ub=1e+100, obj=0.0, vtype='C', name='', column=None)", kDoc_addVar) {
  PyObject* self = a.raw(0);
  setup_lists(self);
  LinearTerms pairs;
  bool with_column = a.raw(6) != Py_None;
  if (with_column) pairs = column_pairs(self, a.raw(6));
  // Only the first character counts, so "BINARY" and "B" both give 'B'; an empty text raises.
  char vtype = first_char_code(a.raw(4));
  int unnamed = PyObject_RichCompareBool(a.raw(5), RV_STR(""), Py_EQ);
  check(unnamed);
  // Declared at this level so that the text outlives the library call that reads its pointer; it
  // stays null for an empty name, and the library then receives a null pointer.
  std::unique_ptr<LibraryText> name;
  if (!unnamed) name = std::make_unique<LibraryText>(a.raw(5));
  py::object cmodel = get_field(self, ModelField::cmodel);
  double obj = float_value(a.raw(3));
  double lb = float_value(a.raw(1));
  double ub = float_value(a.raw(2));
  // Placed after the last conversion, since those can run Python code and raise.
  HandleReservation handle(self, ElementKind::Var, numbers_at_once(self));
  int rc = PMRaddvar(model_of_handle(cmodel.ptr()), pairs.count(), with_column ? pairs.ind.data() : nullptr,
                     with_column ? pairs.val.data() : nullptr, obj, lb, ub, vtype,
                     name ? name->c_str() : nullptr);
  // Throws on a nonzero code before keep() is reached, which lets the destructor take the handle
  // out again.
  check_model_call(rc, self);
  return handle.keep();
}

}  // namespace
}  // namespace rv
