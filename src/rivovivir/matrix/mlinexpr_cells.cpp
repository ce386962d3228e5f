// MLinExpr cell-wise utilities: clear, getConstant, copy, and the folding
// and normalising of every cell. The compact branches work on the arrays
// as wholes; the full ones visit the LinExpr cells.
#include "matrix/mlinexpr_support.h"

#include "model/lifecycle/collection_pause.h"

#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "matrix/mvar_support.h"
#include "matrix/ndarray.h"

namespace rv {
namespace {

// Gives matrix expressions the operations that touch every element: resetting, reading constants,
// copying, folding and normalising. The entries first ask which layout self is in; clear and copy
// then go on to a separate method by name, while getConstant handles both layouts itself. In the
// compact layout the work is done on the part list and the constant array, and folding and
// normalising do nothing. In the full layout the LinExpr cells are gathered and checked first and
// then handled one by one.
const char* const kDoc_clear =
    "\n"
    "        ROUTINE:\n"
    "          clear()\n"
    "\n"
    "        PURPOSE:\n"
    "          Reset this expression to all-zero.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          None.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar(3)\n"
    "          mle = 2 * x + 1\n"
    "          mle.clear()  # each of the three elements is now the constant 0.0\n"
    "        ";

const char* const kDoc_getConstant =
    "\n"
    "        ROUTINE:\n"
    "          getConstant()\n"
    "\n"
    "        PURPOSE:\n"
    "          Return the constant term from this matrix linear expression.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          None.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          Constant for expression.\n"
    "\n"
    "        EXAMPLE:\n"
    "          A = numpy.full((2, 3), 1.0)\n"
    "          b = numpy.full(2, 5.0)\n"
    "          x = model.addMVar(3)\n"
    "          mle = A @ x + b\n"
    "          print(mle.getConstant())  # prints b\n"
    "        ";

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
    "          orig = 2 * model.addMVar(3) + 1.0\n"
    "          dup = orig.copy()\n"
    "          dup += 2.0  # 'orig' stays as it was\n"
    "        ";

// Calls `visit` on every cell of a full expression, each checked first (a
// None cell fails as the call of `method` on None); no cell is changed
// unless all are LinExpr. An expression without cells is refused as
// numpy's iterator refuses it.
template <class Visit>
void visit_cells(PyObject* self, const char* method, Visit&& visit) {
  py::object cells = expr_cells(self);
  std::vector<py::object> all = linexpr_cells(cells.ptr(), method);
  if (all.empty()) refuse_zero_size();
  for (py::object& cell : all) visit(cell.ptr());
}

RV_MEMBER(mlinexpr_clear, "MLinExpr.clear", "(self)", kDoc_clear) {
  PyObject* self = a.raw(0);
  return call_method(self, is_compact(self) ? RV_STR("_clear_compact") : RV_STR("_clear_full"));
}

RV_MEMBER(mlinexpr_internal_clear_compact, "MLinExpr._clear_compact", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  py::object parts = checked(PyList_New(0));
  // A new list is bound instead of emptying the old one, so another holder of the old list keeps
  // its parts.
  check(PyObject_SetAttr(self, RV_STR("_matmulparts"), parts.ptr()));
  py::object b = expr_const(self);
  // The constants are zeroed inside the existing array, so shape and dtype stay: b = [1, 1, 1]
  // becomes [0, 0, 0] in the same array.
  call_method(b.ptr(), RV_STR("fill"), py::float_(0.0).ptr());
  return py::none();
}

RV_MEMBER(mlinexpr_internal_clear_full, "MLinExpr._clear_full", "(self)", nullptr) {
  // The cells are emptied where they are, and the array goes on holding the same LinExpr objects.
  visit_cells(a.raw(0), "clear", [](PyObject* cell) { lin::clear(cell); });
  return py::none();
}

RV_MEMBER(mlinexpr_getConstant, "MLinExpr.getConstant", "(self)", kDoc_getConstant) {
  PyObject* self = a.raw(0);
  // The copy keeps a caller who writes into the result from changing the expression's own
  // constants.
  if (is_compact(self)) return call_method(expr_const(self).ptr(), RV_STR("copy"));
  py::object cells = expr_cells(self);
  std::vector<py::object> all = linexpr_cells(cells.ptr(), "getConstant");
  // Only a full expression without cells is refused here; a compact one has already returned its
  // empty array above.
  if (all.empty()) raise(PyExc_ValueError, "cannot call `vectorize` on size 0 inputs unless `otypes` is set");
  py::object shape = checked(PyObject_GetAttr(cells.ptr(), RV_STR("shape")));
  py::object out = empty_array(shape.ptr(), "float64");
  DoubleArray values(out.ptr(), true);
  // Position i pairs a cell with a slot of the new array, so both must run in the same order: in a
  // 2-by-3 expression i = 4 is cell (1, 1) on both sides.
  for (size_t i = 0; i < all.size(); ++i) values.data()[i] = lin::constant(all[i].ptr());
  return out;
}

RV_MEMBER(mlinexpr_copy, "MLinExpr.copy", "(self)", kDoc_copy) {
  PyObject* self = a.raw(0);
  // A compact self alone is not enough; keeps_compact must agree too, or the copy takes the full
  // route.
  bool compact = is_compact(self) && keeps_compact(self);
  return call_method(self, compact ? RV_STR("_copy_compact") : RV_STR("_copy_full"));
}

RV_MEMBER(mlinexpr_internal_copy_compact, "MLinExpr._copy_compact", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  // The parts arrive as one block, so the copy holds at most one part however many self had
  // gathered. A null A means that there are constants only, and the part list stays empty.
  Block block = merged_block(self);
  py::object parts = checked(PyList_New(0));
  if (block.A) {
    py::object A = call_method(block.A.ptr(), RV_STR("copy"));
    py::object x = call_method(block.x.ptr(), RV_STR("copy"));
    py::object part = checked(PyTuple_Pack(2, A.ptr(), x.ptr()));
    check(PyList_Append(parts.ptr(), part.ptr()));
  }
  // In-place addition writes into this array, so sharing it would let `dup += 2.0` change the
  // original as well.
  py::object b = call_method(expr_const(self).ptr(), RV_STR("copy"));
  return make_compact(mlinexpr_class().ptr(), std::move(parts), std::move(b));
}

RV_MEMBER(mlinexpr_internal_copy_full, "MLinExpr._copy_full", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  // This converts self and not a temporary, so a compact source is itself in the full layout after
  // the call.
  convert_to_full(self);
  CollectionPause pause;
  py::object cells = expr_cells(self);
  std::vector<py::object> all = linexpr_cells(cells.ptr(), "copy");
  py::object shape = expr_shape(self);
  py::object out = empty_array(shape.ptr(), "object");
  CellSlots slots(out.ptr());
  // Each slot gets a copied LinExpr, because full in-place additions change cells where they are.
  // With no cells the loop does nothing and the copy is empty too.
  for (size_t i = 0; i < all.size(); ++i)
    slots.set(static_cast<Py_ssize_t>(i), copy_linexpr(all[i].ptr()));
  return make_full(mlinexpr_class().ptr(), std::move(out));
}

RV_MEMBER(mlinexpr_internal_flatten, "MLinExpr._flatten", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  // A compact expression has no LinExpr cells to fold, so this returns before visit_cells, which
  // would refuse an empty one.
  if (is_compact(self)) return py::none();
  visit_cells(self, "_flatten", [](PyObject* cell) { lin::flatten(cell); });
  return py::none();
}

RV_MEMBER(mlinexpr_internal_normalize, "MLinExpr._normalize", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  if (is_compact(self)) return py::none();
  visit_cells(self, "_normalize", [](PyObject* cell) { lin::normalize(cell); });
  return py::none();
}

}  // namespace
}  // namespace rv
