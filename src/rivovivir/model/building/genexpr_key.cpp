// Model.__genexpr_key: which variables a generator expression binds, and in
// which order, found from the store instructions of its code.
#include "model/building/generator_keys.h"

#include "module/registry.h"

#include <frameobject.h>

namespace rv {

namespace {

// Candidates: the cell variables, then the local variables less the first
// (a generator expression's hidden iterator argument).
py::object candidate_names(PyObject* code) {
  py::object cells = checked(PyObject_GetAttr(code, RV_STR("co_cellvars")));
  py::object locals = checked(PyObject_GetAttr(code, RV_STR("co_varnames")));
  Py_ssize_t n = PyObject_Size(locals.ptr());
  check(n < 0 ? -1 : 0);
  py::object rest = checked(PySequence_GetSlice(locals.ptr(), 1, n));
  return checked(PySequence_Concat(cells.ptr(), rest.ptr()));
}

// STORE_FAST writes a plain local and STORE_DEREF a cell variable, matching the two sources of
// candidates.
bool binds_local(PyObject* opname) {
  return PyUnicode_CompareWithASCIIString(opname, "STORE_FAST") == 0 ||
         PyUnicode_CompareWithASCIIString(opname, "STORE_DEREF") == 0;
}

// The candidates in the order of the first instruction that stores each;
// a candidate never stored is left out.
py::object binding_order(PyObject* code, PyObject* candidates) {
  py::object pending = checked(PySequence_List(candidates));
  py::object order = checked(PyList_New(0));
  py::object dis = global("dis");
  py::object instructions = checked(PyObject_CallMethodOneArg(dis.ptr(), RV_STR("get_instructions"), code));
  py::object iter = checked(PyObject_GetIter(instructions.ptr()));
  // Each name found moves from pending to order, so a later store to the same name adds nothing,
  // and the scan stops once no candidate is left.
  while (PyList_GET_SIZE(pending.ptr()) > 0) {
    PyObject* item = PyIter_Next(iter.ptr());
    if (!item) break;
    py::object ins = py::reinterpret_steal<py::object>(item);
    py::object opname = checked(PyObject_GetAttr(item, RV_STR("opname")));
    if (!PyUnicode_Check(opname.ptr()) || !binds_local(opname.ptr())) continue;
    py::object name = checked(PyObject_GetAttr(item, RV_STR("argval")));
    int found = PySequence_Contains(pending.ptr(), name.ptr());
    check(found);
    if (!found) continue;
    check(PyList_Append(order.ptr(), name.ptr()));
    py::object removed = checked(PyObject_CallMethodOneArg(pending.ptr(), RV_STR("remove"), name.ptr()));
  }
  // PyIter_Next returns null both at the end and on failure; only the pending error tells them
  // apart.
  if (PyErr_Occurred()) throw PythonError{};
  return checked(PyList_AsTuple(order.ptr()));
}

}  // namespace

// Holding the frame itself, not a copy of its variables, is what lets one key object serve the
// whole run of the generator. A finished generator has None for gi_frame, so the f_code lookup
// fails.
GeneratorKey::GeneratorKey(PyObject* generator) {
  frame_ = checked(PyObject_GetAttr(generator, RV_STR("gi_frame")));
  py::object code = checked(PyObject_GetAttr(frame_.ptr(), RV_STR("f_code")));
  py::object candidates = candidate_names(code.ptr());
  Py_ssize_t n = PyObject_Size(candidates.ptr());
  check(n < 0 ? -1 : 0);
  // The count of candidates decides the shape of the key. With one, i gives the bare value of i
  // and the bytecode scan is skipped; with i and j the scan fixes the order and the key is (i, j).
  bare_ = n < 2;
  names_ = bare_ ? checked(PySequence_Tuple(candidates.ptr())) : binding_order(code.ptr(), candidates.ptr());
}

// Reads the locals afresh on every call, so the key belongs to the item the generator is suspended
// on. It has to be called after that item is produced and before the next is requested.
py::object GeneratorKey::operator()() const {
  // f_locals, without the attribute lookup on a frame object.
  py::object locals = checked(PyFrame_Check(frame_.ptr())
                                  ? PyFrame_GetLocals(reinterpret_cast<PyFrameObject*>(frame_.ptr()))
                                  : PyObject_GetAttr(frame_.ptr(), RV_STR("f_locals")));
  if (bare_) {
    if (PyTuple_GET_SIZE(names_.ptr()) == 0) raise(PyExc_IndexError, "tuple index out of range");
    return checked(PyObject_GetItem(locals.ptr(), PyTuple_GET_ITEM(names_.ptr(), 0)));
  }
  Py_ssize_t n = PyTuple_GET_SIZE(names_.ptr());
  py::object key = checked(PyTuple_New(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* value = PyObject_GetItem(locals.ptr(), PyTuple_GET_ITEM(names_.ptr(), i));
    if (!value) throw PythonError{};
    // The tuple takes over the new reference from PyObject_GetItem. If a later lookup fails,
    // releasing key also drops the values already stored; slots still null are allowed.
    PyTuple_SET_ITEM(key.ptr(), i, value);
  }
  return key;
}

namespace {

// The callable's state: (frame, names, bare).
PyObject* call_key(PyObject* state, PyObject*) {
  // The interpreter calls this as a C function, so no C++ exception may leave it: failures become
  // a pending Python error and a null result.
  ModuleCall call;
  try {
    return GeneratorKey::from_state(state)().release().ptr();
  } catch (...) {
    set_error_from_current_exception();
    return nullptr;
  }
}

// Static storage is required, because a function object made by PyCFunction_New keeps a pointer to
// this record and not a copy.
PyMethodDef kKeyMethod = {"key", call_key, METH_NOARGS, nullptr};

}  // namespace

// Reads the three slots without checking type or size, so state must be the tuple that as_function
// packs. The borrowed items gain references of their own.
GeneratorKey GeneratorKey::from_state(PyObject* state) {
  GeneratorKey key;
  key.frame_ = py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(state, 0));
  key.names_ = py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(state, 1));
  // Comparing identity is enough, since as_function stores the True or False singleton itself.
  key.bare_ = PyTuple_GET_ITEM(state, 2) == Py_True;
  return key;
}

py::object GeneratorKey::as_function() const {
  py::object state = checked(PyTuple_Pack(3, frame_.ptr(), names_.ptr(), bare_ ? Py_True : Py_False));
  // The function object holds its own reference to state, which keeps the frame and names alive
  // after this GeneratorKey is gone.
  return checked(PyCFunction_New(&kKeyMethod, state.ptr()));
}

namespace {

RV_MEMBER(model_private_genexpr_key, "Model.__genexpr_key", "(x)", nullptr) {
  return GeneratorKey(a.raw(0)).as_function();
}

}  // namespace
}  // namespace rv
