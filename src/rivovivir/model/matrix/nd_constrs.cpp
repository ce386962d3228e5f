// Model._addNDConstr and Model._addNDQConstr: the constraints that
// addConstr receives as matrix expressions (left side minus right side,
// compared with 0), one per cell. A compact linear expression is one
// block of rows; a full one is read cell by cell and posted as one block
// too; quadratic ones go through addMQConstr (compact) or one row adder
// call per cell (full).
#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "matrix/mlinexpr_support.h"
#include "matrix/mquadexpr_support.h"
#include "matrix/ndarray.h"
#include "model/building/build_support.h"
#include "model/lifecycle/collection_pause.h"
#include "model/building/constraint_dispatch.h"
#include "model/matrix/building.h"
#include "model/matrix/matrix_objective.h"
#include "model/building/row_building.h"
#include "model/building/row_terms.h"
#include "module/registry.h"

#include <climits>
#include <optional>

namespace rv {
namespace {

// The names prefix[i,j,...] of the cells when `name` is true, its text
// form being the prefix.
std::optional<IndexedNames> cell_names(PyObject* name, PyObject* shape) {
  // Callers test the nullopt to leave names out altogether, rather than pass empty ones.
  if (!truth(name)) return std::nullopt;
  py::object prefix = checked(PyObject_Str(name));
  return IndexedNames(prefix.ptr(), extents_of(shape));
}

// The sense the row adders take: the first character of `sense`.
char first_sense(PyObject* sense) {
  // The sense is indexed with 0 through the Python protocol, so '<=' yields '<', other sequences
  // work too, and an empty one raises from the indexing itself.
  py::object zero = checked(PyLong_FromLong(0));
  py::object first = checked(PyObject_GetItem(sense, zero.ptr()));
  return sense_code(first.ptr());
}

// Calls arr.reshape(shape), where shape may be a tuple of extents or the integer -1 to flatten.
py::object reshaped(PyObject* arr, PyObject* shape) {
  return checked(PyObject_CallMethodOneArg(arr, RV_STR("reshape"), shape));
}

// Every cell a row of its LinExpr against 0: its terms, its constant moved
// to the right-hand side.
py::object post_cells(PyObject* self, PyObject* learr, PyObject* sense, std::optional<IndexedNames>& names) {
  py::object shape = checked(PyObject_GetAttr(learr, RV_STR("shape")));
  std::vector<py::object> cells = linexpr_cells(learr);
  RowBlock block;
  // Without cells the sense is never read and an empty block is posted; the result still takes the
  // original shape.
  if (!cells.empty()) {
    char code = first_sense(sense);
    RowVariables vars(self);
    LinearTerms terms;
    block.beg.reserve(cells.size() + 1);
    block.sense.assign(cells.size(), code);
    block.rhs.reserve(cells.size());
    for (const py::object& cell : cells) {
      lin::flatten(cell.ptr());
      // Terms of successive cells go into one shared list. The count pushed below is therefore the
      // end of this cell's row: cells with 2 and 3 terms push 2 and 5.
      append_linear(terms, cell.ptr(), 1.0, vars);
      if (terms.ind.size() > static_cast<size_t>(INT_MAX))
        raise(PyExc_OverflowError, "the expression holds more terms than a 32-bit count can hold");
      block.beg.push_back(terms.count());
      // The cell is compared with 0, so its constant changes sign on the way to the right: x + 3
      // <= 0 becomes x <= -3.
      block.rhs.push_back(-as_linexpr(cell.ptr())->constant);
    }
    block.ind = std::move(terms.ind);
    block.own_val = std::move(terms.val);
    // The pointer must be taken after the move into own_val, because it refers to that vector's
    // buffer.
    block.val = block.own_val.data();
    // The pointers refer to storage inside `names`, which belongs to the caller and so outlives
    // the post_rows call.
    if (names) block.names = names->pointers();
  }
  setup_lists(self);
  py::object rows = post_rows(self, block);
  return reshaped(rows.ptr(), shape.ptr());
}

// Chooses between two routes. A full expression, or a compact one without a variable block, is
// posted cell by cell through post_cells; a compact one with a block goes in as A x against -b.
// Both routes give an MConstr with the rows shaped like the expression.
RV_MEMBER(model_internal_addNDConstr, "Model._addNDConstr", "(self, ndle, sense, name)", nullptr) {
  PyObject *self = a.raw(0), *sense = a.raw(2), *name = a.raw(3);
  live_model(self);
  py::object ndle = borrowed(a.raw(1));
  py::object shape = expr_shape(ndle.ptr());
  std::optional<IndexedNames> names = cell_names(name, shape.ptr());
  // A compact expression without A has no variables to pass as a matrix, so it is expanded and
  // takes the cell route. `ndle` is an owning reference, which lets it be replaced here.
  if (is_compact(ndle.ptr()) && !merged_block(ndle.ptr()).A) ndle = to_full(ndle.ptr());
  if (!is_compact(ndle.ptr())) return make_mconstr(post_cells(self, expr_cells(ndle.ptr()).ptr(), sense, names));

  Block block = merged_block(ndle.ptr());
  if (!block.A || !block.x) raise(PyExc_ValueError, "the compact MLinExpr lost its variable block");
  py::object b = expr_const(ndle.ptr());
  py::object flat = reshaped(b.ptr(), py::int_(-1).ptr());
  // The expression is A x + b against 0, so b moves to the right with its sign changed: b = [3,
  // -1] gives the right-hand sides [-3, 1]. It was flattened before, to have one value per row.
  py::object rhs = checked(PyNumber_Negative(flat.ptr()));
  py::object result;
  // A plain model is served by a direct call. Any other goes through the addMConstr attribute of
  // the object, so a method defined there is the one that runs.
  if (is_plain_model(self)) {
    result = add_matrix_rows(self, block.A.ptr(), block.x.ptr(), sense, rhs.ptr(), RV_STR(""),
                             names ? &*names : nullptr);
  } else if (names) {
    py::object list = names->as_list();
    result = checked(PyObject_CallMethodObjArgs(self, RV_STR("addMConstr"), block.A.ptr(), block.x.ptr(), sense,
                                                rhs.ptr(), list.ptr(), nullptr));
  } else {
    // Without names the argument is left out, so addMConstr applies its own default.
    result = checked(PyObject_CallMethodObjArgs(self, RV_STR("addMConstr"), block.A.ptr(), block.x.ptr(), sense,
                                                rhs.ptr(), nullptr));
  }
  py::object rows = checked(PyObject_GetAttr(result.ptr(), RV_STR("_constrarr")));
  py::object b_shape = checked(PyObject_GetAttr(b.ptr(), RV_STR("shape")));
  // The rows come back through _constrarr and are given the shape of b, which is the shape of the
  // cells.
  return make_mconstr(reshaped(rows.ptr(), b_shape.ptr()));
}

// A quadratic sense whose first character is above code point 127 is
// refused before any row exists; the row adder reads the rest.
void refuse_wide_sense(PyObject* sense) {
  // A sense that is no text, or an empty text, has no character to test here and passes on
  // unchanged.
  if (PyUnicode_Check(sense) && PyUnicode_GET_LENGTH(sense) > 0)
    checked_sense(static_cast<long>(PyUnicode_READ_CHAR(sense, 0)));
}

// A full expression adds one row per cell, each built as quadratic plus linear part. A compact one
// becomes a single addMQConstr call from its merged Q part and its linear part. Either way the
// results fill an object array that has the shape of the expression.
RV_MEMBER(model_internal_addNDQConstr, "Model._addNDQConstr", "(self, ndqe, sense, name)", nullptr) {
  PyObject *self = a.raw(0), *ndqe = a.raw(1), *sense = a.raw(2), *name = a.raw(3);
  live_model(self);
  py::object shape = mq::shape(ndqe);
  // An expression without cells returns here, before name or sense is looked at.
  if (mq::size(ndqe) == 0) return make_mqconstr(empty_array(shape.ptr(), "object"));
  std::optional<IndexedNames> names = cell_names(name, shape.ptr());
  refuse_wide_sense(sense);
  py::object out = empty_array(shape.ptr(), "object");
  if (!mq::is_compact(ndqe)) {
    py::object ndle = mq::linear_part(ndqe);
    convert_to_full(ndle.ptr());
    std::vector<py::object> quads = mq::quad_cells(mq::cells(ndqe).ptr());
    std::vector<py::object> lins = linexpr_cells(expr_cells(ndle.ptr()).ptr());
    CellSlots slots(out.ptr());
    // The loop uses one index for the quadratic cells, the linear cells and the output slots, so
    // the three counts must agree before it starts.
    if (lins.size() != quads.size() || static_cast<Py_ssize_t>(quads.size()) != slots.size())
      raise(PyExc_ValueError, "the quadratic and linear cells of an MQuadExpr differ in number");
    py::object name_list = names ? names->as_list() : py::object();
    // Each cell already holds left side minus right side, so the row adder gets the same limits
    // for all of them: minus infinity and 0.0.
    py::object inf = pmr_constant(RV_STR("INFINITY"));
    py::object lower = checked(PyNumber_Negative(inf.ptr()));
    py::object zero = new_float(0.0);
    for (size_t i = 0; i < quads.size(); ++i) {
      py::object expr = checked(PyNumber_Add(quads[i].ptr(), lins[i].ptr()));
      // The list item is a borrowed reference; name_list keeps it alive during the call.
      PyObject* row_name = name_list ? PyList_GET_ITEM(name_list.ptr(), i) : RV_STR("");
      slots.set(static_cast<Py_ssize_t>(i), add_row(self, expr.ptr(), sense, lower.ptr(), zero.ptr(), row_name));
    }
    return make_mqconstr(std::move(out));
  }
  mq::Part part = mq::merged_part(ndqe);
  py::object ndle = mq::linear_part(ndqe);
  CellLinear linear = cell_linear(ndle.ptr(), true);
  // As in the linear case the constant moves to the right with its sign changed: a constant of 4
  // gives a right-hand side of -4.
  py::object rhs = new_float(-linear.constant);
  py::object xL = part ? part.x : py::none(), Q = part ? part.Q : py::none(), xR = part ? part.y : py::none();
  py::object first_name = names ? names->as_list() : py::object();
  // A null pointer ends the argument list. Without names the first one stands in the name's place,
  // so the call passes seven arguments and the name is omitted; with names the first cell's name
  // is the eighth.
  py::object qc = checked(PyObject_CallMethodObjArgs(
      self, RV_STR("addMQConstr"), Q.ptr(), linear.c.ptr(), sense, rhs.ptr(), xL.ptr(), xR.ptr(),
      linear.xc.ptr(), first_name ? PyList_GET_ITEM(first_name.ptr(), 0) : nullptr, nullptr));
  CellSlots slots(out.ptr());
  // One call made one constraint, so each slot refers to the same object.
  for (Py_ssize_t i = 0; i < slots.size(); ++i) slots.set(i, qc);
  return make_mqconstr(std::move(out));
}

}  // namespace
}  // namespace rv
