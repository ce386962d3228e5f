// MConstr: an n-dimensional array of linear constraint handles.
#include "matrix/attr_arrays.h"
#include "matrix/constr_array.h"
#include "module/registry.h"

namespace rv {
namespace {

// Laid out as a Python docstring: the first line has no margin and the later ones carry four
// spaces. inspect.getdoc() removes the margin the later lines share, so a new line with fewer
// spaces would leave the others indented in help().
const char* const kMConstrDoc =
    "Matrix constraint handle, acting as an array of Constr objects.\n"
    "    Objects of this class are usually not created directly; they are the\n"
    "    result of Model.addConstr() when given a comparison with an MLinExpr.\n"
    "    ";

const ClassDef kMConstrClass{
    "MConstr",
    nullptr,
    {"object"},
    kMConstrDoc,
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "__dir__"},
        {Binding::Method, "__repr__"},
        {Binding::Method, "__getitem__"},
        {Binding::Method, "__getattr__"},
        {Binding::Method, "__setattr__"},
        {Binding::Method, "item"},
        {Binding::Method, "_idxarr"},
        {Binding::Method, "_numrows"},
        {Binding::Method, "tolist"},
        {Binding::ClassMethod, "_fromlist"},
        {Binding::Method, "getAttr"},
        {Binding::Method, "setAttr"},
        {Binding::Method, "prefetchAttr"},
        {Binding::Property, "shape"},
        {Binding::Property, "size"},
        {Binding::Property, "ndim"},
        {Binding::Property, "_typename"},
        {Binding::Property, "_typeenum"},
    },
};
// The constructor does the work, during static initialisation. Statics of one source file are
// initialised in the order of their definitions, so the table must stay above this line.
const ClassRegistration kRegistration(kMConstrClass);

// The eight-space margin belongs to the text, as for a docstring inside a method body; the other
// multi-line method texts keep to the same margin.
const char* const kDoc_tolist =
    "\n"
    "        ROUTINE:\n"
    "          tolist()\n"
    "\n"
    "        PURPOSE:\n"
    "          Return the constraints of this matrix constraint as a list of\n"
    "          Constr objects.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          None.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          Nested lists of Constr objects, nested as deep as this matrix\n"
    "          constraint has dimensions; for a 0-D matrix constraint the\n"
    "          Constr object itself.\n"
    "\n"
    "        EXAMPLE:\n"
    "          A = numpy.full((2, 3), 1.0)\n"
    "          x = model.addMVar(3)\n"
    "          c = model.addConstr(A @ x <= 1)\n"
    "          constrs = c.tolist()\n"
    "        ";

const char* const kDoc_getAttr =
    "\n"
    "        ROUTINE:\n"
    "          getAttr(attrname)\n"
    "\n"
    "        PURPOSE:\n"
    "          Query the value of a linear constraint attribute for all\n"
    "          constraints of this matrix constraint.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          attrname (string): Name of the attribute.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          A NumPy ndarray of the shape of this matrix constraint holding\n"
    "          the values.\n"
    "\n"
    "        EXAMPLE:\n"
    "          A = numpy.full((2, 3), 1.0)\n"
    "          x = model.addMVar(3)\n"
    "          c = model.addConstr(A @ x <= 1)\n"
    "          model.optimize()\n"
    "          print(c.getAttr(\"Slack\"))\n"
    "          print(c.Slack)\n"
    "\n"
    "        NOTES:\n"
    "          Reading c.Slack is a shorter form of the same query.  Only\n"
    "          linear constraint attributes can be queried; any other name\n"
    "          raises an AttributeError.\n"
    "        ";

const char* const kDoc_setAttr =
    "\n"
    "        ROUTINE:\n"
    "          setAttr(attrname, value)\n"
    "\n"
    "        PURPOSE:\n"
    "          Set the value of a linear constraint attribute for all\n"
    "          constraints of this matrix constraint.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          attrname (string): Name of the attribute.\n"
    "          value (scalar, string, ndarray or list): The new value.  A\n"
    "            scalar, a string, or an ndarray or list holding one element is\n"
    "            set for every constraint.  Otherwise an ndarray must have the\n"
    "            shape of this object, and a list is accepted only for a\n"
    "            one-dimensional object of the same length.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          None.\n"
    "\n"
    "        EXAMPLE:\n"
    "          A = numpy.full((2, 3), 1.0)\n"
    "          x = model.addMVar(3)\n"
    "          c = model.addConstr(A @ x <= 1)\n"
    "          c.setAttr(\"RHS\", 2.0)\n"
    "          c.RHS = 3.0\n"
    "\n"
    "        NOTES:\n"
    "          Assigning c.RHS is a shorter form of the same call.  A value of\n"
    "          a wrong shape raises an AttributeError.  The change shows only\n"
    "          after the next call of Model.update() or Model.optimize().\n"
    "        ";

const char* const kDoc_shape =
    "The shape of this matrix constraint, as a tuple of ints";

const char* const kDoc_size =
    "The number of constraints in this matrix constraint:\n"
    "        the product of the extents of its shape";

const char* const kDoc_ndim =
    "The number of dimensions of this matrix constraint";

// Hands the object and the given constraints to the shared constraint-array code. The result has
// to be None, since Python raises a TypeError when __init__ returns anything else.
RV_MEMBER(mconstr_dunder_init, "MConstr.__init__", "(self, constrarr)", nullptr) {
  constr_array_init(a.raw(0), kMConstrArray, a.raw(1));
  return py::none();
}

// Two descriptors steer the shared helpers: kMConstrKind goes to the attribute functions and
// cell_array, kMConstrArray to the constr_array and cell_array_call or cell_array_attr functions.
// They are not interchangeable in these calls.
RV_MEMBER(mconstr_dunder_dir, "MConstr.__dir__", "(self)", nullptr) {
  return array_dir(a.raw(0), kMConstrKind);
}

RV_MEMBER(mconstr_dunder_repr, "MConstr.__repr__", "(self)", nullptr) {
  return constr_array_repr(a.raw(0), kMConstrArray);
}

// The index object is passed on as Python built it: c[0, 1] arrives as the one tuple (0, 1), and
// c[1:] as a slice.
RV_MEMBER(mconstr_dunder_getitem, "MConstr.__getitem__", "(self, obj)", nullptr) {
  return constr_array_getitem(a.raw(0), kMConstrArray, a.raw(1));
}

// Python calls this only after the normal lookup has failed, so names such as shape or tolist do
// not normally come here, while c.Slack does. A property that raises AttributeError also ends up
// here, which can hide the first error.
RV_MEMBER(mconstr_dunder_getattr, "MConstr.__getattr__", "(self, name)", nullptr) {
  return array_getattr(a.raw(0), kMConstrKind, a.raw(1));
}

// Unlike __getattr__, this runs for every assignment on the object, names that already exist
// included, so code that sets a field of the object through Python passes here too.
RV_MEMBER(mconstr_dunder_setattr, "MConstr.__setattr__", "(self, name, value)", nullptr) {
  array_setattr(a.raw(0), a.raw(1), a.raw(2));
  return py::none();
}

// Forwards to the cell array's own method of the same name, without arguments, so that method
// decides which sizes are accepted.
RV_MEMBER(mconstr_item, "MConstr.item", "(self)", nullptr) {
  return cell_array_call(a.raw(0), kMConstrArray, RV_STR("item"));
}

// Goes from the cells to their positions in two steps; the local keeps the array alive while
// position_array reads it. The element kind tells that function what sort of handle the cells
// hold.
RV_MEMBER(mconstr_internal_idxarr, "MConstr._idxarr", "(self)", nullptr) {
  py::object cells = cell_array(a.raw(0), kMConstrKind);
  return position_array(cells.ptr(), kMConstrKind.element);
}

RV_MEMBER(mconstr_internal_numrows, "MConstr._numrows", "(self)", nullptr) {
  return constr_array_count(a.raw(0), kMConstrArray);
}

// With A of shape (2, 3) and x of length 3, A @ x <= 1 has shape (2,), so the result is one flat
// list of two Constr objects.
RV_MEMBER(mconstr_tolist, "MConstr.tolist", "(self)", kDoc_tolist) {
  return cell_array_call(a.raw(0), kMConstrArray, RV_STR("tolist"));
}

// Bound as a class method: a.raw(0) is the class it was called on, not an instance, and goes along
// with the list.
RV_MEMBER(mconstr_internal_fromlist, "MConstr._fromlist", "(cls, constrlist)", nullptr) {
  return constr_array_fromlist(a.raw(0), kMConstrArray, a.raw(1));
}

RV_MEMBER(mconstr_getAttr, "MConstr.getAttr", "(self, attrname)", kDoc_getAttr) {
  return array_get_attr(a.raw(0), kMConstrKind, a.raw(1));
}

// Takes the attribute name as an argument and passes the kind on, where __setattr__ passes only
// the object, the name and the value.
RV_MEMBER(mconstr_setAttr, "MConstr.setAttr", "(self, attrname, value)", kDoc_setAttr) {
  array_set_attr(a.raw(0), kMConstrKind, a.raw(1), a.raw(2));
  return py::none();
}

// Gives back None and no values; they are read through getAttr or the attribute itself.
RV_MEMBER(mconstr_prefetchAttr, "MConstr.prefetchAttr", "(self, attrname)", nullptr) {
  array_prefetch_attr(a.raw(0), a.raw(1));
  return py::none();
}

// This and the next two properties ask the cell array on each read, so no second record of the
// dimensions has to be kept in step with it.
RV_MEMBER(mconstr_shape, "MConstr.shape", "(self)", kDoc_shape) {
  return cell_array_attr(a.raw(0), kMConstrArray, RV_STR("shape"));
}

// Shape (2, 3) gives 6; a 0-D object has the empty shape () and size 1, not 0.
RV_MEMBER(mconstr_size, "MConstr.size", "(self)", kDoc_size) {
  return cell_array_attr(a.raw(0), kMConstrArray, RV_STR("size"));
}

RV_MEMBER(mconstr_ndim, "MConstr.ndim", "(self)", kDoc_ndim) {
  return cell_array_attr(a.raw(0), kMConstrArray, RV_STR("ndim"));
}

RV_MEMBER(mconstr_internal_typename, "MConstr._typename", "(self)", nullptr) {
  return py::str("MConstr");
}

// A constant that depends on neither the shape nor the cells, like _typename above; code that
// compares it relies on the number staying as it is.
RV_MEMBER(mconstr_internal_typeenum, "MConstr._typeenum", "(self)", nullptr) {
  return py::int_(2);
}

}  // namespace
}  // namespace rv
