// MQuadExpr builders: the element-wise product of two MVar, a single
// QuadExpr, a quadratic function x Q y + c z + d and an MLinExpr.
#include "matrix/mquadexpr_support.h"

#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "expr/quadexpr_api.h"
#include "matrix/mvar_support.h"
#include "matrix/shapes.h"
#include "matrix/sparse_structure.h"

namespace rv {
namespace mq {
namespace {

// Turns variables, single expressions and linear expressions into a quadratic matrix expression
// with two halves, a quadratic one and an MLinExpr `ndle`. The quadratic half is either a list of
// (x, Q, y) triples, handed to make_compact, or an array of QuadExpr cells, handed to make_full.
// The product of two MVar picks its layout on the spot. The quadratic function first settles the
// result shape and the linear half, then calls the compact or the full builder on the class; both
// take the result shape from the `ndle` they receive.
py::object attr(PyObject* o, PyObject* name) { return checked(PyObject_GetAttr(o, name)); }

// The handles of an MVar broadcast to `shape`, in row-major order.
std::vector<py::object> spread_handles(PyObject* mvar, PyObject* shape) {
  py::object spread = broadcast_into(mvar_cells(mvar).ptr(), shape);
  std::vector<py::object> out;
  // The vector holds its own references, so the handles stay valid after the broadcast array is
  // released on return.
  ObjectCells(spread.ptr()).for_each([&](PyObject* v) { out.push_back(borrowed(v)); });
  return out;
}

// A one-element list holding `item`.
py::object single(PyObject* item) {
  py::object list = checked(PyList_New(1));
  // PyList_SET_ITEM takes over a reference, hence the extra one from Py_NewRef.
  PyList_SET_ITEM(list.ptr(), 0, Py_NewRef(item));
  return list;
}

// A new MVar of shape (1,) over the single handle of an MVar.
py::object one_handle(PyObject* mvar) {
  py::object one = checked(Py_BuildValue("(i)", 1));
  // numpy reshapes to (1,) only when there is exactly one element: shapes () and (1, 1) pass, an
  // empty or longer array raises.
  return new_mvar(call_method(mvar_cells(mvar).ptr(), RV_STR("reshape"), one.ptr()), false);
}

RV_MEMBER(mquadexpr_internal_from_mvar_times_mvar, "MQuadExpr._from_mvar_times_mvar",
          "(cls, mvar_left, mvar_right, force_full=False)", nullptr) {
  PyObject* cls = a.raw(0);
  PyObject* left = a.raw(1);
  PyObject* right = a.raw(2);
  py::object np = numpy_module();
  py::object sp = sparse_module();
  py::object left_shape = attr(left, RV_STR("shape"));
  py::object right_shape = attr(right, RV_STR("shape"));
  PyObject* shapes[] = {left_shape.ptr(), right_shape.ptr()};
  py::object shape = broadcast_shapes(shapes, 2);
  py::object mquadexpr = mq::cls();
  if (keeps_compact(cls) && allows_compact(shape.ptr()) && !truth(a.raw(3))) {
    py::object ndle = rv::zeros(mlinexpr_class().ptr(), shape.ptr());
    py::object quadparts = checked(PyList_New(0));
    // A result without cells, such as shape (0,), keeps an empty part list; one_handle would fail
    // on a side that has no handle.
    if (expr_size(ndle.ptr()) > 0) {
      py::object x = one_handle(left);
      // Row 0, column 0 and value 1.0 make a 1 x 1 matrix, so the part reads 1.0 * left * right.
      py::object index = checked(Py_BuildValue("([i],[i])", 0, 0));
      py::object values = checked(Py_BuildValue("[d]", 1.0));
      py::object Q = sp.attr("coo_matrix")(py::make_tuple(values, index));
      py::object y = one_handle(right);
      py::object part = checked(PyTuple_Pack(3, x.ptr(), Q.ptr(), y.ptr()));
      check(PyList_Append(quadparts.ptr(), part.ptr()));
    }
    return make_compact(mquadexpr.ptr(), std::move(quadparts), std::move(ndle));
  }
  // One QuadExpr per cell holding the single term 1.0 * left * right.
  std::vector<py::object> firsts = spread_handles(left, shape.ptr());
  std::vector<py::object> seconds = spread_handles(right, shape.ptr());
  py::object out = empty_array(shape.ptr(), "object");
  CellSlots slots(out.ptr());
  CollectionPause pause;
  for (Py_ssize_t i = 0; i < slots.size(); ++i) {
    size_t k = static_cast<size_t>(i);
    slots.set(i, quad_from_lists(single(unit_float()), single(firsts[k].ptr()), single(seconds[k].ptr())));
  }
  return make_full(mquadexpr.ptr(), std::move(out), rv::zeros(mlinexpr_class().ptr(), shape.ptr()));
}

RV_MEMBER(mquadexpr_internal_from_quad_expr, "MQuadExpr._from_quad_expr", "(cls, qe)", nullptr) {
  PyObject* qe = a.raw(1);
  numpy_module();
  py::object linear = call_method(qe, RV_STR("getLinExpr"));
  py::object ndle = checked(PyObject_CallMethodOneArg(mlinexpr_class().ptr(), RV_STR("_from_linexpr"), linear.ptr()));
  // The caller's expression is copied first, because the next step clears linear terms and must
  // not do so on `qe`.
  py::object quadratic = checked(PyObject_CallOneArg(reinterpret_cast<PyObject*>(&QuadExprType), qe));
  py::object own_linear = call_method(quadratic.ptr(), RV_STR("getLinExpr"));
  // The linear terms already went into `ndle`; left in the cell as well, they would count twice.
  call_method(own_linear.ptr(), RV_STR("clear"));
  return make_full(a.raw(0), zero_d_cell(quadratic.ptr()), std::move(ndle));
}

RV_MEMBER(mquadexpr_internal_from_mlinexpr, "MQuadExpr._from_mlinexpr", "(cls, ndle, force_full=False)", nullptr) {
  PyObject* cls = a.raw(0);
  PyObject* ndle = a.raw(1);
  py::object shape = attr(ndle, RV_STR("shape"));
  PyObject* maker = truth(a.raw(2)) ? RV_STR("_zeros_full") : RV_STR("zeros");
  py::object ret = checked(PyObject_CallMethodOneArg(cls, maker, shape.ptr()));
  // The linear expression is added into a new zero expression of its own shape, and the operator's
  // result is returned, since an in-place operator may hand back another object.
  return checked(PyNumber_InPlaceAdd(ret.ptr(), ndle));
}

// --- x Q y + c z + d ------------------------------------------------------------------

RV_MEMBER(mquadexpr_internal_from_quadfun, "MQuadExpr._from_quadfun",
          "(cls, x, Q, y, c=None, z=None, d=None)", nullptr) {
  PyObject* cls = a.raw(0);
  PyObject *x = a.raw(1), *Q = a.raw(2), *y = a.raw(3);
  PyObject *c = a.raw(4), *z = a.raw(5), *d = a.raw(6);
  py::object np = numpy_module();
  // Shapes are worked out before any product is formed. By the matmul rules x (3,), Q (3, 4) and y
  // (4,) give (4,) for x Q and then () for the whole term.
  py::object xQ = matmul_shape(attr(x, RV_STR("shape")).ptr(), attr(Q, RV_STR("shape")).ptr(), true);
  py::object quad_shape = matmul_shape(xQ.ptr(), attr(y, RV_STR("shape")).ptr(), true);
  // Starting from zeros gives the result a linear part even when both c and d are None.
  py::object ndle = rv::zeros(mlinexpr_class().ptr(), quad_shape.ptr());
  // z is read only when c is given.
  if (c != Py_None) {
    py::object cz = checked(PyNumber_MatrixMultiply(c, z));
    ndle = checked(PyNumber_Add(ndle.ptr(), cz.ptr()));
  }
  if (d != Py_None) ndle = checked(PyNumber_Add(ndle.ptr(), d));
  py::object linear_shape = attr(ndle.ptr(), RV_STR("shape"));
  PyObject* shapes[] = {quad_shape.ptr(), linear_shape.ptr()};
  // c z or d can widen the result: a quadratic term of shape () plus d of shape (3,) gives three
  // cells, each with the same quadratic term.
  py::object result_shape = broadcast_shapes(shapes, 2);
  py::object zeros = np.attr("zeros")(result_shape);
  // Adding zeros of the result shape stretches the linear part to that shape without changing its
  // values.
  ndle = checked(PyNumber_Add(ndle.ptr(), zeros.ptr()));
  py::object keep = attr(cls, RV_STR("_keep_compact"));
  bool compact = truth(keep.ptr()) && allows_compact(result_shape.ptr());
  PyObject* builder = compact ? RV_STR("_from_quadfun_compact") : RV_STR("_from_quadfun_full");
  // The builder is looked up on `cls`, so a subclass that redefines it is honoured.
  return checked(PyObject_CallMethodObjArgs(cls, builder, x, Q, y, ndle.ptr(), nullptr));
}

// numpy.prod(shape) == numpy.max(shape): no extent 0 with at most one
// extent above 1, or all extents 0.
bool one_line(PyObject* np, PyObject* mvar) {
  py::object shape = attr(mvar, RV_STR("shape"));
  // Shape (1, 5) gives 5 and 5 and passes, (2, 3) gives 6 and 3 and fails, (0, 3) gives 0 and 3
  // and fails.
  py::object prod = checked(PyObject_CallMethodOneArg(np, RV_STR("prod"), shape.ptr()));
  py::object max = checked(PyObject_CallMethodOneArg(np, RV_STR("max"), shape.ptr()));
  int r = PyObject_RichCompareBool(prod.ptr(), max.ptr(), Py_EQ);
  // The comparison yields -1 on a Python error, which has to be raised before the result is read
  // as a yes or no.
  check(r);
  return r == 1;
}

RV_MEMBER(mquadexpr_internal_from_quadfun_compact, "MQuadExpr._from_quadfun_compact",
          "(cls, x, Q, y, ndle)", nullptr) {
  PyObject* cls = a.raw(0);
  PyObject *x = a.raw(1), *Q = a.raw(2), *y = a.raw(3), *ndle = a.raw(4);
  py::object np = numpy_module();
  py::object sp = sparse_module();
  py::object quadparts = checked(PyList_New(0));
  // A result without cells holds no part, whatever the shapes of x and y.
  if (expr_size(ndle) == 0) return make_compact(cls, std::move(quadparts), borrowed(ndle));
  // Each side becomes one vector of variables.
  for (PyObject* v : {x, y}) {
    if (one_line(np.ptr(), v)) continue;
    py::object v_shape = attr(v, RV_STR("shape"));
    raise_format(PyExc_ValueError, "%s variable's shape %S is not compact", v == x ? "Left" : "Right",
                 v_shape.ptr());
  }
  // Flattening turns a shape such as (1, 5) into (5,), so position i of x belongs to row i of Q,
  // as position j of y does to column j.
  py::object x_part = new_mvar(call_method(mvar_cells(x).ptr(), RV_STR("flatten")), true);
  refuse_malformed_sparse(Q);
  // The copy keeps the caller's Q apart from the stored one, whose values later in-place products
  // scale.
  py::object Q_part = sp.attr("coo_matrix")(py::handle(Q), py::arg("copy") = true, py::arg("dtype") = "float");
  py::object y_part = new_mvar(call_method(mvar_cells(y).ptr(), RV_STR("flatten")), true);
  py::object part = checked(PyTuple_Pack(3, x_part.ptr(), Q_part.ptr(), y_part.ptr()));
  check(PyList_Append(quadparts.ptr(), part.ptr()));
  return make_compact(cls, std::move(quadparts), borrowed(ndle));
}

RV_MEMBER(mquadexpr_internal_from_quadfun_full, "MQuadExpr._from_quadfun_full", "(cls, x, Q, y, ndle)", nullptr) {
  PyObject* cls = a.raw(0);
  PyObject *x = a.raw(1), *y = a.raw(3), *ndle = a.raw(4);
  numpy_module();
  py::object Q = borrowed(a.raw(2));
  // The products below run on numpy object arrays, so a sparse Q is made dense first.
  if (is_sparse(Q.ptr())) Q = call_method(Q.ptr(), RV_STR("toarray"));
  // numpy's product over the handle arrays: Var times number gives LinExpr,
  // LinExpr times Var gives QuadExpr.
  py::object xQ = checked(PyNumber_MatrixMultiply(mvar_cells(x).ptr(), Q.ptr()));
  py::object product = checked(PyNumber_MatrixMultiply(xQ.ptr(), mvar_cells(y).ptr()));
  // Two vectors multiply to a bare element instead of an array; the 0-d wrapper lets it be
  // broadcast like the rest.
  if (!is_ndarray(product.ptr())) product = zero_d_cell(product.ptr());
  py::object shape = attr(ndle, RV_STR("shape"));
  // Each cell its own QuadExpr. A product over an empty inner extent has no
  // quadratic term: numpy gives a number or a LinExpr of zero value there.
  py::object spread = broadcast_into(product.ptr(), shape.ptr());
  std::vector<py::object> sums;
  ObjectCells(spread.ptr()).for_each([&](PyObject* cell) { sums.push_back(borrowed(cell)); });
  py::object out = empty_array(shape.ptr(), "object");
  CellSlots slots(out.ptr());
  CollectionPause pause;
  for (Py_ssize_t i = 0; i < slots.size(); ++i) {
    PyObject* sum = sums[static_cast<size_t>(i)].ptr();
    // Broadcasting can repeat one QuadExpr over several cells. Without the copy those cells would
    // share it, and an in-place product would scale it once per cell.
    slots.set(i, is_quadexpr(sum) ? copy_quad(sum) : empty_quad());
  }
  return make_full(cls, std::move(out), borrowed(ndle));
}

}  // namespace
}  // namespace mq
}  // namespace rv
