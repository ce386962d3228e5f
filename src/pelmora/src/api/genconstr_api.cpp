// General constraints: the eighteen add calls, the eighteen queries, and
// the constraints that the next update deletes.
#include <algorithm>
#include <vector>

#include "api/handles.h"

using namespace pelmora;
using namespace pelmora::api;

namespace {

// The add calls end here. They only place their arguments in the fields of the input and check
// none of them; a failure raised by add_general becomes the return code, with its text on the
// model.
int add(PMRmodel* model, const GeneralConstraintInput& in) {
  return on_model(model, [&](Model& m) { m.add_general(in); });
}

// Shared by the function constraints with one x and one y. The x column goes to var1 and the y
// column to var2, the order that query_function reads back. Types without a parameter pass 0.0 for
// a.
int add_function(PMRmodel* model, int type, const char* name, int x, int y, double a, const char* options) {
  GeneralConstraintInput in{type, name};
  in.var1 = x;
  in.var2 = y;
  in.dval = a;
  in.options = options;
  return add(model, in);
}

// The counterpart of add: out holds the caller's own pointers, and the type that the called
// function stands for goes along with the index gc.
int query(PMRmodel* model, int gc, int type, const GeneralConstraintOutput& out) {
  return on_model(model, [&](Model& m) { m.general_constraint(gc, type, out); });
}

// The pointer a is null for the types whose query offers no parameter to the caller.
int query_function(PMRmodel* model, int gc, int type, int* x, int* y, double* a) {
  GeneralConstraintOutput out;
  out.var1 = x;
  out.var2 = y;
  out.dval = a;
  return query(model, gc, type, out);
}

// One shape serves five types, and dval means something else in each: the constant of Max and Min,
// the kind of norm for Norm, and a plain 0.0 for And and Or.
int add_operands(PMRmodel* model, int type, const char* name, int resvar, int nvars, const int* vars,
                 double value) {
  GeneralConstraintInput in{type, name};
  in.var1 = resvar;
  in.n = nvars;
  in.cols = vars;
  in.dval = value;
  return add(model, in);
}

// Has to use the same fields as add_operands, or values would come back under the wrong argument.
// No separate argument tells how much room vars has.
int query_operands(PMRmodel* model, int gc, int type, int* resvarP, int* nvarsP, int* vars, double* valueP) {
  GeneralConstraintOutput out;
  out.var1 = resvarP;
  out.n = nvarsP;
  out.cols = vars;
  out.dval = valueP;
  return query(model, gc, type, out);
}

}  // namespace

extern "C" {

// For example, resvar 4, vars {1, 2} and constant 3.0 arrive as var1 = 4, n = 2, cols = {1, 2} and
// dval = 3.0.
int PMRaddgenconstrMax(PMRmodel* model, const char* name, int resvar, int nvars, const int* vars, double constant) {
  return add_operands(model, PMR_GENCONSTR_MAX, name, resvar, nvars, vars, constant);
}

int PMRaddgenconstrMin(PMRmodel* model, const char* name, int resvar, int nvars, const int* vars, double constant) {
  return add_operands(model, PMR_GENCONSTR_MIN, name, resvar, nvars, vars, constant);
}

// Here var1 is the result and var2 the argument, while the function constraints put x in var1 and
// y in var2. Keep this in mind before moving the call to add_function.
int PMRaddgenconstrAbs(PMRmodel* model, const char* name, int resvar, int argvar) {
  GeneralConstraintInput in{PMR_GENCONSTR_ABS, name};
  in.var1 = resvar;
  in.var2 = argvar;
  return add(model, in);
}

// And and Or have no constant, so the value slot of add_operands is filled with 0.0.
int PMRaddgenconstrAnd(PMRmodel* model, const char* name, int resvar, int nvars, const int* vars) {
  return add_operands(model, PMR_GENCONSTR_AND, name, resvar, nvars, vars, 0.0);
}

int PMRaddgenconstrOr(PMRmodel* model, const char* name, int resvar, int nvars, const int* vars) {
  return add_operands(model, PMR_GENCONSTR_OR, name, resvar, nvars, vars, 0.0);
}

// The kind of norm travels as a double in the field that holds the constant for Max and Min.
int PMRaddgenconstrNorm(PMRmodel* model, const char* name, int resvar, int nvars, const int* vars, double which) {
  return add_operands(model, PMR_GENCONSTR_NORM, name, resvar, nvars, vars, which);
}

// The one add call that fills ival and sense. The arrays ind and val run in parallel over nvars
// entries: binvar 0, binval 1, ind {2, 5}, val {1.0, -1.0} and rhs 4.0 become var1 = 0, ival = 1,
// n = 2 and dval = 4.0, with the arrays in cols and coef.
int PMRaddgenconstrIndicator(PMRmodel* model, const char* name, int binvar, int binval, int nvars, const int* ind,
                             const double* val, char sense, double rhs) {
  GeneralConstraintInput in{PMR_GENCONSTR_INDICATOR, name};
  in.var1 = binvar;
  in.ival = binval;
  in.n = nvars;
  in.cols = ind;
  in.coef = val;
  in.sense = sense;
  in.dval = rhs;
  return add(model, in);
}

// The points are two parallel arrays of npts entries, x in coef and y in coef2; cols is not set,
// since the only two columns are var1 and var2.
int PMRaddgenconstrPWL(PMRmodel* model, const char* name, int xvar, int yvar, int npts, const double* xpts,
                       const double* ypts) {
  GeneralConstraintInput in{PMR_GENCONSTR_PWL, name};
  in.var1 = xvar;
  in.var2 = yvar;
  in.n = npts;
  in.coef = xpts;
  in.coef2 = ypts;
  return add(model, in);
}

// Here n counts the entries of p, not variables: a p of {1.0, 0.0, 2.0} goes with plen 3.
int PMRaddgenconstrPoly(PMRmodel* model, const char* name, int xvar, int yvar, int plen, const double* p,
                        const char* options) {
  GeneralConstraintInput in{PMR_GENCONSTR_POLY, name};
  in.var1 = xvar;
  in.var2 = yvar;
  in.n = plen;
  in.coef = p;
  in.options = options;
  return add(model, in);
}

int PMRaddgenconstrExp(PMRmodel* model, const char* name, int xvar, int yvar, const char* options) {
  return add_function(model, PMR_GENCONSTR_EXP, name, xvar, yvar, 0.0, options);
}
// The parameter a goes to dval, as it does for LogA and Pow; the type decides how it is
// understood.
int PMRaddgenconstrExpA(PMRmodel* model, const char* name, int xvar, int yvar, double a, const char* options) {
  return add_function(model, PMR_GENCONSTR_EXPA, name, xvar, yvar, a, options);
}
int PMRaddgenconstrLog(PMRmodel* model, const char* name, int xvar, int yvar, const char* options) {
  return add_function(model, PMR_GENCONSTR_LOG, name, xvar, yvar, 0.0, options);
}
int PMRaddgenconstrLogA(PMRmodel* model, const char* name, int xvar, int yvar, double a, const char* options) {
  return add_function(model, PMR_GENCONSTR_LOGA, name, xvar, yvar, a, options);
}
int PMRaddgenconstrLogistic(PMRmodel* model, const char* name, int xvar, int yvar, const char* options) {
  return add_function(model, PMR_GENCONSTR_LOGISTIC, name, xvar, yvar, 0.0, options);
}
int PMRaddgenconstrPow(PMRmodel* model, const char* name, int xvar, int yvar, double a, const char* options) {
  return add_function(model, PMR_GENCONSTR_POW, name, xvar, yvar, a, options);
}
int PMRaddgenconstrSin(PMRmodel* model, const char* name, int xvar, int yvar, const char* options) {
  return add_function(model, PMR_GENCONSTR_SIN, name, xvar, yvar, 0.0, options);
}
int PMRaddgenconstrCos(PMRmodel* model, const char* name, int xvar, int yvar, const char* options) {
  return add_function(model, PMR_GENCONSTR_COS, name, xvar, yvar, 0.0, options);
}
int PMRaddgenconstrTan(PMRmodel* model, const char* name, int xvar, int yvar, const char* options) {
  return add_function(model, PMR_GENCONSTR_TAN, name, xvar, yvar, 0.0, options);
}

// The operand queries mirror their add calls: what was passed as the constant is asked for through
// constantP.
int PMRgetgenconstrMax(PMRmodel* model, int gc, int* resvarP, int* nvarsP, int* vars, double* constantP) {
  return query_operands(model, gc, PMR_GENCONSTR_MAX, resvarP, nvarsP, vars, constantP);
}
int PMRgetgenconstrMin(PMRmodel* model, int gc, int* resvarP, int* nvarsP, int* vars, double* constantP) {
  return query_operands(model, gc, PMR_GENCONSTR_MIN, resvarP, nvarsP, vars, constantP);
}
// Goes through query_function although the add call fills its input directly: both put the result
// in var1 and the argument in var2.
int PMRgetgenconstrAbs(PMRmodel* model, int gc, int* resvarP, int* argvarP) {
  return query_function(model, gc, PMR_GENCONSTR_ABS, resvarP, argvarP, nullptr);
}
// The value pointer is null because this query has no argument to receive one; the same holds for
// Or.
int PMRgetgenconstrAnd(PMRmodel* model, int gc, int* resvarP, int* nvarsP, int* vars) {
  return query_operands(model, gc, PMR_GENCONSTR_AND, resvarP, nvarsP, vars, nullptr);
}
int PMRgetgenconstrOr(PMRmodel* model, int gc, int* resvarP, int* nvarsP, int* vars) {
  return query_operands(model, gc, PMR_GENCONSTR_OR, resvarP, nvarsP, vars, nullptr);
}
int PMRgetgenconstrNorm(PMRmodel* model, int gc, int* resvarP, int* nvarsP, int* vars, double* whichP) {
  return query_operands(model, gc, PMR_GENCONSTR_NORM, resvarP, nvarsP, vars, whichP);
}

// Each pointer has to sit in the field that PMRaddgenconstrIndicator filled: binvalP in ival and
// rhsP in dval, for example.
int PMRgetgenconstrIndicator(PMRmodel* model, int gc, int* binvarP, int* binvalP, int* nvarsP, int* ind,
                             double* val, char* senseP, double* rhsP) {
  GeneralConstraintOutput out;
  out.var1 = binvarP;
  out.ival = binvalP;
  out.n = nvarsP;
  out.cols = ind;
  out.coef = val;
  out.sense = senseP;
  out.dval = rhsP;
  return query(model, gc, PMR_GENCONSTR_INDICATOR, out);
}

// The pointers xpts and ypts must stay in coef and coef2 in this order, or the two coordinates
// would come back swapped.
int PMRgetgenconstrPWL(PMRmodel* model, int gc, int* xvarP, int* yvarP, int* nptsP, double* xpts, double* ypts) {
  GeneralConstraintOutput out;
  out.var1 = xvarP;
  out.var2 = yvarP;
  out.n = nptsP;
  out.coef = xpts;
  out.coef2 = ypts;
  return query(model, gc, PMR_GENCONSTR_PWL, out);
}

// Returns the columns and the coefficients only; the options given to the add call have no
// argument here.
int PMRgetgenconstrPoly(PMRmodel* model, int gc, int* xvarP, int* yvarP, int* plenP, double* p) {
  GeneralConstraintOutput out;
  out.var1 = xvarP;
  out.var2 = yvarP;
  out.n = plenP;
  out.coef = p;
  return query(model, gc, PMR_GENCONSTR_POLY, out);
}

// Like the other function queries, this has no argument for the options; those with a parameter
// add aP.
int PMRgetgenconstrExp(PMRmodel* model, int gc, int* xvarP, int* yvarP) {
  return query_function(model, gc, PMR_GENCONSTR_EXP, xvarP, yvarP, nullptr);
}
int PMRgetgenconstrExpA(PMRmodel* model, int gc, int* xvarP, int* yvarP, double* aP) {
  return query_function(model, gc, PMR_GENCONSTR_EXPA, xvarP, yvarP, aP);
}
int PMRgetgenconstrLog(PMRmodel* model, int gc, int* xvarP, int* yvarP) {
  return query_function(model, gc, PMR_GENCONSTR_LOG, xvarP, yvarP, nullptr);
}
int PMRgetgenconstrLogA(PMRmodel* model, int gc, int* xvarP, int* yvarP, double* aP) {
  return query_function(model, gc, PMR_GENCONSTR_LOGA, xvarP, yvarP, aP);
}
int PMRgetgenconstrLogistic(PMRmodel* model, int gc, int* xvarP, int* yvarP) {
  return query_function(model, gc, PMR_GENCONSTR_LOGISTIC, xvarP, yvarP, nullptr);
}
int PMRgetgenconstrPow(PMRmodel* model, int gc, int* xvarP, int* yvarP, double* aP) {
  return query_function(model, gc, PMR_GENCONSTR_POW, xvarP, yvarP, aP);
}
int PMRgetgenconstrSin(PMRmodel* model, int gc, int* xvarP, int* yvarP) {
  return query_function(model, gc, PMR_GENCONSTR_SIN, xvarP, yvarP, nullptr);
}
int PMRgetgenconstrCos(PMRmodel* model, int gc, int* xvarP, int* yvarP) {
  return query_function(model, gc, PMR_GENCONSTR_COS, xvarP, yvarP, nullptr);
}
int PMRgetgenconstrTan(PMRmodel* model, int gc, int* xvarP, int* yvarP) {
  return query_function(model, gc, PMR_GENCONSTR_TAN, xvarP, yvarP, nullptr);
}

// Can be called twice: once with a null ind to learn the count, then with an array of that size. A
// deletion made in between can raise the count.
int PMRgetdeletedgenconstrs(PMRmodel* model, int* numP, int* ind) {
  return on_model(model, [&](Model& m) {
    // Checked inside the body, so that the text is kept on the model.
    if (!numP) fail(PMR_ERROR_NULL_ARGUMENT, "NULL count pointer");
    // The list is taken once, so the count and the indices written below agree with each other.
    std::vector<int> deleted = m.deleted_general_constraints();
    *numP = static_cast<int>(deleted.size());
    // The count is stored even when ind is null. With 2 and 5 deleted, *numP is 2 and ind receives
    // {2, 5}; ind must have room for the whole list, as its size is not known here.
    if (ind) std::copy(deleted.begin(), deleted.end(), ind);
  });
}

}  // extern "C"
