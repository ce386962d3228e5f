// Model.addVars: a family of variables over index sets, with per-key
// options and generated names, added in one library call and returned as a
// tupledict in key order.
#include "containers/tupledict_core.h"
#include "expr/expr_support.h"
#include "model/building/build_support.h"
#include "model/lifecycle/collection_pause.h"
#include "model/building/listify.h"
#include "model/building/variable_names.h"
#include "module/registry.h"

#include <climits>
#include <vector>

namespace rv {
namespace {

const char* const kDoc_addVars =
    "\n"
    "    addVars(*indexes, lb=0.0, ub=PMR.INFINITY, obj=0.0, vtype=PMR.CONTINUOUS,\n"
    "            name=\"\")\n"
    "\n"
    "    Add a group of variables to the model, one for each combination of the\n"
    "    given indexes, and return them as a tupledict that maps each index (or\n"
    "    tuple of indexes) to its Var object.  Each index argument is either an\n"
    "    int n, standing for the indexes 0 through n-1, or a list (or other\n"
    "    iterable) of index values; several arguments give the cross product.\n"
    "\n"
    "    The keyword arguments apply to the whole group.  lb, ub, obj and vtype\n"
    "    take one value for every variable, a list of values in the order of the\n"
    "    indexes, or a dict that maps an index to its value (a missing index gets\n"
    "    the default).  name is either a string, used as a prefix, so that the\n"
    "    variable of index (i, j) is named \"prefix[i,j]\", or a list or dict of\n"
    "    names; by default the variables have no names.  All variables are added\n"
    "    in one step.\n"
    "\n"
    "    Examples:\n"
    "      x = model.addVars(5)\n"
    "      y = model.addVars(2, 3, ub=10.0, name=\"y\")\n"
    "      z = model.addVars([\"a\", \"b\", \"c\"], vtype=PMR.BINARY, name=\"z\")\n"
    "      w = model.addVars([(1, 2), (2, 3)], obj={(1, 2): 1.0, (2, 3): 2.0})\n"
    "    ";

const char* const kOptionNames[] = {"lb", "ub", "obj", "vtype", "name"};

// TypeError for keywords other than the five options, in set order.
void refuse_unknown_options(PyObject* kwargs) {
  py::object unknown = checked(PySet_New(kwargs));
  for (const char* option : kOptionNames) {
    py::object name = checked(PyUnicode_InternFromString(option));
    check(PySet_Discard(unknown.ptr(), name.ptr()));
  }
  if (PySet_GET_SIZE(unknown.ptr()) == 0) return;
  py::object names = checked(PySequence_List(unknown.ptr()));
  py::object text = checked(PyObject_Str(names.ptr()));
  PyErr_Format(PyExc_TypeError, "addVars() got unexpected keyword argument(s) %U", text.ptr());
  throw PythonError{};
}

// kwargs[option], or null when it is absent. Borrowed.
PyObject* option_value(PyObject* kwargs, const char* option) {
  PyObject* value = PyDict_GetItemString(kwargs, option);
  return value;
}

// One value for every key, or a list that listify() spreads over the keys.
bool is_single_value(PyObject* value) {
  return !PyDict_Check(value) && (PyUnicode_Check(value) || !is_iterable(value));
}

// Per-key values of an option: listify() of it, which must give one value
// per key.
py::object per_key_values(PyObject* keys, PyObject* value, PyObject* dflt) {
  Py_ssize_t num = PyList_GET_SIZE(keys);
  py::object values = spread_option(keys, num, value, dflt);
  if (PyList_GET_SIZE(values.ptr()) != num) raise_length_mismatch();
  return values;
}

// lb, ub or obj: one number for all, a list in key order or a dict by key.
void fill_numbers(std::vector<double>& out, PyObject* keys, PyObject* value, PyObject* dflt) {
  if (!value) value = dflt;
  if (PyFloat_Check(value) || is_single_value(value)) {
    std::fill(out.begin(), out.end(), float_value(value));
    return;
  }
  py::object values = per_key_values(keys, value, dflt);
  for (size_t i = 0; i < out.size(); ++i) out[i] = float_value(PyList_GET_ITEM(values.ptr(), i));
}

void fill_types(std::vector<char>& out, PyObject* keys, PyObject* value, PyObject* dflt) {
  if (!value) value = dflt;
  if (is_single_value(value)) {
    std::fill(out.begin(), out.end(), char_code(value));
    return;
  }
  py::object values = per_key_values(keys, value, dflt);
  for (size_t i = 0; i < out.size(); ++i) out[i] = char_code(PyList_GET_ITEM(values.ptr(), i));
}

// The result, keyed in key order, with every key checked before anything
// reaches the library: KeyError for a key that occurs twice, TypeError for
// one that cannot be a dictionary key.
py::object keyed_handles(PyObject* keys, PyObject* handles) {
  py::object result = checked(PyObject_CallNoArgs(td::tupledict_class().ptr()));
  Py_ssize_t num = PyList_GET_SIZE(keys);
  for (Py_ssize_t i = 0; i < num; ++i)
    check(PyDict_SetItem(result.ptr(), PyList_GET_ITEM(keys, i), PyList_GET_ITEM(handles, i)));
  if (PyDict_GET_SIZE(result.ptr()) < num) raise(PyExc_KeyError, "Duplicate keys in Model.addVars()");
  td::set_order(result.ptr(), keys);
  return result;
}

RV_MEMBER(model_addVars, "Model.addVars", "(self, *indexes, **kwargs)", kDoc_addVars) {
  PyObject *self = a.raw(0), *kwargs = a.raw(2);
  if (get_field(self, ModelField::cmodel).is_none()) throw PelmoraException(0, "Model has already been freed");
  refuse_unknown_options(kwargs);
  CollectionPause pause;
  py::object keys = index_keys(a.raw(1));
  Py_ssize_t num = PyList_GET_SIZE(keys.ptr());
  if (num == 0) return checked(PyObject_CallNoArgs(td::tupledict_class().ptr()));
  setup_lists(self);
  if (num > INT_MAX) raise(PyExc_OverflowError, "Python int too large to convert to C int");

  VariableNames names(self, keys.ptr(), option_value(kwargs, "name"));
  std::vector<double> lb, ub, obj;
  std::vector<char> vtype;
  try {
    lb.resize(num);
    ub.resize(num);
    obj.resize(num);
    vtype.resize(num);
  } catch (const std::bad_alloc&) {
    raise_out_of_memory(self);
  }
  py::object zero = new_float(0.0);
  fill_numbers(lb, keys.ptr(), option_value(kwargs, "lb"), zero.ptr());
  py::object infinity = pmr_constant(RV_STR("INFINITY"));
  fill_numbers(ub, keys.ptr(), option_value(kwargs, "ub"), infinity.ptr());
  fill_numbers(obj, keys.ptr(), option_value(kwargs, "obj"), zero.ptr());
  py::object continuous = pmr_constant(RV_STR("CONTINUOUS"));
  fill_types(vtype, keys.ptr(), option_value(kwargs, "vtype"), continuous.ptr());

  // Handles and result are made before the library call, so that nothing
  // can fail once the variables exist.
  py::object vars = get_field(self, ModelField::vars);
  if (!PyList_Check(vars.ptr())) raise(PyExc_TypeError, "the model's handle list is not a list");
  py::object cmodel = get_field(self, ModelField::cmodel);
  py::object handles = new_handles(self, ElementKind::Var, num, PyList_GET_SIZE(vars.ptr()));
  py::object result = keyed_handles(keys.ptr(), handles.ptr());

  HandleListExtension extension(vars.ptr(), handles.ptr());
  int rc = PMRaddvars(model_of_handle(cmodel.ptr()), static_cast<int>(num), 0, nullptr, nullptr, nullptr,
                      obj.data(), lb.data(), ub.data(), vtype.data(), names.pointers());
  check_model_call(rc, self);
  extension.keep();
  return result;
}

}  // namespace
}  // namespace rv
