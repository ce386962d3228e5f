/*
 * Fills the module dictionary name by name, as the top-level statements of a Python module would.
 * run_module_body goes through a fixed list of steps, and RV_STEP notes the source line of each
 * before running it. A step imports a module, binds a class or function, makes an alias or stores
 * a new dict. A failing step throws, which ends the run and leaves the names bound so far in
 * place. Order matters where a step reads an earlier result, as alias and bind_izip do.
 */
#include "module/body.h"

#include "module/api.h"
#include "module/constants.h"
#include "module/registry.h"

namespace rv {

namespace {

void import_module(const char* name) {
  // With no from-list the import returns the top-level package, so a dotted name would bind its
  // first part under the full dotted text; the names passed here have no dots. Level 0 asks for an
  // absolute import.
  py::object module = checked(PyImport_ImportModuleLevel(name, module_dict(), module_dict(),
                                                         nullptr, 0));
  check(PyDict_SetItemString(module_dict(), name, module.ptr()));
}

// The target must be bound already, since its value is read now. Both names then hold the same
// object, as all_ and and_ do, and rebinding one later leaves the other alone.
void alias(const char* name, const char* target) {
  py::object value = global(target);
  check(PyDict_SetItemString(module_dict(), name, value.ptr()));
}

// PMRStringIO: StringIO from a module of that name, else io.StringIO.
void bind_stringio() {
  PyObject* module = PyImport_ImportModuleLevel("StringIO", module_dict(), module_dict(),
                                                nullptr, 0);
  py::object cls;
  if (module) {
    py::object owned = py::reinterpret_steal<py::object>(module);
    cls = checked(PyObject_GetAttrString(module, "StringIO"));
  } else {
    // An ImportError, which includes ModuleNotFoundError, leads to io. An exception of another
    // kind raised during the import stays pending and stops the module body.
    if (!PyErr_ExceptionMatches(PyExc_ImportError)) throw PythonError{};
    PyErr_Clear();
    py::object io = checked(PyImport_ImportModule("io"));
    cls = checked(PyObject_GetAttrString(io.ptr(), "StringIO"));
  }
  check(PyDict_SetItemString(module_dict(), "PMRStringIO", cls.ptr()));
}

// izip: itertools.izip where it exists, else the builtin zip cached at start-up.
void bind_izip() {
  py::object value;
  // A borrowed reference, null if itertools is not yet bound in the module dictionary, in which
  // case zip is used.
  PyObject* itertools = PyDict_GetItemString(module_dict(), "itertools");
  PyObject* v = itertools ? PyObject_GetAttrString(itertools, "izip") : nullptr;
  if (v) {
    value = py::reinterpret_steal<py::object>(v);
  } else {
    // The failed lookup may have left an AttributeError pending, which would otherwise surface in
    // a later call. The cached zip has to be loaded before this step, or there is nothing to bind.
    PyErr_Clear();
    value = py::reinterpret_borrow<py::object>(builtins::zip);
  }
  check(PyDict_SetItemString(module_dict(), "izip", value.ptr()));
}

void bind_iterable() {
  // For a dotted name PyImport_ImportModule returns the submodule itself, where the call in
  // import_module would give the collections package. The submodule gets no name of its own in the
  // module dictionary.
  py::object collections_abc = checked(PyImport_ImportModule("collections.abc"));
  py::object iterable = checked(PyObject_GetAttrString(collections_abc.ptr(), "Iterable"));
  check(PyDict_SetItemString(module_dict(), "Iterable", iterable.ptr()));
}

void bind_new_dict(const char* name) {
  py::object d = checked(PyDict_New());
  check(PyDict_SetItemString(module_dict(), name, d.ptr()));
}

}  // namespace

// The line is stored before the statement runs, so after a throw the caller's variable still names
// the failing step. __LINE__ expands to the line of the RV_STEP use, and the macro needs a
// variable called line in scope.
#define RV_STEP(statement) \
  do {                     \
    line = __LINE__;       \
    statement;             \
  } while (0)

void run_module_body(int& line) {
  // extern
  RV_STEP(import_module("os"));
  RV_STEP(bind_module_function("__stringtobytes"));
  RV_STEP(bind_module_function("__bytestostring"));
  // environment and element handles
  RV_STEP(bind_class("Env"));
  RV_STEP(bind_class("Var"));
  RV_STEP(bind_class("Constr"));
  RV_STEP(bind_class("SOS"));
  RV_STEP(bind_class("QConstr"));
  RV_STEP(bind_class("GenConstr"));
  RV_STEP(bind_class("TempConstr"));
  // expressions
  RV_STEP(import_module("math"));
  RV_STEP(import_module("math"));
  // matrix classes
  RV_STEP(bind_class("MVar"));
  RV_STEP(bind_class("MLinExpr"));
  RV_STEP(bind_class("MQuadExpr"));
  RV_STEP(bind_class("MConstr"));
  RV_STEP(bind_class("MQConstr"));
  RV_STEP(bind_module_function("__isscalar"));
  RV_STEP(bind_module_function("__simpleexpr"));
  RV_STEP(bind_module_function("_axis_to_axeslist"));
  RV_STEP(bind_module_function("_matmul_shape"));
  RV_STEP(bind_module_function("_broadcast_shapes"));
  RV_STEP(bind_module_function("_extract_varlike_cindex"));
  RV_STEP(bind_module_function("_extract_constrlike_cindex"));
  RV_STEP(bind_module_function("_all_refs_match"));
  RV_STEP(bind_class("Column"));
  // model
  RV_STEP(import_module("types"));
  RV_STEP(import_module("gc"));
  RV_STEP(import_module("itertools"));
  RV_STEP(import_module("re"));
  RV_STEP(import_module("dis"));
  RV_STEP(import_module("numbers"));
  RV_STEP(bind_stringio());
  RV_STEP(bind_class("Model"));
  // batch
  RV_STEP(import_module("sys"));
  RV_STEP(bind_class("Batch"));
  // general expressions
  RV_STEP(bind_module_function("_special_gcargs_concat"));
  RV_STEP(bind_class("GenExpr"));
  RV_STEP(bind_class("GenExprAbs"));
  RV_STEP(bind_module_function("abs_"));
  RV_STEP(bind_class("GenExprAnd"));
  RV_STEP(bind_module_function("and_"));
  RV_STEP(alias("all_", "and_"));
  RV_STEP(bind_class("GenExprOr"));
  RV_STEP(bind_module_function("or_"));
  RV_STEP(alias("any_", "or_"));
  RV_STEP(bind_class("GenExprMax"));
  RV_STEP(bind_module_function("max_"));
  RV_STEP(bind_class("GenExprMin"));
  RV_STEP(bind_module_function("min_"));
  RV_STEP(bind_class("GenExprNorm"));
  RV_STEP(bind_module_function("norm"));
  // containers and constants
  RV_STEP(bind_module_function("multidict"));
  RV_STEP(bind_class("AttrConstClass"));
  RV_STEP(bind_module_function("__geterrormsg"));
  RV_STEP(bind_module_function("__getattrinfo"));
  RV_STEP(bind_module_function("__getattr"));
  RV_STEP(bind_module_function("__gettypedattrlist"));
  RV_STEP(bind_module_function("__setattr"));
  RV_STEP(bind_module_function("__settypedattrlist"));
  RV_STEP(bind_module_function("__prefetchattr"));
  RV_STEP(bind_class("ParamClass"));
  RV_STEP(bind_class("ParamConstClass"));
  RV_STEP(bind_class("PelmoraError"));
  RV_STEP(bind_new_dict("__modelmap"));
  RV_STEP(bind_class("CallbackClass"));
  RV_STEP(bind_class("ErrorConstClass"));
  RV_STEP(bind_class("StatusConstClass"));
  RV_STEP(bind_class("tupledict"));
  RV_STEP(import_module("operator"));
  RV_STEP(import_module("itertools"));
  RV_STEP(bind_izip());
  RV_STEP(bind_module_function("__isstr"));
  RV_STEP(bind_class("tuplelist"));
  RV_STEP(bind_module_function("__attrlist"));
  RV_STEP(bind_class("PMR"));
  // default environment and module functions
  RV_STEP(import_module("fnmatch"));
  RV_STEP(import_module("glob"));
  RV_STEP(import_module("inspect"));
  RV_STEP(import_module("sys"));
  RV_STEP(import_module("logging"));
  RV_STEP(import_module("atexit"));
  RV_STEP(bind_iterable());
  RV_STEP(bind_class("pelmora"));
  for (const char* name : {"help", "paramHelp", "system", "read", "models", "disposeDefaultEnv",
                           "quicksum", "getParamInfo", "fixTuneParam", "setParam", "resetParams",
                           "readParams", "writeParams"}) {
    // The names of this loop share one source line, so a failure for read or for quicksum is
    // reported at the same place.
    RV_STEP(bind_module_function(name));
  }
  // pickling support of the two expression types
  RV_STEP(bind_module_function("_unpickle_LinExpr"));
  RV_STEP(bind_module_function("_unpickle_QuadExpr"));
  // what a Dask worker runs for a batch job
  RV_STEP(bind_module_function("_solve_batch_job"));
  RV_STEP(bind_new_dict("__test__"));
}

}  // namespace rv
