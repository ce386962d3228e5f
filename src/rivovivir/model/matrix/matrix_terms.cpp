/*
 * Turns the Python operands of xQ_L' Q xQ_R and c' xc into flat arrays of library columns and
 * coefficients. On the linear path the variable vector becomes columns first, then its length is
 * compared with that of c, and only then are the coefficients read. On the quadratic path Q
 * becomes a scipy coordinate matrix, and its row and column positions are looked up in the column
 * lists of the two vectors. None as c or Q gives an empty result. A failing Python call leaves as
 * a C++ exception, so no half-filled result is returned.
 */
#include "model/matrix/matrix_terms.h"

#include "expr/expr_support.h"
#include "matrix/mlinexpr_support.h"
#include "matrix/ndarray.h"
#include "matrix/sparse_structure.h"
#include "model/building/build_support.h"
#include "model/matrix/building.h"

#include <climits>

namespace rv {
namespace {

// Reads shape[0] of an object that has a shape. -1 is also the error value of the conversion, so
// only a pending Python error makes it a failure; an extent too large for Py_ssize_t raises
// OverflowError.
Py_ssize_t first_extent(PyObject* o) {
  py::object shape = checked(PyObject_GetAttr(o, RV_STR("shape")));
  py::object first = checked(PySequence_GetItem(shape.ptr(), 0));
  Py_ssize_t n = PyNumber_AsSsize_t(first.ptr(), PyExc_OverflowError);
  if (n == -1 && PyErr_Occurred()) throw PythonError{};
  return n;
}

// Accepts the dtype kinds for floats, signed and unsigned integers and booleans. Object or complex
// arrays give false and are then read item by item in vector_values. The number of dimensions is
// not tested here.
bool is_numeric_vector(PyObject* o) {
  if (!is_ndarray(o)) return false;
  py::object dtype = checked(PyObject_GetAttr(o, RV_STR("dtype")));
  py::object kind = checked(PyObject_GetAttr(dtype.ptr(), RV_STR("kind")));
  const char* k = PyUnicode_AsUTF8(kind.ptr());
  if (!k) throw PythonError{};
  return k[0] == 'f' || k[0] == 'i' || k[0] == 'u' || k[0] == 'b';
}

// The int32 entries of an index array of a coordinate matrix.
std::vector<long long> index_entries(PyObject* arr) {
  // The entries are copied and widened to long long, so the result does not depend on the array
  // and column_at can still see a negative position.
  IndexArray view(arr);
  std::vector<long long> out(static_cast<size_t>(view.size()));
  for (Py_ssize_t k = 0; k < view.size(); ++k) out[k] = view[k];
  return out;
}

// Maps a position within a variable vector to its library column. With columns {7, 3}, position 1
// gives 3, while -1 and 2 raise IndexError instead of reading outside the vector.
int column_at(const std::vector<int>& columns, long long position) {
  if (position < 0 || position >= static_cast<long long>(columns.size()))
    raise(PyExc_IndexError, "an entry of 'Q' lies outside its shape");
  return columns[static_cast<size_t>(position)];
}

}  // namespace

// Returns exactly n values, so a longer source is cut after the first n. A numeric array is
// converted and copied in one go; anything else is indexed with 0 to n-1, and an error raised by
// its own indexing is passed on.
std::vector<double> vector_values(PyObject* c, Py_ssize_t n) {
  if (is_numeric_vector(c)) {
    py::object flat = contiguous_doubles(c);
    DoubleArray view(flat.ptr());
    // The copy below reads n doubles through a bare pointer, so a shorter array must be refused
    // first.
    if (view.size() < n) raise(PyExc_IndexError, "index out of range");
    return std::vector<double>(view.data(), view.data() + n);
  }
  std::vector<double> values(static_cast<size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    py::object index = checked(PyLong_FromSsize_t(i));
    py::object item = checked(PyObject_GetItem(c, index.ptr()));
    values[i] = float_value(item.ptr());
  }
  return values;
}

LinearTerms matrix_linear_terms(PyObject* model, PyObject* c, PyObject* xc) {
  LinearTerms terms;
  // With c None the function returns before xc is looked at, so xc is not checked either.
  if (c == Py_None) return terms;
  py::object shape = checked(PyObject_GetAttr(c, RV_STR("shape")));
  Py_ssize_t dims = PyObject_Size(shape.ptr());
  if (dims < 0) throw PythonError{};
  if (dims != 1) throw PelmoraException(-1, "'c' argument must be a 1-D array");
  py::object vars = variable_vector(model, xc);
  terms.ind = mvar_columns(model, vars.ptr());
  if (static_cast<Py_ssize_t>(terms.ind.size()) != first_extent(c))
    throw PelmoraException(-1, "Incompatible 'c' argument length");
  terms.val = vector_values(c, static_cast<Py_ssize_t>(terms.ind.size()));
  // Clean-up comes last, when ind and val have equal length and pair up by position; the length
  // test above needs the uncleaned column count.
  clean(terms);
  return terms;
}

// For Q = [[0, 2], [3, 0]] the stored entries are (0, 1, 2) and (1, 0, 3). With left columns {4,
// 6} and right columns {5, 9} they become the terms (4, 9, 2) and (6, 5, 3).
MatrixQuadratic matrix_quadratic_terms(PyObject* model, PyObject* Q, PyObject* xL_arg, PyObject* xR_arg) {
  MatrixQuadratic quad;
  if (Q == Py_None) return quad;
  py::object xL = variable_vector(model, xL_arg);
  py::object xR = variable_vector(model, xR_arg);
  py::object np = numpy_module();
  // This check has to run before scipy is given Q for conversion.
  refuse_malformed_sparse(Q);
  py::object coo = sparse_module().attr("coo_matrix")(py::handle(Q), py::arg("dtype") = np.attr("float64"),
                                                     py::arg("copy") = false);
  py::object shape = checked(PyObject_GetAttr(coo.ptr(), RV_STR("shape")));
  py::object rows = checked(PySequence_GetItem(shape.ptr(), 0));
  py::object cols = checked(PySequence_GetItem(shape.ptr(), 1));
  if (PyLong_AsSsize_t(rows.ptr()) != first_extent(xL.ptr()) ||
      PyLong_AsSsize_t(cols.ptr()) != first_extent(xR.ptr()))
    throw PelmoraException(-1, "Q and x dimensions do not match");
  py::object nnz_obj = checked(PyObject_GetAttr(coo.ptr(), RV_STR("nnz")));
  Py_ssize_t nnz = PyLong_AsSsize_t(nnz_obj.ptr());
  if (nnz == -1 && PyErr_Occurred()) throw PythonError{};
  // A matrix without stored entries ends here, before columns are looked up, and `increasing`
  // keeps its initial true.
  if (nnz <= 0) return quad;
  if (nnz > INT_MAX) raise(PyExc_OverflowError, "'Q' holds more entries than a 32-bit count can hold");
  // The temporary array lives until the end of this statement, which is enough because
  // index_entries returns a copy.
  std::vector<long long> r = index_entries(checked(PyObject_GetAttr(coo.ptr(), RV_STR("row"))).ptr());
  std::vector<long long> s = index_entries(checked(PyObject_GetAttr(coo.ptr(), RV_STR("col"))).ptr());
  py::object data = contiguous_doubles(checked(PyObject_GetAttr(coo.ptr(), RV_STR("data"))).ptr());
  DoubleArray values(data.ptr());
  // The loop and the copy below read nnz items from each of the three arrays, so none may be
  // shorter.
  if (static_cast<Py_ssize_t>(r.size()) < nnz || static_cast<Py_ssize_t>(s.size()) < nnz || values.size() < nnz)
    raise(PyExc_ValueError, "the coordinate arrays of 'Q' are shorter than its entry count");
  std::vector<int> left = mvar_columns(model, xL.ptr());
  std::vector<int> right = mvar_columns(model, xR.ptr());
  // Columns {2, 5, 9} strictly increase; {5, 2} and {5, 5} do not. set_matrix_objective cleans the
  // quadratic terms only when this is false.
  quad.increasing = strictly_increasing(left) && strictly_increasing(right);
  QuadraticTerms& t = quad.terms;
  t.row.resize(static_cast<size_t>(nnz));
  t.col.resize(static_cast<size_t>(nnz));
  t.val.assign(values.data(), values.data() + nnz);
  for (Py_ssize_t k = 0; k < nnz; ++k) {
    t.row[k] = column_at(left, r[k]);
    t.col[k] = column_at(right, s[k]);
  }
  return quad;
}

}  // namespace rv
