// MQuadExpr multiplication and division by numbers, numpy arrays and
// scipy sparse matrices (as their dense form), plain and in place. Every
// factor is checked before anything changes: a NaN or an infinity is
// refused (10003) in both layouts.
#include "matrix/mquadexpr_support.h"

#include "expr/expr_support.h"
#include "expr/quadexpr_api.h"
#include "matrix/mlinexpr_support.h"
#include "matrix/shapes.h"

namespace rv {
namespace mq {
namespace {

// Scales the quadratic and the linear half of an expression by the same factors. The operators
// turn a sparse operand into a dense array, pick the compact or the full route and leave the work
// to a helper for that layout. In place, the linear half is multiplied first and then either the
// values of the merged Q or the QuadExpr cells. A plain array product takes its result shape from
// the new linear half, while a plain scalar product copies the expression and scales the copy in
// place. Division becomes multiplication by the reciprocal.
py::object attr(PyObject* o, PyObject* name) { return checked(PyObject_GetAttr(o, name)); }

// The single element of an array as a finite double.
double single_factor(PyObject* self, PyObject* arr) {
  py::object item = call_method(arr, RV_STR("item"));
  double value = to_double(item.ptr());
  check_factors(self, &value, 1);
  return value;
}

double scalar_factor(PyObject* self, PyObject* number) {
  double value = to_double(number);
  check_factors(self, &value, 1);
  return value;
}

// Multiplies the values of a coordinate matrix in place.
void scale_matrix(PyObject* Q, double value) {
  py::object data = attr(Q, RV_STR("data"));
  py::object factor = new_float(value);
  py::object scaled = checked(PyNumber_InPlaceMultiply(data.ptr(), factor.ptr()));
  // numpy normally updates the data array itself, and then nothing needs storing; the assignment
  // covers a multiplication that returned a new object. Row and column indices stay as they are,
  // so Q still lines up with x and y.
  if (scaled.ptr() != data.ptr()) check(PyObject_SetAttr(Q, RV_STR("data"), scaled.ptr()));
}

// The factors of an array broadcast to `shape`, as float64 values, all
// checked finite.
py::object factors_for(PyObject* self, PyObject* arr, PyObject* shape, const char* casting) {
  py::object np = numpy_module();
  py::object values = np.attr("asarray")(py::handle(arr));
  // With "safe" casting int64 values pass, while complex values and object arrays raise TypeError.
  // Without a casting rule asarray converts what it can, including an object array of plain
  // numbers.
  if (casting)
    values = values.attr("astype")(np.attr("float64"), py::arg("casting") = casting);
  else
    values = np.attr("asarray")(values, np.attr("float64"));
  // After spreading, factor i belongs to cell i of `shape`, which is how the callers index it.
  py::object spread = contiguous_doubles(broadcast_into(values.ptr(), shape).ptr());
  DoubleArray factors(spread.ptr());
  check_factors(self, factors.data(), factors.size());
  return spread;
}

// --- in place -------------------------------------------------------------------------

void imul_compact_scalar(PyObject* self, PyObject* other) {
  double value = scalar_factor(self, other);
  // The factor has been converted and checked by now, so a refused one leaves both halves
  // unchanged.
  linear_imul(self, new_float(value).ptr());
  // Merging first means one scaling covers all parts. The Q returned is the stored object, so the
  // change reaches the expression; without parts the test is false and the linear half was all
  // there was.
  if (Part p = merged_part(self)) scale_matrix(p.Q.ptr(), value);
}

void imul_compact_ndarray(PyObject* self, PyObject* other) {
  bool single = expr_size(other) == 1;
  // A single element is read and checked before the linear half changes. Any other size has no
  // single factor, so the linear product runs first, and item() is called further down only if
  // there is a part to scale.
  double value = single ? single_factor(self, other) : 0.0;
  linear_imul(self, other);
  Part p = merged_part(self);
  if (!p) return;
  if (!single) value = single_factor(self, other);
  scale_matrix(p.Q.ptr(), value);
}

void imul_full_scalar(PyObject* self, PyObject* other) {
  double value = scalar_factor(self, other);
  // The cells are gathered before the linear half changes, so a failure here leaves the expression
  // as it was.
  std::vector<py::object> targets = quad_cells(cells(self).ptr());
  py::object factor = new_float(value);
  linear_imul(self, factor.ptr());
  // The scaling runs once per slot, so slots must not share a QuadExpr: one held by two slots and
  // scaled by 3 would end up multiplied by 9.
  for (py::object& cell : targets) quad::mul(cell.ptr(), factor.ptr());
}

void imul_full_ndarray(PyObject* self, PyObject* other) {
  py::object own_cells = cells(self);
  py::object shape = attr(own_cells.ptr(), RV_STR("shape"));
  // The factors are spread to the expression's own shape because an in-place product cannot grow.
  // A (3,) operand repeats over both rows of a (2, 3) expression.
  py::object spread = factors_for(self, other, shape.ptr(), "safe");
  std::vector<py::object> targets = quad_cells(own_cells.ptr());
  linear_imul(self, other);
  DoubleArray factors(spread.ptr());
  for (size_t i = 0; i < targets.size(); ++i)
    quad::mul(targets[i].ptr(), new_float(factors.data()[i]).ptr());
}

py::object imul(PyObject* self, PyObject* other) {
  numpy_module();
  sparse_module();
  bool compact = compact_route(self);
  // This changes the layout of `self`, not its value, and returns at once when it is already full.
  if (!compact) convert_to_full(self);
  py::object operand = borrowed(other);
  if (is_sparse(other)) operand = call_method(other, RV_STR("toarray"));
  if (is_ndarray(operand.ptr())) {
    if (compact)
      imul_compact_ndarray(self, operand.ptr());
    else
      imul_full_ndarray(self, operand.ptr());
  } else if (is_matrix_scalar(other)) {
    if (compact)
      imul_compact_scalar(self, other);
    else
      imul_full_scalar(self, other);
  } else {
    // NotImplemented lets Python try the other operand before it raises TypeError.
    return not_implemented_value();
  }
  return borrowed(self);
}

// --- plain products -------------------------------------------------------------------

py::object mul_full_ndarray(PyObject* self, PyObject* other) {
  // The linear product settles the broadcast shape, for example (2, 1) times (3,) gives (2, 3).
  // Factors and cells are then spread to it, so one flat index serves both.
  py::object ndle = checked(PyNumber_Multiply(linear_part(self).ptr(), other));
  py::object shape = attr(ndle.ptr(), RV_STR("shape"));
  py::object spread = factors_for(self, other, shape.ptr(), nullptr);
  py::object sources = broadcast_into(cells(self).ptr(), shape.ptr());
  std::vector<py::object> all = quad_cells(sources.ptr());
  DoubleArray factors(spread.ptr());
  py::object out = empty_array(shape.ptr(), "object");
  CellSlots slots(out.ptr());
  CollectionPause pause;
  for (Py_ssize_t i = 0; i < slots.size(); ++i) {
    py::object factor = new_float(factors.data()[i]);
    slots.set(i, quad::product(all[static_cast<size_t>(i)].ptr(), factor.ptr()));
  }
  return make_full(cls().ptr(), std::move(out), std::move(ndle));
}

py::object mul_compact_ndarray(PyObject* self, PyObject* other) {
  py::object ndle = checked(PyNumber_Multiply(linear_part(self).ptr(), other));
  py::object shape = attr(ndle.ptr(), RV_STR("shape"));
  // One cell times an array of three elements gives three cells, which may no longer fit the
  // compact layout. `self` is then converted itself, and the full route computes the linear
  // product afresh.
  if (!allows_compact(shape.ptr())) {
    convert_to_full(self);
    return mul_full_ndarray(self, other);
  }
  py::object quadparts = checked(PyList_New(0));
  // A product without cells holds no part (nor reads a factor).
  if (expr_size(ndle.ptr()) > 0) {
    double value = single_factor(self, other);
    // The parts are copied before scaling, so the Q of `self` keeps its values.
    quadparts = copy_parts(self);
    if (PyList_GET_SIZE(quadparts.ptr()) > 0)
      scale_matrix(unpack_part(PyList_GET_ITEM(quadparts.ptr(), 0)).Q.ptr(), value);
  }
  return make_compact(cls().ptr(), std::move(quadparts), std::move(ndle));
}

py::object mul(PyObject* self, PyObject* other) {
  numpy_module();
  sparse_module();
  bool compact = compact_route(self);
  if (!compact) convert_to_full(self);
  py::object operand = borrowed(other);
  if (is_sparse(other)) operand = call_method(other, RV_STR("toarray"));
  if (is_ndarray(operand.ptr()))
    return compact ? mul_compact_ndarray(self, operand.ptr()) : mul_full_ndarray(self, operand.ptr());
  if (is_matrix_scalar(other)) {
    py::object result = copy(self);
    // The copy takes the in-place change, so `self` keeps its values.
    return imul(result.ptr(), to_float_object(other).ptr());
  }
  return not_implemented_value();
}

// 1.0 / other for the division operators, or null for an operand they do
// not take.
py::object reciprocal(PyObject* other) {
  numpy_module();
  sparse_module();
  py::object one = new_float(1.0);
  // Dividing by [2, 4] multiplies by [0.5, 0.25]. A zero in a float array becomes an infinity
  // here, and so does an entry a sparse matrix does not store; the factor check then refuses it.
  if (is_ndarray(other)) return checked(PyNumber_TrueDivide(one.ptr(), other));
  if (is_sparse(other)) {
    py::object dense = call_method(other, RV_STR("toarray"));
    return checked(PyNumber_TrueDivide(one.ptr(), dense.ptr()));
  }
  if (is_matrix_scalar(other)) return checked(PyNumber_TrueDivide(one.ptr(), to_float_object(other).ptr()));
  return py::object();
}

RV_MEMBER(mquadexpr_dunder_imul, "MQuadExpr.__imul__", "(self, other)", nullptr) {
  return imul(a.raw(0), a.raw(1));
}

// This and the next three members go straight to one helper, without choosing a layout or testing
// the operand type, so the caller must already know both.
RV_MEMBER(mquadexpr_internal_imul_compact_scalar, "MQuadExpr._imul_compact_scalar", "(self, other)", nullptr) {
  imul_compact_scalar(a.raw(0), a.raw(1));
  return borrowed(a.raw(0));
}

RV_MEMBER(mquadexpr_internal_imul_compact_ndarray, "MQuadExpr._imul_compact_ndarray", "(self, other)", nullptr) {
  imul_compact_ndarray(a.raw(0), a.raw(1));
  return borrowed(a.raw(0));
}

RV_MEMBER(mquadexpr_internal_imul_full_scalar, "MQuadExpr._imul_full_scalar", "(self, other)", nullptr) {
  imul_full_scalar(a.raw(0), a.raw(1));
  return borrowed(a.raw(0));
}

RV_MEMBER(mquadexpr_internal_imul_full_ndarray, "MQuadExpr._imul_full_ndarray", "(self, other)", nullptr) {
  imul_full_ndarray(a.raw(0), a.raw(1));
  return borrowed(a.raw(0));
}

RV_MEMBER(mquadexpr_dunder_mul, "MQuadExpr.__mul__", "(self, other)", nullptr) {
  return mul(a.raw(0), a.raw(1));
}

RV_MEMBER(mquadexpr_dunder_rmul, "MQuadExpr.__rmul__", "(self, other)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* other = a.raw(1);
  // An MLinExpr on the left has declined the product already, and its own
  // reflected product would hand it back here: the two would call each
  // other without end. The product is refused as the interpreter refuses it.
  if (is_mlinexpr(other))
    raise_format(PyExc_TypeError, "unsupported operand type(s) for *: '%.100s' and '%.100s'",
                 Py_TYPE(other)->tp_name, Py_TYPE(self)->tp_name);
  // The factors commute, so the product is handed to the ordinary operator with the expression on
  // the left.
  return checked(PyNumber_Multiply(self, other));
}

RV_MEMBER(mquadexpr_internal_mul_compact_ndarray, "MQuadExpr._mul_compact_ndarray", "(self, other)", nullptr) {
  return mul_compact_ndarray(a.raw(0), a.raw(1));
}

RV_MEMBER(mquadexpr_internal_mul_full_ndarray, "MQuadExpr._mul_full_ndarray", "(self, other)", nullptr) {
  return mul_full_ndarray(a.raw(0), a.raw(1));
}

RV_MEMBER(mquadexpr_dunder_itruediv, "MQuadExpr.__itruediv__", "(self, other)", nullptr) {
  py::object t = reciprocal(a.raw(1));
  if (!t) return not_implemented_value();
  // Going through the in-place operator changes the expression itself and reuses the checks made
  // there.
  return checked(PyNumber_InPlaceMultiply(a.raw(0), t.ptr()));
}

RV_MEMBER(mquadexpr_dunder_truediv, "MQuadExpr.__truediv__", "(self, other)", nullptr) {
  py::object t = reciprocal(a.raw(1));
  if (!t) return not_implemented_value();
  return checked(PyNumber_Multiply(a.raw(0), t.ptr()));
}

}  // namespace
}  // namespace mq
}  // namespace rv
