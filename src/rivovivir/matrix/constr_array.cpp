/*
 * Wraps a numpy array of constraint handles in a Python object that remembers the array and the
 * model of its first cell. The kind passed to each function supplies the field name, the class
 * name and the count attribute, so one body serves both classes. constr_array_init must have run
 * before the others, which read the fields it stores. Indexing and building from a list end by
 * calling a class on a new array, which brings them back to that initialiser.
 */
#include "matrix/constr_array.h"

#include "core/text_form.h"
#include "elements/attr_values.h"
#include "matrix/ndarray.h"

namespace rv {

// The array member is a reference, so binding it does not read kMConstrKind, and the
// initialisation order of the two source files does not matter.
const ConstrArrayKind kMConstrArray{kMConstrKind, "NumConstrs", "MConstr "};
const ConstrArrayKind kMQConstrArray{kMQConstrKind, "NumQConstrs", "MQConstr "};

void constr_array_init(PyObject* self, const ConstrArrayKind& kind, PyObject* arr) {
  py::object np = numpy_module();
  if (!is_ndarray(arr))
    raise_format(PyExc_TypeError, "%s() needs a numpy ndarray of handles, not %.200s", kind.array.type_name,
                 Py_TYPE(arr)->tp_name);
  py::object cmodel = first_cell_model(arr);
  // Both names begin with an underscore, so array_setattr puts them in the instance dictionary
  // instead of calling setAttr.
  check(PyObject_SetAttr(self, RV_STR("_cmodel"), cmodel.ptr()));
  py::object field = checked(PyUnicode_InternFromString(kind.array.array_field));
  check(PyObject_SetAttr(self, field.ptr(), arr));
}

py::object constr_array_count(PyObject* self, const ConstrArrayKind& kind, bool must_read) {
  py::object cmodel = array_model(self);
  // A disposed model's handle is freed: such a handle has no model to ask.
  PMRmodel* model = model_of_handle(cmodel.ptr());
  if (!model) return py::none();
  int count = 0;
  // Unless told otherwise, a failed read leaves the count at 0.
  if (PMRgetintattr(model, kind.count_attr, &count) != 0 && must_read) raise_attribute_failure(self);
  return checked(PyLong_FromLong(count));
}

py::object constr_array_repr(PyObject* self, const ConstrArrayKind& kind) {
  return text_form(kind.array.type_name, [&] {
    py::object cells = cell_array(self, kind.array);
    py::object head = shape_text(kind.text_head, cells.ptr());
    // A count the library refuses (the model is being solved on another
    // thread) is no sign of constraints awaiting the update.
    py::object count = constr_array_count(self, kind, true);
    PositionMarks marks;
    if (!count.is_none()) {
      long n = PyLong_AsLong(count.ptr());
      // With a count of 5, positions 0, 5 and -2 set both marks, and the text is "<MConstr (3,)
      // *awaiting model update* (some removed)>". Without a live model neither mark is shown.
      marks = position_marks(*stored_positions(cells.ptr(), kind.array.element), n);
    }
    return checked(PyUnicode_FromFormat("<%U%s%s>", head.ptr(),
                                        marks.awaiting ? " *awaiting model update*" : "",
                                        marks.removed ? " (some removed)" : ""));
  });
}

py::object constr_array_getitem(PyObject* self, const ConstrArrayKind& kind, PyObject* index) {
  py::object cells = cell_array(self, kind.array);
  py::object result = checked(PyObject_GetItem(cells.ptr(), index));
  // A full integer index yields the bare handle, which the initialiser would refuse, so it is
  // first wrapped in an array.
  if (is_handle_instance(result.ptr(), kind.array.element)) {
    py::object np = numpy_module();
    result = np.attr("array")(result);
  }
  // The class is looked up in the module, so indexing a subclass does not return that subclass.
  py::object cls = global(kind.array.type_name);
  return checked(PyObject_CallOneArg(cls.ptr(), result.ptr()));
}

py::object constr_array_fromlist(PyObject* cls, const ConstrArrayKind& kind, PyObject* list) {
  py::object np = numpy_module();
  py::object cell_class = py::reinterpret_borrow<py::object>(handle_class(kind.array.element));
  py::object arr = np.attr("array")(py::handle(list), py::arg("dtype") = cell_class);
  // Here the given class is called, so a subclass is kept.
  return checked(PyObject_CallOneArg(cls, arr.ptr()));
}

py::object cell_array_attr(PyObject* self, const ConstrArrayKind& kind, PyObject* name) {
  py::object cells = cell_array(self, kind.array);
  return checked(PyObject_GetAttr(cells.ptr(), name));
}

py::object cell_array_call(PyObject* self, const ConstrArrayKind& kind, PyObject* name) {
  py::object cells = cell_array(self, kind.array);
  return checked(PyObject_CallMethodNoArgs(cells.ptr(), name));
}

}  // namespace rv
