// Bounds on the open ends of columns on SCIP's side, from the growth of a
// strictly convex objective: of semi-continuous and semi-integer ranges,
// and of columns (integer ones too) without a finite bound.
//
// A range apart from 0 without a finite far end is handed over with an
// indicator and no bound (scip/handover.h), and a free column as it is:
// SCIP's relaxation of the objective's epigraph is then unbounded below, and
// its bound may stay infinite however long it branches (over free integers
// it ended its search at a point far from the optimum). Where the objective (of the level SCIP
// optimises) is strictly convex in the columns of its quadratic part, every
// point better than SCIP's best solution (or its objective limit) lies
// within a bound of those columns: with the objective's sense s, its
// quadratic part's columns K and the others L,
//
//   s f(x) >= g(x_K) + (the least of s c_l x_l over the bounds of each l in L)
//             + s (constant),   g(y) = y'Ay + b'y, A = s q Q_KK, b = s c_K,
//
// and, A positive definite, the least of g over y with y_j = t is
// g* + (t - y*_j)^2 / (A^-1)_jj, y* = -A^-1 b / 2 its minimiser and g* its
// least value. So s f(x) <= U keeps x_j within sqrt((U - g* - rest)
// (A^-1)_jj) of y*_j. A propagator of the library's own tightens the open
// end of each such column to that bound (globally, in SCIP's units) once
// SCIP has a primal bound, as its own propagators do with the cutoff: no
// point better than that bound is cut off, and the relaxation is bounded.
// Nothing is bounded where A is not positive definite (to a margin), a
// column of L with a cost has no finite bound on its improving side, the
// model has a piecewise-linear objective, or K has more than
// kLargestQuadraticPart columns.
#pragma once

#include <vector>

#include "model/store.h"
#include "reformulate/reformulation.h"
#include "scip/handover.h"
#include "scip/session.h"

namespace pelmora::scip {

class SemiEnds {
 public:
  SemiEnds(const ModelData& d, const reformulate::Reformulation& r);

  // Includes the propagator into `s` where a column has an open end in the
  // objective's quadratic part (ScipSession's plugin seam).
  void include(ScipSession& s);
  // The variable map, once the model is handed over.
  void attach(const ScipModel& m) { model_ = &m; }
  // The objective SCIP optimises from now on, as scip/handover.h's
  // set_objective takes it.
  void set_objective(const std::vector<double>& cost, double offset, double q_weight);

  // The propagator's run: tightens the open ends to the bound that SCIP's
  // primal bound gives; `result` is SCIP's (a cutoff where a bound empties a
  // domain: no point better than the primal bound is left).
  Retcode run(int* result);

 private:
  struct Open {
    int column;
    int side;  // 1: the upper end is open (a range above 0), -1: the lower end
    int k;     // its place in the quadratic part
  };
  const ModelData& d_;
  const reformulate::Reformulation& r_;
  ScipSession* session_ = nullptr;
  const ScipModel* model_ = nullptr;
  std::vector<Open> open_;
  std::vector<int> part_;  // the columns of the quadratic part, K
  // Of the objective set last: whether it bounds the open ends, the centre
  // y*_j and sqrt((A^-1)_jj) per open column, and g* + rest (s f >= least_).
  bool bounds_ = false;
  std::vector<double> centre_, spread_;
  double least_ = 0.0, magnitude_ = 0.0;
};

}  // namespace pelmora::scip
