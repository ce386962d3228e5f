// The module functions for interactive use: shell commands, reading models,
// listing the loaded models, releasing the default environment and the
// parameter functions, which act on the default environment (creating it on
// first use) through the like-named Env methods.
#include "core/console.h"
#include "core/param_help.h"
#include "core/pelmora.h"
#include "module/api.h"

namespace rv {
namespace {

// Printed by fn_help when its argument is None. The text is fixed and not built from the functions
// bound below, so adding, renaming or dropping a command means editing it by hand. Adjacent
// literals join into one string, which is why each line carries its own \n.
const char* const kShellHelp =
    "\n"
    "  Pelmora shell.  Available top-level commands are:\n"
    "    read(): Read a model from a file (e.g., m = read(\"junk.mps\")\n"
    "            typically followed by m.optimize())\n"
    "    models(): Provide a list of the currently loaded models.\n"
    "    setParam(): Change a parameter setting (e.g., setParam(\"NodeLimit\", 10)).\n"
    "    readParams(): Read parameter settings from a file.\n"
    "    resetParams(): Reset parameters to their default values.\n"
    "    paramHelp(): Get help on a parameter (e.g., paramHelp(\"NodeLimit\")).\n"
    "    writeParams(): Write current parameter settings to a file.\n"
    "    system(): Perform a shell command (e.g., system(\"ls\")).\n"
    "\n"
    "  Additional help on each of these commands may be obtained by typing\n"
    "  \"help(command)\" (e.g., help(setParam)).\n"
    "\n"
    "  Additional commands are also available for the basic objects that are\n"
    "  created and manipulated within the Pelmora optimizer.  More help on these\n"
    "  commands can be obtained by typing:\n"
    "    help(Model)     : the Pelmora model object\n"
    "    help(Var)       : the Pelmora variable object\n"
    "    help(Constr)    : the Pelmora constraint object\n"
    "    help(Batch)     : the Pelmora batch object\n"
    "    help(PMR.attr)  : Pelmora attributes\n"
    "    help(PMR.param) : Pelmora parameters\n"
    "  ";

// The kDoc_ texts are passed as the last argument of the RV_FUNCTION that binds the function of
// the same name; fn_help passes nullptr there instead. The three examples take different roads
// through fn_paramHelp: no name shows the overview of ParamConstClass, a name with one match
// prints its text, and a pattern with several matches prints only the names.
const char* const kDoc_paramHelp =
    "\n"
    "  ROUTINE:\n"
    "    paramHelp(paramname)\n"
    "\n"
    "  PURPOSE:\n"
    "    Obtain help on a Pelmora parameter.\n"
    "\n"
    "  ARGUMENTS:\n"
    "    paramname (string): The name of the parameter for which help is desired.\n"
    "\n"
    "  EXAMPLE:\n"
    "    paramHelp()\n"
    "    paramHelp(\"NodeLimit\")\n"
    "    paramHelp(\"Heu*\")\n"
    "\n"
    "  NOTES:\n"
    "    The parameter name may contain '*' and '?' wildcards.\n"
    "  ";

const char* const kDoc_system =
    "\n"
    "  ROUTINE:\n"
    "    system(command)\n"
    "\n"
    "  PURPOSE:\n"
    "    Issue a system shell command.\n"
    "\n"
    "  ARGUMENTS:\n"
    "    command (string): The command to pass to the system shell.\n"
    "\n"
    "  EXAMPLE:\n"
    "    system(\"ls\")\n"
    "    system(\"rm junk\")\n"
    "  ";

const char* const kDoc_read =
    "\n"
    "  ROUTINE:\n"
    "    read(filename, env=None)\n"
    "\n"
    "  PURPOSE:\n"
    "    Read an optimization model from a file.\n"
    "\n"
    "  ARGUMENTS:\n"
    "    filename (string): Path to a valid MPS or LP format input file.\n"
    "    env (Env, optional): Specify a Pelmora environment that should\n"
    "                         be used to create the Pelmora Model object.\n"
    "                         Unless you need to control your own environments,\n"
    "                         its value should be left at None; the\n"
    "                         the default environment is used in this case.\n"
    "\n"
    "  RETURN VALUE:\n"
    "    A Model object.\n"
    "\n"
    "  EXAMPLE:\n"
    "    m = read(\"examples/model.mps.gz\")\n"
    "    m.optimize()\n"
    "\n"
    "  NOTES:\n"
    "    The file type is determined from the file name suffix, which must be\n"
    "    one of .lp, .mps, .rew, or .rlp.  This routine can read files that have\n"
    "    been compressed with either gzip or bzip2, so additional suffixes of\n"
    "    .gz or .bz2 are accepted.\n"
    "\n"
    "    The file name may contain the '*' and '?' wildcard characters.  If\n"
    "    more than one file matches, this routine will read the first match.\n"
    "  ";

const char* const kDoc_models =
    "\n"
    "  ROUTINE:\n"
    "    models()\n"
    "\n"
    "  PURPOSE:\n"
    "    Provide a list of currently loaded models.\n"
    "\n"
    "  ARGUMENTS:\n"
    "    None.\n"
    "\n"
    "  EXAMPLE:\n"
    "    models()\n"
    "  ";

const char* const kDoc_disposeDefaultEnv =
    "\n"
    "  ROUTINE:\n"
    "    disposeDefaultEnv()\n"
    "\n"
    "  PURPOSE:\n"
    "    Release default Pelmora environment.\n"
    "\n"
    "  ARGUMENTS:\n"
    "    None.\n"
    "\n"
    "  EXAMPLE:\n"
    "    disposeDefaultEnv()\n"
    "  ";

// The six items listed under RETURN VALUE are the ones fn_getParamInfo keeps with its slice from 0
// to 6, so this list and the slice bound have to change together.
const char* const kDoc_getParamInfo =
    "\n"
    "  ROUTINE:\n"
    "    getParamInfo(paramname)\n"
    "\n"
    "  PURPOSE:\n"
    "    Get information about a parameter.\n"
    "\n"
    "  ARGUMENTS:\n"
    "    paramname (string): The name of the parameter.\n"
    "\n"
    "  RETURN VALUE:\n"
    "    A tuple containing the parameter name, the parameter type, the\n"
    "    current value, the minimum allowed value, the maximum allowed value,\n"
    "    and the default value.\n"
    "\n"
    "  EXAMPLE:\n"
    "    model.getParamInfo(\"NodeLimit\")\n"
    "\n"
    "  NOTES:\n"
    "    The parameter name may contain the '*' and '?' wildcards.\n"
    "\n"
    "    To get information about a parameter setting for a single model, use\n"
    "    Model.getParamInfo().\n"
    "\n"
    "    paramHelp() provides additional information on the available parameters.\n"
    "  ";

const char* const kDoc_fixTuneParam =
    "\n"
    "  ROUTINE:\n"
    "    fixTuneParam(paramname)\n"
    "\n"
    "  PURPOSE:\n"
    "\n"
    "  ARGUMENTS:\n"
    "    paramname (string): The name of the parameter.\n"
    "\n"
    "  EXAMPLE:\n"
    "\n"
    "  NOTES:\n"
    "  ";

const char* const kDoc_setParam =
    "\n"
    "  ROUTINE:\n"
    "    setParam(paramname, newvalue)\n"
    "\n"
    "  PURPOSE:\n"
    "    Set a parameter to a new value.\n"
    "\n"
    "  ARGUMENTS:\n"
    "    paramname (string): The name of the parameter.\n"
    "    newvalue: The desired new value.  The type of the value should be\n"
    "              compatible with the parameter type (e.g., an integer parameter\n"
    "              takes an integer value).  One important exception: the string\n"
    "              \"default\" will revert the specified parameter to its\n"
    "              default value.\n"
    "\n"
    "  EXAMPLE:\n"
    "    setParam(\"NodeLimit\", 100)\n"
    "    setParam(\"TimeLimit\", \"default\")\n"
    "\n"
    "  NOTES:\n"
    "    The parameter name may contain the '*' and '?' wildcards.\n"
    "\n"
    "    To change a parameter setting for a single model, use Model.setParam().\n"
    "\n"
    "    paramHelp() provides additional information on the available parameters.\n"
    "  ";

const char* const kDoc_resetParams =
    "\n"
    "  ROUTINE:\n"
    "    resetParams()\n"
    "\n"
    "  PURPOSE:\n"
    "    Reset all parameters to their default values.\n"
    "\n"
    "  ARGUMENTS:\n"
    "    None.\n"
    "\n"
    "  EXAMPLE:\n"
    "    resetParams()\n"
    "  ";

const char* const kDoc_readParams =
    "\n"
    "  ROUTINE:\n"
    "    readParams(filename)\n"
    "\n"
    "  PURPOSE:\n"
    "    Read a set of parameter settings from a file.\n"
    "\n"
    "  ARGUMENTS:\n"
    "    filename (string): Path to a file containing a list of parameter settings.\n"
    "\n"
    "  EXAMPLE:\n"
    "    readParams(\"pelmora.prm\")\n"
    "\n"
    "  NOTES:\n"
    "    The parameter file should contain name-value pairs, each on its own line.\n"
    "    A hash symbol at the beginning of a line indicates that the line should be\n"
    "    ignored.  Here is an example of a valid parameter file:\n"
    "\n"
    "      # List of changed parameters\n"
    "      TimeLimit      100\n"
    "      IterationLimit 1000\n"
    "  ";

const char* const kDoc_writeParams =
    "\n"
    "  ROUTINE:\n"
    "    writeParams(filename)\n"
    "\n"
    "  PURPOSE:\n"
    "    Write non-default parameter settings to a file.\n"
    "\n"
    "  ARGUMENTS:\n"
    "    filename (string): The name of the file to which non-default parameter\n"
    "                       settings should be written.\n"
    "\n"
    "  EXAMPLE:\n"
    "    writeParams(\"changed.prm\")\n"
    "\n"
    "  NOTES:\n"
    "    Upon completion, the specified file will contain a set of name-value\n"
    "    pairs, one per line, that indicates the set of parameters with\n"
    "    non-default values.\n"
    "  ";

// obj.<method>(*args).
py::object call_method(PyObject* obj, const char* method, std::initializer_list<py::handle> args) {
  // The method is found by ordinary attribute lookup on the object, so an override in a subclass
  // or on the instance itself is the one that runs.
  py::object func = checked(PyObject_GetAttrString(obj, method));
  // PyObject_Call needs a real tuple even without arguments; an empty list such as the one from
  // fn_models gives an empty tuple here.
  py::tuple argv(args.size());
  size_t i = 0;
  // The handles in the list only borrow their objects, while the tuple owns its items, so a
  // reference is added for each one.
  for (py::handle h : args) argv[i++] = py::reinterpret_borrow<py::object>(h);
  return checked(PyObject_Call(func.ptr(), argv.ptr(), nullptr));
}

// pelmora.<method>(*args), the class looked up afresh at each call.
py::object call_pelmora(const char* method, std::initializer_list<py::handle> args) {
  // The temporary returned by global() lives until the end of the full expression, so the class
  // stays referenced while its method runs, even if the name is bound to something else meanwhile.
  return call_method(global("pelmora").ptr(), method, args);
}

// The like-named method of the default environment (created on first use);
// its result is dropped.
py::object on_default_env(const char* method, std::initializer_list<py::handle> args) {
  // The temporary holds a reference to the environment for the whole call, so the environment
  // object outlives the method whatever happens to the default one in the meantime. A failure is
  // thrown from call_method, so None is returned only after the method has succeeded.
  call_method(default_env(true).ptr(), method, args);
  return py::none();
}

// An omitted argument and an explicit None take the same branch and print the shell text. For
// another object its __doc__ is printed, and nothing is returned to the caller but None.
RV_FUNCTION(fn_help, "help", CallForm::Args, "(argument=None)", nullptr) {
  PyObject* argument = a.raw(0);
  if (argument == Py_None) {
    print_values({py::str(kShellHelp)});
  } else {
    // The attribute is read from the object itself, so an instance without a __doc__ of its own
    // shows that of its class, and an object without documentation hands None to print_values.
    py::object doc = checked(PyObject_GetAttr(argument, RV_STR("__doc__")));
    print_values({doc});
  }
  return py::none();
}

// Resolves the name or pattern to a list of parameter names through the environment, then looks
// the single match up in the help table. The environment is obtained and asked for the list before
// the None test, so paramHelp() without a name also creates the default environment.
RV_FUNCTION(fn_paramHelp, "paramHelp", CallForm::Args, "(paramname=None)", kDoc_paramHelp) {
  PyObject* paramname = a.raw(0);
  py::object table = param_help_table();
  py::object env = default_env(true);
  py::object names = checked(PyObject_CallMethodOneArg(env.ptr(), RV_STR("_paramlist"), paramname));
  if (paramname == Py_None) {
    // Both ParamConstClass and help are fetched by name at the time of the call, so a rebound help
    // is the one that shows the overview.
    py::object overview = global("ParamConstClass");
    checked(PyObject_CallOneArg(global("help").ptr(), overview.ptr()));
    return py::none();
  }
  Py_ssize_t n = PyObject_Length(names.ptr());
  if (n < 0) throw PythonError{};
  // With several matches only the names are shown; the user is expected to call again with one of
  // them to get its text.
  if (n > 1) {
    print_values({py::str("Matching parameters:"), names});
    return py::none();
  }
  if (n == 1) {
    py::object name = checked(PySequence_GetItem(names.ptr(), 0));
    // A null result means either that the key is absent or that the lookup failed, and the
    // PyErr_Occurred test below tells the two apart. The borrowed text stays valid because table
    // is held until the function returns.
    PyObject* text = PyDict_GetItemWithError(table.ptr(), name.ptr());  // borrowed
    if (text) {
      print_values({text});
      return py::none();
    }
    if (PyErr_Occurred()) throw PythonError{};
  }
  // Reached when nothing matches, and also when the one match has no entry in the help table.
  // PyUnicode_Concat accepts only str, so for an argument of another type its TypeError is thrown
  // in place of this exception.
  throw PelmoraException(
      0, checked(PyUnicode_Concat(RV_STR("No help found for parameter "), paramname)));
}

RV_FUNCTION(fn_system, "system", CallForm::One, "(command)", kDoc_system) {
  // Running the caller's command through the shell is what this function is for.
  py::object os = global("os");
  // The status returned by os.system is dropped: a command that exits with an error still gives
  // None here, and only an exception raised by the call itself reaches the user.
  checked(PyObject_CallMethodOneArg(os.ptr(), RV_STR("system"), a.raw(0)));
  return py::none();
}

// An omitted env is passed on as None, so choosing the environment is left to the class method,
// whose result is returned unchanged.
RV_FUNCTION(fn_read, "read", CallForm::Args, "(filename, env=None)", kDoc_read) {
  return call_pelmora("read", {a[0], a[1]});
}

RV_FUNCTION(fn_models, "models", CallForm::None, "()", kDoc_models) {
  return call_pelmora("models", {});
}

// Goes to the class and not through on_default_env, which would first create an environment when
// there is none, only to have it released.
RV_FUNCTION(fn_disposeDefaultEnv, "disposeDefaultEnv", CallForm::None, "()",
            kDoc_disposeDefaultEnv) {
  return call_pelmora("disposeDefaultEnv", {});
}

// Reduces the argument to one parameter name and returns the first six items of what _getParamInfo
// gives for it. For example, "NodeLimit" is listed by _paramlist as a single name, which is then
// queried; a pattern that lists three names leaves info at None and ends in the "Unknown
// parameter" error.
RV_FUNCTION(fn_getParamInfo, "getParamInfo", CallForm::One, "(paramname)", kDoc_getParamInfo) {
  PyObject* paramname = a.raw(0);
  py::object env = default_env(true);
  // An exact name, or a pattern that selects exactly one parameter; a hidden
  // name is never a pattern.
  bool hidden = false;
  // PyUnicode_Find may only be called on a str; an argument of another type skips the test and is
  // left for _paramlist to accept or refuse.
  if (PyUnicode_Check(paramname)) {
    // The result is a position, -1 for no match or -2 for an error. The search is case-sensitive
    // and covers the whole name, so the marker counts at position 0 and at a later one alike.
    Py_ssize_t at = PyUnicode_Find(paramname, RV_STR("PELM_PAR_"), 0, PY_SSIZE_T_MAX, 1);
    if (at == -2) throw PythonError{};
    hidden = at >= 0;
  }
  // The hidden name is wrapped in a one-element tuple so that both branches yield a sequence and
  // share the length test and the item access below.
  py::object names =
      hidden ? py::object(py::make_tuple(py::reinterpret_borrow<py::object>(paramname)))
             : checked(PyObject_CallMethodOneArg(env.ptr(), RV_STR("_paramlist"), paramname));
  Py_ssize_t n = PyObject_Length(names.ptr());
  if (n < 0) throw PythonError{};
  py::object info = py::none();
  // Zero matches and several matches both leave info at None, as does a None from _getParamInfo,
  // so the three cases share one exception.
  if (n == 1) {
    py::object name = checked(PySequence_GetItem(names.ptr(), 0));
    info = checked(PyObject_CallMethodOneArg(env.ptr(), RV_STR("_getParamInfo"), name.ptr()));
  }
  if (info.is_none())
    throw PelmoraException(0, checked(PyUnicode_FromFormat("Unknown parameter %S", paramname)));
  // Keeps items 0 to 5. A slice is clipped to the length of the sequence, so items from the
  // seventh on are cut off and a shorter result would come back whole.
  return checked(PySequence_GetSlice(info.ptr(), 0, 6));
}

RV_FUNCTION(fn_fixTuneParam, "fixTuneParam", CallForm::One, "(paramname)", kDoc_fixTuneParam) {
  return on_default_env("fixTuneParam", {a[0]});
}

// Both arguments go on unchanged, so setParam("NodeLimit", 100) becomes a setParam call with the
// same two values on the default environment. Wildcards, the string "default" and type checks are
// left to that method.
RV_FUNCTION(fn_setParam, "setParam", CallForm::Args, "(paramname, newvalue)", kDoc_setParam) {
  return on_default_env("setParam", {a[0], a[1]});
}

RV_FUNCTION(fn_resetParams, "resetParams", CallForm::None, "()", kDoc_resetParams) {
  return on_default_env("resetParams", {});
}

// The file name is not opened or tested here; a failure to read it surfaces as whatever the
// environment's method raises.
RV_FUNCTION(fn_readParams, "readParams", CallForm::One, "(filename)", kDoc_readParams) {
  return on_default_env("readParams", {a[0]});
}

RV_FUNCTION(fn_writeParams, "writeParams", CallForm::One, "(filename)", kDoc_writeParams) {
  return on_default_env("writeParams", {a[0]});
}

}  // namespace
}  // namespace rv
