/*
 * States a convex model as a conic program A x + s = b and maps the program's answer back to the
 * model. Statement gathers rows in three groups (equality, nonnegative, cones), each numbered from
 * 0, and notes in the ModelForm which row came from which bound, row or convex part. Only
 * assemble() knows the group sizes, so it comes last, stacks the groups and shifts those notes to
 * final row numbers. model_point() and model_duals() then rely on the notes and the units kept in
 * the form.
 */
#include "conic/model_form.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "pelmora_c.h"

namespace pelmora::conic {
namespace {

using PartForm = ModelForm::PartForm;

// Rows of one kind (equality, nonnegative, cones), numbered from 0 within it.
struct RowGroup {
  // Entries are triplets in no set order, repeats allowed; b has one value per row, so its length
  // is the row count.
  std::vector<int> row, col;
  std::vector<double> val, b;
  int add(double rhs) {
    b.push_back(rhs);
    return static_cast<int>(b.size()) - 1;
  }
  // A dropped zero leaves its row in place, since add() alone creates rows; a row without entries
  // just holds s = b.
  void put(int r, int j, double v) {
    if (v == 0.0) return;
    row.push_back(r);
    col.push_back(j);
    val.push_back(v);
  }
  int size() const { return static_cast<int>(b.size()); }
};

// Strict, so a bound of exactly PMR_INFINITY gets no row; NaN also counts as not finite.
bool finite(double v) { return std::fabs(v) < PMR_INFINITY; }

class Statement {
 public:
  Statement(const ModelData& d, ModelForm& f) : d_(d), f_(f) {}

  // Bounds are stated for x' = x / unit: with unit 10, lb -20 and ub 50 give x' <= 5 and -x' <= 2.
  // A fixed value takes precedence over both bounds and leaves one equality row; a free column
  // gets none.
  void bounds(const std::vector<double>& fixed) {
    int n = d_.vars.size();
    f_.col_zero.assign(n, -1);
    f_.col_up.assign(n, -1);
    f_.col_down.assign(n, -1);
    for (int j = 0; j < n; ++j) {
      double unit = f_.unit[j], lb = d_.vars.lb[j], ub = d_.vars.ub[j];
      bool held = !fixed.empty() && !std::isnan(fixed[j]);
      if (held || lb == ub) {
        f_.col_zero[j] = zero_.add((held ? fixed[j] : lb) / unit);
        zero_.put(f_.col_zero[j], j, 1.0);
        continue;
      }
      if (finite(ub)) {
        f_.col_up[j] = nonneg_.add(ub / unit);
        nonneg_.put(f_.col_up[j], j, 1.0);
      }
      if (finite(lb)) {
        f_.col_down[j] = nonneg_.add(-lb / unit);
        nonneg_.put(f_.col_down[j], j, -1.0);
      }
    }
  }

  // Only the columns are scaled here, so a row's sides enter unchanged and its dual later needs no
  // unit of its own.
  void rows() {
    const Rows& r = d_.rows;
    f_.row_zero.assign(r.size(), -1);
    f_.row_up.assign(r.size(), -1);
    f_.row_down.assign(r.size(), -1);
    for (int i = 0; i < r.size(); ++i) {
      if (r.offsets.size(i) == 0) continue;  // held to the model by the check of the answer
      auto terms = [&](RowGroup& g, int at, double sign) {
        for (size_t e = r.offsets.begin(i); e < r.offsets.end(i); ++e)
          g.put(at, r.col[e], sign * r.val[e] * f_.unit[r.col[e]]);
      };
      if (r.lo[i] == r.hi[i]) {
        f_.row_zero[i] = zero_.add(r.lo[i]);
        terms(zero_, f_.row_zero[i], 1.0);
        continue;
      }
      if (finite(r.hi[i])) {
        f_.row_up[i] = nonneg_.add(r.hi[i]);
        terms(nonneg_, f_.row_up[i], 1.0);
      }
      if (finite(r.lo[i])) {
        f_.row_down[i] = nonneg_.add(-r.lo[i]);
        terms(nonneg_, f_.row_down[i], -1.0);
      }
    }
  }

  // False where the part has no cone form.
  bool part(const convex::ConvexRow& row) {
    const solve::SquareTerms& sq = row.squares;
    // Written as a negated >= so that a NaN weight is refused too.
    for (int k = 0; k < sq.size(); ++k)
      if (!(sq.weight[k] >= 0.0)) return false;
    if (!(row.constant >= 0.0) || !(row.scale > 0.0)) return false;
    // Without squares the part is linear and needs no cone.
    if (row.shape == convex::Shape::Quadratic && sq.size() == 0) {
      RowGroup& g = row.equality ? zero_ : nonneg_;
      int at = g.add(row.rhs);
      linear(g, at, row, 1.0);
      record(row.equality ? PartForm::Zero : PartForm::Nonneg, at, 0.0);
      return true;
    }
    int first = cones_.size();
    double root2 = std::sqrt(2.0);
    if (row.shape == convex::Shape::Quadratic) {
      // |(sqrt2 u, a - c)| <= a + c with a = (rhs - lin'x) / 2c, c the
      // size of a for columns of about 1 in their units.
      double size = std::fabs(row.rhs);
      // Adds up |rhs| and the scaled coefficients: a size of 8 gives c = 2, and a is then about 8
      // / (2c) = 2 as well. A size of 0 is taken as 1, which keeps c off zero for the divisions
      // below.
      for (size_t e = 0; e < row.lin_col.size(); ++e) size += std::fabs(row.lin_val[e] * f_.unit[row.lin_col[e]]);
      double c = std::sqrt((size > 0.0 ? size : 1.0) / 2.0);
      // The cone's head a + c must come first and a - c second: model_duals() reads the two by
      // position. Their squares differ by 4ac = 2 (rhs - lin'x), hence the sqrt2 on the squares.
      for (double side : {1.0, -1.0}) {
        int at = cones_.add(row.rhs / (2.0 * c) + side * c);
        linear(cones_, at, row, 1.0 / (2.0 * c));
      }
      squares(row, root2);
      record(PartForm::Quadratic, first, c);
    } else if (row.shape == convex::Shape::Cone) {
      int at = cones_.add(0.0);
      // Negative because the slack is s = b - A x: with b = 0 the head comes out as +sqrt(scale)
      // y.
      cones_.put(at, row.y, -std::sqrt(row.scale) * f_.unit[row.y]);
      squares(row, 1.0);
      if (row.constant > 0.0) cones_.add(std::sqrt(row.constant));
      record(PartForm::Cone, first, 0.0);
    } else {
      // |(sqrt2 u, sqrt(2k), a - b)| <= a + b with a = g s y / 2, b = z / g,
      // g balancing a and b for y and z of about 1 in their units.
      double s = row.scale * f_.unit[row.y] * f_.unit[row.z];
      // The units are already in s. For s = 8, g = 0.5 and both a = g s / 2 and b = 1 / g are 2 at
      // y' = z' = 1.
      double g = std::sqrt(2.0 / s);
      for (double side : {1.0, -1.0}) {
        int at = cones_.add(0.0);
        cones_.put(at, row.y, -g * s / 2.0);
        cones_.put(at, row.z, -side / g);
      }
      squares(row, root2);
      // A row without entries, so its slack is the constant itself.
      if (row.constant > 0.0) cones_.add(std::sqrt(2.0 * row.constant));
      record(PartForm::Rotated, first, 0.0);
    }
    // Lengths are pushed in the order the cones' rows were added, which is how the program splits
    // them up again.
    f_.problem.soc.push_back(cones_.size() - first);
    return true;
  }

  // Keeps the part lists index for index with parts.rows; the objective's part goes into P
  // instead.
  void skip() { record(PartForm::None, -1, 0.0); }

  void objective() {
    int n = d_.vars.size();
    ConicProblem& p = f_.problem;
    double scale = d_.sense * f_.objective_unit;
    p.q.resize(n);
    for (int j = 0; j < n; ++j) p.q[j] = scale * d_.vars.obj[j] * f_.unit[j];
    std::vector<std::tuple<int, int, double>> upper;
    upper.reserve(d_.qobj_val.size());
    for (size_t e = 0; e < d_.qobj_val.size(); ++e) {
      int i = d_.qobj_row[e], j = d_.qobj_col[e];
      double v = scale * d_.qobj_val[e] * f_.unit[i] * f_.unit[j];
      // The diagonal appears once in x'Px and is halved: 3 x^2 is stored as 6. An off-diagonal
      // term appears twice by symmetry, so its coefficient stays as it is.
      if (i == j) v *= 2.0;  // 1/2 x'Px
      upper.emplace_back(std::min(i, j), std::max(i, j), v);
    }
    p.P = by_columns(n, n, upper);
  }

  // With 2 equality and 3 nonnegative rows, nonnegative row 1 becomes row 3 and cone row 0 becomes
  // row 5. The shifts are made in place, so a second call would shift them again.
  void assemble() {
    ConicProblem& p = f_.problem;
    int n = d_.vars.size(), z = zero_.size(), nn = nonneg_.size();
    p.zero = z;
    p.nonneg = nn;
    std::vector<std::tuple<int, int, double>> entries;
    entries.reserve(zero_.val.size() + nonneg_.val.size() + cones_.val.size());
    p.b.clear();
    int offset = 0;
    for (const RowGroup* g : {&zero_, &nonneg_, &cones_}) {
      for (size_t e = 0; e < g->val.size(); ++e) entries.emplace_back(offset + g->row[e], g->col[e], g->val[e]);
      p.b.insert(p.b.end(), g->b.begin(), g->b.end());
      offset += g->size();
    }
    p.A = by_columns(offset, n, entries);
    // Equality rows come first and keep their numbers, so row_zero and col_zero are left out.
    for (std::vector<int>* v : {&f_.row_up, &f_.row_down, &f_.col_up, &f_.col_down})
      for (int& at : *v)
        if (at >= 0) at += z;
    for (size_t k = 0; k < f_.part_first.size(); ++k) {
      PartForm form = f_.part_form[k];
      if (form == PartForm::Nonneg) f_.part_first[k] += z;
      else if (form != PartForm::Zero && form != PartForm::None) f_.part_first[k] += z + nn;
    }
  }

 private:
  void linear(RowGroup& g, int at, const convex::ConvexRow& row, double factor) {
    for (size_t e = 0; e < row.lin_col.size(); ++e)
      g.put(at, row.lin_col[e], factor * row.lin_val[e] * f_.unit[row.lin_col[e]]);
  }

  // A row per weighted square: s = factor sqrt(w) (l'x - shift).
  void squares(const convex::ConvexRow& row, double factor) {
    const solve::SquareTerms& sq = row.squares;
    for (int k = 0; k < sq.size(); ++k) {
      double root = factor * std::sqrt(sq.weight[k]);
      double shift = row.centred() ? row.shift[k] : 0.0;
      // With A's entries negated, b = -root * shift makes the slack root * (l'x - shift).
      int at = cones_.add(-root * shift);
      for (size_t e = sq.entries.begin(k); e < sq.entries.end(k); ++e)
        cones_.put(at, sq.col[e], -root * sq.coef[e] * f_.unit[sq.col[e]]);
    }
  }

  void record(PartForm form, int first, double c) {
    f_.part_form.push_back(form);
    f_.part_first.push_back(first);
    f_.part_c.push_back(c);
  }

  // Entries (row, column, value) by columns, rows ascending, repeats summed.
  static SparseColumns by_columns(int rows, int cols, std::vector<std::tuple<int, int, double>>& entries) {
    // Sorts the caller's list in place by column, then row, which brings repeats next to each
    // other for the merge below.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return std::tie(std::get<1>(a), std::get<0>(a)) < std::tie(std::get<1>(b), std::get<0>(b));
    });
    SparseColumns m;
    m.rows = rows;
    m.cols = cols;
    m.start.assign(cols + 1, 0);
    int last_row = -1, last_col = -1;
    for (const auto& [r, c, v] : entries) {
      if (r == last_row && c == last_col) {
        m.value.back() += v;
        continue;
      }
      m.index.push_back(r);
      m.value.push_back(v);
      // Counts go one place ahead, so the running sum at the end turns them into column starts.
      ++m.start[c + 1];
      last_row = r;
      last_col = c;
    }
    for (int c = 0; c < cols; ++c) m.start[c + 1] += m.start[c];
    return m;
  }

  const ModelData& d_;
  ModelForm& f_;
  RowGroup zero_, nonneg_, cones_;
};

}  // namespace

// `unit` needs at least one entry per model column; further ones are ignored. The form is reset
// first, and on false it is left partly filled, without assembled matrices.
bool state_model_form(const ModelData& d, const convex::ConvexParts& parts, const std::vector<double>& fixed,
                      const std::vector<double>& unit, double objective_unit, ModelForm& form) {
  form = ModelForm();
  form.unit.assign(unit.begin(), unit.begin() + d.vars.size());
  form.objective_unit = objective_unit;
  Statement s(d, form);
  s.bounds(fixed);
  s.rows();
  for (int r = 0; r < static_cast<int>(parts.rows.size()); ++r) {
    if (r == parts.objective_row) s.skip();
    else if (!s.part(parts.rows[r])) return false;
  }
  s.objective();
  s.assemble();
  return true;
}

std::vector<double> model_point(const ModelForm& form, const std::vector<double>& x) {
  std::vector<double> point(form.unit.size());
  for (size_t j = 0; j < point.size(); ++j) point[j] = form.unit[j] * x[j];
  return point;
}

void model_duals(const ModelData& d, const convex::ConvexParts& parts, const ModelForm& form,
                 const std::vector<double>& s, const std::vector<double>& z, std::vector<double>& row_duals,
                 std::vector<double>& qconstr_duals, std::vector<double>& reduced_costs) {
  // The program's objective falls by z_i per unit of b_i; the model's is
  // the program's over sense times its unit.
  double rate = d.sense / form.objective_unit;
  // A side without a row (-1) has a multiplier of 0.
  auto at = [&](int i) { return i >= 0 ? z[i] : 0.0; };
  row_duals.assign(d.rows.size(), 0.0);
  // A lower side enters b negated, so raising it tightens the program and its multiplier counts
  // positive, the others negative. With sense 1 and objective unit 2, z = 3 on the lower side
  // gives 1.5.
  for (int i = 0; i < d.rows.size(); ++i)
    row_duals[i] = rate * (at(form.row_down[i]) - at(form.row_up[i]) - at(form.row_zero[i]));
  reduced_costs.assign(d.vars.size(), 0.0);
  // Divided by the unit because moving a bound by 1 moves its b by 1 / unit.
  for (int j = 0; j < d.vars.size(); ++j)
    reduced_costs[j] = rate * (at(form.col_down[j]) - at(form.col_up[j]) - at(form.col_zero[j])) / form.unit[j];
  // The parts begin with the quadratic constraints, in their order. Each
  // cone's multiplier mu of its constraint g(x) <= 0 (the program's
  // objective falls by mu per unit of the side): z = 2 mu (s_0, -s_1..) of
  // |s_1..|^2 - s_0^2 = 2 g (a quadratic or rotated cone) or g (a cone).
  qconstr_duals.assign(d.qconstrs.size(), 0.0);
  // A quadratic constraint beyond the parts keeps the dual 0.
  for (int i = 0; i < d.qconstrs.size() && i < static_cast<int>(parts.rows.size()); ++i) {
    int first = form.part_first[i];
    double mu = 0.0;
    switch (form.part_form[i]) {
      case PartForm::Zero:
      case PartForm::Nonneg: mu = z[first]; break;
      // s_0 - s_1 is (a + c) - (a - c) = 2c whatever x is, so no slack is needed: c = 2 and z =
      // (3, 1) give mu = 1.
      case PartForm::Quadratic: mu = (z[first] + z[first + 1]) / (2.0 * form.part_c[i]); break;
      case PartForm::Cone:
        // At the cone's tip the head is 0 and the ratio undefined; mu then stays 0.
        if (s[first] > 0.0) mu = z[first] / (2.0 * s[first]);
        break;
      case PartForm::Rotated:
        if (s[first] > 0.0) mu = z[first] / s[first];
        break;
      case PartForm::None: break;
    }
    qconstr_duals[i] = -rate * parts.rows[i].sign * mu;
  }
}

}  // namespace pelmora::conic
