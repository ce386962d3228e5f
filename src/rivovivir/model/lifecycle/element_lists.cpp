// Model: the handle lists of its elements, built together on first need,
// and what is read through them: the listings, index-to-handle lookups,
// lookups by name, ownership, the JSON solution and attribute availability.
#include "core/extern.h"
#include "elements/attrutil.h"
#include "elements/handle_kinds.h"
#include "model/fields.h"
#include "module/registry.h"

#include <cstring>

namespace rv {

namespace {

// The notice about elements added since the last update holds because live_prefix cuts the handle
// list at the live count, and only an update moves that count.
const char* const kDoc_getVars =
    "\n"
    "    ROUTINE:\n"
    "      getVars()\n"
    "\n"
    "    PURPOSE:\n"
    "      Obtain a list of variables in the model.\n"
    "      Variables added since the last update are not listed yet.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A list of Var objects.\n"
    "\n"
    "    EXAMPLE:\n"
    "      vars = model.getVars()\n"
    "      x0 = model.getVars()[0]\n"
    "    ";

const char* const kDoc_getConstrs =
    "\n"
    "    ROUTINE:\n"
    "      getConstrs()\n"
    "\n"
    "    PURPOSE:\n"
    "      Obtain a list of linear constraints in the model.\n"
    "      Constraints added since the last update are not listed yet.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A list of Constr objects.\n"
    "\n"
    "    EXAMPLE:\n"
    "      constrs = model.getConstrs()\n"
    "      c0 = model.getConstrs()[0]\n"
    "    ";

const char* const kDoc_getJSONSolution =
    "\n"
    "    ROUTINE:\n"
    "      getJSONSolution()\n"
    "\n"
    "    PURPOSE:\n"
    "      After a call to optimize(), retrieve the resulting solution, together\n"
    "      with the related model attributes, as a JSON string.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A JSON string representation to the current solution.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.optimize()\n"
    "      print(model.getJSONSolution())\n"
    "    ";

const char* const kDoc_getSOSs =
    "\n"
    "    ROUTINE:\n"
    "      getSOSs()\n"
    "\n"
    "    PURPOSE:\n"
    "      Obtain a list of SOS constraints in the model.\n"
    "      SOS constraints added since the last update are not listed yet.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A list of SOS objects.\n"
    "\n"
    "    EXAMPLE:\n"
    "      soss = model.getSOSs()\n"
    "    ";

const char* const kDoc_getQConstrs =
    "\n"
    "    ROUTINE:\n"
    "      getQConstrs()\n"
    "\n"
    "    PURPOSE:\n"
    "      Obtain a list of quadratic constraints in the model.\n"
    "      Constraints added since the last update are not listed yet.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A list of QConstr objects.\n"
    "\n"
    "    EXAMPLE:\n"
    "      qconstrs = model.getQConstrs()\n"
    "    ";

const char* const kDoc_getGenConstrs =
    "\n"
    "    ROUTINE:\n"
    "      getGenConstrs()\n"
    "\n"
    "    PURPOSE:\n"
    "      Obtain a list of general constraints in the model.\n"
    "      Constraints added since the last update are not listed yet.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A list of GenConstr objects.\n"
    "\n"
    "    EXAMPLE:\n"
    "      genconstrs = model.getGenConstrs()\n"
    "    ";

const char* const kDoc_getVarByName =
    "\n"
    "    ROUTINE:\n"
    "      getVarByName(name)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve a variable with the specified name from the model.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      name (string): Name of the variable to look for.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A Var object, or None if no matching variable is found.\n"
    "\n"
    "    EXAMPLE:\n"
    "      x = model.getVarByName(\"x\")\n"
    "    ";

const char* const kDoc_getConstrByName =
    "\n"
    "    ROUTINE:\n"
    "      getConstrByName(name)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve a linear constraint with the specified name from the model.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      name (string): Name of the constraint to look for.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A Constr object, or None if no matching variable is found.\n"
    "\n"
    "    EXAMPLE:\n"
    "      c = model.getConstrByName(\"capacity\")\n"
    "    ";

// Paired by index with kElementKinds in setup_lists, so both orders must agree. Slots 0 and 1 have
// to stay variables and linear constraints, because their counts are also stored as livevars and
// liveconstrs.
const char* const kCountAttrs[5] = {"NumVars", "NumConstrs", "NumSOS", "NumQConstrs",
                                    "NumGenConstrs"};

// Raises the interpreter's first collection threshold to at least the
// number of handles about to be made, and puts it back however the build
// ends.
class CollectionThreshold {
 public:
  // Reads the current thresholds, keeps the first one for the destructor and passes the larger of
  // it and `handles` back. With a threshold of 700, building 10000 handles sets 10000, while
  // building 50 leaves 700. set_threshold is the last step on purpose: a constructor that throws
  // gets no destructor call, so nothing may have been changed before that point.
  explicit CollectionThreshold(long handles) : gc_(global("gc")) {
    py::object thresholds = checked(PyObject_CallMethodNoArgs(gc_.ptr(), RV_STR("get_threshold")));
    first_ = checked(PySequence_GetItem(thresholds.ptr(), 0));
    long t = PyLong_AsLong(first_.ptr());
    // -1 is also a legal result of PyLong_AsLong, so only a pending Python error makes it a
    // failure.
    if (t == -1 && PyErr_Occurred()) throw PythonError{};
    py::object raised = t >= handles ? first_ : checked(PyLong_FromLong(handles));
    checked(PyObject_CallMethodOneArg(gc_.ptr(), RV_STR("set_threshold"), raised.ptr()));
  }
  ~CollectionThreshold() {
    // Runs also while an exception is on its way out: keep it aside.
    PyObject *type, *value, *tb;
    // Calling into Python with an error already set is not allowed, and the call below could
    // overwrite it. PyErr_Restore at the end hands the same error back to whoever catches the C++
    // exception.
    PyErr_Fetch(&type, &value, &tb);
    PyObject* r = PyObject_CallMethodOneArg(gc_.ptr(), RV_STR("set_threshold"), first_.ptr());
    if (r) {
      Py_DECREF(r);
    } else {
      // A destructor must not throw, so a failed restore is reported as unraisable, which also
      // clears it before the earlier error is put back.
      PyErr_WriteUnraisable(gc_.ptr());
    }
    PyErr_Restore(type, value, tb);
  }

 private:
  py::object gc_;
  // The first threshold as it stood before the build, kept as the Python object so that it goes
  // back unchanged.
  py::object first_;
};

// Makes a list of n fresh handles of one kind, holding their index as position when `numbered` and
// -1 (not yet in the library model) otherwise. PyList_SET_ITEM takes over the reference, hence the
// release(). If a handle cannot be made part way, the list is freed with its remaining slots still
// null, which Python lists allow.
py::object new_handle_list(ElementKind k, PyObject* cmodel, long n, bool numbered) {
  py::object list = checked(PyList_New(n));
  for (long i = 0; i < n; ++i)
    PyList_SET_ITEM(list.ptr(), i, new_handle(k, cmodel, numbered ? i : -1).release().ptr());
  return list;
}

// Reads an element count through the model's attribute lookup and converts it to a C long; a
// result of -1 is an error only when Python has one pending.
long count_of(PyObject* self, const char* attr) {
  py::object name = checked(PyUnicode_InternFromString(attr));
  py::object v = model_attr(self, name.ptr());
  long n = PyLong_AsLong(v.ptr());
  if (n == -1 && PyErr_Occurred()) throw PythonError{};
  return n;
}

// Entry point for the readers below: it builds the lists if needed and only then reads the field.
// Callers must go through it before they use live counts or library indices, since the build sets
// the counts and runs an update.
py::object built_list(PyObject* self, ElementKind k) {
  setup_lists(self);
  return get_field(self, list_field(k));
}

// The entry of a handle list at index `i`, with the interpreter's list
// indexing (negative from the end, IndexError past it).
py::object list_entry(PyObject* self, ElementKind k, PyObject* i) {
  py::object list = built_list(self, k);
  return checked(PyObject_GetItem(list.ptr(), i));
}

// Copies the handles in front of the live count into a new list, so callers may change the result
// without touching the model's own list. With five handles and a live count of 3, entries 0 to 2
// are returned and the two added since the last update are left out.
py::object live_prefix(PyObject* self, ElementKind k, ModelField live_f) {
  py::object list = built_list(self, k);
  return checked(PySequence_GetSlice(list.ptr(), 0, get_long_field(self, live_f)));
}

// The handles whose elements exist in the library model (pending removals
// included), in index order.
py::object numbered_handles(PyObject* self, ElementKind k) {
  py::object list = built_list(self, k);
  py::object out = checked(PyList_New(0));
  py::object iter = checked(PyObject_GetIter(list.ptr()));
  while (PyObject* h = PyIter_Next(iter.ptr())) {
    py::object owned = py::reinterpret_steal<py::object>(h);
    // The stored position cannot be tested directly: a handle marked for removal holds -p - 3, so
    // one at position 4 reads as -7 although its element is still in the library until the update.
    if (decode_index(read_position(h, k)) >= 0) check(PyList_Append(out.ptr(), h));
  }
  // PyIter_Next returns null both at the end and on failure; only the error indicator tells them
  // apart.
  if (PyErr_Occurred()) throw PythonError{};
  return out;
}

using NameLookup = int (*)(PMRmodel*, const char*, int*);

// Asks the library for the index of a name and uses it directly as a position in the handle list.
// The list is fetched first because building it runs an update, which must be over before the
// library is asked.
py::object by_name(PyObject* self, ElementKind k, PyObject* name, NameLookup lookup) {
  py::object list = built_list(self, k);
  PMRmodel* model = live_model(self);
  LibraryText text(name);
  int index = -1;
  check_model_call(lookup(model, text.c_str(), &index), self);
  // This test has to come before the list access: PySequence_GetItem counts a negative index from
  // the end, so -1 would return the last handle instead of None.
  if (index < 0) return py::none();
  return checked(PySequence_GetItem(list.ptr(), index));
}

}  // namespace

// Builds all five lists at once, with `vars` being None as the sign that none exists yet, so later
// calls return at once. With `empty` the counts stay zero and no count attribute is read.
// Otherwise the counts are read first, the handles made, the fields stored, and an update run at
// the end.
void setup_lists(PyObject* self, bool empty) {
  if (!get_field(self, ModelField::vars).is_none()) return;
  live_model(self);
  long counts[5] = {0, 0, 0, 0, 0};
  long total = 0;
  if (!empty) {
    // Stores each count and adds it to the total in one step: counts of 3, 2, 0, 1 and 0 give a
    // total of 6, which sizes the collection threshold.
    for (int i = 0; i < 5; ++i) total += counts[i] = count_of(self, kCountAttrs[i]);
  }
  // Lives until the function returns or throws, so the raised threshold also covers the update at
  // the end.
  CollectionThreshold threshold(total);
  py::object cmodel = get_field(self, ModelField::cmodel);
  // All five are made before any is stored: a failure leaves none behind.
  py::object lists[5];
  for (int i = 0; i < 5; ++i) {
    ElementKind k = kElementKinds[i];
    // Variables and linear constraints are numbered here; the other kinds
    // by the update below.
    bool numbered = k == ElementKind::Var || k == ElementKind::Constr;
    lists[i] = new_handle_list(k, cmodel.ptr(), counts[i], numbered);
  }
  for (int i = 0; i < 5; ++i) set_field(self, list_field(kElementKinds[i]), lists[i].ptr());
  // The live count covers the whole list, so renumber_tracked starts behind the last of these
  // handles and gives them no number. That is why variables and linear constraints had to receive
  // their positions when they were made.
  set_long_field(self, ModelField::livevars, counts[0]);
  set_field(self, ModelField::delvars, Py_False);
  set_long_field(self, ModelField::liveconstrs, counts[1]);
  set_field(self, ModelField::delconstrs, Py_False);
  // Gives the SOS, quadratic and general constraint handles their positions, which are still -1
  // here. It must follow the stores above, because the update works on the lists in the fields.
  // The call goes by method name, so an override in a subclass takes part.
  checked(PyObject_CallMethodNoArgs(self, RV_STR("update")));
}

namespace {

// PyObject_IsTrue gives -1 when the truth test itself fails; check raises that before the value is
// used.
RV_MEMBER(model_private_setup, "Model.__setup", "(self, empty=False)", nullptr) {
  int empty = PyObject_IsTrue(a.raw(1));
  check(empty);
  setup_lists(a.raw(0), empty == 1);
  return py::none();
}

// Indexes the whole list, including handles behind the live count that getVars leaves out.
RV_MEMBER(model_private_getVar, "Model.__getVar", "(self, j)", nullptr) {
  return list_entry(a.raw(0), ElementKind::Var, a.raw(1));
}

RV_MEMBER(model_private_getConstr, "Model.__getConstr", "(self, i)", nullptr) {
  return list_entry(a.raw(0), ElementKind::Constr, a.raw(1));
}

RV_MEMBER(model_private_getSOS, "Model.__getSOS", "(self, s)", nullptr) {
  return list_entry(a.raw(0), ElementKind::SOS, a.raw(1));
}

RV_MEMBER(model_private_getQConstr, "Model.__getQConstr", "(self, i)", nullptr) {
  return list_entry(a.raw(0), ElementKind::QConstr, a.raw(1));
}

RV_MEMBER(model_private_getGenConstr, "Model.__getGenConstr", "(self, i)", nullptr) {
  return list_entry(a.raw(0), ElementKind::GenConstr, a.raw(1));
}

// Ownership means that the object's `_cmodel` compares equal to the model's own. The comparison
// result is returned as it comes, and an object without that attribute raises AttributeError.
RV_MEMBER(model_internal_owns, "Model._owns", "(self, object)", nullptr) {
  py::object theirs = checked(PyObject_GetAttr(a.raw(1), RV_STR("_cmodel")));
  py::object mine = get_field(a.raw(0), ModelField::cmodel);
  return checked(PyObject_RichCompare(theirs.ptr(), mine.ptr(), Py_EQ));
}

// The library's integer answer is the result itself, not a status code, so it does not go through
// check_model_call.
RV_MEMBER(model_private_isAttrAvailable, "Model.__isAttrAvailable", "(self, attrname)", nullptr) {
  PMRmodel* model = live_model(a.raw(0));
  LibraryText name(a.raw(1));
  return checked(PyLong_FromLong(PMRisattravailable(model, name.c_str())));
}

// Variables marked for removal are still listed until the next update, since marking changes only
// the handle's position field and not the list.
RV_MEMBER(model_getVars, "Model.getVars", "(self)", kDoc_getVars) {
  return live_prefix(a.raw(0), ElementKind::Var, ModelField::livevars);
}

RV_MEMBER(model_getConstrs, "Model.getConstrs", "(self)", kDoc_getConstrs) {
  return live_prefix(a.raw(0), ElementKind::Constr, ModelField::liveconstrs);
}

RV_MEMBER(model_getJSONSolution, "Model.getJSONSolution", "(self)", kDoc_getJSONSolution) {
  PyObject* self = a.raw(0);
  PMRmodel* model = live_model(self);
  char* json = nullptr;
  check_model_call(PMRgetjsonsolution(model, &json), self);
  PyObject* text = PyUnicode_DecodeUTF8(json, static_cast<Py_ssize_t>(std::strlen(json)), "strict");
  // The decoded string is a copy, so the library's buffer can go now. The result is checked only
  // afterwards, so that the buffer is also freed when the text is not valid UTF-8.
  PMRfree(json);
  return checked(text);
}

// These three kinds keep no live count, so every handle is read to see whether its element is in
// the library yet.
RV_MEMBER(model_getSOSs, "Model.getSOSs", "(self)", kDoc_getSOSs) {
  return numbered_handles(a.raw(0), ElementKind::SOS);
}

RV_MEMBER(model_getQConstrs, "Model.getQConstrs", "(self)", kDoc_getQConstrs) {
  return numbered_handles(a.raw(0), ElementKind::QConstr);
}

RV_MEMBER(model_getGenConstrs, "Model.getGenConstrs", "(self)", kDoc_getGenConstrs) {
  return numbered_handles(a.raw(0), ElementKind::GenConstr);
}

RV_MEMBER(model_getVarByName, "Model.getVarByName", "(self, name)", kDoc_getVarByName) {
  return by_name(a.raw(0), ElementKind::Var, a.raw(1), PMRgetvarbyname);
}

RV_MEMBER(model_getConstrByName, "Model.getConstrByName", "(self, name)", kDoc_getConstrByName) {
  return by_name(a.raw(0), ElementKind::Constr, a.raw(1), PMRgetconstrbyname);
}

}  // namespace
}  // namespace rv
