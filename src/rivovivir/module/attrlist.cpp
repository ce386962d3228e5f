// __attrlist: the names of the library's attributes of one owner kind, for
// the dir() listings of models, element handles and matrix handles.
#include "core/extern.h"
#include "elements/attrutil.h"
#include "elements/handle_kinds.h"

namespace rv {

py::object attr_names(PyObject* cmodel, PyObject* kind) {
  // The name queries take no model data, so a detached handle (None) lists
  // the names as well.
  PMRmodel* model = model_of_handle(cmodel);
  int count = PMRgetnumattributes(model);
  py::object names = checked(PyList_New(0));
  for (int i = 0; i < count; ++i) {
    const char* name = nullptr;
    int owner = -1;
    // An index the library cannot name or describe is left out.
    if (PMRgetattrname(model, i, &name) || !name) continue;
    if (PMRgetattrinfo(model, name, nullptr, &owner, nullptr)) continue;
    py::object owner_code = checked(PyLong_FromLong(owner));
    int same = PyObject_RichCompareBool(owner_code.ptr(), kind, Py_EQ);
    check(same);
    if (!same) continue;
    py::object text = library_text(name);
    check(PyList_Append(names.ptr(), text.ptr()));
  }
  return names;
}

namespace {

RV_FUNCTION(fn_attrlist, "__attrlist", CallForm::Args, "(cmodel, type)", nullptr) {
  return attr_names(a.raw(0), a.raw(1));
}

}  // namespace
}  // namespace rv
