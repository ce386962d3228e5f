// The attribute machinery as the rest of the module calls it: the bodies
// of the module functions __getattrinfo, __getattr, __setattr,
// __prefetchattr, __gettypedattrlist, __settypedattrlist, __geterrormsg and
// __attrlist. Owners are Model objects, element handles and matrix handles.
#pragma once

#include "module/api.h"

#include <vector>

namespace rv {

// The library's description of an attribute.
struct AttrInfo {
  int type;      // 0 char, 1 int, 2 double, 3 string
  int owner;     // 0 model, 1 variables, ... 5 general constraints
  int settable;  // nonzero when writable
};

// __getattrinfo: (attrtype, attrsize, settable) as a tuple of ints.
py::object attr_info_tuple(PyObject* obj, PyObject* attrname);

// __getattr: one attribute value of a Model or of one element.
py::object attr_get(PyObject* obj, PyObject* attrname);

// A model attribute of a Model: what getAttr(name) gives for an attribute
// of owner kind 0, PelmoraError(0, "Model has already been freed") on a
// disposed model.
py::object model_attr(PyObject* model, PyObject* attrname);

// __setattr: writes one attribute value of a Model or of one element.
void attr_set(PyObject* obj, PyObject* attrname, PyObject* newval);

// __prefetchattr.
void attr_prefetch(PyObject* obj, PyObject* attrname);

// __gettypedattrlist / __settypedattrlist: one attribute for many elements
// in one library call; the data type comes from the caller.
py::object attr_get_list(PyObject* obj, PyObject* attrname, PyObject* attrtype,
                         PyObject* indices);
void attr_set_list(PyObject* obj, PyObject* attrname, PyObject* attrtype, PyObject* indices,
                   PyObject* values);
// The same with the data type and the indices already in C++ form, for
// callers that collect the indices from handles themselves.
py::object attr_get_list(PyObject* obj, PyObject* attrname, int type, const std::vector<int>& indices);
void attr_set_list(PyObject* obj, PyObject* attrname, int type, const std::vector<int>& indices,
                   PyObject* values);

// __geterrormsg: the library's last error text for the model or
// environment behind `obj`; "" for an object with neither.
py::object error_message(PyObject* obj);

// __attrlist: names of the attributes of one owner kind, in library order.
py::object attr_names(PyObject* cmodel, PyObject* kind);

// AttributeError "'pelmorapy.<typename>' object has no attribute '<name>'".
[[noreturn]] void raise_no_attribute(PyObject* type_name, PyObject* attrname);
[[noreturn]] void raise_no_attribute(const char* type_name, PyObject* attrname);

}  // namespace rv
