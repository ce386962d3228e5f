#include "convex/approximation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "solve/evaluate.h"

namespace pelmora::convex {
namespace {

// A piece counts as violated from this fraction of the feasibility tolerance on.
constexpr double kPieceFraction = 1e-3;
// A quadratic constraint holds to this share of its size, where that is
// above the feasibility tolerance.
constexpr double kRowShare = solve::kQuadraticShare;
// Near 0 an objective is known to this share of the size of its terms (its
// gap tolerance's share of it)...
constexpr double kTermsShare = 1e-5;
// ... and its value to this share, whatever the tolerance.
constexpr double kTermsRounding = 1e-11;
// The finest tolerance HiGHS's runs hold rows to.
constexpr double kFinestRowTolerance = 1e-10;
// The pieces make up a centred objective's whole row at a point where they
// are within this share of it.
constexpr double kWholeRowShare = 1e-6;
// The most tangents a piece gets at once, from a point far out.
constexpr int kLadderSteps = 24;
constexpr double kLadderEnd = 1e-9;  // in the row's unit

// The excess of the norm over its bound at v:
//   Cone         sqrt(P + constant) - sqrt(scale) y
//   RotatedCone  |(2 sqrt((P + constant) / scale), y - z)| - (y + z)
// (P = p at v), the latter as 4 (P' - y z) / (norm + y + z), without the
// cancellation of the difference of two large numbers.
double cone_excess(const ConvexRow& row, double p, const double* v) {
  double square = std::max(p + row.constant, 0.0);
  if (row.shape == Shape::Cone) return std::sqrt(square) - std::sqrt(row.scale) * v[row.y];
  double y = v[row.y], z = v[row.z], ratio = square / row.scale;
  double norm = std::hypot(2.0 * std::sqrt(ratio), y - z), sum = norm + y + z;
  return sum > 0.0 ? 4.0 * (ratio - y * z) / sum : norm - (y + z);
}

// The gradient of |(2u, a - b)| - (a + b) at a point along a and along b
// (`norm` that norm): (a - b) / norm - 1 and (b - a) / norm - 1, each
// without cancellation where its two parts are near each other.
std::pair<double, double> rotated_slopes(double u, double a, double b, double norm) {
  double d = a - b, cross = 4.0 * u * u / norm;
  return {d > 0.0 ? -cross / (norm + d) : d / norm - 1.0, d < 0.0 ? -cross / (norm - d) : -d / norm - 1.0};
}

double linear_value(const ConvexRow& r, const double* x) {
  double sum = 0.0;
  for (size_t k = 0; k < r.lin_col.size(); ++k) sum += r.lin_val[k] * x[r.lin_col[k]];
  return sum;
}

}  // namespace

Approximation::Approximation(const ModelData& d, ConvexParts parts, Lifting lifting, int columns,
                             double feasibility_tol, double gap_tol)
    : data_(d),
      parts_(std::move(parts)),
      lifting_(std::move(lifting)),
      feasibility_tol_(feasibility_tol),
      gap_tol_(gap_tol),
      grad_(columns, 0.0),
      marked_(columns, 0) {}

double Approximation::row_violation(int r, const double* v) const {
  const ConvexRow& row = parts_.rows[r];
  double p = row.p_value(v);
  switch (row.shape) {
    case Shape::Quadratic: {
      double g = p + linear_value(row, v) - row.rhs;
      if (row.source == Source::Objective) {
        const LiftedRow& lr = lifting_.rows[r];
        return gap_tol_ * (g - lr.unit * v[lr.epigraph]) / objective_tolerance(v);
      }
      // A constraint of a large right-hand side holds to a share of it:
      // its terms cannot be summed finer (the violation is given in units
      // of the feasibility tolerance's share).
      double tolerance = std::max(feasibility_tol_, kRowShare * lifting_.rows[r].unit);
      return (row.equality ? std::fabs(g) : g) * feasibility_tol_ / tolerance;
    }
    case Shape::Cone:
    case Shape::RotatedCone: {
      double excess = cone_excess(row, p, v);
      if (row.source == Source::GenConstr) return excess;
      // A quadratic constraint holds as written, x'Wx - t^2 or x'Wx - s z
      // within the tolerance (a share of its size where that is more, as
      // for a quadratic row): the norm's excess times the sum of the norm
      // and its bound, without the cancellation of x'Wx and t^2.
      double square = std::max(p + row.constant, 0.0), written = 0.0, size = 0.0;
      if (row.shape == Shape::Cone) {
        double bound = std::sqrt(row.scale) * v[row.y];
        written = excess * (std::sqrt(square) + bound);
        size = std::max(square, bound * bound);
      } else {
        double y = v[row.y], z = v[row.z];
        double norm = std::hypot(2.0 * std::sqrt(square / row.scale), y - z);
        written = excess * row.scale * (norm + y + z) / 4.0;
        size = std::max(square, row.scale * std::fabs(y * z));
      }
      return written * feasibility_tol_ / std::max(feasibility_tol_, kRowShare * size);
    }
  }
  return 0.0;
}

double Approximation::objective_rounding(const double* x) const {
  double terms = solve::objective_terms(data_, x);
  int r = parts_.objective_row;
  if (r >= 0 && parts_.rows[r].centred()) {
    // The objective as the loop holds it, its squares measured from their
    // centres beside its linear costs: at a point far out along a direction
    // no square sees (free integers of a fit whose rows leave some out, at
    // 1e6) the terms of its expanded form are 1e14 and cancel, and would
    // pass any gap as rounding.
    const ConvexRow& row = parts_.rows[r];
    const solve::SquareTerms& sq = row.squares;
    double held = 0.0;
    for (int k = 0; k < sq.size(); ++k) {
      double u = -row.shift[k];
      for (size_t p = sq.entries.begin(k); p < sq.entries.end(k); ++p) u += sq.coef[p] * x[sq.col[p]];
      held += sq.weight[k] * u * u;
    }
    for (int j = 0; j < data_.vars.size(); ++j) held += std::fabs(data_.vars.obj[j] * x[j]);
    terms = std::min(terms, held);
  }
  return kTermsRounding * terms;
}

double Approximation::objective_tolerance(const double* v, double value) const {
  if (std::isnan(value)) value = solve::objective_value(data_, v, 0);
  return gap_tol_ * std::max({std::fabs(value), kTermsShare * solve::objective_terms(data_, v), DBL_MIN});
}

Violation Approximation::check(const double* v) const {
  Violation out;
  for (int r = 0; r < static_cast<int>(parts_.rows.size()); ++r) {
    double viol = row_violation(r, v);
    if (r == parts_.objective_row) out.objective_gap = std::max(viol, 0.0);
    else out.largest = std::max(out.largest, viol);
  }
  out.satisfied = out.largest <= feasibility_tol_ && out.objective_gap <= gap_tol_;
  return out;
}

bool Approximation::keeps(const double* x) const {
  for (int r = 0; r < static_cast<int>(parts_.rows.size()); ++r) {
    if (r == parts_.objective_row) continue;
    double viol = row_violation(r, x);
    // A norm constraint is an equality: its result is the norm.
    if (parts_.rows[r].source == Source::GenConstr) viol = std::fabs(viol);
    if (viol > feasibility_tol_) return false;
  }
  return true;
}

std::vector<callback::UserRow> Approximation::cuts(const double* v, double strictness,
                                                   std::vector<int>* owners) const {
  std::vector<callback::UserRow> out;
  for (int r = 0; r < static_cast<int>(parts_.rows.size()); ++r) {
    double viol = row_violation(r, v);
    if (viol <= strictness * (r == parts_.objective_row ? gap_tol_ : feasibility_tol_)) continue;
    double scale = boundary_scale(r, v);
    piece_cuts(r, v, scale, strictness * kPieceFraction * feasibility_tol_, out);
    if (owners) owners->resize(out.size(), -1);
    row_cut(r, v, scale, out);
    if (owners) owners->resize(out.size(), r);
  }
  return out;
}

std::vector<callback::UserRow> Approximation::supporting_cuts(const double* v, std::vector<int>* owners) const {
  std::vector<callback::UserRow> out;
  // (A constraint that v keeps with room has a tangent at v that holds all
  // the same, a little inside its feasible set.)
  for (int r = 0; r < static_cast<int>(parts_.rows.size()); ++r) {
    piece_cuts(r, v, 1.0, 0.0, out, true);
    if (owners) owners->resize(out.size(), -1);
    row_cut(r, v, 1.0, out, true);
    if (owners) owners->resize(out.size(), r);
  }
  return out;
}

double Approximation::multiplier(int r, const double* v, double aggregate_dual, double row_cut_duals) const {
  const ConvexRow& row = parts_.rows[r];
  switch (row.shape) {
    case Shape::Quadratic:  // its aggregate row and cuts are divided by its unit
      return row.sign * (aggregate_dual + row_cut_duals) / lifting_.rows[r].unit;
    case Shape::Cone: {
      // sum t <= alpha y holds the constraint divided by alpha y; the cuts of
      // sqrt(P + constant) <= alpha y move by 1 / (2 alpha y) per unit.
      double room = std::sqrt(row.scale) * v[row.y];
      return room > 0.0 ? row.sign * (aggregate_dual + row_cut_duals / 2.0) / room : 0.0;
    }
    case Shape::RotatedCone: {
      double y = v[row.y], z = v[row.z];
      if (y <= 0.0 || y + z <= 0.0) return 0.0;
      return row.sign * (aggregate_dual / y + row_cut_duals * 2.0 / (row.scale * (y + z)));
    }
  }
  return 0.0;
}

double Approximation::boundary_scale(int r, const double* v) const {
  const ConvexRow& row = parts_.rows[r];
  if (row.shape != Shape::Quadratic || row.source == Source::Objective || row.equality || row.rhs <= 0.0 ||
      row.centred())
    return 1.0;
  // The origin keeps the row (rhs > 0): the point lambda v on its boundary
  // solves P lambda^2 + L lambda = rhs, with lambda in (0, 1) for a v beyond it.
  double p = row.p_value(v), l = linear_value(row, v);
  double root = std::sqrt(std::max(l * l + 4.0 * p * row.rhs, 0.0));
  double lambda = l + root > 0.0 ? 2.0 * row.rhs / (l + root) : 1.0;
  return lambda > 0.0 && lambda < 1.0 ? lambda : 1.0;
}

void Approximation::piece_cuts(int r, const double* v, double scale, double eps, std::vector<callback::UserRow>& out,
                               bool supporting) const {
  const LiftedRow& lr = lifting_.rows[r];
  for (int k = lr.first_square; k < lr.end_square; ++k) {
    const LiftedSquare& s = lifting_.squares[k];
    double w0 = v[s.w], t0 = v[s.t];
    callback::UserRow cut;
    cut.lower = -INFINITY;
    if (lr.cone_var < 0) {  // unit t >= weight (w - shift)^2: the tangent at scale * (w0 - shift), where v breaks it
      double u0 = w0 - s.shift, at = scale * u0, f = s.weight / lr.unit;
      if (supporting ? at == 0.0 : lr.unit * (f * at * (2.0 * u0 - at) - t0) <= eps) continue;
      // The objective's pieces get tangents each a quarter nearer the centre
      // too, down to where the piece is negligible beside the objective: one
      // tangent alone moves the next answer only halfway in, and an optimum
      // at the centre (an objective of 0) would be closed in on a halving at
      // a time. (A constraint's pieces, of the constraint's size, do not:
      // such a ladder of them left HiGHS's answers wrong.)
      int steps = parts_.rows[r].source == Source::Objective && !supporting ? kLadderSteps : 1;
      for (int step = 0; step < steps && (step == 0 || f * at * at > kLadderEnd); ++step, at /= 4.0) {
        callback::UserRow tangent;
        tangent.lower = -INFINITY;
        tangent.index = {s.w, s.t};
        tangent.value = {2.0 * f * at, -1.0};
        tangent.upper = f * at * (at + 2.0 * s.shift);
        out.push_back(std::move(tangent));
      }
      continue;
    } else {  // u^2 <= t s with u = sqrt(weight) w, s = alpha y: sqrt(4u^2 + (t - s)^2) <= t + s
      double root = std::sqrt(s.weight), u0 = root * w0, s0 = lr.alpha * v[lr.cone_var];
      double norm = std::hypot(2.0 * u0, t0 - s0), sum = norm + t0 + s0;
      if (norm == 0.0 || (!supporting && 4.0 * (u0 * u0 - t0 * s0) / sum <= eps)) continue;
      auto [dt, ds] = rotated_slopes(u0, t0, s0, norm);
      double dw = 4.0 * u0 * root / norm, dy = lr.alpha * ds;
      if (s.w == lr.cone_var) {
        cut.index = {s.w, s.t};
        cut.value = {dw + dy, dt};
      } else {
        cut.index = {s.w, s.t, lr.cone_var};
        cut.value = {dw, dt, dy};
      }
      cut.upper = 0.0;
    }
    out.push_back(std::move(cut));
  }
}

bool Approximation::centred_row_cut(int r, const double* v, std::vector<callback::UserRow>& out,
                                    bool supporting) const {
  const ConvexRow& row = parts_.rows[r];
  const LiftedRow& lr = lifting_.rows[r];
  if (row.source != Source::Objective || !row.centred() || lr.epigraph < 0) return false;
  // The tangent of sum weight (w - shift)^2 at v, in the unit of the pieces:
  // sum 2 f u0 w - e <= sum f u0 (u0 + 2 shift), f = weight / unit.
  callback::UserRow cut;
  cut.lower = -INFINITY;
  cut.upper = 0.0;
  double pieces = 0.0, at_v = -v[lr.epigraph];
  for (int k = lr.first_square; k < lr.end_square; ++k) {
    const LiftedSquare& s = lifting_.squares[k];
    double u0 = v[s.w] - s.shift, f = s.weight / lr.unit;
    pieces += f * u0 * u0;
    cut.index.push_back(s.w);
    cut.value.push_back(2.0 * f * u0);
    cut.upper += f * u0 * (u0 + 2.0 * s.shift);
    at_v += 2.0 * f * u0 * v[s.w];
  }
  // Only where the pieces are the whole row at v (no square of it left out
  // of the factorisation counts there): else the cut in the model's columns.
  // (Either way the cut holds: the pieces are never above the row.)
  double whole = (row.p_value(v) + linear_value(row, v) - row.rhs) / lr.unit;
  double known = kTermsRounding * solve::objective_terms(data_, v) / lr.unit;
  if (std::fabs(whole - pieces) > kWholeRowShare * std::max(pieces, std::fabs(whole)) + known) return false;
  cut.index.push_back(lr.epigraph);
  cut.value.push_back(-1.0);
  if (supporting || at_v > cut.upper) out.push_back(std::move(cut));
  return true;
}

void Approximation::row_cut(int r, const double* v, double scale, std::vector<callback::UserRow>& out,
                            bool supporting) const {
  const ConvexRow& row = parts_.rows[r];
  const LiftedRow& lr = lifting_.rows[r];

  // The row's function at scale * v (Quadratic rows only; cones at v) and the
  // factor of P's gradient at v in the cut.
  double p = row.p_value(v), value = 0.0, factor = scale;
  auto add = [&](int j, double g) {
    if (!marked_[j]) {
      marked_[j] = 1;
      touched_.push_back(j);
    }
    grad_[j] += g;
  };
  switch (row.shape) {
    case Shape::Quadratic:
      value = scale * scale * p + scale * linear_value(row, v) - row.rhs;
      for (size_t k = 0; k < row.lin_col.size(); ++k) add(row.lin_col[k], row.lin_val[k]);
      if (lr.epigraph >= 0) {
        value -= lr.unit * v[lr.epigraph];
        add(lr.epigraph, -lr.unit);
      }
      break;
    case Shape::Cone: {
      double root = std::sqrt(std::max(p + row.constant, 0.0));
      if (root == 0.0) return;
      value = cone_excess(row, p, v);
      factor = 1.0 / (2.0 * root);
      add(row.y, -std::sqrt(row.scale));
      break;
    }
    case Shape::RotatedCone: {
      double y = v[row.y], z = v[row.z], u = std::sqrt(std::max(p + row.constant, 0.0) / row.scale);
      double norm = std::hypot(2.0 * u, y - z);
      if (norm == 0.0) return;
      value = cone_excess(row, p, v);
      factor = 2.0 / (row.scale * norm);
      auto [dy, dz] = rotated_slopes(u, y, z, norm);
      add(row.y, dy);
      add(row.z, dz);
      break;
    }
  }
  for (const QuadTerm& t : row.quad) {
    add(t.row, factor * t.val * v[t.col]);
    add(t.col, factor * t.val * v[t.row]);
  }
  callback::UserRow cut;
  cut.lower = -INFINITY;
  double at_v = 0.0, terms = 0.0, unit = row.shape == Shape::Quadratic ? lr.unit : 1.0;  // the cut in the row's unit
  for (int j : touched_) {
    double g = grad_[j] / unit;
    grad_[j] = 0.0;
    marked_[j] = 0;
    if (g == 0.0) continue;
    cut.index.push_back(j);
    cut.value.push_back(g);
    at_v += g * v[j];
    terms += std::fabs(g * v[j]);
  }
  touched_.clear();
  cut.upper = scale * at_v - value / unit;  // the tangent at scale * v
  // A centred objective's cut whose terms in the model's columns (integers
  // of 1e3, say) are too large for their sum to be held to the finest
  // tolerance is made in its pieces' columns, which hold what is left of
  // each square.
  if (solve::rounding_of(terms) > kFinestRowTolerance && centred_row_cut(r, v, out, supporting)) return;
  if (!cut.index.empty() && (supporting || at_v > cut.upper)) out.push_back(std::move(cut));
}

double Approximation::largest_slope(int r, const double* v) const {
  const LiftedRow& lr = lifting_.rows[r];
  double largest = 0.0;
  for (int k = lr.first_square; k < lr.end_square; ++k) {
    const LiftedSquare& s = lifting_.squares[k];
    largest = std::max(largest, 2.0 * s.weight * std::fabs(v[s.w] - s.shift));
  }
  return largest;
}

void Approximation::complete(std::vector<double>& v) const {
  for (int r = 0; r < static_cast<int>(parts_.rows.size()); ++r) {
    const ConvexRow& row = parts_.rows[r];
    const LiftedRow& lr = lifting_.rows[r];
    double sum = 0.0;
    for (int k = lr.first_square; k < lr.end_square; ++k) {
      const LiftedSquare& s = lifting_.squares[k];
      int q = k - lr.first_square;
      if (q >= row.squares.size()) {  // the column of a cone's constant
        v[s.w] = std::sqrt(row.constant);
      } else if (s.w >= lifting_.first_column) {
        double w = 0.0;
        for (size_t p = row.squares.entries.begin(q); p < row.squares.entries.end(q); ++p)
          w += row.squares.coef[p] * v[row.squares.col[p]];
        v[s.w] = w - s.offset;
      }
      double u = v[s.w] - s.shift, square = s.weight * u * u;
      double room = lr.cone_var < 0 ? 1.0 : lr.alpha * v[lr.cone_var];
      v[s.t] = lr.cone_var < 0 ? square / lr.unit : room > 0.0 ? square / room : 0.0;
      sum += v[s.t];
    }
    // The epigraph holds the objective's quadratic part: the pieces' sum,
    // or more where the factorisation left out terms of little curvature
    // that count at the point's size (the whole-row cuts bound those).
    if (lr.epigraph >= 0)
      v[lr.epigraph] = std::max(sum, (row.p_value(v.data()) + linear_value(row, v.data()) - row.rhs) / lr.unit);
  }
}

}  // namespace pelmora::convex
