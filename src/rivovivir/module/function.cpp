/*
 * Implements the Python function type that wraps the module's C++ members. make_member_function
 * parses a member's signature, builds a code object for introspection and fills a FunctionObject;
 * ready_function_type has to succeed before that. Calls enter function_vectorcall, which passes a
 * plain positional call straight to the implementation and sends the rest through call_bound,
 * where names and defaults are bound to slots. On either path a failed implementation gets a
 * traceback entry with the member's own file and line.
 */
#include "module/function.h"

#include "module/errors.h"

#include <cstring>
#include <string>

namespace rv {

namespace {

// The PyObject fields are owned references, while def and sig are plain pointers that must outlive
// the object. A new object field has to be added to function_traverse and function_clear as well,
// or cycles through it are not collected.
struct FunctionObject {
  PyObject_HEAD
  vectorcallfunc vectorcall;
  const MemberDef* def;
  const Signature* sig;
  const char* tbname;  // "rivovivir.<qualname>", owned
  // Makes attribute access return the function unbound, so no instance is put before the
  // arguments.
  bool is_static;
  PyObject* name;
  PyObject* qualname;
  PyObject* module;
  PyObject* doc;
  PyObject* code;
  PyObject* globals;
  PyObject* defaults;
  PyObject* kwdefaults;
  PyObject* annotations;
  // Null until set_defining_class is called.
  PyObject* defclass;
  PyObject* dict;
  PyObject* weakrefs;
};

FunctionObject* as_function(PyObject* o) { return reinterpret_cast<FunctionObject*>(o); }

// The arguments of a call, held until it returns. They come borrowed, and
// a caller need not hold them: numpy's loops over object arrays pass the
// cells, which an argument's own code (its __float__, say) may replace.
class ArgumentsHeld {
 public:
  // Keeps the array pointer rather than a copy, so the array must stay valid until the destructor
  // has released the same entries.
  ArgumentsHeld(PyObject* const* args, Py_ssize_t n) : args_(args), n_(n) {
    for (Py_ssize_t i = 0; i < n_; ++i) Py_INCREF(args_[i]);
  }
  ~ArgumentsHeld() {
    for (Py_ssize_t i = 0; i < n_; ++i) Py_DECREF(args_[i]);
  }
  ArgumentsHeld(const ArgumentsHeld&) = delete;
  ArgumentsHeld& operator=(const ArgumentsHeld&) = delete;

 private:
  PyObject* const* args_;
  Py_ssize_t n_;
};

// Vectorcall entry point. For a signature of two positional parameters, f(1, 2) takes the short
// path below, while f(1) and f(1, b=2) go to call_bound for defaults and keywords.
PyObject* function_vectorcall(PyObject* self, PyObject* const* args, size_t nargsf,
                              PyObject* kwnames) {
  FunctionObject* f = as_function(self);
  const Signature& sig = *f->sig;
  Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
  // With each positional parameter given and no other kind in the signature, the caller's array
  // already has the slot layout the implementation expects, so no binding is needed.
  if (!kwnames && nargs == sig.npos && sig.nkwonly == 0 && !sig.varargs && !sig.varkw) {
    // At the recursion limit this fails with RecursionError set; the implementation has not run,
    // and no Leave call may follow.
    if (Py_EnterRecursiveCall(" while calling a Python object")) return nullptr;
    ArgumentsHeld held(args, nargs);
    PyObject* result = f->def->impl(args);
    Py_LeaveRecursiveCall();
    if (!result) add_traceback(f->tbname, source_unit_path(f->def->file), f->def->line);
    return result;
  }
  // Uses the current __name__, so a renamed function appears under its new name in argument
  // errors.
  const char* funcname = PyUnicode_AsUTF8(f->name);
  if (!funcname) return nullptr;
  return call_bound(sig, f->def->impl, f->defaults, f->kwdefaults, funcname, f->tbname,
                    f->def->file, f->def->line, args, nargs, kwnames);
}

PyObject* function_descr_get(PyObject* self, PyObject* obj, PyObject* /*type*/) {
  // Access through the class has no instance and gives the function itself; access through an
  // instance gives a bound method that passes it first.
  if (obj == nullptr || obj == Py_None || as_function(self)->is_static) return Py_NewRef(self);
  return PyMethod_New(self, obj);
}

// Reports the owned references to the cycle collector. The weak reference list is left out because
// it does not own what it points to.
int function_traverse(PyObject* self, visitproc visit, void* arg) {
  FunctionObject* f = as_function(self);
  Py_VISIT(f->name);
  Py_VISIT(f->qualname);
  Py_VISIT(f->module);
  Py_VISIT(f->doc);
  Py_VISIT(f->code);
  Py_VISIT(f->globals);
  Py_VISIT(f->defaults);
  Py_VISIT(f->kwdefaults);
  Py_VISIT(f->annotations);
  Py_VISIT(f->defclass);
  Py_VISIT(f->dict);
  return 0;
}

int function_clear(PyObject* self) {
  FunctionObject* f = as_function(self);
  Py_CLEAR(f->name);
  Py_CLEAR(f->qualname);
  Py_CLEAR(f->module);
  Py_CLEAR(f->doc);
  Py_CLEAR(f->code);
  Py_CLEAR(f->globals);
  Py_CLEAR(f->defaults);
  Py_CLEAR(f->kwdefaults);
  Py_CLEAR(f->annotations);
  Py_CLEAR(f->defclass);
  Py_CLEAR(f->dict);
  return 0;
}

void function_dealloc(PyObject* self) {
  // Must come first, so that the collector cannot visit the object while its fields are being
  // released.
  PyObject_GC_UnTrack(self);
  FunctionObject* f = as_function(self);
  // Weak references are cleared while the fields are still intact, because their callbacks can run
  // Python code.
  if (f->weakrefs) PyObject_ClearWeakRefs(self);
  function_clear(self);
  delete[] f->tbname;
  Py_TYPE(self)->tp_free(self);
}

PyObject* function_repr(PyObject* self) {
  return PyUnicode_FromFormat("<function %U at %p>", as_function(self)->qualname, self);
}

// --- attributes ------------------------------------------------------------

PyObject* get_name(PyObject* self, void*) { return Py_NewRef(as_function(self)->name); }
int set_text_field(PyObject** field, PyObject* value, const char* what) {
  if (!value || !PyUnicode_Check(value)) {
    PyErr_Format(PyExc_TypeError, "%s must be set to a string object", what);
    return -1;
  }
  // Py_SETREF stores the new value before releasing the old one, so code run by that release does
  // not see a dangling field.
  Py_SETREF(*field, Py_NewRef(value));
  return 0;
}
int set_name(PyObject* self, PyObject* value, void*) {
  return set_text_field(&as_function(self)->name, value, "__name__");
}
PyObject* get_qualname(PyObject* self, void*) { return Py_NewRef(as_function(self)->qualname); }
int set_qualname(PyObject* self, PyObject* value, void*) {
  return set_text_field(&as_function(self)->qualname, value, "__qualname__");
}
PyObject* get_doc(PyObject* self, void*) { return Py_NewRef(as_function(self)->doc); }
int set_doc(PyObject* self, PyObject* value, void*) {
  // A null value means the attribute is being deleted; it becomes None, so the getter still has an
  // object to return.
  Py_XSETREF(as_function(self)->doc, Py_NewRef(value ? value : Py_None));
  return 0;
}
PyObject* get_module(PyObject* self, void*) { return Py_NewRef(as_function(self)->module); }
int set_module(PyObject* self, PyObject* value, void*) {
  Py_XSETREF(as_function(self)->module, Py_NewRef(value ? value : Py_None));
  return 0;
}
PyObject* get_code(PyObject* self, void*) { return Py_NewRef(as_function(self)->code); }
PyObject* get_globals(PyObject* self, void*) { return Py_NewRef(as_function(self)->globals); }
PyObject* get_defaults(PyObject* self, void*) { return Py_NewRef(as_function(self)->defaults); }
// None and deletion both remove the defaults and are stored as None. Later calls through
// call_bound use the new value, while the short path does not read defaults.
int set_defaults(PyObject* self, PyObject* value, void*) {
  if (value == Py_None) value = nullptr;
  if (value && !PyTuple_Check(value)) {
    PyErr_SetString(PyExc_TypeError, "__defaults__ must be set to a tuple object");
    return -1;
  }
  Py_XSETREF(as_function(self)->defaults, Py_NewRef(value ? value : Py_None));
  return 0;
}
PyObject* get_kwdefaults(PyObject* self, void*) {
  return Py_NewRef(as_function(self)->kwdefaults);
}
int set_kwdefaults(PyObject* self, PyObject* value, void*) {
  if (value == Py_None) value = nullptr;
  if (value && !PyDict_Check(value)) {
    PyErr_SetString(PyExc_TypeError, "__kwdefaults__ must be set to a dict object");
    return -1;
  }
  Py_XSETREF(as_function(self)->kwdefaults, Py_NewRef(value ? value : Py_None));
  return 0;
}
PyObject* get_annotations(PyObject* self, void*) {
  FunctionObject* f = as_function(self);
  // Created on first access and then kept, so changes made to the returned dict persist.
  if (!f->annotations) {
    f->annotations = PyDict_New();
    if (!f->annotations) return nullptr;
  }
  return Py_NewRef(f->annotations);
}
PyObject* get_closure(PyObject*, void*) { Py_RETURN_NONE; }

PyGetSetDef function_getset[] = {
    {"__name__", get_name, set_name, nullptr, nullptr},
    {"__qualname__", get_qualname, set_qualname, nullptr, nullptr},
    {"__doc__", get_doc, set_doc, nullptr, nullptr},
    {"__module__", get_module, set_module, nullptr, nullptr},
    {"__code__", get_code, nullptr, nullptr, nullptr},
    {"__globals__", get_globals, nullptr, nullptr, nullptr},
    {"__defaults__", get_defaults, set_defaults, nullptr, nullptr},
    {"__kwdefaults__", get_kwdefaults, set_kwdefaults, nullptr, nullptr},
    {"__annotations__", get_annotations, nullptr, nullptr, nullptr},
    {"__closure__", get_closure, nullptr, nullptr, nullptr},
    {"__dict__", PyObject_GenericGetDict, PyObject_GenericSetDict, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Code object carrying the argument names, so that introspection
// (inspect.signature, __code__.co_varnames) sees the member's parameters.
py::object make_code(const MemberDef& def, const char* written_name, const Signature& sig) {
  // The empty code object supplies file, name and first line; the argument details are put in
  // afterwards with its replace method.
  PyCodeObject* empty = PyCode_NewEmpty(source_unit_path(def.file), written_name, def.line);
  if (!empty) throw PythonError{};
  py::object code = py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(empty));
  py::tuple varnames(sig.names.size());
  for (size_t i = 0; i < sig.names.size(); ++i)
    varnames[i] = py::reinterpret_borrow<py::object>(sig.names[i]);
  // The flags of ordinary function code, with the star flags added where the signature collects
  // extra arguments.
  int flags = CO_OPTIMIZED | CO_NEWLOCALS;
  if (sig.varargs) flags |= CO_VARARGS;
  if (sig.varkw) flags |= CO_VARKEYWORDS;
  py::object replace = code.attr("replace");
  py::dict kw;
  kw["co_argcount"] = sig.npos;
  kw["co_posonlyargcount"] = 0;
  kw["co_kwonlyargcount"] = sig.nkwonly;
  // Has to equal the length of co_varnames, or Python rejects the new code object.
  kw["co_nlocals"] = static_cast<int>(sig.names.size());
  kw["co_varnames"] = varnames;
  kw["co_flags"] = flags;
  kw["co_qualname"] = py::str(def.qualname);
  return checked(PyObject_Call(replace.ptr(), py::tuple().ptr(), kw.ptr()));
}

}  // namespace

PyTypeObject FunctionType = {PyVarObject_HEAD_INIT(nullptr, 0)};

bool ready_function_type() {
  PyTypeObject& t = FunctionType;
  // Makes a repeated call harmless: a type that is already set up is not filled in again.
  if (t.tp_flags & Py_TPFLAGS_READY) return true;
  t.tp_name = "rivovivir.function";
  t.tp_basicsize = sizeof(FunctionObject);
  // The garbage collection flag requires the traverse function set below, and the vectorcall flag
  // requires the offset.
  t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_HAVE_VECTORCALL |
               Py_TPFLAGS_METHOD_DESCRIPTOR;
  t.tp_vectorcall_offset = offsetof(FunctionObject, vectorcall);
  t.tp_call = PyVectorcall_Call;
  t.tp_descr_get = function_descr_get;
  t.tp_traverse = function_traverse;
  t.tp_clear = function_clear;
  t.tp_dealloc = function_dealloc;
  t.tp_repr = function_repr;
  t.tp_getset = function_getset;
  t.tp_dictoffset = offsetof(FunctionObject, dict);
  t.tp_weaklistoffset = offsetof(FunctionObject, weakrefs);
  t.tp_getattro = PyObject_GenericGetAttr;
  t.tp_setattro = PyObject_GenericSetAttr;
  return PyType_Ready(&t) == 0;
}

const char* source_unit_path(const char* file) {
  // Cuts off a build directory: "/tmp/x/src/rivovivir/module/body.cpp" gives
  // "src/rivovivir/module/body.cpp". The result points into the argument, so it lives as long as
  // that does.
  const char* p = std::strstr(file, "src/rivovivir/");
  return p ? p : file;
}

PyObject* call_bound(const Signature& sig, MemberImpl impl, PyObject* defaults,
                     PyObject* kwdefaults, const char* funcname, const char* tbname,
                     const char* file, int line, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames) {
  PyObject* result = nullptr;
  {
    BoundArgs bound(sig.nslots());
    // Keyword values follow the positional ones in args, with their names in kwnames: f(1, b=2)
    // has nargs 1 and one name, so two values are held.
    ArgumentsHeld held(args, nargs + (kwnames ? PyTuple_GET_SIZE(kwnames) : 0));
    if (bind_arguments(sig, defaults, kwdefaults, funcname, args, nargs, kwnames, bound)) {
      if (!Py_EnterRecursiveCall(" while calling a Python object")) {
        result = impl(bound.slots);
        Py_LeaveRecursiveCall();
      }
    }
  }
  // Covers a failed binding and the recursion limit too, since result stays null in both cases.
  // The bound slots and held arguments have been released by now.
  if (!result) add_traceback(tbname, source_unit_path(file), line);
  return result;
}

py::object make_member_function(const MemberDef& def, const char* written_name, bool is_static) {
  // Signatures live as long as the process, like the classes that hold them.
  auto* sig = new Signature(parse_signature(def.signature, def.qualname));
  // A static method binds its parameter by name too, as one written in a
  // class body does. The members of MQuadExpr count their arguments as a
  // parsed argument list does ("item() takes exactly 1 positional argument
  // (2 given)"); other instance methods keep the one-argument form.
  if (is_static || std::strncmp(def.qualname, "MQuadExpr.", 10) == 0) sig->one_arg = false;
  py::object code = make_code(def, written_name, *sig);
  FunctionObject* f = PyObject_GC_New(FunctionObject, &FunctionType);
  if (!f) throw PythonError{};
  f->vectorcall = function_vectorcall;
  // Keeps the address, so the definition must live as long as the function.
  f->def = &def;
  f->sig = sig;
  std::string tb = std::string("rivovivir.") + def.qualname;
  char* tbname = new char[tb.size() + 1];
  std::memcpy(tbname, tb.c_str(), tb.size() + 1);
  f->tbname = tbname;
  f->is_static = is_static;
  f->name = PyUnicode_InternFromString(written_name);
  f->qualname = PyUnicode_InternFromString(def.qualname);
  f->module = Py_NewRef(RV_STR("rivovivir"));
  f->doc = def.doc ? PyUnicode_FromString(def.doc) : Py_NewRef(Py_None);
  f->code = code.release().ptr();
  f->globals = Py_NewRef(module_dict());
  f->defaults = Py_NewRef(sig->defaults.ptr());
  f->kwdefaults = Py_NewRef(sig->kwdefaults.ptr());
  f->annotations = nullptr;
  f->defclass = nullptr;
  f->dict = nullptr;
  f->weakrefs = nullptr;
  // Takes ownership before the checks below, so a throw releases the partly filled object through
  // function_dealloc.
  py::object result = py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(f));
  // Tracking starts once each field has a value or null, as the collector may traverse the object
  // from here on.
  PyObject_GC_Track(f);
  // A null here means that creating the text failed, with its Python exception already pending.
  if (!f->name || !f->qualname || !f->doc) throw PythonError{};
  return result;
}

// Gives null for an object of another type, so a caller can tell the module's own functions from
// replacements.
MemberImpl member_impl(PyObject* func) {
  return Py_IS_TYPE(func, &FunctionType) ? as_function(func)->def->impl : nullptr;
}

// Returns a borrowed reference, or null for a foreign object or a function with no class set.
PyObject* defining_class(PyObject* func) {
  if (Py_TYPE(func) != &FunctionType) return nullptr;
  return as_function(func)->defclass;
}

// Objects of other types are ignored. The function holds a reference to the class, which usually
// forms a cycle that the traverse and clear functions let the collector break.
void set_defining_class(PyObject* func, PyObject* cls) {
  if (Py_TYPE(func) != &FunctionType) return;
  Py_XSETREF(as_function(func)->defclass, Py_NewRef(cls));
}

}  // namespace rv
