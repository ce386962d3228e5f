// The numerical kernels that gain most from wide vector instructions: the
// dense convexity tests, ProxQP's two back ends and PIQP's, and the dense
// end of the conic method's factorisation. The library holds one
// build of them for every x86-64 processor; on one with AVX2 and FMA it
// loads a second build of the same sources made for those instructions
// (libpelmora100_avx2.so beside the library), which nothing else reaches and
// which is never loaded where the processor lacks them.
#pragma once

#include <algorithm>

#include "qp/piqp/piqp_solve.h"
#include "qp/proxqp/proxqp_solve.h"

namespace pelmora::solve {

// A long factorisation asks this between its panels whether to give up
// (TimeLimit, terminate, Ctrl-C); `fired` then says it did, and its answer
// proves nothing. Plain data: it crosses into the build for AVX2 and FMA.
struct KernelStop {
  bool (*asked)(void* data) = nullptr;
  void* data = nullptr;
  bool fired = false;
  bool now() { return fired || (asked && (fired = asked(data))); }
};

// The sparse columns of a factor that ends in a dense block: per column
// j < split, its entries in the block's rows (split on, ascending) at
// [begin[j], end[j]) of `rows` and `values`, and its pivot d[j].
struct SparseColumnsBefore {
  int split = 0;
  const int *begin = nullptr, *end = nullptr, *rows = nullptr;
  const double *values = nullptr, *d = nullptr;
};

// Each pivot's sign (+1, -1): a pivot of the other sign or smaller than
// `least` becomes sign * `replacement` (counted in `replaced`).
struct PivotSigns {
  const int* sign = nullptr;
  double least = 0.0, replacement = 0.0;
  int replaced = 0;
};

struct Kernels {
  bool (*dense_semidefinite)(double* a, int k, double tol, int* order, int* pivots, int threads, KernelStop* stop);
  bool (*dense_definite)(double* a, int k, double tol, int threads, KernelStop* stop);
  QpAnswer (*proxqp_sparse)(const LinearForm& f, double tolerance, const QpBudget& budget);
  QpAnswer (*proxqp_dense)(const LinearForm& f, double tolerance, const QpBudget& budget);
  QpAnswer (*piqp_sparse)(const LinearForm& f, double tolerance, const QpBudget& budget);
  QpAnswer (*piqp_dense)(const LinearForm& f, double tolerance, const QpBudget& budget);
  bool (*dense_end_ldl)(double* a, int k, const SparseColumnsBefore& columns, PivotSigns& signs, int threads,
                        KernelStop* stop);
};

// The kernels of the build that suits this processor (chosen once).
const Kernels& kernels();

// The kernels of the build this file is compiled into.
const Kernels& built_kernels();

// The pivoted factorisation P A P' = L D L' of the symmetric matrix A of order
// k held column-major in `a` (its lower triangle is read, and overwritten with
// L below the diagonal and D on it), each pivot the largest diagonal entry
// left (the first row of A among equals), and whether A is positive
// semi-definite within `tol`: no pivot below -tol and, once the largest
// diagonal entry left is at most tol, no diagonal entry left below -tol and
// every other entry left negligible (below). `order` receives the rows of A
// in pivot order, `pivots` the number of steps taken with a pivot above tol.
// `threads`: the most threads a large A is factorised with (0: as many as
// suit the processor, up to a few). `stop` (may be null) is asked between
// panels.
bool dense_semidefinite(double* a, int k, double tol, int* order, int* pivots, int threads, KernelStop* stop);

// Whether the Cholesky factorisation of the symmetric matrix A of order k
// held column-major in `a` (its lower triangle is read, and overwritten)
// completes with every pivot above `tol`: A is then positive definite. False
// proves nothing (A's lower triangle is left changed), as does a stop
// (`stop`, may be null, asked between panels).
bool dense_definite(double* a, int k, double tol, int threads, KernelStop* stop);

// The dense block a sparse factorisation of a quasi-definite matrix ends
// in (solve/kernels/dense_quasidefinite.h), its pivots of known signs: the
// sparse columns' updates taken off it, then factorised in panels as
// dense_quasidefinite does, with at most `threads` threads (as above),
// asking `stop` (may be null) between panels. False where a pivot is not
// finite or the stop fired.
bool dense_end_ldl(double* a, int k, const SparseColumnsBefore& columns, PivotSigns& signs, int threads,
                   KernelStop* stop);

// Off the diagonal, a PSD matrix has a_ij^2 <= a_ii a_jj; with a pivot taken as
// zero (at most tol) its row must be negligible.
inline bool negligible_entry(double a_ij, double d_j, double tol) {
  return a_ij * a_ij <= 4.0 * tol * std::max(tol, d_j);
}

}  // namespace pelmora::solve
