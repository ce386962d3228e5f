#include "solve/proofs.h"

#include <algorithm>
#include <cmath>

#include "solve/highs_c.h"
#include "solve/highs_instance.h"

namespace pelmora::solve {
namespace {

// Relative size of what counts as zero in a proof computed in floating point.
constexpr double kTolerance = 1e-9;

bool finite(double v) { return v > -1e100 && v < 1e100; }

double largest_magnitude(const std::vector<double>& values) {
  double s = 0.0;
  for (double v : values) s = std::max(s, std::fabs(v));
  return s;
}

bool without_terms(const LinearForm& f, int i) {
  return std::all_of(f.value.begin() + f.row_start[i], f.value.begin() + f.row_start[i + 1],
                     [](double v) { return v == 0.0; });
}

// The sign of the moves of x_j along which the objective improves without
// meeting a bound (the objective improves as x_j moves against its cost):
// 1 or -1, 0 when there are none.
int open_improving_side(const LinearForm& f, int j) {
  double rise = f.sense * f.cost[j];
  if (rise > 0.0 && !finite(f.relaxed_lower(j))) return -1;
  if (rise < 0.0 && !finite(f.relaxed_upper(j))) return 1;
  return 0;
}

// Whether some column lacks its bound on the side towards which the
// objective improves (without one, no ray and no direction needs a pass
// over the matrix or Q).
bool any_open_improving_side(const LinearForm& f) {
  for (int j = 0; j < f.num_col(); ++j)
    if (open_improving_side(f, j) != 0) return true;
  return false;
}

bool within(double v, double lower, double upper, double tolerance, double unit = 1.0) {
  return (!finite(lower) || v >= lower - tolerance * std::max(unit, std::fabs(lower))) &&
         (!finite(upper) || v <= upper + tolerance * std::max(unit, std::fabs(upper)));
}

double unit_of(const std::vector<double>& units, int k) {
  return static_cast<size_t>(k) < units.size() ? std::max(1.0, units[k]) : 1.0;
}

}  // namespace

std::vector<double> hessian_times(const LinearForm& f, const std::vector<double>& d) {
  std::vector<double> q(f.num_col(), 0.0);
  if (f.hessian_start.empty()) return q;
  for (int j = 0; j < f.num_col(); ++j)
    for (int e = f.hessian_start[j]; e < f.hessian_start[j + 1]; ++e) {
      int i = f.hessian_index[e];
      q[i] += f.hessian_value[e] * d[j];
      if (i != j) q[j] += f.hessian_value[e] * d[i];
    }
  return q;
}

bool LinearForm::semi(int j) const {
  return !integrality.empty() &&
         (integrality[j] == kHighsVarTypeSemiContinuous || integrality[j] == kHighsVarTypeSemiInteger);
}

double LinearForm::relaxed_lower(int j) const { return semi(j) ? std::min(col_lower[j], 0.0) : col_lower[j]; }

double LinearForm::relaxed_upper(int j) const { return semi(j) ? std::max(col_upper[j], 0.0) : col_upper[j]; }

LinearForm user_form(const ModelData& d) {
  const Rows& r = d.rows;
  const Columns& v = d.vars;
  LinearForm f;
  f.sense = d.sense;
  f.cost = v.obj;
  f.col_lower = v.lb;
  f.col_upper = v.ub;
  f.row_lower = r.lo;
  f.row_upper = r.hi;
  f.row_start = r.offsets.start;
  f.index = r.col;
  f.value = r.val;
  return f;
}

LinearForm held_form(HighsInstance& highs) {
  void* h = highs.get();
  int n = Highs_getNumCol(h), m = Highs_getNumRow(h), nz = Highs_getNumNz(h), qz = Highs_getHessianNumNz(h);
  // One entry more than needed: an empty array still goes to HiGHS as a valid pointer.
  LinearForm f;
  for (std::vector<double>* a : {&f.cost, &f.col_lower, &f.col_upper}) a->resize(n + 1);
  for (std::vector<double>* a : {&f.row_lower, &f.row_upper}) a->resize(m + 1);
  f.index.resize(nz + 1);
  f.value.resize(nz + 1);
  f.integrality.assign(n + 1, kHighsVarTypeContinuous);
  f.hessian_start.assign(n + 1, 0);
  f.hessian_index.resize(qz + 1);
  f.hessian_value.resize(qz + 1);
  std::vector<int> start(m + 1, 0);
  int got_col = 0, got_row = 0, got_nz = 0, got_qz = 0, sense = kHighsObjSenseMinimize;
  double offset = 0.0;
  highs.check(Highs_getModel(h, kHighsMatrixFormatRowwise, kHighsHessianFormatTriangular, &got_col, &got_row, &got_nz,
                             &got_qz, &sense, &offset, f.cost.data(), f.col_lower.data(), f.col_upper.data(),
                             f.row_lower.data(), f.row_upper.data(), start.data(), f.index.data(), f.value.data(),
                             f.hessian_start.data(), f.hessian_index.data(), f.hessian_value.data(),
                             f.integrality.data()),
              "Highs_getModel");
  for (std::vector<double>* a : {&f.cost, &f.col_lower, &f.col_upper}) a->resize(n);
  for (std::vector<double>* a : {&f.row_lower, &f.row_upper}) a->resize(m);
  f.index.resize(nz);
  f.value.resize(nz);
  f.integrality.resize(n);
  if (std::all_of(f.integrality.begin(), f.integrality.end(), [](int t) { return t == kHighsVarTypeContinuous; }))
    f.integrality.clear();
  f.hessian_index.resize(qz);
  f.hessian_value.resize(qz);
  if (qz == 0) f.hessian_start.clear();
  else f.hessian_start[n] = qz;
  start[m] = nz;
  f.row_start.assign(start.begin(), start.end());
  f.sense = sense == kHighsObjSenseMinimize ? 1 : -1;
  f.offset = offset;
  return f;
}

LinearForm model_form(HighsInstance& highs) {
  LinearForm f = held_form(highs);
  highs.units.to_model(f);
  return f;
}

std::vector<double> row_combination(const LinearForm& f, const std::vector<double>& y) {
  std::vector<double> z(f.num_col(), 0.0);
  for (int i = 0; i < f.num_row(); ++i)
    for (size_t e = f.row_start[i]; e < f.row_start[i + 1]; ++e) z[f.index[e]] += y[i] * f.value[e];
  return z;
}

bool check_farkas(const LinearForm& f, std::vector<double>& y, double& proof) {
  double scale = largest_magnitude(y);
  if (scale == 0.0 || static_cast<int>(y.size()) != f.num_row()) return false;
  double rhs = 0.0;
  for (int i = 0; i < f.num_row(); ++i) {
    double& yi = y[i];
    bool wrong = (yi > 0 && !finite(f.row_upper[i])) || (yi < 0 && !finite(f.row_lower[i]));
    if (wrong) {
      if (std::fabs(yi) > kTolerance * scale) return false;
      yi = 0.0;
    }
    if (yi != 0.0) rhs += yi * (yi > 0 ? f.row_upper[i] : f.row_lower[i]);
  }
  std::vector<double> z = row_combination(f, y);
  double coefficient = largest_magnitude(f.value);
  double zero = kTolerance * scale * std::max(coefficient, 1.0);
  double least = 0.0;
  for (int j = 0; j < f.num_col(); ++j) {
    if (std::fabs(z[j]) <= zero) continue;
    double bound = z[j] > 0 ? f.relaxed_lower(j) : f.relaxed_upper(j);
    if (!finite(bound)) return false;
    least += z[j] * bound;
  }
  proof = least - rhs;
  return proof > kTolerance * std::max(1.0, std::fabs(rhs));
}

bool check_ray(const LinearForm& f, std::vector<double>& ray) {
  double scale = largest_magnitude(ray);
  if (scale == 0.0 || static_cast<int>(ray.size()) != f.num_col()) return false;
  double zero = kTolerance * scale;
  // A move within the zero past a finite bound is none: it goes, so that no
  // cost it would meet (nor a row it would move) counts for the ray.
  for (int j = 0; j < f.num_col(); ++j) {
    bool below = finite(f.relaxed_lower(j)) && ray[j] < 0.0, above = finite(f.relaxed_upper(j)) && ray[j] > 0.0;
    if (!below && !above) continue;
    if (std::fabs(ray[j]) > zero) return false;
    ray[j] = 0.0;
  }
  for (int i = 0; i < f.num_row(); ++i) {
    double change = 0.0, size = 0.0;
    for (size_t e = f.row_start[i]; e < f.row_start[i + 1]; ++e) {
      change += f.value[e] * ray[f.index[e]];
      size = std::max(size, std::fabs(f.value[e]));
    }
    double row_zero = zero * std::max(size, 1.0);
    if ((finite(f.row_upper[i]) && change > row_zero) || (finite(f.row_lower[i]) && change < -row_zero)) return false;
  }
  double curvature = largest_magnitude(f.hessian_value);
  for (double q : hessian_times(f, ray))
    if (std::fabs(q) > zero * std::max(curvature, 1.0)) return false;
  // The gain is held against the terms of the columns the ray moves, the
  // rounding of its own sum: not against the largest cost of the model (a
  // column of cost 3e7 that the ray leaves alone hid a gain of 0.03).
  double gain = 0.0, terms = 0.0;
  for (int j = 0; j < f.num_col(); ++j) {
    gain += f.cost[j] * ray[j];
    terms += std::fabs(f.cost[j] * ray[j]);
  }
  return f.sense * gain < -kTolerance * terms;
}

bool keeps_model(const LinearForm& f, const std::vector<double>& x, double tolerance, double integrality_tolerance) {
  if (static_cast<int>(x.size()) != f.num_col()) return false;
  for (int j = 0; j < f.num_col(); ++j) {
    int type = f.integrality.empty() ? kHighsVarTypeContinuous : f.integrality[j];
    bool integral = std::fabs(x[j] - std::round(x[j])) <= integrality_tolerance;
    bool at_zero = f.semi(j) && std::fabs(x[j]) <= tolerance;
    bool in_bounds = at_zero || within(x[j], f.col_lower[j], f.col_upper[j], tolerance, unit_of(f.col_unit, j));
    if (!std::isfinite(x[j]) || !in_bounds ||
        (type != kHighsVarTypeContinuous && type != kHighsVarTypeSemiContinuous && !integral))
      return false;
  }
  for (int i = 0; i < f.num_row(); ++i) {
    double activity = 0.0;
    for (size_t e = f.row_start[i]; e < f.row_start[i + 1]; ++e) activity += f.value[e] * x[f.index[e]];
    if (!within(activity, f.row_lower[i], f.row_upper[i], tolerance, unit_of(f.row_unit, i))) return false;
  }
  return true;
}

bool constant_row_farkas(const LinearForm& f, double tolerance, std::vector<double>& y) {
  int worst = -1;
  double most = tolerance;
  for (int i = 0; i < f.num_row(); ++i) {
    if (!without_terms(f, i)) continue;
    double below = finite(f.row_lower[i]) ? f.row_lower[i] : 0.0, above = finite(f.row_upper[i]) ? -f.row_upper[i] : 0.0;
    if (std::max(below, above) > most) {
      most = std::max(below, above);
      worst = i;
    }
  }
  if (worst < 0) return false;
  y.assign(f.num_row(), 0.0);
  y[worst] = finite(f.row_lower[worst]) && f.row_lower[worst] > tolerance ? -1.0 : 1.0;
  return true;
}

bool crossed_bounds(const LinearForm& f, double tolerance) {
  auto crossed = [&](double lower, double upper) {
    return finite(lower) && finite(upper) && lower - upper > tolerance * std::max(1.0, std::fabs(lower));
  };
  for (int j = 0; j < f.num_col(); ++j)
    if (crossed(f.relaxed_lower(j), f.relaxed_upper(j))) return true;
  for (int i = 0; i < f.num_row(); ++i)
    if (crossed(f.row_lower[i], f.row_upper[i])) return true;
  return false;
}

bool free_column_ray(const LinearForm& f, std::vector<double>& ray) {
  if (!any_open_improving_side(f)) return false;
  std::vector<char> in_rows(f.num_col(), 0);
  for (size_t e = 0; e < f.index.size(); ++e)
    if (f.value[e] != 0.0) in_rows[f.index[e]] = 1;
  for (int j = 0; j + 1 < static_cast<int>(f.hessian_start.size()); ++j)
    for (int e = f.hessian_start[j]; e < f.hessian_start[j + 1]; ++e) in_rows[j] = in_rows[f.hessian_index[e]] = 1;
  for (int j = 0; j < f.num_col(); ++j) {
    int side = open_improving_side(f, j);
    if (in_rows[j] || side == 0) continue;
    ray.assign(f.num_col(), 0.0);
    ray[j] = side;
    return true;
  }
  return false;
}

// The columns that every direction of `f` holds at 0: those with both
// bounds, and those of the quadratic objective that may move where Q among
// the moving columns is positive definite (known from the convexity check,
// or where its diagonal outweighs the rest of each row: a row of Q d meets
// only moving columns), as Q d = 0 holds them.
namespace {
std::vector<char> held_still(const LinearForm& f) {
  int n = f.num_col();
  std::vector<char> moves(n, 0);
  for (int j = 0; j < n; ++j) moves[j] = !finite(f.relaxed_lower(j)) || !finite(f.relaxed_upper(j));
  std::vector<double> diagonal(n, 0.0), rest(n, 0.0);
  std::vector<char> quadratic(n, 0);
  for (int j = 0; j + 1 < static_cast<int>(f.hessian_start.size()); ++j)
    for (int e = f.hessian_start[j]; e < f.hessian_start[j + 1]; ++e) {
      int i = f.hessian_index[e];
      double v = f.hessian_value[e];
      if (v == 0.0) continue;
      quadratic[i] = quadratic[j] = 1;
      if (i == j) {
        diagonal[j] = v * f.sense;  // positive where the objective is convex (concave maximised)
      } else if (moves[i] && moves[j]) {
        rest[i] += std::fabs(v);
        rest[j] += std::fabs(v);
      }
    }
  bool dominant = f.hessian_definite;
  for (int j = 0; j < n && !f.hessian_definite; ++j)
    if (moves[j] && quadratic[j]) dominant = dominant && diagonal[j] > rest[j];
  std::vector<char> held(n, 0);
  for (int j = 0; j < n; ++j) held[j] = !moves[j] || (dominant && quadratic[j]);
  return held;
}
}  // namespace

bool may_improve_without_end(const LinearForm& f) {
  if (!any_open_improving_side(f)) return false;
  std::vector<char> held = held_still(f);
  for (int j = 0; j < f.num_col(); ++j)
    if (!held[j] && open_improving_side(f, j) != 0) return true;
  return false;
}

LinearForm direction_form(const LinearForm& f, std::vector<int>& columns, std::vector<double>* units) {
  // Over the columns that may move alone: those held still leave the rows
  // and Q d = 0 with fewer terms (a QP whose free columns Q holds, beside a
  // few linear ones with a bound, keeps only those: on PRIMAL3 of the
  // standard test set the whole model took 0.12 s to solve, 30 times PIQP's
  // run).
  std::vector<char> held = held_still(f);
  std::vector<int> at(f.num_col(), -1);  // each column's place in the model, -1 where held
  columns.clear();
  if (units) units->assign(f.num_col(), 1.0);
  LinearForm r;
  r.sense = f.sense;
  for (int j = 0; j < f.num_col(); ++j) {
    if (held[j]) continue;
    at[j] = static_cast<int>(columns.size());
    columns.push_back(j);
    if (units && f.cost[j] != 0.0 && std::isfinite(f.cost[j])) (*units)[j] = std::ldexp(1.0, -std::ilogb(f.cost[j]));
    r.cost.push_back(f.cost[j] * (units ? (*units)[j] : 1.0));
    r.col_lower.push_back(finite(f.relaxed_lower(j)) ? 0.0 : -1.0);
    r.col_upper.push_back(finite(f.relaxed_upper(j)) ? 0.0 : 1.0);
  }
  // Only the costs' signs along a direction matter: brought near 1 (by a
  // power of 2), so that HiGHS's tolerances hold them as it does costs of
  // that size (a QP scaled by 2^-23 left a single cost of 5e-7, whose
  // column HiGHS kept at 0).
  double largest = largest_magnitude(r.cost);
  if (largest > 0.0 && std::isfinite(largest))
    for (double& c : r.cost) c = std::ldexp(c, -std::ilogb(largest));
  // Each row over the moving columns, at 0 on its finite sides. A row of
  // Q d = 0 left without terms holds at d = 0 and goes; f's rows stay, each
  // at its place (the level's run options read rows of the model a run
  // holds by their place in f, such as a switch's far row).
  auto add_row = [&](const std::vector<std::pair<int, double>>& terms, double lower, double upper, bool stays) {
    size_t before = r.index.size();
    for (const auto& [j, v] : terms)
      if (at[j] >= 0) {
        r.index.push_back(at[j]);
        r.value.push_back(units ? v * (*units)[j] : v);
      }
    if (r.index.size() == before && !stays) return;
    r.row_start.push_back(r.index.size());
    r.row_lower.push_back(lower);
    r.row_upper.push_back(upper);
  };
  std::vector<std::pair<int, double>> terms;
  for (int i = 0; i < f.num_row(); ++i) {
    terms.clear();
    for (size_t e = f.row_start[i]; e < f.row_start[i + 1]; ++e) terms.push_back({f.index[e], f.value[e]});
    add_row(terms, finite(f.row_lower[i]) ? 0.0 : -INFINITY, finite(f.row_upper[i]) ? 0.0 : INFINITY, true);
  }
  // Q d = 0, row by row of the symmetric Q.
  std::vector<std::vector<std::pair<int, double>>> q_rows(f.num_col());
  for (int j = 0; j + 1 < static_cast<int>(f.hessian_start.size()); ++j)
    for (int e = f.hessian_start[j]; e < f.hessian_start[j + 1]; ++e) {
      int i = f.hessian_index[e];
      q_rows[i].push_back({j, f.hessian_value[e]});
      if (i != j) q_rows[j].push_back({i, f.hessian_value[e]});
    }
  for (const auto& row : q_rows) add_row(row, 0.0, 0.0, false);
  return r;
}

bool costs_far_apart(const LinearForm& f, const std::vector<int>& columns) {
  double least = INFINITY, largest = 0.0;
  for (int j : columns) {
    double c = std::fabs(f.cost[j]);
    if (c == 0.0 || !std::isfinite(c)) continue;
    least = std::min(least, c);
    largest = std::max(largest, c);
  }
  return largest > 1e6 * least;
}

bool highs_farkas(HighsInstance& highs, const LinearForm& f, std::vector<double>& y, bool solve_for_them) {
  void* h = highs.get();
  std::vector<double> ray(std::max(Highs_getNumRow(h), f.num_row()) + 1);
  int has = 0;
  // Without room for the ray, HiGHS only tells whether its run left one.
  if (!solve_for_them && (Highs_getDualRay(h, &has, nullptr) != kHighsStatusOk || !has)) return false;
  // HiGHS may solve for the ray: a run, whose threads end with it (solve/highs_instance.h).
  if (highs.as_run([&](void* instance) { return Highs_getDualRay(instance, &has, ray.data()); }) != kHighsStatusOk ||
      !has)
    return false;
  // HiGHS's ray has the opposite sign: y'A x >= y'b. A multiplier of a row
  // HiGHS holds in its units is one of the model's row times that unit.
  y.resize(f.num_row());
  for (size_t i = 0; i < y.size(); ++i) y[i] = ray[i] == 0.0 ? 0.0 : -ray[i] * highs.units.of_row(i);
  return true;
}

bool highs_ray(HighsInstance& highs, const LinearForm& f, std::vector<double>& ray) {
  void* h = highs.get();
  ray.assign(std::max(Highs_getNumCol(h), f.num_col()) + 1, 0.0);
  int has = 0;
  // HiGHS may solve for the ray: a run, whose threads end with it (solve/highs_instance.h).
  if (highs.as_run([&](void* instance) { return Highs_getPrimalRay(instance, &has, ray.data()); }) != kHighsStatusOk ||
      !has)
    return false;
  ray.resize(f.num_col());
  highs.units.to_model(ray);
  return true;
}

void pass_form(const LinearForm& given, HighsInstance& highs, bool whole) {
  LinearForm scaled;
  if (highs.units.active()) {
    scaled = given;
    highs.units.to_highs(scaled);
  }
  const LinearForm& f = highs.units.active() ? scaled : given;
  int n = f.num_col(), m = f.num_row();
  auto side = [](double v) { return v >= 1e100 ? INFINITY : v <= -1e100 ? -INFINITY : v; };
  // One entry more than needed: an empty array still goes to HiGHS as a valid pointer.
  std::vector<double> cost(f.cost), lower(n + 1), upper(n + 1), row_lower(m + 1), row_upper(m + 1), value(f.value);
  for (int j = 0; j < n; ++j) {
    lower[j] = side(whole ? f.col_lower[j] : f.relaxed_lower(j));
    upper[j] = side(whole ? f.col_upper[j] : f.relaxed_upper(j));
  }
  for (int i = 0; i < m; ++i) {
    row_lower[i] = side(f.row_lower[i]);
    row_upper[i] = side(f.row_upper[i]);
  }
  std::vector<int> start(f.row_start.begin(), f.row_start.end() - 1), index(f.index);
  cost.push_back(0.0);
  start.push_back(0);
  index.push_back(0);
  value.push_back(0.0);
  bool quadratic = whole && !f.hessian_value.empty(), typed = whole && !f.integrality.empty();
  highs.check(Highs_passModel(highs.get(), n, m, static_cast<int>(f.index.size()),
                              quadratic ? static_cast<int>(f.hessian_value.size()) : 0, kHighsMatrixFormatRowwise,
                              kHighsHessianFormatTriangular,
                              f.sense > 0 ? kHighsObjSenseMinimize : kHighsObjSenseMaximize, whole ? f.offset : 0.0,
                              cost.data(), lower.data(), upper.data(), row_lower.data(), row_upper.data(),
                              start.data(), index.data(), value.data(), quadratic ? f.hessian_start.data() : nullptr,
                              quadratic ? f.hessian_index.data() : nullptr,
                              quadratic ? f.hessian_value.data() : nullptr, typed ? f.integrality.data() : nullptr),
              "Highs_passModel");
}

}  // namespace pelmora::solve
