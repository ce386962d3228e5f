// ProxQP's dense back end: Q and the rows as dense matrices, the column
// bounds as its box.
#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include <Eigen/Core>
#include <proxsuite/helpers/common.hpp>
#include <proxsuite/proxqp/dense/dense.hpp>

#include "qp/proxqp/matrices.h"
#include "qp/proxqp/proxqp_solve.h"
#include "qp/proxqp/qp_parts.h"
#include "qp/proxqp/slices.h"

namespace pelmora::solve {
namespace {

constexpr int kEquilibrationPasses = 5;
// ProxQP's setting out and first inner iteration factorise its KKT system
// and add the first active constraints to the factor one by one: about
// kSecondsPerCube times the cube of the system's rows with every constraint
// and bound in it (7 s on one of 9000).
constexpr double kSecondsPerCube = 1e-11;

// ProxQP's dense back end holds its matrices by rows: given so, they are
// taken as they are rather than copied once more.
using RowMajor = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

}  // namespace

QpAnswer proxqp_dense(const LinearForm& f, double tolerance, const QpBudget& budget) {
  QpAnswer answer;
  proxqp_slices::RunStart start;  // the budget counts the setup
  const double infinity = proxsuite::helpers::infinite_bound<double>::value();
  QpParts parts = take_apart(f, infinity);
  int n = parts.n, n_eq = static_cast<int>(parts.equal_rows.size()), n_in = static_cast<int>(parts.other_rows.size());
  try {
    // ProxQP's inputs, held by a shared_ptr as the solver object is: a setup
    // or a slice left to end on its own holds them too.
    struct Inputs {
      RowMajor h, a, c;
      Eigen::VectorXd g, lower, upper;
      qp_matrices::RowSides sides;
    };
    auto in = std::make_shared<Inputs>();
    in->h = qp_matrices::dense_q<RowMajor>(f);
    in->a = qp_matrices::dense_rows<RowMajor>(f, parts.equal_rows);
    in->c = qp_matrices::dense_rows<RowMajor>(f, parts.other_rows);
    in->g = Eigen::Map<const Eigen::VectorXd>(parts.g.data(), n);
    in->sides = qp_matrices::row_sides(f, parts, infinity);
    in->lower = Eigen::Map<const Eigen::VectorXd>(parts.lower.data(), n);
    in->upper = Eigen::Map<const Eigen::VectorXd>(parts.upper.data(), n);
    auto qp = std::make_shared<proxsuite::proxqp::dense::QP<double>>(
        n, n_eq, n_in, true, proxsuite::proxqp::HessianType::Dense, proxsuite::proxqp::DenseBackend::Automatic);
    proxqp_slices::set_tolerances(qp->settings, tolerance);
    // Each pass of its equilibration reads Q across its rows' storage, and
    // ten of them took longer than the solve on a dense Q of 1000 columns;
    // the QP comes scaled already (solve/qp_scaling.h), and after five the
    // iterations are as few.
    qp->settings.preconditioner_max_iter = kEquilibrationPasses;
    auto init = [qp, in] {
      qp->init(in->h, in->g, in->a, in->sides.b, in->c, in->sides.l, in->sides.u, in->lower, in->upper);
    };
    if (!proxqp_slices::init_beside(init, budget, start, answer.end)) return answer;
    double rows = n + n_eq + n_in + static_cast<double>(parts.bounded.size());
    bool left = false;
    answer.end =
        proxqp_slices::run(qp, budget, start, answer.iterations, left, kSecondsPerCube * rows * rows * rows);
    if (left) return answer;
    const auto& r = qp->results;
    answer.x.assign(r.x.data(), r.x.data() + n);
    highs_duals(f, parts, r.y.data(), r.z.data(), r.z.data() + n_in, answer);
  } catch (const std::exception&) {
    // ProxSuite refuses what it cannot take by exceptions: another way solves the QP.
    answer.end = QpAnswer::End::Failed;
  }
  return answer;
}

}  // namespace pelmora::solve
