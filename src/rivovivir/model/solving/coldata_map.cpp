/*
 * Picks from a vector with one value per model column those that belong to the given variables,
 * and returns them in the shape of the request. A single Var gives one value, an MVar what its own
 * indexing gives, a dict a tupledict under the same keys, and another sequence a list. With a
 * model, the variables are checked against it; without one, the index stored in each Var is used.
 */
#include "model/solving/coldata_map.h"

#include "elements/handle_kinds.h"
#include "expr/expr_support.h"
#include "model/building/build_support.h"
#include "model/building/row_terms.h"
#include "module/registry.h"

#include <climits>
#include <optional>

namespace rv {

namespace {

// Column indices of the variables asked for.
class Columns {
 public:
  explicit Columns(PyObject* model) {
    // Without a model both members stay empty, and the other methods take that as the sign to skip
    // the model check.
    if (!model) return;
    rows_.emplace(model);
    cmodel_ = get_field(model, ModelField::cmodel);
  }

  long of(PyObject* var) const {
    if (rows_) return rows_->position(var);
    long index = element_index(var, ElementKind::Var);
    // A negative index marks a variable without a column; PySequence_GetItem would count it from
    // the end of the data.
    if (index < 0) raise_not_in_model("Variable not in model");
    return index;
  }

  // An MVar's values, through its own indexing of the columns.
  py::object indexed(PyObject* mvar, PyObject* coldata, PyObject* dtype) const {
    if (rows_ && !same_model(mvar, cmodel_.ptr())) raise_not_in_model("Variable not in model");
    return call_method(mvar, RV_STR("_indexed_data"), coldata, dtype);
  }

 private:
  std::optional<RowVariables> rows_;
  py::object cmodel_;
};

py::object entry(PyObject* coldata, long index) {
  return checked(PySequence_GetItem(coldata, static_cast<Py_ssize_t>(index)));
}

// tupledict(zip(keys, values)).
py::object keyed(PyObject* dict, PyObject* values) {
  py::object keys = checked(PySequence_List(call_method(dict, RV_STR("keys")).ptr()));
  Py_ssize_t n = PyList_GET_SIZE(keys.ptr());
  py::object pairs = checked(PyList_New(0));
  // Stops at the shorter list, as zip does: keys [a, b] with values [0.5, 2.0] give {a: 0.5, b:
  // 2.0}.
  for (Py_ssize_t i = 0; i < n && i < PyList_GET_SIZE(values); ++i) {
    py::object pair = checked(PyTuple_Pack(2, PyList_GET_ITEM(keys.ptr(), i), PyList_GET_ITEM(values, i)));
    check(PyList_Append(pairs.ptr(), pair.ptr()));
  }
  return checked(PyObject_CallOneArg(global("tupledict").ptr(), pairs.ptr()));
}

}  // namespace

py::object map_coldata(PyObject* coldata, PyObject* v, PyObject* dtype, PyObject* model) {
  Columns columns(model);
  VarTest is_var;
  if (is_var(v)) return entry(coldata, columns.of(v));
  ClassTest is_mvar(RV_STR("MVar"));
  if (is_mvar(v)) return columns.indexed(v, coldata, dtype);
  bool dict = PyDict_Check(v);
  py::object elements = dict ? checked(PySequence_List(call_method(v, RV_STR("values")).ptr()))
                             : py::reinterpret_borrow<py::object>(v);
  Py_ssize_t n = PySequence_Size(elements.ptr());
  if (n < 0) throw PythonError{};
  py::object result = checked(PyList_New(0));
  bool of_vars = false;
  for (Py_ssize_t i = 0; i < n; ++i) {
    py::object e = checked(PySequence_GetItem(elements.ptr(), i));
    // The first element decides for all, so a sequence must hold either Var or MVar elements
    // throughout. An empty one never gets here and gives an empty result.
    if (i == 0) of_vars = is_var(e.ptr());
    py::object value = of_vars ? entry(coldata, columns.of(e.ptr())) : columns.indexed(e.ptr(), coldata, dtype);
    check(PyList_Append(result.ptr(), value.ptr()));
  }
  return dict ? keyed(v, result.ptr()) : result;
}

namespace {

RV_MEMBER(model_internal_map_coldata_to_vars, "Model._map_coldata_to_vars", "(coldata, v, dtype=None)",
          nullptr) {
  // The null model means that elements are looked up by their own index, with no test of which
  // model they belong to.
  return map_coldata(a.raw(0), a.raw(1), a.raw(2), nullptr);
}

}  // namespace
}  // namespace rv
