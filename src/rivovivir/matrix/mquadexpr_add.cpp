// MQuadExpr addition and subtraction. Linear operands go to the linear
// part through MLinExpr's operators; quadratic parts are combined as
// sparse parts (compact plus compact) or cell by cell.
#include "matrix/mquadexpr_support.h"

#include "expr/expr_support.h"
#include "expr/quadexpr_api.h"
#include "matrix/mvar_support.h"
#include "matrix/shapes.h"

#include <unordered_set>

namespace rv {
namespace mq {
namespace {

py::object attr(PyObject* o, PyObject* name) { return checked(PyObject_GetAttr(o, name)); }

// An MLinExpr, MVar, numpy array or scipy sparse matrix.
bool linear_array(PyObject* o) {
  // None of these operands carries quadratic terms, but each has a shape of its own, so add sends
  // them to the routes that take the result's shape from the linear sum.
  return is_mlinexpr(o) || is_mvar(o) || is_ndarray(o) || is_sparse(o);
}

// --- plain addition -------------------------------------------------------------------

py::object add_compact_mlinexpr(PyObject* self, PyObject* other) {
  // The linear sum comes first because its shape, after any broadcasting, is the shape of the
  // whole result.
  py::object ndle = checked(PyNumber_Add(linear_part(self).ptr(), other));
  py::object shape = attr(ndle.ptr(), RV_STR("shape"));
  if (allows_compact(shape.ptr())) {
    // A result without elements gets an empty part list, since it has no cell that self's terms
    // could belong to.
    py::object quadparts = expr_size(ndle.ptr()) > 0 ? copy_parts(self) : checked(PyList_New(0));
    return make_compact(cls().ptr(), std::move(quadparts), std::move(ndle));
  }
  // Self's single quadratic expression, copied into every cell.
  py::object common = extract_quadexpr(self);
  py::object out = empty_array(shape.ptr(), "object");
  CellSlots slots(out.ptr());
  CollectionPause pause;
  // Each slot needs a separate copy because cells are changed in place by quad::add. With one
  // shared object, a later change to one cell would show up in all of them.
  for (Py_ssize_t i = 0; i < slots.size(); ++i) slots.set(i, copy_quad(common.ptr()));
  return make_full(cls().ptr(), std::move(out), std::move(ndle));
}

py::object add_full_mlinexpr(PyObject* self, PyObject* other) {
  py::object ndle = checked(PyNumber_Add(linear_part(self).ptr(), other));
  py::object shape = attr(ndle.ptr(), RV_STR("shape"));
  // Self's cells are laid out in the shape of the sum and copied one by one. With self of shape
  // (3,) and other of shape (2, 3), the result has six cells, two copies of each of self's.
  py::object out = cells_from(cells(self).ptr(), shape.ptr(), copy_quad);
  return make_full(cls().ptr(), std::move(out), std::move(ndle));
}

py::object add_full_mquadexpr(PyObject* self, PyObject* other) {
  py::object operand = is_compact(other) ? to_full(other) : borrowed(other);
  py::object ndle = checked(PyNumber_Add(linear_part(self).ptr(), linear_part(operand.ptr()).ptr()));
  py::object shape = attr(ndle.ptr(), RV_STR("shape"));
  // Both cell arrays are spread to the shape of the linear sum, so index k below means the same
  // position on either side. Shapes (3, 1) and (1, 4) give two lists of 12 cells each.
  py::object left = broadcast_into(cells(self).ptr(), shape.ptr());
  py::object right = broadcast_into(cells(operand.ptr()).ptr(), shape.ptr());
  std::vector<py::object> lefts = quad_cells(left.ptr()), rights = quad_cells(right.ptr());
  py::object out = empty_array(shape.ptr(), "object");
  CellSlots slots(out.ptr());
  CollectionPause pause;
  for (Py_ssize_t i = 0; i < slots.size(); ++i) {
    size_t k = static_cast<size_t>(i);
    slots.set(i, quad::sum(lefts[k].ptr(), rights[k].ptr()));
  }
  return make_full(cls().ptr(), std::move(out), std::move(ndle));
}

py::object add_compact_mquadexpr(PyObject* self, PyObject* other) {
  // One full operand is enough to force the cell-by-cell route, so self is expanded too.
  if (!is_compact(other)) return add_full_mquadexpr(to_full(self).ptr(), other);
  py::object ndle = checked(PyNumber_Add(linear_part(self).ptr(), linear_part(other).ptr()));
  // The parts are gathered in a new list, which leaves the part lists of both operands at their
  // old length.
  py::object incoming = checked(PyList_New(0));
  if (expr_size(ndle.ptr()) > 0) {
    for (PyObject* source : {self, other}) {
      py::object own = parts(source);
      // In-place concatenation of a list hands back the same list. The result is kept only to
      // check for failure and to release the extra reference.
      py::object extended = checked(PySequence_InPlaceConcat(incoming.ptr(), own.ptr()));
    }
  }
  Py_ssize_t n = PyList_GET_SIZE(incoming.ptr());
  if (n == 0) return make_compact(cls().ptr(), std::move(incoming), std::move(ndle));
  // A single part still belongs to one of the operands, as when self has one part and other has
  // none. Its x, Q and y are copied so that the result shares no arrays with that operand.
  if (n == 1) {
    Part p = unpack_part(PyList_GET_ITEM(incoming.ptr(), 0));
    py::object x = call_method(p.x.ptr(), RV_STR("copy"));
    py::object Q = call_method(p.Q.ptr(), RV_STR("copy"));
    py::object y = call_method(p.y.ptr(), RV_STR("copy"));
    py::object one = checked(Py_BuildValue("[(OOO)]", x.ptr(), Q.ptr(), y.ptr()));
    return make_compact(cls().ptr(), std::move(one), std::move(ndle));
  }
  py::object result = make_compact(cls().ptr(), std::move(incoming), std::move(ndle));
  // With two or more parts, the merging is done on the finished result, whose list is separate
  // from the operands' lists.
  concat_parts(result.ptr());
  return result;
}

// --- in-place addition ----------------------------------------------------------------

void iadd_compact_mquadexpr(PyObject* self, PyObject* other) {
  // If the linear part raises an error here, self's quadratic part has not been touched yet.
  linear_iadd(self, linear_part(other).ptr());
  if (is_compact(other)) {
    Part p = merged_part(other);
    // Nothing is left to add when other has no quadratic part or self has no elements.
    if (!p || size(self) == 0) return;
    // The part is copied before it is appended, which also keeps self from holding the same arrays
    // twice when other is self.
    py::object x = call_method(p.x.ptr(), RV_STR("copy"));
    py::object Q = call_method(p.Q.ptr(), RV_STR("copy"));
    py::object y = call_method(p.y.ptr(), RV_STR("copy"));
    append_part(self, x.ptr(), Q.ptr(), y.ptr(), false);
    return;
  }
  convert_to_full(self);
  // This test must precede the calls to item, which numpy refuses on an array that does not hold
  // exactly one element.
  if (size(self) == 0) return;
  py::object mine = call_method(cells(self).ptr(), RV_STR("item"));
  py::object theirs = call_method(cells(other).ptr(), RV_STR("item"));
  quad::add(quad_cell(mine.ptr()), quad_cell(theirs.ptr()));
}

void iadd_full_mquadexpr(PyObject* self, PyObject* other) {
  py::object operand = is_compact(other) ? to_full(other) : borrowed(other);
  // The operand fits self's shape without growing it, checked before
  // anything changes.
  py::object own_cells = cells(self);
  py::object shape = attr(own_cells.ptr(), RV_STR("shape"));
  // With self of shape (2, 3) and other of shape (3,), each cell of other appears twice among the
  // sources. That is harmless, as sources are only read.
  py::object spread = broadcast_into(cells(operand.ptr()).ptr(), shape.ptr());
  std::vector<py::object> targets = quad_cells(own_cells.ptr());
  std::vector<py::object> sources = quad_cells(spread.ptr());
  linear_iadd(self, linear_part(other).ptr());
  // An operand that shares cells with self (e += e, overlapping views)
  // adds the value its cells had before.
  std::unordered_set<PyObject*> mine;
  for (py::object& t : targets) mine.insert(t.ptr());
  bool overlaps = false;
  // Take cells a, b, c with targets (b, c) and sources (a, b). Without copies, b would become b +
  // a first, and c would then receive b + a instead of the old b. All copies are therefore made
  // before the first addition.
  for (py::object& s : sources) overlaps = overlaps || mine.count(s.ptr()) > 0;
  CollectionPause pause;
  if (overlaps)
    for (py::object& s : sources) s = copy_quad(s.ptr());
  for (size_t i = 0; i < targets.size(); ++i) quad::add(targets[i].ptr(), sources[i].ptr());
}

}  // namespace

py::object iadd(PyObject* self, PyObject* other) {
  numpy_module();
  // The layout is settled before the operand is looked at, and the same flag later selects the
  // matching helper.
  bool compact = compact_route(self);
  if (!compact) convert_to_full(self);
  VarTest is_var;
  // An MVar is declined: `+=` then falls back to the plain sum.
  if (is_var(other) || is_linexpr(other) || is_mlinexpr(other) || is_ndarray(other) || is_sparse(other)) {
    linear_iadd(self, other);
    // Python rebinds the left-hand name to whatever `+=` returns, so each successful branch
    // returns self.
    return borrowed(self);
  }
  if (is_quadexpr(other)) {
    // A single QuadExpr is wrapped as an MQuadExpr and sent through this function again, where the
    // MQuadExpr branch below picks it up.
    py::object single = checked(PyObject_CallMethodOneArg(cls().ptr(), RV_STR("_from_quad_expr"), other));
    return iadd(self, single.ptr());
  }
  if (is_mquadexpr(other)) {
    if (compact)
      iadd_compact_mquadexpr(self, other);
    else
      iadd_full_mquadexpr(self, other);
    return borrowed(self);
  }
  if (is_matrix_scalar(other)) {
    // A numeric text is a number here; the linear part gets its value.
    linear_iadd(self, to_float_object(other).ptr());
    return borrowed(self);
  }
  // NotImplemented lets Python try the other operand's method, and it raises TypeError if that
  // declines as well.
  return not_implemented_value();
}

py::object add(PyObject* self, PyObject* other) {
  numpy_module();
  bool compact = compact_route(self);
  if (!compact) convert_to_full(self);
  // These operands can enlarge the result beyond self's shape, which an in-place sum cannot do, so
  // they are not handled by copy and iadd. An MVar declined by iadd also arrives here.
  if (linear_array(other))
    return compact ? add_compact_mlinexpr(self, other) : add_full_mlinexpr(self, other);
  VarTest is_var;
  if (is_matrix_scalar(other) || is_var(other) || is_linexpr(other) || is_quadexpr(other)) {
    // The in-place sum runs on a copy, so self's terms stay as they were.
    py::object result = copy(self);
    return iadd(result.ptr(), other);
  }
  if (is_mquadexpr(other))
    return compact ? add_compact_mquadexpr(self, other) : add_full_mquadexpr(self, other);
  return not_implemented_value();
}

namespace {

RV_MEMBER(mquadexpr_dunder_add, "MQuadExpr.__add__", "(self, other)", nullptr) {
  return add(a.raw(0), a.raw(1));
}

RV_MEMBER(mquadexpr_dunder_iadd, "MQuadExpr.__iadd__", "(self, other)", nullptr) {
  return iadd(a.raw(0), a.raw(1));
}

// This and the next three members call the helpers directly, without the layout choice made in
// add. The caller must pass a self in the layout that the name states.
RV_MEMBER(mquadexpr_internal_add_compact_mlinexpr, "MQuadExpr._add_compact_mlinexpr", "(self, other)", nullptr) {
  return add_compact_mlinexpr(a.raw(0), a.raw(1));
}

RV_MEMBER(mquadexpr_internal_add_full_mlinexpr, "MQuadExpr._add_full_mlinexpr", "(self, other)", nullptr) {
  return add_full_mlinexpr(a.raw(0), a.raw(1));
}

RV_MEMBER(mquadexpr_internal_add_compact_mquadexpr, "MQuadExpr._add_compact_mquadexpr", "(self, other)", nullptr) {
  return add_compact_mquadexpr(a.raw(0), a.raw(1));
}

RV_MEMBER(mquadexpr_internal_add_full_mquadexpr, "MQuadExpr._add_full_mquadexpr", "(self, other)", nullptr) {
  return add_full_mquadexpr(a.raw(0), a.raw(1));
}

RV_MEMBER(mquadexpr_internal_iadd_compact_mquadexpr, "MQuadExpr._iadd_compact_mquadexpr", "(self, other)", nullptr) {
  iadd_compact_mquadexpr(a.raw(0), a.raw(1));
  // The helper works in place and returns nothing, so self is handed back as `+=` expects.
  return borrowed(a.raw(0));
}

RV_MEMBER(mquadexpr_internal_iadd_full_mquadexpr, "MQuadExpr._iadd_full_mquadexpr", "(self, other)", nullptr) {
  iadd_full_mquadexpr(a.raw(0), a.raw(1));
  return borrowed(a.raw(0));
}

RV_MEMBER(mquadexpr_dunder_radd, "MQuadExpr.__radd__", "(self, other)", nullptr) {
  // The operands are swapped, which addition allows, and the call goes through Python's operator
  // so that its usual fallback applies.
  return checked(PyNumber_Add(a.raw(0), a.raw(1)));
}

// -1.0 * o, with the float on the left.
py::object negated(PyObject* o) { return checked(PyNumber_Multiply(minus_one_float(), o)); }

RV_MEMBER(mquadexpr_dunder_sub, "MQuadExpr.__sub__", "(self, other)", nullptr) {
  // Subtraction is addition of the negated operand: e - 3 is computed as e + (-3.0).
  return checked(PyNumber_Add(a.raw(0), negated(a.raw(1)).ptr()));
}

RV_MEMBER(mquadexpr_dunder_rsub, "MQuadExpr.__rsub__", "(self, other)", nullptr) {
  return checked(PyNumber_Add(negated(a.raw(0)).ptr(), a.raw(1)));
}

RV_MEMBER(mquadexpr_dunder_isub, "MQuadExpr.__isub__", "(self, other)", nullptr) {
  // The negated operand is complete before self changes, so e -= e subtracts the value e had at
  // the start.
  return checked(PyNumber_InPlaceAdd(a.raw(0), negated(a.raw(1)).ptr()));
}

}  // namespace
}  // namespace mq
}  // namespace rv
