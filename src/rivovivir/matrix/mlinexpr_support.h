// What the MLinExpr units share: the two layouts (full: `_learr`, an
// object array of LinExpr; compact: `_matmulparts`, a list of (A, x) blocks,
// with `_const`, the float64 array b), making expressions in either layout,
// the conversions between them and the typed reading of their cells.
#pragma once

#include "expr/expr_types.h"
#include "module/api.h"

#include <vector>

namespace rv {

// --- the class and its fields -----------------------------------------------

// The module's MLinExpr class, read from the module now.
py::object mlinexpr_class();
// isinstance(o, MLinExpr).
bool is_mlinexpr(PyObject* o);

// The three layout fields, read as plain instance attributes.
py::object expr_cells(PyObject* self);   // _learr
py::object expr_parts(PyObject* self);   // _matmulparts
py::object expr_const(PyObject* self);   // _const
// Assigns _learr, _matmulparts and _const in this order.
void set_layout(PyObject* self, PyObject* learr, PyObject* parts, PyObject* b);

// The layout test of `_is_compact`. The fields are reachable from Python,
// so the layout is checked at every read: exactly one of _learr and
// _const is set, as _matmulparts says (TypeError otherwise).
bool is_compact(PyObject* self);
// holder._keep_compact == 1, for a class or an instance.
bool keeps_compact(PyObject* holder);
// The compact route of the operators: self is compact and the class
// MLinExpr keeps the compact layout.
bool compact_route(PyObject* self);
// At most two dimensions, at most one extent above 1.
bool allows_compact(PyObject* shape);

py::object expr_shape(PyObject* self);
// numpy's broadcast shape of self's shape and the operand's.
py::object broadcast_with(PyObject* self, PyObject* other);
Py_ssize_t expr_size(PyObject* self);

// --- making expressions -------------------------------------------------------

// cls(learr) and cls(matmulparts=parts, b=b): the module's own class is
// made without the generic call; its constructor's checks are kept.
py::object make_full(PyObject* cls, py::object learr);
py::object make_compact(PyObject* cls, py::object parts, py::object b);

// numpy.empty(shape, dtype=object) whose every cell is a new empty LinExpr.
py::object empty_cells(PyObject* shape);
// MLinExpr._zeros_full and MLinExpr.zeros, for a shape already made a tuple.
py::object zeros_full(PyObject* cls, PyObject* shape);
py::object zeros(PyObject* cls, PyObject* shape);

// --- layout machinery ---------------------------------------------------------

// Merges the parts of a compact expression into one.
void concat_parts(PyObject* self);
// The single block after the merge; A and x are null for no part.
struct Block {
  py::object A, x;
};
Block merged_block(PyObject* self);
// A new full-layout MLinExpr equal to a compact one (its parts merged).
py::object to_full(PyObject* self);
// Switches a compact expression to the full layout in place.
void convert_to_full(PyObject* self);
// self.copy(), by name.
py::object copy_of(PyObject* self);

// Appends (A, x) to a compact expression: A must already be a float64
// csr_matrix of the expression's row count that nothing else holds. An
// expression without cells takes no part.
void append_part(PyObject* self, py::object A, py::object x);
// The shapes of a part (A, x): A two-dimensional with as many columns as
// the one-dimensional x has cells and, for rows >= 0, that many rows
// (ValueError otherwise).
void check_part_shape(PyObject* A, PyObject* x, Py_ssize_t rows);

// --- quadratic results ----------------------------------------------------------

// The module's MQuadExpr class, read now.
py::object mquadexpr_class();
// MQuadExpr._allows_compact(shape), MQuadExpr.zeros(shape).
bool quad_allows_compact(PyObject* shape);
py::object quad_zeros(PyObject* shape);
// MQuadExpr(qearr=qearr, ndle=ndle) and MQuadExpr(quadparts=parts, ndle=ndle).
py::object make_quad_full(py::object qearr, py::object ndle);
py::object make_quad_compact(py::object quadparts, py::object ndle);
// The MQuadExpr of an object array of cell products (QuadExpr or LinExpr
// cells): its quadratic terms and, as a full MLinExpr, its linear parts.
py::object split_products(py::object products);

// --- numbers, arrays and sparse matrices --------------------------------------

// A number operand of the operators: a value that converts to a double,
// text (str, bytes) excepted.
bool is_number_operand(PyObject* o);
// An array result, a bare cell (numpy's product of two vectors) wrapped
// in a 0-d object array.
py::object as_cell_array(py::object result);
// The RuntimeWarning of the cell-by-cell matrix products when an extent of
// either operand exceeds 25.
void warn_chained_products(PyObject* shape_left, PyObject* shape_right);
// A new float64 csr_matrix over a matrix made for the caller (no copy when
// it is one already), its values refused when not finite.
py::object fresh_csr(PyObject* A);

// scipy.sparse, imported now.
py::object sparse_module();
// scipy.sparse.issparse(o), without importing scipy for the test alone; a
// sparse matrix whose structure is malformed is refused (ValueError).
bool is_sparse(PyObject* o);
// A matrix operand of a product as the products read it: a one-dimensional
// scipy sparse array as the dense vector it stands for, a sparse matrix of
// a format without a flat array of values (lil, dok) as a csr matrix;
// every other operand unchanged.
py::object product_operand(PyObject* o);
// A new float64 csr_matrix copy of a matrix (dense or sparse, any format).
py::object owned_csr(PyObject* A);
// Refuses a matrix with a NaN or infinite stored value (10003).
void refuse_nonfinite_coefficients(PyObject* A);

// A float64 array, C-contiguous, as the buffer protocol exports it.
class DoubleArray {
 public:
  explicit DoubleArray(PyObject* arr, bool writable = false);
  ~DoubleArray();
  DoubleArray(const DoubleArray&) = delete;
  DoubleArray& operator=(const DoubleArray&) = delete;
  double* data() const { return static_cast<double*>(view_.buf); }
  Py_ssize_t size() const { return view_.len / static_cast<Py_ssize_t>(sizeof(double)); }

 private:
  py::object arr_;
  Py_buffer view_;
};

// An integer index array (int32 or int64, or converted to int64).
class IndexArray {
 public:
  explicit IndexArray(PyObject* arr);
  ~IndexArray();
  IndexArray(const IndexArray&) = delete;
  IndexArray& operator=(const IndexArray&) = delete;
  long long operator[](Py_ssize_t i) const {
    return wide_ ? static_cast<const long long*>(view_.buf)[i]
                 : static_cast<const int*>(view_.buf)[i];
  }
  Py_ssize_t size() const { return view_.len / view_.itemsize; }
  // fn(p) with p the entries as `const int*` or `const long long*`: loops
  // over them choose the width once, not at every entry.
  template <class Fn>
  decltype(auto) with_entries(Fn&& fn) const {
    if (wide_) return fn(static_cast<const long long*>(view_.buf));
    return fn(static_cast<const int*>(view_.buf));
  }

 private:
  py::object arr_;
  Py_buffer view_;
  bool wide_ = false;
};

// The row pointers, column indices and values of a csr_matrix.
struct CsrView {
  explicit CsrView(PyObject* A);
  IndexArray indptr, indices;
  DoubleArray data;
  Py_ssize_t rows;
};

// A block read cell by cell must have one row per cell (ValueError).
void check_block_rows(Py_ssize_t rows, Py_ssize_t cells);
// A block added to an expression has one row per cell, or a single row
// that every cell repeats (ValueError otherwise).
void check_block_spread(Py_ssize_t rows, Py_ssize_t cells);
[[noreturn]] void refuse_block_spread(Py_ssize_t rows, Py_ssize_t cells);

// numpy.ascontiguousarray(arr, dtype=float64).
py::object contiguous_doubles(PyObject* arr);

// --- cells --------------------------------------------------------------------

// A cell that must be a LinExpr: TypeError "Cannot convert <type> to
// rivovivir.LinExpr" otherwise. With `none_method`, None passes the type
// test and fails as a call of that method on None would (AttributeError).
PyObject* linexpr_cell(PyObject* cell, const char* none_method = nullptr);

// numpy's refusal of an iteration over zero-sized operands.
[[noreturn]] void refuse_zero_size();

// The cells of an object array in row-major order, each checked with
// linexpr_cell, held for the life of this object.
std::vector<py::object> linexpr_cells(PyObject* arr, const char* none_method = nullptr);

// Every cell of a writable object array, in row-major order, as a slot
// that can be replaced.
class CellSlots {
 public:
  explicit CellSlots(PyObject* arr);
  Py_ssize_t size() const { return static_cast<Py_ssize_t>(offsets_.size()); }
  PyObject* get(Py_ssize_t i) const;  // borrowed
  void set(Py_ssize_t i, py::object value);

 private:
  py::object arr_;
  char* data_ = nullptr;
  std::vector<Py_ssize_t> offsets_;
};

// A new 0-d object array holding `cell`.
py::object zero_d_cell(PyObject* cell);

// Copies of LinExpr cells, as LinExpr.copy() makes them.
py::object copy_linexpr(PyObject* le);

}  // namespace rv
