// ErrorConstClass (PMR.Error) and StatusConstClass (PMR.Status): the
// numeric codes users compare against. Only the status codes refuse
// assignment through an instance.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

// The help text of the class, passed to kErrorConstClass below. Nothing ties it to the table of
// values: it gives names and meanings but no numbers, so a new code needs an entry in the table to
// exist and a line here to be documented. The order also differs, as NOT_IN_MODEL stands among the
// 100xx codes here and in the 20001 group there.
const char* const kErrorDoc =
    "\n"
    "  Pelmora error codes (e.g., exception.errno == PMR.ERROR_OUT_OF_MEMORY):\n"
    "\n"
    "    OUT_OF_MEMORY: Exhausted available memory\n"
    "    NULL_ARGUMENT: NULL argument value\n"
    "    INVALID_ARGUMENT: Invalid argument value\n"
    "    UNKNOWN_ATTRIBUTE: Unknown attribute name\n"
    "    DATA_NOT_AVAILABLE: Requested data not available\n"
    "    INDEX_OUT_OF_RANGE: Constr/var index out of range\n"
    "    UNKNOWN_PARAMETER: Unknown parameter name\n"
    "    VALUE_OUT_OF_RANGE: Parameter value outside of valid range\n"
    "    CALLBACK: Error in callback\n"
    "    FILE_READ: Error reading file\n"
    "    FILE_WRITE: Error writing file\n"
    "    NUMERIC: Numeric error encountered\n"
    "    IIS_NOT_INFEASIBLE: Can't compute an IIS on a feasible model\n"
    "    NOT_FOR_MIP: Method not valid for MIP models\n"
    "    OPTIMIZATION_IN_PROGRESS: Must stop optimization to query results\n"
    "    DUPLICATES: Duplicate entries in list\n"
    "    NODEFILE: Problem reading or writing node file\n"
    "    Q_NOT_PSD: Q matrix isn't Positive Semi-Definite\n"
    "    QCP_EQUALITY_CONSTRAINT: Quadratic constraints must be inequalities\n"
    "    NETWORK: Network error\n"
    "    JOB_REJECTED: Job rejected by Taskhall\n"
    "    NOT_SUPPORTED: Requested operation is not supported\n"
    "    EXCEED_2B_NONZEROS: Result too large for query routine\n"
    "    INVALID_PIECEWISE_OBJ: Problem with specified piecewise-linear objective\n"
    "    NOT_IN_MODEL: Variable/constraint not in model\n"
    "    FAILED_TO_CREATE_MODEL: Failed to create the requested model\n"
    "    CLOUD: Skyvane error\n"
    "    MODEL_MODIFICATION: An error occurred during model modification or update\n"
    "    THWORKER: An error occurred with the client-server application\n"
    "    TUNE_MODEL_TYPES: Tried multi-model tuning on models of different types\n"
    "    INTERNAL: Internal Pelmora error\n"
    "  ";

// Each entry gives a name and its number written as text. The numbers are not contiguous: 10008 is
// followed by 10011, and a second group starts at 20001, so a code cannot be worked out from its
// position in the list. With no __setattr__ entry here, assignment through an instance is not
// refused as it is for the status codes.
const ClassDef kErrorConstClass{
    "ErrorConstClass", nullptr, {"object"}, kErrorDoc,
    {
        {Binding::Value, "OUT_OF_MEMORY", "10001"},
        {Binding::Value, "NULL_ARGUMENT", "10002"},
        {Binding::Value, "INVALID_ARGUMENT", "10003"},
        {Binding::Value, "UNKNOWN_ATTRIBUTE", "10004"},
        {Binding::Value, "DATA_NOT_AVAILABLE", "10005"},
        {Binding::Value, "INDEX_OUT_OF_RANGE", "10006"},
        {Binding::Value, "UNKNOWN_PARAMETER", "10007"},
        {Binding::Value, "VALUE_OUT_OF_RANGE", "10008"},
        {Binding::Value, "CALLBACK", "10011"},
        {Binding::Value, "FILE_READ", "10012"},
        {Binding::Value, "FILE_WRITE", "10013"},
        {Binding::Value, "NUMERIC", "10014"},
        {Binding::Value, "IIS_NOT_INFEASIBLE", "10015"},
        {Binding::Value, "NOT_FOR_MIP", "10016"},
        {Binding::Value, "OPTIMIZATION_IN_PROGRESS", "10017"},
        {Binding::Value, "DUPLICATES", "10018"},
        {Binding::Value, "NODEFILE", "10019"},
        {Binding::Value, "Q_NOT_PSD", "10020"},
        {Binding::Value, "QCP_EQUALITY_CONSTRAINT", "10021"},
        {Binding::Value, "NETWORK", "10022"},
        {Binding::Value, "JOB_REJECTED", "10023"},
        {Binding::Value, "NOT_SUPPORTED", "10024"},
        {Binding::Value, "EXCEED_2B_NONZEROS", "10025"},
        {Binding::Value, "INVALID_PIECEWISE_OBJ", "10026"},
        {Binding::Value, "UPDATEMODE_CHANGE", "10027"},
        {Binding::Value, "CLOUD", "10028"},
        {Binding::Value, "MODEL_MODIFICATION", "10029"},
        {Binding::Value, "THWORKER", "10030"},
        {Binding::Value, "TUNE_MODEL_TYPES", "10031"},
        {Binding::Value, "NOT_IN_MODEL", "20001"},
        {Binding::Value, "FAILED_TO_CREATE_MODEL", "20002"},
        {Binding::Value, "INTERNAL", "20003"},
    },
};
// A namespace-scope object, constructed during static initialization. It has to stay below
// kErrorConstClass, because objects of one source file are initialized from top to bottom and the
// definition must be complete when its registration is constructed.
const ClassRegistration kErrorRegistration(kErrorConstClass);

// Lists the names in the same order as the table below, which is also numeric order, so the first
// line belongs to 1 and the last to 17. Keep the two in step when adding a code.
const char* const kStatusDoc =
    "\n"
    "  Pelmora optimization status codes (e.g., model.status == PMR.OPTIMAL):\n"
    "\n"
    "    LOADED: Model loaded, but no solution information available\n"
    "    OPTIMAL: Solve to optimality (subject to tolerances)\n"
    "    INFEASIBLE: Model is infeasible\n"
    "    INF_OR_UNBD: Model is either infeasible or unbounded\n"
    "    UNBOUNDED: Model is unbounded\n"
    "    CUTOFF: Objective is worse than specified cutoff value\n"
    "    ITERATION_LIMIT: Optimization terminated due to iteration limit\n"
    "    NODE_LIMIT: Optimization terminated due to node limit\n"
    "    TIME_LIMIT: Optimization terminated due to time limit\n"
    "    SOLUTION_LIMIT: Optimization terminated due to solution limit\n"
    "    INTERRUPTED: User interrupted optimization\n"
    "    NUMERIC: Optimization terminated due to numerical issues\n"
    "    SUBOPTIMAL: Optimization terminated with a sub-optimal solution\n"
    "    INPROGRESS: Optimization currently in progress\n"
    "    USER_OBJ_LIMIT: Achieved user objective limit\n"
    "    WORK_LIMIT: Optimization terminated due to work limit\n"
    "    MEM_LIMIT: Optimization terminated due to soft memory limit\n"
    "  ";

// The values run from 1 to 17 without a gap, and 0 stands for no status. A name can occur in both
// classes with different numbers: NUMERIC is 12 here but 10014 among the error codes, so a code
// has to be compared with the constants of its own class. The Method entry carries no value; its
// body is the __setattr__ member defined below.
const ClassDef kStatusConstClass{
    "StatusConstClass", nullptr, {"object"}, kStatusDoc,
    {
        {Binding::Method, "__setattr__"},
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
    },
};
// Placed after kStatusConstClass for the same initialization order as the error registration.
const ClassRegistration kStatusRegistration(kStatusConstClass);

// Python consults a type's __setattr__ when an attribute of an instance is assigned, so this
// refuses the assignment whatever the name or value, for new names as well as for the listed
// constants. Assigning on the class object itself is handled by its metaclass and does not come
// here.
RV_MEMBER(statusconst_dunder_setattr, "StatusConstClass.__setattr__", "(self, name, value)",
          nullptr) {
  // Reaches Python as a PelmoraError with code 0, which matches none of the numbers in
  // ErrorConstClass. The arguments are not looked at, so the message is the same for OPTIMAL and
  // for an unknown name.
  throw PelmoraException(0, "Modifying Pelmora status constant not allowed");
}

}  // namespace
}  // namespace rv
