// Attribute machinery shared by models, element handles and matrix handles.
#include "module/api.h"

namespace rv {
namespace {

RV_FUNCTION(fn_geterrormsg, "__geterrormsg", CallForm::One, "(obj)", nullptr) {
  raise(PyExc_NotImplementedError, "__geterrormsg");
}

RV_FUNCTION(fn_getattrinfo, "__getattrinfo", CallForm::Args, "(obj, attrname)", nullptr) {
  raise(PyExc_NotImplementedError, "__getattrinfo");
}

RV_FUNCTION(fn_getattr, "__getattr", CallForm::Args, "(obj, attrname)", nullptr) {
  raise(PyExc_NotImplementedError, "__getattr");
}

RV_FUNCTION(fn_gettypedattrlist, "__gettypedattrlist", CallForm::Args, "(obj, attrname, attrtype, inputlist)", nullptr) {
  raise(PyExc_NotImplementedError, "__gettypedattrlist");
}

RV_FUNCTION(fn_setattr, "__setattr", CallForm::Args, "(obj, attrname, newval)", nullptr) {
  raise(PyExc_NotImplementedError, "__setattr");
}

RV_FUNCTION(fn_settypedattrlist, "__settypedattrlist", CallForm::Args, "(obj, attrname, attrtype, indlist, newval)", nullptr) {
  raise(PyExc_NotImplementedError, "__settypedattrlist");
}

RV_FUNCTION(fn_prefetchattr, "__prefetchattr", CallForm::Args, "(obj, attrname)", nullptr) {
  raise(PyExc_NotImplementedError, "__prefetchattr");
}

}  // namespace
}  // namespace rv
