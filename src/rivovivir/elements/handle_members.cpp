/*
 * Gives the handle classes their shared behaviour: fields kept on the instance, and library
 * attributes reached by plain attribute syntax. Assigned names that begin with an underscore stay
 * on the instance, in slots or in its dictionary; other names go to the library. An instance of
 * the exact class takes the direct route through attr_get and attr_set, while a subclass is sent
 * through Python-level lookup so that its overrides count. Whatever needs the dictionary itself
 * calls instance_dict, which ends slot form for good.
 */
#include "elements/handle_members.h"

#include "elements/attr_values.h"
#include "elements/attrutil.h"
#include "elements/handle_layout.h"

namespace rv {

namespace {

// The instance dictionary itself (made on first need, holding the fields
// of a handle that kept them in slots). New reference.
py::object instance_dict(PyObject* self) {
  // Must come first: the generic getter knows nothing of the slots and would return a dictionary
  // without the two fields.
  materialise(self);
  return checked(PyObject_GenericGetDict(self, nullptr));
}

// False for subclasses, whose own getAttr or setAttr must not be skipped.
bool is_exact(PyObject* self, ElementKind k) {
  return reinterpret_cast<PyObject*>(Py_TYPE(self)) == handle_class(k);
}

}  // namespace

bool name_starts_with_underscore(PyObject* name) {
  if (PyUnicode_Check(name)) {
    if (PyUnicode_GET_LENGTH(name) == 0) raise(PyExc_IndexError, "string index out of range");
    return PyUnicode_READ_CHAR(name, 0) == '_';
  }
  // Any other object is asked for its item 0, as name[0] would be: the list ["_"] passes, the
  // tuple ("_x",) does not, and an int raises TypeError.
  py::object zero = checked(PyLong_FromLong(0));
  py::object first = checked(PyObject_GetItem(name, zero.ptr()));
  int r = PyObject_RichCompareBool(first.ptr(), RV_STR("_"), Py_EQ);
  check(r);
  return r == 1;
}

namespace {

void add_all(PyObject* set, PyObject* iterable) {
  py::object iter = checked(PyObject_GetIter(iterable));
  while (PyObject* item = PyIter_Next(iter.ptr())) {
    py::object owned = py::reinterpret_steal<py::object>(item);
    check(PySet_Add(set, item));
  }
  // PyIter_Next returns null both at the end and on failure; only the error indicator tells them
  // apart.
  if (PyErr_Occurred()) throw PythonError{};
}

}  // namespace

py::object handle_init(PyObject* self, ElementKind k, PyObject* cmodel, PyObject* position) {
  // An instance made by calling the class has an empty model slot, so handle_setattr puts both
  // fields into its dictionary.
  check(PyObject_SetAttr(self, RV_STR("_cmodel"), cmodel));
  check(PyObject_SetAttr(self, position_field(k), position));
  return py::none();
}

py::object dir_listing(PyObject* self, PyObject* library_names) {
  py::object names = checked(PySet_New(nullptr));
  py::object class_names = checked(PyObject_Dir(reinterpret_cast<PyObject*>(Py_TYPE(self))));
  add_all(names.ptr(), class_names.ptr());
  py::object dict = instance_dict(self);
  add_all(names.ptr(), dict.ptr());
  add_all(names.ptr(), library_names);
  py::object sorted = checked(PySequence_List(names.ptr()));
  check(PyList_Sort(sorted.ptr()));
  return sorted;
}

py::object handle_dir(PyObject* self, ElementKind k) {
  py::object cmodel = checked(PyObject_GetAttr(self, RV_STR("_cmodel")));
  py::object kind = checked(PyLong_FromLong(static_cast<long>(k)));
  py::object attrs = attr_names(cmodel.ptr(), kind.ptr());
  return dir_listing(self, attrs.ptr());
}

py::object handle_cindex(PyObject* self, ElementKind k) {
  return checked(PyLong_FromLong(decode_index(read_position(self, k))));
}

py::object handle_getattr(PyObject* self, ElementKind k, PyObject* name) {
  // Special names are never attributes of the library: copy, pickle and
  // numpy probe them, and must see a plain AttributeError at once.
  if (is_dunder(name)) raise_no_attribute(kind_name(k), name);
  if (is_exact(self, k)) return attr_get(self, name);
  return checked(PyObject_CallMethodOneArg(self, RV_STR("getAttr"), name));
}

void handle_setattr(PyObject* self, ElementKind k, PyObject* name, PyObject* value) {
  if (name_starts_with_underscore(name)) {
    note_position_change();
    // A position of 7 is stored in place; a position of 7.5 or a new name such as _tag does not
    // suit a slot, so both fields first move to the dictionary and the value is stored there.
    if (store_slot_field(self, k, name, value)) return;
    // Straight into the instance dictionary, past any class property.
    py::object dict = instance_dict(self);
    check(PyDict_SetItem(dict.ptr(), name, value));
    return;
  }
  if (is_exact(self, k)) {
    attr_set(self, name, value);
    return;
  }
  checked(PyObject_CallMethodObjArgs(self, RV_STR("setAttr"), name, value, nullptr));
}

py::object handle_attr(PyObject* self, ElementKind k, PyObject* name) {
  if (is_exact(self, k)) return attr_get(self, name);
  return checked(PyObject_GetAttr(self, name));
}

py::object handle_same_as(PyObject* self, ElementKind k, PyObject* other) {
  py::object cls = global(kind_name(k));
  int r = PyObject_IsInstance(other, cls.ptr());
  check(r);
  if (!r) return py::bool_(false);
  PyObject *my_model, *their_model;
  long my_position, their_position;
  // Spares both handles their dictionaries. If either is in dictionary form, the other is moved
  // there too, and an extra field such as _tag on one side makes them unequal.
  if (slot_fields(self, k, &my_model, &my_position) &&
      slot_fields(other, k, &their_model, &their_position)) {
    // Two dictionaries of the same two fields: capsules compare by identity.
    return py::bool_(my_model == their_model && my_position == their_position);
  }
  py::object mine = instance_dict(self);
  py::object theirs = instance_dict(other);
  r = PyObject_RichCompareBool(mine.ptr(), theirs.ptr(), Py_EQ);
  check(r);
  return py::bool_(r == 1);
}

long element_count(PyObject* self, const char* count_attr, bool must_read) {
  py::object cmodel = own_cmodel(self);
  PMRmodel* model = model_of_handle(cmodel.ptr());
  int count = 0;
  // Unless told otherwise, a failed read leaves the count at 0.
  if (model && PMRgetintattr(model, count_attr, &count) != 0 && must_read) raise_attribute_failure(self);
  return count;
}

// With a count of 5, position 4 is in the model and 5 still waits; -2 and below give false without
// reading the count. A count left at 0 makes every numbered position wait.
bool awaiting_update(PyObject* self, long stored, const char* count_attr, bool must_read) {
  if (stored == -1) return true;
  // Only a numbered position can reach the count.
  return stored >= 0 && stored >= element_count(self, count_attr, must_read);
}

// Also used while reporting a failure, so a position that cannot be read yields the bare head
// instead of a second error.
std::string handle_text_head(PyObject* self, ElementKind k) {
  std::string head = std::string("pelmora.") + kind_name(k);
  py::object text = text_or(
      [&] {
        long index = decode_index(read_position(self, k));
        return py::str(index >= 0 ? head + " index " + std::to_string(index) : head);
      },
      [&](const py::object&) { return py::str(head); });
  return text.cast<std::string>();
}

py::object index_text_form(PyObject* self, ElementKind k) {
  return handle_text_form(self, k, [&] {
    const char* kind = kind_name(k);
    long s = read_position(self, k);
    if (s == -1) return checked(PyUnicode_FromFormat("<pelmora.%s *Awaiting Model Update*>", kind));
    if (s == -2) return checked(PyUnicode_FromFormat("<pelmora.%s *Removed*>", kind));
    // A removed element keeps its number i as -i - 3, which leaves -1 and -2 free for the two
    // states above: -7 shows as 4, and -3 as 0.
    if (s < -2) return checked(PyUnicode_FromFormat("<pelmora.%s %ld (Removed)>", kind, -s - 3));
    return checked(PyUnicode_FromFormat("<pelmora.%s %ld>", kind, s));
  });
}

}  // namespace rv
