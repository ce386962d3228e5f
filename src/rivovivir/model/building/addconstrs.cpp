// Model.addConstrs: one constraint per item of a generator expression, keyed
// by the generator's loop variables and named from the key.
#include "containers/tupledict_core.h"
#include "expr/expr_support.h"
#include "model/building/constraint_dispatch.h"
#include "model/building/generator_keys.h"
#include "model/building/index_names.h"
#include "module/registry.h"

#include <memory>

namespace rv {
namespace {

// Draws items from a generator expression one at a time, posts each as a constraint and collects
// the results in a tupledict. For every item the loop advances the generator, reads the key from
// its loop variables, derives the name from that key and then adds the constraint, so the order of
// these steps ties key and name to the right item. An error at any step leaves by exception, and
// the caller then gets no tupledict.
const char* const kDoc_addConstrs =
    "\n"
    "    addConstrs(constrs, name=\"\")\n"
    "\n"
    "    Add one constraint for every item of a generator expression and return\n"
    "    them as a tupledict.  The key of each constraint is the value of the\n"
    "    generator's loop variable when the item was produced, or the tuple of\n"
    "    its loop variables when it has several.  Every item is added through\n"
    "    addConstr(), so the items may be linear, quadratic, range, indicator or\n"
    "    general constraints.\n"
    "\n"
    "    name decides the constraint names: a string is used as a prefix, so that\n"
    "    the constraint of key (i, j) is named \"prefix[i,j]\"; a dict gives the\n"
    "    name for each key (keys that it lacks give no name); the string \"_\"\n"
    "    uses the key itself as the name.  By default the constraints have no\n"
    "    names.  constrs must be a generator expression: a list of constraints\n"
    "    raises a KeyError, since it holds no keys.\n"
    "\n"
    "    Examples:\n"
    "      c = model.addConstrs(x[i] + y[i] <= 1 for i in range(3))\n"
    "      c = model.addConstrs((x[i, j] <= u[j] for i in I for j in J), name=\"c\")\n"
    "      c = model.addConstrs((b[i] == 1) >> (x[i] <= 2) for i in I)\n"
    "    ";

// The key function of the generator; KeyError("Missing constraint index")
// for anything that has no generator frame.
std::unique_ptr<GeneratorKey> key_function(PyObject* constrs) {
  try {
    return std::make_unique<GeneratorKey>(constrs);
  } catch (const PythonError&) {
    // Only an AttributeError is translated; any other pending error travels on unchanged.
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw;
    PyErr_Clear();
    raise(PyExc_KeyError, "Missing constraint index");
  }
}

// How the constraints are named: from a dict by key, by the key itself
// ("_"), or as prefix[key].
class ConstraintNames {
 public:
  explicit ConstraintNames(PyObject* name) : name_(name) {}

  py::object operator()(PyObject* key) {
    if (PyDict_Check(name_)) {
      // An exact dict is read directly, while a subclass is asked through its own get(), which it
      // may have overridden.
      if (PyDict_CheckExact(name_)) {
        PyObject* listed = PyDict_GetItemWithError(name_, key);
        // A null result means either a missing key or a failed lookup, such as an unhashable key;
        // only the pending error tells them apart.
        if (!listed && PyErr_Occurred()) throw PythonError{};
        return borrowed(listed ? listed : RV_STR(""));
      }
      return checked(PyObject_CallMethodObjArgs(name_, RV_STR("get"), key, RV_STR(""), nullptr));
    }
    // Compared once and then reused for every later key; a dict never gets here.
    if (underscore_ < 0) {
      underscore_ = PyObject_RichCompareBool(name_, RV_STR("_"), Py_EQ);
      check(underscore_);
    }
    // The key as the name; a key that is not text becomes its str().
    if (underscore_) return PyUnicode_Check(key) ? borrowed(key) : checked(PyObject_Str(key));
    return index_name(name_, key);
  }

 private:
  // Borrowed, so the argument must outlive this object.
  PyObject* name_;
  int underscore_ = -1;  // name == "_", found at the first item
};

RV_MEMBER(model_addConstrs, "Model.addConstrs", "(self, constrs, name='')", kDoc_addConstrs) {
  PyObject *self = a.raw(0), *constrs = a.raw(1);
  // Built before anything is added, so an argument without keys is refused while the model is
  // still untouched.
  std::unique_ptr<GeneratorKey> key = key_function(constrs);
  py::object result = checked(PyObject_CallNoArgs(td::tupledict_class().ptr()));
  td::Filler fill(result.ptr());
  ConstraintNames names(a.raw(2));
  bool plain = is_plain_model(self);
  py::object iter = checked(PyObject_GetIter(constrs));
  while (PyObject* item = PyIter_Next(iter.ptr())) {
    py::object constr = py::reinterpret_steal<py::object>(item);
    // Must be read before the next PyIter_Next(), which moves the loop variables on to the
    // following item.
    py::object k = (*key)();
    py::object name = names(k.ptr());
    py::object added;
    if (plain) {
      added = add_constraint(self, item, Py_None, Py_None, name.ptr());
    } else {
      // Looked up on the object itself, so an addConstr overridden in a subclass receives each
      // item, with its name as a keyword.
      py::object method = checked(PyObject_GetAttr(self, RV_STR("addConstr")));
      py::object args = checked(PyTuple_Pack(1, item));
      py::dict kwargs;
      kwargs["name"] = name;
      added = checked(PyObject_Call(method.ptr(), args.ptr(), kwargs.ptr()));
    }
    fill.store(k.ptr(), added.ptr());
  }
  // PyIter_Next() returns null both at the end and when the generator raises, so the two are
  // separated here.
  if (PyErr_Occurred()) throw PythonError{};
  fill.finish();
  return result;
}

}  // namespace
}  // namespace rv
