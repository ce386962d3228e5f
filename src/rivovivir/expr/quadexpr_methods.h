// The method table entries and slots of QuadExpr, each defined in the unit
// that implements it; quadexpr.cpp assembles the type from them.
#pragma once

#include "module/api.h"

namespace rv {
namespace quad {
namespace methods {

// quadexpr_text.cpp
extern const PyMethodDef kAsPrettyString;
PyObject* str(PyObject* self);
PyObject* repr(PyObject* self);
// quadexpr_core.cpp
extern const PyMethodDef kFlatten, kNormalize, kSize, kGetLinExpr, kGetCoeff, kGetVar1, kGetVar2,
    kGetValue, kClear, kCopy;
int init(PyObject* self, PyObject* args, PyObject* kwds);
// quadexpr_edit.cpp
extern const PyMethodDef kAdd, kAddConstant, kAddTerms, kMul, kRemove;
// quadexpr_ops.cpp
extern const PyMethodDef kRadd, kRsub, kRmul;
PyNumberMethods* number_methods();

}  // namespace methods
}  // namespace quad
}  // namespace rv
