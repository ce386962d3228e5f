// The conic program the iterations see: the caller's with its columns, rows
// and cost scaled so that their largest entries come near 1 (Ruiz's
// alternating scaling, one scale per second-order cone so that cones stay
// cones), b's largest entry near 1, and the objective's too. With
// x = rho D xh, s = rho E^-1 sh, z = E zh / c:
//   Ph = c rho D P D, qh = c D q, Ah = E A D, bh = E b / rho.
#pragma once

#include <vector>

#include "conic/cones.h"
#include "conic/problem.h"

namespace pelmora::conic {

struct ScaledProblem {
  SparseColumns P;        // upper triangle, columns sorted, one entry a place
  SparseColumns A, At;    // At: A transposed (A by rows)
  std::vector<double> q, b;
  std::vector<double> D, E;  // column and row scales
  double rho = 1.0;          // primal scale
  double c = 1.0;            // cost scale
};

// The caller's P rewritten as a sorted upper triangle (entries below the
// diagonal taken as their mirror image, repeats added).
SparseColumns upper_triangle(const SparseColumns& P);
SparseColumns transpose(const SparseColumns& M);
// M with each column's rows sorted and repeats added.
SparseColumns canonical(const SparseColumns& M);
ScaledProblem equilibrate(const ConicProblem& p, const ConeLayout& cones);

// y = P x with P symmetric, given by its upper triangle.
void symmetric_multiply(const SparseColumns& P, const double* x, double* y);
// y = M x, y overwritten.
void multiply(const SparseColumns& M, const double* x, double* y);

}  // namespace pelmora::conic
