// Model: solver attributes read, written and prefetched by name, for the
// model itself or for many of its elements in one library call. The
// caller's objects (a list or other iterable of handles, a dict of
// handles) are checked for kind and ownership and turned into one index
// array in C++; the values are shaped like the argument.
#include "containers/tupledict_core.h"
#include "core/extern.h"
#include "elements/attrutil.h"
#include "elements/handle_kinds.h"
#include "expr/expr_support.h"
#include "model/building/build_support.h"
#include "model/fields.h"
#include "module/registry.h"

#include <climits>
#include <vector>

namespace rv {

namespace {

const char* const kDoc_getAttr =
    "\n"
    "    ROUTINE:\n"
    "      getAttr(attrname, objs)\n"
    "\n"
    "    PURPOSE:\n"
    "      Query the value of an attribute of the model, or of its variables or\n"
    "      constraints.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      attrname (string): Name of the attribute\n"
    "      objs (list or dict, optional): The variables or constraints to query.\n"
    "        Without it, a model attribute gives its single value and an element\n"
    "        attribute gives the values for all elements of that kind\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The value of a model attribute; a list of values for a list of\n"
    "      elements (in the same order); a tupledict with the same keys for a\n"
    "      dict of elements.\n"
    "\n"
    "    EXAMPLE:\n"
    "      x = model.addVars(3, name=\"x\")\n"
    "      print(model.getAttr(\"NumVars\"))\n"
    "      print(model.getAttr(PMR.Attr.ObjVal))\n"
    "      xvals = model.getAttr(\"X\", model.getVars())\n"
    "      xdict = model.getAttr(\"X\", x)\n"
    "    ";

const char* const kDoc_setAttr =
    "\n"
    "    ROUTINE:\n"
    "      setAttr(attrname, arg1, arg2)\n"
    "\n"
    "    PURPOSE:\n"
    "      Change the value of an attribute of the model, or of some of its\n"
    "      variables or constraints.  Called with two arguments, it sets a model\n"
    "      attribute; with three, an attribute of the given elements.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      attrname (string): Name of the attribute\n"
    "      arg1: The new value of a model attribute; or the elements to change\n"
    "        (one element, a list, or a dict of elements)\n"
    "      arg2 (optional): The new values of the elements: one value for all,\n"
    "        a list as long as arg1, or, for a dict of elements, a dict with the\n"
    "        same keys\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.setAttr(\"ModelSense\", PMR.MAXIMIZE)\n"
    "      model.setAttr(\"LB\", model.getVars(), [0.0, 1.0, 2.0])\n"
    "      model.setAttr(\"UB\", [x, y], 10.0)\n"
    "      model.setAttr(PMR.Attr.VarName, x, \"x0\")\n"
    "    ";

// The library's description of an attribute, asked in the model's name:
// AttributeError "'pelmorapy.Model' object has no attribute '<name>'" for
// a name the library does not know.
AttrInfo model_attr_info(PMRmodel* model, PyObject* attrname) {
  LibraryText name(attrname);
  AttrInfo info{};
  if (PMRgetattrinfo(model, name.c_str(), &info.type, &info.owner, &info.settable))
    raise_no_attribute("Model", attrname);
  return info;
}

bool is_element_kind(int kind) { return kind >= 1 && kind <= 5; }

// The model's method that lists every element of a kind.
PyObject* listing_method(int kind) {
  switch (kind) {
    case 1:
      return RV_STR("getVars");
    case 2:
      return RV_STR("getConstrs");
    case 3:
      return RV_STR("getSOSs");
    case 4:
      return RV_STR("getQConstrs");
    default:
      return RV_STR("getGenConstrs");
  }
}

const char* not_in_model_text(int kind) {
  switch (kind) {
    case 1:
      return "Variable not in model";
    case 3:
      return "SOS not in model";
    case 5:
      return "general constraint not in model";
    default:
      return "Constraint not in model";
  }
}

[[noreturn]] void raise_attr_error(const char* format, PyObject* attrname) {
  raise_format(PyExc_AttributeError, format, attrname);
}

// A one-shot iterator (a generator, map, zip ...) is read into a list
// once, so that the passes below do not exhaust it; any other object is
// returned as it is.
py::object reusable(PyObject* objs) {
  if (PyIter_Check(objs)) return checked(PySequence_List(objs));
  return borrowed(objs);
}

// The kind that a handle reports (_typeenum), and whether it equals `kind`.
bool kind_matches(PyObject* handle, int kind) {
  if (int k = exact_handle_kind(handle)) return k == kind;
  py::object reported = checked(PyObject_GetAttr(handle, RV_STR("_typeenum")));
  py::object expected = checked(PyLong_FromLong(kind));
  int differs = PyObject_RichCompareBool(reported.ptr(), expected.ptr(), Py_NE);
  check(differs);
  return differs == 0;
}

// The first handle of the wrong kind, or null. Borrowed.
PyObject* first_of_wrong_kind(PyObject* seq, int kind) {
  PyObject** items = seq_items(seq);
  for (Py_ssize_t i = 0, n = seq_size(seq); i < n; ++i) {
    if (!kind_matches(items[i], kind)) return items[i];
  }
  return nullptr;
}

// Whether `objs` is a list or tuple of handles of exactly the module's own
// class for `kind`.
bool all_exact_handles(PyObject* objs, int kind) {
  if (!is_element_kind(kind)) return false;
  if (!PyList_CheckExact(objs) && !PyTuple_CheckExact(objs)) return false;
  PyObject* exact = handle_class(static_cast<ElementKind>(kind));
  PyObject** items = seq_items(objs);
  for (Py_ssize_t i = 0, n = seq_size(objs); i < n; ++i) {
    if (reinterpret_cast<PyObject*>(Py_TYPE(items[i])) != exact) return false;
  }
  return true;
}

// The failure of a single write of the attribute on `handle`, which is of
// another kind than the attribute, without writing anything: a pending or
// removed handle says so, any other one has no such attribute.
[[noreturn]] void refuse_wrong_kind(PyObject* handle, PyObject* attrname) {
  py::object type_name = checked(PyObject_GetAttr(handle, RV_STR("_typename")));
  py::object index = checked(PyObject_CallMethodNoArgs(handle, RV_STR("__cindex__")));
  long i = PyLong_AsLong(index.ptr());
  if (i == -1 && PyErr_Occurred()) throw PythonError{};
  if (i == -1)
    throw PelmoraException(
        0, checked(PyUnicode_FromFormat("%S has not yet been added to the model", type_name.ptr())));
  if (i < -1)
    throw PelmoraException(
        0, checked(PyUnicode_FromFormat("%S was removed from the model", type_name.ptr())));
  raise_no_attribute(type_name.ptr(), attrname);
}

// The number of elements of `kind` in the committed model.
Py_ssize_t committed_count(PyObject* model, int kind) {
  static const char* const counts[6] = {nullptr,  "NumVars",     "NumConstrs",
                                        "NumSOS", "NumQConstrs", "NumGenConstrs"};
  int value = 0;
  if (PMRgetintattr(live_model(model), counts[kind], &value)) return -1;
  return value;
}

// The library indices of the handles of `seq`, in order. A handle of
// another model (a disposed model's included) is refused with the
// not-in-model error of its kind: its index means another element here.
std::vector<int> handle_indices(PyObject* model, PyObject* seq, int kind) {
  py::object cmodel = get_field(model, ModelField::cmodel);
  Py_ssize_t n = seq_size(seq);
  std::vector<int> indices;
  indices.reserve(static_cast<size_t>(n));
  // A model attribute has no elements: whatever the objects report goes to
  // the library, which refuses the list.
  bool elements = is_element_kind(kind);
  ElementKind k = static_cast<ElementKind>(kind);
  PyObject* exact = elements ? handle_class(k) : nullptr;
  // The model's own handle list, when built: a handle found there at its
  // own index belongs to this model without reading its model field.
  py::object own = elements ? get_field(model, list_field(k)) : py::none();
  PyObject* own_list = PyList_CheckExact(own.ptr()) ? own.ptr() : nullptr;
  // While the list holds exactly the committed elements (nothing added
  // since the last update), the handle at position p has index p: pending
  // removals still read their old index.
  Py_ssize_t settled = own_list && PyList_GET_SIZE(own_list) == committed_count(model, kind)
                           ? PyList_GET_SIZE(own_list)
                           : 0;
  for (Py_ssize_t i = 0; i < n; ++i) {
    if (i < settled && seq_items(seq)[i] == PyList_GET_ITEM(own_list, i)) {
      indices.push_back(static_cast<int>(i));
      continue;
    }
    // Held: a subclass's members may run user code that changes `seq`.
    py::object handle = borrowed(seq_items(seq)[i]);
    long index;
    if (!elements) {
      index = reported_index(handle.ptr());
    } else if (reinterpret_cast<PyObject*>(Py_TYPE(handle.ptr())) == exact) {
      // The module's own handle class: its fields are plain instance
      // attributes, read without going through attribute sugar.
      index = decode_index(read_position(handle.ptr(), k));
      bool listed = own_list && index >= 0 && index < PyList_GET_SIZE(own_list) &&
                    PyList_GET_ITEM(own_list, index) == handle.ptr();
      if (!listed) {
        py::object theirs = own_cmodel(handle.ptr());
        if (theirs.ptr() != cmodel.ptr() && !same_model(handle.ptr(), cmodel.ptr()))
          raise_not_in_model(not_in_model_text(kind));
      }
    } else {
      if (!same_model(handle.ptr(), cmodel.ptr())) raise_not_in_model(not_in_model_text(kind));
      index = element_index(handle.ptr(), static_cast<ElementKind>(kind));
    }
    if (index < INT_MIN || index > INT_MAX) raise(PyExc_OverflowError, "element index out of range");
    indices.push_back(static_cast<int>(index));
  }
  return indices;
}

// The values of one attribute for the handles of `seq` (a list or tuple),
// one library call. A handle of the wrong kind fails as a single read of
// it does.
py::object read_for_handles(PyObject* self, PyObject* attrname, const AttrInfo& info,
                            PyObject* seq) {
  if (PyObject* wrong = first_of_wrong_kind(seq, info.owner)) {
    py::object held = borrowed(wrong);
    attr_get(held.ptr(), attrname);
  }
  std::vector<int> indices = handle_indices(self, seq, info.owner);
  return attr_get_list(self, attrname, info.type, indices);
}

// keys() and values() of a dictionary, as two parallel sequences.
struct DictItems {
  py::object keys, values;
};

DictItems dict_items(PyObject* d) {
  py::object keys = as_sequence(call_method(d, RV_STR("keys")).ptr());
  py::object values = as_sequence(call_method(d, RV_STR("values")).ptr());
  return {std::move(keys), std::move(values)};
}

py::object get_attr(PyObject* self, PyObject* attrname, PyObject* objs_arg) {
  PMRmodel* model = live_model(self);
  AttrInfo info = model_attr_info(model, attrname);
  py::object objs = borrowed(objs_arg);
  if (objs.is_none() && is_element_kind(info.owner))
    objs = call_method(self, listing_method(info.owner));
  if (objs.is_none()) return attr_get(self, attrname);
  if (PyDict_Check(objs.ptr())) {
    DictItems items = dict_items(objs.ptr());
    if (seq_size(items.keys.ptr()) != seq_size(items.values.ptr()))
      raise(PyExc_RuntimeError, "dictionary changed size during iteration");
    py::object values = read_for_handles(self, attrname, info, items.values.ptr());
    py::object pairs = checked(PyDict_New());
    for (Py_ssize_t i = 0, n = seq_size(items.keys.ptr()); i < n; ++i)
      check(PyDict_SetItem(pairs.ptr(), seq_items(items.keys.ptr())[i],
                           PyList_GET_ITEM(values.ptr(), i)));
    return checked(PyObject_CallOneArg(td::tupledict_class().ptr(), pairs.ptr()));
  }
  objs = reusable(objs.ptr());
  if (!is_iterable(objs.ptr())) throw PelmoraException(-1, "Unrecognized argument to getAttr");
  // A list of the module's own handles is read in place: reading them runs
  // no user code that could change it. Anything else is copied first.
  py::object seq = all_exact_handles(objs.ptr(), info.owner) ? objs : as_sequence(objs.ptr());
  return read_for_handles(self, attrname, info, seq.ptr());
}

// The three-argument form: the handles and one value per handle.
struct ElementWrite {
  py::object handles;  // list or tuple
  py::object values;   // sequence read by position, one entry per handle
};

bool is_single_value(PyObject* v) { return PyUnicode_Check(v) || is_scalar(v); }

// `n` references to one value.
py::object repeated(PyObject* value, Py_ssize_t n) {
  py::object list = checked(PyList_New(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    Py_INCREF(value);
    PyList_SET_ITEM(list.ptr(), i, value);
  }
  return list;
}

// arg1 a dictionary of handles: the handles in the order of arg1.keys(),
// and for each key one value, or arg2[key].
ElementWrite dict_write(PyObject* arg1, PyObject* arg2, PyObject* attrname) {
  py::object keys = as_sequence(call_method(arg1, RV_STR("keys")).ptr());
  Py_ssize_t n = seq_size(keys.ptr());
  py::object handles = checked(PyList_New(n));
  for (Py_ssize_t i = 0; i < n; ++i)
    PyList_SET_ITEM(handles.ptr(), i, checked(PyObject_GetItem(arg1, seq_items(keys.ptr())[i])).release().ptr());
  if (is_single_value(arg2)) return {handles, repeated(arg2, n)};
  if (!PyDict_Check(arg2) && !is_iterable(arg2))
    raise_attr_error("Attribute '%S' argument types do not match", attrname);
  py::object values = checked(PyList_New(n));
  for (Py_ssize_t i = 0; i < n; ++i)
    PyList_SET_ITEM(values.ptr(), i, checked(PyObject_GetItem(arg2, seq_items(keys.ptr())[i])).release().ptr());
  return {handles, values};
}

// arg1 one handle or a sequence of handles; arg2 one value or a sequence
// of as many values.
ElementWrite sequence_write(PyObject* arg1_in, PyObject* arg2_in, PyObject* attrname) {
  py::object arg1 = reusable(arg1_in);
  py::object handles;
  Py_ssize_t n = PyObject_Length(arg1.ptr());
  if (n < 0) {
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw PythonError{};
    // A single handle has no length.
    PyErr_Clear();
    handles = checked(PyTuple_Pack(1, arg1.ptr()));
    n = 1;
  } else {
    handles = as_sequence(arg1.ptr());
    // The handles are read by position: the first n count.
    if (seq_size(handles.ptr()) < n) raise(PyExc_IndexError, "list index out of range");
    if (seq_size(handles.ptr()) > n) handles = checked(PySequence_GetSlice(handles.ptr(), 0, n));
  }
  if (is_single_value(arg2_in)) return {handles, repeated(arg2_in, n)};
  py::object values = reusable(arg2_in);
  Py_ssize_t m = PyObject_Length(values.ptr());
  if (m < 0) throw PythonError{};
  if (m != n) raise_attr_error("Attribute '%S' inconsistent lengths of both arguments", attrname);
  return {handles, values};
}

void set_attr(PyObject* self, PyObject* attrname, PyObject* arg1, PyObject* arg2) {
  PMRmodel* model = live_model(self);
  AttrInfo info = model_attr_info(model, attrname);
  if (info.type < 0) raise_attr_error("No attribute named '%S'", attrname);
  if (arg2 == Py_None && info.owner != 0)
    raise_attr_error("Attribute '%S' is not a Model attribute", attrname);
  if (!info.settable) raise_attr_error("Attribute '%S' cannot be set", attrname);
  if (arg2 == Py_None) {
    attr_set(self, attrname, arg1);
    return;
  }
  ElementWrite w = PyDict_Check(arg1) ? dict_write(arg1, arg2, attrname)
                                      : sequence_write(arg1, arg2, attrname);
  if (PyObject* wrong = first_of_wrong_kind(w.handles.ptr(), info.owner)) {
    py::object held = borrowed(wrong);
    refuse_wrong_kind(held.ptr(), attrname);
  }
  std::vector<int> indices = handle_indices(self, w.handles.ptr(), info.owner);
  attr_set_list(self, attrname, info.type, indices, w.values.ptr());
}

RV_MEMBER(model_getAttr, "Model.getAttr", "(self, attrname, objs=None)", kDoc_getAttr) {
  return get_attr(a.raw(0), a.raw(1), a.raw(2));
}

RV_MEMBER(model_setAttr, "Model.setAttr", "(self, attrname, arg1, arg2=None)", kDoc_setAttr) {
  set_attr(a.raw(0), a.raw(1), a.raw(2), a.raw(3));
  return py::none();
}

RV_MEMBER(model_prefetchAttr, "Model.prefetchAttr", "(self, attrname)", nullptr) {
  live_model(a.raw(0));
  attr_prefetch(a.raw(0), a.raw(1));
  return py::none();
}

}  // namespace
}  // namespace rv
