// Building: variables, constraints, SOS, coefficient changes, deletions,
// objectives and the clean-up of index/value arrays.
#include "api/handles.h"

using namespace pelmora;
using namespace pelmora::api;

extern "C" {

// Adds one variable as a list of one: the addresses of the scalar parameters serve as arrays with
// one entry.
int PMRaddvar(PMRmodel* model, int numnz, const int* vind, const double* vval, double obj, double lb, double ub,
              char vtype, const char* varname) {
  return on_model(model, [&](Model& m) {
    // The single column starts at entry 0 and takes all numnz entries of vind and vval.
    int beg = 0;
    // Without a name the names array itself is NULL, rather than an array holding a NULL entry.
    m.add_vars(1, numnz, &beg, vind, vval, &obj, &lb, &ub, &vtype, varname ? &varname : nullptr);
  });
}

// The columns lie one after another in vind and vval, and vbeg[j] is where column j starts. With
// numvars 2, numnz 5 and vbeg {0, 3}, the first variable takes entries 0 to 2 and the second
// entries 3 and 4.
int PMRaddvars(PMRmodel* model, int numvars, int numnz, const int* vbeg, const int* vind, const double* vval,
               const double* obj, const double* lb, const double* ub, const char* vtype,
               const char* const* varnames) {
  return on_model(model, [&](Model& m) { m.add_vars(numvars, numnz, vbeg, vind, vval, obj, lb, ub, vtype, varnames); });
}

int PMRaddconstr(PMRmodel* model, int numnz, const int* cind, const double* cval, char sense, double rhs,
                 const char* constrname) {
  // A single constraint has its own Model method, so unlike PMRaddvar no start array or one-entry
  // arrays are made up here.
  return on_model(model, [&](Model& m) { m.add_constr(numnz, cind, cval, sense, rhs, constrname); });
}

// Same layout as PMRaddvars but by row: cbeg marks the starts, cind holds variable indexes, and
// numnz is the total over all the new rows.
int PMRaddconstrs(PMRmodel* model, int numconstrs, int numnz, const int* cbeg, const int* cind, const double* cval,
                  const char* sense, const double* rhs, const char* const* constrnames) {
  return on_model(model, [&](Model& m) {
    m.add_constrs(numconstrs, numnz, cbeg, cind, cval, sense, rhs, constrnames);
  });
}

// Takes two bounds in place of a sense and one right-hand side.
int PMRaddrangeconstr(PMRmodel* model, int numnz, const int* cind, const double* cval, double lower, double upper,
                      const char* constrname) {
  return on_model(model, [&](Model& m) { m.add_range(numnz, cind, cval, lower, upper, constrname); });
}

// The two lengths are independent: numlnz counts the entries of lind and lval, numqnz those of
// qrow, qcol and qval. Each quadratic term is a pair of variables with its coefficient.
int PMRaddqconstr(PMRmodel* model, int numlnz, const int* lind, const double* lval, int numqnz, const int* qrow,
                  const int* qcol, const double* qval, char sense, double rhs, const char* qcname) {
  return on_model(model, [&](Model& m) {
    m.add_qconstr(numlnz, lind, lval, numqnz, qrow, qcol, qval, sense, rhs, qcname);
  });
}

// All sets share ind and weight, with beg giving the start of each set and nummembers the total;
// types has one entry for each set.
int PMRaddsos(PMRmodel* model, int numsos, int nummembers, const int* types, const int* beg, const int* ind,
              const double* weight) {
  return on_model(model, [&](Model& m) { m.add_sos(numsos, nummembers, types, beg, ind, weight); });
}

// The three arrays run in parallel: entry k gives the constraint cind[k], the variable vind[k] and
// the value val[k].
int PMRchgcoeffs(PMRmodel* model, int cnt, const int* cind, const int* vind, const double* val) {
  return on_model(model, [&](Model& m) { m.change_coefs(cnt, cind, vind, val); });
}

int PMRdelvars(PMRmodel* model, int numdel, const int* ind) {
  // The deletion calls all go to mark_deleted and differ only in the Kind, which decides the
  // numbering that ind refers to: index 0 is the first variable here but the first constraint in
  // PMRdelconstrs.
  return on_model(model, [&](Model& m) { m.mark_deleted(Kind::Var, numdel, ind); });
}

int PMRdelconstrs(PMRmodel* model, int numdel, const int* ind) {
  return on_model(model, [&](Model& m) { m.mark_deleted(Kind::Constr, numdel, ind); });
}

int PMRdelsos(PMRmodel* model, int numdel, const int* ind) {
  return on_model(model, [&](Model& m) { m.mark_deleted(Kind::Sos, numdel, ind); });
}

int PMRdelqconstrs(PMRmodel* model, int numdel, const int* ind) {
  return on_model(model, [&](Model& m) { m.mark_deleted(Kind::QConstr, numdel, ind); });
}

int PMRdelgenconstrs(PMRmodel* model, int numdel, const int* ind) {
  return on_model(model, [&](Model& m) { m.mark_deleted(Kind::GenConstr, numdel, ind); });
}

// Sense, constant, linear and quadratic part are passed on together in one Model call.
int PMRsetobjective(PMRmodel* model, int sense, double constant, int lnz, const int* lind, const double* lval,
                    int qnz, const int* qrow, const int* qcol, const double* qval) {
  return on_model(model, [&](Model& m) { m.set_objective(sense, constant, lnz, lind, lval, qnz, qrow, qcol, qval); });
}

// Has neither a sense nor quadratic terms among its arguments, unlike PMRsetobjective; priority,
// weight and the two tolerances belong to the objective chosen by index.
int PMRsetobjectiven(PMRmodel* model, int index, int priority, double weight, double abstol, double reltol,
                     const char* name, double constant, int lnz, const int* lind, const double* lval) {
  return on_model(model, [&](Model& m) {
    m.set_objective_n(index, priority, weight, abstol, reltol, name, constant, lnz, lind, lval);
  });
}

int PMRsetpwlobj(PMRmodel* model, int var, int points, const double* x, const double* y) {
  return on_model(model, [&](Model& m) { m.set_piecewise_objective(var, points, x, y); });
}

// Works on the caller's arrays alone and needs no model, so failures go to the thread's error
// text.
int PMRclean2(int* lenP, int* ind, double* val) {
  return guarded(thread_error(), [&] {
    // The order of the tests matters: the pointer is checked before the length is read through it,
    // and the arrays only count when that length is above zero. An empty list may therefore come
    // with NULL arrays.
    if (!lenP) fail(PMR_ERROR_NULL_ARGUMENT, "NULL length pointer");
    if (*lenP < 0) fail(PMR_ERROR_INVALID_ARGUMENT, "Negative length ", *lenP);
    if (*lenP > 0 && (!ind || !val)) fail(PMR_ERROR_NULL_ARGUMENT, "NULL index or value array");
    // The length is passed by pointer, so it is both the input size and the place for the size
    // after the clean-up.
    clean_terms_in_place(lenP, ind, val);
  });
}

// The form of PMRclean2 for terms with two indexes, such as the qrow, qcol and qval arrays of a
// quadratic part; all three arrays are needed once the length is above zero.
int PMRclean3(int* lenP, int* ind0, int* ind1, double* val) {
  return guarded(thread_error(), [&] {
    if (!lenP) fail(PMR_ERROR_NULL_ARGUMENT, "NULL length pointer");
    if (*lenP < 0) fail(PMR_ERROR_INVALID_ARGUMENT, "Negative length ", *lenP);
    if (*lenP > 0 && (!ind0 || !ind1 || !val)) fail(PMR_ERROR_NULL_ARGUMENT, "NULL index or value array");
    clean_pairs_in_place(lenP, ind0, ind1, val);
  });
}

}  // extern "C"
