// Env: an environment of the solver library. Creation, start, the text
// form, notices and disposal; the parameter methods are in env_params.cpp.
#include "core/env.h"

#include "core/console.h"
#include "core/extern.h"
#include "core/handles.h"
#include "core/pelmora.h"
#include "core/text_form.h"
#include "model/solving/trampolines.h"
#include "module/registry.h"

namespace rv {
namespace {

// Holds a library environment for an Env as a handle in the Python attribute _cenv, with flags
// beside it: _user (dispose frees the environment), _empty (not started yet) and _default.
// Construction either wraps a given handle, or creates an empty environment, sets its log file and
// callback, applies params through setParam and starts it last. Later calls fetch the raw pointer
// through env_pointer, which raises once the handle leads nowhere. Leaving a with block, close and
// collection all end in dispose, which frees the environment and sets _cenv to None.
const char* const kEnvDoc =
    "\n"
    "  Pelmora environment object.  Its methods for parameter settings:\n"
    "    readParams(filename): Read parameter settings from a file.\n"
    "    resetParams(): Reset all parameters to their default values.\n"
    "    setParam(paramname, newval): Set a parameter to a new value.\n"
    "    writeParams(filename): Write the changed parameter settings to a file.\n"
    "\n"
    "  Each method has help of its own (e.g., help(Env.setParam)), and\n"
    "  help(PMR.param) lists all parameters.\n"
    "  ";

const ClassDef kEnvClass{
    "Env",
    nullptr,
    {"object"},
    kEnvDoc,
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "__del__"},
        {Binding::Method, "__repr__"},
        {Binding::Method, "__enter__"},
        {Binding::Method, "__exit__"},
        {Binding::Method, "_paramlist"},
        {Binding::Method, "_message"},
        {Binding::Method, "_getParamInfo"},
        {Binding::Method, "_getCommStats"},
        {Binding::Method, "__setone"},
        {Binding::Method, "setParam"},
        {Binding::Method, "fixTuneParam"},
        {Binding::Method, "resetParams"},
        {Binding::Method, "readParams"},
        {Binding::Method, "writeParams"},
        {Binding::Method, "start"},
        {Binding::Method, "dispose"},
        {Binding::Method, "close"},
        {Binding::Method, "__copy__"},
        {Binding::Method, "__deepcopy__"},
    },
};
// Must stay below kEnvClass: objects of one source file are initialised in the order of their
// definitions, and this one takes kEnvClass when it is built.
const ClassRegistration kRegistration(kEnvClass);

const char* const kDoc_dispose =
    "\n"
    "    ROUTINE:\n"
    "      dispose()\n"
    "\n"
    "    PURPOSE:\n"
    "      Free the environment and the resources it holds.  The environment\n"
    "      can no longer be used afterwards.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      env = pm.Env()\n"
    "      model = pm.Model(env=env)\n"
    "      env.dispose()\n"
    "\n"
    "    NOTES:\n"
    "      Models created on the environment hold a copy of it and stay usable.\n"
    "      Calling dispose() again does nothing.\n"
    "    ";

const char* const kDoc_close =
    "\n"
    "    ROUTINE:\n"
    "      close()\n"
    "\n"
    "    PURPOSE:\n"
    "      Free the environment and the resources it holds; same as dispose().\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      with pm.Env() as env:\n"
    "          model = pm.Model(env=env)\n"
    "      # the environment is closed when the block ends\n"
    "    ";

void set_field(PyObject* self, const char* name, PyObject* value) {
  check(PyObject_SetAttrString(self, name, value));
}

// The attribute's Python truth value. A missing attribute raises instead of counting as false, so
// __init__ sets the flags before anything else can fail.
bool field_truth(PyObject* self, PyObject* name) {
  py::object value = checked(PyObject_GetAttr(self, name));
  return truth(value.ptr());
}

// A version number of PMR as the library's int.
int version_part(const char* name) {
  py::object value = global("PMR").attr(name);
  return to_c_int(value.ptr());
}

// `name, value = item`, with the interpreter's messages.
void unpack_pair(PyObject* item, py::object& first, py::object& second) {
  PyObject* iter = PyObject_GetIter(item);
  if (!iter) {
    // Only a TypeError is reworded; an error of another type from the item's own __iter__ goes on
    // unchanged.
    if (PyErr_ExceptionMatches(PyExc_TypeError)) {
      PyErr_Clear();
      raise_format(PyExc_TypeError, "cannot unpack non-iterable %.200s object",
                   Py_TYPE(item)->tp_name);
    }
    throw PythonError{};
  }
  // Owns the iterator from here on, so each throw below releases it; iter stays as a plain alias.
  py::object it = py::reinterpret_steal<py::object>(iter);
  py::object got[2];
  for (int i = 0; i < 2; ++i) {
    PyObject* v = PyIter_Next(iter);
    if (!v) {
      // PyIter_Next returns null both at the end and on an error, and only the error indicator
      // tells them apart. The one-element tuple ("TimeLimit",) ends at i = 1 and gives "expected
      // 2, got 1".
      if (PyErr_Occurred()) throw PythonError{};
      raise_format(PyExc_ValueError, "not enough values to unpack (expected 2, got %d)", i);
    }
    got[i] = py::reinterpret_steal<py::object>(v);
  }
  // A third value already proves the item too long, so the rest is not read. A null here may again
  // be an error, hence the test after this block.
  if (PyObject* extra = PyIter_Next(iter)) {
    Py_DECREF(extra);
    raise(PyExc_ValueError, "too many values to unpack (expected 2)");
  }
  if (PyErr_Occurred()) throw PythonError{};
  // The outputs are assigned after the last test, so a failed unpacking leaves the caller's
  // objects as they were.
  first = std::move(got[0]);
  second = std::move(got[1]);
}

// The exception carries the Env as its owner, and PelmoraError takes its message from there. Set
// _cenv before reporting a library failure this way, or the library's own text cannot be found.
void raise_if_failed(int rc, PyObject* self) {
  if (rc) throw PelmoraException(rc, py::reinterpret_borrow<py::object>(self));
}

// Refuses a handle that is not of a live library environment (one of a
// model, say, or of an environment freed since), which every later call
// would refuse, or on which it would do nothing. An object that is no
// handle at all is reported and refused when it is used.
void check_wrapped(PyObject* self, PyObject* cenv) {
  if (!PyCapsule_CheckExact(cenv)) return;
  void* env = handle_pointer(cenv);
  if (!env) throw PelmoraException(-1, "Invalid Environment");
  // Reading a parameter changes nothing; the library checks the handle first.
  int value = 0;
  // The null pointers stand for the minimum, maximum and default, which are not wanted; the return
  // code is what matters, and value is dropped.
  raise_if_failed(PMRgetintparaminfo(static_cast<PMRenv*>(env), "OutputFlag", &value, nullptr, nullptr, nullptr),
                  self);
}

// Arguments by position: 1 logfilename, 2 empty, 3 params, 4 cenv, 5 isDefault. When cenv is given
// the others are ignored, because that branch returns before they are read.
RV_MEMBER(env_dunder_init, "Env.__init__",
          "(self, logfilename='', empty=False, params=None, cenv=None, isDefault=False)", nullptr) {
  PyObject* self = a.raw(0);
  // dispose reads _cenv, _user and _default, so they get values before the first step that can
  // fail. With _cenv still None, an early error leaves dispose nothing to free.
  set_field(self, "_default", Py_False);
  set_field(self, "_cenv", Py_None);
  set_field(self, "_user", Py_True);
  py::object zero = py::int_(0);
  set_field(self, "_modcnt", zero.ptr());
  set_field(self, "_empty", Py_False);
  if (a.raw(4) != Py_None) {
    // Wraps an environment that the library owns elsewhere.
    set_field(self, "_cenv", a.raw(4));
    // Makes dispose leave the environment to its owner. It is cleared before the check, so that a
    // refused handle is not freed when this object is collected.
    set_field(self, "_user", Py_False);
    check_wrapped(self, a.raw(4));
    return py::none();
  }
  // Stays true until the start, so that notices from the setParam calls below are printed by
  // env_message and not handed to PMRmsg.
  set_field(self, "_empty", Py_True);

  PMRenv* env = nullptr;
  int rc = PMRemptyenvadvinternal(&env, 0, version_part("VERSION_MAJOR"),
                                  version_part("VERSION_MINOR"), version_part("VERSION_TECHNICAL"),
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  // Kept before the test, so that the error reads the environment's message
  // and a failed construction still frees it when collected.
  py::object handle = wrap_handle(env);
  set_field(self, "_cenv", handle.ptr());
  raise_if_failed(rc, self);

  LibraryText logfile(a.raw(1));
  raise_if_failed(PMRsetstrparam(env, "LogFile", logfile.c_str()), self);
  raise_if_failed(PMRsetlogcallbackfuncenv(env, &logcallbackstub, nullptr), self);

  PyObject* params = a.raw(3);
  if (params != Py_None) {
    // Any object with an items() method will do, not just a dict; each item must unpack into
    // exactly two values.
    py::object items = checked(PyObject_CallMethodNoArgs(params, RV_STR("items")));
    py::object iter = checked(PyObject_GetIter(items.ptr()));
    // Looked up on the object, so an override in a subclass takes part. Going through setParam
    // also gives these entries its wildcards and the "default" keyword.
    py::object set_param = checked(PyObject_GetAttr(self, RV_STR("setParam")));
    while (PyObject* raw = PyIter_Next(iter.ptr())) {
      py::object pair = py::reinterpret_steal<py::object>(raw);
      py::object name, value;
      unpack_pair(pair.ptr(), name, value);
      checked(PyObject_CallFunctionObjArgs(set_param.ptr(), name.ptr(), value.ptr(), nullptr));
    }
    // The loop also ends when the iterator fails, which must not pass for the end of the settings.
    if (PyErr_Occurred()) throw PythonError{};
  }

  // With empty=True the object is left unstarted and _empty stays true until start() is called;
  // isDefault has no effect on this path.
  if (truth(a.raw(2))) return py::none();
  set_field(self, "_empty", Py_False);
  raise_if_failed(PMRstartenv(env), self);
  if (truth(a.raw(5))) set_field(self, "_default", Py_True);
  return py::none();
}

RV_MEMBER(env_dunder_del, "Env.__del__", "(self)", nullptr) {
  // An object whose __init__ never ran has nothing to free.
  if (!PyObject_HasAttr(a.raw(0), RV_STR("_cenv"))) return py::none();
  // Goes by name through close, and from there through dispose, so that overrides in a subclass
  // run on collection too.
  checked(PyObject_CallMethodNoArgs(a.raw(0), RV_STR("close")));
  return py::none();
}

RV_MEMBER(env_dunder_repr, "Env.__repr__", "(self)", nullptr) {
  return text_form("rivovivir.Env", [&] {
    // Tested first because listing the changes needs a live environment and would raise. An open
    // one with a single change reads, for example, "<rivovivir.Env, Parameter changes:
    // NodeLimit=100>".
    if (!env_is_open(a.raw(0))) return py::str("<rivovivir.Env, invalid or closed state>");
    py::object changes = param_change_list(a.raw(0));
    return py::str(checked(PyUnicode_FromFormat("<rivovivir.Env, %U>", changes.ptr())));
  });
}

RV_MEMBER(env_dunder_enter, "Env.__enter__", "(self)", nullptr) {
  return py::reinterpret_borrow<py::object>(a.raw(0));
}

RV_MEMBER(env_dunder_exit, "Env.__exit__", "(self, exc_type, exc_value, traceback)", nullptr) {
  checked(PyObject_CallMethodNoArgs(a.raw(0), RV_STR("close")));
  // False tells the with statement not to swallow an exception raised in its block.
  return py::bool_(false);
}

RV_MEMBER(env_internal_message, "Env._message", "(self, msg)", nullptr) {
  env_message(a.raw(0), a.raw(1));
  return py::none();
}

RV_MEMBER(env_internal_getCommStats, "Env._getCommStats", "(self)", nullptr) {
  PMRenv* env = env_pointer(a.raw(0));
  // The return code is not looked at; a figure that the library leaves unwritten shows up as -1.0.
  double v[6] = {-1.0, -1.0, -1.0, -1.0, -1.0, -1.0};
  PMRgetcommstats(env, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  // The order must match the order of the output arguments above, since keys[i] labels v[i].
  static const char* const keys[6] = {"recvtime", "recvbytes", "recvmsgs",
                                      "sendtime", "sendbytes", "sendmsgs"};
  py::dict stats;
  for (int i = 0; i < 6; ++i) stats[keys[i]] = py::float_(v[i]);
  return std::move(stats);
}

RV_MEMBER(env_start, "Env.start", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  PMRenv* env = env_pointer(self);
  set_field(self, "_empty", Py_False);
  int rc = PMRstartenv(env);
  if (rc) {
    // Put back before the error is raised, so that env_message goes on printing notices itself
    // while the environment is unstarted.
    set_field(self, "_empty", Py_True);
    raise_if_failed(rc, self);
  }
  return py::reinterpret_borrow<py::object>(self);
}

RV_MEMBER(env_dispose, "Env.dispose", "(self)", kDoc_dispose) {
  PyObject* self = a.raw(0);
  py::object cenv = checked(PyObject_GetAttr(self, RV_STR("_cenv")));
  // Makes a second dispose() do nothing. A wrapped environment also returns here and keeps its
  // _cenv, so it can still be used afterwards.
  if (cenv.is_none() || !field_truth(self, RV_STR("_user"))) return py::none();
  auto* env = static_cast<PMRenv*>(handle_pointer(cenv.ptr()));
  if (field_truth(self, RV_STR("_default"))) {
    py::object exiting = global("pelmora").attr("_exiting");
    if (!truth(exiting.ptr())) {
      // Has to come before PMRfreeenv, since the message is written through the environment
      // itself.
      PMRmsg(env, "Freeing default Pelmora environment\n");
    } else {
      // At exit the loaded models go first, while their environment exists.
      for_each_loaded_model(
          [](PyObject* model) { checked(PyObject_CallMethodNoArgs(model, RV_STR("close"))); });
    }
  }
  PMRfreeenv(env);
  // From here on env_pointer raises for this object instead of handing out the freed pointer.
  set_field(self, "_cenv", Py_None);
  return py::none();
}

RV_MEMBER(env_close, "Env.close", "(self)", kDoc_close) {
  checked(PyObject_CallMethodNoArgs(a.raw(0), RV_STR("dispose")));
  return py::none();
}

// A copy would share the library environment and free it when collected.
RV_MEMBER(env_dunder_copy, "Env.__copy__", "(self)", nullptr) {
  raise(PyExc_TypeError, "Env objects cannot be copied");
}

// The copy module looks for this method separately from __copy__, so both have to refuse.
RV_MEMBER(env_dunder_deepcopy, "Env.__deepcopy__", "(self, memo)", nullptr) {
  raise(PyExc_TypeError, "Env objects cannot be copied");
}

}  // namespace

// The pointer is borrowed: it holds good while the library environment lives, so fetch it again
// after running Python code that might dispose the Env.
PMRenv* env_pointer(PyObject* env) {
  py::object cenv = checked(PyObject_GetAttr(env, RV_STR("_cenv")));
  void* ptr = handle_pointer(cenv.ptr());
  if (!ptr) throw PelmoraException(-1, "Invalid Environment");
  return static_cast<PMRenv*>(ptr);
}

bool env_is_open(PyObject* env) {
  py::object cenv = checked(PyObject_GetAttr(env, RV_STR("_cenv")));
  return handle_pointer(cenv.ptr()) != nullptr;
}

void env_message(PyObject* env, PyObject* text) {
  if (field_truth(env, RV_STR("_empty"))) {
    // Not started: the library writes nothing yet, so print it here.
    py::object info = param_info(env, RV_STR("outputflag"));
    // Index 2 of the information tuple is the current value; with OutputFlag at 0 the notice is
    // dropped.
    py::object flag = checked(PySequence_GetItem(info.ptr(), 2));
    if (truth(flag.ptr())) print_values({text});
    return;
  }
  PMRenv* ptr = env_pointer(env);
  // Callers pass the text without a line end; PMRmsg gets it added here.
  py::object line = checked(PyUnicode_Concat(text, RV_STR("\n")));
  // Must outlive the PMRmsg call, which reads the bytes it holds.
  LibraryText bytes(line.ptr());
  PMRmsg(ptr, bytes.c_str());
}

void env_message(PyObject* env, const char* text) {
  py::object str = checked(PyUnicode_FromString(text));
  env_message(env, str.ptr());
}

}  // namespace rv
