// tuplelist: a list of scalars or equal-length tuples with wildcard selection.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

const ClassDef ktuplelistClass{
    "tuplelist",
    nullptr,
    {"list"},
    nullptr,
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
    },
};
const ClassRegistration kRegistration(ktuplelistClass);

// TODO(doc)
const char* const kDoc_clean = nullptr;

// TODO(doc)
const char* const kDoc_select = nullptr;

// TODO(doc)
const char* const kDoc_contains = nullptr;

RV_MEMBER(tuplelist_private_repl, "tuplelist.__repl", "(x, k, v)", nullptr) {
  raise(PyExc_NotImplementedError, "tuplelist.__repl");
}

RV_MEMBER(tuplelist_dunder_init, "tuplelist.__init__", "(self, data=[], wild='*')", nullptr) {
  raise(PyExc_NotImplementedError, "tuplelist.__init__");
}

RV_MEMBER(tuplelist_prev, "tuplelist.prev", "(self, v)", nullptr) {
  raise(PyExc_NotImplementedError, "tuplelist.prev");
}

RV_MEMBER(tuplelist_prevc, "tuplelist.prevc", "(self, v)", nullptr) {
  raise(PyExc_NotImplementedError, "tuplelist.prevc");
}

RV_MEMBER(tuplelist_next, "tuplelist.next", "(self, v)", nullptr) {
  raise(PyExc_NotImplementedError, "tuplelist.next");
}

RV_MEMBER(tuplelist_nextc, "tuplelist.nextc", "(self, v)", nullptr) {
  raise(PyExc_NotImplementedError, "tuplelist.nextc");
}

RV_MEMBER(tuplelist_private_scalardelcheck, "tuplelist.__scalardelcheck", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "tuplelist.__scalardelcheck");
}

RV_MEMBER(tuplelist_private_scalaraddcheck, "tuplelist.__scalaraddcheck", "(self, x)", nullptr) {
  raise(PyExc_NotImplementedError, "tuplelist.__scalaraddcheck");
}

RV_MEMBER(tuplelist_dunder_repr, "tuplelist.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "tuplelist.__repr__");
}

RV_MEMBER(tuplelist_clean, "tuplelist.clean", "(self)", kDoc_clean) {
  raise(PyExc_NotImplementedError, "tuplelist.clean");
}

RV_MEMBER(tuplelist_select, "tuplelist.select", "(self, *vals)", kDoc_select) {
  raise(PyExc_NotImplementedError, "tuplelist.select");
}

RV_MEMBER(tuplelist_dunder_contains, "tuplelist.__contains__", "(self, val)", kDoc_contains) {
  raise(PyExc_NotImplementedError, "tuplelist.__contains__");
}

RV_MEMBER(tuplelist_private_makeindex, "tuplelist.__makeindex", "(self, getkey)", nullptr) {
  raise(PyExc_NotImplementedError, "tuplelist.__makeindex");
}

RV_MEMBER(tuplelist_append, "tuplelist.append", "(self, x)", nullptr) {
  raise(PyExc_NotImplementedError, "tuplelist.append");
}

RV_MEMBER(tuplelist_extend, "tuplelist.extend", "(self, L)", nullptr) {
  raise(PyExc_NotImplementedError, "tuplelist.extend");
}

RV_MEMBER(tuplelist_insert, "tuplelist.insert", "(self, i, x)", nullptr) {
  raise(PyExc_NotImplementedError, "tuplelist.insert");
}

RV_MEMBER(tuplelist_pop, "tuplelist.pop", "(self, i=-1)", nullptr) {
  raise(PyExc_NotImplementedError, "tuplelist.pop");
}

RV_MEMBER(tuplelist_remove, "tuplelist.remove", "(self, x)", nullptr) {
  raise(PyExc_NotImplementedError, "tuplelist.remove");
}

RV_MEMBER(tuplelist_dunder_delitem, "tuplelist.__delitem__", "(self, i)", nullptr) {
  raise(PyExc_NotImplementedError, "tuplelist.__delitem__");
}

RV_MEMBER(tuplelist_dunder_delslice, "tuplelist.__delslice__", "(self, i, j)", nullptr) {
  raise(PyExc_NotImplementedError, "tuplelist.__delslice__");
}

RV_MEMBER(tuplelist_dunder_add, "tuplelist.__add__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "tuplelist.__add__");
}

RV_MEMBER(tuplelist_dunder_iadd, "tuplelist.__iadd__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "tuplelist.__iadd__");
}

RV_MEMBER(tuplelist_dunder_getslice, "tuplelist.__getslice__", "(self, b, c)", nullptr) {
  raise(PyExc_NotImplementedError, "tuplelist.__getslice__");
}

}  // namespace
}  // namespace rv
