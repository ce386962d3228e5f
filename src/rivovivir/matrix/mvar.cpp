// MVar: an n-dimensional array of variable handles.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

const char* const kMVarDoc =
    "\n"
    "    Matrix variable handle, acting as an array of Var objects.\n"
    "    Objects of the class come from Model.addMVar() or MVar.fromlist().\n"
    "\n"
    "    Many concepts, properties and methods of the MVar class mirror\n"
    "    their equivalents in the ndarray class of NumPy.  For concepts such\n"
    "    as shape, dimensions and broadcasting, please refer to the NumPy\n"
    "    documentation.\n"
    "    ";

const ClassDef kMVarClass{
    "MVar",
    nullptr,
    {"object"},
    kMVarDoc,
    {
        {Binding::Value, "__array_priority__", "100"},
        {Binding::Method, "__init__"},
        {Binding::Method, "__dir__"},
        {Binding::Method, "__repr__"},
        {Binding::Method, "copy"},
        {Binding::Method, "tolist"},
        {Binding::Static, "fromlist"},
        {Binding::Static, "fromvar"},
        {Binding::Method, "transpose"},
        {Binding::Property, "T"},
        {Binding::Method, "reshape"},
        {Binding::Method, "__getitem__"},
        {Binding::Method, "item"},
        {Binding::Property, "_typename"},
        {Binding::Property, "_typeenum"},
        {Binding::Method, "__getattr__"},
        {Binding::Method, "__setattr__"},
        {Binding::Method, "__mul__"},
        {Binding::Method, "__pow__"},
        {Binding::Method, "__matmul__"},
        {Binding::Method, "__add__"},
        {Binding::Method, "__radd__"},
        {Binding::Method, "__sub__"},
        {Binding::Method, "__rsub__"},
        {Binding::Method, "__rmul__"},
        {Binding::Method, "__rmatmul__"},
        {Binding::Method, "__neg__"},
        {Binding::Method, "__pos__"},
        {Binding::Method, "__truediv__"},
        {Binding::Method, "_squeeze"},
        {Binding::Method, "_toexpr"},
        {Binding::Method, "_idxarr"},
        {Binding::Method, "sum"},
        {Binding::Method, "diagonal"},
        {Binding::Method, "_indexed_data"},
        {Binding::Method, "getAttr"},
        {Binding::Method, "setAttr"},
        {Binding::Method, "prefetchAttr"},
        {Binding::Property, "shape"},
        {Binding::Property, "ndim"},
        {Binding::Property, "size"},
        {Binding::Method, "__le__"},
        {Binding::Method, "__ge__"},
        {Binding::Method, "__eq__"},
        {Binding::Method, "__ne__"},
    },
};
const ClassRegistration kRegistration(kMVarClass);

const char* const kDoc_copy =
    "\n"
    "        ROUTINE:\n"
    "          copy()\n"
    "\n"
    "        PURPOSE:\n"
    "          Create a copy of this MVar.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          None.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          A new MVar holding the same Var objects in an array of its own.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar(3)\n"
    "          y = x.copy()\n"
    "        ";

const char* const kDoc_tolist =
    "\n"
    "        ROUTINE:\n"
    "          tolist()\n"
    "\n"
    "        PURPOSE:\n"
    "          Return the variables of this MVar as a list of Var objects.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          None.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          Nested lists of Var objects, nested as deep as this MVar has\n"
    "          dimensions; for a 0-D MVar the Var object itself.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar((2, 2))\n"
    "          varlist = x.tolist()\n"
    "          # varlist is [[x00, x01], [x10, x11]] with Var objects\n"
    "        ";

const char* const kDoc_fromlist =
    "\n"
    "        ROUTINE:\n"
    "          fromlist(varlist)\n"
    "\n"
    "        PURPOSE:\n"
    "          Create an MVar from a list of Var objects.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          varlist (list of Var): The variables.  A list of lists gives\n"
    "            a two-dimensional MVar, and so on.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          An MVar object holding the given variables.\n"
    "\n"
    "        EXAMPLE:\n"
    "          v = [model.addVar() for i in range(4)]\n"
    "          x = pm.MVar.fromlist(v)\n"
    "          y = pm.MVar.fromlist([[v[0], v[1]], [v[2], v[3]]])\n"
    "\n"
    "        NOTES:\n"
    "          Raises a ValueError when an element of the list is not a Var\n"
    "          object.\n"
    "        ";

const char* const kDoc_fromvar =
    "\n"
    "        ROUTINE:\n"
    "          fromvar(var)\n"
    "\n"
    "        PURPOSE:\n"
    "          Create a 0-D MVar holding a single variable.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          var (Var): The variable.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          An MVar object of shape () holding the variable.\n"
    "\n"
    "        EXAMPLE:\n"
    "          v = model.addVar()\n"
    "          x = pm.MVar.fromvar(v)\n"
    "        ";

const char* const kDoc_transpose =
    "\n"
    "        ROUTINE:\n"
    "          transpose()\n"
    "\n"
    "        PURPOSE:\n"
    "          Create a transposed copy of this MVar: the same variables with\n"
    "          the order of the axes reversed.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          None.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          A new MVar holding the transposed variables.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar((2, 3))\n"
    "          y = x.transpose()  # y.shape is (3, 2)\n"
    "\n"
    "        NOTES:\n"
    "          A one-dimensional or 0-D MVar gives a copy of the same shape,\n"
    "          as in NumPy.  The property T gives the same result.\n"
    "        ";

const char* const kDoc_T =
    "\n"
    "        PROPERTY:\n"
    "          T\n"
    "\n"
    "        PURPOSE:\n"
    "          The transposed version of this MVar, the same as transpose().\n"
    "\n"
    "        RETURN VALUE:\n"
    "          A new MVar holding the variables with the order of the axes\n"
    "          reversed.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar((4, 1))\n"
    "          print(x.T.shape)  # (1, 4)\n"
    "        ";

const char* const kDoc_reshape =
    "\n"
    "        ROUTINE:\n"
    "          reshape(shape, order='C')\n"
    "\n"
    "        PURPOSE:\n"
    "          Create an MVar with the same variables arranged in a new shape.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          shape (int, or tuple of ints): The new shape; the extents may\n"
    "            also be given as separate arguments.  One extent may be -1:\n"
    "            it is then inferred from the size and the other extents.\n"
    "          order (string, keyword only): 'C' (the default) reads and places\n"
    "            the variables in row-major order, 'F' in column-major order.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          A new MVar of the requested shape.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar((2, 3))\n"
    "          y = x.reshape(3, 2)\n"
    "          z = x.reshape((6,))\n"
    "          w = x.reshape(-1, order='F')\n"
    "\n"
    "        NOTES:\n"
    "          The new shape must hold as many elements as this MVar; NumPy\n"
    "          raises a ValueError otherwise.\n"
    "        ";

const char* const kDoc_item =
    "\n"
    "        ROUTINE:\n"
    "          item()\n"
    "\n"
    "        PURPOSE:\n"
    "          For an MVar of size 1, return the Var object that it holds.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          None.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          The Var object held by this MVar.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar((2, 2))\n"
    "          x[0, 1]         # a 0-D MVar holding one Var object\n"
    "          x[0, 1].item()  # the Var object itself\n"
    "\n"
    "        NOTES:\n"
    "          Raises a ValueError for an MVar whose size is not 1.\n"
    "        ";

const char* const kDoc_sum =
    "\n"
    "        ROUTINE:\n"
    "          sum(axis=None)\n"
    "\n"
    "        PURPOSE:\n"
    "          Sum the variables of this MVar.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          axis (int, or tuple of ints, optional): The axis or axes to sum\n"
    "            along.  None (the default) sums along all axes.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          An MLinExpr holding the sums; its shape is the shape of this\n"
    "          MVar without the summed axes.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar((2, 3))\n"
    "          s0 = x.sum(axis=0)  # shape (3,)\n"
    "          s1 = x.sum(axis=1)  # shape (2,)\n"
    "          total = x.sum()     # shape ()\n"
    "\n"
    "        NOTES:\n"
    "          An axis beyond the dimensions of this MVar raises a\n"
    "          PelmoraError.\n"
    "        ";

const char* const kDoc_diagonal =
    "\n"
    "        ROUTINE:\n"
    "          diagonal(offset=0, axis1=0, axis2=1)\n"
    "\n"
    "        PURPOSE:\n"
    "          Take a diagonal of this MVar.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          offset (int, optional): Offset of the diagonal from the main\n"
    "            diagonal: positive above it, negative below it (default 0).\n"
    "          axis1 (int, optional): First axis of the two-dimensional\n"
    "            sub-arrays whose diagonal is taken (default 0).\n"
    "          axis2 (int, optional): Second axis of these sub-arrays\n"
    "            (default 1).\n"
    "\n"
    "        RETURN VALUE:\n"
    "          A new MVar holding the variables on the diagonal.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar((3, 3))\n"
    "          d = x.diagonal()               # x[0, 0], x[1, 1], x[2, 2]\n"
    "          u = x.diagonal(1)              # the diagonal above the main one\n"
    "          a = x[:, ::-1].diagonal()      # the anti-diagonal\n"
    "\n"
    "        NOTES:\n"
    "          The MVar needs at least two dimensions.  With more than two,\n"
    "          the axes axis1 and axis2 are removed and the diagonal becomes\n"
    "          the last axis, as in NumPy.\n"
    "        ";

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

const char* const kDoc_shape =
    "The shape of this MVar, as a tuple of ints";

const char* const kDoc_ndim =
    "The number of dimensions of this MVar";

const char* const kDoc_size =
    "The number of variables in this MVar";

RV_MEMBER(mvar_dunder_init, "MVar.__init__", "(self, arr)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__init__");
}

RV_MEMBER(mvar_dunder_dir, "MVar.__dir__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__dir__");
}

RV_MEMBER(mvar_dunder_repr, "MVar.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__repr__");
}

RV_MEMBER(mvar_copy, "MVar.copy", "(self)", kDoc_copy) {
  raise(PyExc_NotImplementedError, "MVar.copy");
}

RV_MEMBER(mvar_tolist, "MVar.tolist", "(self)", kDoc_tolist) {
  raise(PyExc_NotImplementedError, "MVar.tolist");
}

RV_MEMBER(mvar_fromlist, "MVar.fromlist", "(varlist)", kDoc_fromlist) {
  raise(PyExc_NotImplementedError, "MVar.fromlist");
}

RV_MEMBER(mvar_fromvar, "MVar.fromvar", "(var)", kDoc_fromvar) {
  raise(PyExc_NotImplementedError, "MVar.fromvar");
}

RV_MEMBER(mvar_transpose, "MVar.transpose", "(self)", kDoc_transpose) {
  raise(PyExc_NotImplementedError, "MVar.transpose");
}

RV_MEMBER(mvar_T, "MVar.T", "(self)", kDoc_T) {
  raise(PyExc_NotImplementedError, "MVar.T");
}

RV_MEMBER(mvar_reshape, "MVar.reshape", "(self, *shape, order='C')", kDoc_reshape) {
  raise(PyExc_NotImplementedError, "MVar.reshape");
}

RV_MEMBER(mvar_dunder_getitem, "MVar.__getitem__", "(self, obj)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__getitem__");
}

RV_MEMBER(mvar_item, "MVar.item", "(self)", kDoc_item) {
  raise(PyExc_NotImplementedError, "MVar.item");
}

RV_MEMBER(mvar_internal_typename, "MVar._typename", "(self)", nullptr) {
  return py::str("MVar");
}

RV_MEMBER(mvar_internal_typeenum, "MVar._typeenum", "(self)", nullptr) {
  return py::int_(1);
}

RV_MEMBER(mvar_dunder_getattr, "MVar.__getattr__", "(self, name)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__getattr__");
}

RV_MEMBER(mvar_dunder_setattr, "MVar.__setattr__", "(self, name, value)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__setattr__");
}

RV_MEMBER(mvar_dunder_mul, "MVar.__mul__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__mul__");
}

RV_MEMBER(mvar_dunder_pow, "MVar.__pow__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__pow__");
}

RV_MEMBER(mvar_dunder_matmul, "MVar.__matmul__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__matmul__");
}

RV_MEMBER(mvar_dunder_add, "MVar.__add__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__add__");
}

RV_MEMBER(mvar_dunder_radd, "MVar.__radd__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__radd__");
}

RV_MEMBER(mvar_dunder_sub, "MVar.__sub__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__sub__");
}

RV_MEMBER(mvar_dunder_rsub, "MVar.__rsub__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__rsub__");
}

RV_MEMBER(mvar_dunder_rmul, "MVar.__rmul__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__rmul__");
}

RV_MEMBER(mvar_dunder_rmatmul, "MVar.__rmatmul__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__rmatmul__");
}

RV_MEMBER(mvar_dunder_neg, "MVar.__neg__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__neg__");
}

RV_MEMBER(mvar_dunder_pos, "MVar.__pos__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__pos__");
}

RV_MEMBER(mvar_dunder_truediv, "MVar.__truediv__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__truediv__");
}

RV_MEMBER(mvar_internal_squeeze, "MVar._squeeze", "(self, axis=None)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar._squeeze");
}

RV_MEMBER(mvar_internal_toexpr, "MVar._toexpr", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar._toexpr");
}

RV_MEMBER(mvar_internal_idxarr, "MVar._idxarr", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar._idxarr");
}

RV_MEMBER(mvar_sum, "MVar.sum", "(self, axis=None)", kDoc_sum) {
  raise(PyExc_NotImplementedError, "MVar.sum");
}

RV_MEMBER(mvar_diagonal, "MVar.diagonal", "(self, offset=0, axis1=0, axis2=1)", kDoc_diagonal) {
  raise(PyExc_NotImplementedError, "MVar.diagonal");
}

RV_MEMBER(mvar_internal_indexed_data, "MVar._indexed_data", "(self, a, dtype)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar._indexed_data");
}

RV_MEMBER(mvar_getAttr, "MVar.getAttr", "(self, attrname)", kDoc_getAttr) {
  raise(PyExc_NotImplementedError, "MVar.getAttr");
}

RV_MEMBER(mvar_setAttr, "MVar.setAttr", "(self, attrname, value)", kDoc_setAttr) {
  raise(PyExc_NotImplementedError, "MVar.setAttr");
}

RV_MEMBER(mvar_prefetchAttr, "MVar.prefetchAttr", "(self, attrname)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.prefetchAttr");
}

RV_MEMBER(mvar_shape, "MVar.shape", "(self)", kDoc_shape) {
  raise(PyExc_NotImplementedError, "MVar.shape");
}

RV_MEMBER(mvar_ndim, "MVar.ndim", "(self)", kDoc_ndim) {
  raise(PyExc_NotImplementedError, "MVar.ndim");
}

RV_MEMBER(mvar_size, "MVar.size", "(self)", kDoc_size) {
  raise(PyExc_NotImplementedError, "MVar.size");
}

RV_MEMBER(mvar_dunder_le, "MVar.__le__", "(self, rhs)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__le__");
}

RV_MEMBER(mvar_dunder_ge, "MVar.__ge__", "(self, rhs)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__ge__");
}

RV_MEMBER(mvar_dunder_eq, "MVar.__eq__", "(self, rhs)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__eq__");
}

RV_MEMBER(mvar_dunder_ne, "MVar.__ne__", "(self, rhs)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__ne__");
}

}  // namespace
}  // namespace rv
