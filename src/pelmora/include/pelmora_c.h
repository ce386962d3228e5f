/*
 * pelmora_c.h: the C interface of libpelmora100.
 *
 * Conventions shared by every function:
 *  - A function that can fail returns an int: 0 on success, otherwise one of the
 *    PMR_ERROR_* codes below. The text of the failure is kept on the environment
 *    (PMRgeterrormsg) or the model (PMRgetmerrormsg) that the call was made on; a
 *    thread reading it there gets the text of its own last failure on that object,
 *    whatever other threads' calls on it did since.
 *  - Handles (PMRenv, PMRmodel, PMRbatch) are opaque. Every entry point checks the
 *    handles it is given against the objects that are alive; a NULL handle gives
 *    PMR_ERROR_NULL_ARGUMENT, a freed or foreign one PMR_ERROR_INVALID_ARGUMENT.
 *  - Texts are NUL-terminated UTF-8. A text returned through a `const char*` or a
 *    `const char**` belongs to the library and stays valid until the next call on
 *    the same object; a text returned through `char**` is the caller's and is
 *    released with PMRfree.
 *  - Indices are 0-based. Element indices given to building and deleting calls
 *    count the committed elements plus those added since the last update; indices
 *    given to attribute reads and queries count the committed elements only.
 *  - Infinite values are +-PMR_INFINITY (1e100) or +-inf; PMR_UNDEFINED (1e101)
 *    marks an unset start or hint value.
 */
#ifndef PELMORA_C_H
#define PELMORA_C_H

#include <stddef.h>

#if defined(_WIN32)
#  if defined(PELMORA_BUILDING_LIBRARY)
#    define PMR_API __declspec(dllexport)
#  else
#    define PMR_API __declspec(dllimport)
#  endif
#else
#  define PMR_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------- handles */

typedef struct PMRenv PMRenv;     /* an environment: parameters, log output */
typedef struct PMRmodel PMRmodel; /* a model with its own copy of an environment */
typedef struct PMRbatch PMRbatch; /* a batch request */

/* Solver callback: called during optimize/computeIIS with the model, an opaque
   callback context (for PMRcb* calls), a where code and the user data. */
typedef int (*PMRcallback)(void* model, void* cbdata, int where, void* usrdata);
/* Log callback: called with one log line (ending in a newline) and the user data. */
typedef int (*PMRlogcallback)(char* msg, void* usrdata);
/* Interrupt check of a host with signal handling of its own: called with the user data
   now and then on the thread that started a solve armed by PMRsetsignal; nonzero stops
   the solve as Ctrl-C does. `last` is nonzero at the solve's last check, once its answer is
   known: nonzero then makes an answer the solve reached by itself stopped after all, and a
   stop the host notes after that check is for after the solve. */
typedef int (*PMRinterruptcheck)(void* usrdata, int last);
/* A piece of host code that the library runs for the host (PMRrunforsolve). */
typedef void (*PMRtask)(void* arg);

/* ------------------------------------------------------------ version, limits */

#define PMR_VERSION_MAJOR 10
#define PMR_VERSION_MINOR 0
#define PMR_VERSION_TECHNICAL 3

#define PMR_INFINITY 1e100
#define PMR_UNDEFINED 1e101
#define PMR_MAXINT 2000000000
#define PMR_MAX_NAMELEN 255
#define PMR_MAX_STRLEN 512
#define PMR_MAX_TAGLEN 10240
#define PMR_MAX_CONCURRENT 64

/* ------------------------------------------------------------- error codes */

#define PMR_ERROR_OUT_OF_MEMORY 10001
#define PMR_ERROR_NULL_ARGUMENT 10002
#define PMR_ERROR_INVALID_ARGUMENT 10003
#define PMR_ERROR_UNKNOWN_ATTRIBUTE 10004
#define PMR_ERROR_DATA_NOT_AVAILABLE 10005
#define PMR_ERROR_INDEX_OUT_OF_RANGE 10006
#define PMR_ERROR_UNKNOWN_PARAMETER 10007
#define PMR_ERROR_VALUE_OUT_OF_RANGE 10008
#define PMR_ERROR_CALLBACK 10011
#define PMR_ERROR_FILE_READ 10012
#define PMR_ERROR_FILE_WRITE 10013
#define PMR_ERROR_NUMERIC 10014
#define PMR_ERROR_IIS_NOT_INFEASIBLE 10015
#define PMR_ERROR_NOT_FOR_MIP 10016
#define PMR_ERROR_OPTIMIZATION_IN_PROGRESS 10017
#define PMR_ERROR_DUPLICATES 10018
#define PMR_ERROR_NODEFILE 10019
#define PMR_ERROR_Q_NOT_PSD 10020
#define PMR_ERROR_QCP_EQUALITY_CONSTRAINT 10021
#define PMR_ERROR_NETWORK 10022
#define PMR_ERROR_JOB_REJECTED 10023
#define PMR_ERROR_NOT_SUPPORTED 10024
#define PMR_ERROR_EXCEED_2B_NONZEROS 10025
#define PMR_ERROR_INVALID_PIECEWISE_OBJ 10026
#define PMR_ERROR_UPDATEMODE_CHANGE 10027
#define PMR_ERROR_CLOUD 10028
#define PMR_ERROR_MODEL_MODIFICATION 10029
#define PMR_ERROR_THWORKER 10030
#define PMR_ERROR_TUNE_MODEL_TYPES 10031
#define PMR_ERROR_SECURITY 10032
#define PMR_ERROR_NOT_IN_MODEL 20001
#define PMR_ERROR_FAILED_TO_CREATE_MODEL 20002
#define PMR_ERROR_INTERNAL 20003

/* ---------------------------------------------------- optimisation status */

#define PMR_LOADED 1
#define PMR_OPTIMAL 2
#define PMR_INFEASIBLE 3
#define PMR_INF_OR_UNBD 4
#define PMR_UNBOUNDED 5
#define PMR_CUTOFF 6
#define PMR_ITERATION_LIMIT 7
#define PMR_NODE_LIMIT 8
#define PMR_TIME_LIMIT 9
#define PMR_SOLUTION_LIMIT 10
#define PMR_INTERRUPTED 11
#define PMR_NUMERIC 12
#define PMR_SUBOPTIMAL 13
#define PMR_INPROGRESS 14
#define PMR_USER_OBJ_LIMIT 15
#define PMR_WORK_LIMIT 16
#define PMR_MEM_LIMIT 17

#define PMR_BATCH_CREATED 1
#define PMR_BATCH_SUBMITTED 2
#define PMR_BATCH_ABORTED 3
#define PMR_BATCH_FAILED 4
#define PMR_BATCH_COMPLETED 5

/* ------------------------------------------------------ model vocabulary */

#define PMR_LESS_EQUAL '<'
#define PMR_GREATER_EQUAL '>'
#define PMR_EQUAL '='

#define PMR_CONTINUOUS 'C'
#define PMR_BINARY 'B'
#define PMR_INTEGER 'I'
#define PMR_SEMICONT 'S'
#define PMR_SEMIINT 'N'

#define PMR_MINIMIZE 1
#define PMR_MAXIMIZE (-1)

#define PMR_SOS_TYPE1 1
#define PMR_SOS_TYPE2 2

#define PMR_BASIC 0
#define PMR_NONBASIC_LOWER (-1)
#define PMR_NONBASIC_UPPER (-2)
#define PMR_SUPERBASIC (-3)

#define PMR_GENCONSTR_MAX 0
#define PMR_GENCONSTR_MIN 1
#define PMR_GENCONSTR_ABS 2
#define PMR_GENCONSTR_AND 3
#define PMR_GENCONSTR_OR 4
#define PMR_GENCONSTR_NORM 5
#define PMR_GENCONSTR_INDICATOR 6
#define PMR_GENCONSTR_PWL 7
#define PMR_GENCONSTR_POLY 8
#define PMR_GENCONSTR_EXP 9
#define PMR_GENCONSTR_EXPA 10
#define PMR_GENCONSTR_LOG 11
#define PMR_GENCONSTR_LOGA 12
#define PMR_GENCONSTR_POW 13
#define PMR_GENCONSTR_SIN 14
#define PMR_GENCONSTR_COS 15
#define PMR_GENCONSTR_TAN 16
#define PMR_GENCONSTR_LOGISTIC 17

#define PMR_FEASRELAX_LINEAR 0
#define PMR_FEASRELAX_QUADRATIC 1
#define PMR_FEASRELAX_CARDINALITY 2

/* Attribute data types and owner kinds, as PMRgetattrinfo reports them. */
#define PMR_TYPE_CHAR 0
#define PMR_TYPE_INT 1
#define PMR_TYPE_DOUBLE 2
#define PMR_TYPE_STRING 3
#define PMR_OWNER_MODEL 0
#define PMR_OWNER_VAR 1
#define PMR_OWNER_CONSTR 2
#define PMR_OWNER_SOS 3
#define PMR_OWNER_QCONSTR 4
#define PMR_OWNER_GENCONSTR 5

/* Batch attribute flag, as PMRgetbatchattrflags reports it beside the type. */
#define PMR_BATCHATTR_READONLY 0x10

/* Parameter flags, as PMRgetparamflags reports them. */
#define PMR_PARAMFLAG_SILENT 0x10 /* never listed among changed parameters */
#define PMR_PARAMFLAG_OPAQUE 0x20 /* a secret: its value is never logged or written */

/* ------------------------------------------------------- callback codes */

#define PMR_CB_POLLING 0
#define PMR_CB_PRESOLVE 1
#define PMR_CB_SIMPLEX 2
#define PMR_CB_MIP 3
#define PMR_CB_MIPSOL 4
#define PMR_CB_MIPNODE 5
#define PMR_CB_MESSAGE 6
#define PMR_CB_BARRIER 7
#define PMR_CB_MULTIOBJ 8
#define PMR_CB_IIS 9

#define PMR_CB_PRE_COLDEL 1000
#define PMR_CB_PRE_ROWDEL 1001
#define PMR_CB_PRE_SENCHG 1002
#define PMR_CB_PRE_BNDCHG 1003
#define PMR_CB_PRE_COECHG 1004
#define PMR_CB_SPX_ITRCNT 2000
#define PMR_CB_SPX_OBJVAL 2001
#define PMR_CB_SPX_PRIMINF 2002
#define PMR_CB_SPX_DUALINF 2003
#define PMR_CB_SPX_ISPERT 2004
#define PMR_CB_MIP_OBJBST 3000
#define PMR_CB_MIP_OBJBND 3001
#define PMR_CB_MIP_NODCNT 3002
#define PMR_CB_MIP_SOLCNT 3003
#define PMR_CB_MIP_CUTCNT 3004
#define PMR_CB_MIP_NODLFT 3005
#define PMR_CB_MIP_ITRCNT 3006
#define PMR_CB_MIP_OPENSCENARIOS 3007
#define PMR_CB_MIP_PHASE 3008
#define PMR_CB_MIPSOL_SOL 4001
#define PMR_CB_MIPSOL_OBJ 4002
#define PMR_CB_MIPSOL_OBJBST 4003
#define PMR_CB_MIPSOL_OBJBND 4004
#define PMR_CB_MIPSOL_NODCNT 4005
#define PMR_CB_MIPSOL_SOLCNT 4006
#define PMR_CB_MIPSOL_OPENSCENARIOS 4007
#define PMR_CB_MIPSOL_PHASE 4008
#define PMR_CB_MIPNODE_STATUS 5001
#define PMR_CB_MIPNODE_REL 5002
#define PMR_CB_MIPNODE_OBJBST 5003
#define PMR_CB_MIPNODE_OBJBND 5004
#define PMR_CB_MIPNODE_NODCNT 5005
#define PMR_CB_MIPNODE_SOLCNT 5006
#define PMR_CB_MIPNODE_BRVAR 5007
#define PMR_CB_MIPNODE_OPENSCENARIOS 5008
#define PMR_CB_MIPNODE_PHASE 5009
#define PMR_CB_MSG_STRING 6001
#define PMR_CB_RUNTIME 6002
#define PMR_CB_WORK 6003
#define PMR_CB_BARRIER_ITRCNT 7001
#define PMR_CB_BARRIER_PRIMOBJ 7002
#define PMR_CB_BARRIER_DUALOBJ 7003
#define PMR_CB_BARRIER_PRIMINF 7004
#define PMR_CB_BARRIER_DUALINF 7005
#define PMR_CB_BARRIER_COMPL 7006
#define PMR_CB_MULTIOBJ_OBJCNT 8001
#define PMR_CB_MULTIOBJ_SOLCNT 8002
#define PMR_CB_MULTIOBJ_SOL 8003
#define PMR_CB_IIS_CONSTRMIN 9001
#define PMR_CB_IIS_CONSTRMAX 9002
#define PMR_CB_IIS_CONSTRGUESS 9003
#define PMR_CB_IIS_BOUNDMIN 9004
#define PMR_CB_IIS_BOUNDMAX 9005
#define PMR_CB_IIS_BOUNDGUESS 9006

/* ======================================================== environments */

/* Create an environment that is not started yet; the version numbers are the caller's; the seven pointers are reserved (NULL). */
PMR_API int PMRemptyenvadvinternal(PMRenv** envP, int apitype, int major, int minor, int technical,
                                   void* reserved1, void* reserved2, void* reserved3, void* reserved4,
                                   void* reserved5, void* reserved6, void* reserved7);
/* Start an environment created by PMRemptyenvadvinternal; models can be made on it from then on. */
PMR_API int PMRstartenv(PMRenv* env);
/* Free an environment that the caller created; models made on it stay valid. */
PMR_API void PMRfreeenv(PMRenv* env);
/* Last error text of an environment; never NULL (for a NULL or invalid handle: the last failure of such a call on this thread). */
PMR_API const char* PMRgeterrormsg(PMRenv* env);
/* Write one text to the environment's log output (log callback, log file, console); the caller supplies the newline. */
PMR_API void PMRmsg(PMRenv* env, const char* message);
/* Install (or with NULL remove) the log callback of an environment. */
PMR_API int PMRsetlogcallbackfuncenv(PMRenv* env, PMRlogcallback cb, void* usrdata);
/* Communication statistics of an environment; this library talks to no server, so the figures stay untouched. */
PMR_API int PMRgetcommstats(PMRenv* env, double* recvtime, double* recvbytes, double* recvmsgs,
                            double* sendtime, double* sendbytes, double* sendmsgs);
/* Version of the library. */
PMR_API void PMRversion(int* majorP, int* minorP, int* technicalP);
/* Name of the platform the library was built for. */
PMR_API const char* PMRplatform(void);
/* Nonzero when the library runs inside a container runtime that it recognises. */
PMR_API int PMRisContainer(void);

/* ========================================================== parameters */

/* Type of a parameter (1 int, 2 double, 3 string), or -1 for an unknown name; names ignore case. */
PMR_API int PMRgetparamtype(PMRenv* env, const char* paramname);
/* Number of parameters. */
PMR_API int PMRgetnumparams(PMRenv* env);
/* Name of parameter i in the library's fixed order. */
PMR_API int PMRgetparamname(PMRenv* env, int i, const char** paramnameP);
/* Flags of a parameter (PMR_PARAMFLAG_*). */
PMR_API int PMRgetparamflags(PMRenv* env, const char* paramname, unsigned int* flagsP);
/* Current value, minimum, maximum and default of an int parameter; any pointer may be NULL. */
PMR_API int PMRgetintparaminfo(PMRenv* env, const char* paramname, int* valueP, int* minP, int* maxP, int* defP);
/* Current value, minimum, maximum and default of a double parameter; any pointer may be NULL. */
PMR_API int PMRgetdblparaminfo(PMRenv* env, const char* paramname, double* valueP, double* minP, double* maxP,
                               double* defP);
/* Current value and default of a string parameter into buffers of PMR_MAX_STRLEN bytes (truncated); either may be NULL. */
PMR_API int PMRgetstrparaminfo(PMRenv* env, const char* paramname, char* value, char* def);
/* Current value of a string parameter into a buffer of `size` bytes (truncated); *lengthP gets its full length. */
PMR_API int PMRgetlongstrparam(PMRenv* env, const char* paramname, char* value, int size, int* lengthP);
/* Set an int parameter; range-checked. */
PMR_API int PMRsetintparam(PMRenv* env, const char* paramname, int value);
/* Set a double parameter; range-checked, values at or beyond +-1e100 mean infinity. */
PMR_API int PMRsetdblparam(PMRenv* env, const char* paramname, double value);
/* Set a string parameter. */
PMR_API int PMRsetstrparam(PMRenv* env, const char* paramname, const char* value);
/* Keep a parameter at its current value during tuning. */
PMR_API int PMRfixtuneparam(PMRenv* env, const char* paramname);
/* Reset every parameter to its default. */
PMR_API int PMRresetparams(PMRenv* env);
/* Read "name value" lines from a parameter file. */
PMR_API int PMRreadparams(PMRenv* env, const char* filename);
/* Write the parameters that differ from their defaults to a file (secrets excluded). */
PMR_API int PMRwriteparams(PMRenv* env, const char* filename);

/* ============================================================== models */

/* Create a model on a started environment, optionally with numvars variables (arrays may be NULL for defaults). */
PMR_API int PMRnewmodel(PMRenv* env, PMRmodel** modelP, const char* Pname, int numvars, const double* obj,
                        const double* lb, const double* ub, const char* vtype, const char* const* varnames);
/* Free a model and its own environment. */
PMR_API int PMRfreemodel(PMRmodel* model);
/* The model's own environment (where its parameters live); NULL for an invalid model. */
PMR_API PMRenv* PMRgetenv(PMRmodel* model);
/* An independent copy of a model (pending changes included, solution excluded); NULL on failure. */
PMR_API PMRmodel* PMRcopymodel(PMRmodel* model);
/* Apply pending additions, changes and deletions; indices are compacted. */
PMR_API int PMRupdatemodel(PMRmodel* model);
/* Discard solution information; with clearall also starts, hints, priorities, lazy flags and partitions. */
PMR_API int PMRreset(PMRmodel* model, int clearall);
/* Install (or with NULL remove) the log callback of a model. */
PMR_API int PMRsetlogcallbackfunc(PMRmodel* model, PMRlogcallback cb, void* usrdata);
/* Last error text of a model; never NULL. */
PMR_API const char* PMRgetmerrormsg(PMRmodel* model);
/* The current solution as JSON text, allocated for the caller (release with PMRfree). */
PMR_API int PMRgetjsonsolution(PMRmodel* model, char** jsonP);
/* Release a buffer that the library allocated for the caller. */
PMR_API void PMRfree(void* ptr);
/* Index of the variable with that name, or -1. */
PMR_API int PMRgetvarbyname(PMRmodel* model, const char* name, int* indexP);
/* Index of the linear constraint with that name, or -1. */
PMR_API int PMRgetconstrbyname(PMRmodel* model, const char* name, int* indexP);
/* Concurrent environment number num of a model, created on first request; NULL on failure. */
PMR_API PMRenv* PMRgetconcurrentenv(PMRmodel* model, int num);
/* Drop every concurrent environment of a model. */
PMR_API void PMRdiscardconcurrentenvs(PMRmodel* model);
/* Multi-objective environment number num of a model, created on first request; NULL on failure. */
PMR_API PMRenv* PMRgetmultiobjenv(PMRmodel* model, int num);
/* Drop every multi-objective environment of a model. */
PMR_API void PMRdiscardmultiobjenvs(PMRmodel* model);

/* ========================================================== attributes */

/* Data type, owner kind and settable flag of an attribute (any pointer may be NULL; model may be NULL). */
PMR_API int PMRgetattrinfo(PMRmodel* model, const char* attrname, int* datatypeP, int* ownerP, int* settableP);
/* Number of model attributes (model may be NULL). */
PMR_API int PMRgetnumattributes(PMRmodel* model);
/* Name of attribute i (model may be NULL). */
PMR_API int PMRgetattrname(PMRmodel* model, int i, const char** attrnameP);
/* 1 when the attribute can be read now, else 0. */
PMR_API int PMRisattravailable(PMRmodel* model, const char* attrname);
/* Ask for an attribute to be made ready for reading; a no-op for a known name. */
PMR_API int PMRprefetchattr(PMRmodel* model, const char* attrname);

/* Scalar model attributes. */
PMR_API int PMRgetintattr(PMRmodel* model, const char* attrname, int* valueP);
PMR_API int PMRsetintattr(PMRmodel* model, const char* attrname, int value);
PMR_API int PMRgetdblattr(PMRmodel* model, const char* attrname, double* valueP);
PMR_API int PMRsetdblattr(PMRmodel* model, const char* attrname, double value);
PMR_API int PMRgetstrattr(PMRmodel* model, const char* attrname, const char** valueP);
PMR_API int PMRsetstrattr(PMRmodel* model, const char* attrname, const char* value);

/* One element of an element attribute. */
PMR_API int PMRgetcharattrelement(PMRmodel* model, const char* attrname, int element, char* valueP);
PMR_API int PMRsetcharattrelement(PMRmodel* model, const char* attrname, int element, char value);
PMR_API int PMRgetintattrelement(PMRmodel* model, const char* attrname, int element, int* valueP);
PMR_API int PMRsetintattrelement(PMRmodel* model, const char* attrname, int element, int value);
PMR_API int PMRgetdblattrelement(PMRmodel* model, const char* attrname, int element, double* valueP);
PMR_API int PMRsetdblattrelement(PMRmodel* model, const char* attrname, int element, double value);
PMR_API int PMRgetstrattrelement(PMRmodel* model, const char* attrname, int element, const char** valueP);
PMR_API int PMRsetstrattrelement(PMRmodel* model, const char* attrname, int element, const char* value);

/* An element attribute for `len` elements listed in ind (values[k] belongs to ind[k]). */
PMR_API int PMRgetcharattrlist(PMRmodel* model, const char* attrname, int len, const int* ind, char* values);
PMR_API int PMRsetcharattrlist(PMRmodel* model, const char* attrname, int len, const int* ind, const char* values);
PMR_API int PMRgetintattrlist(PMRmodel* model, const char* attrname, int len, const int* ind, int* values);
PMR_API int PMRsetintattrlist(PMRmodel* model, const char* attrname, int len, const int* ind, const int* values);
PMR_API int PMRgetdblattrlist(PMRmodel* model, const char* attrname, int len, const int* ind, double* values);
PMR_API int PMRsetdblattrlist(PMRmodel* model, const char* attrname, int len, const int* ind, const double* values);
PMR_API int PMRgetstrattrlist(PMRmodel* model, const char* attrname, int len, const int* ind, const char** values);
PMR_API int PMRsetstrattrlist(PMRmodel* model, const char* attrname, int len, const int* ind,
                              const char* const* values);

/* ============================================================ building */

/* Add one variable (obj, lb, ub in that order) with optional coefficients in existing constraints. */
PMR_API int PMRaddvar(PMRmodel* model, int numnz, const int* vind, const double* vval, double obj, double lb,
                      double ub, char vtype, const char* varname);
/* Add numvars variables; column j's coefficients are vind/vval[vbeg[j] .. vbeg[j+1]); NULL arrays take defaults. */
PMR_API int PMRaddvars(PMRmodel* model, int numvars, int numnz, const int* vbeg, const int* vind, const double* vval,
                       const double* obj, const double* lb, const double* ub, const char* vtype,
                       const char* const* varnames);
/* Add one linear constraint: sum cval[k] x[cind[k]] (sense) rhs. */
PMR_API int PMRaddconstr(PMRmodel* model, int numnz, const int* cind, const double* cval, char sense, double rhs,
                         const char* constrname);
/* Add numconstrs linear constraints in one call: row i is sum cval[k] x[cind[k]] over k in
   cbeg[i] .. cbeg[i+1] (numnz ends the last row), with sense[i] and rhs[i]; constrnames may be
   NULL (and any entry NULL) for unnamed rows. Every row is checked before any is added: on a
   failure none is. */
PMR_API int PMRaddconstrs(PMRmodel* model, int numconstrs, int numnz, const int* cbeg, const int* cind,
                          const double* cval, const char* sense, const double* rhs,
                          const char* const* constrnames);
/* Add one range constraint lower <= sum cval[k] x[cind[k]] <= upper. */
PMR_API int PMRaddrangeconstr(PMRmodel* model, int numnz, const int* cind, const double* cval, double lower,
                              double upper, const char* constrname);
/* Add one quadratic constraint: linear part + sum qval[k] x[qrow[k]] x[qcol[k]] (sense) rhs. */
PMR_API int PMRaddqconstr(PMRmodel* model, int numlnz, const int* lind, const double* lval, int numqnz,
                          const int* qrow, const int* qcol, const double* qval, char sense, double rhs,
                          const char* qcname);
/* Add numsos SOS constraints; set s has type types[s] and members ind/weight[beg[s] .. beg[s+1]). */
PMR_API int PMRaddsos(PMRmodel* model, int numsos, int nummembers, const int* types, const int* beg, const int* ind,
                      const double* weight);

/* General constraints: resvar = max(vars..., constant). */
PMR_API int PMRaddgenconstrMax(PMRmodel* model, const char* name, int resvar, int nvars, const int* vars,
                               double constant);
/* resvar = min(vars..., constant). */
PMR_API int PMRaddgenconstrMin(PMRmodel* model, const char* name, int resvar, int nvars, const int* vars,
                               double constant);
/* resvar = |argvar|. */
PMR_API int PMRaddgenconstrAbs(PMRmodel* model, const char* name, int resvar, int argvar);
/* resvar = vars[0] and vars[1] and ... (binary variables). */
PMR_API int PMRaddgenconstrAnd(PMRmodel* model, const char* name, int resvar, int nvars, const int* vars);
/* resvar = vars[0] or vars[1] or ... (binary variables). */
PMR_API int PMRaddgenconstrOr(PMRmodel* model, const char* name, int resvar, int nvars, const int* vars);
/* resvar = norm of vars; which is 0, 1, 2 or PMR_INFINITY. */
PMR_API int PMRaddgenconstrNorm(PMRmodel* model, const char* name, int resvar, int nvars, const int* vars,
                                double which);
/* binvar == binval implies sum val[k] x[ind[k]] (sense) rhs. */
PMR_API int PMRaddgenconstrIndicator(PMRmodel* model, const char* name, int binvar, int binval, int nvars,
                                     const int* ind, const double* val, char sense, double rhs);
/* yvar = piecewise-linear function through (xpts[k], ypts[k]), x non-decreasing. */
PMR_API int PMRaddgenconstrPWL(PMRmodel* model, const char* name, int xvar, int yvar, int npts, const double* xpts,
                               const double* ypts);
/* yvar = p[0] x^(plen-1) + ... + p[plen-1]. */
PMR_API int PMRaddgenconstrPoly(PMRmodel* model, const char* name, int xvar, int yvar, int plen, const double* p,
                                const char* options);
/* yvar = exp(xvar). */
PMR_API int PMRaddgenconstrExp(PMRmodel* model, const char* name, int xvar, int yvar, const char* options);
/* yvar = a^xvar. */
PMR_API int PMRaddgenconstrExpA(PMRmodel* model, const char* name, int xvar, int yvar, double a,
                                const char* options);
/* yvar = ln(xvar). */
PMR_API int PMRaddgenconstrLog(PMRmodel* model, const char* name, int xvar, int yvar, const char* options);
/* yvar = log_a(xvar). */
PMR_API int PMRaddgenconstrLogA(PMRmodel* model, const char* name, int xvar, int yvar, double a,
                                const char* options);
/* yvar = 1 / (1 + exp(-xvar)). */
PMR_API int PMRaddgenconstrLogistic(PMRmodel* model, const char* name, int xvar, int yvar, const char* options);
/* yvar = xvar^a. */
PMR_API int PMRaddgenconstrPow(PMRmodel* model, const char* name, int xvar, int yvar, double a,
                               const char* options);
/* yvar = sin(xvar). */
PMR_API int PMRaddgenconstrSin(PMRmodel* model, const char* name, int xvar, int yvar, const char* options);
/* yvar = cos(xvar). */
PMR_API int PMRaddgenconstrCos(PMRmodel* model, const char* name, int xvar, int yvar, const char* options);
/* yvar = tan(xvar). */
PMR_API int PMRaddgenconstrTan(PMRmodel* model, const char* name, int xvar, int yvar, const char* options);

/* Set cnt matrix coefficients (row cind[k], column vind[k]) to val[k]; 0 removes the entry. */
PMR_API int PMRchgcoeffs(PMRmodel* model, int cnt, const int* cind, const int* vind, const double* val);
/* Mark variables for deletion at the next update. */
PMR_API int PMRdelvars(PMRmodel* model, int numdel, const int* ind);
/* Mark linear constraints for deletion at the next update. */
PMR_API int PMRdelconstrs(PMRmodel* model, int numdel, const int* ind);
/* Mark SOS constraints for deletion at the next update. */
PMR_API int PMRdelsos(PMRmodel* model, int numdel, const int* ind);
/* Mark quadratic constraints for deletion at the next update. */
PMR_API int PMRdelqconstrs(PMRmodel* model, int numdel, const int* ind);
/* Mark general constraints for deletion at the next update. */
PMR_API int PMRdelgenconstrs(PMRmodel* model, int numdel, const int* ind);
/* Replace the whole objective; sense 0 keeps ModelSense, PMR_MINIMIZE or PMR_MAXIMIZE set it. */
PMR_API int PMRsetobjective(PMRmodel* model, int sense, double constant, int lnz, const int* lind, const double* lval,
                            int qnz, const int* qrow, const int* qcol, const double* qval);
/* Set the linear objective number index of a multi-objective model with its settings. */
PMR_API int PMRsetobjectiven(PMRmodel* model, int index, int priority, double weight, double abstol, double reltol,
                             const char* name, double constant, int lnz, const int* lind, const double* lval);
/* Set a piecewise-linear objective for one variable (points with non-decreasing x); 0 points removes it. */
PMR_API int PMRsetpwlobj(PMRmodel* model, int var, int points, const double* x, const double* y);
/* Merge repeated indices (summing values) and drop zeros of an index/value array pair, in place. */
PMR_API int PMRclean2(int* lenP, int* ind, double* val);
/* Order each index pair (first <= second), merge repeated pairs and drop zeros, in place. */
PMR_API int PMRclean3(int* lenP, int* ind0, int* ind1, double* val);

/* ============================================================= queries */

/* One coefficient of the committed constraint matrix (0 when absent). */
PMR_API int PMRgetcoeff(PMRmodel* model, int constr, int var, double* valP);
/* Rows start..start+len-1 in row-compressed form; with NULL arrays only *numnzP is set. */
PMR_API int PMRgetconstrs(PMRmodel* model, int* numnzP, int* cbeg, int* cind, double* cval, int start, int len);
/* As PMRgetconstrs with 64-bit counts. */
PMR_API int PMRXgetconstrs(PMRmodel* model, size_t* numnzP, size_t* cbeg, int* cind, double* cval, int start,
                           int len);
/* Columns start..start+len-1 in column-compressed form, 64-bit counts; with NULL arrays only *numnzP is set. */
PMR_API int PMRXgetvars(PMRmodel* model, size_t* numnzP, size_t* vbeg, int* vind, double* vval, int start, int len);
/* Quadratic objective terms; with NULL arrays only the count. */
PMR_API int PMRgetq(PMRmodel* model, int* numqnzP, int* qrow, int* qcol, double* qval);
/* Linear and quadratic terms of one quadratic constraint; with NULL arrays only the counts. */
PMR_API int PMRgetqconstr(PMRmodel* model, int qconstr, int* numlnzP, int* lind, double* lval, int* numqnzP,
                          int* qrow, int* qcol, double* qval);
/* Members of SOS start..start+len-1; with NULL arrays only the member count. */
PMR_API int PMRgetsos(PMRmodel* model, int* nummembersP, int* sostype, int* beg, int* ind, double* weight, int start,
                      int len);
/* Piecewise-linear objective of one variable; with NULL arrays only the point count. */
PMR_API int PMRgetpwlobj(PMRmodel* model, int var, int* pointsP, double* x, double* y);

/* General-constraint queries: pointers may be NULL; with the arrays NULL only the counts are set. */
PMR_API int PMRgetgenconstrMax(PMRmodel* model, int genconstr, int* resvarP, int* nvarsP, int* vars,
                               double* constantP);
PMR_API int PMRgetgenconstrMin(PMRmodel* model, int genconstr, int* resvarP, int* nvarsP, int* vars,
                               double* constantP);
PMR_API int PMRgetgenconstrAbs(PMRmodel* model, int genconstr, int* resvarP, int* argvarP);
PMR_API int PMRgetgenconstrAnd(PMRmodel* model, int genconstr, int* resvarP, int* nvarsP, int* vars);
PMR_API int PMRgetgenconstrOr(PMRmodel* model, int genconstr, int* resvarP, int* nvarsP, int* vars);
PMR_API int PMRgetgenconstrNorm(PMRmodel* model, int genconstr, int* resvarP, int* nvarsP, int* vars,
                                double* whichP);
PMR_API int PMRgetgenconstrIndicator(PMRmodel* model, int genconstr, int* binvarP, int* binvalP, int* nvarsP,
                                     int* ind, double* val, char* senseP, double* rhsP);
PMR_API int PMRgetgenconstrPWL(PMRmodel* model, int genconstr, int* xvarP, int* yvarP, int* nptsP, double* xpts,
                               double* ypts);
PMR_API int PMRgetgenconstrPoly(PMRmodel* model, int genconstr, int* xvarP, int* yvarP, int* plenP, double* p);
PMR_API int PMRgetgenconstrExp(PMRmodel* model, int genconstr, int* xvarP, int* yvarP);
PMR_API int PMRgetgenconstrExpA(PMRmodel* model, int genconstr, int* xvarP, int* yvarP, double* aP);
PMR_API int PMRgetgenconstrLog(PMRmodel* model, int genconstr, int* xvarP, int* yvarP);
PMR_API int PMRgetgenconstrLogA(PMRmodel* model, int genconstr, int* xvarP, int* yvarP, double* aP);
PMR_API int PMRgetgenconstrLogistic(PMRmodel* model, int genconstr, int* xvarP, int* yvarP);
PMR_API int PMRgetgenconstrPow(PMRmodel* model, int genconstr, int* xvarP, int* yvarP, double* aP);
PMR_API int PMRgetgenconstrSin(PMRmodel* model, int genconstr, int* xvarP, int* yvarP);
PMR_API int PMRgetgenconstrCos(PMRmodel* model, int genconstr, int* xvarP, int* yvarP);
PMR_API int PMRgetgenconstrTan(PMRmodel* model, int genconstr, int* xvarP, int* yvarP);
/* The general constraints that the next update deletes, in ascending order: those marked with PMRdelgenconstrs
   and those that cannot stand without a variable marked with PMRdelvars (one whose result, argument, binary, x or y
   variable goes, and a MAX or MIN left with neither an operand nor a finite constant). Indices count the pending
   constraints after the committed ones; with ind NULL only *numP is set. */
PMR_API int PMRgetdeletedgenconstrs(PMRmodel* model, int* numP, int* ind);

/* ============================================================= solving */

/* Solve the model (applies pending changes first); a model with scenarios has
   each of them solved (ScenNX, ScenNObjVal, ScenNObjBound). */
PMR_API int PMRoptimize(PMRmodel* model);
/* Compute an irreducible infeasible subsystem of an infeasible model. */
PMR_API int PMRcomputeIIS(PMRmodel* model);
/* Run the parameter tuner on the model. */
PMR_API int PMRtunemodel(PMRmodel* model);
/* Load tuning result i into the model's parameters. */
PMR_API int PMRgettuneresult(PMRmodel* model, int i);
/* Arm Ctrl-C handling for the next solve of this model (none while the process ignores SIGINT). Armed
   inside a signal watch of the calling thread, that solve also stops for a SIGINT that came since the watch
   began, as soon as it starts. */
PMR_API void PMRsetsignal(PMRmodel* model);
/* Begin (and end, on the same thread) a signal watch around a call that leads to a solve: meanwhile the
   library catches SIGINT (unless the process ignores it), and a solve armed by PMRsetsignal on this thread
   counts every SIGINT since the watch began. Watches nest; the previous handler is back once none is left
   (unless another one was set meanwhile). */
PMR_API void PMRbeginsignalwatch(void);
PMR_API void PMRendsignalwatch(void);
/* Install (or with NULL remove) the interrupt check that armed solves ask, for the whole process. */
PMR_API void PMRsetinterruptcheck(PMRinterruptcheck check, void* usrdata);
/* Ask a running solve of this model to stop (safe from any thread). */
PMR_API void PMRterminate(PMRmodel* model);
/* Install (or with NULL remove) the solver callback of a model. */
PMR_API int PMRsetcallbackfunc(PMRmodel* model, PMRcallback cb, void* usrdata);
/* Run task(arg) on the calling thread for the thread that solves the model, which waits inside a
   callback or a log line of that solve until task returns: meanwhile the model is usable on this
   thread as inside its callback. For a host that runs the callbacks and log lines of a solve on a
   thread of its own. task runs also when the model is no longer live. */
PMR_API void PMRrunforsolve(PMRmodel* model, PMRtask task, void* arg);
/* End the solver's worker threads that the calling thread keeps between its solves (the next
   solve on it starts them again); nothing while the thread solves. For a host whose solving
   threads go idle. */
PMR_API void PMRreleasethreads(void);
/* Type (1 int, 2 double, 3 string) and size (0 scalar, 1 vector) of a callback what code. */
PMR_API int PMRgetcbwhatinfo(void* cbdata, int what, int* typeP, int* sizeP);
/* Read one callback value into result (int, double, const char* or a vector of NumVars doubles). */
PMR_API int PMRcbget(void* cbdata, int where, int what, void* resultP);
/* Offer a solution (PMR_UNDEFINED for unknown entries); *objvalP gets its objective if it was taken. */
PMR_API int PMRcbsolution(void* cbdata, const double* solution, double* objvalP);
/* Add a user cut at a MIP node. */
PMR_API int PMRcbcut(void* cbdata, int cutlen, const int* cutind, const double* cutval, char cutsense, double cutrhs);
/* Add a lazy constraint. */
PMR_API int PMRcblazy(void* cbdata, int lazylen, const int* lazyind, const double* lazyval, char lazysense,
                      double lazyrhs);
/* Move on to the next phase of the solve. */
PMR_API int PMRcbproceed(void* cbdata);
/* Stop the objective number objnum of a multi-objective solve. */
PMR_API int PMRcbstoponemultiobj(PMRmodel* model, void* cbdata, int objnum);
/* Turn the model into its feasibility relaxation; NULL penalty arrays forbid violations of that kind.
   With minrelax, the solve of the least penalty stops on PMRterminate and, armed by PMRsetsignal, on Ctrl-C. */
PMR_API int PMRfeasrelax(PMRmodel* model, int relaxobjtype, int minrelax, const double* lbpen, const double* ubpen,
                         const double* rhspen, double* feasobjP);

/* Derived models: each fills *derivedP with a new model that the caller frees. */
PMR_API int PMRrelaxmodel(PMRmodel* model, PMRmodel** derivedP);
PMR_API int PMRfixmodel(PMRmodel* model, PMRmodel** derivedP);
PMR_API int PMRpresolvemodel(PMRmodel* model, PMRmodel** derivedP);
PMR_API int PMRdualmodel(PMRmodel* model, PMRmodel** derivedP);
PMR_API int PMRfeasibility(PMRmodel* model, PMRmodel** derivedP);
PMR_API int PMRlinearizemodel(PMRmodel* model, PMRmodel** derivedP);
PMR_API int PMRsinglescenariomodel(PMRmodel* model, PMRmodel** derivedP);

/* =============================================================== files */

/* Read a model file into a new model on env (kind from the suffix; .gz/.bz2 accepted). */
PMR_API int PMRreadmodel(PMRenv* env, const char* filename, PMRmodel** modelP);
/* Read data (start, basis, hints, priorities, parameters, attributes) from a file into a model. */
PMR_API int PMRread(PMRmodel* model, const char* filename);
/* Write the model or its data to a file; the kind follows from the name. */
PMR_API int PMRwrite(PMRmodel* model, const char* filename);
/* Nonzero when the file name denotes a model file. */
PMR_API int PMRismodelfile(const char* filename);
/* Nonzero when the file name denotes an attribute file. */
PMR_API int PMRisattrfile(const char* filename);

/* ============================================================= batches */

/*
 * A batch request is a solve that runs apart from the caller and is followed
 * by its ID: PMRoptimizebatch submits a model, PMRgetbatch makes a batch
 * object for an ID, whose attributes (BatchStatus, BatchErrorCode,
 * BatchErrorMessage, BatchID) are copies that PMRupdatebatch refreshes.
 * Status moves from PMR_BATCH_SUBMITTED to PMR_BATCH_COMPLETED, or to
 * PMR_BATCH_FAILED (with the solve's error code and text) or
 * PMR_BATCH_ABORTED; PMRretrybatch submits a failed or aborted request again.
 *
 * The requests are kept by a batch service. An environment whose THManager
 * parameter is empty uses the library's own: it runs the jobs on worker
 * threads of this process, at most as many at once as the Threads parameter
 * of the latest submission says (0: one per processor core), queues the
 * rest, and keeps the requests only as long as this process lives. Its IDs
 * are random and unguessable. An environment whose THManager is set uses
 * the service registered with PMRsetbatchservice, and fails without one.
 */

/*
 * A batch service registered from outside the library. Every function
 * returns 0 or a PMR_ERROR_* code; on failure it writes a NUL-terminated
 * text (at most PMR_MAX_STRLEN bytes with the NUL) into errmsg, which the
 * library stores as the message of the failed call. `env` is the
 * environment the call is made through, from which the service reads
 * THManager and whatever other parameters it needs. The library calls the
 * functions on the thread of the PMR call that needs them, holding no lock
 * of its own, and never from threads of its own. A function left NULL makes
 * its calls fail with PMR_ERROR_NOT_SUPPORTED.
 */
typedef struct PMRbatchservice {
  void* usrdata; /* handed to every function */
  /* A new request for the model (updated, with its parameters, starts and
     hints); its ID goes into batchid (PMR_MAX_STRLEN bytes with the NUL). */
  int (*submit)(void* usrdata, PMRmodel* model, char* batchid, char* errmsg);
  /* Status (PMR_BATCH_*), error code and error text (errortext:
     PMR_MAX_STRLEN bytes) of a request; an unknown ID is a failure. */
  int (*query)(void* usrdata, PMRenv* env, const char* batchid, int* statusP, int* errorcodeP, char* errortext,
               char* errmsg);
  int (*abort)(void* usrdata, PMRenv* env, const char* batchid, char* errmsg);
  int (*retry)(void* usrdata, PMRenv* env, const char* batchid, char* errmsg);
  /* Drop the request's input and results; later queries of it fail with
     PMR_ERROR_DATA_NOT_AVAILABLE. */
  int (*discard)(void* usrdata, PMRenv* env, const char* batchid, char* errmsg);
  /* The JSON solution of a completed request, allocated with malloc; the
     library frees it. */
  int (*solution)(void* usrdata, PMRenv* env, const char* batchid, char** jsonP, char* errmsg);
} PMRbatchservice;

/* Register the service for environments whose THManager is set (the table is
   copied), or with NULL remove it. Batch objects made earlier keep the
   service they were made through, so usrdata and the functions must stay
   valid while any of them exists. */
PMR_API int PMRsetbatchservice(const PMRbatchservice* service);
/* Submit the model as a batch request (pending changes are applied first);
   its ID goes into batchid (PMR_MAX_STRLEN bytes). */
PMR_API int PMRoptimizebatch(PMRmodel* model, char* batchid);
/* Get a batch object for the request with this ID; its environment is a
   copy of env. Unknown IDs fail with PMR_ERROR_INVALID_ARGUMENT, discarded
   ones with PMR_ERROR_DATA_NOT_AVAILABLE. */
PMR_API int PMRgetbatch(PMRenv* env, const char* batchid, PMRbatch** batchP);
/* The environment of a batch; NULL for an invalid batch. */
PMR_API PMRenv* PMRgetbatchenv(PMRbatch* batch);
/* Flags of a batch attribute (its type PMR_TYPE_* in the low four bits,
   PMR_BATCHATTR_READONLY); fails for an unknown name. Names ignore case. */
PMR_API int PMRgetbatchattrflags(PMRbatch* batch, const char* attrname, int* flagsP);
/* Int batch attribute, as of the last update. */
PMR_API int PMRgetbatchintattr(PMRbatch* batch, const char* attrname, int* valueP);
/* String batch attribute, as of the last update. */
PMR_API int PMRgetbatchstrattr(PMRbatch* batch, const char* attrname, const char** valueP);
/* Number of batch attributes. */
PMR_API int PMRgetnumbatchattributes(PMRenv* env);
/* Name of batch attribute i. */
PMR_API int PMRgetbatchattrname(PMRenv* env, int i, const char** attrnameP);
/* Abort, retry, discard or refresh a batch request. Abort and retry also
   refresh the batch object's attributes. */
PMR_API int PMRabortbatch(PMRbatch* batch);
PMR_API int PMRretrybatch(PMRbatch* batch);
PMR_API int PMRdiscardbatch(PMRbatch* batch);
PMR_API int PMRupdatebatch(PMRbatch* batch);
/* The batch's solution as JSON text, allocated for the caller (release with PMRfree). */
PMR_API int PMRgetbatchjsonsolution(PMRbatch* batch, char** jsonP);
/* Write the batch's JSON solution to a file. */
PMR_API int PMRwritebatchjsonsolution(PMRbatch* batch, const char* filename);
/* Free a batch object. */
PMR_API int PMRfreebatch(PMRbatch* batch);

#ifdef __cplusplus
}
#endif

#endif /* PELMORA_C_H */
