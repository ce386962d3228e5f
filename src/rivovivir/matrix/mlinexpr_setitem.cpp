// MLinExpr item assignment. The selected LinExpr objects are rewritten in
// place, never replaced, so views that share them see the new contents.
// Every writer checks the selection, the value's shape and every cell
// before it changes a cell: a failing assignment leaves the cells as they
// were.
#include "matrix/mlinexpr_support.h"

#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "matrix/assign_error.h"
#include "matrix/mlinexpr_iadd.h"
#include "matrix/mvar_support.h"
#include "matrix/ndarray.h"
#include "matrix/shapes.h"

namespace rv {
namespace {

// numpy.asarray(self._learr[obj]), a single picked cell wrapped in a 0-d
// array; its cells checked, an empty selection refused.
py::object selection(PyObject* self, PyObject* obj) {
  py::object cells = expr_cells(self);
  py::object sub = checked(PyObject_GetItem(cells.ptr(), obj));
  if (is_linexpr(sub.ptr())) return zero_d_cell(sub.ptr());
  py::object np = numpy_module();
  return np.attr("asarray")(sub);
}

std::vector<py::object> target_cells(PyObject* sub) {
  std::vector<py::object> cells = linexpr_cells(sub);
  if (cells.empty()) refuse_zero_size();
  return cells;
}

py::object list_copy(PyObject* field) {
  PyObject* list = field_list(field);
  return checked(PyList_GetSlice(list, 0, PyList_GET_SIZE(list)));
}

// The cell takes the given contents.
void rewrite(PyObject* cell, double constant, py::object coeffs, py::object vars, PyObject* tail) {
  LinExprObject* e = as_linexpr(cell);
  e->constant = constant;
  set_field(lin::coeffs_field(e), std::move(coeffs));
  set_field(lin::vars_field(e), std::move(vars));
  set_field(e->cont, borrowed(tail ? tail : Py_None));
}

RV_MEMBER(mlinexpr_internal_setitem_linexpr, "MLinExpr._setitem_linexpr", "(self, obj, value)", nullptr) {
  PyObject* source = linexpr_cell(a.raw(2));
  LinExprObject* src = as_linexpr(source);
  py::object coeffs = borrowed(field_list(lin::coeffs_field(src)));
  py::object vars = borrowed(field_list(lin::vars_field(src)));
  double constant = src->constant;
  py::object tail = borrowed(src->cont ? src->cont : Py_None);
  py::object sub = selection(a.raw(0), a.raw(1));
  for (py::object& cell : target_cells(sub.ptr())) {
    if (cell.ptr() == source) continue;
    rewrite(cell.ptr(), constant, list_copy(coeffs.ptr()), list_copy(vars.ptr()), tail.ptr());
  }
  return py::none();
}

RV_MEMBER(mlinexpr_internal_setitem_mlinexpr, "MLinExpr._setitem_mlinexpr", "(self, obj, value)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* obj = a.raw(1);
  py::object sub = selection(self, obj);
  py::object all_refs_match = global(RV_STR("_all_refs_match"));
  py::object value_cells = expr_cells(a.raw(2));
  py::object same = checked(PyObject_CallFunctionObjArgs(all_refs_match.ptr(), sub.ptr(),
                                                         value_cells.ptr(), nullptr));
  int r = PyObject_IsTrue(same.ptr());
  check(r);
  if (r) return py::none();
  // A copy: the cells written are never cells still to be read.
  py::object value = copy_of(a.raw(2));
  py::object shape = checked(PyObject_GetAttr(sub.ptr(), RV_STR("shape")));
  py::object spread = broadcast_into(expr_cells(value.ptr()).ptr(), shape.ptr());
  std::vector<py::object> sources = linexpr_cells(spread.ptr());
  std::vector<py::object> targets = target_cells(sub.ptr());
  for (size_t i = 0; i < targets.size(); ++i) {
    PyObject* rhs = sources[i].ptr();
    lin::flatten(rhs);
    LinExprObject* e = as_linexpr(rhs);
    rewrite(targets[i].ptr(), e->constant, list_copy(lin::coeffs_field(e)), list_copy(lin::vars_field(e)), nullptr);
  }
  return py::none();
}

// The index with a trailing Ellipsis, so that numpy gives an array even
// when integers pick one cell. An index that has its Ellipsis already
// keeps it as it is.
py::object with_ellipsis(PyObject* obj) {
  if (obj == Py_Ellipsis) return checked(PyTuple_Pack(1, Py_Ellipsis));
  if (Py_IS_TYPE(obj, &PyTuple_Type)) {
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(obj); ++i)
      if (PyTuple_GET_ITEM(obj, i) == Py_Ellipsis) return borrowed(obj);
    py::object tail = checked(PyTuple_Pack(1, Py_Ellipsis));
    return checked(PySequence_Concat(obj, tail.ptr()));
  }
  return checked(PyTuple_Pack(2, obj, Py_Ellipsis));
}

RV_MEMBER(mlinexpr_internal_setitem_iaddable, "MLinExpr._setitem_iaddable", "(self, obj, value)", nullptr) {
  PyObject* self = a.raw(0);
  py::object index = with_ellipsis(a.raw(1));
  py::object cells = expr_cells(self);
  py::object sub = checked(PyObject_GetItem(cells.ptr(), index.ptr()));
  std::vector<py::object> targets = target_cells(sub.ptr());
  // The new contents are made apart and moved in once they all exist.
  py::object shape = checked(PyObject_GetAttr(sub.ptr(), RV_STR("shape")));
  py::object fresh = zeros_full(mlinexpr_class().ptr(), shape.ptr());
  py::object sum = iadd(fresh.ptr(), a.raw(2));
  if (sum.ptr() == Py_NotImplemented) {
    py::object text = checked(PyObject_Str(reinterpret_cast<PyObject*>(Py_TYPE(a.raw(2)))));
    raise_format(PyExc_ValueError, "Cannot assign %U to MLinExpr", text.ptr());
  }
  py::object made = expr_cells(fresh.ptr());
  std::vector<py::object> contents = linexpr_cells(made.ptr());
  for (size_t i = 0; i < targets.size(); ++i) {
    LinExprObject* e = as_linexpr(contents[i].ptr());
    rewrite(targets[i].ptr(), e->constant, borrowed(field_list(lin::coeffs_field(e))),
            borrowed(field_list(lin::vars_field(e))), nullptr);
  }
  return py::none();
}

RV_MEMBER(mlinexpr_dunder_setitem, "MLinExpr.__setitem__", "(self, obj, value)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* obj = a.raw(1);
  py::object value = borrowed(a.raw(2));
  convert_to_full(self);
  PyObject* writer;
  if (is_linexpr(value.ptr())) {
    writer = RV_STR("_setitem_linexpr");
  } else if (VarTest()(value.ptr())) {
    value = lin::make(value.ptr());
    writer = RV_STR("_setitem_linexpr");
  } else if (is_mvar(value.ptr()) || is_ndarray(value.ptr())) {
    writer = RV_STR("_setitem_iaddable");
  } else if (is_mlinexpr(value.ptr())) {
    if (is_compact(value.ptr())) {
      value = copy_of(value.ptr());
      convert_to_full(value.ptr());
    }
    writer = RV_STR("_setitem_mlinexpr");
  } else if (is_matrix_scalar(value.ptr())) {
    writer = RV_STR("_setitem_iaddable");
  } else {
    value = assigned_numbers(value.ptr(), "MLinExpr");
    writer = RV_STR("_setitem_iaddable");
  }
  return checked(PyObject_CallMethodObjArgs(self, writer, obj, value.ptr(), nullptr));
}

}  // namespace
}  // namespace rv
