// MVar.sum and the comparisons that make constraints under construction.
#include "matrix/mvar_support.h"

#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "matrix/ndarray.h"
#include "matrix/shapes.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace rv {
namespace {

const char* const kDoc_sum =
    "\n"
    "        ROUTINE:\n"
    "          sum(axis=None)\n"
    "\n"
    "        PURPOSE:\n"
    "          Sum the variables of this MVar.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          axis (int, or tuple of ints, optional): The axis or axes to sum\n"
    "            along.  None (the default) sums along all axes.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          An MLinExpr holding the sums; its shape is the shape of this\n"
    "          MVar without the summed axes.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar((2, 3))\n"
    "          s0 = x.sum(axis=0)  # shape (3,)\n"
    "          s1 = x.sum(axis=1)  # shape (2,)\n"
    "          total = x.sum()     # shape ()\n"
    "\n"
    "        NOTES:\n"
    "          An axis beyond the dimensions of this MVar raises a\n"
    "          PelmoraError.\n"
    "        ";

// One term (1.0, var) appended to a cell of the sum, through the lists
// themselves: no operator, no check of the variable.
void append_term(PyObject* cell, PyObject* var) {
  PyObject* coeffs;
  PyObject* vars;
  py::object held_coeffs, held_vars;
  if (is_linexpr(cell)) {
    coeffs = field_list(as_linexpr(cell)->coeffs);
    vars = field_list(as_linexpr(cell)->vars);
  } else {
    held_coeffs = checked(PyObject_GetAttr(cell, RV_STR("_coeffs")));
    held_vars = checked(PyObject_GetAttr(cell, RV_STR("_vars")));
    coeffs = held_coeffs.ptr();
    vars = held_vars.ptr();
  }
  check(PyList_Append(coeffs, unit_float()));
  check(PyList_Append(vars, var));
}

// The iteration of numpy's reducing iterator: the variables in the memory
// order of their array (axes by decreasing stride), each summed into the
// output cell that the kept axes select.
void reduce_into(const ObjectCells& vars, const ObjectCells& out, const std::vector<long>& axes) {
  const size_t nd = axes.size();
  std::vector<Py_ssize_t> in_strides = vars.strides(), out_strides(nd, 0);
  for (size_t d = 0; d < nd; ++d)
    if (axes[d] >= 0) out_strides[d] = out.strides()[static_cast<size_t>(axes[d])];
  std::vector<size_t> order(nd);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t p, size_t q) {
    return std::llabs(in_strides[p]) > std::llabs(in_strides[q]);
  });
  std::vector<Py_ssize_t> shape(nd), s_in(nd), s_out(nd), index(nd, 0);
  for (size_t k = 0; k < nd; ++k) {
    shape[k] = vars.shape()[order[k]];
    s_in[k] = in_strides[order[k]];
    s_out[k] = out_strides[order[k]];
  }
  Py_ssize_t in = 0, at = 0;
  for (Py_ssize_t n = 0; n < vars.size(); ++n) {
    append_term(out.at(at), vars.at(in));
    for (size_t d = nd; d-- > 0;) {
      if (++index[d] < shape[d]) {
        in += s_in[d];
        at += s_out[d];
        break;
      }
      in -= s_in[d] * (shape[d] - 1);
      at -= s_out[d] * (shape[d] - 1);
      index[d] = 0;
    }
  }
}

// numpy's own refusal of zero-sized operands, as its iterator gives it.
[[noreturn]] void refuse_empty(PyObject* vars, PyObject* out, PyObject* axes) {
  py::object np = numpy_module();
  py::list operands;
  operands.append(py::handle(vars));
  operands.append(py::handle(out));
  py::list op_flags;
  op_flags.append(py::make_tuple("readwrite"));
  op_flags.append(py::make_tuple("readwrite"));
  np.attr("nditer")(operands, py::arg("flags") = py::make_tuple("refs_ok", "reduce_ok", "external_loop", "buffered"),
                    py::arg("op_flags") = op_flags,
                    py::arg("op_axes") = py::make_tuple(py::none(), py::handle(axes)),
                    py::arg("op_dtypes") = py::make_tuple("object", "object"));
  raise(PyExc_ValueError, "Iteration of zero-sized operands is not enabled");
}

RV_MEMBER(mvar_sum, "MVar.sum", "(self, axis=None)", kDoc_sum) {
  PyObject* axis = a.raw(1);
  py::object cells = mvar_cells(a.raw(0));
  py::object ndim = checked(PyObject_GetAttr(cells.ptr(), RV_STR("ndim")));
  py::object axes;
  try {
    axes = axes_list(axis, ndim.ptr());
  } catch (const PythonError&) {
    if (!PyErr_ExceptionMatches(PyExc_IndexError)) throw;
    PyErr_Clear();
    py::object text = checked(PyObject_Str(axis));
    throw PelmoraException(-1, checked(PyUnicode_FromFormat("Invalid axis specifications: %U", text.ptr())));
  }
  std::vector<long> axis_map;
  std::vector<Py_ssize_t> extents = shape_of(cells.ptr());
  py::object kept = checked(PyList_New(0));
  for (size_t d = 0; d < extents.size(); ++d) {
    long entry = PyLong_AsLong(PyList_GET_ITEM(axes.ptr(), static_cast<Py_ssize_t>(d)));
    if (entry == -1 && PyErr_Occurred()) throw PythonError{};
    axis_map.push_back(entry);
    if (entry != -1) check(PyList_Append(kept.ptr(), py::int_(extents[d]).ptr()));
  }
  py::object result_shape = checked(PyList_AsTuple(kept.ptr()));
  py::object cls = global("MLinExpr");
  py::object out = checked(PyObject_CallMethodOneArg(cls.ptr(), RV_STR("_zeros_full"), result_shape.ptr()));
  py::object learr = checked(PyObject_GetAttr(out.ptr(), RV_STR("_learr")));
  ObjectCells vars(cells.ptr());
  if (vars.size() == 0) refuse_empty(cells.ptr(), learr.ptr(), axes.ptr());
  ObjectCells targets(learr.ptr());
  reduce_into(vars, targets, axis_map);
  return out;
}

py::object comparison(Args a, PyObject* sense_name) {
  py::object sense = pmr_constant(sense_name);
  return make_temp_constr(a.raw(0), sense.ptr(), a.raw(1));
}

RV_MEMBER(mvar_dunder_le, "MVar.__le__", "(self, rhs)", nullptr) {
  return comparison(a, RV_STR("LESS_EQUAL"));
}

RV_MEMBER(mvar_dunder_ge, "MVar.__ge__", "(self, rhs)", nullptr) {
  return comparison(a, RV_STR("GREATER_EQUAL"));
}

RV_MEMBER(mvar_dunder_eq, "MVar.__eq__", "(self, rhs)", nullptr) {
  return comparison(a, RV_STR("EQUAL"));
}

RV_MEMBER(mvar_dunder_ne, "MVar.__ne__", "(self, rhs)", nullptr) {
  throw PelmoraException(-1, "Inequality constraints not supported");
}

}  // namespace
}  // namespace rv
