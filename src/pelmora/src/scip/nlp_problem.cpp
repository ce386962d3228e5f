#include "scip/nlp_problem.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "pelmora_c.h"
#include "scip/nlp_units.h"
#include "solve/evaluate.h"

namespace pelmora::scip {
namespace {

// What Ipopt's absolute tolerance in a constraint's unit is at most of what
// the model holds it to.
constexpr double kToleranceShare = 16.0;

// A sum of more squares than this is lifted, in chunks of at least as many (Statement::lift).
constexpr size_t kFewSquares = 32;
// The most a lifting constraint is scaled up by.
constexpr double kLargestLift = 0x1p30;
// What the objective's lifting may leave of it, in its unit (about 1).
constexpr double kObjectiveRoom = 1e-9;

// The power of 2 at or above `size` (> 0).
double power_above(double size) { return std::ldexp(1.0, std::ilogb(size) + 1); }

double side(double v) {
  if (v >= PMR_INFINITY) return kNlpInfinity;
  if (v <= -PMR_INFINITY) return -kNlpInfinity;
  return v;
}

// Builds the problem's constraints and variables part by part.
class Statement {
 public:
  Statement(const ModelData& d, const Units& u, const std::vector<double>& fixed, double feasibility_tol,
            bool perspective)
      : d_(d), u_(u), feasibility_tol_(feasibility_tol), perspective_(perspective) {
    int n = d.vars.size();
    p_.lb.resize(n);
    p_.ub.resize(n);
    p_.unit.assign(u.column.begin(), u.column.begin() + n);
    for (int j = 0; j < n; ++j) {
      double unit = p_.unit[j];
      bool held = !fixed.empty() && !std::isnan(fixed[j]);
      p_.lb[j] = held ? fixed[j] / unit : side(d.vars.lb[j]) / (std::fabs(d.vars.lb[j]) < PMR_INFINITY ? unit : 1.0);
      p_.ub[j] = held ? fixed[j] / unit : side(d.vars.ub[j]) / (std::fabs(d.vars.ub[j]) < PMR_INFINITY ? unit : 1.0);
    }
  }

  // With columns fixed (the integers of a model, say), a row left with one
  // free column bounds it instead: x <= u z at z = 0 is x's bound 0, which
  // beside its bound x >= 0 leaves Ipopt no interior (it stopped on
  // numerical trouble there). Returns whether row i went into a bound.
  bool into_bound(int i, const std::vector<double>& fixed) {
    const Rows& r = d_.rows;
    int free = -1;
    double a = 0.0, rest = 0.0;
    for (size_t e = r.offsets.begin(i); e < r.offsets.end(i); ++e) {
      int j = r.col[e];
      if (!std::isnan(fixed[j])) {
        rest += r.val[e] * fixed[j];
      } else if (free < 0 || free == j) {
        free = j;
        a += r.val[e];
      } else {
        return false;
      }
    }
    if (free < 0 || a == 0.0) return false;
    double unit = p_.unit[free];
    double lo = r.lo[i] > -PMR_INFINITY ? (r.lo[i] - rest) / a : -INFINITY;
    double hi = r.hi[i] < PMR_INFINITY ? (r.hi[i] - rest) / a : INFINITY;
    if (a < 0.0) std::swap(lo, hi);
    double lb = std::isfinite(lo) ? std::max(p_.lb[free], lo / unit) : p_.lb[free];
    double ub = std::isfinite(hi) ? std::min(p_.ub[free], hi / unit) : p_.ub[free];
    if (lb > ub) return false;  // crossed: the row stays a row, for Ipopt to judge
    p_.lb[free] = lb;
    p_.ub[free] = ub;
    return true;
  }

  void linear_rows(const std::vector<double>& fixed) {
    const Rows& r = d_.rows;
    p_.row_at.assign(r.size(), -1);
    for (int i = 0; i < r.size(); ++i) {
      if (r.offsets.size(i) == 0) continue;
      if (!fixed.empty() && into_bound(i, fixed)) continue;
      NlpConstraint c;
      std::map<int, double> merged;
      for (size_t e = r.offsets.begin(i); e < r.offsets.end(i); ++e) merged[r.col[e]] += r.val[e] * p_.unit[r.col[e]];
      for (const auto& [j, v] : merged) {
        c.index.push_back(j);
        c.value.push_back(v);
      }
      c.lhs = side(r.lo[i]);
      c.rhs = side(r.hi[i]);
      p_.row_at[i] = add(std::move(c), 1.0);
    }
  }

  int part(const convex::ConvexRow& row) {
    NlpConstraint c;
    c.terms = squares(row);
    std::map<int, double> merged;
    for (size_t e = 0; e < row.lin_col.size(); ++e) merged[row.lin_col[e]] += row.lin_val[e] * p_.unit[row.lin_col[e]];
    for (const auto& [j, v] : merged) {
      c.index.push_back(j);
      c.value.push_back(v);
    }
    c.lhs = -kNlpInfinity;
    c.rhs = row.rhs;
    if (row.equality) c.lhs = row.rhs;
    if (perspective_ && row.shape != convex::Shape::Quadratic && c.terms.squares.size() <= kFewSquares) {
      p_.perspective = true;
      // (sum w v^2 + constant) / z - scale y <= 0, y, z >= 0 (z = y for a
      // cone): convex where z > 0, as Ipopt's iterates keep it. In the form
      // sum w v^2 - scale y z, not convex, Ipopt took 655 iterations on 100
      // rotated cones, and on a cone it called the apex optimal where the
      // optimum lay elsewhere (a stationary point of that form).
      int z = row.shape == convex::Shape::RotatedCone ? row.z : row.y;
      c.terms.divisor = z;
      c.terms.constant = row.constant;
      c.index.push_back(row.y);
      c.value.push_back(-row.scale * p_.unit[row.y] * p_.unit[z]);
      c.rhs = 0.0;
      for (int v : {row.y, z}) p_.lb[v] = std::max(p_.lb[v], 0.0);
    } else if (row.shape != convex::Shape::Quadratic) {
      // sum w v^2 + constant - scale y^2 <= 0 (y z for a rotated cone), y, z >= 0.
      int z = row.shape == convex::Shape::RotatedCone ? row.z : row.y;
      c.terms.y = row.y;
      c.terms.z = z;
      c.terms.cross = -row.scale * p_.unit[row.y] * p_.unit[z];
      c.rhs = -row.constant;
      for (int v : {row.y, z}) p_.lb[v] = std::max(p_.lb[v], 0.0);
    }
    return add(std::move(c), row.sign);
  }

  void objective(const convex::ConvexRow* epigraph) {
    // Ipopt minimises: sense times the model's objective, in its unit.
    double unit = u_.objective;
    p_.objective_unit = unit;
    for (int j = 0; j < d_.vars.size(); ++j)
      if (d_.vars.obj[j] != 0.0) {
        p_.objective_index.push_back(j);
        p_.objective_value.push_back(d_.sense * d_.vars.obj[j] * p_.unit[j] * unit);
      }
    if (!epigraph) return;
    // The epigraph's squares are of sense times the quadratic objective.
    p_.objective_terms = squares(*epigraph);
    for (auto& [v, w] : p_.objective_terms.squares) w *= unit;
    if (p_.objective_terms.squares.size() > kFewSquares)
      lift(p_.objective_terms, p_.objective_index, p_.objective_value, kObjectiveRoom);
  }

  NlpProblem& problem() { return p_; }

 private:
  // The weighted squares of `row`'s factorisation, each of one variable: a
  // square of a single column as it is, one of several through a variable
  // of its own.
  NlpTerms squares(const convex::ConvexRow& row) {
    NlpTerms t;
    const solve::SquareTerms& s = row.squares;
    for (int k = 0; k < s.size(); ++k) {
      size_t b = s.entries.begin(k), e = s.entries.end(k);
      double shift = row.centred() ? row.shift[k] : 0.0;
      if (e - b == 1 && shift == 0.0) {
        int j = s.col[b];
        double c = s.coef[b] * p_.unit[j];
        t.squares.push_back({j, s.weight[k] * c * c});
        continue;
      }
      double largest = 0.0;
      for (size_t p = b; p < e; ++p) largest = std::max(largest, std::fabs(s.coef[p] * p_.unit[s.col[p]]));
      double unit = power_unit(largest);
      int v = p_.columns();
      p_.lb.push_back(-kNlpInfinity);
      p_.ub.push_back(kNlpInfinity);
      p_.unit.push_back(unit);
      // l'x - unit v' = shift, over unit.
      NlpConstraint c;
      std::map<int, double> merged;
      for (size_t p = b; p < e; ++p) merged[s.col[p]] += s.coef[p] * p_.unit[s.col[p]] / unit;
      for (const auto& [j, a] : merged) {
        c.index.push_back(j);
        c.value.push_back(a);
      }
      c.index.push_back(v);
      c.value.push_back(-1.0);
      c.lhs = c.rhs = shift / unit;
      p_.constraints.push_back(std::move(c));
      p_.factor.push_back(0.0);
      t.squares.push_back({v, s.weight[k] * unit * unit});
    }
    return t;
  }

  // Adds `c` (in the model's units of its side, columns in theirs) in a
  // unit of its largest coefficient, or larger, so that what the model
  // holds it to (the feasibility tolerance, or a share of its size for a
  // quadratic one) is well beyond Ipopt's absolute tolerance there; `sign`
  // is what the model's side was taken times. Returns its index.
  int add(NlpConstraint c, double sign) {
    double largest = 0.0;
    for (double v : c.value) largest = std::max(largest, std::fabs(v));
    for (const auto& sq : c.terms.squares) largest = std::max(largest, std::fabs(sq.second));
    largest = std::max(largest, std::fabs(c.terms.cross));
    double room = feasibility_tol_;
    if (!c.terms.empty()) {
      double size = largest;
      for (double v : {c.lhs, c.rhs})
        if (std::fabs(v) < kNlpInfinity) size = std::max(size, std::fabs(v));
      room = std::max(room, solve::kQuadraticShare * size);
    }
    if (c.terms.squares.size() > kFewSquares) {
      lift(c.terms, c.index, c.value, room);
      largest = std::max(largest, largest_of(c.value));
    }
    double f = std::max(1.0 / power_unit(largest), power_above(kToleranceShare * kNlpTolerance / room));
    for (double& v : c.value) v *= f;
    for (auto& sq : c.terms.squares) sq.second *= f;
    c.terms.cross *= f;
    c.terms.constant *= f;
    if (std::fabs(c.lhs) < kNlpInfinity) c.lhs *= f;
    if (std::fabs(c.rhs) < kNlpInfinity) c.rhs *= f;
    p_.constraints.push_back(std::move(c));
    p_.factor.push_back(f * sign);
    return static_cast<int>(p_.constraints.size()) - 1;
  }

  static double largest_of(const std::vector<double>& values) {
    double largest = 0.0;
    for (double v : values) largest = std::max(largest, std::fabs(v));
    return largest;
  }

  // `terms`' squares in chunks of about the root of their count, each
  // chunk's sum by a variable e of its own (sum w v^2 - e <= 0), e joining
  // the linear terms: SCIP's expression interpreter finds the Hessian's
  // pattern of a sum of n squares in time n^2 (seconds at 10,000), and its
  // NLP oracle clears a flag per variable for each nonlinear constraint, so
  // that n constraints of one square each take time n^2 too. The chunks'
  // constraints are scaled so that what Ipopt leaves of them adds up to at
  // most `room` over all of them.
  void lift(NlpTerms& terms, std::vector<int>& index, std::vector<double>& value, double room) {
    size_t count = terms.squares.size();
    size_t chunk = std::max(kFewSquares, static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(count)))));
    size_t chunks = (count + chunk - 1) / chunk;
    double share = room / (kToleranceShare * static_cast<double>(chunks));
    for (size_t b = 0; b < count; b += chunk) {
      NlpConstraint c;
      double sum = 0.0;
      for (size_t k = b; k < std::min(count, b + chunk); ++k) {
        c.terms.squares.push_back(terms.squares[k]);
        sum += std::fabs(terms.squares[k].second);
      }
      // e in a unit of the chunk's size where its variables are about 1.
      double unit = power_unit(sum);
      int e = p_.columns();
      p_.lb.push_back(0.0);
      p_.ub.push_back(kNlpInfinity);
      p_.unit.push_back(unit);
      double f = std::min(kLargestLift, std::max(1.0 / unit, power_above(kNlpTolerance / share)));
      for (auto& sq : c.terms.squares) sq.second *= f;
      c.index.push_back(e);
      c.value.push_back(-f * unit);
      c.lhs = -kNlpInfinity;
      c.rhs = 0.0;
      p_.constraints.push_back(std::move(c));
      p_.factor.push_back(0.0);
      index.push_back(e);
      value.push_back(unit);
    }
    terms.squares.clear();
  }

  const ModelData& d_;
  const Units& u_;
  double feasibility_tol_;
  bool perspective_;
  NlpProblem p_;
};

}  // namespace

NlpProblem state_problem(const ModelData& d, const convex::ConvexParts& parts, const Units& u,
                         const std::vector<double>& fixed, double feasibility_tol, bool perspective) {
  Statement s(d, u, fixed, feasibility_tol, perspective);
  s.linear_rows(fixed);
  std::vector<int> at(parts.rows.size(), -1);
  for (int r = 0; r < static_cast<int>(parts.rows.size()); ++r)
    if (r != parts.objective_row) at[r] = s.part(parts.rows[r]);
  s.objective(parts.takes_objective() ? &parts.rows[parts.objective_row] : nullptr);
  NlpProblem p = std::move(s.problem());
  p.part_at = std::move(at);
  return p;
}

}  // namespace pelmora::scip
