// The functions that build general expressions.
#include "module/api.h"

namespace rv {
namespace {

RV_FUNCTION(fn_special_gcargs_concat, "_special_gcargs_concat", CallForm::Star, "(*args)", nullptr) {
  raise(PyExc_NotImplementedError, "_special_gcargs_concat");
}

// TODO(doc)
const char* const kDoc_abs = nullptr;

RV_FUNCTION(fn_abs, "abs_", CallForm::One, "(argvar)", kDoc_abs) {
  raise(PyExc_NotImplementedError, "abs_");
}

// TODO(doc)
const char* const kDoc_and = nullptr;

RV_FUNCTION(fn_and, "and_", CallForm::Star, "(*args)", kDoc_and) {
  raise(PyExc_NotImplementedError, "and_");
}

// TODO(doc)
const char* const kDoc_or = nullptr;

RV_FUNCTION(fn_or, "or_", CallForm::Star, "(*args)", kDoc_or) {
  raise(PyExc_NotImplementedError, "or_");
}

// TODO(doc)
const char* const kDoc_max = nullptr;

RV_FUNCTION(fn_max, "max_", CallForm::Args, "(*args, constant=None)", kDoc_max) {
  raise(PyExc_NotImplementedError, "max_");
}

// TODO(doc)
const char* const kDoc_min = nullptr;

RV_FUNCTION(fn_min, "min_", CallForm::Args, "(*args, constant=None)", kDoc_min) {
  raise(PyExc_NotImplementedError, "min_");
}

// TODO(doc)
const char* const kDoc_norm = nullptr;

RV_FUNCTION(fn_norm, "norm", CallForm::Args, "(argvars, which)", kDoc_norm) {
  raise(PyExc_NotImplementedError, "norm");
}

}  // namespace
}  // namespace rv
