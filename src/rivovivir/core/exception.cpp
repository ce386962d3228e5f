// PelmoraError: the module's exception class. Its message is either the
// text given or the library's last error message of the owner object.
#include "core/owner_message.h"
#include "core/text_form.h"
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

const ClassDef kPelmoraErrorClass{
    "PelmoraError",
    nullptr,
    {"Exception"},
    "Pelmora exception class",
    {
        {Binding::Method, "_get_message"},
        {Binding::Method, "_set_message"},
        {Binding::PropertyGetSet, "message", "_get_message,_set_message"},
        {Binding::Method, "__init__"},
        {Binding::Method, "__str__"},
    },
};
const ClassRegistration kRegistration(kPelmoraErrorClass);

RV_MEMBER(pelmoraerror_internal_get_message, "PelmoraError._get_message", "(self)", nullptr) {
  return checked(PyObject_GetAttr(a.raw(0), RV_STR("_message")));
}

RV_MEMBER(pelmoraerror_internal_set_message, "PelmoraError._set_message", "(self, message)",
          nullptr) {
  check(PyObject_SetAttr(a.raw(0), RV_STR("_message"), a.raw(1)));
  return py::none();
}

// The base initialiser is not called: args stays the two arguments as given.
RV_MEMBER(pelmoraerror_dunder_init, "PelmoraError.__init__", "(self, errno, argument)",
          nullptr) {
  PyObject* self = a.raw(0);
  PyObject* argument = a.raw(2);
  check(PyObject_SetAttr(self, RV_STR("errno"), a.raw(1)));
  if (PyUnicode_Check(argument)) {
    check(PyObject_SetAttr(self, RV_STR("message"), argument));
    return py::none();
  }
  py::object message = owner_message(argument);
  if (!message.is_none()) check(PyObject_SetAttr(self, RV_STR("message"), message.ptr()));
  return py::none();
}

// The message; where there is none (an error made with an owner that gives
// none, or whose message was removed) or it is no text, what the base class
// makes of the arguments, and at last the class's name: printing an error
// never fails.
RV_MEMBER(pelmoraerror_dunder_str, "PelmoraError.__str__", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  auto message = [&] {
    py::object m = checked(PyObject_GetAttr(self, RV_STR("message")));
    return PyUnicode_Check(m.ptr()) ? m : checked(PyObject_Str(m.ptr()));
  };
  auto arguments = [&] {
    return checked(reinterpret_cast<PyTypeObject*>(PyExc_BaseException)->tp_str(self));
  };
  auto class_name = [&](const py::object&) { return py::str(Py_TYPE(self)->tp_name); };
  return text_or(message, [&](const py::object&) { return text_or(arguments, class_name); });
}

}  // namespace
}  // namespace rv
