// Model: update, marking elements for removal, and reset. The passes of
// the update over the handle lists are in renumbering.cpp.
#include "core/handles.h"
#include "elements/handle_kinds.h"
#include "model/fields.h"
#include "model/lifecycle/removal_marks.h"
#include "module/registry.h"

#include <climits>

namespace rv {

namespace {

const char* const kDoc_remove =
    "\n"
    "    ROUTINE:\n"
    "      remove(items)\n"
    "\n"
    "    PURPOSE:\n"
    "      Remove variables, linear, quadratic, SOS or general constraints from\n"
    "      the model.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      items: A Var, Constr, QConstr, SOS, GenConstr, MVar, MConstr or\n"
    "        MQConstr object, or a list, tuple or dict of them (nested to any\n"
    "        depth; of a dict, the values are removed).\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.remove(model.getVars()[0])\n"
    "      model.remove(model.getConstrs()[0:3])\n"
    "      model.remove(x)\n"
    "\n"
    "    NOTES:\n"
    "      Removals take effect at the next update() (or optimize()).  An element\n"
    "      added since the last update cannot be removed before that update.\n"
    "      A removed variable leaves the rows, quadratic constraints, SOS and the\n"
    "      operand lists of general constraints it appears in; a general\n"
    "      constraint that cannot do without it (it is the result, the argument\n"
    "      of an absolute value, the indicator variable, or x or y) is removed\n"
    "      by the same update, as is a MAX or MIN left with neither an operand\n"
    "      nor a constant.\n"
    "    ";

const char* const kDoc_reset =
    "\n"
    "    ROUTINE:\n"
    "      reset(clearall)\n"
    "\n"
    "    PURPOSE:\n"
    "      Reset the model to an unsolved state, discarding any resident\n"
    "      solution information.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      clearall (int, optional): When nonzero, also discard MIP starts,\n"
    "        variable hints, branching priorities, lazy flags and partition\n"
    "        information (default is 0).\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.reset()\n"
    "      model.reset(1)\n"
    "    ";

const char* const kDoc_update =
    "\n"
    "    ROUTINE:\n"
    "      update()\n"
    "\n"
    "    PURPOSE:\n"
    "      Process any pending model modifications: added and removed\n"
    "      elements, and changes such as a new variable bound, become part of\n"
    "      the model.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      x = model.addVar(name=\"x\")\n"
    "      model.update()\n"
    "      x.ub = 10.0\n"
    "      model.update()\n"
    "\n"
    "    NOTES:\n"
    "      Elements added since the last update can be used in new constraints\n"
    "      right away only while the parameter UpdateMode is 1 (its default);\n"
    "      they are listed by getVars() and getConstrs(), and their attributes\n"
    "      can be read, only after an update.\n"
    "    ";

// Indexed by the numeric ElementKind. Slot 0 is never read, because remove_one rejects an item of
// kind 0 first.
const char* const kNotInModel[6] = {
    nullptr,
    "Tried to remove a variable that does not exist",
    "Tried to remove a constraint that does not exist",
    "Tried to remove an SOS that does not exist",
    "Tried to remove a quadratic constraint that does not exist",
    "Tried to remove a general constraint that does not exist",
};

// True only for Model itself, not for subclasses. A subclass may override remove or _removeone, so
// for it the calls below go through Python methods; for a plain Model they stay in C++.
bool is_exact_model(PyObject* self) {
  py::object cls = global("Model");
  return reinterpret_cast<PyObject*>(Py_TYPE(self)) == cls.ptr();
}

bool is_instance(PyObject* obj, const char* class_name) {
  py::object cls = global(class_name);
  int r = PyObject_IsInstance(obj, cls.ptr());
  check(r);
  return r == 1;
}

// Marks one element for removal; the library's delete call waits for the update. With `exact`
// false it hands over to the _removeone method, whose own implementation comes back here with
// `exact` true, so the two do not loop. An item given twice is marked once, as the second visit
// finds a position below -1.
void remove_one(PyObject* self, PyObject* item, bool exact) {
  if (!exact) {
    checked(PyObject_CallMethodOneArg(self, RV_STR("_removeone"), item));
    return;
  }
  // Zero means that the item's type is not exactly one of the handle classes, and the slower
  // instance tests below decide.
  int k = exact_handle_kind(item);
  if (!k) {
    // Subclasses of the handle classes count, in this order of tests.
    const ElementKind order[] = {ElementKind::Constr, ElementKind::Var, ElementKind::SOS,
                                 ElementKind::QConstr, ElementKind::GenConstr};
    for (ElementKind kind : order) {
      if (is_handle_instance(item, kind)) {
        k = static_cast<int>(kind);
        break;
      }
    }
  }
  if (!k) throw PelmoraException(-1, "Item to be removed not a Var, Constr, SOS, QConstr, or GenConstr");
  // An index means something only within its own model, so ownership must be settled before the
  // position is read and marked.
  py::object theirs = own_cmodel(item);
  py::object mine = get_field(self, ModelField::cmodel);
  int same = PyObject_RichCompareBool(theirs.ptr(), mine.ptr(), Py_EQ);
  check(same);
  if (!same) throw PelmoraException(-1, "Item to be removed is not in model");
  auto kind = static_cast<ElementKind>(k);
  long s = read_position(item, kind);
  if (s < INT_MIN || s > INT_MAX) raise(PyExc_OverflowError, "signed integer is out of range");
  // -1 belongs to an element added since the last update: it has no library index yet, so there is
  // nothing to delete.
  if (s == -1) throw PelmoraException(-1, kNotInModel[k]);
  if (s < -1) return;  // already marked or removed
  // Folds the position into the mark so that it can be recovered: 0 becomes -3 and 4 becomes -7,
  // clear of -1 (not numbered) and -2 (removed). The update turns -7 back into 4 with -(s + 3).
  write_position(item, kind, -s - 3);
  // Comes after the write, since the record is used only while the handle carries its mark. For
  // SOS, quadratic and general constraints the call does nothing.
  remember_mark(model_of_handle(mine.ptr()), kind, s, item);
  // Without this flag renumber_tracked skips the deletion pass. The other three kinds need no
  // flag, because renumber_scanned looks for marks in the handles themselves.
  if (kind == ElementKind::Var) set_field(self, ModelField::delvars, Py_True);
  if (kind == ElementKind::Constr) set_field(self, ModelField::delconstrs, Py_True);
}

void remove_items(PyObject* self, PyObject* items, bool exact);

// Each nested item goes through the model's own remove.
void remove_each(PyObject* self, PyObject* iterable, bool exact) {
  py::object iter = checked(PyObject_GetIter(iterable));
  while (PyObject* item = PyIter_Next(iter.ptr())) {
    py::object owned = py::reinterpret_steal<py::object>(item);
    // For a plain Model the recursion stays in C++; otherwise an overridden remove sees each
    // nested item. Items marked before a failing one stay marked.
    if (exact) {
      remove_items(self, item, true);
    } else {
      checked(PyObject_CallMethodOneArg(self, RV_STR("remove"), item));
    }
  }
  if (PyErr_Occurred()) throw PythonError{};
}

// Takes the handle array out of a matrix object and walks its `flat` iterator, so the shape does
// not matter: a 2 by 3 array gives six handles.
void remove_array(PyObject* self, PyObject* matrix, const char* field, bool exact) {
  py::object array = checked(PyObject_GetAttrString(matrix, field));
  py::object flat = checked(PyObject_GetAttr(array.ptr(), RV_STR("flat")));
  remove_each(self, flat.ptr(), exact);
}

// Takes containers apart first, then matrix objects, and treats whatever is left as a single
// element, so an unsuitable item is rejected in remove_one.
void remove_items(PyObject* self, PyObject* items, bool exact) {
  // A list that contains itself would otherwise recurse until the C stack ran out; here it ends in
  // a RecursionError.
  if (Py_EnterRecursiveCall(" while removing nested items")) throw PythonError{};
  // Declared only after the enter call succeeded, so each successful enter is matched by one
  // leave, also when an exception passes through.
  struct Leave {
    ~Leave() { Py_LeaveRecursiveCall(); }
  } leave;
  if (PyList_Check(items) || PyTuple_Check(items)) {
    remove_each(self, items, exact);
  } else if (PyDict_Check(items)) {
    py::object values = checked(PyObject_CallMethodNoArgs(items, RV_STR("values")));
    remove_each(self, values.ptr(), exact);
  } else if (is_instance(items, "MConstr")) {
    remove_array(self, items, "_constrarr", exact);
  } else if (is_instance(items, "MQConstr")) {
    remove_array(self, items, "_qconstrarr", exact);
  } else if (is_instance(items, "MVar")) {
    remove_array(self, items, "_vararr", exact);
  } else {
    remove_one(self, items, exact);
  }
}

// The notice of reset goes out through the message routine of the model's
// environment, one line.
void send_notice(PMRmodel* model, const char* text) {
  std::string line = std::string(text) + "\n";
  PMRmsg(PMRgetenv(model), line.c_str());
}

RV_MEMBER(model_remove, "Model.remove", "(self, items)", kDoc_remove) {
  remove_items(a.raw(0), a.raw(1), is_exact_model(a.raw(0)));
  return py::none();
}

// Always marks directly, whatever the model's class, which makes it the end point for subclasses
// and for overrides that call the base method.
RV_MEMBER(model_internal_removeone, "Model._removeone", "(self, item)", nullptr) {
  remove_one(a.raw(0), a.raw(1), true);
  return py::none();
}

RV_MEMBER(model_reset, "Model.reset", "(self, clearall=0)", kDoc_reset) {
  PyObject* self = a.raw(0);
  PMRmodel* model = live_model(self);
  py::object zero = checked(PyLong_FromLong(0));
  int all = PyObject_RichCompareBool(a.raw(1), zero.ptr(), Py_NE);
  // The comparison gives -1 on failure, which would count as true in the choice of text below, so
  // it is raised first.
  check(all);
  send_notice(model, all ? "Discarded solution information including additional information"
                         : "Discarded solution information");
  int clearall = to_c_int(a.raw(1));
  check_model_call(PMRreset(model, clearall), self);
  return py::none();
}

// Also works before the handle lists exist: the passes skip a list that is still None, and the
// library model is updated all the same.
RV_MEMBER(model_update, "Model.update", "(self)", kDoc_update) {
  update_model(a.raw(0));
  return py::none();
}

}  // namespace
}  // namespace rv
