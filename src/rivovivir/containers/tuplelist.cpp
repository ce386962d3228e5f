// tuplelist: a list of scalars or equal-length tuples with wildcard selection.
// This unit holds the class body, construction, the kind checks and clean();
// the changes, the selection, the neighbour lookups and the text form live
// beside it.
#include "containers/receiver.h"
#include "containers/tuplelist_core.h"
#include "module/registry.h"

namespace rv {
namespace {

const char* const kTuplelistDoc =
    "\n"
    "  Custom Pelmora class: tuplelist is a subclass of list that is\n"
    "  designed to work with lists of tuples.  Its select() method\n"
    "  returns the sub-list of the tuples that hold specific values in\n"
    "  specific fields; '*' in a field matches any value.  For example:\n"
    "\n"
    "    l = tuplelist([(1, 2), (1, 3), (2, 3), (2, 4)])\n"
    "    l.select('*', '*')  # all four tuples\n"
    "    l.select(1, '*')    # [(1, 2), (1, 3)]\n"
    "    l.select('*', 3)    # [(1, 3), (2, 3)]\n"
    "\n"
    "  Selection is efficient: the first select() on a set of fields\n"
    "  builds an index over them, so that later ones cost a single\n"
    "  lookup.  Likewise the 'in' test is much faster than the plain\n"
    "  list's inside loops.  clean() gives back the memory these take.\n"
    "\n"
    "  Note that tuplelist is designed to store tuples of scalar values\n"
    "  (int, float, string, ...).  It may produce unpredictable results\n"
    "  with other Python objects, such as tuples of tuples.\n"
    "  ";

const ClassDef ktuplelistClass{
    "tuplelist",
    nullptr,
    {"list"},
    kTuplelistDoc,
    {
        {Binding::Static, "__repl"},
        {Binding::Method, "__init__"},
        {Binding::Method, "prev"},
        {Binding::Method, "prevc"},
        {Binding::Method, "next"},
        {Binding::Method, "nextc"},
        {Binding::Method, "__scalardelcheck"},
        {Binding::Method, "__scalaraddcheck"},
        {Binding::Method, "__repr__"},
        {Binding::Method, "clean"},
        {Binding::Method, "select"},
        {Binding::Method, "__contains__"},
        {Binding::Method, "__makeindex"},
        {Binding::Method, "append"},
        {Binding::Method, "extend"},
        {Binding::Method, "insert"},
        {Binding::Method, "pop"},
        {Binding::Method, "remove"},
        {Binding::Method, "__delitem__"},
        {Binding::Method, "__delslice__"},
        {Binding::Method, "__add__"},
        {Binding::Method, "__iadd__"},
        {Binding::Method, "__getslice__"},
        // The list's own changes, overridden so that they drop the caches
        // (and check the kind of assigned items) like the ones above.
        {Binding::Method, "__setitem__"},
        {Binding::Method, "sort"},
        {Binding::Method, "reverse"},
        {Binding::Method, "clear"},
        {Binding::Method, "__imul__"},
    },
};
const ClassRegistration kRegistration(ktuplelistClass);

const char* const kDoc_clean =
    "\n"
    "    ROUTINE:\n"
    "      clean()\n"
    "\n"
    "    PURPOSE:\n"
    "      Discard the indexes and lookup tables that select(), the\n"
    "      'in' test and the neighbour lookups have built, and give\n"
    "      back the memory that they take.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      l = pm.tuplelist([(1, 2), (1, 3), (2, 3)])\n"
    "      l.select(1, '*')\n"
    "      l.clean()\n"
    "\n"
    "    NOTES:\n"
    "      The tables are built again when they are next needed.  Every\n"
    "      change of the list discards them as well.\n"
    "    ";

RV_MEMBER(tuplelist_dunder_init, "tuplelist.__init__", "(self, data=[], wild='*')", nullptr) {
  PyObject* self = require_list(a.raw(0), "__init__");
  // The list's own initialiser without arguments empties the list.
  py::object no_args = checked(PyTuple_New(0));
  check(PyList_Type.tp_init(self, no_args.ptr(), nullptr));
  check(PyObject_SetAttr(self, tl::field_wild(), a.raw(2)));
  // `data` (by default one list shared by every call) is only read.
  checked(PyObject_CallMethodOneArg(self, RV_STR("extend"), a.raw(1)));
  return py::none();
}

// The kind is read from the elements, so a list that a change leaves
// empty has no kind without anything being reset here.
RV_MEMBER(tuplelist_private_scalardelcheck, "tuplelist.__scalardelcheck", "(self)", nullptr) {
  require_list(a.raw(0), "__scalardelcheck");
  return py::none();
}

RV_MEMBER(tuplelist_private_scalaraddcheck, "tuplelist.__scalaraddcheck", "(self, x)",
          nullptr) {
  tl::check_additions(require_list(a.raw(0), "__scalaraddcheck"), a.raw(1));
  return py::none();
}

RV_MEMBER(tuplelist_clean, "tuplelist.clean", "(self)", kDoc_clean) {
  tl::drop_caches(require_list(a.raw(0), "clean"));
  return py::none();
}

}  // namespace
}  // namespace rv
