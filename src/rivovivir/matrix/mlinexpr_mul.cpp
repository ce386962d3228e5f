// MLinExpr element-wise products: with numbers and constant arrays (a new
// MLinExpr, compact where the result's shape allows), and with variables and
// expressions (a full MQuadExpr, the cell products split into their
// quadratic and linear parts).
#include "matrix/mlinexpr_support.h"

#include "model/lifecycle/collection_pause.h"

#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "matrix/mvar_support.h"
#include "matrix/ndarray.h"
#include "matrix/shapes.h"

namespace rv {
namespace {

RV_MEMBER(mlinexpr_dunder_mul, "MLinExpr.__mul__", "(self, other)", nullptr) {
  PyObject* self = a.raw(0);
  py::object other = borrowed(a.raw(1));
  numpy_module();
  sparse_module();
  bool compact = compact_route(self);
  if (!compact) convert_to_full(self);
  // Made dense so that the product is element-wise; for scipy's sparse matrix classes the *
  // operator means the matrix product.
  if (is_sparse(other.ptr())) other = call_method(other.ptr(), RV_STR("toarray"));
  if (is_ndarray(other.ptr()))
    return call_method(self, compact ? RV_STR("_mul_compact_ndarray") : RV_STR("_mul_ndarray_numpy"),
                       other.ptr());
  py::object operand;
  if (is_mvar(other.ptr()) || is_mlinexpr(other.ptr())) {
    operand = other;
  } else if (VarTest()(other.ptr())) {
    // A single Var or LinExpr is wrapped as a matrix object, so one method serves all variable and
    // expression operands and numpy's broadcasting spreads it over the cells.
    py::object mvar = global(RV_STR("MVar"));
    operand = checked(PyObject_CallMethodOneArg(mvar.ptr(), RV_STR("fromlist"), other.ptr()));
  } else if (is_linexpr(other.ptr())) {
    py::object cls = mlinexpr_class();
    operand = checked(PyObject_CallMethodOneArg(cls.ptr(), RV_STR("_from_linexpr"), other.ptr()));
  }
  if (operand) {
    // A compact self is expanded into a copy here and keeps its own layout.
    py::object full = compact ? to_full(self) : borrowed(self);
    return call_method(full.ptr(), RV_STR("_mul_full_mlinexpr_mvar"), operand.ptr());
  }
  if (is_number_operand(other.ptr())) {
    // The in-place product works on a copy, so self is unchanged. The returned object is the one
    // the in-place operator hands back.
    py::object result = copy_of(self);
    return checked(PyNumber_InPlaceMultiply(result.ptr(), to_float_object(other.ptr()).ptr()));
  }
  return not_implemented_value();
}

RV_MEMBER(mlinexpr_dunder_rmul, "MLinExpr.__rmul__", "(self, other)", nullptr) {
  // The element-wise product commutes, so the operands are swapped and __mul__ does the work.
  // Going through PyNumber_Multiply turns a NotImplemented into Python's usual TypeError.
  return checked(PyNumber_Multiply(a.raw(0), a.raw(1)));
}

RV_MEMBER(mlinexpr_internal_mul_compact_ndarray, "MLinExpr._mul_compact_ndarray", "(self, other)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* other = a.raw(1);
  py::object result_shape = broadcast_with(self, other);
  if (!allows_compact(result_shape.ptr())) {
    py::object full = to_full(self);
    // Enters __mul__ again with the full copy, which picks the branch for the copy's layout.
    return checked(PyNumber_Multiply(full.ptr(), other));
  }
  py::object np = numpy_module();
  // broadcast_to returns a read-only view whose repeated cells share memory; np.array makes the
  // separate, writable constants that the in-place product at the end needs.
  py::object b = np.attr("array")(np.attr("broadcast_to")(expr_const(self), result_shape));
  py::object result = make_compact(mlinexpr_class().ptr(), checked(PyList_New(0)), b);
  Block block = merged_block(self);
  Py_ssize_t m = expr_size(result.ptr());
  // Up to the last line the result is self spread to the product's shape, not yet scaled. For 1 +
  // 2x times [3, 4] it holds the constants [1, 1] and the coefficient rows [2], [2]; the final
  // product turns them into 3 + 6x and 4 + 8x.
  if (block.A && m > 0) {
    Py_ssize_t rows = expr_size(self);
    py::object size = checked(PyObject_GetAttr(other, RV_STR("size")));
    Py_ssize_t n = PyLong_AsSsize_t(size.ptr());
    py::object x = new_mvar(mvar_cells(block.x.ptr()), false);
    py::object A;
    // The block already has one row for each cell of the result, so a copy is enough; a copy,
    // because the coefficients are scaled in place below.
    if (n == 1 || n == rows) {
      A = call_method(block.A.ptr(), RV_STR("copy"));
    } else {
      // A single cell broadcast over the product's cells: its row repeats.
      if (rows != 1) refuse_block_spread(rows, m);
      py::object sp = sparse_module();
      // With m = 4 the column of four ones ⊗ A stacks the single row of A four times.
      A = fresh_csr(sp.attr("kron")(np.attr("ones")(py::make_tuple(m, 1)), block.A).ptr());
    }
    append_part(result.ptr(), std::move(A), std::move(x));
  }
  return checked(PyNumber_InPlaceMultiply(result.ptr(), other));
}

RV_MEMBER(mlinexpr_internal_mul_ndarray_numpy, "MLinExpr._mul_ndarray_numpy", "(self, other)", nullptr) {
  PyObject* self = a.raw(0);
  py::object np = numpy_module();
  py::object shape = broadcast_with(self, a.raw(1));
  // Safe casting admits integers and booleans but makes numpy raise TypeError for complex or
  // object arrays.
  py::object values = np.attr("asarray")(py::handle(a.raw(1)))
                          .attr("astype")(np.attr("float64"), py::arg("casting") = "safe");
  // A broadcast view may repeat values through zero strides, while the loop reads the factors by
  // plain index, so they are laid out contiguously first.
  py::object spread = contiguous_doubles(np.attr("broadcast_to")(values, shape).ptr());
  DoubleArray factors(spread.ptr());
  py::object cells = np.attr("broadcast_to")(expr_cells(self), shape);
  std::vector<py::object> sources = linexpr_cells(cells.ptr());
  py::object out = empty_array(shape.ptr(), "object");
  CellSlots slots(out.ptr());
  CollectionPause pause;
  for (size_t i = 0; i < sources.size(); ++i) {
    // Broadcasting can place one LinExpr in several cells, so each cell scales a new expression.
    // For shapes (2, 1) and (1, 2) the sources run c0, c0, c1, c1 against the factors f0, f1, f0,
    // f1.
    py::object scaled = lin::make(sources[i].ptr());
    lin::mul(scaled.ptr(), new_float(factors.data()[i]).ptr());
    slots.set(static_cast<Py_ssize_t>(i), std::move(scaled));
  }
  return make_full(mlinexpr_class().ptr(), std::move(out));
}

// The cells of a variable or expression operand: Var handles or LinExpr.
py::object operand_cells(PyObject* other) {
  if (is_mlinexpr(other)) {
    // Expands a copy, so a compact operand keeps its layout.
    py::object full = is_compact(other) ? to_full(other) : borrowed(other);
    py::object cells = expr_cells(full.ptr());
    linexpr_cells(cells.ptr());
    return cells;
  }
  py::object cells = mvar_cells(other);
  VarTest is_var;
  // Tested before the multiplication, so a foreign object in the array is refused by its type
  // name.
  ObjectCells(cells.ptr()).for_each([&](PyObject* v) {
    if (!is_var(v))
      raise_format(PyExc_TypeError, "Cannot convert %.200s to Var", Py_TYPE(v)->tp_name);
  });
  return cells;
}

RV_MEMBER(mlinexpr_internal_mul_full_mlinexpr_mvar, "MLinExpr._mul_full_mlinexpr_mvar", "(self, other)", nullptr) {
  py::object right = operand_cells(a.raw(1));
  py::object left = expr_cells(a.raw(0));
  linexpr_cells(left.ptr());
  py::object product;
  {
    CollectionPause pause;
    product = checked(PyNumber_Multiply(left.ptr(), right.ptr()));
  }
  // numpy returns a bare object instead of an array when both cell arrays are zero-dimensional; a
  // single QuadExpr is then wrapped directly.
  if (is_quadexpr(product.ptr())) {
    py::object cls = mquadexpr_class();
    return checked(PyObject_CallMethodOneArg(cls.ptr(), RV_STR("_from_quad_expr"), product.ptr()));
  }
  return split_products(as_cell_array(std::move(product)));
}

// Each cell of the mixed array becomes a QuadExpr of its products of two
// variables; the returned array holds the cells' linear parts (moved).
RV_MEMBER(mlinexpr_internal_split_lin_quad, "MLinExpr._split_lin_quad", "(mixarr)", nullptr) {
  PyObject* mixarr = a.raw(0);
  CollectionPause pause;
  CellSlots mixed(mixarr);
  // A pass of its own over the cells that are not quadratic, so that they are dealt with before
  // the second loop starts to move parts out of the array.
  for (Py_ssize_t i = 0; i < mixed.size(); ++i) {
    PyObject* cell = mixed.get(i);
    if (!is_quadexpr(cell)) linexpr_cell(cell, "_normalize");
  }
  py::object shape = checked(PyObject_GetAttr(mixarr, RV_STR("shape")));
  py::object linear = empty_array(shape.ptr(), "object");
  CellSlots parts(linear.ptr());
  for (Py_ssize_t i = 0; i < mixed.size(); ++i) {
    // Holds its own reference, because replacing the slot below drops the array's reference to the
    // cell.
    py::object cell = borrowed(mixed.get(i));
    call_method(cell.ptr(), RV_STR("_normalize"));
    if (is_quadexpr(cell.ptr())) {
      QuadExprObject* q = as_quadexpr(cell.ptr());
      // The linear part is taken before the field is overwritten, which would otherwise release
      // it. The cell 2xy + 3x + 1 keeps 2xy and hands over 3x + 1; a cell without a linear part
      // hands over None.
      py::object part = borrowed(q->linexpr ? q->linexpr : Py_None);
      set_field(q->linexpr, lin::empty());
      parts.set(i, std::move(part));
    } else {
      // A purely linear cell moves over whole, and an empty QuadExpr takes its place, so
      // afterwards the mixed array holds only QuadExpr cells.
      parts.set(i, cell);
      mixed.set(i, checked(PyObject_CallNoArgs(reinterpret_cast<PyObject*>(&QuadExprType))));
    }
  }
  return linear;
}

}  // namespace
}  // namespace rv
