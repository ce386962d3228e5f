// MQuadExpr copies in either layout, and the normalising and folding of
// every cell in place.
#include "matrix/mquadexpr_support.h"

#include "expr/expr_support.h"
#include "expr/quadexpr_api.h"

namespace rv {
namespace mq {
namespace {

const char* const kDoc_copy =
    "\n"
    "        ROUTINE:\n"
    "          copy()\n"
    "\n"
    "        PURPOSE:\n"
    "          Create a copy of this expression.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          None.\n"
    "\n"
    "        EXAMPLE:\n"
    "          orig = 2 * model.addMVar(3)**2 + 1.0\n"
    "          dup = orig.copy()\n"
    "          dup += 2.0  # leaves 'orig' untouched\n"
    "        ";

RV_MEMBER(mquadexpr_copy, "MQuadExpr.copy", "(self)", kDoc_copy) { return copy(a.raw(0)); }

RV_MEMBER(mquadexpr_internal_copy_compact, "MQuadExpr._copy_compact", "(self)", nullptr) {
  // There is no layout check here: self must already be compact, since its part list is what gets
  // copied.
  PyObject* self = a.raw(0);
  py::object quadparts = copy_parts(self);
  py::object ndle = call_method(linear_part(self).ptr(), RV_STR("copy"));
  return make_compact(cls().ptr(), std::move(quadparts), std::move(ndle));
}

RV_MEMBER(mquadexpr_internal_copy_quadparts, "MQuadExpr._copy_quadparts", "(self)", nullptr) {
  return copy_parts(a.raw(0));
}

RV_MEMBER(mquadexpr_internal_copy_full, "MQuadExpr._copy_full", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  py::object ndle = call_method(linear_part(self).ptr(), RV_STR("copy"));
  // The target shape is self's own, so nothing is broadcast and each cell is copied once. Copying
  // only the array would leave both expressions pointing at the same QuadExpr objects.
  py::object out = cells_from(cells(self).ptr(), shape(self).ptr(), copy_quad);
  return make_full(cls().ptr(), std::move(out), std::move(ndle));
}

// Calls `visit` on every cell of a full expression, each checked first; an
// expression without cells is refused as numpy's iterator refuses it.
template <class Visit>
void visit_cells(PyObject* self, const char* method, Visit&& visit) {
  for (py::object& cell : nonempty_quad_cells(cells(self).ptr(), method)) visit(cell.ptr());
}

RV_MEMBER(mquadexpr_internal_normalize, "MQuadExpr._normalize", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  // The linear part is normalised in both layouts, whereas the quadratic step below applies only
  // to a full expression, as a compact one has no cells to visit.
  call_method(linear_part(self).ptr(), RV_STR("_normalize"));
  if (is_compact(self)) return py::none();
  visit_cells(self, "_normalize", [](PyObject* cell) {
    // An exact QuadExpr takes the direct route. An instance of a subclass is called by method
    // name, so that an override of _normalize is respected.
    if (is_exact_quadexpr(cell))
      quad::own::normalize(cell);
    else
      call_method(cell, RV_STR("_normalize"));
  });
  return py::none();
}

RV_MEMBER(mquadexpr_internal_flatten, "MQuadExpr._flatten", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  if (is_compact(self)) return py::none();
  // Folding rewrites the existing cell objects, so a caller that already holds the cell array, as
  // sum does, sees the folded terms. The linear part is not involved.
  visit_cells(self, "_flatten", [](PyObject* cell) { quad::flatten(cell); });
  return py::none();
}

}  // namespace
}  // namespace mq
}  // namespace rv
