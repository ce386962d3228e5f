/*
 * Common ground of the array handles: reading their hidden fields, turning cells into library
 * positions, and routing attribute access. The cell array and the model sit in underscore-named
 * instance fields that are read past the attribute hooks, while other names go through the
 * object's getAttr and setAttr. Positions come from stored_positions in row-major order, and both
 * the index array and the text marks are derived from them.
 */
#include "matrix/handle_array.h"

#include "elements/attrutil.h"
#include "elements/handle_members.h"
#include "matrix/ndarray.h"


namespace rv {

const ArrayKind kMVarKind{ElementKind::Var, "_vararr", "MVar",
                          "'rivovivir.Var' object has no attribute '"};
const ArrayKind kMConstrKind{ElementKind::Constr, "_constrarr", "MConstr",
                             "'rivovivir.Constr' object has no attribute '"};
const ArrayKind kMQConstrKind{ElementKind::QConstr, "_qconstrarr", "MQConstr",
                              "'rivovivir.MQConstr' object has no attribute '"};

py::object cell_array(PyObject* self, const ArrayKind& kind) {
  py::object name = checked(PyUnicode_InternFromString(kind.array_field));
  // The generic lookup does not fall back on __getattr__, so a handle whose field was never set
  // raises AttributeError instead of being sent on to getAttr.
  return checked(PyObject_GenericGetAttr(self, name.ptr()));
}

py::object array_model(PyObject* self) { return own_cmodel(self); }

py::object first_cell_model(PyObject* arr) {
  ObjectCells cells(arr);
  if (cells.size() == 0) return py::none();
  py::object first = cells.first();
  // Only the first cell is consulted; cells of other models further on go unnoticed here.
  return own_cmodel(first.ptr());
}

py::object position_array(PyObject* arr, ElementKind k) {
  Positions positions = stored_positions(arr, k);
  py::object np = numpy_module();
  py::object empty_like = checked(PyObject_GetAttr(np.ptr(), RV_STR("empty_like")));
  py::object int32 = checked(PyObject_GetAttr(np.ptr(), RV_STR("int32")));
  py::object kwargs = checked(PyDict_New());
  check(PyDict_SetItem(kwargs.ptr(), RV_STR("dtype"), int32.ptr()));
  py::object args = checked(PyTuple_Pack(1, arr));
  // empty_like leaves the values uninitialised, so the loop below has to write every cell.
  py::object idx = checked(PyObject_Call(empty_like.ptr(), args.ptr(), kwargs.ptr()));
  NumericBuffer buffer(idx.ptr());
  char* base = buffer.data();
  size_t i = 0;
  // Offsets are in bytes and the walk must be row-major to match positions. In a Fortran-ordered 2
  // by 2 array, positions[1] belongs to cell (0, 1), at offset 8.
  buffer.for_each([&](Py_ssize_t offset) {
    *reinterpret_cast<int*>(base + offset) = (*positions)[i++];
  });
  return idx;
}

PositionMarks position_marks(const std::vector<int>& positions, long count) {
  PositionMarks marks;
  for (int s : positions) {
    // A negative count switches off the upper test, leaving -1 as the sole sign of waiting; a
    // count of 0 marks position 0 as waiting.
    if (s == -1 || (count >= 0 && s >= count)) marks.awaiting = true;
    if (s <= -2) marks.removed = true;
  }
  return marks;
}

py::object shape_text(const char* prefix, PyObject* arr) {
  py::object shape = checked(PyObject_GetAttr(arr, RV_STR("shape")));
  return checked(PyUnicode_FromFormat("%s%S", prefix, shape.ptr()));
}

py::object array_dir(PyObject* self, const ArrayKind& kind) {
  py::object cmodel = array_model(self);
  py::object code = checked(PyLong_FromLong(static_cast<long>(kind.element)));
  py::object names = attr_names(cmodel.ptr(), code.ptr());
  return dir_listing(self, names.ptr());
}

py::object array_getattr(PyObject* self, const ArrayKind& kind, PyObject* name) {
  // Special names are never solver attributes: copy, pickle and numpy's
  // probes must see a plain AttributeError at once.
  if (is_dunder(name)) raise_no_attribute(kind.type_name, name);
  // Calling by name through the object lets a subclass's getAttr take effect.
  return checked(PyObject_CallMethodOneArg(self, RV_STR("getAttr"), name));
}

void array_setattr(PyObject* self, PyObject* name, PyObject* value) {
  if (name_starts_with_underscore(name)) {
    py::object dict = checked(PyObject_GenericGetDict(self, nullptr));
    // Writes to the dictionary directly, so a property or other descriptor of that name on the
    // class is not run.
    check(PyDict_SetItem(dict.ptr(), name, value));
    return;
  }
  checked(PyObject_CallMethodObjArgs(self, RV_STR("setAttr"), name, value, nullptr));
}

}  // namespace rv
