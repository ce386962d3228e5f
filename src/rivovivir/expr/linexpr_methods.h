// The method table entries and slots of LinExpr, each defined in the unit
// that implements it; linexpr.cpp assembles the type from them.
#pragma once

#include "module/api.h"

namespace rv {
namespace lin {
namespace methods {

// linexpr_text.cpp
extern const PyMethodDef kAsPrettyString, kDbgPrint;
PyObject* str(PyObject* self);
PyObject* repr(PyObject* self);
// linexpr_core.cpp
extern const PyMethodDef kIsNested, kFlatten, kClear, kCopy;
int init(PyObject* self, PyObject* args, PyObject* kwds);
// linexpr_query.cpp
extern const PyMethodDef kNormalize, kSize, kGetConstant, kGetCoeff, kGetVar, kGetValue;
// linexpr_edit.cpp
extern const PyMethodDef kAdd, kAddConstant, kAddTerms, kMul, kRemove;
// linexpr_ops.cpp
extern const PyMethodDef kRadd, kRsub, kRmul;
PyNumberMethods* number_methods();

}  // namespace methods
}  // namespace lin
}  // namespace rv
