// Model.getA and Model.getQ: the linear constraint matrix and the
// quadratic objective read back as scipy sparse matrices.
#include "expr/expr_support.h"
#include "matrix/mlinexpr_support.h"
#include "matrix/ndarray.h"
#include "model/building/build_support.h"
#include "module/registry.h"

#include <algorithm>

namespace rv {
namespace {

const char* const kDoc_getA =
    "\n"
    "    ROUTINE:\n"
    "      getA()\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the linear constraint matrix of the model.  Pending\n"
    "      modifications are applied first.\n"
    "      NOTE: You need to have 'scipy' installed for this function to work.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The matrix as a scipy.sparse matrix in CSR format.\n"
    "\n"
    "    EXAMPLE:\n"
    "      A = model.getA()\n"
    "      print(A.toarray())\n"
    "    ";

// A model attribute through getAttr, as an int.
int int_attr(PyObject* self, const char* name) {
  py::object text = checked(PyUnicode_FromString(name));
  py::object value = call_method(self, RV_STR("getAttr"), text.ptr());
  long v = PyLong_AsLong(value.ptr());
  if (v == -1 && PyErr_Occurred()) throw PythonError{};
  // The result serves as an array length and as a C int, so negative values and values above
  // INT_MAX are refused before the cast.
  if (v < 0 || v > INT_MAX) raise_format(PyExc_ValueError, "attribute %s has the value %ld", name, v);
  return static_cast<int>(v);
}

// The cast does not check the element type: T has to match the dtype the array was made with, int
// for int32 and double for float64.
template <class T>
T* array_data(const NumericBuffer& buffer) {
  return reinterpret_cast<T*>(buffer.data());
}

// Builds the three arrays of a CSR matrix and lets the library fill them. The attribute counts fix
// the array sizes, and the count reported by the call then decides how much of them is kept.
RV_MEMBER(model_getA, "Model.getA", "(self)", kDoc_getA) {
  PyObject* self = a.raw(0);
  py::object np = numpy_module();
  py::object sp = sparse_module();
  // The update has to come before the counts are read, so that the sizes and the rows fetched
  // later describe the same state of the model.
  call_method(self, RV_STR("update"));
  int rows = int_attr(self, "numConstrs");
  int cols = int_attr(self, "numVars");
  int nnz = int_attr(self, "numNzs");
  // Entry i is where row i starts and entry i + 1 where it ends, hence one more than there are
  // rows. Rows with 2, 0 and 1 nonzeros give [0, 2, 2, 3]. The zeros already describe a matrix
  // without nonzeros, so that case skips the library call.
  py::object beg = np.attr("zeros")(rows + 1, py::arg("dtype") = "int32");
  py::object ind = np.attr("empty")(nnz, py::arg("dtype") = "int32");
  py::object val = np.attr("empty")(nnz, py::arg("dtype") = "float64");
  if (nnz > 0) {
    // The arrays hold what the attributes count; the library writes no
    // more, and the count it reports says how much it wrote.
    int nz = nnz;
    {
      // The views last only for this inner scope and are gone before ind and val are replaced by
      // their shortened forms.
      NumericBuffer b(beg.ptr()), i(ind.ptr()), v(val.ptr());
      check_model_call(PMRgetconstrs(live_model(self), &nz, array_data<int>(b), array_data<int>(i),
                                     array_data<double>(v), 0, rows),
                       self);
      if (nz < 0 || nz > nnz) raise(PyExc_RuntimeError, "the library reported more nonzeros than it counts");
      // The last boundary is written here from the reported count; it closes the final row.
      array_data<int>(b)[rows] = nz;
    }
    // np.empty leaves its memory unset, so a tail the library did not write must be cut off. With
    // nnz 5 and nz 4 the slice [:4] keeps four entries of both arrays.
    if (nz < nnz) {
      py::object head = checked(PySlice_New(nullptr, py::int_(nz).ptr(), nullptr));
      ind = checked(PyObject_GetItem(ind.ptr(), head.ptr()));
      val = checked(PyObject_GetItem(val.ptr(), head.ptr()));
    }
  }
  // scipy expects values, column indices and row starts in this order. The shape is given because
  // scipy would otherwise infer the width from the largest column index and lose empty columns at
  // the end.
  return sp.attr("csr_matrix")(py::make_tuple(val, ind, beg), py::arg("shape") = py::make_tuple(rows, cols),
                               py::arg("copy") = false);
}

// Reads the quadratic objective as coordinate triples, without calling update() first as getA
// does. The result is square, with one row and one column per variable.
RV_MEMBER(model_getQ, "Model.getQ", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  py::object np = numpy_module();
  py::object sp = sparse_module();
  int cols = int_attr(self, "numVars");
  int qnz = int_attr(self, "numQNZs");
  py::object row = np.attr("empty")(qnz, py::arg("dtype") = "int32");
  py::object col = np.attr("empty")(qnz, py::arg("dtype") = "int32");
  py::object val = np.attr("empty")(qnz, py::arg("dtype") = "float64");
  int count = qnz;
  {
    NumericBuffer r(row.ptr()), c(col.ptr()), v(val.ptr());
    // The call is made even when there are no quadratic terms; null pointers then take the place
    // of the arrays.
    check_model_call(PMRgetq(live_model(self), &count, qnz ? array_data<int>(r) : nullptr,
                             qnz ? array_data<int>(c) : nullptr, qnz ? array_data<double>(v) : nullptr),
                     self);
  }
  if (count < 0 || count > qnz) raise(PyExc_RuntimeError, "the library reported more quadratic terms than it counts");
  // The three arrays are cut to the same length, since entry k of each belongs to the same term.
  if (count < qnz) {
    py::object head = checked(PySlice_New(nullptr, py::int_(count).ptr(), nullptr));
    row = checked(PyObject_GetItem(row.ptr(), head.ptr()));
    col = checked(PyObject_GetItem(col.ptr(), head.ptr()));
    val = checked(PyObject_GetItem(val.ptr(), head.ptr()));
  }
  // The explicit shape keeps rows and columns for variables that appear in no quadratic term.
  return sp.attr("coo_matrix")(py::make_tuple(val, py::make_tuple(row, col)),
                               py::arg("shape") = py::make_tuple(cols, cols));
}

}  // namespace
}  // namespace rv
