// Queries of the committed model.
#include "api/handles.h"

using namespace pelmora;
using namespace pelmora::api;

extern "C" {

int PMRgetcoeff(PMRmodel* model, int constr, int var, double* valP) {
  return on_model(model, [&](Model& m) {
    // Checked before the lookup, since the result is stored straight through the pointer.
    if (!valP) fail(PMR_ERROR_NULL_ARGUMENT, "NULL value pointer");
    *valP = m.coefficient(constr, var);
  });
}

// Shares rows_compressed with PMRXgetconstrs and differs only in the integer type of the count and
// the offsets. The range moves from the end of the argument list to the front, so take care when
// changing either order: start and len are both plain ints and a swap would compile.
int PMRgetconstrs(PMRmodel* model, int* numnzP, int* cbeg, int* cind, double* cval, int start, int len) {
  return on_model(model, [&](Model& m) { m.rows_compressed<int>(start, len, numnzP, cbeg, cind, cval); });
}

// size_t counts and offsets serve models with more nonzeros than an int can hold; the column
// indexes in cind stay int.
int PMRXgetconstrs(PMRmodel* model, size_t* numnzP, size_t* cbeg, int* cind, double* cval, int start, int len) {
  return on_model(model, [&](Model& m) { m.rows_compressed<size_t>(start, len, numnzP, cbeg, cind, cval); });
}

int PMRXgetvars(PMRmodel* model, size_t* numnzP, size_t* vbeg, int* vind, double* vval, int start, int len) {
  return on_model(model, [&](Model& m) { m.cols_compressed<size_t>(start, len, numnzP, vbeg, vind, vval); });
}

int PMRgetq(PMRmodel* model, int* numqnzP, int* qrow, int* qcol, double* qval) {
  return on_model(model, [&](Model& m) { m.quadratic_objective(numqnzP, qrow, qcol, qval); });
}

// The linear part (lind, lval) and the quadratic part (qrow, qcol, qval) have separate counts,
// because their lengths are unrelated.
int PMRgetqconstr(PMRmodel* model, int qconstr, int* numlnzP, int* lind, double* lval, int* numqnzP, int* qrow,
                  int* qcol, double* qval) {
  return on_model(model, [&](Model& m) {
    m.quadratic_constraint(qconstr, numlnzP, lind, lval, numqnzP, qrow, qcol, qval);
  });
}

int PMRgetsos(PMRmodel* model, int* nummembersP, int* sostype, int* beg, int* ind, double* weight, int start,
              int len) {
  // Here too the range goes first, ahead of the outputs.
  return on_model(model, [&](Model& m) { m.sos_members(start, len, nummembersP, sostype, beg, ind, weight); });
}

int PMRgetpwlobj(PMRmodel* model, int var, int* pointsP, double* x, double* y) {
  return on_model(model, [&](Model& m) { m.piecewise_objective(var, pointsP, x, y); });
}

}  // extern "C"
