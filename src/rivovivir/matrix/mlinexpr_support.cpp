/*
 * Keeps an MLinExpr in one of two layouts and moves it between them. The compact layout holds
 * constants in _const and (A, x) pairs in _matmulparts, standing for the sum of the A @ x plus b;
 * the full one holds LinExpr cells in _learr. Operations ask is_compact or compact_route first,
 * then work on the single pair from merged_block or call convert_to_full, which swaps the fields
 * of the same object. Sparse structure is checked before index arrays are followed, and small view
 * classes give raw access to numpy buffers.
 */
#include "matrix/mlinexpr_support.h"

#include "model/lifecycle/collection_pause.h"

#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "matrix/block_merge.h"
#include "matrix/mvar_support.h"
#include "matrix/ndarray.h"
#include "matrix/sparse_structure.h"
#include "matrix/shapes.h"

namespace rv {

// --- the class and its fields -----------------------------------------------

py::object mlinexpr_class() { return global(RV_STR("MLinExpr")); }

bool is_mlinexpr(PyObject* o) { return ClassTest(RV_STR("MLinExpr"))(o); }

py::object expr_cells(PyObject* self) { return checked(PyObject_GetAttr(self, RV_STR("_learr"))); }
py::object expr_parts(PyObject* self) {
  return checked(PyObject_GetAttr(self, RV_STR("_matmulparts")));
}
py::object expr_const(PyObject* self) { return checked(PyObject_GetAttr(self, RV_STR("_const"))); }

// The three fields describe one layout together. is_compact raises on a mixture, so a change of
// layout has to set them all.
void set_layout(PyObject* self, PyObject* learr, PyObject* parts, PyObject* b) {
  check(PyObject_SetAttr(self, RV_STR("_learr"), learr));
  check(PyObject_SetAttr(self, RV_STR("_matmulparts"), parts));
  check(PyObject_SetAttr(self, RV_STR("_const"), b));
}

// The parts decide the layout: None means full, and a list means compact even when it is empty,
// which is an expression of constants alone. The other two fields must agree, or a TypeError is
// raised before a caller reads the wrong one.
bool is_compact(PyObject* self) {
  py::object parts = expr_parts(self);
  bool compact = !parts.is_none();
  py::object b = expr_const(self);
  py::object learr = expr_cells(self);
  if (compact && (b.is_none() || !learr.is_none()))
    raise(PyExc_TypeError, "a compact MLinExpr has constants (_const) and no cells (_learr)");
  if (!compact && (!b.is_none() || learr.is_none()))
    raise(PyExc_TypeError, "a full MLinExpr has cells (_learr) and no constants (_const)");
  return compact;
}

bool keeps_compact(PyObject* holder) {
  py::object keep = checked(PyObject_GetAttr(holder, RV_STR("_keep_compact")));
  py::object one = checked(PyLong_FromLong(1));
  // The setting is compared with 1 by Python equality, so True counts as on, while 2 or None
  // counts as off.
  int r = PyObject_RichCompareBool(keep.ptr(), one.ptr(), Py_EQ);
  check(r);
  return r == 1;
}

// False has two meanings here: the expression is full already, or it is compact but the class
// setting is off. Callers handle both by calling convert_to_full, which does nothing to a full
// expression.
bool compact_route(PyObject* self) {
  if (!is_compact(self)) return false;
  return keeps_compact(mlinexpr_class().ptr());
}

// A compact shape has at most two dimensions and at most one extent above 1, so that its cells
// form a single row or column. (), (5,), (5, 1) and (1, 5) pass; (2, 3) and (1, 1, 4) do not.
bool allows_compact(PyObject* shape) {
  py::object seq = checked(PySequence_Fast(shape, "a shape must be a sequence"));
  Py_ssize_t n = PySequence_Fast_GET_SIZE(seq.ptr());
  if (n > 2) return false;
  py::object one = checked(PyLong_FromLong(1));
  int above_one = 0;
  for (Py_ssize_t i = 0; i < n; ++i) {
    int r = PyObject_RichCompareBool(PySequence_Fast_GET_ITEM(seq.ptr(), i), one.ptr(), Py_GT);
    check(r);
    // check has already thrown on -1, so r is 0 or 1 and can be added as a count.
    above_one += r;
  }
  return above_one <= 1;
}

py::object expr_shape(PyObject* self) { return checked(PyObject_GetAttr(self, RV_STR("shape"))); }

py::object broadcast_with(PyObject* self, PyObject* other) {
  py::object left = expr_shape(self);
  py::object right = checked(PyObject_GetAttr(other, RV_STR("shape")));
  PyObject* shapes[] = {left.ptr(), right.ptr()};
  return broadcast_shapes(shapes, 2);
}

Py_ssize_t expr_size(PyObject* self) {
  py::object size = checked(PyObject_GetAttr(self, RV_STR("size")));
  Py_ssize_t n = PyLong_AsSsize_t(size.ptr());
  // -1 is the error mark of the conversion and counts as a failure only when an exception is
  // pending.
  if (n == -1 && PyErr_Occurred()) throw PythonError{};
  return n;
}

// --- making expressions -------------------------------------------------------

namespace {

// The module's class, whose instances come from object.__new__: they are
// made here and given their fields directly.
bool own_class(PyObject* cls) {
  // A subclass, or a class with its own __new__, fails this test and is built by calling it, so
  // that its constructor runs.
  py::object own = mlinexpr_class();
  return cls == own.ptr() && PyType_Check(cls) &&
         reinterpret_cast<PyTypeObject*>(cls)->tp_new == PyBaseObject_Type.tp_new;
}

// __init__ is not run, so the instance has no layout until the caller sets the fields.
py::object bare_instance(PyObject* cls) {
  auto* type = reinterpret_cast<PyTypeObject*>(cls);
  py::object no_args = checked(PyTuple_New(0));
  return checked(type->tp_new(type, no_args.ptr(), nullptr));
}

}  // namespace

// On the direct path the array is stored as it is, without a copy, so the expression shares its
// cells with whoever else holds the array. The constructor is skipped there, which is why the
// ndarray check is made here.
py::object make_full(PyObject* cls, py::object learr) {
  if (!own_class(cls)) return checked(PyObject_CallOneArg(cls, learr.ptr()));
  if (!is_ndarray(learr.ptr())) raise(PyExc_TypeError, "the cells of an MLinExpr must be a numpy ndarray");
  py::object self = bare_instance(cls);
  set_layout(self.ptr(), learr.ptr(), Py_None, Py_None);
  return self;
}

py::object make_compact(PyObject* cls, py::object parts, py::object b) {
  py::object kwargs = checked(PyDict_New());
  check(PyDict_SetItem(kwargs.ptr(), RV_STR("matmulparts"), parts.ptr()));
  check(PyDict_SetItem(kwargs.ptr(), RV_STR("b"), b.ptr()));
  py::object no_args = checked(PyTuple_New(0));
  return checked(PyObject_Call(cls, no_args.ptr(), kwargs.ptr()));
}

py::object empty_cells(PyObject* shape) {
  CollectionPause pause;
  py::object out = empty_array(shape, "object");
  CellSlots slots(out.ptr());
  // Each slot gets a LinExpr from its own call, because cells are changed in place; one object in
  // several slots would change them all at once.
  for (Py_ssize_t i = 0; i < slots.size(); ++i) slots.set(i, lin::empty());
  return out;
}

// The result is full whatever the shape, unlike zeros below, which leaves the layout to the class
// method.
py::object zeros_full(PyObject* cls, PyObject* shape) {
  PyObject* shapes[] = {shape};
  py::object tuple = broadcast_shapes(shapes, 1);
  return make_full(cls, empty_cells(tuple.ptr()));
}

py::object zeros(PyObject* cls, PyObject* shape) {
  return checked(PyObject_CallMethodOneArg(cls, RV_STR("zeros"), shape));
}

// --- layout machinery ---------------------------------------------------------

void concat_parts(PyObject* self) {
  // Rewrites A1 @ x1 + A2 @ x2 as one product of the matrices side by side with the variables end
  // to end. Blocks of 4 by 2 and 4 by 3 become one of 4 by 5 over five variables. The value stays
  // the same, and a variable found in both parts keeps two columns.
  py::object parts = expr_parts(self);
  Py_ssize_t n = PyObject_Length(parts.ptr());
  if (n < 0) throw PythonError{};
  if (n < 2) return;
  py::object seq = checked(PySequence_Fast(parts.ptr(), "parts must be a list"));
  py::object matrices = checked(PyList_New(n));
  py::object arrays = checked(PyList_New(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* part = PySequence_Fast_GET_ITEM(seq.ptr(), i);
    py::object A = checked(PySequence_GetItem(part, 0));
    py::object x = checked(PySequence_GetItem(part, 1));
    refuse_malformed_sparse(A.ptr());  // scipy's stacking reads through its index pointers
    // PyList_SET_ITEM takes over the reference, so it is released from the wrapper rather than
    // shared.
    PyList_SET_ITEM(matrices.ptr(), i, A.release().ptr());
    PyList_SET_ITEM(arrays.ptr(), i, mvar_cells(x.ptr()).release().ptr());
  }
  py::object A_all = side_by_side(matrices.ptr());
  py::object np = numpy_module();
  py::object x_all = new_mvar(np.attr("concatenate")(arrays), true);
  py::object merged = checked(PyList_New(1));
  PyList_SET_ITEM(merged.ptr(), 0, checked(PyTuple_Pack(2, A_all.ptr(), x_all.ptr())).release().ptr());
  // The merged pair replaces the list on the expression, so later calls find one part and return
  // early.
  check(PyObject_SetAttr(self, RV_STR("_matmulparts"), merged.ptr()));
}

// Returns the matrix and variables that the expression itself holds, not copies, which is what
// lets the in-place scaling write through the block. A null A means there are no parts, and
// callers must test for it.
Block merged_block(PyObject* self) {
  py::object parts = expr_parts(self);
  Py_ssize_t n = PyObject_Length(parts.ptr());
  if (n < 0) throw PythonError{};
  if (n == 0) return {};
  if (n > 1) {
    concat_parts(self);  // checks every part's matrix
    // concat_parts put a new list on the expression, so the old reference would still show the
    // unmerged parts.
    parts = expr_parts(self);
  }
  py::object part = checked(PySequence_GetItem(parts.ptr(), 0));
  Block block{checked(PySequence_GetItem(part.ptr(), 0)), checked(PySequence_GetItem(part.ptr(), 1))};
  // The block goes to scipy's products, which read through its indices; a
  // part is only reached through its private attribute, but may be damaged
  // there.
  if (n == 1) refuse_malformed_sparse(block.A.ptr());
  return block;
}

// Cell i becomes constant i plus the terms of row i. With row pointers 0, 2, 3, columns 0, 2, 1,
// values 4, 5, 6 and constants 1, 2, the cells are 4 x0 + 5 x2 + 1 and 6 x1 + 2. The cells go into
// a new expression; self stays compact, though its parts may be merged on the way.
py::object to_full(PyObject* self) {
  CollectionPause pause;
  py::object b = expr_const(self);
  py::object shape = checked(PyObject_GetAttr(b.ptr(), RV_STR("shape")));
  py::object out = empty_array(shape.ptr(), "object");
  CellSlots slots(out.ptr());
  py::object flat_b = contiguous_doubles(b.ptr());
  DoubleArray constants(flat_b.ptr());
  Block block = merged_block(self);
  if (!block.A) {
    for (Py_ssize_t i = 0; i < slots.size(); ++i)
      slots.set(i, lin::from_lists(constants.data()[i], checked(PyList_New(0)), checked(PyList_New(0))));
    return make_full(mlinexpr_class().ptr(), std::move(out));
  }
  CsrView A(block.A.ptr());
  // The loop runs over the cells and reads two row pointers for each, so the matrix must have
  // exactly one row per cell.
  check_block_rows(A.rows, slots.size());
  // The variables of x, held while the cells are built.
  std::vector<py::object> vars;
  ObjectCells(mvar_cells(block.x.ptr()).ptr()).for_each([&](PyObject* v) { vars.push_back(borrowed(v)); });
  for (Py_ssize_t i = 0; i < slots.size(); ++i) {
    long long begin = A.indptr[i], end = A.indptr[i + 1];
    // CsrView has checked that the pointers do not decrease, so the length is not negative. The
    // lists are made at their final size, and each slot is filled before the list is handed on.
    py::object coeffs = checked(PyList_New(static_cast<Py_ssize_t>(end - begin)));
    py::object row_vars = checked(PyList_New(static_cast<Py_ssize_t>(end - begin)));
    for (long long k = begin; k < end; ++k) {
      long long column = A.indices[k];
      // CsrView checks row pointers but not columns, so this test is what keeps vars[column]
      // within bounds.
      if (column < 0 || column >= static_cast<long long>(vars.size()))
        raise(PyExc_IndexError, "column index out of range of the block's variables");
      PyList_SET_ITEM(coeffs.ptr(), k - begin, new_float(A.data.data()[k]).release().ptr());
      // The list takes over a reference while vars keeps its own, so a new one is made for each
      // use of a variable.
      PyList_SET_ITEM(row_vars.ptr(), k - begin, Py_NewRef(vars[column].ptr()));
    }
    slots.set(i, lin::from_lists(constants.data()[i], std::move(coeffs), std::move(row_vars)));
  }
  return make_full(mlinexpr_class().ptr(), std::move(out));
}

void convert_to_full(PyObject* self) {
  if (!is_compact(self)) return;
  // The cells are built completely before self is touched, so a failure here leaves the expression
  // compact. Its identity is kept, and other holders of the object see the full layout.
  py::object full = to_full(self);
  py::object learr = expr_cells(full.ptr());
  set_layout(self, learr.ptr(), Py_None, Py_None);
}

py::object copy_of(PyObject* self) { return call_method(self, RV_STR("copy")); }

void append_part(PyObject* self, py::object A, py::object x) {
  py::object b = expr_const(self);
  py::object size = checked(PyObject_GetAttr(b.ptr(), RV_STR("size")));
  // An expression without cells has no rows to add to, so the part is dropped.
  if (PyObject_IsTrue(size.ptr()) == 0) return;
  py::object parts = expr_parts(self);
  py::object part = checked(PyTuple_Pack(2, A.ptr(), x.ptr()));
  // The expression must be compact, since a full one has None here instead of a list. The matrix
  // and variables are kept by reference.
  check(PyList_Append(parts.ptr(), part.ptr()));
}

// The matrix must be two-dimensional and the variables one-dimensional, with one variable per
// column: (4, 3) goes with (3,), but not with (3, 1). A negative rows skips the comparison with
// the number of cells.
void check_part_shape(PyObject* A, PyObject* x, Py_ssize_t rows) {
  py::object a_shape = checked(PyObject_GetAttr(A, RV_STR("shape")));
  py::object x_shape = checked(PyObject_GetAttr(x, RV_STR("shape")));
  std::vector<Py_ssize_t> ae = extents_of(a_shape.ptr()), xe = extents_of(x_shape.ptr());
  if (ae.size() != 2 || xe.size() != 1 || ae[1] != xe[0])
    raise_format(PyExc_ValueError, "a matmul part's matrix of shape %S does not match its variables of shape %S",
                 a_shape.ptr(), x_shape.ptr());
  if (rows >= 0 && ae[0] != rows)
    raise_format(PyExc_ValueError, "a matmul part's matrix of shape %S has not one row for each of the %zd cells",
                 a_shape.ptr(), rows);
}

// --- quadratic results ----------------------------------------------------------

py::object mquadexpr_class() { return global(RV_STR("MQuadExpr")); }

bool quad_allows_compact(PyObject* shape) {
  py::object cls = mquadexpr_class();
  py::object answer = checked(PyObject_CallMethodOneArg(cls.ptr(), RV_STR("_allows_compact"), shape));
  int r = PyObject_IsTrue(answer.ptr());
  check(r);
  return r == 1;
}

py::object quad_zeros(PyObject* shape) {
  py::object cls = mquadexpr_class();
  return checked(PyObject_CallMethodOneArg(cls.ptr(), RV_STR("zeros"), shape));
}

namespace {
// The quadratic half comes under the keyword given by the caller, qearr for cells or quadparts for
// blocks, and the linear half under ndle.
py::object make_quad(PyObject* first_name, py::object first, py::object ndle) {
  py::object kwargs = checked(PyDict_New());
  check(PyDict_SetItem(kwargs.ptr(), first_name, first.ptr()));
  check(PyDict_SetItem(kwargs.ptr(), RV_STR("ndle"), ndle.ptr()));
  py::object no_args = checked(PyTuple_New(0));
  return checked(PyObject_Call(mquadexpr_class().ptr(), no_args.ptr(), kwargs.ptr()));
}
}  // namespace

py::object make_quad_full(py::object qearr, py::object ndle) {
  return make_quad(RV_STR("qearr"), std::move(qearr), std::move(ndle));
}

py::object make_quad_compact(py::object quadparts, py::object ndle) {
  return make_quad(RV_STR("quadparts"), std::move(quadparts), std::move(ndle));
}

py::object split_products(py::object products) {
  py::object cls = mlinexpr_class();
  // The linear half is taken out while products is still held here; the same array is then moved
  // on as the quadratic half.
  py::object linear = checked(PyObject_CallMethodOneArg(cls.ptr(), RV_STR("_split_lin_quad"), products.ptr()));
  return make_quad_full(std::move(products), make_full(cls.ptr(), std::move(linear)));
}

// --- numbers, arrays and sparse matrices --------------------------------------

bool is_number_operand(PyObject* o) {
  if (PyUnicode_Check(o) || PyBytes_Check(o)) return false;
  return is_matrix_scalar(o);
}

py::object as_cell_array(py::object result) {
  // numpy returns a bare object instead of an array when an operation on object cells has a
  // zero-dimensional result, so it is wrapped again.
  if (is_ndarray(result.ptr())) return result;
  return zero_d_cell(result.ptr());
}

void warn_chained_products(PyObject* shape_left, PyObject* shape_right) {
  Py_ssize_t largest = 0;
  for (PyObject* shape : {shape_left, shape_right})
    for (Py_ssize_t d : extents_of(shape)) largest = d > largest ? d : largest;
  // The largest extent of either shape decides: 25 stays silent and 26 warns.
  if (largest <= 25) return;
  // Under a filter that turns warnings into errors this call fails, and check passes the exception
  // on.
  check(PyErr_WarnEx(PyExc_RuntimeWarning,
                     "Chained matrix multiplications of MVars is inefficient, collect numeric "
                     "terms first when building expressions",
                     1));
}

py::object fresh_csr(PyObject* A) {
  py::object sp = sparse_module();
  py::object np = numpy_module();
  // Without a forced copy the result may share its arrays with A, so it is meant for reading;
  // owned_csr is the one that copies.
  py::object matrix = sp.attr("csr_matrix")(py::handle(A), py::arg("dtype") = np.attr("float64"),
                                            py::arg("copy") = false);
  refuse_nonfinite_coefficients(matrix.ptr());
  return matrix;
}

py::object sparse_module() { return checked(PyImport_ImportModule("scipy.sparse")); }

bool is_sparse(PyObject* o) {
  // The module is looked up, not imported: while scipy.sparse is not loaded the answer is simply
  // false.
  py::object sparse = loaded_module(RV_STR("scipy.sparse"));
  if (!sparse) return false;
  py::object answer = checked(PyObject_CallMethodOneArg(sparse.ptr(), RV_STR("issparse"), o));
  int r = PyObject_IsTrue(answer.ptr());
  check(r);
  // A sparse operand is taken only once its structure holds: everything
  // after this reads its indices or hands it to scipy's conversions.
  if (r == 1) check_sparse_structure(o);
  return r == 1;
}

py::object product_operand(PyObject* o) {
  if (!is_sparse(o)) return borrowed(o);
  py::object ndim = checked(PyObject_GetAttr(o, RV_STR("ndim")));
  long n = PyLong_AsLong(ndim.ptr());
  if (n == -1 && PyErr_Occurred()) throw PythonError{};
  // A one-dimensional sparse array is made dense, so that products treat it as a plain vector.
  if (n == 1) return call_method(o, RV_STR("toarray"));
  py::object format = checked(PyObject_GetAttr(o, RV_STR("format")));
  for (const char* flat : {"csr", "csc", "coo", "bsr", "dia"})
    if (PyUnicode_Check(format.ptr()) && PyUnicode_CompareWithASCIIString(format.ptr(), flat) == 0)
      return borrowed(o);
  // Formats outside the list, such as lil and dok, are converted to CSR first.
  return call_method(o, RV_STR("tocsr"));
}

py::object owned_csr(PyObject* A) {
  // The structure is checked before scipy converts the matrix, because the conversion follows its
  // index arrays.
  refuse_malformed_sparse(A);
  py::object sp = sparse_module();
  py::object np = numpy_module();
  return sp.attr("csr_matrix")(py::handle(A), py::arg("dtype") = np.attr("float64"),
                               py::arg("copy") = true);
}

// Looks at stored values alone, which is enough because the other places are zero.
void refuse_nonfinite_coefficients(PyObject* A) {
  py::object data = checked(PyObject_GetAttr(A, RV_STR("data")));
  py::object flat = contiguous_doubles(data.ptr());
  DoubleArray values(flat.ptr());
  for (Py_ssize_t i = 0; i < values.size(); ++i)
    if (!is_finite(values.data()[i])) raise_invalid_argument("Coefficient is Nan or Inf");
}

// Holds both a reference to the array and its buffer export for as long as the view lives. The
// data is used without conversion, so an array that is strided, of another type, or read-only when
// writing is asked for is refused.
DoubleArray::DoubleArray(PyObject* arr, bool writable) {
  arr_ = borrowed(arr);
  int flags = PyBUF_C_CONTIGUOUS | PyBUF_FORMAT | (writable ? PyBUF_WRITABLE : 0);
  check(PyObject_GetBuffer(arr, &view_, flags));
  if (view_.itemsize != static_cast<Py_ssize_t>(sizeof(double)) || !view_.format ||
      (std::string(view_.format) != "d" && std::string(view_.format) != "<d")) {
    // The destructor does not run when a constructor throws, so the buffer has to be released by
    // hand here.
    PyBuffer_Release(&view_);
    raise(PyExc_TypeError, "a float64 array was expected");
  }
}

DoubleArray::~DoubleArray() { PyBuffer_Release(&view_); }

IndexArray::IndexArray(PyObject* arr) {
  py::object np = numpy_module();
  py::object source = borrowed(arr);
  py::object dtype = checked(PyObject_GetAttr(arr, RV_STR("dtype")));
  py::object itemsize = checked(PyObject_GetAttr(dtype.ptr(), RV_STR("itemsize")));
  py::object kind = checked(PyObject_GetAttr(dtype.ptr(), RV_STR("kind")));
  long width = PyLong_AsLong(itemsize.ptr());
  if (width == -1 && PyErr_Occurred()) throw PythonError{};
  int is_signed = PyUnicode_CompareWithASCIIString(kind.ptr(), "i") == 0;
  // Signed 4-byte indices stay int32, and other types are read as int64: a uint32 array is
  // converted, an int32 one that is contiguous is used without a copy.
  const char* wanted = (is_signed && width == 4) ? "int32" : "int64";
  arr_ = np.attr("ascontiguousarray")(source, py::arg("dtype") = wanted);
  check(PyObject_GetBuffer(arr_.ptr(), &view_, PyBUF_C_CONTIGUOUS));
  wide_ = view_.itemsize == 8;
}

IndexArray::~IndexArray() { PyBuffer_Release(&view_); }

namespace {
py::object attr_of(PyObject* o, PyObject* name) { return checked(PyObject_GetAttr(o, name)); }
}  // namespace

// Row i spans indptr[i] up to indptr[i + 1], so there is one pointer more than there are rows. An
// empty pointer array gives rows of -1 and is refused before an element is read. The values may be
// a converted copy, so writers open their own buffer on the matrix.
CsrView::CsrView(PyObject* A)
    : indptr(attr_of(A, RV_STR("indptr")).ptr()),
      indices(attr_of(A, RV_STR("indices")).ptr()),
      data(contiguous_doubles(attr_of(A, RV_STR("data")).ptr()).ptr()),
      rows(indptr.size() - 1) {
  // The row pointers are read as bounds of the other two arrays.
  bool sound = rows >= 0 && indptr[0] >= 0;
  for (Py_ssize_t i = 0; sound && i < rows; ++i) sound = indptr[i] <= indptr[i + 1];
  // Since the pointers do not decrease, testing the last one bounds them all: 0, 2, 3 needs at
  // least three indices and three values.
  if (sound && rows >= 0)
    sound = indptr[rows] <= indices.size() && indptr[rows] <= data.size();
  if (!sound) raise(PyExc_ValueError, "the row pointers of a sparse block are out of order or range");
}

void check_block_rows(Py_ssize_t rows, Py_ssize_t cells) {
  if (rows == cells) return;
  raise(PyExc_ValueError, "a sparse block has not one row per cell of the expression");
}

// One row may serve all cells, as in broadcasting; otherwise the counts must be equal. For five
// cells, one or five rows pass and two do not.
void check_block_spread(Py_ssize_t rows, Py_ssize_t cells) {
  if (rows != 1 && rows != cells) refuse_block_spread(rows, cells);
}

void refuse_block_spread(Py_ssize_t rows, Py_ssize_t cells) {
  raise_format(PyExc_ValueError, "a sparse block of %zd rows does not spread over %zd cells", rows, cells);
}

// An array that already fits is returned itself rather than copied, so the result should be read
// and not written. A zero-dimensional array comes back with one element in one dimension.
py::object contiguous_doubles(PyObject* arr) {
  py::object np = numpy_module();
  return np.attr("ascontiguousarray")(py::handle(arr), py::arg("dtype") = np.attr("float64"));
}

// --- cells --------------------------------------------------------------------

PyObject* linexpr_cell(PyObject* cell, const char* none_method) {
  // The pointer is passed through without a new reference. With none_method given, a None cell
  // raises the AttributeError that Python gives for a method call on None; other wrong types raise
  // a TypeError.
  if (is_linexpr(cell)) return cell;
  if (none_method && cell == Py_None)
    raise_format(PyExc_AttributeError, "'NoneType' object has no attribute '%s'", none_method);
  raise_format(PyExc_TypeError, "Cannot convert %.200s to %.200s", Py_TYPE(cell)->tp_name,
               LinExprType.tp_name);
}

void refuse_zero_size() {
  raise(PyExc_ValueError, "Iteration of zero-sized operands is not enabled");
}

std::vector<py::object> linexpr_cells(PyObject* arr, const char* none_method) {
  std::vector<py::object> cells;
  // The vector holds its own references, so the cells stay alive even if the array's slots are
  // overwritten while a caller works through them.
  ObjectCells(arr).for_each([&](PyObject* cell) {
    linexpr_cell(cell, none_method);
    cells.push_back(borrowed(cell));
  });
  return cells;
}

// Finds the address of each slot through numpy's array interface, so that cells can be read and
// replaced without numpy calls. The type and the writable flag are checked first, because the
// slots are then treated as raw object pointers.
CellSlots::CellSlots(PyObject* arr) {
  arr_ = borrowed(arr);
  py::object iface = checked(PyObject_GetAttr(arr, RV_STR("__array_interface__")));
  py::object typestr = checked(PyObject_GetItem(iface.ptr(), RV_STR("typestr")));
  int r = PyObject_RichCompareBool(typestr.ptr(), RV_STR("|O"), Py_EQ);
  check(r);
  if (!r) raise(PyExc_TypeError, "an object array was expected");
  py::object data = checked(PyObject_GetItem(iface.ptr(), RV_STR("data")));
  py::object readonly = checked(PySequence_GetItem(data.ptr(), 1));
  if (PyObject_IsTrue(readonly.ptr())) raise(PyExc_ValueError, "assignment destination is read-only");
  py::object address = checked(PySequence_GetItem(data.ptr(), 0));
  data_ = static_cast<char*>(PyLong_AsVoidPtr(address.ptr()));
  if (!data_ && PyErr_Occurred()) throw PythonError{};
  std::vector<Py_ssize_t> shape = shape_of(arr);
  py::object strides_obj = checked(PyObject_GetItem(iface.ptr(), RV_STR("strides")));
  std::vector<Py_ssize_t> strides(shape.size());
  // No strides means C order, so they are worked out from the last dimension back: with 8-byte
  // pointers, shape (2, 3) gives 24 and 8.
  if (strides_obj.is_none()) {
    Py_ssize_t step = static_cast<Py_ssize_t>(sizeof(PyObject*));
    for (size_t d = shape.size(); d-- > 0;) {
      strides[d] = step;
      step *= shape[d] > 0 ? shape[d] : 1;
    }
  } else {
    for (size_t d = 0; d < shape.size(); ++d) {
      py::object s = checked(PySequence_GetItem(strides_obj.ptr(), static_cast<Py_ssize_t>(d)));
      strides[d] = PyLong_AsSsize_t(s.ptr());
    }
  }
  // The product starts at 1, so a zero-dimensional array has one slot, while an extent of 0 gives
  // none.
  Py_ssize_t count = 1;
  for (Py_ssize_t d : shape) count *= d;
  offsets_.reserve(static_cast<size_t>(count));
  for_each_offset(shape, strides, [&](Py_ssize_t offset) { offsets_.push_back(offset); });
}

PyObject* CellSlots::get(Py_ssize_t i) const {
  PyObject* cell = *reinterpret_cast<PyObject**>(data_ + offsets_[static_cast<size_t>(i)]);
  // The reference is borrowed from the array. numpy allows a null pointer in an object array and
  // reads it as None, and the same is done here.
  return cell ? cell : Py_None;
}

void CellSlots::set(Py_ssize_t i, py::object value) {
  PyObject** slot = reinterpret_cast<PyObject**>(data_ + offsets_[static_cast<size_t>(i)]);
  // The slot receives the new object before the old one is released, so code run by that release
  // finds a valid slot. A null slot is accepted too.
  Py_XSETREF(*slot, value.release().ptr());
}

py::object zero_d_cell(PyObject* cell) {
  py::object arr = empty_array(py::tuple().ptr(), "object");
  CellSlots(arr.ptr()).set(0, borrowed(cell));
  return arr;
}

py::object copy_linexpr(PyObject* le) {
  // The direct copy is for the exact type; a subclass goes through its own copy method, which may
  // do more.
  if (is_exact_linexpr(le)) return lin::make(le);
  return call_method(le, RV_STR("copy"));
}

}  // namespace rv
