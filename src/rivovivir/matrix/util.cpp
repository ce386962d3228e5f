// Shape, broadcast, scalar and index helpers of the matrix classes.
#include "module/api.h"

namespace rv {
namespace {

RV_FUNCTION(fn_isscalar, "__isscalar", CallForm::One, "(value)", nullptr) {
  raise(PyExc_NotImplementedError, "__isscalar");
}

RV_FUNCTION(fn_simpleexpr, "__simpleexpr", CallForm::One, "(arg)", nullptr) {
  raise(PyExc_NotImplementedError, "__simpleexpr");
}

RV_FUNCTION(fn_axis_to_axeslist, "_axis_to_axeslist", CallForm::Args, "(axis, ndim)", nullptr) {
  raise(PyExc_NotImplementedError, "_axis_to_axeslist");
}

RV_FUNCTION(fn_matmul_shape, "_matmul_shape", CallForm::Args, "(shape_left, shape_right, do_raise=False)", nullptr) {
  raise(PyExc_NotImplementedError, "_matmul_shape");
}

RV_FUNCTION(fn_broadcast_shapes, "_broadcast_shapes", CallForm::Star, "(*args)", nullptr) {
  raise(PyExc_NotImplementedError, "_broadcast_shapes");
}

RV_FUNCTION(fn_extract_varlike_cindex, "_extract_varlike_cindex", CallForm::Args, "(source, model=None)", nullptr) {
  raise(PyExc_NotImplementedError, "_extract_varlike_cindex");
}

RV_FUNCTION(fn_extract_constrlike_cindex, "_extract_constrlike_cindex", CallForm::Args, "(source, model=None)", nullptr) {
  raise(PyExc_NotImplementedError, "_extract_constrlike_cindex");
}

RV_FUNCTION(fn_all_refs_match, "_all_refs_match", CallForm::Args, "(left, right)", nullptr) {
  raise(PyExc_NotImplementedError, "_all_refs_match");
}

}  // namespace
}  // namespace rv
