// Helpers shared by the expression units: the number test and float
// conversion the expressions use, the module's error texts, the variable
// class test, and small list utilities with rollback.
#pragma once

#include "expr/expr_types.h"
#include "module/api.h"

#include <cmath>
#include <utility>
#include <vector>

namespace rv {

// --- numbers ---------------------------------------------------------------

// float(o) as the interpreter does it (numbers, numeric texts and bytes,
// one-element arrays). Returns false with no exception pending when the
// conversion fails for any reason.
bool try_double(PyObject* o, double* out);

// The number test of the expressions: o converts with float().
inline bool is_scalar(PyObject* o) {
  double ignored;
  return try_double(o, &ignored);
}

// float(o); the interpreter's error propagates (PythonError).
double to_double(PyObject* o);

// float(o) as an object (an exact float is returned as itself).
py::object to_float_object(PyObject* o);

// The conversion math.isnan and math.isinf apply: real numbers only, no
// texts. The interpreter's TypeError propagates.
double real_value(PyObject* o);

inline bool is_finite(double d) { return std::isfinite(d); }

// Host arithmetic with a fast path for two exact floats.
py::object num_mul(PyObject* a, PyObject* b);
py::object num_add(PyObject* a, PyObject* b);
// a == 1 and a != 0 under the interpreter's comparison.
bool equals_one(PyObject* a);
// The exponent test of ** : an int equal to 2, a float equal to 2.0, or
// any other object whose == 2 is true.
bool equals_two(PyObject* a);
bool differs_from_zero(PyObject* a);

// New float object.
py::object new_float(double d);

// The floats 1.0 and -1.0 that the expressions store as the coefficients
// of single terms (borrowed, kept for the life of the process).
PyObject* unit_float();
PyObject* minus_one_float();

// --- errors ----------------------------------------------------------------

// PelmoraError(PMR.ERROR_INVALID_ARGUMENT, text), the code read from PMR now.
[[noreturn]] void raise_invalid_argument(const char* text);
[[noreturn]] void raise_invalid_argument(const std::string& text);
// PelmoraError(0, text).
[[noreturn]] void raise_usage_error(const char* text);

// str(type(o)), e.g. "<class 'NoneType'>".
std::string type_text(PyObject* o);

// --- module names ----------------------------------------------------------

// The class's version tag, 0 when it has none that is valid. The tag
// changes with any change to the class or its bases, and no two classes
// share one, so a remembered tag names the class as it was.
inline unsigned int valid_tag(PyTypeObject* t) {
#ifdef Py_TPFLAGS_VALID_VERSION_TAG
  if (!PyType_HasFeature(t, Py_TPFLAGS_VALID_VERSION_TAG)) return 0;
#endif
  return t->tp_version_tag;
}

// True for the built-in types whose instances no isinstance() hook can
// reach: their class is fixed and they have no __class__ of their own, so
// for a class made by `type` the interpreter's test is the subtype test.
inline bool is_sealed_type(PyTypeObject* t) {
  return t == &PyFloat_Type || t == &PyLong_Type || t == &LinExprType || t == &QuadExprType ||
         t == Py_TYPE(Py_None) || t == &PyBool_Type || t == &PyTuple_Type || t == &PyList_Type ||
         t == &PyUnicode_Type;
}

// isinstance(o, cls) for a class read from the module once per operation.
class ClassTest {
 public:
  explicit ClassTest(PyObject* name);
  bool operator()(PyObject* o) const {
    PyTypeObject* t = Py_TYPE(o);
    if (reinterpret_cast<PyObject*>(t) == cls_.ptr()) return true;
    if (plain_ && is_sealed_type(t))
      return PyType_IsSubtype(t, reinterpret_cast<PyTypeObject*>(cls_.ptr()));
    return instance_check(o);
  }
  PyObject* cls() const { return cls_.ptr(); }

 protected:
  // The class is made by `type` itself: no metaclass hook takes part.
  bool plain() const { return plain_; }

 private:
  bool instance_check(PyObject* o) const;
  py::object cls_;
  bool plain_;
};

// The module's Var class, read when the operation starts.
struct VarTest : ClassTest {
  VarTest();
  // o is a Var of the class the module made, while the name Var still
  // holds that class: known without running any user code.
  bool exact(PyObject* o) const {
    return own_ && reinterpret_cast<PyObject*>(Py_TYPE(o)) == cls();
  }
  // The name Var holds the class the module made: a number or an
  // expression is then never a Var.
  bool own() const { return own_; }

 private:
  bool own_;
};

// The test that float(o) must fail: no user code can convert o. Objects of
// such a type are never numbers to the expressions.
bool never_converts(PyTypeObject* t);

// isinstance(o, Iterable), with list and tuple answered directly.
bool is_iterable(PyObject* o);

// PMR.<name>, read now. New reference.
py::object pmr_constant(PyObject* name);

// --- objects ---------------------------------------------------------------

// TempConstr(lhs, sense, rhs), the class read from the module now.
py::object make_temp_constr(PyObject* lhs, PyObject* sense, PyObject* rhs);

// o.name(args...) by attribute lookup.
py::object call_method(PyObject* o, PyObject* name);
py::object call_method(PyObject* o, PyObject* name, PyObject* arg);
py::object call_method(PyObject* o, PyObject* name, PyObject* arg1, PyObject* arg2);

// The list stored in a field; TypeError when the field holds anything else.
PyObject* field_list(PyObject* field);

// The items of any iterable, materialised once: a tuple as is, anything
// else as a new list (a list is copied, so user code that runs while the
// items are read cannot change them).
py::object as_sequence(PyObject* o);
inline Py_ssize_t seq_size(PyObject* seq) { return PySequence_Fast_GET_SIZE(seq); }
inline PyObject** seq_items(PyObject* seq) { return PySequence_Fast_ITEMS(seq); }

// Appends to up to three lists; if an append fails, every list is cut back
// to the length it had, so the expression is left as it was.
class ListGrowth {
 public:
  ListGrowth(PyObject* a, PyObject* b, PyObject* c = nullptr);
  ~ListGrowth();
  void append(int which, PyObject* item) {  // item borrowed
    if (PyList_Append(lists_[which].ptr(), item) < 0) throw PythonError{};
  }
  void commit() { committed_ = true; }

 private:
  py::object lists_[3];  // held: user code may rebind the fields meanwhile
  Py_ssize_t sizes_[3] = {0, 0, 0};
  bool committed_ = false;
};

// A new list holding the given items (new references taken).
py::object list_from(const std::vector<py::object>& items);

// The value of NotImplemented as a new reference.
inline py::object not_implemented_value() {
  return py::reinterpret_borrow<py::object>(Py_NotImplemented);
}

}  // namespace rv

namespace rv {

// Runs the body of a native method as a counted module call: its result,
// or null with the error set.
template <class Body>
PyObject* guarded(Body&& body) {
  ModuleCall call;
  try {
    return body().release().ptr();
  } catch (...) {
    set_error_from_current_exception();
    return nullptr;
  }
}

inline py::object borrowed(PyObject* o) { return py::reinterpret_borrow<py::object>(o); }

// guarded(body) with both operands held for the call: numpy's loops over
// object arrays pass the cells borrowed, and an operand's own code (its
// __float__, say) may drop the array's reference to it while it runs.
template <class Body>
PyObject* guarded_operands(PyObject* a, PyObject* b, Body&& body) {
  py::object held_a = borrowed(a), held_b = borrowed(b);
  return guarded(std::forward<Body>(body));
}

// Replaces an object field, releasing the old value.
inline void set_field(PyObject*& field, py::object value) {
  Py_XSETREF(field, value.release().ptr());
}

}  // namespace rv

namespace rv {

// Method entry points for implementations that return None.
template <void (*Impl)(PyObject*)>
PyObject* none_method(PyObject* self, PyObject*) {
  return guarded([&] {
    Impl(self);
    return py::none();
  });
}

template <void (*Impl)(PyObject*, PyObject*)>
PyObject* none_method_o(PyObject* self, PyObject* arg) {
  return guarded([&] {
    Impl(self, arg);
    return py::none();
  });
}

// Entry point for an implementation that returns an object.
template <py::object (*Impl)(PyObject*)>
PyObject* object_method(PyObject* self, PyObject*) {
  return guarded([&] { return Impl(self); });
}

// The getValue() help text, the same for both expression types.
extern const char kDocGetValue[];

}  // namespace rv
