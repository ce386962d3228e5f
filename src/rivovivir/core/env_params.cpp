// The parameter methods of Env: lookup by exact name or wildcard pattern,
// typed writes, tune-fixing, reset and parameter files. A change made on
// the default environment is carried into the environment of each loaded
// model, since every model works on its own copy of the parameters.
#include "core/env.h"

#include "core/extern.h"
#include "core/handles.h"
#include "core/pelmora.h"

#include <cmath>
#include <string>

namespace rv {

namespace {

// Turns a parameter name and a Python value into typed library calls. The parts share the
// information tuple that param_info builds: name, type, current value, minimum, maximum, default
// and flags, at indexes 0 to 6. A change first narrows its name to one tuple in select_param, then
// replaces the word "default" by item 5, and set_one_param picks the library call by the type in
// item 1. setParam, fixTuneParam and resetParams go on to the loaded models only after the call on
// the default environment has succeeded.
const char* const kDoc_setParam =
    "\n"
    "    ROUTINE:\n"
    "      setParam(paramname, newval)\n"
    "\n"
    "    PURPOSE:\n"
    "      Set a parameter of the environment to a new value.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      paramname (string): The name of the parameter.\n"
    "      newval: The desired new value.  The type of the value should be\n"
    "              compatible with the parameter type (e.g., an integer parameter\n"
    "              takes an integer value).  The string \"default\" reverts the\n"
    "              parameter to its default value.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      env = pm.Env()\n"
    "      env.setParam(\"NodeLimit\", 100)\n"
    "      env.setParam(\"TimeLimit\", \"default\")\n"
    "\n"
    "    NOTES:\n"
    "      The parameter name may contain the '*' and '?' wildcards, and letter\n"
    "      case is ignored.  A pattern changes a parameter only when it matches\n"
    "      exactly one; otherwise the matching names are listed.\n"
    "\n"
    "      Models keep their own copy of the parameters of the environment\n"
    "      they were created on; use Model.setParam() to change a model's.\n"
    "    ";

const char* const kDoc_resetParams =
    "\n"
    "    ROUTINE:\n"
    "      resetParams()\n"
    "\n"
    "    PURPOSE:\n"
    "      Reset all parameters of the environment to their default values.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      env.resetParams()\n"
    "    ";

const char* const kDoc_readParams =
    "\n"
    "    ROUTINE:\n"
    "      readParams(filename)\n"
    "\n"
    "    PURPOSE:\n"
    "      Read a set of parameter settings from a file into the environment.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      filename (string): Path to a file containing a list of parameter settings.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      env.readParams(\"pelmora.prm\")\n"
    "\n"
    "    NOTES:\n"
    "      The parameter file should contain name-value pairs, each on its own\n"
    "      line.  A hash symbol at the beginning of a line indicates that the\n"
    "      line should be ignored.\n"
    "    ";

const char* const kDoc_writeParams =
    "\n"
    "    ROUTINE:\n"
    "      writeParams(filename)\n"
    "\n"
    "    PURPOSE:\n"
    "      Write the non-default parameter settings of the environment to a file.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      filename (string): The name of the file to which non-default parameter\n"
    "                         settings should be written.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      env.writeParams(\"changed.prm\")\n"
    "\n"
    "    NOTES:\n"
    "      The file holds one name-value pair per line.  Secret settings\n"
    "      (passwords, keys, tokens) are never written.\n"
    "    ";

// A str subclass may return anything from upper(), so the result's type is tested before the
// comparison.
bool upper_equals(PyObject* text, const char* upper) {
  py::object up = checked(PyObject_CallMethodNoArgs(text, RV_STR("upper")));
  return PyUnicode_Check(up.ptr()) && PyUnicode_CompareWithASCIIString(up.ptr(), upper) == 0;
}

// "default" in any mix of case stands for the parameter's default value.
py::object resolve_default(PyObject* info, PyObject* value) {
  // Only text can be the keyword, so numbers pass straight through. It holds for string parameters
  // too: the literal text "default" cannot be stored as a value, as it gives item 5 of the tuple.
  if (PyUnicode_Check(value) && upper_equals(value, "DEFAULT"))
    return checked(PySequence_GetItem(info, 5));
  return py::reinterpret_borrow<py::object>(value);
}

// Returns a new reference; an index out of range raises IndexError.
py::object item(PyObject* seq, Py_ssize_t i) { return checked(PySequence_GetItem(seq, i)); }

// A double parameter value, with the library's infinity as a float infinity.
py::object param_double(double v, double infinity) {
  // Values at or beyond the limit collapse to one infinity. Were the limit 1e100, then 1e100 and
  // 3e100 would both become inf, -1e100 would become -inf, and 5.0 would stay. An infinite current
  // value therefore compares equal to an infinite default in param_change_list.
  if (v >= infinity) v = HUGE_VAL;
  else if (v <= -infinity) v = -HUGE_VAL;
  return py::float_(v);
}

py::object string_info(PMRenv* env, PyObject* name, const char* cname, PyObject* flags) {
  char def[PMR_MAX_STRLEN + 1] = {};
  // Only the default is taken from this call, which is given no buffer size. The current value
  // comes from the call below, which is told the size and reports the length.
  PMRgetstrparaminfo(env, cname, nullptr, def);
  std::string value(PMR_MAX_STRLEN, '\0');
  int length = 0;
  PMRgetlongstrparam(env, cname, &value[0], PMR_MAX_STRLEN, &length);
  // The reported length leaves out the closing NUL, so a length equal to the buffer size did not
  // fit. Were PMR_MAX_STRLEN 512, a length of 511 would fit, while 512 would lead to a second read
  // into 513 bytes.
  if (length >= PMR_MAX_STRLEN) {
    // A long value (a list of hosts, a path): read it again in full.
    value.assign(static_cast<size_t>(length) + 1, '\0');
    PMRgetlongstrparam(env, cname, &value[0], length + 1, &length);
  }
  // Cuts the zero filler after the text; otherwise the decoded string would carry it as NUL
  // characters.
  value.resize(std::char_traits<char>::length(value.c_str()));
  py::object current = checked(PyUnicode_DecodeUTF8(value.data(), value.size(), "strict"));
  // The empty strings fill the places of minimum and maximum, so that default and flags sit at
  // indexes 5 and 6 for all three types.
  return py::make_tuple(py::reinterpret_borrow<py::object>(name),
                        py::reinterpret_borrow<py::object>((PyObject*)&PyUnicode_Type), current,
                        py::str(""), py::str(""), library_text(def),
                        py::reinterpret_borrow<py::object>(flags));
}

// The one parameter that a change by `name` acts on, as its information
// tuple; None after a notice when the name selects several parameters or
// none. A hidden name is never a pattern.
py::object select_param(PyObject* env, PyObject* name) {
  py::object found = checked(PyObject_CallMethod(name, "find", "s", "PELM_PAR_"));
  long at = PyLong_AsLong(found.ptr());
  // -1 is both the answer "not found" and the error result of PyLong_AsLong, so the error
  // indicator decides.
  if (at == -1 && PyErr_Occurred()) throw PythonError{};
  // A name containing PELM_PAR_ skips the lookup and is taken literally, wildcards included. If
  // the library does not know it, the result is the "Unknown parameter" error below and not the
  // "No parameters matching" notice.
  py::object names = at >= 0 ? py::object(py::make_tuple(py::reinterpret_borrow<py::object>(name)))
                             : param_list(env, name);
  Py_ssize_t n = PySequence_Size(names.ptr());
  if (n < 0) throw PythonError{};
  // An ambiguous pattern changes nothing: the caller gets None and returns after the notice.
  if (n >= 2) {
    py::object list = checked(PySequence_List(names.ptr()));
    py::object text = checked(PyUnicode_FromFormat("Matching parameters: %R", list.ptr()));
    env_message(env, text.ptr());
    return py::none();
  }
  if (n == 0) {
    py::object text = checked(PyUnicode_FromFormat("No parameters matching '%S' found", name));
    env_message(env, text.ptr());
    return py::none();
  }
  py::object selected = item(names.ptr(), 0);
  py::object info = param_info(env, selected.ptr());
  // Reached with None by a hidden name that the library does not know, since that name was not
  // looked up before.
  if (info.is_none())
    throw PelmoraException(
        0, checked(PyUnicode_FromFormat("Unknown parameter %S", selected.ptr())));
  return info;
}

// Compares identity: another Env with the same settings is not the default one.
bool is_default_env(PyObject* env) { return default_env(false).ptr() == env; }

// The library environment of a loaded model (null when it is gone).
PMRenv* model_env_pointer(PyObject* model) {
  py::object env = checked(PyObject_GetAttr(model, RV_STR("_env")));
  py::object cenv = checked(PyObject_GetAttr(env.ptr(), RV_STR("_cenv")));
  return static_cast<PMRenv*>(handle_pointer(cenv.ptr()));
}

RV_MEMBER(env_internal_paramlist, "Env._paramlist", "(self, paramname)", nullptr) {
  return param_list(a.raw(0), a.raw(1));
}

RV_MEMBER(env_internal_getParamInfo, "Env._getParamInfo", "(self, paramname)", nullptr) {
  return param_info(a.raw(0), a.raw(1));
}

RV_MEMBER(env_private_setone, "Env.__setone", "(self, paraminfo, newval)", nullptr) {
  return py::bool_(set_one_param(a.raw(0), a.raw(1), a.raw(2)));
}

RV_MEMBER(env_setParam, "Env.setParam", "(self, paramname, newval)", kDoc_setParam) {
  PyObject* self = a.raw(0);
  // Called for its exception alone. A closed Env is refused here, before the name is examined; a
  // name that is not text would otherwise just give the "No parameters matching" notice.
  env_pointer(self);
  py::object info = select_param(self, a.raw(1));
  if (info.is_none()) return py::none();
  // Resolved once against this Env's tuple, so the loaded models below receive the same value.
  py::object value = resolve_default(info.ptr(), a.raw(2));
  // A library error leaves set_one_param as an exception, so the models are not touched unless
  // this environment accepted the value.
  if (set_one_param(self, info.ptr(), value.ptr()) && is_default_env(self)) {
    for_each_loaded_model([&](PyObject* model) {
      py::object env = checked(PyObject_GetAttr(model, RV_STR("_env")));
      // Reuses the tuple for its name and type; the write itself goes to the model's own
      // environment, which is also the owner named in an error.
      set_one_param(env.ptr(), info.ptr(), value.ptr());
    });
  }
  return py::none();
}

RV_MEMBER(env_fixTuneParam, "Env.fixTuneParam", "(self, paramname)", nullptr) {
  PyObject* self = a.raw(0);
  PMRenv* env = env_pointer(self);
  py::object info = select_param(self, a.raw(1));
  if (info.is_none()) return py::none();
  py::object name = item(info.ptr(), 0);
  LibraryText cname(name.ptr());
  // Only the return code for this Env raises an error; those of the models below are not looked
  // at.
  if (int rc = PMRfixtuneparam(env, cname.c_str()))
    throw PelmoraException(rc, py::reinterpret_borrow<py::object>(self));
  if (is_default_env(self)) {
    for_each_loaded_model([&](PyObject* model) {
      // A model whose library environment is gone is passed over.
      if (PMRenv* model_env = model_env_pointer(model)) PMRfixtuneparam(model_env, cname.c_str());
    });
  }
  return py::none();
}

RV_MEMBER(env_resetParams, "Env.resetParams", "(self)", kDoc_resetParams) {
  PyObject* self = a.raw(0);
  PMRenv* env = env_pointer(self);
  // Written before the reset, so it still goes out under the output settings in force until now;
  // the reset changes those as well.
  env_message(self, "Reset all parameters");
  if (int rc = PMRresetparams(env))
    throw PelmoraException(rc, py::reinterpret_borrow<py::object>(self));
  bool is_default = is_default_env(self);
  py::object interactive = global("pelmora").attr("_pelmora__interactive");
  int on = PyObject_IsTrue(interactive.ptr());
  check(on);
  // Has to follow the reset, which would undo the log file. setParam also carries LogFile into the
  // loaded models, but the loop below then resets them, so the setting lasts on the default
  // environment alone.
  if (on && is_default) {
    // After pelmora.interactive() the default environment keeps logging.
    checked(PyObject_CallMethod(self, "setParam", "ss", "LogFile", "pelmora.log"));
  }
  if (is_default) {
    for_each_loaded_model([](PyObject* model) {
      if (PMRenv* model_env = model_env_pointer(model)) PMRresetparams(model_env);
    });
    // This second notice goes out under the settings as they stand after the reset.
    env_message(self, "Reset all parameters to their default values");
  }
  return py::none();
}

// readParams and writeParams: one library call on a file, then a notice.
py::object param_file_call(Args a, int (*call)(PMRenv*, const char*), const char* notice) {
  PyObject* self = a.raw(0);
  LibraryText filename(a.raw(1));
  PMRenv* env = env_pointer(self);
  if (int rc = call(env, filename.c_str()))
    throw PelmoraException(rc, py::reinterpret_borrow<py::object>(self));
  // Decodes a name given as bytes, so that b"a.prm" shows as "Read parameters from file a.prm"
  // without the b and quotes. This is why each notice ends in a space.
  py::object shown = bytes_to_string(a.raw(1));
  py::object text = checked(PyUnicode_FromFormat("%s%S", notice, shown.ptr()));
  env_message(self, text.ptr());
  return py::none();
}

// The settings go into this environment alone: unlike setParam, it does not pass them on to loaded
// models, even on the default environment. The notice is sent under the settings just read.
RV_MEMBER(env_readParams, "Env.readParams", "(self, filename)", kDoc_readParams) {
  return param_file_call(a, &PMRreadparams, "Read parameters from file ");
}

RV_MEMBER(env_writeParams, "Env.writeParams", "(self, filename)", kDoc_writeParams) {
  return param_file_call(a, &PMRwriteparams, "Wrote non-default parameter settings to file ");
}

}  // namespace

// Raises for a closed Env, but returns None for a name without one of the three known types. The
// name is kept in the caller's spelling.
py::object param_info(PyObject* env, PyObject* name) {
  LibraryText cname(name);
  PMRenv* ptr = env_pointer(env);
  unsigned int flag_bits = 0;
  PMRgetparamflags(ptr, cname.c_str(), &flag_bits);
  py::object flags = checked(PyLong_FromUnsignedLong(flag_bits));
  py::object given = py::reinterpret_borrow<py::object>(name);
  // 1 is an integer, 2 a double and 3 a string parameter. The Python type put in the tuple is what
  // set_one_param later compares by identity.
  switch (PMRgetparamtype(ptr, cname.c_str())) {
    case 1: {
      int cur = 0, lo = 0, hi = 0, def = 0;
      PMRgetintparaminfo(ptr, cname.c_str(), &cur, &lo, &hi, &def);
      return py::make_tuple(given, py::reinterpret_borrow<py::object>((PyObject*)&PyLong_Type),
                            cur, lo, hi, def, flags);
    }
    case 2: {
      double cur = 0, lo = 0, hi = 0, def = 0;
      PMRgetdblparaminfo(ptr, cname.c_str(), &cur, &lo, &hi, &def);
      py::object limit = global("PMR").attr("INFINITY");
      double infinity = PyFloat_AsDouble(limit.ptr());
      // -1.0 is an ordinary double as well as the error result, so the error indicator has to
      // confirm a failure.
      if (infinity == -1.0 && PyErr_Occurred()) throw PythonError{};
      return py::make_tuple(given, py::reinterpret_borrow<py::object>((PyObject*)&PyFloat_Type),
                            param_double(cur, infinity), param_double(lo, infinity),
                            param_double(hi, infinity), param_double(def, infinity), flags);
    }
    case 3:
      return string_info(ptr, name, cname.c_str(), flags.ptr());
    default:
      return py::none();
  }
}

py::object param_list(PyObject* env, PyObject* name) {
  py::list names;
  if (!PyUnicode_Check(name)) return std::move(names);
  PMRenv* ptr = env_pointer(env);
  LibraryText cname(name);
  // An exact name wins over pattern matching and comes back as the caller spelled it. A negative
  // type means that the library does not know the name, which is then tried as a pattern.
  if (PMRgetparamtype(ptr, cname.c_str()) >= 0) {
    names.append(py::reinterpret_borrow<py::object>(name));
    return std::move(names);
  }
  // Both sides are put in upper case to ignore letter case: "time*" becomes "TIME*" and matches
  // TIMELIMIT, while the list receives the library's own spelling, TimeLimit.
  py::object pattern = checked(PyObject_CallMethodNoArgs(name, RV_STR("upper")));
  py::object fnmatch = global("fnmatch").attr("fnmatch");
  int count = PMRgetnumparams(ptr);
  for (int i = 0; i < count; ++i) {
    const char* text = nullptr;
    PMRgetparamname(ptr, i, &text);
    // An index for which the library gives no name is left out.
    if (!text) continue;
    py::object param = library_text(text);
    py::object upper = checked(PyObject_CallMethodNoArgs(param.ptr(), RV_STR("upper")));
    py::object hit = checked(
        PyObject_CallFunctionObjArgs(fnmatch.ptr(), upper.ptr(), pattern.ptr(), nullptr));
    int match = PyObject_IsTrue(hit.ptr());
    check(match);
    if (match) names.append(param);
  }
  return std::move(names);
}

bool set_one_param(PyObject* env, PyObject* info, PyObject* value) {
  // setParam has resolved the keyword already, but Env.__setone passes its value as given, so it
  // is handled here too.
  py::object v = resolve_default(info, value);
  py::object name = item(info, 0);
  LibraryText cname(name.ptr());
  py::object type = item(info, 1);
  PMRenv* ptr = env_pointer(env);
  int rc;
  if (type.ptr() == (PyObject*)&PyLong_Type) {
    rc = PMRsetintparam(ptr, cname.c_str(), to_c_int(v.ptr()));
  } else if (type.ptr() == (PyObject*)&PyFloat_Type) {
    double d = PyFloat_AsDouble(v.ptr());
    // Setting a parameter to -1.0 is legitimate; only a pending Python error makes it a failed
    // conversion.
    if (d == -1.0 && PyErr_Occurred()) throw PythonError{};
    rc = PMRsetdblparam(ptr, cname.c_str(), d);
  } else if (type.ptr() == (PyObject*)&PyUnicode_Type) {
    LibraryText text(v.ptr());
    rc = PMRsetstrparam(ptr, cname.c_str(), text.c_str());
  } else {
    // Nothing has been written at this point, and setParam takes false as a reason to leave the
    // models alone.
    return false;
  }
  if (rc) throw PelmoraException(rc, py::reinterpret_borrow<py::object>(env));
  return true;
}

py::object param_change_list(PyObject* env) {
  // The pattern "*" selects the names of all parameters. The calls go through the object's
  // methods, so overrides in a subclass shape the list as well.
  py::object names = checked(PyObject_CallMethod(env, "_paramlist", "s", "*"));
  py::object iter = checked(PyObject_GetIter(names.ptr()));
  py::list entries;
  while (PyObject* raw = PyIter_Next(iter.ptr())) {
    py::object name = py::reinterpret_steal<py::object>(raw);
    py::object info =
        checked(PyObject_CallMethodOneArg(env, RV_STR("_getParamInfo"), name.ptr()));
    py::object flag_value = item(info.ptr(), 6);
    // The mask form does not raise for a number that is too large, but it does for an object that
    // is no integer, hence the error test.
    unsigned long flags = PyLong_AsUnsignedLongMask(flag_value.ptr());
    if (PyErr_Occurred()) throw PythonError{};
    py::object current = item(info.ptr(), 2);
    py::object def = item(info.ptr(), 5);
    // Python's own comparison serves integers, floats and strings alike; the result -1 means that
    // the comparison raised.
    int differs = PyObject_RichCompareBool(current.ptr(), def.ptr(), Py_NE);
    check(differs);
    if (!differs || (flags & PMR_PARAMFLAG_SILENT)) continue;
    // Replaced before any formatting, so the value of an opaque parameter does not enter the text.
    py::object shown = (flags & PMR_PARAMFLAG_OPAQUE) ? py::str("(user-defined)") : current;
    entries.append(checked(PyUnicode_FromFormat("%S=%S", name.ptr(), shown.ptr())));
  }
  if (PyErr_Occurred()) throw PythonError{};
  if (entries.empty()) return py::str("No parameter changes");
  // With NodeLimit at 100 and TimeLimit at 5.0, both changed, the result is "Parameter changes:
  // NodeLimit=100, TimeLimit=5.0", in the order in which _paramlist gave the names.
  py::object joined = checked(PyUnicode_Join(RV_STR(", "), entries.ptr()));
  return checked(PyUnicode_FromFormat("Parameter changes: %U", joined.ptr()));
}

}  // namespace rv
