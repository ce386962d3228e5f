// What the MQuadExpr units share. An MQuadExpr keeps its linear terms and
// constants in `_ndle` (an MLinExpr of its shape) and its quadratic terms
// either in `_qearr` (full layout: an object array of QuadExpr, one per
// cell, holding no linear terms) or in `_quadparts` (compact layout, at
// most one cell: a list of (x, Q, y) with x, y one-dimensional MVar and Q a
// float64 coo_matrix, meaning the sum of x' Q y).
#pragma once

#include "expr/expr_types.h"
#include "matrix/ndarray.h"
#include "matrix/mlinexpr_iadd.h"
#include "matrix/mlinexpr_support.h"
#include "model/lifecycle/collection_pause.h"
#include "module/api.h"

#include <vector>

namespace rv {
namespace mq {

// --- the class and its fields -----------------------------------------------

// The module's MQuadExpr class, read now.
py::object cls();
bool is_mquadexpr(PyObject* o);

py::object linear_part(PyObject* self);  // _ndle
py::object cells(PyObject* self);        // _qearr
py::object parts(PyObject* self);        // _quadparts
void set_linear_part(PyObject* self, PyObject* ndle);
// The full layout in place of the compact one: _quadparts, _qearr, _ndle.
void set_full(PyObject* self, PyObject* qearr, PyObject* ndle);

// The `_is_compact` property. The layout is checked at every read, since
// its fields are reachable from Python and the cell loops index by them:
// a missing field or one of the wrong kind is a TypeError, a shape that
// breaks the layout a ValueError.
bool is_compact(PyObject* self);
// The rules behind it, shared with the constructor: a full expression's
// cells are an ndarray of the linear part's shape; a compact expression
// has at most two dimensions, each of extent 0 or 1.
void check_full_cells(PyObject* qearr, PyObject* ndle);
void check_compact_shape(PyObject* shape);
// A part (x, Q, y): Q two-dimensional, x and y one-dimensional of Q's
// row and column extents (ValueError otherwise).
void check_part_shapes(PyObject* x, PyObject* Q, PyObject* y);
// An expression without cells holds no part (ValueError).
[[noreturn]] void refuse_part_without_cells();
// The compact path of the operators: self is compact and the class
// MQuadExpr keeps the compact layout.
bool compact_route(PyObject* self);
// At most two dimensions, every extent 0 or 1.
bool allows_compact(PyObject* shape);

py::object shape(PyObject* self);  // the `shape` property, with its checks
Py_ssize_t size(PyObject* self);
Py_ssize_t part_count(PyObject* self);

// cls(qearr=qearr, ndle=ndle) and cls(quadparts=parts, ndle=ndle).
py::object make_full(PyObject* cls, py::object qearr, py::object ndle);
py::object make_compact(PyObject* cls, py::object parts, py::object ndle);
// MQuadExpr.zeros(shape) and MQuadExpr._zeros_full(shape) of a class.
py::object zeros(PyObject* cls, PyObject* shape);
py::object zeros_full(PyObject* cls, PyObject* shape);

// --- cells ----------------------------------------------------------------------

// A new empty QuadExpr, and one holding the given term lists.
py::object empty_quad();
py::object quad_from_lists(py::object coeffs, py::object vars1, py::object vars2);
// A copy of a cell as QuadExpr.copy() makes it (lists copied, tail shared).
py::object copy_quad(PyObject* qe);

// A cell that must be a QuadExpr: TypeError "Cannot convert <type> to
// rivovivir.QuadExpr" otherwise. With `none_method`, None passes the type
// test and fails as a call of that method on None would (AttributeError).
PyObject* quad_cell(PyObject* cell, const char* none_method = nullptr);
// The cells of an array in row-major order, each checked with quad_cell.
std::vector<py::object> quad_cells(PyObject* arr, const char* none_method = nullptr);
// As quad_cells, with numpy's refusal of an array without cells.
std::vector<py::object> nonempty_quad_cells(PyObject* arr, const char* none_method = nullptr);

// numpy.empty(shape, dtype=object) whose every cell is a new empty QuadExpr.
py::object empty_cells(PyObject* shape);
// A new object array of `shape` whose cells are `make(cell)` for the
// QuadExpr cells of `source` broadcast to that shape (numpy's ValueError
// when they do not broadcast).
template <class Make>
py::object cells_from(PyObject* source, PyObject* shape, Make&& make) {
  py::object spread = broadcast_into(source, shape);
  std::vector<py::object> sources = quad_cells(spread.ptr());
  py::object out = empty_array(shape, "object");
  CellSlots slots(out.ptr());
  CollectionPause pause;
  for (Py_ssize_t i = 0; i < slots.size(); ++i) slots.set(i, make(sources[static_cast<size_t>(i)].ptr()));
  return out;
}

// The quadratic terms of a cell, read from a folded copy when it has a
// tail, so that later changes to any cell cannot change them.
struct Terms {
  py::object coeffs, vars1, vars2;  // new lists
};
Terms terms_of(PyObject* qe);
// The cell takes exactly these quadratic terms (its tail dropped).
void set_terms(PyObject* qe, Terms terms);

// --- the compact parts ---------------------------------------------------------

struct Part {
  py::object x, Q, y;  // null when there is no part
  explicit operator bool() const { return static_cast<bool>(Q); }
};
// x, Q, y = part, as the interpreter unpacks three items.
Part unpack_part(PyObject* part);
// Appends (x, Q, y) after the layout checks; Q becomes a float64
// coo_matrix, copied when `copy`.
void append_part(PyObject* self, PyObject* x, PyObject* Q, PyObject* y, bool copy);
// Replaces two or more parts by their block-diagonal merge.
void concat_parts(PyObject* self);
// The single part after the merge (the stored objects), or none.
Part merged_part(PyObject* self);
// A new list with a copy of the merged part, empty when there is none.
py::object copy_parts(PyObject* self);
// A new QuadExpr with the terms of the merged part.
py::object extract_quadexpr(PyObject* self);
// A new full-layout expression equal to a compact one.
py::object to_full(PyObject* self);
// Switches a compact expression to the full layout in place.
void convert_to_full(PyObject* self);

// --- other services ---------------------------------------------------------------

// self.copy() in the expression's own layout.
py::object copy(PyObject* self);
// self._ndle op= other, the result made the new linear part.
void linear_iadd(PyObject* self, PyObject* other);
void linear_imul(PyObject* self, PyObject* other);
// The refusal of a NaN or infinite factor (10003), worded as the linear
// part's multiplication words it for its layout.
[[noreturn]] void refuse_factor(PyObject* self);
// Refuses the factors unless all are finite.
void check_factors(PyObject* self, const double* values, Py_ssize_t n);

// cls(**keywords) with the keywords given as (name, value) pairs.
py::object call_with_keywords(PyObject* callable, std::initializer_list<std::pair<PyObject*, PyObject*>> keywords);

}  // namespace mq
}  // namespace rv
