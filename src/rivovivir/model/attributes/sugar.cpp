// Model: text form, dir() listing and attribute sugar (a solver attribute
// of the model reads and writes like a Python attribute).
#include "core/text_form.h"
#include "elements/attrutil.h"
#include "elements/handle_members.h"
#include "model/fields.h"
#include "module/registry.h"

namespace rv {

namespace {

// Gives a Python model its printed form, its dir() listing and attribute access that passes on to
// the solver. Reads arrive at __getattr__ only after Python's normal lookup has failed, and go on
// to getAttr. Writes come to __setattr__ first, where a leading underscore separates ordinary
// Python attributes from those sent to setAttr. model_text assembles the repr from solver
// attributes and the change list of Params.
RV_MEMBER(model_internal_typename, "Model._typename", "(self)", nullptr) {
  return py::str("Model");
}

RV_MEMBER(model_internal_typeenum, "Model._typeenum", "(self)", nullptr) {
  return py::int_(0);
}

// The cmodel test must come first, since the lines after it query the solver. A MIP named diet
// with 3 constraints and 5 variables starts "<pelmora.Model MIP instance diet: 3 constrs, 5 vars,
// ", followed by the parameter changes.
py::object model_text(PyObject* self) {
  if (get_field(self, ModelField::cmodel).is_none()) return py::str("<pelmora.Model empty model>");
  py::object is_mip = model_attr(self, RV_STR("IsMIP"));
  py::object constrs = model_attr(self, RV_STR("NumConstrs"));
  py::object vars = model_attr(self, RV_STR("NumVars"));
  py::object name = model_attr(self, RV_STR("ModelName"));
  py::object one = checked(PyLong_FromLong(1));
  int mip = PyObject_RichCompareBool(is_mip.ptr(), one.ptr(), Py_EQ);
  check(mip);
  py::object empty = py::str("");
  int unnamed = PyObject_RichCompareBool(name.ptr(), empty.ptr(), Py_EQ);
  check(unnamed);
  if (unnamed) name = py::str("Unnamed");
  py::object params = checked(PyObject_GetAttr(self, RV_STR("Params")));
  py::object changes = checked(PyObject_CallMethodNoArgs(params.ptr(), RV_STR("_getChangeList")));
  return checked(PyUnicode_FromFormat("<pelmora.Model %s instance %S: %S constrs, %S vars, %S>",
                                      mip ? "MIP" : "Continuous", name.ptr(), constrs.ptr(),
                                      vars.ptr(), changes.ptr()));
}

// Passing a lambda rather than finished text lets the attribute reads run under text_form's
// control.
RV_MEMBER(model_dunder_repr, "Model.__repr__", "(self)", nullptr) {
  return text_form("pelmora.Model", [&] { return model_text(a.raw(0)); });
}

RV_MEMBER(model_dunder_dir, "Model.__dir__", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  py::object cmodel = get_field(self, ModelField::cmodel);
  py::object kind = checked(PyLong_FromLong(0));
  py::object attrs = attr_names(cmodel.ptr(), kind.ptr());
  return dir_listing(self, attrs.ptr());
}

// getAttr itself must be found by normal lookup; if it were not, this call would come back here
// without end.
RV_MEMBER(model_dunder_getattr, "Model.__getattr__", "(self, name)", nullptr) {
  // Special names are never solver attributes: copy, pickle and numpy
  // probe them and must see a plain AttributeError.
  if (is_dunder(a.raw(1))) raise_no_attribute("Model", a.raw(1));
  return checked(PyObject_CallMethodOneArg(a.raw(0), RV_STR("getAttr"), a.raw(1)));
}

RV_MEMBER(model_dunder_setattr, "Model.__setattr__", "(self, name, value)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* name = a.raw(1);
  if (!name_starts_with_underscore(name)) {
    checked(PyObject_CallMethodObjArgs(self, RV_STR("setAttr"), name, a.raw(2), nullptr));
    return py::none();
  }
  py::object model_class = global("Model");
  // Both ways of storing go round this member; a plain setattr on self would enter it again. For a
  // subclass, super continues after Model in the method resolution order, so another base's
  // __setattr__ still gets its turn.
  if (reinterpret_cast<PyObject*>(Py_TYPE(self)) == model_class.ptr()) {
    check(PyObject_GenericSetAttr(self, name, a.raw(2)));
    return py::none();
  }
  // super(Model, self).__setattr__(name, value) for a subclass.
  py::object super = checked(PyObject_CallFunctionObjArgs(
      reinterpret_cast<PyObject*>(&PySuper_Type), model_class.ptr(), self, nullptr));
  checked(PyObject_CallMethodObjArgs(super.ptr(), RV_STR("__setattr__"), name, a.raw(2), nullptr));
  return py::none();
}

}  // namespace
}  // namespace rv
