// PMR: the constants namespace. Nested constant objects (PMR.Attr,
// PMR.Param, PMR.Callback, PMR.Error, PMR.Status, each also under its
// lower-case name) and the plain codes of the library's interface.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

// Describes the PMR class as static data: a docstring, a table of members and the small functions
// that make its nested objects. Registration hands the description over while the library is being
// loaded, before the module has a namespace, so the table holds only text and function pointers
// and no Python objects. The nested objects come later, when the functions are called and look
// their classes up by name. The docstring is one literal joined from adjacent pieces, so each
// piece carries its own line break and a new line of text needs one too.
const char* const kPMRDoc =
    "\n"
    "  Pelmora constants.  Constants defined in this class are as follows:\n"
    "\n"
    "    Basis status (e.g., var.vBasis == PMR.BASIC):\n"
    "      BASIC: Variable is basic\n"
    "      NONBASIC_LOWER: Variable is non-basic at lower bound\n"
    "      NONBASIC_UPPER: Variable is non-basic at upper bound\n"
    "      SUPERBASIC: Variable is superbasic\n"
    "\n"
    "    Constraint sense (e.g., constr.sense = PMR.LESS_EQUAL):\n"
    "      LESS_EQUAL, GREATER_EQUAL, EQUAL\n"
    "\n"
    "    Variable types (e.g., var.vType = PMR.INTEGER):\n"
    "      CONTINUOUS, BINARY, INTEGER, SEMICONT, SEMIINT\n"
    "\n"
    "    SOS types:\n"
    "      SOS_TYPE1, SOS_TYPE2\n"
    "\n"
    "    General constraint types:\n"
    "      GENCONSTR_MAX, GENCONSTR_MIN, GENCONSTR_ABS, GENCONSTR_AND,\n"
    "      GENCONSTR_OR, GENCONSTR_NORM, GENCONSTR_INDICATOR, GENCONSTR_PWL,\n"
    "      GENCONSTR_POLY, GENCONSTR_EXP, GENCONSTR_EXPA, GENCONSTR_LOG,\n"
    "      GENCONSTR_LOGA, GENCONSTR_POW, GENCONSTR_SIN, GENCONSTR_COS, GENCONSTR_TAN\n"
    "\n"
    "  The class also includes definitions for attributes (PMR.attr),\n"
    "  errors (PMR.error), parameters (PMR.param), status codes\n"
    "  (PMR.status) and callbacks (PMR.callback).  Use help() on any of\n"
    "  these for details, for example help(PMR.attr).\n"
    "  ";

// Looks the class up by name at the time of the call and calls it without arguments, so the class
// must already be bound in the module by then. Called too early, the lookup ends in a NameError
// thrown as a C++ exception, which during static initialisation nothing would catch. The result is
// an owning py::object, so the caller has no reference to release by hand.
py::object instance_of(const char* cls) { return global(cls)(); }
// These wrappers take no arguments because a Computed entry stores a plain function pointer, which
// has no room for the class name that instance_of needs. Each call of a wrapper calls the class
// again. That is why the capitalised names in the table are aliases of the lower-case ones: a
// second Computed entry with the same function would make a separate object, and PMR.attr and
// PMR.Attr would no longer be one and the same.
py::object new_attr() { return instance_of("AttrConstClass"); }
py::object new_param() { return instance_of("ParamConstClass"); }
// CallbackClass is called with two arguments, both None here, so this wrapper cannot go through
// instance_of, which passes none. It still looks the class up on each call, and so depends on the
// class being bound first, just as the others do.
py::object new_callback() { return global("CallbackClass")(py::none(), py::none()); }
py::object new_error() { return instance_of("ErrorConstClass"); }
py::object new_status() { return instance_of("StatusConstClass"); }

// A Value entry gives its constant as the text of a Python literal, so the inner quotes matter:
// "'<'" stands for the string '<', "-1" for an integer and "1e+100" for a float. An Alias entry
// names another member instead, and each one follows the member it refers to. Names are unique in
// the table but values are not: LOADED, BATCH_CREATED and MINIMIZE are all 1, and METHOD_NONE and
// METHOD_AUTO are both -1, so a number alone does not identify a constant. Python code sees these
// values, so changing one changes what its comparisons mean.
const ClassDef kPMRClass{
    "PMR", nullptr, {"object"}, kPMRDoc,
    {
        {Binding::Computed, "attr", nullptr, new_attr},
        {Binding::Alias, "Attr", "attr"},
        {Binding::Computed, "param", nullptr, new_param},
        {Binding::Alias, "Param", "param"},
        {Binding::Computed, "callback", nullptr, new_callback},
        {Binding::Alias, "Callback", "callback"},
        {Binding::Computed, "error", nullptr, new_error},
        {Binding::Alias, "Error", "error"},
        {Binding::Computed, "status", nullptr, new_status},
        {Binding::Alias, "Status", "status"},
        {Binding::Value, "LOADED", "1"},
        {Binding::Value, "OPTIMAL", "2"},
        {Binding::Value, "INFEASIBLE", "3"},
        {Binding::Value, "INF_OR_UNBD", "4"},
        {Binding::Value, "UNBOUNDED", "5"},
        {Binding::Value, "CUTOFF", "6"},
        {Binding::Value, "ITERATION_LIMIT", "7"},
        {Binding::Value, "NODE_LIMIT", "8"},
        {Binding::Value, "TIME_LIMIT", "9"},
        {Binding::Value, "SOLUTION_LIMIT", "10"},
        {Binding::Value, "INTERRUPTED", "11"},
        {Binding::Value, "NUMERIC", "12"},
        {Binding::Value, "SUBOPTIMAL", "13"},
        {Binding::Value, "INPROGRESS", "14"},
        {Binding::Value, "USER_OBJ_LIMIT", "15"},
        {Binding::Value, "WORK_LIMIT", "16"},
        {Binding::Value, "MEM_LIMIT", "17"},
        {Binding::Value, "BATCH_CREATED", "1"},
        {Binding::Value, "BATCH_SUBMITTED", "2"},
        {Binding::Value, "BATCH_ABORTED", "3"},
        {Binding::Value, "BATCH_FAILED", "4"},
        {Binding::Value, "BATCH_COMPLETED", "5"},
        {Binding::Value, "VERSION_MAJOR", "10"},
        {Binding::Value, "VERSION_MINOR", "0"},
        {Binding::Value, "VERSION_TECHNICAL", "3"},
        {Binding::Value, "BASIC", "0"},
        {Binding::Value, "NONBASIC_LOWER", "-1"},
        {Binding::Value, "NONBASIC_UPPER", "-2"},
        {Binding::Value, "SUPERBASIC", "-3"},
        {Binding::Value, "LESS_EQUAL", "'<'"},
        {Binding::Value, "GREATER_EQUAL", "'>'"},
        {Binding::Value, "EQUAL", "'='"},
        {Binding::Value, "CONTINUOUS", "'C'"},
        {Binding::Value, "BINARY", "'B'"},
        {Binding::Value, "INTEGER", "'I'"},
        {Binding::Value, "SEMICONT", "'S'"},
        {Binding::Value, "SEMIINT", "'N'"},
        {Binding::Value, "MINIMIZE", "1"},
        {Binding::Value, "MAXIMIZE", "-1"},
        {Binding::Value, "SOS_TYPE1", "1"},
        {Binding::Value, "SOS_TYPE2", "2"},
        {Binding::Value, "GENCONSTR_MAX", "0"},
        {Binding::Value, "GENCONSTR_MIN", "1"},
        {Binding::Value, "GENCONSTR_ABS", "2"},
        {Binding::Value, "GENCONSTR_AND", "3"},
        {Binding::Value, "GENCONSTR_OR", "4"},
        {Binding::Value, "GENCONSTR_NORM", "5"},
        {Binding::Value, "GENCONSTR_INDICATOR", "6"},
        {Binding::Value, "GENCONSTR_PWL", "7"},
        {Binding::Value, "GENCONSTR_POLY", "8"},
        {Binding::Value, "GENCONSTR_EXP", "9"},
        {Binding::Value, "GENCONSTR_EXPA", "10"},
        {Binding::Value, "GENCONSTR_LOG", "11"},
        {Binding::Value, "GENCONSTR_LOGA", "12"},
        {Binding::Value, "GENCONSTR_POW", "13"},
        {Binding::Value, "GENCONSTR_SIN", "14"},
        {Binding::Value, "GENCONSTR_COS", "15"},
        {Binding::Value, "GENCONSTR_TAN", "16"},
        {Binding::Value, "GENCONSTR_LOGISTIC", "17"},
        {Binding::Value, "INFINITY", "1e+100"},
        {Binding::Value, "UNDEFINED", "1e+101"},
        {Binding::Value, "MAXINT", "2000000000"},
        {Binding::Value, "MAX_NAMELEN", "255"},
        {Binding::Value, "MAX_STRLEN", "512"},
        {Binding::Value, "MAX_TAGLEN", "10240"},
        {Binding::Value, "MAX_CONCURRENT", "64"},
        {Binding::Value, "DEFAULT_TH_PORT", "61000"},
        {Binding::Value, "ERROR_OUT_OF_MEMORY", "10001"},
        {Binding::Value, "ERROR_NULL_ARGUMENT", "10002"},
        {Binding::Value, "ERROR_INVALID_ARGUMENT", "10003"},
        {Binding::Value, "ERROR_UNKNOWN_ATTRIBUTE", "10004"},
        {Binding::Value, "ERROR_DATA_NOT_AVAILABLE", "10005"},
        {Binding::Value, "ERROR_INDEX_OUT_OF_RANGE", "10006"},
        {Binding::Value, "ERROR_UNKNOWN_PARAMETER", "10007"},
        {Binding::Value, "ERROR_VALUE_OUT_OF_RANGE", "10008"},
        {Binding::Value, "ERROR_CALLBACK", "10011"},
        {Binding::Value, "ERROR_FILE_READ", "10012"},
        {Binding::Value, "ERROR_FILE_WRITE", "10013"},
        {Binding::Value, "ERROR_NUMERIC", "10014"},
        {Binding::Value, "ERROR_IIS_NOT_INFEASIBLE", "10015"},
        {Binding::Value, "ERROR_NOT_FOR_MIP", "10016"},
        {Binding::Value, "ERROR_OPTIMIZATION_IN_PROGRESS", "10017"},
        {Binding::Value, "ERROR_DUPLICATES", "10018"},
        {Binding::Value, "ERROR_NODEFILE", "10019"},
        {Binding::Value, "ERROR_Q_NOT_PSD", "10020"},
        {Binding::Value, "ERROR_QCP_EQUALITY_CONSTRAINT", "10021"},
        {Binding::Value, "ERROR_NETWORK", "10022"},
        {Binding::Value, "ERROR_JOB_REJECTED", "10023"},
        {Binding::Value, "ERROR_NOT_SUPPORTED", "10024"},
        {Binding::Value, "ERROR_EXCEED_2B_NONZEROS", "10025"},
        {Binding::Value, "ERROR_INVALID_PIECEWISE_OBJ", "10026"},
        {Binding::Value, "ERROR_UPDATEMODE_CHANGE", "10027"},
        {Binding::Value, "ERROR_CLOUD", "10028"},
        {Binding::Value, "ERROR_MODEL_MODIFICATION", "10029"},
        {Binding::Value, "ERROR_THWORKER", "10030"},
        {Binding::Value, "ERROR_TUNE_MODEL_TYPES", "10031"},
        {Binding::Value, "ERROR_SECURITY", "10032"},
        {Binding::Value, "ERROR_NOT_IN_MODEL", "20001"},
        {Binding::Value, "ERROR_FAILED_TO_CREATE_MODEL", "20002"},
        {Binding::Value, "ERROR_INTERNAL", "20003"},
        {Binding::Value, "CUTS_AUTO", "-1"},
        {Binding::Value, "CUTS_OFF", "0"},
        {Binding::Value, "CUTS_CONSERVATIVE", "1"},
        {Binding::Value, "CUTS_AGGRESSIVE", "2"},
        {Binding::Value, "CUTS_VERYAGGRESSIVE", "3"},
        {Binding::Value, "METHOD_NONE", "-1"},
        {Binding::Value, "METHOD_AUTO", "-1"},
        {Binding::Value, "METHOD_PRIMAL", "0"},
        {Binding::Value, "METHOD_DUAL", "1"},
        {Binding::Value, "METHOD_BARRIER", "2"},
        {Binding::Value, "METHOD_CONCURRENT", "3"},
        {Binding::Value, "METHOD_DETERMINISTIC_CONCURRENT", "4"},
        {Binding::Value, "METHOD_DETERMINISTIC_CONCURRENT_SIMPLEX", "5"},
        {Binding::Value, "FEASRELAX_LINEAR", "0"},
        {Binding::Value, "FEASRELAX_QUADRATIC", "1"},
        {Binding::Value, "FEASRELAX_CARDINALITY", "2"},
        {Binding::Value, "PHASE_MIP_NOREL", "0"},
        {Binding::Value, "PHASE_MIP_SEARCH", "1"},
        {Binding::Value, "PHASE_MIP_IMPROVE", "2"},
    },
};
// Must stay below kPMRClass: objects in one source file are initialised in the order of their
// definitions, so placed above it this would receive a description whose member list is not built
// yet. Nothing refers to the object by name; its constructor runs when the library is loaded,
// ahead of the module's init function, and that is its whole purpose. As the interpreter has not
// begun the module's create step at that point, the functions in the table must not be called from
// here.
const ClassRegistration kPMRRegistration(kPMRClass);

}  // namespace
}  // namespace rv
