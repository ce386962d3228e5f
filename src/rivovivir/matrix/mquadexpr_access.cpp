// MQuadExpr indexing and item assignment. Both work on the full layout.
// A selection holds the expression's own QuadExpr objects; assignment
// rewrites them in place, so views that share them see the new terms.
#include "matrix/mquadexpr_support.h"

#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "expr/quadexpr_api.h"
#include "matrix/assign_error.h"
#include "matrix/mvar_support.h"
#include "matrix/selection.h"
#include "matrix/shapes.h"

namespace rv {
namespace mq {
namespace {

RV_MEMBER(mquadexpr_dunder_getitem, "MQuadExpr.__getitem__", "(self, obj)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* obj = a.raw(1);
  numpy_module();
  convert_to_full(self);
  py::object ndle = checked(PyObject_GetItem(linear_part(self).ptr(), obj));
  py::object all = cells(self);
  py::object sub = checked(PyObject_GetItem(all.ptr(), obj));
  py::object mquadexpr = cls();
  if (is_quadexpr(sub.ptr())) return make_full(mquadexpr.ptr(), zero_d_cell(sub.ptr()), std::move(ndle));
  py::object result = make_full(mquadexpr.ptr(), sub, std::move(ndle));
  if (selection_owns_cells(obj, sub.ptr(), all.ptr())) return copy(result.ptr());
  return result;
}

// The selected cells as an array (one picked cell in a 0-d array).
py::object selection(PyObject* self, PyObject* obj) {
  py::object sub = checked(PyObject_GetItem(cells(self).ptr(), obj));
  if (is_quadexpr(sub.ptr())) return zero_d_cell(sub.ptr());
  return sub;
}

RV_MEMBER(mquadexpr_internal_setitem_linear, "MQuadExpr._setitem_linear", "(self, obj, value)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* obj = a.raw(1);
  numpy_module();
  py::object sub = selection(self, obj);
  std::vector<py::object> targets = nonempty_quad_cells(sub.ptr(), "clear");
  // The linear part checks the value and its shape before it changes a
  // cell; only then do the selected cells lose their quadratic terms.
  check(PyObject_SetItem(linear_part(self).ptr(), obj, a.raw(2)));
  for (py::object& cell : targets) quad::clear(cell.ptr());
  return py::none();
}

bool same_cells(PyObject* sub, PyObject* other) {
  if (shape_of(sub) != shape_of(other)) return false;
  std::vector<PyObject*> mine = ObjectCells(sub).collect();
  if (mine.empty()) refuse_zero_size();
  return mine == ObjectCells(other).collect();
}

RV_MEMBER(mquadexpr_internal_setitem_mquadexpr, "MQuadExpr._setitem_mquadexpr", "(self, obj, value)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* obj = a.raw(1);
  PyObject* value = a.raw(2);
  numpy_module();
  py::object sub = selection(self, obj);
  std::vector<py::object> targets = nonempty_quad_cells(sub.ptr());
  py::object value_cells = cells(value);
  py::object shape = checked(PyObject_GetAttr(sub.ptr(), RV_STR("shape")));
  std::vector<py::object> sources = quad_cells(broadcast_into(value_cells.ptr(), shape.ptr()).ptr());
  check(PyObject_SetItem(linear_part(self).ptr(), obj, linear_part(value).ptr()));
  // Assigning cells to themselves changes nothing.
  if (same_cells(sub.ptr(), value_cells.ptr())) return py::none();
  // Every source read before any cell is written: the selection may
  // overlap the value's cells.
  CollectionPause pause;
  std::vector<Terms> contents;
  contents.reserve(sources.size());
  for (py::object& source : sources) contents.push_back(terms_of(source.ptr()));
  for (size_t i = 0; i < targets.size(); ++i) set_terms(targets[i].ptr(), std::move(contents[i]));
  return py::none();
}

RV_MEMBER(mquadexpr_dunder_setitem, "MQuadExpr.__setitem__", "(self, obj, value)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* obj = a.raw(1);
  py::object value = borrowed(a.raw(2));
  numpy_module();
  convert_to_full(self);
  PyObject* writer;
  if (VarTest()(value.ptr()) || is_linexpr(value.ptr()) || is_mvar(value.ptr()) ||
      is_mlinexpr(value.ptr()) || is_ndarray(value.ptr())) {
    writer = RV_STR("_setitem_linear");
  } else if (is_quadexpr(value.ptr())) {
    value = checked(PyObject_CallMethodOneArg(cls().ptr(), RV_STR("_from_quad_expr"), value.ptr()));
    writer = RV_STR("_setitem_mquadexpr");
  } else if (is_mquadexpr(value.ptr())) {
    if (is_compact(value.ptr())) {
      value = copy(value.ptr());
      convert_to_full(value.ptr());
    }
    writer = RV_STR("_setitem_mquadexpr");
  } else if (is_matrix_scalar(value.ptr())) {
    writer = RV_STR("_setitem_linear");
  } else {
    value = assigned_numbers(value.ptr(), "MQuadExpr");
    writer = RV_STR("_setitem_linear");
  }
  checked(PyObject_CallMethodObjArgs(self, writer, obj, value.ptr(), nullptr));
  return py::none();
}

}  // namespace
}  // namespace mq
}  // namespace rv
