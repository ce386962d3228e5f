// MVar attribute arrays: one variable attribute of every cell at once.
#include "matrix/attr_arrays.h"

namespace rv {
namespace {

const char* const kDoc_getAttr =
    "\n"
    "        ROUTINE:\n"
    "          getAttr(attrname)\n"
    "\n"
    "        PURPOSE:\n"
    "          Query the value of a variable attribute for all variables of\n"
    "          this MVar.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          attrname (string): Name of the attribute.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          A NumPy ndarray of the shape of this MVar holding the values.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar((2, 3))\n"
    "          model.optimize()\n"
    "          print(x.getAttr(\"X\"))\n"
    "          print(x.X)\n"
    "\n"
    "        NOTES:\n"
    "          Reading x.X is a shorter form of the same query.  Only\n"
    "          attributes of variables can be queried; any other name raises\n"
    "          an AttributeError.\n"
    "        ";

const char* const kDoc_setAttr =
    "\n"
    "        ROUTINE:\n"
    "          setAttr(attrname, value)\n"
    "\n"
    "        PURPOSE:\n"
    "          Set the value of a variable attribute for all variables of\n"
    "          this MVar.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          attrname (string): Name of the attribute.\n"
    "          value (scalar, string, ndarray or list): The new value.  A\n"
    "            scalar, a string, or an ndarray or list holding one element is\n"
    "            set for every variable.  Otherwise an ndarray must have the\n"
    "            shape of this object, and a list is accepted only for a\n"
    "            one-dimensional object of the same length.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          None.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar((2, 3))\n"
    "          x.setAttr(\"UB\", 10.0)\n"
    "          x.setAttr(\"LB\", numpy.full((2, 3), -1.0))\n"
    "          x.UB = 5.0\n"
    "\n"
    "        NOTES:\n"
    "          Assigning x.UB is a shorter form of the same call.  A value of\n"
    "          a wrong shape raises an AttributeError.  The change shows only\n"
    "          after the next call of Model.update() or Model.optimize().\n"
    "        ";

// The name goes on unexamined: array_get_attr does the lookup for the whole array, with kMVarKind
// telling it what sort of cells it has. The function must keep the name of the getAttr row in
// kMVarClass, which binds it as a method, so argument 0 is self and argument 1 the attribute name.
RV_MEMBER(mvar_getAttr, "MVar.getAttr", "(self, attrname)", kDoc_getAttr) {
  return array_get_attr(a.raw(0), kMVarKind, a.raw(1));
}

// Neither name nor value is tested here, so the shape rules in the docstring have to be kept by
// array_set_attr. By those rules, an MVar of shape (2, 3) takes 10.0 for all six variables or an
// ndarray of shape (2, 3), but not a flat list of six numbers.
RV_MEMBER(mvar_setAttr, "MVar.setAttr", "(self, attrname, value)", kDoc_setAttr) {
  array_set_attr(a.raw(0), kMVarKind, a.raw(1), a.raw(2));
  return py::none();
}

// Takes no kind argument, unlike the two calls above, and hands back no values: the Python caller
// gets None, or the exception if the call fails.
RV_MEMBER(mvar_prefetchAttr, "MVar.prefetchAttr", "(self, attrname)", nullptr) {
  array_prefetch_attr(a.raw(0), a.raw(1));
  return py::none();
}

}  // namespace
}  // namespace rv
