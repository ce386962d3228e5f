// Attribute machinery shared by models, element handles and matrix handles:
// metadata, single values, prefetch and the library's error text. Library
// failures of these routines surface as AttributeError with the library's
// message; pending and removed elements as PelmoraError.
#include "elements/attrutil.h"

#include "core/extern.h"
#include "core/handles.h"
#include "elements/attr_values.h"
#include "elements/handle_kinds.h"

#include <climits>

namespace rv {

namespace {

// What the routines need to know of an owner object: element handles of
// the five classes are read from their fields, any other owner through its
// members (_typename, _typeenum, __cindex__).
struct Owner {
  // Borrowed: an Owner lives only within one call, during which the caller holds the object.
  PyObject* obj;
  int kind;  // exact handle kind, 0 for any other object
  bool is_model;
};

// Element handles are settled first by their exact type, without looking up the Model class. The
// isinstance test then lets subclasses of Model count as models. What is left, such as a matrix
// handle, has kind 0 and is_model false and is read through its members.
Owner owner_of(PyObject* obj) {
  int k = exact_handle_kind(obj);
  if (k) return {obj, k, false};
  py::object model_class = global("Model");
  int r = PyObject_IsInstance(obj, model_class.ptr());
  // PyObject_IsInstance returns -1 when the test itself fails, which must not be taken for "not a
  // model".
  check(r);
  return {obj, 0, r == 1};
}

py::object type_name(const Owner& o) {
  if (o.kind) return py::str(kind_name(static_cast<ElementKind>(o.kind)));
  return checked(PyObject_GetAttr(o.obj, RV_STR("_typename")));
}

// For an element handle the kind number itself is the answer. check_owner_kind compares it with
// the owner code from the library, so the ElementKind values have to agree with those codes.
long type_enum(const Owner& o) {
  if (o.kind) return o.kind;
  py::object v = checked(PyObject_GetAttr(o.obj, RV_STR("_typeenum")));
  long e = PyLong_AsLong(v.ptr());
  if (e == -1 && PyErr_Occurred()) throw PythonError{};
  return e;
}

AttrInfo query_info(const Owner& o, PMRmodel* model, PyObject* attrname, const char* name) {
  AttrInfo info{};
  // Any nonzero return is reported as an unknown attribute and its code is dropped. The type name
  // is worked out only on this failing road, since it may need a Python attribute lookup.
  if (PMRgetattrinfo(model, name, &info.type, &info.owner, &info.settable))
    raise_no_attribute(type_name(o).ptr(), attrname);
  return info;
}

// The element's index for the library; refuses pending and removed elements.
int element_index(const Owner& o) {
  long index;
  if (o.kind) {
    // A handle is decoded from its stored position, any other object is asked through __cindex__;
    // both give the same scale, where 0 and above is a usable index, -1 means pending and anything
    // lower means removed.
    index = decode_index(read_position(o.obj, static_cast<ElementKind>(o.kind)));
  } else {
    py::object v = checked(PyObject_CallMethodNoArgs(o.obj, RV_STR("__cindex__")));
    index = to_c_int(v.ptr());
  }
  if (index == -1) {
    py::object text = checked(
        PyUnicode_FromFormat("%S has not yet been added to the model", type_name(o).ptr()));
    throw PelmoraException(0, std::move(text));
  }
  if (index < -1) {
    py::object text =
        checked(PyUnicode_FromFormat("%S was removed from the model", type_name(o).ptr()));
    throw PelmoraException(0, std::move(text));
  }
  // Needed for decoded positions where long is wider than int; without it the cast below would cut
  // the value to another element's index.
  if (index > INT_MAX) raise(PyExc_OverflowError, "signed integer is greater than maximum");
  return static_cast<int>(index);
}

void check_owner_kind(const Owner& o, const AttrInfo& info, PyObject* attrname) {
  // An attribute that exists but belongs to another kind of element gives the same error as one
  // that does not exist.
  if (info.owner != type_enum(o)) raise_no_attribute(type_name(o).ptr(), attrname);
}

// There is no case for characters, so a character attribute on a model ends in
// raise_unhandled_type, unlike in read_element_value.
py::object read_model_value(PyObject* obj, PMRmodel* model, PyObject* attrname, const char* name,
                            int type) {
  switch (type) {
    case PMR_TYPE_INT: {
      int v = 0;
      if (PMRgetintattr(model, name, &v)) raise_attribute_failure(obj);
      return checked(PyLong_FromLong(v));
    }
    case PMR_TYPE_DOUBLE: {
      double v = 0.0;
      if (PMRgetdblattr(model, name, &v)) raise_attribute_failure(obj);
      // The reader is built after the library call has succeeded, so a failed read never looks up
      // the constants.
      return checked(PyFloat_FromDouble(DoubleReader().map(v)));
    }
    case PMR_TYPE_STRING: {
      const char* v = nullptr;
      if (PMRgetstrattr(model, name, &v)) raise_attribute_failure(obj);
      return text_value(v);
    }
    default:
      raise_unhandled_type(attrname);
  }
}

// The counterpart of read_model_value for one element. The index must have passed element_index,
// which rejects the negative marks before they can reach the library.
py::object read_element_value(PyObject* obj, PMRmodel* model, PyObject* attrname,
                              const char* name, int type, int index) {
  switch (type) {
    case PMR_TYPE_CHAR: {
      char v = 0;
      if (PMRgetcharattrelement(model, name, index, &v)) raise_attribute_failure(obj);
      return char_value(v);
    }
    case PMR_TYPE_INT: {
      int v = 0;
      if (PMRgetintattrelement(model, name, index, &v)) raise_attribute_failure(obj);
      return checked(PyLong_FromLong(v));
    }
    case PMR_TYPE_DOUBLE: {
      double v = 0.0;
      if (PMRgetdblattrelement(model, name, index, &v)) raise_attribute_failure(obj);
      return checked(PyFloat_FromDouble(DoubleReader().map(v)));
    }
    case PMR_TYPE_STRING: {
      const char* v = nullptr;
      if (PMRgetstrattrelement(model, name, index, &v)) raise_attribute_failure(obj);
      return text_value(v);
    }
    default:
      raise_unhandled_type(attrname);
  }
}

[[noreturn]] void raise_wrong_value(PyObject* attrname, const char* what) {
  raise_format(PyExc_AttributeError, "Attribute '%S' takes %s value", attrname, what);
}

// The value of a double attribute as sent: any object with a float
// conversion, infinities as +-PMR.INFINITY.
double double_to_send(PyObject* newval, PyObject* attrname) {
  double d;
  if (PyFloat_CheckExact(newval)) {
    d = PyFloat_AS_DOUBLE(newval);
  } else {
    d = PyFloat_AsDouble(newval);
    if (d == -1.0 && PyErr_Occurred()) {
      // Cleared before the new message is formatted, because that calls str() on the name, which
      // must not run with an error pending. Every conversion failure, an int too large for a
      // double included, thus becomes the same AttributeError.
      PyErr_Clear();
      raise_wrong_value(attrname, "double");
    }
  }
  // PMR.INFINITY is looked up only for an infinite value. Finite values and NaN go out as they
  // are.
  if (d == Py_HUGE_VAL) return pmr_double(RV_STR("INFINITY"));
  if (d == -Py_HUGE_VAL) return -pmr_double(RV_STR("INFINITY"));
  return d;
}

int int_to_send(PyObject* newval, PyObject* attrname) {
  // The value must be an int or a subclass, so True is accepted and 2.0 is refused, although a
  // float attribute does accept an int. The range is left to to_c_int.
  if (!PyLong_Check(newval)) raise_wrong_value(attrname, "integer");
  return to_c_int(newval);
}

void check_string(PyObject* newval, PyObject* attrname) {
  if (!PyUnicode_Check(newval)) raise_wrong_value(attrname, "string");
}

void write_model_value(PyObject* obj, PMRmodel* model, PyObject* attrname, const char* name,
                       int type, PyObject* newval) {
  int rc;
  switch (type) {
    case PMR_TYPE_INT:
      rc = PMRsetintattr(model, name, int_to_send(newval, attrname));
      break;
    case PMR_TYPE_DOUBLE:
      rc = PMRsetdblattr(model, name, double_to_send(newval, attrname));
      break;
    case PMR_TYPE_STRING: {
      check_string(newval, attrname);
      // Holds the converted text for as long as the library call needs the pointer.
      LibraryText text(newval);
      rc = PMRsetstrattr(model, name, text.c_str());
      break;
    }
    default:
      // Does not return, so rc has been set by one of the cases whenever the test below is
      // reached.
      raise_unhandled_type(attrname);
  }
  if (rc) raise_attribute_failure(obj);
}

void write_element_value(PyObject* obj, PMRmodel* model, PyObject* attrname, const char* name,
                         int type, int index, PyObject* newval) {
  int rc;
  switch (type) {
    case PMR_TYPE_CHAR: {
      if (!PyUnicode_Check(newval)) raise_wrong_value(attrname, "character");
      // An empty string has no first character to read. A longer one is accepted and only its
      // first character counts, so "abc" sends 'a'; the list routine's char_item refuses such a
      // string instead.
      if (PyUnicode_GET_LENGTH(newval) == 0) raise(PyExc_IndexError, "string index out of range");
      // One byte: the low eight bits of the first character's code.
      char c = static_cast<char>(PyUnicode_READ_CHAR(newval, 0) & 0xFF);
      rc = PMRsetcharattrelement(model, name, index, c);
      break;
    }
    case PMR_TYPE_INT:
      rc = PMRsetintattrelement(model, name, index, int_to_send(newval, attrname));
      break;
    case PMR_TYPE_DOUBLE:
      rc = PMRsetdblattrelement(model, name, index, double_to_send(newval, attrname));
      break;
    case PMR_TYPE_STRING: {
      check_string(newval, attrname);
      LibraryText text(newval);
      rc = PMRsetstrattrelement(model, name, index, text.c_str());
      break;
    }
    default:
      raise_unhandled_type(attrname);
  }
  if (rc) raise_attribute_failure(obj);
}

}  // namespace

// Takes the type name as a Python object, as type_name gives it; the overload below takes a C
// string. Both build the same message.
void raise_no_attribute(PyObject* type_name, PyObject* attrname) {
  raise_format(PyExc_AttributeError, "'pelmorapy.%S' object has no attribute '%S'", type_name,
               attrname);
}

void raise_no_attribute(const char* type_name, PyObject* attrname) {
  raise_format(PyExc_AttributeError, "'pelmorapy.%s' object has no attribute '%S'", type_name,
               attrname);
}

py::object attr_info_tuple(PyObject* obj, PyObject* attrname) {
  LibraryText name(attrname);
  // Built directly and not by owner_of, since query_info needs the owner only to name its type in
  // an error. For that is_model is not read, so false does no harm even when obj is a model.
  Owner o{obj, exact_handle_kind(obj), false};
  py::object cmodel = own_cmodel(obj);
  // The metadata query takes no model data: a null model is fine here.
  AttrInfo info = query_info(o, model_of_handle(cmodel.ptr()), attrname, name.c_str());
  return py::make_tuple(info.type, info.owner, info.settable);
}

// The order of the steps decides which error wins: a freed model comes before an unknown
// attribute, and a pending or removed element before an attribute of the wrong kind.
py::object attr_get(PyObject* obj, PyObject* attrname) {
  LibraryText name(attrname);
  Owner o = owner_of(obj);
  PMRmodel* model = owner_model(obj);
  AttrInfo info = query_info(o, model, attrname, name.c_str());
  if (o.is_model) return read_model_value(obj, model, attrname, name.c_str(), info.type);
  int index = element_index(o);
  check_owner_kind(o, info, attrname);
  return read_element_value(obj, model, attrname, name.c_str(), info.type, index);
}

// For callers that already know the object is a model: the isinstance test is skipped and is_model
// is set without a check. The owner kind of the attribute is not compared either.
py::object model_attr(PyObject* model_obj, PyObject* attrname) {
  PMRmodel* model = owner_model(model_obj);
  LibraryText name(attrname);
  Owner o{model_obj, 0, true};
  AttrInfo info = query_info(o, model, attrname, name.c_str());
  return read_model_value(model_obj, model, attrname, name.c_str(), info.type);
}

void attr_set(PyObject* obj, PyObject* attrname, PyObject* newval) {
  LibraryText name(attrname);
  Owner o = owner_of(obj);
  PMRmodel* model = owner_model(obj);
  AttrInfo info = query_info(o, model, attrname, name.c_str());
  if (o.is_model) {
    // Model.setAttr has tested the owner kind and the settable flag.
    write_model_value(obj, model, attrname, name.c_str(), info.type, newval);
    return;
  }
  // The same order of tests as in attr_get, with the settable flag last, so a read-only attribute
  // on a removed element is reported as a removed element.
  int index = element_index(o);
  check_owner_kind(o, info, attrname);
  if (!info.settable) raise_format(PyExc_AttributeError, "Attribute '%S' cannot be set", attrname);
  write_element_value(obj, model, attrname, name.c_str(), info.type, index, newval);
}

void attr_prefetch(PyObject* obj, PyObject* attrname) {
  LibraryText name(attrname);
  Owner o = owner_of(obj);
  PMRmodel* model = owner_model(obj);
  AttrInfo info = query_info(o, model, attrname, name.c_str());
  // An element's index state does not matter for a prefetch.
  if (!o.is_model) check_owner_kind(o, info, attrname);
  if (PMRprefetchattr(model, name.c_str())) raise_attribute_failure(obj);
}

// Tries the model slot, then a _cmodel attribute, then the _cenv of an environment, and takes the
// error text from the first one found. An object with none of them gives an empty string.
py::object error_message(PyObject* obj) {
  // Looked up without attribute sugar, so that this never asks the library
  // for an attribute.
  if (PyObject* cmodel = slot_cmodel(obj)) return library_text(PMRgetmerrormsg(model_of_handle(cmodel)));
  if (PyObject* cmodel = PyObject_GenericGetAttr(obj, RV_STR("_cmodel"))) {
    // PyObject_GenericGetAttr returns a new reference, so it is owned here and released once the
    // text has been copied.
    py::object owned = py::reinterpret_steal<py::object>(cmodel);
    return library_text(PMRgetmerrormsg(model_of_handle(cmodel)));
  }
  // Only a missing attribute leads on to the next source; any other error is thrown. The
  // AttributeError has to be cleared before the next lookup runs.
  if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PythonError{};
  PyErr_Clear();
  if (PyObject* cenv = PyObject_GenericGetAttr(obj, RV_STR("_cenv"))) {
    py::object owned = py::reinterpret_steal<py::object>(cenv);
    return library_text(PMRgeterrormsg(static_cast<PMRenv*>(handle_pointer(cenv))));
  }
  if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PythonError{};
  PyErr_Clear();
  return checked(PyUnicode_FromStringAndSize("", 0));
}

namespace {

RV_FUNCTION(fn_geterrormsg, "__geterrormsg", CallForm::One, "(obj)", nullptr) {
  return error_message(a.raw(0));
}

RV_FUNCTION(fn_getattrinfo, "__getattrinfo", CallForm::Args, "(obj, attrname)", nullptr) {
  return attr_info_tuple(a.raw(0), a.raw(1));
}

RV_FUNCTION(fn_getattr, "__getattr", CallForm::Args, "(obj, attrname)", nullptr) {
  return attr_get(a.raw(0), a.raw(1));
}

RV_FUNCTION(fn_setattr, "__setattr", CallForm::Args, "(obj, attrname, newval)", nullptr) {
  // A failure leaves attr_set as an exception, so None is returned only when the library has
  // accepted the value.
  attr_set(a.raw(0), a.raw(1), a.raw(2));
  return py::none();
}

RV_FUNCTION(fn_prefetchattr, "__prefetchattr", CallForm::Args, "(obj, attrname)", nullptr) {
  attr_prefetch(a.raw(0), a.raw(1));
  return py::none();
}

}  // namespace
}  // namespace rv
