// The functions that build general expressions, and the splicing of their
// arguments into one list.
#include "expr/expr_support.h"

namespace rv {
namespace {

// Appends the items of `arg` to `out`; false when `arg` is not iterable.
// An error raised while iterating propagates.
bool extend_with(PyObject* out, PyObject* arg) {
  PyObject* it = PyObject_GetIter(arg);
  if (!it) {
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw PythonError{};
    PyErr_Clear();
    return false;
  }
  py::object iter = py::reinterpret_steal<py::object>(it);
  while (PyObject* raw = PyIter_Next(iter.ptr())) {
    py::object item = py::reinterpret_steal<py::object>(raw);
    check(PyList_Append(out, item.ptr()));
  }
  if (PyErr_Occurred()) throw PythonError{};
  return true;
}

// A tupledict contributes its values in key order, any other iterable its
// items one level deep, anything else itself.
RV_FUNCTION(fn_special_gcargs_concat, "_special_gcargs_concat", CallForm::Star, "(*args)",
            nullptr) {
  PyObject* args = a.raw(0);
  py::object out = checked(PyList_New(0));
  ClassTest is_tupledict(RV_STR("tupledict"));
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(args); ++i) {
    PyObject* arg = PyTuple_GET_ITEM(args, i);
    if (is_tupledict(arg)) {
      py::object values = call_method(arg, RV_STR("values"));
      if (!extend_with(out.ptr(), values.ptr()))
        raise_format(PyExc_TypeError, "'%.200s' object is not iterable",
                     Py_TYPE(values.ptr())->tp_name);
      continue;
    }
    if (!extend_with(out.ptr(), arg)) check(PyList_Append(out.ptr(), arg));
  }
  return out;
}

py::object spliced(PyObject* args) {
  py::object concat = global(RV_STR("_special_gcargs_concat"));
  return checked(PyObject_Call(concat.ptr(), args, nullptr));
}

py::object make(PyObject* class_name, std::initializer_list<PyObject*> args) {
  py::object cls = global(class_name);
  std::vector<PyObject*> argv(args);
  return checked(PyObject_Vectorcall(cls.ptr(), argv.data(), argv.size(), nullptr));
}

const char* const kDoc_abs = "Return expression for the absolute value of argvar";

RV_FUNCTION(fn_abs, "abs_", CallForm::One, "(argvar)", kDoc_abs) {
  return make(RV_STR("GenExprAbs"), {a.raw(0)});
}

const char* const kDoc_and = "Return expression for logical 'and' ";

RV_FUNCTION(fn_and, "and_", CallForm::Star, "(*args)", kDoc_and) {
  return make(RV_STR("GenExprAnd"), {spliced(a.raw(0)).ptr()});
}

const char* const kDoc_or = "Return expression for logical 'or' ";

RV_FUNCTION(fn_or, "or_", CallForm::Star, "(*args)", kDoc_or) {
  return make(RV_STR("GenExprOr"), {spliced(a.raw(0)).ptr()});
}

// Slots of (*args, constant=None): the keyword-only constant, then *args.
const char* const kDoc_max = "Return expression for maximum";

RV_FUNCTION(fn_max, "max_", CallForm::Args, "(*args, constant=None)", kDoc_max) {
  py::object argvars = spliced(a.raw(1));
  return make(RV_STR("GenExprMax"), {argvars.ptr(), a.raw(0)});
}

const char* const kDoc_min = "Return expression for minimum";

RV_FUNCTION(fn_min, "min_", CallForm::Args, "(*args, constant=None)", kDoc_min) {
  py::object argvars = spliced(a.raw(1));
  return make(RV_STR("GenExprMin"), {argvars.ptr(), a.raw(0)});
}

const char* const kDoc_norm = "Return expression for norm of a vector";

RV_FUNCTION(fn_norm, "norm", CallForm::Args, "(argvars, which)", kDoc_norm) {
  return make(RV_STR("GenExprNorm"), {a.raw(0), a.raw(1)});
}

}  // namespace
}  // namespace rv
