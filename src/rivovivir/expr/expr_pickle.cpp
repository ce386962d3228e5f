// Pickled form of LinExpr and QuadExpr: the state is the tuple of the
// fields in alphabetical order of their names (plus the instance dictionary
// of a subclass), rebuilt by a module-level reconstruction function that
// checks the layout checksum first.
#include "expr/expr_types.h"
#include "expr/linexpr_api.h"
#include "expr/quadexpr_api.h"
#include "expr/term_block.h"

#include "module/registry.h"

namespace rv {

namespace {

// One checksum is written; these three are accepted on loading.
constexpr long kLinExprChecksums[3] = {0x6a1c2e7, 0x2b9f4d1, 0x0e37a65};
// Position matters only for index 0, which the reduce functions write into new pickles. The
// loading side treats all three entries alike.
constexpr long kQuadExprChecksums[3] = {0x3d58b0c, 0x7c20e93, 0x15a6f4e};

// A chain pickles node by node, each one a level of the pickler's
// recursion; a deeper chain is pickled as a flattened copy (same value).
constexpr int kPickledChainDepth = 64;

// Counts from 0 at the first node and stops at null, at None or at a node of another type. With
// limit 64, the 65th node has depth 64 and passes, while a 66th has depth 65 and gives true. The
// limit also ends the walk should a chain loop back on itself.
bool deeper_than(PyObject* node, int limit, bool linear) {
  for (int depth = 0; node && node != Py_None; ++depth) {
    if (depth > limit) return true;
    if (linear ? !is_linexpr(node) : !is_quadexpr(node)) return false;
    node = linear ? as_linexpr(node)->cont : as_quadexpr(node)->cont;
  }
  return false;
}

// A type without a dictionary slot gives null at once. For the others PyObject_GenericGetDict
// creates the dictionary if there is none yet, so a subclass instance with no attributes still
// yields an empty dictionary rather than null.
PyObject* instance_dict(PyObject* self) {
  // Borrowed: the instance dictionary of a subclass instance, or null.
  if (Py_TYPE(self)->tp_dictoffset == 0) return nullptr;
  PyObject* dict = PyObject_GenericGetDict(self, nullptr);
  if (!dict) {
    PyErr_Clear();
    return nullptr;
  }
  Py_DECREF(dict);  // the instance keeps it alive
  return dict;
}

// Two shapes are built. Normally the state is the third item, which pickle hands to __setstate__
// after it has recorded the new object, so attributes that refer back to the expression can be
// resolved. When the object fields are all None, the state travels inside the arguments and no
// __setstate__ call follows. The type comes from self, so a subclass is rebuilt as itself.
py::object build_reduce(PyObject* self, const char* function, long checksum, py::tuple state,
                        bool all_none) {
  py::object reconstruct = global(function);
  py::object type = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(Py_TYPE(self)));
  if (all_none) {
    return py::make_tuple(reconstruct, py::make_tuple(type, checksum, state));
  }
  return py::make_tuple(reconstruct, py::make_tuple(type, checksum, py::none()), state);
}

[[noreturn]] void expected(const char* what, PyObject* got) {
  raise_format(PyExc_TypeError, "Expected %.16s, got %.200s", what, Py_TYPE(got)->tp_name);
}

// Returns the same borrowed reference it was given, so the caller must take its own before storing
// it. Subclasses of list pass as well.
PyObject* list_or_none(PyObject* value) {
  if (value != Py_None && !PyList_Check(value)) expected("list", value);
  return value;
}

// Besides None this accepts subclasses of the type. The casts in refuse_cycle and the later field
// accesses depend on this check.
PyObject* typed_or_none(PyObject* value, PyTypeObject* type) {
  if (value != Py_None && !PyObject_TypeCheck(value, type))
    raise_format(PyExc_TypeError, "Cannot convert %.200s to %.200s", Py_TYPE(value)->tp_name,
                 type->tp_name);
  return value;
}

// A tail chain must never lead back to the object it is installed on.
void refuse_cycle(PyObject* self, PyObject* tail, bool linear) {
  // The walk includes the tail itself, so an expression cannot be its own tail. For a tail B whose
  // cont is self, the second step meets self and raises. The walk ends only at None and therefore
  // relies on the tail's own chain having no loop.
  for (PyObject* node = tail; node != Py_None;
       node = linear ? as_linexpr(node)->cont : as_quadexpr(node)->cont) {
    if (node == self) raise(PyExc_ValueError, "expression state would make its chain circular");
  }
}

// The dictionary is the optional item just after the fields: index 4 for a LinExpr, index 5 for a
// QuadExpr. It is merged into the existing attributes, not swapped in, and is skipped when the
// instance has no dictionary.
void update_dict(PyObject* self, PyObject* state, Py_ssize_t nfields) {
  if (PyTuple_GET_SIZE(state) <= nfields) return;
  PyObject* dict = instance_dict(self);
  if (!dict) return;
  py::object update = checked(PyObject_GetAttrString(dict, "update"));
  checked(PyObject_CallOneArg(update.ptr(), PyTuple_GET_ITEM(state, nfields)));
}

// Items are read by position: 0 coefficients, 1 constant, 2 tail, 3 variables. Everything that can
// be rejected is checked before the first field is written, so a bad field leaves the expression
// as it was. Only the dictionary update can still fail afterwards.
void apply_linexpr_state(PyObject* self, PyObject* state) {
  if (!PyTuple_Check(state)) expected("tuple", state);
  if (PyTuple_GET_SIZE(state) < 4) raise(PyExc_IndexError, "tuple index out of range");
  PyObject* coeffs = list_or_none(PyTuple_GET_ITEM(state, 0));
  double constant = PyFloat_AsDouble(PyTuple_GET_ITEM(state, 1));
  // A constant of -1.0 is legitimate and is also the error return, so the pending exception
  // decides between them.
  if (constant == -1.0 && PyErr_Occurred()) throw PythonError{};
  PyObject* cont = typed_or_none(PyTuple_GET_ITEM(state, 2), &LinExprType);
  PyObject* vars = list_or_none(PyTuple_GET_ITEM(state, 3));
  refuse_cycle(self, cont, true);
  LinExprObject* e = as_linexpr(self);
  // For native terms, coeffs_field builds the lists first and may throw, which is why it comes
  // before the other writes. Afterwards coeff_list is non-null, even when it holds None, so
  // vars_field below just returns its field.
  Py_XSETREF(lin::coeffs_field(e), Py_NewRef(coeffs));
  e->constant = constant;
  Py_XSETREF(e->cont, Py_NewRef(cont));
  Py_XSETREF(lin::vars_field(e), Py_NewRef(vars));
  update_dict(self, state, 4);
}

// The linear part comes first because an underscore sorts before lowercase letters, which puts
// __linexpr ahead of _coeffs. As with LinExpr, all five fields are checked before any is replaced.
void apply_quadexpr_state(PyObject* self, PyObject* state) {
  if (!PyTuple_Check(state)) expected("tuple", state);
  if (PyTuple_GET_SIZE(state) < 5) raise(PyExc_IndexError, "tuple index out of range");
  PyObject* linexpr = typed_or_none(PyTuple_GET_ITEM(state, 0), &LinExprType);
  PyObject* coeffs = list_or_none(PyTuple_GET_ITEM(state, 1));
  PyObject* cont = typed_or_none(PyTuple_GET_ITEM(state, 2), &QuadExprType);
  PyObject* vars1 = list_or_none(PyTuple_GET_ITEM(state, 3));
  PyObject* vars2 = list_or_none(PyTuple_GET_ITEM(state, 4));
  refuse_cycle(self, cont, false);
  QuadExprObject* e = as_quadexpr(self);
  Py_XSETREF(e->linexpr, Py_NewRef(linexpr));
  Py_XSETREF(e->coeffs, Py_NewRef(coeffs));
  Py_XSETREF(e->cont, Py_NewRef(cont));
  Py_XSETREF(e->vars1, Py_NewRef(vars1));
  Py_XSETREF(e->vars2, Py_NewRef(vars2));
  update_dict(self, state, 5);
}

py::object reconstruct(Args a, const long (&accepted)[3], const char* fields,
                       void (*apply)(PyObject*, PyObject*)) {
  // The arguments are the class, the checksum and the state, in that order. The checksum is
  // settled before any object is created.
  long checksum = PyLong_AsLong(a.raw(1));
  if (checksum == -1 && PyErr_Occurred()) throw PythonError{};
  if (checksum != accepted[0] && checksum != accepted[1] && checksum != accepted[2]) {
    py::object error = py::module_::import("pickle").attr("PickleError");
    raise_format(error.ptr(),
                 "Incompatible checksums (0x%x vs (0x%x, 0x%x, 0x%x) = (%s))",
                 static_cast<int>(checksum), static_cast<int>(accepted[0]),
                 static_cast<int>(accepted[1]), static_cast<int>(accepted[2]), fields);
  }
  py::object cls = py::reinterpret_borrow<py::object>(a[0]);
  // Only __new__ runs, not __init__, so a subclass constructor with required arguments does not
  // get in the way of loading.
  py::object obj = cls.attr("__new__")(cls);
  // None here means that the state follows separately through __setstate__.
  if (a.raw(2) != Py_None) apply(obj.ptr(), a.raw(2));
  return obj;
}

}  // namespace

PyObject* linexpr_reduce(PyObject* self, PyObject*) {
  ModuleCall call;
  try {
    // Declared outside the branch because e may point into the copy until the state tuple has
    // taken its references.
    py::object flat;
    LinExprObject* e = as_linexpr(self);
    if (deeper_than(e->cont, kPickledChainDepth, true)) {
      flat = lin::make(self);
      lin::own::flatten(flat.ptr());
      e = as_linexpr(flat.ptr());
    }
    // Read from self, not from the flattened copy, so a subclass keeps its attributes when a deep
    // chain is replaced.
    PyObject* dict = instance_dict(self);
    py::object constant = checked(PyFloat_FromDouble(e->constant));
    // Making the lists changes how a native expression stores its terms but not its value.
    py::handle coeffs = lin::coeffs_field(e), vars = lin::vars_field(e);
    py::tuple state = dict ? py::tuple(py::make_tuple(coeffs, constant, py::handle(e->cont), vars,
                                                      py::handle(dict)))
                           : py::tuple(py::make_tuple(coeffs, constant, py::handle(e->cont), vars));
    // The constant is not part of the test: an expression that is just 5.0 with None elsewhere
    // still carries 5.0 in its state. Any instance dictionary, even an empty one, rules this form
    // out.
    bool all_none = coeffs.ptr() == Py_None && e->cont == Py_None && vars.ptr() == Py_None && !dict;
    return build_reduce(self, "_unpickle_LinExpr", kLinExprChecksums[0], state, all_none)
        .release()
        .ptr();
  } catch (...) {
    set_error_from_current_exception();
    return nullptr;
  }
}

PyObject* linexpr_setstate(PyObject* self, PyObject* state) {
  ModuleCall call;
  try {
    apply_linexpr_state(self, state);
    Py_RETURN_NONE;
  } catch (...) {
    set_error_from_current_exception();
    return nullptr;
  }
}

// The depth test follows only the quadratic chain. The linear part goes into the tuple as an
// object of its own and is pickled by its own __reduce__, where its chain is measured separately.
PyObject* quadexpr_reduce(PyObject* self, PyObject*) {
  ModuleCall call;
  try {
    py::object flat;
    QuadExprObject* e = as_quadexpr(self);
    if (deeper_than(e->cont, kPickledChainDepth, false)) {
      flat = quad::make(self);
      quad::own::flatten(flat.ptr());
      e = as_quadexpr(flat.ptr());
    }
    PyObject* dict = instance_dict(self);
    py::tuple state =
        dict ? py::tuple(py::make_tuple(py::handle(e->linexpr), py::handle(e->coeffs),
                                        py::handle(e->cont), py::handle(e->vars1),
                                        py::handle(e->vars2), py::handle(dict)))
             : py::tuple(py::make_tuple(py::handle(e->linexpr), py::handle(e->coeffs),
                                        py::handle(e->cont), py::handle(e->vars1),
                                        py::handle(e->vars2)));
    bool all_none = e->linexpr == Py_None && e->coeffs == Py_None && e->cont == Py_None &&
                    e->vars1 == Py_None && e->vars2 == Py_None && !dict;
    return build_reduce(self, "_unpickle_QuadExpr", kQuadExprChecksums[0], state, all_none)
        .release()
        .ptr();
  } catch (...) {
    set_error_from_current_exception();
    return nullptr;
  }
}

PyObject* quadexpr_setstate(PyObject* self, PyObject* state) {
  ModuleCall call;
  try {
    apply_quadexpr_state(self, state);
    Py_RETURN_NONE;
  } catch (...) {
    set_error_from_current_exception();
    return nullptr;
  }
}

// Pickle stores this function by name, and linexpr_reduce looks up the same text. Renaming it
// would make existing pickles unloadable.
RV_FUNCTION(unpickle_linexpr, "_unpickle_LinExpr", CallForm::Args,
            "(type, checksum, state)", nullptr) {
  return reconstruct(a, kLinExprChecksums, "_coeffs, _constant, _continue, _vars",
                     apply_linexpr_state);
}

RV_FUNCTION(unpickle_quadexpr, "_unpickle_QuadExpr", CallForm::Args,
            "(type, checksum, state)", nullptr) {
  // The field list serves only the text of the checksum error; the order in which the state is
  // read is fixed in apply_quadexpr_state.
  return reconstruct(a, kQuadExprChecksums, "__linexpr, _coeffs, _continue, _vars1, _vars2",
                     apply_quadexpr_state);
}

// Each type table is filled before PyType_Ready reads it. The term block type is readied too but
// gets no name in the module.
void ready_expression_types(PyObject* module) {
  init_term_block_type();
  check(PyType_Ready(&TermBlockType));
  init_linexpr_type();
  init_quadexpr_type();
  PyTypeObject* types[] = {&LinExprType, &QuadExprType};
  for (PyTypeObject* t : types) {
    check(PyType_Ready(t));
    const char* name = t == &LinExprType ? "LinExpr" : "QuadExpr";
    check(PyModule_AddObjectRef(module, name, reinterpret_cast<PyObject*>(t)));
  }
}

}  // namespace rv
