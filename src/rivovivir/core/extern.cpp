// Text conversion at the library boundary: text goes to the library as
// UTF-8 bytes and comes back decoded; bytes pass unchanged.
#include "module/api.h"

namespace rv {
namespace {

RV_FUNCTION(fn_stringtobytes, "__stringtobytes", CallForm::One, "(string_in)", nullptr) {
  PyObject* in = a.raw(0);
  if (PyBytes_Check(in)) return py::reinterpret_borrow<py::object>(in);
  py::object encode = checked(PyObject_GetAttr(in, RV_STR("encode")));
  return checked(PyObject_CallOneArg(encode.ptr(), RV_STR("UTF-8")));
}

RV_FUNCTION(fn_bytestostring, "__bytestostring", CallForm::One, "(bytes_in)", nullptr) {
  PyObject* in = a.raw(0);
  if (!PyBytes_Check(in)) return py::reinterpret_borrow<py::object>(in);
  return checked(PyUnicode_DecodeUTF8(PyBytes_AS_STRING(in), PyBytes_GET_SIZE(in), "strict"));
}

}  // namespace
}  // namespace rv
