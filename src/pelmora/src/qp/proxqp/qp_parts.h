// A continuous QP (a LinearForm) taken apart as ProxQP takes it: minimised,
// equality rows apart from the others, and column bounds either as rows of
// their own (the sparse back end) or as a box (the dense one); and ProxQP's
// multipliers brought back to HiGHS's signs.
#pragma once

#include <vector>

#include "solve/proofs.h"
#include "qp/proxqp/proxqp_solve.h"

namespace pelmora::solve {

struct QpParts {
  int n = 0;
  int sense = 1;
  std::vector<double> g;        // sense * cost
  std::vector<int> equal_rows;  // rows whose sides are one finite value
  std::vector<int> other_rows;  // rows with at least one finite side, the rest
  std::vector<int> bounded;     // columns with a finite bound
  std::vector<double> lower, upper;  // per column, ProxQP's infinity where none
};

// Calls take(i, j, sense * Q_ij) for each entry of Q's lower triangle (i >= j), column by column.
template <class Take>
void for_each_q_entry(const LinearForm& f, Take take) {
  for (int j = 0; j < f.num_col() && !f.hessian_start.empty(); ++j)
    for (int e = f.hessian_start[j]; e < f.hessian_start[j + 1]; ++e)
      take(f.hessian_index[e], j, f.sense * f.hessian_value[e]);
}

// `infinity` is ProxQP's value for a missing side.
QpParts take_apart(const LinearForm& f, double infinity);

// A side as ProxQP takes it: beyond +-1e100 becomes +-infinity.
double proxqp_side(double v, double infinity);

// HiGHS's duals from ProxQP's multipliers: y of the equality rows, z of the
// other rows, box of the columns' bounds (0 for a column without; one per
// column). ProxQP minimises sense * f with grad + A'y + C'z + box = 0.
void highs_duals(const LinearForm& f, const QpParts& parts, const double* y, const double* z, const double* box,
                 QpAnswer& answer);

}  // namespace pelmora::solve
