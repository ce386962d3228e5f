// A conic program with a convex quadratic objective, as the library's own
// interior-point method takes it (conic/ipm.h):
//   minimise    1/2 x'Px + q'x
//   subject to  A x + s = b,   s in K
// with K the product, in the order of A's rows, of `zero` equality rows
// ({0}), `nonneg` rows (s >= 0) and second-order cones, each of soc[k]
// rows: s_0 >= |(s_1, ..., s_{k-1})|_2. Its dual: P x + q + A'z = 0,
// z in K (every cone here is its own dual but the zero cone, whose dual is
// free), s'z = 0 at an optimum.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace pelmora::conic {

// A sparse matrix by columns: column j's entries at [start[j], start[j+1]).
struct SparseColumns {
  int rows = 0, cols = 0;
  std::vector<int> start{0}, index;
  std::vector<double> value;
};

struct ConicProblem {
  SparseColumns P;  // n x n, its upper triangle (diagonal included); may have no entries
  std::vector<double> q;
  SparseColumns A;  // m x n
  std::vector<double> b;
  int zero = 0, nonneg = 0;
  std::vector<int> soc;  // each at least 1 row
  int n() const { return A.cols; }
  int m() const { return A.rows; }
};

struct ConicSettings {
  // Stopping: relative to the size of the data the residuals and gap are
  // measured against (the method's own scaling undone).
  double feasibility_tol = 1e-9;
  double gap_abs_tol = 1e-9, gap_rel_tol = 1e-9;
  double infeasibility_tol = 1e-9;
  // Where the method can go no further (numerical trouble, steps that
  // stall, its iteration limit), its best iterate within these (in place
  // of feasibility_tol and gap_rel_tol, the absolute gap in the same
  // ratio) ends it AlmostSolved; 0: never.
  double reduced_feasibility_tol = 0.0, reduced_gap_rel_tol = 0.0;
  int iteration_limit = 200;
  double time_limit = INFINITY;        // seconds of the clock from the call
  int threads = 0;                     // the most a dense end of the factorisation takes (0: a few)
  std::function<bool()> stop;          // asked once per iteration: true ends the solve (Interrupted)
  std::function<void(const std::string&)> log;  // a line per iteration where set
  // Where set, asked with a certificate of primal infeasibility (as
  // PrimalInfeasible gives it) while the iterates head for one but before
  // it is within infeasibility_tol: true ends the solve with it, which the
  // caller has proved by means of its own.
  std::function<bool(const std::vector<double>& z)> proves_infeasible;
};

enum class ConicStatus {
  Solved,            // x, s, z within the tolerances
  AlmostSolved,      // the best iterate within the reduced tolerances, where the method went no further
  PrimalInfeasible,  // z: a certificate, A'z = 0, b'z < 0, z in K*
  DualInfeasible,    // x: a ray, P x = 0, A x + s = 0 with s in K, q'x < 0
  IterationLimit,
  TimeLimit,
  Interrupted,
  NumericalError,    // no progress the method can make
};

struct ConicResult {
  ConicStatus status = ConicStatus::NumericalError;
  std::vector<double> x, s, z;  // the certificate (above), the last iterate where Solved, else the best
  double primal_objective = NAN, dual_objective = NAN;
  int iterations = 0;
  double seconds = 0.0;
};

ConicResult solve_conic(const ConicProblem& p, const ConicSettings& settings);

}  // namespace pelmora::conic
