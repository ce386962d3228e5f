// tupledict: a dict keyed by tuples with wildcard selection.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

const ClassDef ktupledictClass{
    "tupledict",
    nullptr,
    {"dict"},
    nullptr,
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "clean"},
        {Binding::Method, "setord"},
        {Binding::Method, "keys"},
        {Binding::Method, "iteritems"},
        {Binding::Method, "iterkeys"},
        {Binding::Method, "itervalues"},
        {Binding::Method, "values"},
        {Binding::Method, "items"},
        {Binding::Method, "__iter__"},
        {Binding::Method, "subset"},
        {Binding::Method, "select"},
        {Binding::Method, "sum"},
        {Binding::Method, "prod"},
        {Binding::Method, "__delitem__"},
        {Binding::Method, "__setitem__"},
        {Binding::Method, "clear"},
        {Binding::Method, "pop"},
        {Binding::Method, "popitem"},
        {Binding::Method, "update"},
    },
};
const ClassRegistration kRegistration(ktupledictClass);

RV_MEMBER(tupledict_dunder_init, "tupledict.__init__", "(self, *args, **kwargs)", nullptr) {
  raise(PyExc_NotImplementedError, "tupledict.__init__");
}

RV_MEMBER(tupledict_clean, "tupledict.clean", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "tupledict.clean");
}

RV_MEMBER(tupledict_setord, "tupledict.setord", "(self, ord)", nullptr) {
  raise(PyExc_NotImplementedError, "tupledict.setord");
}

RV_MEMBER(tupledict_keys, "tupledict.keys", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "tupledict.keys");
}

RV_MEMBER(tupledict_iteritems, "tupledict.iteritems", "(self, *vals)", nullptr) {
  raise(PyExc_NotImplementedError, "tupledict.iteritems");
}

RV_MEMBER(tupledict_iterkeys, "tupledict.iterkeys", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "tupledict.iterkeys");
}

RV_MEMBER(tupledict_itervalues, "tupledict.itervalues", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "tupledict.itervalues");
}

RV_MEMBER(tupledict_values, "tupledict.values", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "tupledict.values");
}

RV_MEMBER(tupledict_items, "tupledict.items", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "tupledict.items");
}

RV_MEMBER(tupledict_dunder_iter, "tupledict.__iter__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "tupledict.__iter__");
}

RV_MEMBER(tupledict_subset, "tupledict.subset", "(self, *vals)", nullptr) {
  raise(PyExc_NotImplementedError, "tupledict.subset");
}

RV_MEMBER(tupledict_select, "tupledict.select", "(self, *vals)", nullptr) {
  raise(PyExc_NotImplementedError, "tupledict.select");
}

RV_MEMBER(tupledict_sum, "tupledict.sum", "(self, *vals)", nullptr) {
  raise(PyExc_NotImplementedError, "tupledict.sum");
}

RV_MEMBER(tupledict_prod, "tupledict.prod", "(self, d, *vals)", nullptr) {
  raise(PyExc_NotImplementedError, "tupledict.prod");
}

RV_MEMBER(tupledict_dunder_delitem, "tupledict.__delitem__", "(self, *args, **kwargs)", nullptr) {
  raise(PyExc_NotImplementedError, "tupledict.__delitem__");
}

RV_MEMBER(tupledict_dunder_setitem, "tupledict.__setitem__", "(self, *args, **kwargs)", nullptr) {
  raise(PyExc_NotImplementedError, "tupledict.__setitem__");
}

RV_MEMBER(tupledict_clear, "tupledict.clear", "(self, *args, **kwargs)", nullptr) {
  raise(PyExc_NotImplementedError, "tupledict.clear");
}

RV_MEMBER(tupledict_pop, "tupledict.pop", "(self, *args)", nullptr) {
  raise(PyExc_NotImplementedError, "tupledict.pop");
}

RV_MEMBER(tupledict_popitem, "tupledict.popitem", "(self, *args)", nullptr) {
  raise(PyExc_NotImplementedError, "tupledict.popitem");
}

RV_MEMBER(tupledict_update, "tupledict.update", "(self, *args)", nullptr) {
  raise(PyExc_NotImplementedError, "tupledict.update");
}

}  // namespace
}  // namespace rv
