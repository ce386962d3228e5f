// MQuadExpr compact parts: appending a part, merging the parts into one
// block-diagonal triple, the triple and the QuadExpr the model builders
// take, and the conversion to the full layout.
#include "matrix/mquadexpr_support.h"

#include "expr/expr_support.h"
#include "matrix/mvar_support.h"
#include "matrix/unpack.h"

namespace rv {
namespace mq {

namespace {

// Manages the quadratic half of a compact expression, a list of (x, Q, y) triples whose sum of x Q
// y is its value. Functions that need one triple go through merged_part, which first folds a
// longer list into a single triple and stores it back, so even a reader may rewrite the list
// without changing the value. extract_quadexpr turns that triple into the terms of one QuadExpr,
// to_full places it in a new full expression, and convert_to_full moves the result into the
// expression itself.
py::object attr(PyObject* o, PyObject* name) { return checked(PyObject_GetAttr(o, name)); }

}  // namespace

Part unpack_part(PyObject* part) {
  std::vector<py::object> items = unpack_items(part, 3);
  return {std::move(items[0]), std::move(items[1]), std::move(items[2])};
}

void append_part(PyObject* self, PyObject* x, PyObject* Q, PyObject* y, bool copy) {
  // Both refusals come before the list is touched, so a rejected part leaves the expression
  // unchanged.
  check_part_shapes(x, Q, y);
  if (size(self) == 0) refuse_part_without_cells();
  py::object sp = sparse_module();
  py::object np = numpy_module();
  py::object coo = sp.attr("coo_matrix")(py::handle(Q), py::arg("dtype") = np.attr("float64"),
                                         py::arg("copy") = copy);
  // The copy flag concerns Q alone; x and y are stored as the objects passed in.
  py::object part = checked(PyTuple_Pack(3, x, coo.ptr(), y));
  py::object list = parts(self);
  if (PyList_CheckExact(list.ptr()))
    check(PyList_Append(list.ptr(), part.ptr()));
  else
    call_method(list.ptr(), RV_STR("append"), part.ptr());
}

void concat_parts(PyObject* self) {
  if (part_count(self) < 2) return;
  py::object seq = checked(PySequence_Fast(parts(self).ptr(), "the parts must be a sequence"));
  Py_ssize_t n = PySequence_Fast_GET_SIZE(seq.ptr());
  py::object xs = checked(PyList_New(n)), Qs = checked(PyList_New(n)), ys = checked(PyList_New(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    Part p = unpack_part(PySequence_Fast_GET_ITEM(seq.ptr(), i));
    // release() hands over the reference that PyList_SET_ITEM takes, so nothing is released twice.
    PyList_SET_ITEM(xs.ptr(), i, mvar_cells(p.x.ptr()).release().ptr());
    PyList_SET_ITEM(Qs.ptr(), i, p.Q.release().ptr());
    PyList_SET_ITEM(ys.ptr(), i, mvar_cells(p.y.ptr()).release().ptr());
  }
  py::object np = numpy_module();
  py::object sp = sparse_module();
  py::object x_all = new_mvar(np.attr("concatenate")(xs), true);
  // The blocks sit corner to corner, in step with the joined x and y. A 2 x 2 block followed by a
  // 1 x 3 block gives a 3 x 5 matrix, and entry (0, 1) of the second moves to (2, 3). No cross
  // terms arise between parts.
  py::object Q_all = sp.attr("block_diag")(Qs, py::arg("format") = "coo");
  py::object y_all = new_mvar(np.attr("concatenate")(ys), true);
  py::object fresh = checked(PyList_New(0));
  // The old list is replaced once the merged pieces exist, so a failure while building them keeps
  // the parts. It must be empty before the append, or the old terms would count twice.
  check(PyObject_SetAttr(self, RV_STR("_quadparts"), fresh.ptr()));
  append_part(self, x_all.ptr(), Q_all.ptr(), y_all.ptr(), false);
}

Part merged_part(PyObject* self) {
  // The empty Part tests as false, which is how callers recognise an expression without quadratic
  // terms.
  if (part_count(self) == 0) return {};
  concat_parts(self);
  py::object first = checked(PySequence_GetItem(parts(self).ptr(), 0));
  return unpack_part(first.ptr());
}

py::object copy_parts(PyObject* self) {
  py::object out = checked(PyList_New(0));
  Part p = merged_part(self);
  if (!p) return out;
  py::object sp = sparse_module();
  py::object x = call_method(p.x.ptr(), RV_STR("copy"));
  // An own copy of Q lets callers scale the result without changing `self`.
  py::object Q = sp.attr("coo_matrix")(p.Q, py::arg("copy") = true);
  py::object y = call_method(p.y.ptr(), RV_STR("copy"));
  py::object part = checked(PyTuple_Pack(3, x.ptr(), Q.ptr(), y.ptr()));
  check(PyList_Append(out.ptr(), part.ptr()));
  return out;
}

namespace {

// The handles of x picked by an index array, as a new list; IndexError
// for an index outside x.
py::object picked_handles(PyObject* mvar, PyObject* index) {
  IndexArray at(index);
  py::object arr = mvar_cells(mvar);
  ObjectCells handles(arr.ptr());
  // Borrowed from the array held above; no Python code runs from here on.
  std::vector<PyObject*> all = handles.collect();
  py::object out = checked(PyList_New(at.size()));
  for (Py_ssize_t k = 0; k < at.size(); ++k) {
    long long i = at[k];
    // A negative index is refused too, instead of counting from the end as Python would.
    if (i < 0 || i >= static_cast<long long>(all.size()))
      raise_format(PyExc_IndexError, "index %lld is out of bounds for axis 0 with size %zd", i,
                   static_cast<Py_ssize_t>(all.size()));
    PyList_SET_ITEM(out.ptr(), k, Py_NewRef(all[static_cast<size_t>(i)]));
  }
  return out;
}

}  // namespace

py::object extract_quadexpr(PyObject* self) {
  py::object qe = empty_quad();
  Part p = merged_part(self);
  if (!p) return qe;
  py::object data = contiguous_doubles(attr(p.Q.ptr(), RV_STR("data")).ptr());
  DoubleArray values(data.ptr());
  // Stored entry k becomes the term data[k] * x[row[k]] * y[col[k]]. With data [2, 5], row [0, 1]
  // and col [1, 1] the result is 2 x0 y1 + 5 x1 y1. The linear half is not included.
  py::object coeffs = checked(PyList_New(values.size()));
  for (Py_ssize_t k = 0; k < values.size(); ++k)
    PyList_SET_ITEM(coeffs.ptr(), k, new_float(values.data()[k]).release().ptr());
  py::object vars1 = picked_handles(p.x.ptr(), attr(p.Q.ptr(), RV_STR("row")).ptr());
  py::object vars2 = picked_handles(p.y.ptr(), attr(p.Q.ptr(), RV_STR("col")).ptr());
  if (PyList_GET_SIZE(vars1.ptr()) != values.size() || PyList_GET_SIZE(vars2.ptr()) != values.size())
    raise(PyExc_ValueError, "the coefficient matrix has index arrays of another length than its values");
  return quad_from_lists(std::move(coeffs), std::move(vars1), std::move(vars2));
}

py::object to_full(PyObject* self) {
  py::object qe = extract_quadexpr(self);
  py::object out = empty_array(shape(self).ptr(), "object");
  CellSlots slots(out.ptr());
  // Slots receive the same object, not copies, so this relies on a compact expression having at
  // most one cell.
  for (Py_ssize_t i = 0; i < slots.size(); ++i) slots.set(i, qe);
  // The copy keeps the new expression's linear half apart from that of `self`.
  py::object ndle = call_method(linear_part(self).ptr(), RV_STR("copy"));
  return make_full(cls().ptr(), std::move(out), std::move(ndle));
}

void convert_to_full(PyObject* self) {
  if (!is_compact(self)) return;
  py::object full = to_full(self);
  // The new contents go into the existing object, so other references to it see the full layout as
  // well.
  set_full(self, cells(full.ptr()).ptr(), linear_part(full.ptr()).ptr());
}

namespace {

RV_MEMBER(mquadexpr_internal_add_quadpart, "MQuadExpr._add_quadpart", "(self, x, Q, y)", nullptr) {
  // The expression owns its coefficient matrices: a caller's matrix is copied.
  append_part(a.raw(0), a.raw(1), a.raw(2), a.raw(3), true);
  return py::none();
}

RV_MEMBER(mquadexpr_internal_concat_quadparts, "MQuadExpr._concat_quadparts", "(self)", nullptr) {
  concat_parts(a.raw(0));
  return py::none();
}

RV_MEMBER(mquadexpr_internal_extract_xQy, "MQuadExpr._extract_xQy", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  // Three None values stand for no quadratic half, so callers can unpack three items either way.
  if (part_count(self) == 0) return checked(PyTuple_Pack(3, Py_None, Py_None, Py_None));
  concat_parts(self);
  // This is the stored tuple, not a copy: changing its Q in place changes the expression.
  return checked(PySequence_GetItem(parts(self).ptr(), 0));
}

RV_MEMBER(mquadexpr_internal_extract_quadexpr, "MQuadExpr._extract_quadexpr", "(self)", nullptr) {
  return extract_quadexpr(a.raw(0));
}

RV_MEMBER(mquadexpr_internal_to_full, "MQuadExpr._to_full", "(self)", nullptr) {
  return to_full(a.raw(0));
}

RV_MEMBER(mquadexpr_internal_convert_to_full, "MQuadExpr._convert_to_full", "(self)", nullptr) {
  convert_to_full(a.raw(0));
  return py::none();
}

}  // namespace
}  // namespace mq
}  // namespace rv
