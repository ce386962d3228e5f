// MVar: transposition, reshaping, diagonals, the per-variable gather of
// column data and the conversion to an expression. Each shape operation is
// numpy's on the cell array, wrapped in a new MVar of its own.
#include "matrix/mvar_support.h"

#include "elements/handle_kinds.h"
#include "expr/expr_support.h"
#include "matrix/ndarray.h"
#include "model/building/build_support.h"

#include <vector>

namespace rv {
namespace {

// The kDoc_ texts are the docstrings given to RV_MEMBER as its last argument; internal members and
// operators pass nullptr instead.
const char* const kDoc_transpose =
    "\n"
    "        ROUTINE:\n"
    "          transpose()\n"
    "\n"
    "        PURPOSE:\n"
    "          Create a transposed copy of this MVar: the same variables with\n"
    "          the order of the axes reversed.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          None.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          A new MVar holding the transposed variables.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar((2, 3))\n"
    "          y = x.transpose()  # y.shape is (3, 2)\n"
    "\n"
    "        NOTES:\n"
    "          A one-dimensional or 0-D MVar gives a copy of the same shape,\n"
    "          as in NumPy.  The property T gives the same result.\n"
    "        ";

const char* const kDoc_T =
    "\n"
    "        PROPERTY:\n"
    "          T\n"
    "\n"
    "        PURPOSE:\n"
    "          The transposed version of this MVar, the same as transpose().\n"
    "\n"
    "        RETURN VALUE:\n"
    "          A new MVar holding the variables with the order of the axes\n"
    "          reversed.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar((4, 1))\n"
    "          print(x.T.shape)  # (1, 4)\n"
    "        ";

const char* const kDoc_reshape =
    "\n"
    "        ROUTINE:\n"
    "          reshape(shape, order='C')\n"
    "\n"
    "        PURPOSE:\n"
    "          Create an MVar with the same variables arranged in a new shape.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          shape (int, or tuple of ints): The new shape; the extents may\n"
    "            also be given as separate arguments.  One extent may be -1:\n"
    "            it is then inferred from the size and the other extents.\n"
    "          order (string, keyword only): 'C' (the default) reads and places\n"
    "            the variables in row-major order, 'F' in column-major order.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          A new MVar of the requested shape.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar((2, 3))\n"
    "          y = x.reshape(3, 2)\n"
    "          z = x.reshape((6,))\n"
    "          w = x.reshape(-1, order='F')\n"
    "\n"
    "        NOTES:\n"
    "          The new shape must hold as many elements as this MVar; NumPy\n"
    "          raises a ValueError otherwise.\n"
    "        ";

const char* const kDoc_diagonal =
    "\n"
    "        ROUTINE:\n"
    "          diagonal(offset=0, axis1=0, axis2=1)\n"
    "\n"
    "        PURPOSE:\n"
    "          Take a diagonal of this MVar.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          offset (int, optional): Offset of the diagonal from the main\n"
    "            diagonal: positive above it, negative below it (default 0).\n"
    "          axis1 (int, optional): First axis of the two-dimensional\n"
    "            sub-arrays whose diagonal is taken (default 0).\n"
    "          axis2 (int, optional): Second axis of these sub-arrays\n"
    "            (default 1).\n"
    "\n"
    "        RETURN VALUE:\n"
    "          A new MVar holding the variables on the diagonal.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar((3, 3))\n"
    "          d = x.diagonal()               # x[0, 0], x[1, 1], x[2, 2]\n"
    "          u = x.diagonal(1)              # the diagonal above the main one\n"
    "          a = x[:, ::-1].diagonal()      # the anti-diagonal\n"
    "\n"
    "        NOTES:\n"
    "          The MVar needs at least two dimensions.  With more than two,\n"
    "          the axes axis1 and axis2 are removed and the diagonal becomes\n"
    "          the last axis, as in NumPy.\n"
    "        ";

// Serves both transpose() and the property T. numpy's transpose is a view on the memory of the
// same cells, so the result must pass through mvar_from_result, which copies views; otherwise the
// two MVars would share one array.
py::object transposed(PyObject* self) {
  py::object cells = mvar_cells(self);
  return mvar_from_result(checked(PyObject_CallMethodNoArgs(cells.ptr(), RV_STR("transpose"))));
}

RV_MEMBER(mvar_transpose, "MVar.transpose", "(self)", kDoc_transpose) {
  return transposed(a.raw(0));
}

RV_MEMBER(mvar_T, "MVar.T", "(self)", kDoc_T) { return transposed(a.raw(0)); }

// Slots: self, order (keyword-only), then the tuple of positional extents.
RV_MEMBER(mvar_reshape, "MVar.reshape", "(self, *shape, order='C')", kDoc_reshape) {
  py::object cells = mvar_cells(a.raw(0));
  py::object reshape = checked(PyObject_GetAttr(cells.ptr(), RV_STR("reshape")));
  py::object kwargs = checked(PyDict_New());
  // The order is passed on even when it is the default, and numpy judges whether it is a valid
  // one.
  check(PyDict_SetItem(kwargs.ptr(), RV_STR("order"), a.raw(1)));
  // The tuple of extents goes to numpy unchanged. x.reshape(3, 2) passes (3, 2) and
  // x.reshape((6,)) passes ((6,),); numpy takes both forms, infers an extent of -1 and raises a
  // ValueError when the sizes do not match.
  return mvar_from_result(checked(PyObject_Call(reshape.ptr(), a.raw(2), kwargs.ptr())));
}

// Drops axes of length one: with axis None the shape (1, 3, 1) becomes (3,), with axis 0 it
// becomes (3, 1). numpy raises a ValueError if a named axis has another length.
RV_MEMBER(mvar_internal_squeeze, "MVar._squeeze", "(self, axis=None)", nullptr) {
  py::object cells = mvar_cells(a.raw(0));
  py::object squeeze = checked(PyObject_GetAttr(cells.ptr(), RV_STR("squeeze")));
  // PyObject_Call requires a tuple of positional arguments even when there are none, as axis is
  // given by keyword.
  py::object no_args = checked(PyTuple_New(0));
  py::object kwargs = checked(PyDict_New());
  check(PyDict_SetItem(kwargs.ptr(), RV_STR("axis"), a.raw(1)));
  return mvar_from_result(checked(PyObject_Call(squeeze.ptr(), no_args.ptr(), kwargs.ptr())));
}

RV_MEMBER(mvar_diagonal, "MVar.diagonal", "(self, offset=0, axis1=0, axis2=1)", kDoc_diagonal) {
  py::object cells = mvar_cells(a.raw(0));
  // numpy checks the axes and the number of dimensions. For a shape of (3, 4), offset 1 picks the
  // cells (0, 1), (1, 2) and (2, 3). The result is a view on the cells, which mvar_from_result
  // copies.
  py::object diagonal = checked(PyObject_CallMethodObjArgs(
      cells.ptr(), RV_STR("diagonal"), a.raw(1), a.raw(2), a.raw(3), nullptr));
  return mvar_from_result(std::move(diagonal));
}

RV_MEMBER(mvar_internal_toexpr, "MVar._toexpr", "(self)", nullptr) {
  return mvar_expression(a.raw(0));
}

// The column of every cell's variable, in row-major order. Variables that
// are not numbered yet, removed, or of another model than the MVar's have
// no column: they are refused rather than read from the end of the data.
std::vector<Py_ssize_t> cell_columns(PyObject* self, PyObject* cells) {
  // The MVar's model is fetched once and held for the whole loop, so that the pointer comparison
  // with each cell's model stays meaningful.
  py::object cmodel = own_cmodel(self);
  std::vector<Py_ssize_t> columns;
  ObjectCells(cells).for_each([&](PyObject* cell) {
    py::object theirs = own_cmodel(cell);
    long index = decode_index(read_position(cell, ElementKind::Var));
    // Both tests are needed: a variable of another model can have a valid index that would pick an
    // unrelated entry, and a negative index would make numpy count from the end, -1 being the last
    // entry.
    if (theirs.ptr() != cmodel.ptr() || index < 0) raise_not_in_model("Variable not in model");
    columns.push_back(index);
  });
  return columns;
}

// Gathers one value per cell: the entry of `a` at the column of the cell's variable, in the shape
// of the MVar. With a = [10, 20, 30] and cells whose columns are [[2, 0]], the result is [[30,
// 10]]. A variable that occurs twice gets its value twice.
RV_MEMBER(mvar_internal_indexed_data, "MVar._indexed_data", "(self, a, dtype)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* dtype = a.raw(2);
  py::object np = numpy_module();
  // np.array accepts lists as well as arrays and converts to the requested dtype, so the gather
  // below works on a numpy array in any case.
  py::object data = np.attr("array")(py::handle(a.raw(1)), py::arg("dtype") = py::handle(dtype));
  py::object cells = mvar_cells(self);
  // Takes the shape from the cells but the dtype from the caller. The contents are undefined until
  // the assignment through `flat` at the end.
  py::object result = np.attr("empty_like")(cells, py::arg("dtype") = py::handle(dtype));
  std::vector<Py_ssize_t> columns = cell_columns(self, cells.ptr());
  // intp is numpy's integer of pointer size, which matches the Py_ssize_t written through the raw
  // buffer below; a narrower dtype would make those writes overrun the array.
  py::object index = empty_array(py::make_tuple(columns.size()).ptr(), "intp");
  NumericBuffer buffer(index.ptr());
  char* base = buffer.data();
  size_t i = 0;
  buffer.for_each([&](Py_ssize_t offset) {
    *reinterpret_cast<Py_ssize_t*>(base + offset) = columns[i++];
  });
  // Indexing with an integer array picks the entries in the order of `columns`. A column beyond
  // the end of the data raises an IndexError here.
  py::object gathered = checked(PyObject_GetItem(data.ptr(), index.ptr()));
  // `flat` runs in row-major order whatever the memory layout, the same order in which
  // cell_columns read the cells. empty_like may copy a column-major layout from the cells, so
  // filling the memory directly could misplace values.
  py::object flat = checked(PyObject_GetAttr(result.ptr(), RV_STR("flat")));
  // slice(None), so that the assignment below is flat[:] = gathered.
  py::object all = checked(PySlice_New(nullptr, nullptr, nullptr));
  check(PyObject_SetItem(flat.ptr(), all.ptr(), gathered.ptr()));
  return result;
}

}  // namespace

// Lies outside the unnamed namespace because the operators in the other units call it too. The
// class is looked up at each call.
py::object mvar_expression(PyObject* mvar) {
  py::object mlinexpr = global("MLinExpr");
  return checked(PyObject_CallMethodOneArg(mlinexpr.ptr(), RV_STR("_from_mvar"), mvar));
}

}  // namespace rv
