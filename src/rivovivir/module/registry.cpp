/*
 * Keeps three name tables, filled by the registration constructors during static initialisation,
 * and later turns their entries into Python objects. make_class() finds a class description, walks
 * its body into a namespace dictionary, calls the metaclass and then adjusts the finished type;
 * bind_class() also puts the result in the module dictionary. bind_module_function() parses a
 * function's signature when it first binds it, so it has to run before ModuleFunction::call(),
 * which reads that signature. The tables hold pointers and nothing is removed from them, so
 * whatever is registered must live as long as the process uses it.
 */
#include "module/registry.h"

#include "module/constants.h"
#include "module/errors.h"
#include "module/function.h"
#include "module/signature.h"

#include <structmember.h>

#include <cstring>
#include <map>
#include <string>

namespace rv {

namespace {

// Function-local statics: registrations run during static initialisation
// of other translation units, in no fixed order.
std::map<std::string, const MemberDef*>& members() {
  // Allocated with new and not deleted, so no static destructor tears the table down at exit while
  // something may still look a name up.
  static auto* m = new std::map<std::string, const MemberDef*>();
  return *m;
}
std::map<std::string, ModuleFunction*>& module_functions() {
  static auto* m = new std::map<std::string, ModuleFunction*>();
  return *m;
}
std::map<std::string, const ClassDef*>& classes() {
  static auto* m = new std::map<std::string, const ClassDef*>();
  return *m;
}

}  // namespace

MemberRegistration::MemberRegistration(const char* qualname, const char* signature,
                                       const char* doc, MemberImpl impl, const char* file,
                                       int line) {
  // The MemberDef lives on the heap for the rest of the process, so pointers returned by
  // find_member() stay valid. A second registration under the same name takes the place of the
  // first in the table.
  members()[qualname] = new MemberDef{qualname, signature, doc, impl, file, line};
}

// Registers `this`, not a copy, so the object must stay at its address. `sig` is not parsed here,
// because this runs during static initialisation; bind_module_function() does it.
ModuleFunction::ModuleFunction(const char* name_, CallForm form_, const char* signature_,
                               const char* doc_, MemberImpl impl_, const char* file_, int line_,
                               FastcallEntry entry)
    : name(name_), form(form_), signature(signature_), doc(doc_), impl(impl_), file(file_),
      line(line_), tbname(std::string("rivovivir.") + name_) {
  method.ml_name = name;
  // PyMethodDef has room for one function type only, so the entry is cast by way of a plain
  // function pointer. The flags below tell the interpreter the true calling convention (argument
  // array, count, keyword names) and must match the type of `entry`.
  method.ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(entry));
  method.ml_flags = METH_FASTCALL | METH_KEYWORDS;
  method.ml_doc = doc;
  module_functions()[name] = this;
}

// Runs the body for one vectorcall: `args` holds `nargs` positional values followed by the keyword
// values named in `kwnames`. Returns a new result, or null with the Python error set. Needs `sig`,
// which is read without a null check.
PyObject* ModuleFunction::call(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
  // Exact positional calls of the fixed-arity forms go straight to the body.
  if (!nkw && (form == CallForm::One || form == CallForm::None || form == CallForm::Args) &&
      nargs == sig->npos && sig->nkwonly == 0 && !sig->varargs && !sig->varkw) {
    // With exactly npos positional values and no other kind of parameter, the caller's array
    // already has the slot layout, so no binding is needed. For "(a, b=1)", two values take this
    // path, while one value goes to call_bound() to have `b` filled in.
    PyObject* result = impl(args);
    if (!result) add_traceback(tbname.c_str(), source_unit_path(file), line);
    return result;
  }
  switch (form) {
    case CallForm::One:
    case CallForm::None:
    case CallForm::Star:
      // The interpreter's own texts for these calling forms.
      if (nkw) {
        PyErr_Format(PyExc_TypeError, "%.200s() takes no keyword arguments", name);
        return nullptr;
      }
      // A correct call has normally left by the direct path above, so these count checks mostly
      // serve to word the error, as in "takes exactly one argument (2 given)". The Star form has
      // no count to check.
      if (form == CallForm::One && nargs != 1) {
        PyErr_Format(PyExc_TypeError, "%.200s() takes exactly one argument (%zd given)", name,
                     nargs);
        return nullptr;
      }
      if (form == CallForm::None && nargs != 0) {
        PyErr_Format(PyExc_TypeError, "%.200s() takes no arguments (%zd given)", name, nargs);
        return nullptr;
      }
      break;
    case CallForm::Args:
      break;
  }
  // Reached by the Star form and by Args calls that use keywords, defaults, extra values or a
  // wrong count. The defaults come from the parsed signature, since a built-in function object has
  // no __defaults__ to reassign.
  return call_bound(*sig, impl, sig->defaults.ptr(), sig->kwdefaults.ptr(), name, tbname.c_str(),
                    file, line, args, nargs, kwnames);
}

// Stores the address of `def`, so the description must be an object of static lifetime and not a
// temporary.
ClassRegistration::ClassRegistration(const ClassDef& def) { classes()[def.name] = &def; }

const MemberDef* find_member(const char* qualname) {
  // find() is used in place of operator[], which would insert a null entry for an unknown name.
  auto it = members().find(qualname);
  return it == members().end() ? nullptr : it->second;
}

ModuleFunction* find_module_function(const char* name) {
  auto it = module_functions().find(name);
  return it == module_functions().end() ? nullptr : it->second;
}

// Applies the renaming Python gives to private names in a class body. "__init__" stays as it is
// because it ends in two underscores, "__" because it is too short, and "__setup_" is renamed
// because one trailing underscore does not exempt it. Leading underscores of the class name are
// dropped first, so "_Model" and "Model" give the same prefix.
std::string mangle(const char* class_name, const char* name) {
  size_t n = std::strlen(name);
  bool is_private = n > 2 && name[0] == '_' && name[1] == '_' &&
                    !(name[n - 1] == '_' && name[n - 2] == '_');
  if (!is_private) return name;
  while (*class_name == '_') ++class_name;
  return std::string("_") + class_name + name;
}

namespace {

// The four built-in names are tested first, so a module-level binding of the same name would not
// be used. Any other base has to be bound before the class that derives from it is made.
py::object base_object(const char* name) {
  if (!std::strcmp(name, "object")) return py::reinterpret_borrow<py::object>(builtins::object);
  if (!std::strcmp(name, "dict"))
    return py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyDict_Type));
  if (!std::strcmp(name, "list"))
    return py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyList_Type));
  if (!std::strcmp(name, "Exception"))
    return py::reinterpret_borrow<py::object>(PyExc_Exception);
  return global(name);
}

// Name lookup of a class body: the namespace under construction, then the
// module namespace, then builtins.
py::object body_lookup(PyObject* ns, const char* name) {
  PyObject* v = PyDict_GetItemString(ns, name);  // borrowed
  if (v) return py::reinterpret_borrow<py::object>(v);
  return global(name);
}

// For "100" the text becomes "(v=100)", whose defaults are the tuple (100,), and item 0 is the
// value. The borrow takes a reference of its own, because `parsed` and its tuple are gone on
// return.
py::object literal_value(const char* text) {
  // Reuses the signature parser's literal rules through a one-parameter signature.
  std::string sig = std::string("(v=") + text + ")";
  Signature parsed = parse_signature(sig.c_str(), text);
  return py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(parsed.defaults.ptr(), 0));
}

py::object make_class_from(const ClassDef& def, const std::string& qualname);

py::object member_function(const ClassDef& def, const std::string& qualname,
                           const BodyEntry& e, bool is_static) {
  // The lookup uses the name as written in the body, not the mangled one: a member of Model is
  // registered as "Model.__setup" even though the class binds it as "_Model__setup". For a nested
  // class the qualname carries the outer name too.
  std::string key = qualname + "." + e.name;
  const MemberDef* m = find_member(key.c_str());
  if (!m) {
    PyErr_Format(PyExc_SystemError, "no definition for member %s", key.c_str());
    throw PythonError{};
  }
  return make_member_function(*m, e.name, is_static);
}

// Must run before the metaclass is called, since slots are laid out at class creation. "__dict__"
// and "__weakref__" are listed because a class with __slots__ otherwise gives its instances
// neither; the interpreter refuses "__dict__" if a base already provides one.
void declare_slots(PyObject* ns, const HiddenSlots& hidden) {
  py::list names;
  names.append(py::str("__dict__"));
  names.append(py::str("__weakref__"));
  for (const char* name : hidden.names) names.append(py::str(name));
  py::object slots = checked(PyList_AsTuple(names.ptr()));
  check(PyDict_SetItemString(ns, "__slots__", slots.ptr()));
}

// Must run right after class creation, before an instance or a subclass exists, because it changes
// the instance size. Offsets are collected in the order of `names`, which is what `finish` relies
// on.
void hide_slots(PyObject* cls, const HiddenSlots& hidden) {
  std::vector<Py_ssize_t> offsets;
  for (const char* name : hidden.names) {
    py::object descr = checked(PyObject_GetAttrString(cls, name));
    if (Py_TYPE(descr.ptr()) != &PyMemberDescr_Type) raise(PyExc_SystemError, "hidden slot without descriptor");
    // The offset is read before the attribute is deleted, as the descriptor is the way to find it.
    // Deleting the descriptor leaves the storage in the instance.
    offsets.push_back(reinterpret_cast<PyMemberDescrObject*>(descr.ptr())->d_member->offset);
    check(PyObject_DelAttrString(cls, name));
  }
  check(PyObject_DelAttrString(cls, "__slots__"));
  auto* type = reinterpret_cast<PyTypeObject*>(cls);
  // The plain data begins where the instance used to end: with a basic size of 48 and 16 raw
  // bytes, the last offset is 48 and the new size is 64.
  offsets.push_back(type->tp_basicsize);
  type->tp_basicsize += hidden.raw_bytes;
  hidden.finish(cls, offsets);
}

// The class statement gives a subclass of dict or list generic slots for
// the lookups that the built-in type also lists as methods (d[k], l[i],
// k in d), so each of them would go through a method call. Where the body
// does not define the method, the built-in type's own slot serves, as it
// does for the base; a later assignment of the method to the class, and
// every subclass, have their slots set by the interpreter as usual.
void keep_builtin_lookups(PyObject* cls) {
  auto* type = reinterpret_cast<PyTypeObject*>(cls);
  PyTypeObject* base = type->tp_base;
  // Only a direct child of dict or list qualifies; for a deeper class, tp_base is some other type
  // and nothing is changed.
  if (base != &PyDict_Type && base != &PyList_Type) return;
  auto defines = [&](const char* name) {
    PyObject* v = PyDict_GetItemString(type->tp_dict, name);  // borrowed, no error set
    return v != nullptr;
  };
  if (!defines("__getitem__")) {
    // A class made at run time has its own mapping and sequence tables, so these writes do not
    // touch the base. Lists need sq_item as well, because indexing through the sequence protocol
    // uses that slot.
    type->tp_as_mapping->mp_subscript = base->tp_as_mapping->mp_subscript;
    if (base == &PyList_Type) type->tp_as_sequence->sq_item = base->tp_as_sequence->sq_item;
  }
  if (!defines("__contains__")) type->tp_as_sequence->sq_contains = base->tp_as_sequence->sq_contains;
  // Slots were changed behind the interpreter's back, so its cached lookups for this type have to
  // be dropped.
  PyType_Modified(type);
}

// Does the work of a class statement: resolve the bases, pick the metaclass, fill the namespace in
// body order, call the metaclass, then fix up the type. Calls itself for nested classes, with
// `qualname` extended by the inner name.
py::object make_class_from(const ClassDef& def, const std::string& qualname) {
  py::tuple bases(def.bases.size());
  for (size_t i = 0; i < def.bases.size(); ++i) bases[i] = base_object(def.bases[i]);

  // Most derived metaclass of the bases, and its namespace.
  py::object meta = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyType_Type));
  for (size_t i = 0; i < def.bases.size(); ++i) {
    py::object mt = py::reinterpret_borrow<py::object>(
        reinterpret_cast<PyObject*>(Py_TYPE(bases[i].ptr())));
    // Keeps the more derived of the two at each base. With bases of metaclass M and plain type,
    // `meta` becomes M at the first and stays M at the second, since M is a subtype of type; two
    // unrelated metaclasses end in the error below.
    if (PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(mt.ptr()),
                         reinterpret_cast<PyTypeObject*>(meta.ptr()))) {
      meta = mt;
    } else if (!PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(meta.ptr()),
                                 reinterpret_cast<PyTypeObject*>(mt.ptr()))) {
      raise(PyExc_TypeError,
            "metaclass conflict: the metaclass of a derived class must be a (non-strict) "
            "subclass of the metaclasses of all its bases");
    }
  }
  py::object ns = checked(PyDict_New());
  PyObject* nsp = ns.ptr();
  check(PyDict_SetItemString(nsp, "__module__", RV_STR("rivovivir")));
  check(PyDict_SetItemString(nsp, "__qualname__", py::str(qualname).ptr()));
  // A composed docstring wins over a fixed one. With neither, the namespace gets no "__doc__"
  // entry.
  if (def.make_doc) {
    check(PyDict_SetItemString(nsp, "__doc__", py::str(def.make_doc()).ptr()));
  } else if (def.doc) {
    check(PyDict_SetItemString(nsp, "__doc__", py::str(def.doc).ptr()));
  }

  // Members that refer to their class are collected here, because the class does not exist until
  // the metaclass returns.
  std::vector<py::object> need_class;
  for (const BodyEntry& e : def.body) {
    // Entries are stored under the mangled key, but the lookups for Alias and PropertyGetSet use
    // their text unchanged, so a private name must be written there in its mangled form.
    std::string key = mangle(def.name, e.name);
    py::object value;
    switch (e.kind) {
      case Binding::Method:
        value = member_function(def, qualname, e, false);
        break;
      case Binding::Static:
        value = checked(PyObject_CallOneArg(builtins::staticmethod,
                                            member_function(def, qualname, e, true).ptr()));
        break;
      case Binding::ClassMethod:
        value = checked(PyObject_CallOneArg(builtins::classmethod,
                                            member_function(def, qualname, e, false).ptr()));
        break;
      case Binding::Property:
        value = checked(PyObject_CallOneArg(builtins::property,
                                            member_function(def, qualname, e, false).ptr()));
        break;
      case Binding::PropertyGetSet: {
        std::string names = e.value;
        // "get_x,set_x" splits at index 5 into "get_x" and "set_x", with no trimming of spaces.
        // Both must come earlier in the body or be found in the outer namespaces.
        size_t comma = names.find(',');
        py::object getter = body_lookup(nsp, names.substr(0, comma).c_str());
        py::object setter = body_lookup(nsp, names.substr(comma + 1).c_str());
        value = checked(PyObject_CallFunctionObjArgs(builtins::property, getter.ptr(),
                                                     setter.ptr(), nullptr));
        break;
      }
      case Binding::Value:
        value = literal_value(e.value);
        break;
      case Binding::Computed:
        value = e.compute();
        break;
      case Binding::Alias:
        value = body_lookup(nsp, e.value);
        break;
      case Binding::OwnName:
        value = checked(PyUnicode_InternFromString(e.name));
        break;
      case Binding::Nested: {
        // `value` is the key in the class table, while the entry's own name decides the attribute
        // and the qualname, as in "Outer.Inner".
        auto it = classes().find(e.value);
        if (it == classes().end()) raise(PyExc_SystemError, "unknown nested class");
        value = make_class_from(*it->second, qualname + "." + key);
        break;
      }
      case Binding::AtexitHook: {
        py::object func = member_function(def, qualname, e, false);
        py::object reg = global("atexit").attr("register");
        // atexit.register returns the function it was given, so the attribute ends up holding the
        // plain function.
        value = checked(PyObject_CallOneArg(reg.ptr(), func.ptr()));
        break;
      }
    }
    if (e.needs_class) need_class.push_back(value);
    // Stored at once, so later entries can refer to this one; a repeated name replaces the earlier
    // value.
    check(PyDict_SetItemString(nsp, key.c_str(), value.ptr()));
  }

  if (def.hidden_slots) declare_slots(nsp, *def.hidden_slots);
  py::object cls = checked(PyObject_CallFunctionObjArgs(
      meta.ptr(), py::str(def.name).ptr(), bases.ptr(), nsp, nullptr));
  if (def.hidden_slots) hide_slots(cls.ptr(), *def.hidden_slots);
  keep_builtin_lookups(cls.ptr());
  // Comes last, when the type has its final size and slots.
  for (auto& f : need_class) set_defining_class(f.ptr(), cls.ptr());
  return cls;
}

}  // namespace

// An unknown name sets SystemError before PythonError is thrown.
py::object make_class(const char* name) {
  auto it = classes().find(name);
  if (it == classes().end()) {
    PyErr_Format(PyExc_SystemError, "no class body for %s", name);
    throw PythonError{};
  }
  const ClassDef& def = *it->second;
  return make_class_from(def, def.qualname ? def.qualname : def.name);
}

void bind_class(const char* name) {
  py::object cls = make_class(name);
  check(PyDict_SetItemString(module_dict(), name, cls.ptr()));
}

void bind_module_function(const char* name) {
  ModuleFunction* f = find_module_function(name);
  if (!f) {
    PyErr_Format(PyExc_SystemError, "no definition for module function %s", name);
    throw PythonError{};
  }
  // Parsed once and kept for the life of the process; binding the same function again reuses it.
  // The Args form has no fallback text and must bring its own signature.
  if (!f->sig) {
    const char* text = f->signature;
    if (f->form == CallForm::One && !text) text = "(arg)";
    if (f->form == CallForm::None && !text) text = "()";
    if (f->form == CallForm::Star && !text) text = "(*args)";
    f->sig = new Signature(parse_signature(text, f->name));
    // The built-in forms take their arguments positionally, as they come.
    if (f->form == CallForm::One) f->sig->one_arg = true;
  }
  // The function object keeps a pointer to `method`, not a copy, which is another reason the
  // ModuleFunction must stay alive.
  py::object func = checked(PyCFunction_NewEx(&f->method, nullptr, RV_STR("rivovivir")));
  check(PyDict_SetItemString(module_dict(), name, func.ptr()));
}

}  // namespace rv
