#include "conic/infeasibility_proof.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "pelmora_c.h"

namespace pelmora::conic {
namespace {

using PartForm = ModelForm::PartForm;

// Twice the unit roundoff: a sum of n terms is within (n + 4) of these of
// the sum of their magnitudes, each term a product of a few numbers.
constexpr double kRound = 0x1p-52;
// What the checks of an answer allow beyond the tolerance (solve/evaluate.h):
// a row the rounding of its terms (2^-48 of them), a quadratic constraint
// 1e-12 of its size; taken a little wider here.
constexpr double kRowRounding = 0x1p-47;
constexpr double kQuadraticShare = 2e-12;
// The factorisation's rounding is bounded term by term: parts whose squares
// hold more pairs of entries than this are not checked.
constexpr double kPairBudget = 4e6;

bool finite(double v) { return std::fabs(v) < PMR_INFINITY; }
double widen(double v) { return v + 1e-14 * std::fabs(v); }
double error_of(double size, int terms) { return (terms + 6) * kRound * size; }

// The columns' bounds, the tolerance added, narrowed by what the rows
// imply for every point within the tolerance of them.
struct Box {
  std::vector<double> lo, hi;
  double reach(int j) const { return std::max(std::fabs(lo[j]), std::fabs(hi[j])); }
};

Box column_box(const ModelData& d, const std::vector<double>& fixed, double tol) {
  int n = d.vars.size();
  Box b;
  b.lo.resize(n);
  b.hi.resize(n);
  for (int j = 0; j < n; ++j) {
    if (!fixed.empty() && !std::isnan(fixed[j])) {
      b.lo[j] = b.hi[j] = fixed[j];
      continue;
    }
    // A step beyond the rounding of lb - tol and ub + tol.
    b.lo[j] = finite(d.vars.lb[j]) ? std::nextafter(d.vars.lb[j] - tol, -INFINITY) : -INFINITY;
    b.hi[j] = finite(d.vars.ub[j]) ? std::nextafter(d.vars.ub[j] + tol, INFINITY) : INFINITY;
  }
  return b;
}

// A side sum (a_j x_j - rho |a_j x_j|) <= limit over the terms (col,
// sign * val): each column's bound from the least of the others' terms.
// True where one moved.
bool tighten_side(const int* col, const double* val, size_t count, double sign, double limit, double rho, Box& b) {
  double least = 0.0, magnitude = std::fabs(limit);
  int unbounded = 0, unbounded_at = -1;
  auto least_term = [&](double a, int j) -> double {
    // a x - rho |a x| is concave: its least over [lo, hi] at an end.
    auto term = [&](double x) { return a * x - rho * std::fabs(a * x); };
    bool down = a > 0.0 ? !std::isfinite(b.lo[j]) : !std::isfinite(b.hi[j]);
    if (down) return -INFINITY;
    double v = a > 0.0 ? b.lo[j] : b.hi[j];
    double other = a > 0.0 ? b.hi[j] : b.lo[j];
    return std::isfinite(other) ? std::min(term(v), term(other)) : term(v);
  };
  for (size_t e = 0; e < count; ++e) {
    double a = sign * val[e];
    if (a == 0.0) continue;
    double t = least_term(a, col[e]);
    if (!std::isfinite(t)) {
      if (++unbounded > 1) return false;
      unbounded_at = col[e];
      continue;
    }
    least += t;
    magnitude += std::fabs(t);
  }
  bool moved = false;
  for (size_t e = 0; e < count; ++e) {
    double a = sign * val[e];
    int j = col[e];
    if (a == 0.0 || (unbounded == 1 && j != unbounded_at)) continue;
    double own = unbounded == 1 ? 0.0 : least_term(a, j);
    double rest = limit - (least - own);
    rest += error_of(magnitude + std::fabs(own), static_cast<int>(count));  // never below the true rest
    if (a > 0.0) {
      double bound = widen(rest / (a * (rest >= 0.0 ? 1.0 - rho : 1.0 + rho)));
      if (bound < b.hi[j] - 1e-9 * std::max(1.0, std::fabs(bound))) b.hi[j] = bound, moved = true;
    } else {
      double bound = -widen(rest / (-a * (rest >= 0.0 ? 1.0 - rho : 1.0 + rho)));
      if (bound > b.lo[j] + 1e-9 * std::max(1.0, std::fabs(bound))) b.lo[j] = bound, moved = true;
    }
  }
  return moved;
}

double side_size(const Rows& r, int i) {
  double size = 0.0;
  if (finite(r.lo[i])) size = std::fabs(r.lo[i]);
  if (finite(r.hi[i])) size = std::max(size, std::fabs(r.hi[i]));
  return size;
}

// A part whose squares are of single columns, sum q_j x_j^2, bounds its
// columns by the most that sum can be, and its linear terms as a row.
// The room the check allows grows with the magnitudes of the user's terms
// (a_j of column j's, `side` of those in y and z): each q_j is taken less
// share a_j. True where a bound moved.
bool tighten_by_part(const ModelData& d, const convex::ConvexRow& row, double tol, Box& b) {
  std::unordered_map<int, double> q, a;
  double share = kQuadraticShare, side = 0.0, most;
  if (row.source == convex::Source::QConstr) {
    size_t terms = d.qconstrs.lin.size(row.index) + d.qconstrs.quad.size(row.index);
    share += error_of(1.0, static_cast<int>(terms));  // the check's own rounding too
  }
  bool moved = false;
  if (row.source == convex::Source::QConstr) {
    const QuadRows& qc = d.qconstrs;
    int i = row.index;
    for (size_t p = qc.quad.begin(i); p < qc.quad.end(i); ++p) {
      int r = qc.qrow[p], c = qc.qcol[p];
      double v = qc.qval[p];
      bool own = row.shape != convex::Shape::Quadratic && (r == row.y || r == row.z || c == row.y || c == row.z);
      if (own) side += std::fabs(v);
      else if (r != c) return false;
      else q[r] += row.sign * v, a[r] += std::fabs(v);
    }
  } else {
    for (const convex::QuadTerm& t : row.quad) {
      if (t.row != t.col) return false;
      q[t.row] += t.val;
      a[t.row] = 0.0;
    }
  }
  std::unordered_map<int, double> eff;
  bool nonnegative = true;
  for (const auto& [j, qj] : q) {
    eff[j] = qj - share * a[j];
    nonnegative = nonnegative && eff[j] >= 0.0;
  }
  if (row.shape == convex::Shape::Quadratic && nonnegative) {
    // sum eff_j x_j^2 >= 0: lin'x (less share |lin'x|) <= rhs + tol +
    // share |rhs|, and for an equality without squares the other side too.
    size_t count = row.lin_col.size();
    double limit = row.rhs + tol + share * std::fabs(row.rhs);
    moved |= tighten_side(row.lin_col.data(), row.lin_val.data(), count, 1.0, limit, share, b);
    if (row.equality && q.empty())
      moved |= tighten_side(row.lin_col.data(), row.lin_val.data(), count, -1.0,
                            -row.rhs + tol + share * std::fabs(row.rhs), share, b);
  }
  if (q.empty()) return moved;
  if (row.source == convex::Source::GenConstr) {
    // |x| <= y + tol max(1, |x|) + rho (y + |x|), rho with the check's own rounding
    double y = std::isfinite(b.hi[row.y]) ? std::max(0.0, b.hi[row.y]) : INFINITY;
    double rho = kRowRounding + error_of(1.0, static_cast<int>(row.quad.size()));
    double keep = 1.0 - tol - rho;
    if (!(keep > 0.0)) return moved;
    double norm = widen((y * (1.0 + rho) + tol) / keep);
    most = norm * norm;
  } else if (row.shape == convex::Shape::Quadratic) {
    // sum eff_j x_j^2 <= rhs + tol + share |rhs| - lin'x + share |lin'x|
    most = row.rhs + tol + share * std::fabs(row.rhs);
    double size = std::fabs(most);
    for (size_t e = 0; e < row.lin_col.size(); ++e) {
      double v = -row.lin_val[e];
      int j = row.lin_col[e];
      if (v == 0.0) continue;
      double top = -INFINITY;
      for (double x : {b.lo[j], b.hi[j]})
        top = std::max(top, std::isfinite(x) ? v * x + share * std::fabs(v * x) : v * x > 0.0 ? INFINITY : -INFINITY);
      most += top;
      size += std::fabs(top);
    }
    most += error_of(size, static_cast<int>(row.lin_col.size()));
  } else {
    // sum eff_j x_j^2 <= scale y z - k + tol + share (k + side |y z|)
    double y = b.reach(row.y), z = row.shape == convex::Shape::Cone ? y : b.reach(row.z);
    most = (row.scale + share * side) * y * z * (1.0 + 1e-12) - row.constant * (1.0 - share) + tol;
  }
  if (!(most < INFINITY)) return moved;
  for (const auto& [j, e] : eff) {
    if (!(e > 0.0)) continue;
    if (!nonnegative) break;  // the other squares may be negative
    double bound = most < 0.0 ? 0.0 : widen(widen(std::sqrt(most / e)));
    if (bound < b.hi[j] - 1e-9 * std::max(1.0, bound)) b.hi[j] = bound, moved = true;
    if (-bound > b.lo[j] + 1e-9 * std::max(1.0, bound)) b.lo[j] = -bound, moved = true;
  }
  return moved;
}

void imply_bounds(const ModelData& d, const convex::ConvexParts& parts, double tol, Box& b) {
  const Rows& r = d.rows;
  for (int pass = 0; pass < 8; ++pass) {
    bool moved = false;
    for (int i = 0; i < r.size(); ++i) {
      if (r.offsets.size(i) == 0) continue;
      double size = side_size(r, i);
      // a'x <= hi + tol + 2^-48 (size + sum |a_j x_j|), and alike below.
      const int* col = &r.col[r.offsets.begin(i)];
      const double* val = &r.val[r.offsets.begin(i)];
      size_t count = r.offsets.size(i);
      double rho = kRowRounding + error_of(1.0, static_cast<int>(count));  // the check's own rounding too
      if (finite(r.hi[i])) moved |= tighten_side(col, val, count, 1.0, r.hi[i] + tol + rho * size, rho, b);
      if (finite(r.lo[i])) moved |= tighten_side(col, val, count, -1.0, -r.lo[i] + tol + rho * size, rho, b);
    }
    for (int k = 0; k < static_cast<int>(parts.rows.size()); ++k)
      if (k != parts.objective_row) moved |= tighten_by_part(d, parts.rows[k], tol, b);
    if (!moved) break;
  }
}

// An affine function of the model's columns, each sum with the magnitude
// and count of its terms for the bound on its rounding.
struct Affine {
  double constant = 0.0, constant_size = 0.0;
  int constant_terms = 0;
  std::vector<double> coef, size;
  std::vector<int> terms;
  explicit Affine(int n) : coef(n, 0.0), size(n, 0.0), terms(n, 0) {}
  void add_constant(double v) {
    constant += v;
    constant_size += std::fabs(v);
    ++constant_terms;
  }
  void add(int j, double v) {
    coef[j] += v;
    size[j] += std::fabs(v);
    ++terms[j];
  }
};

// z put into the second-order cone's dual (itself), then raised a rounding
// so that it lies there exactly.
void into_cone(double* z, int k) {
  double norm = 0.0;
  for (int i = 1; i < k; ++i) norm += z[i] * z[i];
  norm = std::sqrt(norm);
  if (norm > z[0]) {
    if (norm <= -z[0]) {
      std::fill(z, z + k, 0.0);
      return;
    }
    double t = (z[0] + norm) / 2.0;
    for (int i = 1; i < k; ++i) z[i] *= t / norm;
    norm = 0.0;
    for (int i = 1; i < k; ++i) norm += z[i] * z[i];
    norm = std::sqrt(norm);
    z[0] = t;
  }
  z[0] = std::max(z[0], norm * (1.0 + (k + 8) * kRound));
}

// Whether x may break the quadratic constraint, row or norm: the room the
// checks allow there, INFINITY where the columns it holds are unbounded.
// The most |a'x| and the side's size can be over the box.
double row_size(const Rows& r, int i, const Box& b) {
  double size = side_size(r, i);
  for (size_t e = r.offsets.begin(i); e < r.offsets.end(i); ++e)
    if (r.val[e] != 0.0) size += std::fabs(r.val[e]) * b.reach(r.col[e]);
  return size;
}

double qconstr_room(const QuadRows& q, int i, const Box& b, double tol) {
  double size = std::fabs(q.rhs[i]);
  int terms = static_cast<int>(q.lin.size(i) + q.quad.size(i));
  for (size_t p = q.lin.begin(i); p < q.lin.end(i); ++p)
    if (q.lin_val[p] != 0.0) size += std::fabs(q.lin_val[p]) * b.reach(q.lin_col[p]);
  for (size_t p = q.quad.begin(i); p < q.quad.end(i); ++p)
    if (q.qval[p] != 0.0) size += std::fabs(q.qval[p]) * b.reach(q.qrow[p]) * b.reach(q.qcol[p]);
  return (tol + kQuadraticShare * size) * (1.0 + 1e-10) + error_of(size, terms);
}

double norm_room(const convex::ConvexRow& row, const Box& b, double tol) {
  double squares = 0.0;
  for (const convex::QuadTerm& t : row.quad)
    if (t.val != 0.0) squares += std::fabs(t.val) * b.reach(t.row) * b.reach(t.col);
  double norm = std::sqrt(squares), result = b.reach(row.y);
  return (tol * std::max(1.0, norm) + kRowRounding * (result + norm)) * (1.0 + 1e-10) +
         error_of(result + norm, static_cast<int>(row.quad.size()));
}

// The most |F(x) - P(x)| can be over the box, F = sum weight_p (l_p'x)^2
// with weight_p = root_p^2 / halve: the rounding and the pivots left out of
// the factorisation.
double factor_error(const convex::ConvexRow& row, const std::vector<double>& root, double halve, const Box& b) {
  const solve::SquareTerms& sq = row.squares;
  double pairs = 0.0;
  for (int p = 0; p < sq.size(); ++p) {
    double k = static_cast<double>(sq.entries.end(p) - sq.entries.begin(p));
    pairs += k * k;
  }
  if (pairs > kPairBudget) return INFINITY;
  struct Sum {
    double value = 0.0, size = 0.0;
    int terms = 0;
  };
  std::unordered_map<uint64_t, Sum> e;
  auto key = [](int i, int j) {
    return (static_cast<uint64_t>(std::min(i, j)) << 32) | static_cast<uint32_t>(std::max(i, j));
  };
  auto put = [&](int i, int j, double v) {
    Sum& s = e[key(i, j)];
    s.value += v;
    s.size += std::fabs(v);
    ++s.terms;
  };
  for (const convex::QuadTerm& t : row.quad) put(t.row, t.col, -t.val);
  for (int p = 0; p < sq.size(); ++p) {
    double weight = root[p] * root[p] / halve;
    for (size_t a = sq.entries.begin(p); a < sq.entries.end(p); ++a)
      for (size_t c = sq.entries.begin(p); c < sq.entries.end(p); ++c)
        put(sq.col[a], sq.col[c], weight * sq.coef[a] * sq.coef[c]);
  }
  double error = 0.0;
  for (const auto& [k, s] : e) {
    double bound = std::fabs(s.value) + error_of(s.size, s.terms);
    if (bound == 0.0) continue;
    int i = static_cast<int>(k >> 32), j = static_cast<int>(k & 0xffffffffu);
    error += bound * b.reach(i) * b.reach(j);
  }
  return std::isfinite(error) ? widen(error) * (1.0 + 1e-10) : INFINITY;
}

// The cone's violation |s_1..| - s_0 at most, where |s_1..|^2 <= s_0^2 +
// spread and s_0 >= least (V of z's >= -z_0 V, also bounding -s_0).
double violation(double spread, double least) {
  if (!(spread >= 0.0) || !std::isfinite(spread) || !std::isfinite(least)) return INFINITY;
  double v;
  if (least > 0.0) v = std::min(std::sqrt(spread), spread / (2.0 * least));
  else v = -2.0 * least + std::sqrt(spread);
  return widen(v) * (1.0 + 1e-10);
}

class Proof {
 public:
  Proof(const ModelData& d, const convex::ConvexParts& parts, const ModelForm& form, const std::vector<double>& fixed,
        const std::vector<double>& z, double tol)
      : d_(d), parts_(parts), form_(form), z_(z), tol_(tol), sum_(d.vars.size()) {
    box_ = column_box(d, fixed, tol);
    imply_bounds(d, parts, tol, box_);
  }

  bool holds() {
    // Bounds implied for every point within the tolerances that cross: there is none.
    for (size_t j = 0; j < box_.lo.size(); ++j)
      if (box_.lo[j] > box_.hi[j]) return true;
    if (!rows()) return false;
    for (size_t k = 0; k < parts_.rows.size(); ++k)
      if (!part(static_cast<int>(k))) return false;
    return refuted();
  }

 private:
  double at(int i) const { return i >= 0 ? z_[i] : 0.0; }

  // y (side - a'x) >= -|y| room for each side of each row.
  bool rows() {
    const Rows& r = d_.rows;
    for (int i = 0; i < r.size(); ++i) {
      double up = std::max(0.0, at(form_.row_up[i])), down = std::max(0.0, at(form_.row_down[i]));
      double equal = at(form_.row_zero[i]);
      // up (hi - a'x) + down (a'x - lo) + equal (lo - a'x)
      // The terms take y rounded: a rounding of weight times |a'x| more.
      double y = up - down + equal;
      double weight = up + down + std::fabs(equal);
      if (weight == 0.0) continue;
      // The room beside: the check's own sum of the terms rounds too.
      double size = row_size(r, i, box_);
      if (!std::isfinite(size)) return false;
      int terms = static_cast<int>(r.offsets.size(i));
      slack_ += weight * ((tol_ + kRowRounding * size) * (1.0 + 1e-10) + error_of(size, terms));
      if (up > 0.0) sum_.add_constant(up * r.hi[i]);
      if (down > 0.0) sum_.add_constant(-down * r.lo[i]);
      if (equal != 0.0) sum_.add_constant(equal * r.lo[i]);
      for (size_t e = r.offsets.begin(i); e < r.offsets.end(i); ++e) sum_.add(r.col[e], -y * r.val[e]);
    }
    return true;
  }

  // z (rhs - lin'x) of a part's linear row, times `factor`.
  void linear(const convex::ConvexRow& row, double factor) {
    sum_.add_constant(factor * row.rhs);
    for (size_t e = 0; e < row.lin_col.size(); ++e) sum_.add(row.lin_col[e], -factor * row.lin_val[e]);
  }

  // The squares' rows z_p root_p (l_p'x) from the block's row `from` on.
  void squares(const convex::ConvexRow& row, const double* block, int from, const std::vector<double>& root) {
    const solve::SquareTerms& sq = row.squares;
    for (int p = 0; p < sq.size(); ++p) {
      double w = block[from + p] * root[p];
      if (w == 0.0) continue;
      for (size_t e = sq.entries.begin(p); e < sq.entries.end(p); ++e) sum_.add(sq.col[e], w * sq.coef[e]);
    }
  }

  double room_of(const convex::ConvexRow& row) const {
    if (row.source == convex::Source::QConstr) return qconstr_room(d_.qconstrs, row.index, box_, tol_);
    return norm_room(row, box_, tol_);
  }

  bool part(int k) {
    const convex::ConvexRow& row = parts_.rows[k];
    PartForm form = form_.part_form[k];
    int first = form_.part_first[k];
    if (form == PartForm::None) return true;
    if (form == PartForm::Zero || form == PartForm::Nonneg) {
      double y = form == PartForm::Zero ? z_[first] : std::max(0.0, z_[first]);
      if (y == 0.0) return true;
      double room = room_of(row);
      if (!std::isfinite(room)) return false;
      slack_ += std::fabs(y) * room;
      linear(row, y);
      return true;
    }
    if (row.centred()) return false;
    const solve::SquareTerms& sq = row.squares;
    double factor = form == PartForm::Cone ? 1.0 : std::sqrt(2.0);
    std::vector<double> root(sq.size());
    for (int p = 0; p < sq.size(); ++p) root[p] = factor * std::sqrt(sq.weight[p]);
    int lead = form == PartForm::Cone ? 1 : 2;
    int size = lead + sq.size() + (form != PartForm::Quadratic && row.constant > 0.0 ? 1 : 0);
    block_.assign(z_.begin() + first, z_.begin() + first + size);
    into_cone(block_.data(), size);
    double z0 = block_[0];
    if (z0 == 0.0) return true;
    double room = room_of(row);
    if (!std::isfinite(room)) return false;
    double halve = form == PartForm::Cone ? 1.0 : 2.0;
    double spread = INFINITY, least = -INFINITY;
    squares(row, block_.data(), lead, root);
    if (form == PartForm::Quadratic) {
      // s = (a + c, a - c, root_p l_p'x), a = (rhs - lin'x) / 2c:
      // |s_1..|^2 - s_0^2 = 2 (F + lin'x - rhs) <= 2 (room + error), for
      // any c > 0. c is taken as S / 2f, S = z_0 + z_1 and f = S / 2c as
      // rounded, so that the terms f (rhs - lin'x) are those of z's.
      double c = form_.part_c[k], sum = z0 + block_[1];
      double f = sum / (2.0 * c);
      if (sum > 0.0) {
        if (!(f > 0.0) || !std::isfinite(f)) return false;
        c = sum / (2.0 * f);
      }
      linear(row, f);
      sum_.add_constant((2.0 * z0 - sum) * c);  // (z_0 - z_1) c, z_1 taken as S - z_0
      double gap = room + factor_error(row, root, halve, box_);
      double low = c * (1.0 - 1e-14);
      spread = 2.0 * gap;
      least = low - gap / (2.0 * low);
    } else if (row.source == convex::Source::GenConstr) {
      // s = (y, x): |x| - y within the room, y >= -room.
      sum_.add(row.y, z0);
      double v = room;
      slack_ += z0 * v;
      return std::isfinite(v);
    } else if (form == PartForm::Cone) {
      // s = (beta y, root_p l_p'x, sqrt k): |s_1..|^2 - s_0^2 = F + k' -
      // beta^2 y^2, within the room of P + k - scale y^2 and the roundings.
      double beta = std::sqrt(row.scale);
      sum_.add(row.y, z0 * beta);
      double gap = room + factor_error(row, root, halve, box_) +
                   (std::fabs(beta * beta - row.scale) + 0x1p-49 * row.scale) * box_.reach(row.y) * box_.reach(row.y);
      if (row.constant > 0.0) {
        double k0 = std::sqrt(row.constant);
        sum_.add_constant(block_[size - 1] * k0);
        gap += std::fabs(k0 * k0 - row.constant) + 0x1p-49 * row.constant;
      }
      spread = gap;
      least = beta * box_.lo[row.y];
    } else {
      // s = (h y + m z, h y - m z, root_p l_p'x, sqrt 2k): |s_1..|^2 -
      // s_0^2 = 2 (F + k' - 2hm y z), within the room of P + k - scale y z.
      double s = row.scale * form_.unit[row.y] * form_.unit[row.z];
      double g = std::sqrt(2.0 / s);
      double h = g * s / 2.0 / form_.unit[row.y], m = 1.0 / g / form_.unit[row.z];
      double z1 = block_[1];
      sum_.add(row.y, (z0 + z1) * h);
      sum_.add(row.z, (z0 - z1) * m);
      double reach = box_.reach(row.y) * box_.reach(row.z);
      double gap = room + factor_error(row, root, halve, box_) +
                   (std::fabs(2.0 * h * m - row.scale) + 0x1p-48 * row.scale) * reach;
      if (row.constant > 0.0) {
        double k0 = std::sqrt(2.0 * row.constant);
        sum_.add_constant(block_[size - 1] * k0);
        gap += std::fabs(k0 * k0 / 2.0 - row.constant) + 0x1p-48 * row.constant;
      }
      spread = 2.0 * gap;
      least = h * box_.lo[row.y] + m * box_.lo[row.z];
      if (!(least > 0.0)) least = std::min(least, 0.0) * (1.0 + 1e-10);
    }
    double v = violation(spread, least);
    if (!std::isfinite(v)) return false;
    slack_ += z0 * v;
    return true;
  }

  // The most C + h'x can be over the box, every rounding counted, against
  // -slack.
  bool refuted() const {
    double most = sum_.constant + error_of(sum_.constant_size, sum_.constant_terms);
    double magnitude = std::fabs(most);
    int n = static_cast<int>(sum_.coef.size());
    for (int j = 0; j < n; ++j) {
      if (sum_.size[j] == 0.0) continue;
      double err = error_of(sum_.size[j], sum_.terms[j]);
      double top = -INFINITY;
      for (double h : {sum_.coef[j] - err, sum_.coef[j] + err})
        for (double x : {box_.lo[j], box_.hi[j]})
          if (h != 0.0) top = std::max(top, h * x);
          else top = std::max(top, 0.0);
      if (!std::isfinite(top)) return false;
      most += top;
      magnitude += std::fabs(top);
    }
    most += error_of(magnitude, n) + slack_ * (1.0 + 1e-10);
    return most < 0.0;
  }

  const ModelData& d_;
  const convex::ConvexParts& parts_;
  const ModelForm& form_;
  const std::vector<double>& z_;
  double tol_;
  Box box_;
  Affine sum_;
  double slack_ = 0.0;
  std::vector<double> block_;
};

}  // namespace

bool proves_infeasible(const ModelData& d, const convex::ConvexParts& parts, const ModelForm& form,
                       const std::vector<double>& fixed, const std::vector<double>& z, double feasibility_tol) {
  if (static_cast<int>(z.size()) != form.problem.m() || !(feasibility_tol >= 0.0)) return false;
  if (!std::all_of(z.begin(), z.end(), [](double v) { return std::isfinite(v); })) return false;
  if (form.part_form.size() != parts.rows.size()) return false;
  // Columns not held are continuous in the solve; their bounds alone are
  // those of continuous columns.
  for (int j = 0; j < d.vars.size(); ++j)
    if (d.vars.type[j] != 'C' && (fixed.empty() || std::isnan(fixed[j]))) return false;
  return Proof(d, parts, form, fixed, z, feasibility_tol).holds();
}

}  // namespace pelmora::conic
