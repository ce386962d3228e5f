#include "qp/proximal_forms.h"

#include <algorithm>
#include <cmath>

#include "solve/qp_optimality.h"
#include "solve/qp_scaling.h"

namespace pelmora::solve {
namespace {

// The proximal weight against the largest entry of the (scaled) objective:
// small enough that each run moves the centre most of the way to the QP's
// optimum, large enough that HiGHS's QP solver takes the objective as
// strictly convex.
constexpr double kProximalWeight = 1e-5;

bool finite(double v) { return v > -1e100 && v < 1e100; }

// g's Hessian: f's (its lower triangle, for g's columns, those beyond f's
// without entries) with every column's diagonal entry first (0 where f has
// none), so that the proximal term has a place in each.
void diagonal_first(const LinearForm& f, LinearForm& g) {
  int n = f.num_col();
  g.hessian_start.assign(1, 0);
  g.hessian_index.clear();
  g.hessian_value.clear();
  for (int j = 0; j < g.num_col(); ++j) {
    int begin = 0, end = 0;
    if (j < n && !f.hessian_start.empty()) begin = f.hessian_start[j], end = f.hessian_start[j + 1];
    double diagonal = 0.0;
    for (int e = begin; e < end; ++e)
      if (f.hessian_index[e] == j) diagonal += f.hessian_value[e];
    g.hessian_index.push_back(j);
    g.hessian_value.push_back(diagonal);
    for (int e = begin; e < end; ++e)
      if (f.hessian_index[e] != j) {
        g.hessian_index.push_back(f.hessian_index[e]);
        g.hessian_value.push_back(f.hessian_value[e]);
      }
    g.hessian_start.push_back(static_cast<int>(g.hessian_index.size()));
  }
}

}  // namespace

std::vector<double> column_scales(const LinearForm& f) {
  int n = f.num_col(), m = f.num_row();
  std::vector<double> size = column_sizes(f);
  size.resize(n + m, 0.0);
  for (int i = 0; i < m; ++i) {
    double& row = size[n + i];
    for (size_t e = f.row_start[i]; e < f.row_start[i + 1]; ++e)
      row += std::fabs(f.value[e]) * (size[f.index[e]] > 0.0 ? size[f.index[e]] : 1.0);
    if (finite(f.row_lower[i])) row = std::max(row, std::fabs(f.row_lower[i]));
    if (finite(f.row_upper[i])) row = std::max(row, std::fabs(f.row_upper[i]));
  }
  for (double& v : size) v = v > 0.0 && std::isfinite(v) ? std::exp2(std::round(std::log2(v))) : 1.0;
  return size;
}

LinearForm slack_form(const LinearForm& f) {
  int n = f.num_col(), m = f.num_row();
  LinearForm g;
  g.sense = f.sense;
  g.offset = f.offset;
  g.cost = f.cost;
  g.cost.resize(n + m, 0.0);
  g.col_lower = f.col_lower;
  g.col_lower.insert(g.col_lower.end(), f.row_lower.begin(), f.row_lower.end());
  g.col_upper = f.col_upper;
  g.col_upper.insert(g.col_upper.end(), f.row_upper.begin(), f.row_upper.end());
  g.row_lower.assign(m, 0.0);
  g.row_upper.assign(m, 0.0);
  for (int i = 0; i < m; ++i) {
    g.index.insert(g.index.end(), f.index.begin() + f.row_start[i], f.index.begin() + f.row_start[i + 1]);
    g.value.insert(g.value.end(), f.value.begin() + f.row_start[i], f.value.begin() + f.row_start[i + 1]);
    g.index.push_back(n + i);
    g.value.push_back(-1.0);
    g.row_start.push_back(g.index.size());
  }
  // HiGHS's QP solver answers a QP without rows at its first point: a free
  // row gives it one.
  if (m == 0 && n > 0) {
    g.row_lower.push_back(-INFINITY);
    g.row_upper.push_back(INFINITY);
    g.index.push_back(0);
    g.value.push_back(1.0);
    g.row_start.push_back(g.index.size());
  }
  diagonal_first(f, g);
  return g;
}

LinearForm own_form(const LinearForm& f) {
  LinearForm g = f;
  diagonal_first(f, g);
  return g;
}

double balance_objective(LinearForm& g) {
  double logs = 0.0;
  int count = 0;
  for (const std::vector<double>* values : {&g.cost, &g.hessian_value})
    for (double v : *values)
      if (v != 0.0 && std::isfinite(v)) logs += std::log2(std::fabs(v)), ++count;
  if (count == 0) return 1.0;
  double factor = std::exp2(-std::round(logs / count));
  scale_objective(g, factor);
  return factor;
}

double add_proximal_term(LinearForm& g, bool against_costs) {
  double largest = 0.0;
  if (against_costs)
    for (double v : g.cost) largest = std::max(largest, std::fabs(v));
  for (double v : g.hessian_value) largest = std::max(largest, std::fabs(v));
  double rho = kProximalWeight * (largest > 0.0 ? largest : 1.0);
  for (int j = 0; j < g.num_col(); ++j) g.hessian_value[g.hessian_start[j]] += g.sense * rho;
  return rho;
}

}  // namespace pelmora::solve
