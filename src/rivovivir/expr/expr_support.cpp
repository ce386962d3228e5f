/*
 * Converts Python objects to numbers, compares and combines them, tests their classes and undoes
 * half-finished list appends for the expression code. The numeric helpers try exact built-in types
 * first and then fall back to the interpreter's protocols, whose errors leave as PythonError;
 * try_double instead clears the error and answers false. Module classes and PMR constants are
 * looked up at the time of use, with g_constants as a shared cache that is checked against the
 * class version. A ListGrowth must be committed after its last append, or its destructor cuts the
 * lists back.
 */
#include "expr/expr_support.h"

#include "elements/handle_kinds.h"

namespace rv {

// No float or index conversion, not a float, not a text, bytes or buffer.
// Saves raising and clearing a TypeError for variables and expressions on
// hot paths.
bool never_converts(PyTypeObject* t) {
  // These are the routes by which float() can succeed, so one hit is enough to answer false. None
  // has none of them and gives true; a str gives false because float("3") works.
  PyNumberMethods* nb = t->tp_as_number;
  if (nb && (nb->nb_float || nb->nb_index)) return false;
  if (PyType_IsSubtype(t, &PyFloat_Type)) return false;
  // The two flags are combined, and having either one is enough.
  if (PyType_FastSubclass(t, Py_TPFLAGS_UNICODE_SUBCLASS | Py_TPFLAGS_BYTES_SUBCLASS))
    return false;
  if (t->tp_as_buffer && t->tp_as_buffer->bf_getbuffer) return false;
  return true;
}

bool try_double(PyObject* o, double* out) {
  if (PyFloat_CheckExact(o)) {
    *out = PyFloat_AS_DOUBLE(o);
    return true;
  }
  if (PyLong_CheckExact(o)) {
    double d = PyLong_AsDouble(o);
    // An int too large for a double, such as 10**400, fails here with an overflow error and counts
    // as not convertible. The int -1 also yields -1.0 but leaves no error pending.
    if (d == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();
      return false;
    }
    *out = d;
    return true;
  }
  if (never_converts(Py_TYPE(o))) return false;
  PyObject* f = PyNumber_Float(o);
  if (!f) {
    PyErr_Clear();
    return false;
  }
  *out = PyFloat_AS_DOUBLE(f);
  Py_DECREF(f);
  return true;
}

// Numeric text is accepted: "2.5" gives 2.5 here, while real_value raises TypeError for it.
double to_double(PyObject* o) {
  if (PyFloat_CheckExact(o)) return PyFloat_AS_DOUBLE(o);
  py::object f = checked(PyNumber_Float(o));
  return PyFloat_AS_DOUBLE(f.ptr());
}

py::object to_float_object(PyObject* o) {
  if (PyFloat_CheckExact(o)) return py::reinterpret_borrow<py::object>(o);
  return checked(PyNumber_Float(o));
}

double real_value(PyObject* o) {
  if (PyFloat_CheckExact(o)) return PyFloat_AS_DOUBLE(o);
  double d = PyFloat_AsDouble(o);
  if (d == -1.0 && PyErr_Occurred()) throw PythonError{};
  return d;
}

// The shortcut requires exact floats, so a float subclass keeps its own operator. Other types keep
// the interpreter's result type: int 2 times int 3 stays the int 6.
py::object num_mul(PyObject* a, PyObject* b) {
  if (PyFloat_CheckExact(a) && PyFloat_CheckExact(b))
    return new_float(PyFloat_AS_DOUBLE(a) * PyFloat_AS_DOUBLE(b));
  return checked(PyNumber_Multiply(a, b));
}

py::object num_add(PyObject* a, PyObject* b) {
  if (PyFloat_CheckExact(a) && PyFloat_CheckExact(b))
    return new_float(PyFloat_AS_DOUBLE(a) + PyFloat_AS_DOUBLE(b));
  return checked(PyNumber_Add(a, b));
}

namespace {
// Meant for Py_EQ and Py_NE alone, since the float branch treats every op but Py_EQ as inequality.
// A NaN is therefore not equal to one and does differ from zero.
bool compare_int(PyObject* a, long value, int op) {
  if (PyFloat_CheckExact(a)) {
    double d = PyFloat_AS_DOUBLE(a);
    return op == Py_EQ ? d == value : d != value;
  }
  py::object v = checked(PyLong_FromLong(value));
  int r = PyObject_RichCompareBool(a, v.ptr(), op);
  if (r < 0) throw PythonError{};
  return r != 0;
}
}  // namespace

bool equals_one(PyObject* a) { return compare_int(a, 1, Py_EQ); }
bool differs_from_zero(PyObject* a) { return compare_int(a, 0, Py_NE); }

bool equals_two(PyObject* a) {
  if (PyLong_CheckExact(a)) {
    int overflow = 0;
    // An int outside the range of long sets overflow instead of raising, and so is simply not two.
    long v = PyLong_AsLongAndOverflow(a, &overflow);
    return !overflow && v == 2;
  }
  if (PyFloat_CheckExact(a)) return PyFloat_AS_DOUBLE(a) == 2.0;
  py::object two = checked(PyLong_FromLong(2));
  py::object eq = checked(PyObject_RichCompare(a, two.ptr(), Py_EQ));
  // The comparison may return any object, so its truth value is taken separately and can itself
  // raise.
  int truth = PyObject_IsTrue(eq.ptr());
  if (truth < 0) throw PythonError{};
  return truth != 0;
}

py::object new_float(double d) { return checked(PyFloat_FromDouble(d)); }

// Created on the first call and never released. The reference is borrowed, so code that stores it
// must take its own.
PyObject* unit_float() {
  static PyObject* one = PyFloat_FromDouble(1.0);
  return one;
}

PyObject* minus_one_float() {
  static PyObject* value = PyFloat_FromDouble(-1.0);
  return value;
}

void raise_invalid_argument(const char* text) {
  // If this lookup fails, the lookup's error is raised in place of the intended one.
  py::object code = pmr_constant(RV_STR("ERROR_INVALID_ARGUMENT"));
  long c = PyLong_AsLong(code.ptr());
  if (c == -1 && PyErr_Occurred()) throw PythonError{};
  throw PelmoraException(c, text);
}

void raise_invalid_argument(const std::string& text) { raise_invalid_argument(text.c_str()); }

void raise_usage_error(const char* text) { throw PelmoraException(0, text); }

std::string type_text(PyObject* o) {
  py::object s = checked(PyObject_Str(reinterpret_cast<PyObject*>(Py_TYPE(o))));
  const char* text = PyUnicode_AsUTF8(s.ptr());
  if (!text) throw PythonError{};
  return text;
}

// plain_ is computed from cls_, which works because cls_ is declared first in the class; swapping
// the declarations would read it before it is set. A class with a metaclass of its own is not
// plain and goes through instance_check.
ClassTest::ClassTest(PyObject* name)
    : cls_(global(name)), plain_(Py_IS_TYPE(cls_.ptr(), &PyType_Type)) {}

bool ClassTest::instance_check(PyObject* o) const {
  int r = PyObject_IsInstance(o, cls_.ptr());
  if (r < 0) throw PythonError{};
  return r != 0;
}

// The class the module made is a heap type; a built-in class bound to the
// name Var by its user never counts as the module's own.
VarTest::VarTest()
    : ClassTest(RV_STR("Var")),
      own_(plain() && cls() == handle_class(ElementKind::Var) &&
           PyType_HasFeature(reinterpret_cast<PyTypeObject*>(cls()), Py_TPFLAGS_HEAPTYPE)) {}

// Only exact lists and tuples skip the lookup; their subclasses are tested against Iterable like
// any other object.
bool is_iterable(PyObject* o) {
  if (PyList_CheckExact(o) || PyTuple_CheckExact(o)) return true;
  py::object iterable = global(RV_STR("Iterable"));
  int r = PyObject_IsInstance(o, iterable.ptr());
  if (r < 0) throw PythonError{};
  return r != 0;
}

namespace {

// Constants read from the class PMR, each with the class's version when it
// was read: while the version stands, the class (whose attribute lookup is
// the plain type's) is unchanged and the constant is the same object. The
// version tags are unique, so a tag also names the class.
struct ReadConstant {
  PyObject* name = nullptr;   // owned
  unsigned int tag = 0;
  PyObject* value = nullptr;  // owned
};
// Each name has one possible slot, and a second name landing there replaces the first. Names are
// matched by identity, which is reliable because the slot owns its name and the address cannot be
// reused.
ReadConstant g_constants[64];

}  // namespace

py::object pmr_constant(PyObject* name) {
  py::object pmr = global(RV_STR("PMR"));
  const bool plain_class = Py_IS_TYPE(pmr.ptr(), &PyType_Type);
  auto* t = reinterpret_cast<PyTypeObject*>(pmr.ptr());
  // The low six bits of the hash choose the slot, so hash 130 uses slot 2. A name that is not an
  // exact str uses slot 0.
  Py_hash_t h = PyUnicode_CheckExact(name) ? PyObject_Hash(name) : 0;
  if (h == -1) PyErr_Clear();
  ReadConstant& seen = g_constants[static_cast<size_t>(h) & 63];
  if (plain_class && seen.name == name && seen.tag != 0 && seen.tag == valid_tag(t))
    return py::reinterpret_borrow<py::object>(seen.value);
  py::object value = checked(PyObject_GetAttr(pmr.ptr(), name));
  // Remembered when it is the class's own entry, which no descriptor makes.
  if (!plain_class || !t->tp_dict) return value;
  // Only the class's own dictionary is consulted, so an inherited constant is returned but not
  // remembered.
  PyObject* own = PyDict_GetItemWithError(t->tp_dict, name);  // borrowed
  if (!own) {
    if (PyErr_Occurred()) throw PythonError{};
    return value;
  }
  if (own != value.ptr() || Py_TYPE(own)->tp_descr_get) return value;
  // Read after the attribute lookup, which may be what gives the class a valid tag.
  unsigned int tag = valid_tag(t);
  if (tag == 0) return value;
  // The slot is complete before the old objects are released, because releasing them can run code
  // that enters this function again.
  PyObject *old_name = seen.name, *old_value = seen.value;
  seen.name = Py_NewRef(name);
  seen.value = Py_NewRef(own);
  seen.tag = tag;
  Py_XDECREF(old_name);
  Py_XDECREF(old_value);
  return value;
}

py::object call_method(PyObject* o, PyObject* name) {
  return checked(PyObject_CallMethodNoArgs(o, name));
}

py::object call_method(PyObject* o, PyObject* name, PyObject* arg) {
  return checked(PyObject_CallMethodOneArg(o, name, arg));
}

py::object call_method(PyObject* o, PyObject* name, PyObject* arg1, PyObject* arg2) {
  return checked(PyObject_CallMethodObjArgs(o, name, arg1, arg2, nullptr));
}

PyObject* field_list(PyObject* field) {
  if (field && PyList_Check(field)) return field;
  raise_format(PyExc_TypeError, "expression term list is %.200s, not a list",
               field ? Py_TYPE(field)->tp_name : "unset");
}

py::object as_sequence(PyObject* o) {
  if (PyTuple_CheckExact(o)) return py::reinterpret_borrow<py::object>(o);
  return checked(PySequence_List(o));
}

// Sizes are noted before any append. The loop stops at the first null, so an unused list has to
// come last.
ListGrowth::ListGrowth(PyObject* a, PyObject* b, PyObject* c) {
  PyObject* lists[3] = {a, b, c};
  for (int i = 0; i < 3 && lists[i]; ++i) {
    lists_[i] = py::reinterpret_borrow<py::object>(lists[i]);
    sizes_[i] = PyList_GET_SIZE(lists[i]);
  }
}

ListGrowth::~ListGrowth() {
  if (committed_) return;
  // Deleting items can run Python code, so the pending exception is set aside and restored at the
  // end.
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  for (int i = 0; i < 3 && lists_[i]; ++i) {
    PyObject* list = lists_[i].ptr();
    // A list that had 3 items and now has 5 loses those from index 3 on. A list that has become
    // shorter is left alone.
    if (PyList_GET_SIZE(list) > sizes_[i] &&
        PyList_SetSlice(list, sizes_[i], PY_SSIZE_T_MAX, nullptr) < 0)
      PyErr_Clear();
  }
  PyErr_Restore(type, value, tb);
}

const char kDocGetValue[] =
    "\n"
    "    ROUTINE:\n"
    "      getValue()\n"
    "\n"
    "    PURPOSE:\n"
    "      Compute the value of the expression, using the current solution.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The value of the expression for the current solution.\n"
    "\n"
    "    EXAMPLE:\n"
    "      m.optimize()\n"
    "      print(expr.getValue())\n"
    "    ";

py::object list_from(const std::vector<py::object>& items) {
  py::object list = checked(PyList_New(static_cast<Py_ssize_t>(items.size())));
  // PyList_SET_ITEM takes over a reference, so each item gets a new one and the vector keeps its
  // own.
  for (size_t i = 0; i < items.size(); ++i)
    PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), Py_NewRef(items[i].ptr()));
  return list;
}

}  // namespace rv
