// Model: the update protocol (numbering, deletion, renumbering of the
// handles, then the library's update), marking elements for removal, and
// reset.
#include "core/handles.h"
#include "elements/handle_kinds.h"
#include "model/model_fields.h"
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

using DeleteCall = int (*)(PMRmodel*, int, const int*);

// Deletes the element whose removal a stored value below -2 requests, at
// the index the library knew before this update.
void delete_marked(PyObject* self, PMRmodel* model, DeleteCall del, long stored) {
  // A mark is the old index i stored as -i - 3, so index 0 is stored as -3 and index 4 as -7; here
  // -(-7 + 3) gives 4 back. The shift by three keeps marks clear of -1 (not numbered yet) and -2
  // (removed).
  long p = -(stored + 3);
  if (p > INT_MAX) raise(PyExc_OverflowError, "signed integer is greater than maximum");
  // The delete routines take a count and an array, so one index goes as an array of length one.
  // Marks are never adjusted for earlier deletions in the same update: handles marked at 1 and 3
  // are deleted as 1 and 3.
  int index = static_cast<int>(p);
  check_model_call(del(model, 1, &index), self);
}

void set_position(PyObject* handle, ElementKind k, long stored, long position) {
  if (stored != position) write_position(handle, k, position);
}

// The result is None or a real list. Callers must test for None first, and the list check matters
// because they go on to use PyList_GET_SIZE and PyList_GET_ITEM, which do no type check of their
// own.
py::object handle_list(PyObject* self, ModelField f) {
  py::object list = get_field(self, f);
  if (!list.is_none() && !PyList_Check(list.ptr()))
    raise_format(PyExc_TypeError, "%U must be a list", field_name(f));
  return list;
}

// Variables and linear constraints: the handles behind the live count are
// numbered, and when a removal is pending one pass deletes the marked
// elements and renumbers the survivors.
void renumber_tracked(PyObject* self, PMRmodel* model, ElementKind k, ModelField live_f,
                      ModelField del_f, DeleteCall del) {
  // Example with live count 3: A at 0, B marked -4, C at 2 and a new D at -1. The first loop gives
  // D position 3. The second deletes index 1, sets B to -2, moves C to 1 and D to 2, and the live
  // count ends as 3 again.
  ModelField list_f = list_field(k);
  py::object list = handle_list(self, list_f);
  if (list.is_none()) return;
  PyObject* handles = list.ptr();
  // A handle marked (-3 and below) or removed (-2) keeps its value here.
  for (Py_ssize_t i = get_long_field(self, live_f); i < PyList_GET_SIZE(handles); ++i) {
    // PyList_GET_ITEM only lends its reference, so h takes one of its own for as long as the
    // handle is read and written.
    py::object h = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(handles, i));
    long s = read_position(h.ptr(), k);
    if (s >= -1) set_position(h.ptr(), k, s, i);
  }
  if (get_bool_field(self, del_f)) {
    // Survivors go into a new list in their old order, so the list being walked does not change
    // under the loop.
    py::object kept = checked(PyList_New(0));
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(handles); ++i) {
      py::object h = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(handles, i));
      long s = read_position(h.ptr(), k);
      if (s < -2) {
        delete_marked(self, model, del, s);
        // With -2 stored, a later update does not delete the element a second time, and another
        // remove() of this handle returns without effect.
        write_position(h.ptr(), k, -2);
      } else if (s >= -1) {
        // The length of the kept list before the append is the position the handle is about to
        // take, so the write has to come first.
        set_position(h.ptr(), k, s, PyList_GET_SIZE(kept.ptr()));
        check(PyList_Append(kept.ptr(), h.ptr()));
      }
    }
    // The new list is stored and the flag cleared only once the loop has finished; an exception
    // from a delete call leaves the old list and the flag in place.
    set_field(self, list_f, kept.ptr());
    set_field(self, del_f, Py_False);
    list = std::move(kept);
  }
  // The next update starts numbering at this count, so it has to equal the number of handles that
  // now have a position.
  set_long_field(self, live_f, PyList_GET_SIZE(list.ptr()));
}

// SOS, quadratic and general constraints: a pass only when some handle is
// marked or removed, then every handle is numbered by its position.
void renumber_scanned(PyObject* self, PMRmodel* model, ElementKind k, DeleteCall del) {
  // These kinds have no live count and no removal flag, so the handles themselves are searched for
  // marks. The search stops at the first value of -2 or below, and an unmarked list is left as it
  // is.
  ModelField list_f = list_field(k);
  py::object list = handle_list(self, list_f);
  if (list.is_none()) return;
  bool pass = false;
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list.ptr()) && !pass; ++i) {
    py::object h = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(list.ptr(), i));
    pass = read_position(h.ptr(), k) <= -2;
  }
  if (pass) {
    py::object kept = checked(PyList_New(0));
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list.ptr()); ++i) {
      py::object h = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(list.ptr(), i));
      long s = read_position(h.ptr(), k);
      if (s < -2) {
        delete_marked(self, model, del, s);
        write_position(h.ptr(), k, -2);
      } else if (s >= -1) {
        // Survivors get no number here, since the loop below numbers the whole list. A handle
        // already at -2 is dropped without a delete call.
        check(PyList_Append(kept.ptr(), h.ptr()));
      }
    }
    set_field(self, list_f, kept.ptr());
    list = std::move(kept);
  }
  // By now no handle in the list holds -2 or less, so no mark can be overwritten. Handles still at
  // -1 get their first number here, and set_position skips those whose position is unchanged.
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list.ptr()); ++i) {
    py::object h = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(list.ptr(), i));
    set_position(h.ptr(), k, read_position(h.ptr(), k), i);
  }
}

}  // namespace

void update_model(PyObject* self) {
  PMRmodel* model = live_model(self);
  // One variable handle for each range row that brings a column of its own.
  py::object vars = handle_list(self, ModelField::vars);
  // The range handles are appended before any numbering, so they stand behind the variables
  // already in the list. They start at -1, and renumber_tracked gives them their positions
  // together with the other new variables.
  if (!vars.is_none()) {
    long ranges = get_long_field(self, ModelField::newranges);
    py::object cmodel = get_field(self, ModelField::cmodel);
    for (long r = 0; r < ranges; ++r) {
      py::object h = new_handle(ElementKind::Var, cmodel.ptr(), -1);
      check(PyList_Append(vars.ptr(), h.ptr()));
    }
  }
  // All five renumbering calls come before PMRupdatemodel, because they issue the deletions that
  // this update is to process. Each kind has its own list and delete routine.
  renumber_tracked(self, model, ElementKind::Var, ModelField::livevars, ModelField::delvars,
                   PMRdelvars);
  renumber_tracked(self, model, ElementKind::Constr, ModelField::liveconstrs,
                   ModelField::delconstrs, PMRdelconstrs);
  renumber_scanned(self, model, ElementKind::SOS, PMRdelsos);
  renumber_scanned(self, model, ElementKind::QConstr, PMRdelqconstrs);
  renumber_scanned(self, model, ElementKind::GenConstr, PMRdelgenconstrs);
  // The count is used up by the loop above; left as it was, the next update would append the same
  // number of handles again.
  set_long_field(self, ModelField::newranges, 0);
  // The value -1 tells update_mode that nothing is cached, so the next query reads the parameter
  // afresh.
  set_long_field(self, ModelField::updatemode, -1);
  check_model_call(PMRupdatemodel(model), self);
}

namespace {

// Indexed by the numeric value of ElementKind, so the order must follow that enumeration. Entry 0
// is null because kind 0 stands for "no handle", which remove_one rejects before it looks here.
const char* const kNotInModel[6] = {
    nullptr,
    "Tried to remove a variable that does not exist",
    "Tried to remove a constraint that does not exist",
    "Tried to remove an SOS that does not exist",
    "Tried to remove a quadratic constraint that does not exist",
    "Tried to remove a general constraint that does not exist",
};

// Compares the type itself rather than testing for an instance: a subclass of Model yields false,
// and removal then goes through its Python methods, where overrides take effect.
bool is_exact_model(PyObject* self) {
  py::object cls = global("Model");
  return reinterpret_cast<PyObject*>(Py_TYPE(self)) == cls.ptr();
}

bool is_instance(PyObject* obj, const char* class_name) {
  py::object cls = global(class_name);
  // The call answers 1, 0 or -1 for an error, so the error has to be raised before the result is
  // read as a truth value.
  int r = PyObject_IsInstance(obj, cls.ptr());
  check(r);
  return r == 1;
}

void remove_one(PyObject* self, PyObject* item, bool exact) {
  // For a subclass the item is passed to the _removeone method. The built-in version of that
  // method calls back with exact set to true, which is what ends the round trip.
  if (!exact) {
    checked(PyObject_CallMethodOneArg(self, RV_STR("_removeone"), item));
    return;
  }
  // The exact class is tried first; the result 0 leads to the instance tests below, and only when
  // those fail as well is the item refused.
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
  // A position means something only within its own model, so the owner is compared first;
  // otherwise a handle of another model would mark an unrelated index.
  py::object theirs = own_cmodel(item);
  py::object mine = get_field(self, ModelField::cmodel);
  int same = PyObject_RichCompareBool(theirs.ptr(), mine.ptr(), Py_EQ);
  check(same);
  if (!same) throw PelmoraException(-1, "Item to be removed is not in model");
  auto kind = static_cast<ElementKind>(k);
  long s = read_position(item, kind);
  if (s < INT_MIN || s > INT_MAX) raise(PyExc_OverflowError, "signed integer is out of range");
  // A handle at -1 has no index that could be marked, so an element still waiting for its first
  // number is refused.
  if (s == -1) throw PelmoraException(-1, kNotInModel[k]);
  if (s < -1) return;  // already marked or removed
  // Position 0 becomes -3 and position 4 becomes -7. Nothing is deleted yet; delete_marked turns
  // the mark back into the index at the next update.
  write_position(item, kind, -s - 3);
  // Only these two kinds need a flag, because renumber_tracked looks for marks only when it is
  // set. renumber_scanned finds marks by itself.
  if (kind == ElementKind::Var) set_field(self, ModelField::delvars, Py_True);
  if (kind == ElementKind::Constr) set_field(self, ModelField::delconstrs, Py_True);
}

void remove_items(PyObject* self, PyObject* items, bool exact);

// Each nested item goes through the model's own remove.
void remove_each(PyObject* self, PyObject* iterable, bool exact) {
  py::object iter = checked(PyObject_GetIter(iterable));
  while (PyObject* item = PyIter_Next(iter.ptr())) {
    // PyIter_Next hands over a new reference; owned releases it at the end of each turn, also when
    // the removal throws.
    py::object owned = py::reinterpret_steal<py::object>(item);
    if (exact) {
      remove_items(self, item, true);
    } else {
      checked(PyObject_CallMethodOneArg(self, RV_STR("remove"), item));
    }
  }
  // PyIter_Next returns null at the end as well as on failure, so only the error indicator tells
  // the two apart.
  if (PyErr_Occurred()) throw PythonError{};
}

void remove_array(PyObject* self, PyObject* matrix, const char* field, bool exact) {
  py::object array = checked(PyObject_GetAttrString(matrix, field));
  // The flat attribute walks the cells whatever the number of dimensions, so a 2 by 3 array yields
  // six handles.
  py::object flat = checked(PyObject_GetAttr(array.ptr(), RV_STR("flat")));
  remove_each(self, flat.ptr(), exact);
}

void remove_items(PyObject* self, PyObject* items, bool exact) {
  // Lists can contain themselves; the interpreter's recursion limit turns that into a Python error
  // instead of exhausting the C stack.
  if (Py_EnterRecursiveCall(" while removing nested items")) throw PythonError{};
  // Declared after the check, because a failed enter must not be matched by a leave. The
  // destructor covers every later way out, exceptions included.
  struct Leave {
    ~Leave() { Py_LeaveRecursiveCall(); }
  } leave;
  if (PyList_Check(items) || PyTuple_Check(items)) {
    remove_each(self, items, exact);
  } else if (PyDict_Check(items)) {
    // Iterating the dict itself would yield its keys, so the values are fetched explicitly.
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
  // The exact-class test is made once here and handed down through all nesting levels.
  remove_items(a.raw(0), a.raw(1), is_exact_model(a.raw(0)));
  return py::none();
}

RV_MEMBER(model_internal_removeone, "Model._removeone", "(self, item)", nullptr) {
  remove_one(a.raw(0), a.raw(1), true);
  return py::none();
}

RV_MEMBER(model_reset, "Model.reset", "(self, clearall=0)", kDoc_reset) {
  PyObject* self = a.raw(0);
  PMRmodel* model = live_model(self);
  py::object zero = checked(PyLong_FromLong(0));
  // The comparison uses Python's != and gives 1, 0 or -1 for an error. reset() compares 0 with 0
  // and sends the short notice, reset(1) the long one.
  int all = PyObject_RichCompareBool(a.raw(1), zero.ptr(), Py_NE);
  check(all);
  send_notice(model, all ? "Discarded solution information including additional information"
                         : "Discarded solution information");
  int clearall = to_c_int(a.raw(1));
  check_model_call(PMRreset(model, clearall), self);
  return py::none();
}

RV_MEMBER(model_update, "Model.update", "(self)", kDoc_update) {
  update_model(a.raw(0));
  return py::none();
}

}  // namespace
}  // namespace rv
