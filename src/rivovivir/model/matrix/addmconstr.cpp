// Model.addMConstr: the rows of A x (sense) b from a dense or sparse A,
// checked whole and posted in one library call; Model._createX, the
// variable vectors of the matrix adders.
#include "expr/expr_support.h"
#include "matrix/mlinexpr_support.h"
#include "matrix/ndarray.h"
#include "matrix/sparse_structure.h"
#include "model/building/build_support.h"
#include "model/matrix/building.h"
#include "model/matrix/row_arguments.h"
#include "module/registry.h"

#include <climits>

namespace rv {
namespace {

// Gathers a matrix A, a variable vector, senses and right-hand sides into one RowBlock and hands
// it to post_rows. The Python method only forwards to add_matrix_rows, which compares the sizes,
// turns A into a float64 csr matrix and lets read_rows check it and translate its columns; names,
// senses and right-hand sides are then read row by row. The block borrows pointers into the csr
// arrays and the name texts, so the locals owning them must live until post_rows returns.
const char* const kDoc_addMConstr =
    "\n"
    "    ROUTINE:\n"
    "      addMConstr(A, x, sense, b, name=\"\")\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a matrix linear constraint to the model using matrix semantics.\n"
    "      The added matrix constraint has the form 'A x = b', except that the\n"
    "      sense of each row comes from the 'sense' argument.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      A (NumPy ndarray or SciPy sparse matrix): Constraint matrix\n"
    "      x (MVar, or a list of Var, or None): Vector of Pelmora variables.\n"
    "        A 'None' argument uses all variables in the model.\n"
    "      sense (char, or 1-d NumPy ndarray): Constraint sense\n"
    "      b (1-d NumPy ndarray): Constraint right-hand side values\n"
    "      name (string or 1-d list of strings): Constraint names\n"
    "\n"
    "    RETURN VALUE:\n"
    "      An MConstr object representing the matrix constraint.\n"
    "\n"
    "    EXAMPLE:\n"
    "      A = numpy.full((2, 3), 1.0)\n"
    "      x = model.addMVar(3)\n"
    "      b = numpy.full(2, 1.0)\n"
    "      c = model.addMConstr(A, x, PMR.LESS_EQUAL, b)\n"
    "    ";

// The conversion goes through __index__, so a float is a TypeError and a value beyond Py_ssize_t
// an OverflowError. Since -1 is both a legal result and the error mark, the pending exception
// decides.
Py_ssize_t as_extent(PyObject* value) {
  Py_ssize_t v = PyNumber_AsSsize_t(value, PyExc_OverflowError);
  if (v == -1 && PyErr_Occurred()) throw PythonError{};
  return v;
}

// m, n = A.shape: a tuple or list directly, any other value iterated.
void unpack_shape(PyObject* A, Py_ssize_t& m, Py_ssize_t& n) {
  py::object shape = checked(PyObject_GetAttr(A, RV_STR("shape")));
  std::vector<py::object> items;
  if (PyTuple_Check(shape.ptr()) || PyList_Check(shape.ptr())) {
    Py_ssize_t size = PySequence_Fast_GET_SIZE(shape.ptr());
    // Three items are enough to tell that there are too many, so a longer shape is not read to its
    // end.
    for (Py_ssize_t i = 0; i < size && i < 3; ++i)
      items.push_back(borrowed(PySequence_Fast_GET_ITEM(shape.ptr(), i)));
  } else {
    py::object it = checked(PyObject_GetIter(shape.ptr()));
    while (items.size() < 3) {
      PyObject* next = PyIter_Next(it.ptr());
      if (!next) {
        // PyIter_Next returns null both at the end and on an error; only the pending exception
        // tells them apart.
        if (PyErr_Occurred()) throw PythonError{};
        break;
      }
      items.push_back(py::reinterpret_steal<py::object>(next));
    }
  }
  Py_ssize_t count = static_cast<Py_ssize_t>(items.size());
  // The precision in %.1s prints the plural ending or nothing: one item gives "more than 1 value",
  // none gives "more than 0 values".
  if (count < 2)
    raise_format(PyExc_ValueError, "need more than %zd value%.1s to unpack", count, count == 1 ? "" : "s");
  if (count > 2) raise_format(PyExc_ValueError, "too many values to unpack (expected %zd)", Py_ssize_t{2});
  m = as_extent(items[0].ptr());
  n = as_extent(items[1].ptr());
}

Py_ssize_t length_of(PyObject* o) {
  Py_ssize_t n = PyObject_Size(o);
  if (n < 0) throw PythonError{};
  return n;
}

// columns[k] == k for every k.
bool numbered_in_order(const std::vector<int>& columns) {
  // {0, 1, 2} passes and {0, 2} does not; an empty vector counts as in order.
  bool same = true;
  for (size_t k = 0; k < columns.size(); ++k) same &= columns[k] == static_cast<int>(k);
  return same;
}

// The rows of a compressed-row matrix over the variables `columns`: the
// positions of each row's entries, every stored column checked against
// the variable vector and replaced by its variable's library column.
void read_rows(const CsrView& A, const std::vector<int>& columns, Py_ssize_t m, RowBlock& block) {
  // This must come first: indptr[m] is read next and exists only if the view has m rows.
  if (A.rows != m) raise(PyExc_ValueError, "the matrix's row pointers do not match its shape");
  // The first row pointer need not be 0. Positions are rebased on it: row pointers 2, 5, 9 give
  // beg 0, 3, 7, and the index and value pointers are moved forward by 2 to match.
  long long first = A.indptr[0], last = A.indptr[m];
  if (first < 0 || last < first || last > A.indices.size() || last > A.data.size())
    raise(PyExc_ValueError, "the matrix's row pointers do not match its entries");
  // Checked before the loop, because each position is narrowed to int there.
  if (last - first > INT_MAX) raise(PyExc_OverflowError, "the matrix holds more nonzeros than a 32-bit count can hold");
  block.beg.resize(static_cast<size_t>(m) + 1);
  for (Py_ssize_t i = 0; i < m; ++i) {
    long long end = A.indptr[i + 1];
    // Pointers that never fall and never pass `last` keep each row's range inside the entries
    // whose bounds were checked above.
    if (end < A.indptr[i] || end > last) raise(PyExc_ValueError, "the matrix's row pointers are not ordered");
    block.beg[i + 1] = static_cast<int>(end - first);
  }
  const long long n = static_cast<long long>(columns.size());
  auto refuse_column = [&](long long c) {
    raise_format(PyExc_IndexError, "column index %lld of 'A' is out of range for %lld variables", c, n);
  };
  A.indices.with_entries([&](auto* stored) {
    // Variables that are the library's columns 0, 1, ... in order: the
    // stored 32-bit indices are the columns themselves, read in place.
    if constexpr (sizeof(*stored) == sizeof(int)) {
      if (numbered_in_order(columns)) {
        bool outside = false;
        // Cast to unsigned, a negative index becomes a huge number, so one comparison catches both
        // ends: with n = 3, both -1 and 3 are outside.
        for (long long p = first; p < last; ++p)
          outside |= static_cast<unsigned long long>(static_cast<long long>(stored[p])) >=
                     static_cast<unsigned long long>(n);
        if (outside)
          for (long long p = first; p < last; ++p)
            if (stored[p] < 0 || stored[p] >= n) refuse_column(stored[p]);
        // Nothing is copied: the block points into the csr matrix's own index array, and columns()
        // then prefers this pointer to `ind`. The return leaves only the lambda, so `val` is still
        // set below.
        block.given_ind = stored + first;
        return;
      }
    }
    block.ind.resize(static_cast<size_t>(last - first));
    for (long long p = first; p < last; ++p) {
      long long c = stored[p];
      if (c < 0 || c >= n) refuse_column(c);
      // With columns {4, 7}, a stored index 1 becomes library column 7.
      block.ind[p - first] = columns[static_cast<size_t>(c)];
    }
  });
  block.val = A.data.data() + first;
}

RV_MEMBER(model_addMConstr, "Model.addMConstr", "(self, A, x, sense, b, name='')", kDoc_addMConstr) {
  return add_matrix_rows(a.raw(0), a.raw(1), a.raw(2), a.raw(3), a.raw(4), a.raw(5));
}

RV_MEMBER(model_internal_createX, "Model._createX", "(self, x)", nullptr) {
  return variable_vector(a.raw(0), a.raw(1));
}

}  // namespace

// All checks and conversions happen before post_rows, so an exception from any of them leaves the
// model without new rows.
py::object add_matrix_rows(PyObject* self, PyObject* A, PyObject* x_arg, PyObject* sense, PyObject* b,
                           PyObject* name, IndexedNames* names) {
  live_model(self);
  Py_ssize_t m, n;
  unpack_shape(A, m, n);
  py::object x = variable_vector(self, x_arg);
  RowSenses senses(sense, m);
  setup_lists(self);
  py::object x_shape = checked(PyObject_GetAttr(x.ptr(), RV_STR("shape")));
  py::object x_rows = checked(PySequence_GetItem(x_shape.ptr(), 0));
  // Only the first extent of x is compared here; an x with another number of dimensions is refused
  // later by mvar_columns.
  if (as_extent(x_rows.ptr()) != n) throw PelmoraException(-1, "Incompatible no. columns in argument 'A'");
  // An exact text is exempt from the length test, so a single character can serve a matrix of any
  // number of rows.
  if (!is_exact_text(sense) && length_of(sense) != m)
    throw PelmoraException(-1, "Incompatible 'sense' argument length");
  if (length_of(b) != m) throw PelmoraException(-1, "Incompatible 'rhs' argument length");

  py::object np = numpy_module();
  py::object sp = sparse_module();
  // A csr matrix's row pointers and columns are checked as its rows are read.
  refuse_malformed_sparse(A, "csr");
  // Without a forced copy, scipy may share the arrays of an A that is already csr with float64
  // values, so the block can point straight into the caller's matrix.
  py::object csr = sp.attr("csr_matrix")(py::handle(A), py::arg("dtype") = np.attr("float64"),
                                         py::arg("copy") = false);
  CsrView view(csr.ptr());
  std::vector<int> columns = mvar_columns(self, x.ptr());
  RowBlock block;
  read_rows(view, columns, m, block);

  RowRhs rhs(b);
  std::optional<RowNames> row_names;
  if (names) {
    // The caller's names are moved from and must not be used by it afterwards.
    row_names.emplace(std::move(*names));
  } else {
    row_names.emplace(name, m);
  }
  block.sense.reserve(static_cast<size_t>(m));
  block.rhs.reserve(static_cast<size_t>(m));
  for (Py_ssize_t i = 0; i < m; ++i) {
    row_names->read(i);
    block.sense.push_back(senses.at(i));
    block.rhs.push_back(rhs.at(i));
  }
  // Taken only after the last row's name has been read; row_names owns the texts and has to
  // outlive the library call.
  block.names = row_names->pointers();
  return make_mconstr(post_rows(self, block));
}

}  // namespace rv
