// MQConstr: an n-dimensional array of quadratic constraint handles.
#include "matrix/attr_arrays.h"
#include "matrix/constr_array.h"
#include "module/registry.h"

namespace rv {
namespace {

// Binds the Python class MQConstr to array code shared with other handle classes. A static table
// names the members and is registered when the library loads; the bodies below then forward their
// arguments together with one of two descriptors. kMQConstrKind goes with the attribute access and
// the raw cells, kMQConstrArray with construction, indexing, text and the calls passed on to the
// cell array. The members keep no state of their own, so a change of behaviour usually belongs in
// the shared helpers, while a change of name or signature belongs here.
const char* const kMQConstrDoc =
    "Matrix quadratic constraint handle, acting as an array of QConstr objects.\n"
    "    Objects of this class are usually not created directly; they are the\n"
    "    result of Model.addConstr() when given a comparison with an MQuadExpr.\n"
    "    ";

// Each name listed here has an RV_MEMBER body below under the key "MQConstr.<name>", so the two
// must be renamed together. The binding decides what the body finds in a.raw(0): the instance for
// a method or property, the class for a class method such as _fromlist.
const ClassDef kMQConstrClass{
    "MQConstr",
    nullptr,
    {"object"},
    kMQConstrDoc,
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "__dir__"},
        {Binding::Method, "__repr__"},
        {Binding::Method, "__getitem__"},
        {Binding::Method, "__getattr__"},
        {Binding::Method, "__setattr__"},
        {Binding::Method, "item"},
        {Binding::Method, "_idxarr"},
        {Binding::Method, "_numqconstrs"},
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
// The constructor runs during static initialization. It has to stand after kMQConstrClass, because
// objects of one source file are initialized in the order of their definitions and the table must
// be complete when it is handed over.
const ClassRegistration kRegistration(kMQConstrClass);

// Docstrings reach Python as the last argument of RV_MEMBER, so the indentation inside the text is
// part of what help() shows. Members without a docstring pass nullptr there.
const char* const kDoc_tolist =
    "\n"
    "        ROUTINE:\n"
    "          tolist()\n"
    "\n"
    "        PURPOSE:\n"
    "          Return the quadratic constraints of this matrix quadratic\n"
    "          constraint as a list of QConstr objects.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          None.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          Nested lists of QConstr objects, nested as deep as this matrix\n"
    "          quadratic constraint has dimensions; for a 0-D matrix quadratic\n"
    "          constraint the QConstr object itself.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar(3)\n"
    "          c = model.addConstr(x * x <= 1)\n"
    "          constrs = c.tolist()\n"
    "        ";

const char* const kDoc_getAttr =
    "\n"
    "        ROUTINE:\n"
    "          getAttr(attrname)\n"
    "\n"
    "        PURPOSE:\n"
    "          Query the value of a quadratic constraint attribute for all\n"
    "          quadratic constraints of this matrix quadratic constraint.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          attrname (string): Name of the attribute.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          A NumPy ndarray of the shape of this matrix quadratic constraint\n"
    "          holding the values.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar(3)\n"
    "          c = model.addConstr(x * x <= 1)\n"
    "          model.optimize()\n"
    "          print(c.getAttr(\"QCSlack\"))\n"
    "          print(c.QCSlack)\n"
    "\n"
    "        NOTES:\n"
    "          Reading c.QCSlack is a shorter form of the same query.  Only\n"
    "          quadratic constraint attributes can be queried; any other name\n"
    "          raises an AttributeError.\n"
    "        ";

const char* const kDoc_setAttr =
    "\n"
    "        ROUTINE:\n"
    "          setAttr(attrname, value)\n"
    "\n"
    "        PURPOSE:\n"
    "          Set the value of a quadratic constraint attribute for all\n"
    "          quadratic constraints of this matrix quadratic constraint.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          attrname (string): Name of the attribute.\n"
    "          value (scalar, string, ndarray or list): The new value.  A\n"
    "            scalar, a string, or an ndarray or list holding one element is\n"
    "            set for every quadratic constraint.  Otherwise an ndarray must\n"
    "            have the shape of this object, and a list is accepted only for\n"
    "            a one-dimensional object of the same length.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          None.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar(3)\n"
    "          c = model.addConstr(x * x <= 1)\n"
    "          c.setAttr(\"QCRHS\", 2.0)\n"
    "          c.QCRHS = 3.0\n"
    "\n"
    "        NOTES:\n"
    "          Assigning c.QCRHS is a shorter form of the same call.  A value\n"
    "          of a wrong shape raises an AttributeError.  The change shows\n"
    "          only after the next call of Model.update() or Model.optimize().\n"
    "        ";

const char* const kDoc_shape =
    "The shape of this matrix quadratic constraint, as a tuple of ints";

const char* const kDoc_size =
    "The number of quadratic constraints in this matrix quadratic constraint:\n"
    "        the product of the extents of its shape";

const char* const kDoc_ndim =
    "The number of dimensions of this matrix quadratic constraint";

// Python requires __init__ to return None, hence the explicit value after the helper has done its
// work.
RV_MEMBER(mqconstr_dunder_init, "MQConstr.__init__", "(self, qconstrarr)", nullptr) {
  constr_array_init(a.raw(0), kMQConstrArray, a.raw(1));
  return py::none();
}

RV_MEMBER(mqconstr_dunder_dir, "MQConstr.__dir__", "(self)", nullptr) {
  return array_dir(a.raw(0), kMQConstrKind);
}

RV_MEMBER(mqconstr_dunder_repr, "MQConstr.__repr__", "(self)", nullptr) {
  return constr_array_repr(a.raw(0), kMQConstrArray);
}

RV_MEMBER(mqconstr_dunder_getitem, "MQConstr.__getitem__", "(self, obj)", nullptr) {
  return constr_array_getitem(a.raw(0), kMQConstrArray, a.raw(1));
}

// Python calls __getattr__ only after the normal lookup has failed. Methods and properties such as
// shape are therefore found first, and a name like QCSlack ends up here. A property that raises
// AttributeError also leads here, with the property's own name.
RV_MEMBER(mqconstr_dunder_getattr, "MQConstr.__getattr__", "(self, name)", nullptr) {
  return array_getattr(a.raw(0), kMQConstrKind, a.raw(1));
}

// Unlike __getattr__, this runs for every assignment on an instance, not only for unknown names.
// Setting an internal field by normal attribute assignment passes through here just as `c.QCRHS =
// 3.0` does.
RV_MEMBER(mqconstr_dunder_setattr, "MQConstr.__setattr__", "(self, name, value)", nullptr) {
  array_setattr(a.raw(0), a.raw(1), a.raw(2));
  return py::none();
}

// item and tolist share one helper and differ only in the method name they hand over.
RV_MEMBER(mqconstr_item, "MQConstr.item", "(self)", nullptr) {
  return cell_array_call(a.raw(0), kMQConstrArray, RV_STR("item"));
}

// The local `cells` owns the array while position_array works on the borrowed pointer; passing on
// a pointer without such an owner would risk a freed array.
RV_MEMBER(mqconstr_internal_idxarr, "MQConstr._idxarr", "(self)", nullptr) {
  py::object cells = cell_array(a.raw(0), kMQConstrKind);
  return position_array(cells.ptr(), kMQConstrKind.element);
}

RV_MEMBER(mqconstr_internal_numqconstrs, "MQConstr._numqconstrs", "(self)", nullptr) {
  return constr_array_count(a.raw(0), kMQConstrArray);
}

RV_MEMBER(mqconstr_tolist, "MQConstr.tolist", "(self)", kDoc_tolist) {
  return cell_array_call(a.raw(0), kMQConstrArray, RV_STR("tolist"));
}

// a.raw(0) is the class the call was made on, so a call through a subclass hands that subclass to
// the helper.
RV_MEMBER(mqconstr_internal_fromlist, "MQConstr._fromlist", "(cls, qconstrlist)", nullptr) {
  return constr_array_fromlist(a.raw(0), kMQConstrArray, a.raw(1));
}

// array_get_attr serves the explicit call and array_getattr the `c.QCSlack` syntax. The two names
// differ by one underscore only, as do array_set_attr and array_setattr, so take care when editing
// either pair.
RV_MEMBER(mqconstr_getAttr, "MQConstr.getAttr", "(self, attrname)", kDoc_getAttr) {
  return array_get_attr(a.raw(0), kMQConstrKind, a.raw(1));
}

RV_MEMBER(mqconstr_setAttr, "MQConstr.setAttr", "(self, attrname, value)", kDoc_setAttr) {
  array_set_attr(a.raw(0), kMQConstrKind, a.raw(1), a.raw(2));
  return py::none();
}

RV_MEMBER(mqconstr_prefetchAttr, "MQConstr.prefetchAttr", "(self, attrname)", nullptr) {
  array_prefetch_attr(a.raw(0), a.raw(1));
  return py::none();
}

// shape, size and ndim are looked up by name at each read instead of being stored here, so they
// cannot drift apart from each other. For a shape of (2, 3), size is 6 and ndim is 2.
RV_MEMBER(mqconstr_shape, "MQConstr.shape", "(self)", kDoc_shape) {
  return cell_array_attr(a.raw(0), kMQConstrArray, RV_STR("shape"));
}

RV_MEMBER(mqconstr_size, "MQConstr.size", "(self)", kDoc_size) {
  return cell_array_attr(a.raw(0), kMQConstrArray, RV_STR("size"));
}

RV_MEMBER(mqconstr_ndim, "MQConstr.ndim", "(self)", kDoc_ndim) {
  return cell_array_attr(a.raw(0), kMQConstrArray, RV_STR("ndim"));
}

// A fixed text, not the name of the instance's type: a subclass that does not override it reports
// "MQConstr" as well.
RV_MEMBER(mqconstr_internal_typename, "MQConstr._typename", "(self)", nullptr) {
  return py::str("MQConstr");
}

RV_MEMBER(mqconstr_internal_typeenum, "MQConstr._typeenum", "(self)", nullptr) {
  return py::int_(4);
}

}  // namespace
}  // namespace rv
