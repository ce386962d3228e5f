// The part of SCIP's C API that the library calls, declared here from SCIP's
// public documentation (SCIP 10): opaque handles, the values of the
// enumerations it relies on, the callback signatures, and one X-macro list of
// the functions, which scip/library.cpp resolves from libscip with dlsym into
// a table. Nothing else of SCIP is compiled in; its headers are not used.
// tests/test_scip_declarations.py checks the values below against those that
// pyscipopt was compiled with.
#pragma once

#include <cstdint>
#include <cstdio>

namespace pelmora::scip {

// Opaque handles.
struct Scip;
// These types are only declared in this header, so other code can hold pointers to them but cannot
// copy them, create them or read their fields. Keeping a separate type for each handle still pays:
// passing a Var* where a Cons* is due does not compile, which a plain void* would let through.
struct Var;
struct Cons;
struct Sol;
struct Heur;
struct MessageHandler;
struct EventHandler;
struct Event;
// SCIPcatchEvent takes a pointer of this type and EventExec gets it back as its last argument.
// SCIPdropEvent must be given the same handler and the same pointer as the catch, because SCIP
// finds the registration by them.
struct EventData;
struct ConsHandler;
struct Row;
struct Prop;

using Retcode = int;    // SCIP_RETCODE
using Bool = unsigned;  // SCIP_Bool
using Longint = long long;
using EventType = std::uint64_t;

// SCIP's success code is 1, and its failures include 0 and negative numbers. A call must therefore
// be tested as `code != kOkay`; the usual C test `if (code)` would take success for failure and
// let a 0 pass as success.
constexpr Retcode kOkay = 1;  // every other code is a failure
// Bool is an unsigned int, not the C++ bool. Output parameters such as `stored` and `infeasible`
// are Bool*, so the caller needs a Bool variable for them: SCIP writes sizeof(unsigned) bytes
// there.
constexpr Bool kTrue = 1, kFalse = 0;

// SCIP_STATUS
enum Status : int {
  // SCIPgetStatus returns a plain int to compare with these. The numbers have gaps (4 is followed
  // by 10, and 10 by 20), so they cannot index a dense table, and a switch over them needs a
  // default.
  kStatusUnknown = 0,
  kStatusOptimal = 1,
  kStatusInfeasible = 2,
  kStatusUnbounded = 3,
  // Presolving can show that one of the two holds without telling which. A caller that must know
  // has to find out with a further solve, for example one with a zero objective, which can only be
  // infeasible or feasible.
  kStatusInfOrUnbd = 4,
  kStatusUserInterrupt = 10,
  kStatusNodeLimit = 20,
  // This limit counts nodes over all restarts, as SCIPgetNTotalNodes does, while kStatusNodeLimit
  // refers to the nodes of the current run.
  kStatusTotalNodeLimit = 21,
  kStatusStallNodeLimit = 22,
  kStatusTimeLimit = 23,
  kStatusMemLimit = 24,
  // The incumbent is within the requested gap, but the primal and dual bounds may still differ, so
  // both have to be read for an exact account of the result.
  kStatusGapLimit = 25,
  kStatusPrimalLimit = 26,
  kStatusDualLimit = 27,
  kStatusSolLimit = 28,
  kStatusBestSolLimit = 29,
  kStatusRestartLimit = 30,
};

// SCIP_STAGE (those the library asks about)
enum Stage : int {
  // The original problem is built and changed in this stage. After a solve, SCIPfreeTransform
  // leads back to it, and that has to happen before constraints or objective coefficients of the
  // original problem are changed again.
  kStageProblem = 1,
  // The numbers left out between 1 and 10 (2, 4, 6 and 8) are SCIP's short transitions between
  // these stages. SCIPgetStage can return them inside a callback, so code must not assume that it
  // sees one of the values listed here.
  kStageTransformed = 3,
  kStagePresolving = 5,
  kStagePresolved = 7,
  kStageSolving = 9,
  // A solve stopped by a limit or an interrupt can stay in kStagePresolving or kStageSolving, from
  // where SCIPsolve can go on. This stage is therefore no test of whether SCIPsolve has returned;
  // the status tells why it did.
  kStageSolved = 10,
};

// SCIP_VARTYPE
enum VarType : int { kVarBinary = 0, kVarInteger = 1, kVarContinuous = 3 };

// SCIP_OBJSENSE
enum ObjSense : int { kMaximize = -1, kMinimize = 1 };

// SCIP_PARAMSETTING
enum ParamSetting : int { kSettingDefault = 0, kSettingAggressive = 1, kSettingFast = 2, kSettingOff = 3 };

// SCIP_RESULT values a plugin answers with.
enum Result : int {
  // A callback gives two answers: it returns a Retcode and writes one of these through its `int*
  // result`. Both are plain ints and kOkay and kResultDidNotRun are both 1, so the compiler does
  // not notice when they are swapped. Returning kOkay says only that the call did not fail.
  kResultDidNotRun = 1,
  kResultDelayed = 2,
  // The plugin ran and had no success, unlike kResultDidNotRun, where it was not tried.
  // kResultFoundSol is the counterpart for a heuristic whose solution was stored.
  kResultDidNotFind = 3,
  // This and kResultInfeasible are the two answers of a ConsCheck callback. Answering feasible for
  // a candidate that breaks a constraint lets SCIP accept it as a solution, unless another handler
  // rejects it.
  kResultFeasible = 4,
  kResultInfeasible = 5,
  kResultUnbounded = 6,
  // This declares the current node infeasible, and SCIP drops its whole subtree. It needs a proof
  // that covers the node, not just the point at hand; otherwise solutions are lost and the dual
  // bound becomes wrong.
  kResultCutoff = 7,
  kResultSeparated = 8,
  kResultNewRound = 9,
  kResultReducedDom = 10,
  // An enforcement callback gives this answer after it has added a constraint that the current
  // point violates, so that SCIP processes the node again. The answer for an added cutting plane
  // is kResultSeparated.
  kResultConsAdded = 11,
  kResultConsChanged = 12,
  kResultBranched = 13,
  kResultSolveLp = 14,
  kResultFoundSol = 15,
  kResultSuspended = 16,
  kResultSuccess = 17,
};

// SCIP_EVENTTYPE bits.
constexpr EventType kEventPresolveRound = 0x0000040000;
// Each basic event is a single bit, so several kinds can be caught in one registration by joining
// them with |. The type is 64 bits wide, and a mask kept in a narrower integer could lose high
// bits.
constexpr EventType kEventNodeFocused = 0x0000080000;
constexpr EventType kEventNodeFeasible = 0x0000100000;
constexpr EventType kEventNodeInfeasible = 0x0000200000;
constexpr EventType kEventNodeBranched = 0x0000400000;
constexpr EventType kEventFirstLpSolved = 0x0002000000;
// kEventFirstLpSolved reports the initial LP of a node, while this one reports its LP after the
// rounds of cuts and pricing. The same node can therefore raise both.
constexpr EventType kEventLpSolved = 0x0004000000;
constexpr EventType kEventPoorSolFound = 0x0008000000;
constexpr EventType kEventBestSolFound = 0x0010000000;
// The mask is 0x100000 | 0x200000 | 0x400000 = 0x700000. SCIPeventGetType gives the bit of the
// event that happened, say 0x200000, which does not equal the mask, so the test has to be `(type &
// kEventNodeSolved) != 0`.
constexpr EventType kEventNodeSolved = kEventNodeFeasible | kEventNodeInfeasible | kEventNodeBranched;
constexpr EventType kEventLpEvent = kEventFirstLpSolved | kEventLpSolved;
// A stored solution raises either the poor or the best event, depending on whether it improves the
// incumbent. Catching 0x08000000 | 0x10000000 = 0x18000000 sees both kinds; kEventBestSolFound
// alone misses solutions that a pool may still want.
constexpr EventType kEventSolFound = kEventPoorSolFound | kEventBestSolFound;

// Callback signatures.
using MessageOutput = void (*)(MessageHandler* handler, std::FILE* file, const char* message);
using MessageHandlerFree = Retcode (*)(MessageHandler* handler);
using ErrorPrinting = void (*)(void* data, std::FILE* file, const char* message);
using EventExec = Retcode (*)(Scip* scip, EventHandler* handler, Event* event, EventData* data);
using EventHandlerStage = Retcode (*)(Scip* scip, EventHandler* handler);  // init, exit, initsol, exitsol

// The functions, as X(name, return type, parameter list).
#define PELMORA_SCIP_FUNCTIONS(X)                                                                                    \
  X(SCIPmajorVersion, int, (void))                                                                                   \
  X(SCIPcreate, Retcode, (Scip * *scip))                                                                             \
  X(SCIPfree, Retcode, (Scip * *scip))                                                                               \
  X(SCIPincludeDefaultPlugins, Retcode, (Scip * scip))                                                               \
  X(SCIPcreateProbBasic, Retcode, (Scip * scip, const char* name))                                                   \
  X(SCIPsetObjsense, Retcode, (Scip * scip, int sense))                                                              \
  X(SCIPaddOrigObjoffset, Retcode, (Scip * scip, double offset))                                                     \
  X(SCIPinfinity, double, (Scip * scip))                                                                             \
  X(SCIPcreateVarBasic, Retcode,                                                                                     \
    (Scip * scip, Var** var, const char* name, double lb, double ub, double obj, int type))                         \
  X(SCIPaddVar, Retcode, (Scip * scip, Var* var))                                                                    \
  X(SCIPreleaseVar, Retcode, (Scip * scip, Var** var))                                                               \
  X(SCIPgetNegatedVar, Retcode, (Scip * scip, Var* var, Var** negated))                                              \
  X(SCIPchgVarObj, Retcode, (Scip * scip, Var* var, double obj))                                                     \
  X(SCIPcreateConsBasicLinear, Retcode,                                                                              \
    (Scip * scip, Cons** cons, const char* name, int count, Var** vars, double* values, double lhs, double rhs))     \
  X(SCIPcreateConsBasicQuadraticNonlinear, Retcode,                                                                  \
    (Scip * scip, Cons** cons, const char* name, int linear_count, Var** linear_vars, double* linear_values,        \
     int quad_count, Var** quad_first, Var** quad_second, double* quad_values, double lhs, double rhs))              \
  X(SCIPcreateConsBasicSOS1, Retcode,                                                                                \
    (Scip * scip, Cons** cons, const char* name, int count, Var** vars, double* weights))                           \
  X(SCIPcreateConsBasicSOS2, Retcode,                                                                                \
    (Scip * scip, Cons** cons, const char* name, int count, Var** vars, double* weights))                           \
  X(SCIPcreateConsBasicIndicator, Retcode,                                                                           \
    (Scip * scip, Cons** cons, const char* name, Var* binary, int count, Var** vars, double* values, double rhs))   \
  X(SCIPaddCons, Retcode, (Scip * scip, Cons* cons))                                                                 \
  X(SCIPreleaseCons, Retcode, (Scip * scip, Cons** cons))                                                            \
  X(SCIPsetRealParam, Retcode, (Scip * scip, const char* name, double value))                                        \
  X(SCIPsetIntParam, Retcode, (Scip * scip, const char* name, int value))                                            \
  X(SCIPsetLongintParam, Retcode, (Scip * scip, const char* name, Longint value))                                    \
  X(SCIPsetBoolParam, Retcode, (Scip * scip, const char* name, Bool value))                                          \
  X(SCIPsetCharParam, Retcode, (Scip * scip, const char* name, char value))                                          \
  X(SCIPsetStringParam, Retcode, (Scip * scip, const char* name, const char* value))                                 \
  X(SCIPsetPresolving, Retcode, (Scip * scip, int setting, Bool quiet))                                              \
  X(SCIPsetObjlimit, Retcode, (Scip * scip, double limit))                                                           \
  X(SCIPsolve, Retcode, (Scip * scip))                                                                               \
  X(SCIPfreeTransform, Retcode, (Scip * scip))                                                                       \
  X(SCIPinterruptSolve, Retcode, (Scip * scip))                                                                      \
  X(SCIPgetStatus, int, (Scip * scip))                                                                               \
  X(SCIPgetStage, int, (Scip * scip))                                                                                \
  X(SCIPgetBestSol, Sol*, (Scip * scip))                                                                             \
  X(SCIPgetNSols, int, (Scip * scip))                                                                                \
  X(SCIPgetSols, Sol**, (Scip * scip))                                                                               \
  X(SCIPgetSolVal, double, (Scip * scip, Sol * sol, Var * var))                                                      \
  X(SCIPgetSolOrigObj, double, (Scip * scip, Sol * sol))                                                             \
  X(SCIPgetDualbound, double, (Scip * scip))                                                                         \
  X(SCIPgetNTotalNodes, Longint, (Scip * scip))                                                                      \
  X(SCIPgetNLPIterations, Longint, (Scip * scip))                                                                    \
  X(SCIPcreateOrigSol, Retcode, (Scip * scip, Sol** sol, Heur* heur))                                                \
  X(SCIPcreatePartialSol, Retcode, (Scip * scip, Sol** sol, Heur* heur))                                             \
  X(SCIPsetSolVal, Retcode, (Scip * scip, Sol * sol, Var * var, double value))                                       \
  X(SCIPaddSolFree, Retcode, (Scip * scip, Sol** sol, Bool* stored))                                                 \
  X(SCIPmessagehdlrCreate, Retcode,                                                                                  \
    (MessageHandler * *handler, Bool buffered, const char* file_name, Bool quiet, MessageOutput warning,             \
     MessageOutput dialog, MessageOutput info, MessageHandlerFree free, void* data))                                 \
  X(SCIPmessagehdlrGetData, void*, (MessageHandler * handler))                                                       \
  X(SCIPmessagehdlrRelease, Retcode, (MessageHandler * *handler))                                                    \
  X(SCIPsetMessagehdlr, Retcode, (Scip * scip, MessageHandler * handler))                                            \
  X(SCIPmessageSetErrorPrinting, void, (ErrorPrinting printing, void* data))                                         \
  X(SCIPincludeEventhdlrBasic, Retcode,                                                                              \
    (Scip * scip, EventHandler * *handler, const char* name, const char* description, EventExec exec, void* data))   \
  X(SCIPsetEventhdlrInit, Retcode, (Scip * scip, EventHandler * handler, EventHandlerStage init))                    \
  X(SCIPsetEventhdlrExit, Retcode, (Scip * scip, EventHandler * handler, EventHandlerStage exit))                    \
  X(SCIPeventhdlrGetData, void*, (EventHandler * handler))                                                           \
  X(SCIPcatchEvent, Retcode, (Scip * scip, EventType type, EventHandler * handler, EventData * data, int* position)) \
  X(SCIPdropEvent, Retcode, (Scip * scip, EventType type, EventHandler * handler, EventData * data, int position))   \
  X(SCIPeventGetType, EventType, (Event * event))

// What the plugins for the user's callback use (scip/callbacks.h): a
// constraint handler, an event handler and a heuristic of the library's own,
// rows and constraints added during the solve, and the bound disjunctions that
// exclude the solutions of a pool search.

// SCIP_HEURTIMING bits.
using HeurTiming = unsigned;
// These bits serve in two places: joined with | they tell SCIPincludeHeurBasic when to call the
// heuristic, and HeurExec receives the point at which it is being called.
constexpr HeurTiming kHeurTimingBeforeNode = 0x001u;
constexpr HeurTiming kHeurTimingDuringLpLoop = 0x002u;
constexpr HeurTiming kHeurTimingAfterLpNode = 0x008u;
// A pseudo node is one whose LP was not solved, so there is no LP solution to start from. A
// heuristic that is to run after either kind of node registers 0x008 | 0x010 = 0x018.
constexpr HeurTiming kHeurTimingAfterPseudoNode = 0x010u;

// SCIP_BOUNDTYPE
enum BoundType : int { kBoundTypeLower = 0, kBoundTypeUpper = 1 };

using ConsEnfoLp = Retcode (*)(Scip* scip, ConsHandler* handler, Cons** conss, int count, int useful,
                               Bool solinfeasible, int* result);
using ConsEnfoPs = Retcode (*)(Scip* scip, ConsHandler* handler, Cons** conss, int count, int useful,
                               Bool solinfeasible, Bool objinfeasible, int* result);
using ConsCheck = Retcode (*)(Scip* scip, ConsHandler* handler, Cons** conss, int count, Sol* sol,
                              Bool checkintegrality, Bool checklprows, Bool printreason, Bool completely, int* result);
using ConsLock = Retcode (*)(Scip* scip, ConsHandler* handler, Cons* cons, int locktype, int nlockspos,
                             int nlocksneg);
using ConsSepaLp = Retcode (*)(Scip* scip, ConsHandler* handler, Cons** conss, int count, int useful, int* result);
using ConsSepaSol = Retcode (*)(Scip* scip, ConsHandler* handler, Cons** conss, int count, int useful, Sol* sol,
                                int* result);
using HeurExec = Retcode (*)(Scip* scip, Heur* heur, HeurTiming timing, Bool nodeinfeasible, int* result);

// A propagator of the library's own (scip/semi_ends.h): SCIP_PROPTIMING
// bits, the SCIP_VARSTATUS values of the transformed problem's active
// variables, its execution method.
using PropTiming = unsigned;
// PropTiming and HeurTiming are both aliases of unsigned, and 0x001 and 0x008 occur in both sets,
// so the compiler cannot tell a constant of one from the other.
constexpr PropTiming kPropTimingBeforeLp = 0x001u;
constexpr PropTiming kPropTimingAfterLpNode = 0x008u;
// A loose variable has no column in the LP yet and becomes a column variable when it enters, so a
// test for an active variable must accept both values. SCIPvarGetStatus returns other numbers for
// original, fixed, aggregated and negated variables, which do not belong to this enum.
enum VarStatus : int { kVarStatusLoose = 1, kVarStatusColumn = 2 };
using PropExec = Retcode (*)(Scip* scip, Prop* prop, PropTiming timing, int* result);

// These signatures are used through pointers from dlsym, so neither compiler nor linker compares
// them with libscip: a missing argument or a wrong type compiles and is undefined behaviour when
// called. The parentheses make a parameter list one macro argument despite its commas. A row gets
// its terms from SCIPaddVarsToRow before SCIPaddRow or SCIPaddPoolCut, and its creator gives it
// back with SCIPreleaseRow. The GetData functions return the `data` pointer given at inclusion.
// Callbacks are called from C code, so a C++ exception must not leave them; they report failure by
// their Retcode.
#define PELMORA_SCIP_PLUGIN_FUNCTIONS(X)                                                                           \
  X(SCIPincludeConshdlrBasic, Retcode,                                                                             \
    (Scip * scip, ConsHandler * *handler, const char* name, const char* description, int enfopriority,             \
     int checkpriority, int eagerfreq, Bool needscons, ConsEnfoLp enfolp, ConsEnfoPs enfops, ConsCheck check,       \
     ConsLock lock, void* data))                                                                                   \
  X(SCIPsetConshdlrSepa, Retcode,                                                                                  \
    (Scip * scip, ConsHandler * handler, ConsSepaLp sepalp, ConsSepaSol sepasol, int frequency, int priority,      \
     Bool delay))                                                                                                  \
  X(SCIPconshdlrGetData, void*, (ConsHandler * handler))                                                           \
  X(SCIPgetTransformedVar, Retcode, (Scip * scip, Var * var, Var * *transformed))                                  \
  X(SCIPcreateEmptyRowConshdlr, Retcode,                                                                           \
    (Scip * scip, Row * *row, ConsHandler * handler, const char* name, double lhs, double rhs, Bool local,         \
     Bool modifiable, Bool removable))                                                                             \
  X(SCIPaddVarsToRow, Retcode, (Scip * scip, Row * row, int count, Var** vars, double* values))                   \
  X(SCIPaddRow, Retcode, (Scip * scip, Row * row, Bool forcecut, Bool * infeasible))                               \
  X(SCIPaddPoolCut, Retcode, (Scip * scip, Row * row))                                                             \
  X(SCIPreleaseRow, Retcode, (Scip * scip, Row * *row))                                                            \
  X(SCIPincludeHeurBasic, Retcode,                                                                                 \
    (Scip * scip, Heur * *heur, const char* name, const char* description, char dispchar, int priority,            \
     int frequency, int frequency_offset, int maxdepth, HeurTiming timing, Bool usessubscip, HeurExec exec,         \
     void* data))                                                                                                  \
  X(SCIPheurGetData, void*, (Heur * heur))                                                                         \
  X(SCIPtrySolFree, Retcode,                                                                                       \
    (Scip * scip, Sol * *sol, Bool printreason, Bool completely, Bool checkbounds, Bool checkintegrality,          \
     Bool checklprows, Bool * stored))                                                                             \
  X(SCIPeventGetSol, Sol*, (Event * event))                                                                        \
  X(SCIPgetNSolsFound, Longint, (Scip * scip))                                                                     \
  X(SCIPresetParam, Retcode, (Scip * scip, const char* name))                                                      \
  X(SCIPcreateConsBasicBounddisjunction, Retcode,                                                                  \
    (Scip * scip, Cons** cons, const char* name, int count, Var** vars, int* boundtypes, double* bounds))           \
  X(SCIPincludePropBasic, Retcode,                                                                                 \
    (Scip * scip, Prop * *prop, const char* name, const char* description, int priority, int frequency,            \
     Bool delay, PropTiming timing, PropExec exec, void* data))                                                    \
  X(SCIPpropGetData, void*, (Prop * prop))                                                                         \
  X(SCIPgetPrimalbound, double, (Scip * scip))                                                                     \
  X(SCIPvarGetStatus, int, (Var * var))                                                                            \
  X(SCIPvarGetLbGlobal, double, (Var * var))                                                                       \
  X(SCIPvarGetUbGlobal, double, (Var * var))                                                                       \
  X(SCIPtightenVarLbGlobal, Retcode,                                                                               \
    (Scip * scip, Var * var, double bound, Bool force, Bool * infeasible, Bool * tightened))                       \
  X(SCIPtightenVarUbGlobal, Retcode,                                                                               \
    (Scip * scip, Var * var, double bound, Bool force, Bool * infeasible, Bool * tightened))

// What the interior-point solve uses (scip/interior_point.h): SCIP's
// interface to its NLP solvers (Ipopt among them), and the expressions of
// variable indices that state an NLP's nonlinear parts there.
struct Nlpi;
// The problem belongs to the Nlpi that created it. The calls that work on it take both, and they
// must be passed as that same pair up to SCIPfreeNlpiProblem.
struct NlpiProblem;
// Expressions are reference counted. Each create call gives the caller one reference, and a sum,
// product or power takes its own reference to its children, so the caller still releases the
// children with SCIPreleaseExpr after building the parent.
struct Expr;

// SCIP_NLPPARAM, passed by value: its members in SCIP's order.
struct NlpParam {
  // SCIP reads this struct by position, so a member added, removed or moved shifts those after it
  // without a compile error. With the usual 64-bit layout the five doubles fill bytes 0 to 39,
  // iteration_limit starts at 40, verbosity at 44, fast_fail at 48 after two bytes of padding, the
  // two Bools at 52 and 56, and caller at 64, which makes 72 bytes. The default of -1e100 is so
  // low that it does not stop an ordinary solve.
  double objective_limit = -1e100;  // a point below it (and feasible) ends the solve
  // Being absolute, the tolerance does not grow with the numbers in a row: a row with right-hand
  // side 1000000 may be missed by 0.000001, the same as a row with right-hand side 1. Badly scaled
  // rows can thus be hard to satisfy.
  double feasibility_tol = 1e-6;    // absolute, on constraints and bounds
  double optimality_tol = 1e-6;     // absolute, on the optimality conditions
  double solver_tol = 0.0;          // the solver's own (Ipopt's tol); 0: its default
  double time_limit = 1e100;        // seconds
  // This is the largest 32-bit int, 2^31 - 1, and so stands for no limit in practice. Adding to it
  // would overflow.
  int iteration_limit = 2147483647;
  unsigned short verbosity = 0;  // 0 none, 1 summary, 2 a line per iteration
  int fast_fail = 0;             // 0 off, 1 conservative, 2 aggressive
  Bool expect_infeasible = kFalse;
  // kTrue asks the solver to go on from the previous solve of the same problem, which makes sense
  // only when that NlpiProblem is solved again.
  Bool warm_start = kFalse;
  // Copying the struct copies just this pointer, so the text must stay valid while
  // SCIPsolveNlpiParam runs.
  const char* caller = nullptr;
};

// SCIP_NLPSOLSTAT
enum NlpSolStat : int {
  // The values 0 to 2 come with a feasible point and the later ones do not, so `status <=
  // kNlpSolFeasible` tests whether the solution can be used.
  kNlpSolGlobalOptimum = 0,
  // For a nonconvex problem this point says nothing about better ones elsewhere, so its objective
  // is no bound on the optimum. For a convex problem a local optimum is also a global one.
  kNlpSolLocalOptimum = 1,
  kNlpSolFeasible = 2,
  // The solver got stuck at a point where it could not reduce the violation further. Unlike
  // kNlpSolGloballyInfeasible, this does not prove that no feasible point exists.
  kNlpSolLocallyInfeasible = 3,
  kNlpSolGloballyInfeasible = 4,
  kNlpSolUnbounded = 5,
  kNlpSolUnknown = 6,
};

// SCIP_NLPTERMSTAT
enum NlpTermStat : int {
  // The termination status tells why the solver stopped, the solution status what it has in hand,
  // and both are needed: okay can go with an infeasible problem, and an iteration limit can leave
  // a feasible point. In that last case both queries return 2, so mixing up the two enums goes
  // unnoticed.
  kNlpTermOkay = 0,
  kNlpTermTimeLimit = 1,
  kNlpTermIterationLimit = 2,
  kNlpTermObjectiveLimit = 3,
  kNlpTermInterrupt = 4,
  kNlpTermNumericError = 5,
  kNlpTermEvaluationError = 6,
  kNlpTermOutOfMemory = 7,
  kNlpTermLicenseError = 8,
  kNlpTermOther = 9,
};

// SCIP_NLPSTATISTICS
struct NlpStatistics {
  // SCIPgetNlpiStatistics writes into this struct, so it must be as large as SCIP's own and laid
  // out alike: an int, padding to byte 8, then four doubles, 40 bytes in all with the usual 64-bit
  // layout. A shorter struct would have SCIP write past its end.
  int iterations = 0;
  double total_time = 0.0, evaluation_time = 0.0;
  // These measure how far the returned point misses the constraints and the variable bounds, which
  // lets a caller judge a point whose solution status alone is not enough.
  double constraint_violation = 0.0, bound_violation = 0.0;
};

// An expression's owner data: the library passes none.
using ExprOwnerCreate = Retcode (*)(Scip* scip, Expr* expr, void** ownerdata, void* ownerfree, void* ownerprint,
                                    void* ownerevalactivity, void* data);

// The order of use is find the Nlpi (null if there is none of that name), create a problem, add
// variables, then constraints and objective, set a guess, solve, read the statuses and the
// solution, free the problem. Variables come first because linear indices and SCIPcreateExprVaridx
// refer to their positions. SCIPgetNlpiSolution hands out pointers to arrays that SCIP keeps, so
// values must be copied before the problem is freed. The include functions serve a Scip set up
// without SCIPincludeDefaultPlugins: a handler must be there before an expression of its kind is
// created.
#define PELMORA_SCIP_NLP_FUNCTIONS(X)                                                                                \
  X(SCIPfindNlpi, Nlpi*, (Scip * scip, const char* name))                                                          \
  X(SCIPcreateNlpiProblem, Retcode, (Scip * scip, Nlpi * nlpi, NlpiProblem * *problem, const char* name))          \
  X(SCIPfreeNlpiProblem, Retcode, (Scip * scip, Nlpi * nlpi, NlpiProblem * *problem))                              \
  X(SCIPaddNlpiVars, Retcode,                                                                                      \
    (Scip * scip, Nlpi * nlpi, NlpiProblem * problem, int count, const double* lbs, const double* ubs,              \
     const char** names))                                                                                          \
  X(SCIPaddNlpiConstraints, Retcode,                                                                               \
    (Scip * scip, Nlpi * nlpi, NlpiProblem * problem, int count, const double* lhss, const double* rhss,            \
     const int* linear_counts, int* const* linear_indices, double* const* linear_values, Expr** exprs,              \
     const char** names))                                                                                          \
  X(SCIPsetNlpiObjective, Retcode,                                                                                 \
    (Scip * scip, Nlpi * nlpi, NlpiProblem * problem, int linear_count, const int* linear_indices,                 \
     const double* linear_values, Expr* expr, double constant))                                                    \
  X(SCIPsetNlpiInitialGuess, Retcode,                                                                              \
    (Scip * scip, Nlpi * nlpi, NlpiProblem * problem, double* primal, double* constraint_duals,                    \
     double* lower_duals, double* upper_duals))                                                                    \
  X(SCIPsolveNlpiParam, Retcode, (Scip * scip, Nlpi * nlpi, NlpiProblem * problem, NlpParam param))                \
  X(SCIPgetNlpiSolstat, int, (Scip * scip, Nlpi * nlpi, NlpiProblem * problem))                                    \
  X(SCIPgetNlpiTermstat, int, (Scip * scip, Nlpi * nlpi, NlpiProblem * problem))                                   \
  X(SCIPgetNlpiSolution, Retcode,                                                                                  \
    (Scip * scip, Nlpi * nlpi, NlpiProblem * problem, double** primal, double** constraint_duals,                  \
     double** lower_duals, double** upper_duals, double* objective))                                               \
  X(SCIPgetNlpiStatistics, Retcode, (Scip * scip, Nlpi * nlpi, NlpiProblem * problem, NlpStatistics * statistics)) \
  X(SCIPcreateExprVaridx, Retcode, (Scip * scip, Expr * *expr, int index, ExprOwnerCreate owner, void* data))     \
  X(SCIPcreateExprSum, Retcode,                                                                                    \
    (Scip * scip, Expr * *expr, int count, Expr** children, double* coefficients, double constant,                 \
     ExprOwnerCreate owner, void* data))                                                                           \
  X(SCIPcreateExprProduct, Retcode,                                                                                \
    (Scip * scip, Expr * *expr, int count, Expr** children, double coefficient, ExprOwnerCreate owner,            \
     void* data))                                                                                                  \
  X(SCIPcreateExprPow, Retcode,                                                                                    \
    (Scip * scip, Expr * *expr, Expr * child, double exponent, ExprOwnerCreate owner, void* data))                 \
  X(SCIPreleaseExpr, Retcode, (Scip * scip, Expr * *expr))                                                       \
  X(SCIPincludeNlpSolverIpopt, Retcode, (Scip * scip))                                                             \
  X(SCIPincludeExprhdlrVar, Retcode, (Scip * scip))                                                                \
  X(SCIPincludeExprhdlrVaridx, Retcode, (Scip * scip))                                                             \
  X(SCIPincludeExprhdlrValue, Retcode, (Scip * scip))                                                              \
  X(SCIPincludeExprhdlrSum, Retcode, (Scip * scip))                                                                \
  X(SCIPincludeExprhdlrProduct, Retcode, (Scip * scip))                                                            \
  X(SCIPincludeExprhdlrPow, Retcode, (Scip * scip))

// The table of the functions, resolved from libscip.
struct Functions {
// One list entry becomes one function pointer: X(SCIPgetStage, int, (Scip * scip)) turns into
// `int(*SCIPgetStage)(Scip * scip) = nullptr;`. The member bears the exact exported name, which is
// what dlsym looks up. Until it is resolved the pointer is null and must not be called.
#define PELMORA_SCIP_MEMBER(name, result, parameters) result(*name) parameters = nullptr;
  // The three lists share one struct, so a function may stand in only one of them; a second entry
  // would declare the same member twice and fail to compile. A new function needs just its X entry
  // to get a member here.
  PELMORA_SCIP_FUNCTIONS(PELMORA_SCIP_MEMBER)
  PELMORA_SCIP_PLUGIN_FUNCTIONS(PELMORA_SCIP_MEMBER)
  PELMORA_SCIP_NLP_FUNCTIONS(PELMORA_SCIP_MEMBER)
#undef PELMORA_SCIP_MEMBER
};

}  // namespace pelmora::scip
