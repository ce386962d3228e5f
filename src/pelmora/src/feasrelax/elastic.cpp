#include "feasrelax/elastic.h"

#include <cmath>
#include <string>

#include "core/errors.h"
#include "derived/derived.h"
#include "feasrelax/violation_caps.h"

namespace pelmora::feasrelax {
namespace {

bool relaxable(const double* penalties, int k) { return penalties && penalties[k] < PMR_INFINITY; }
bool finite(double v) { return v > -PMR_INFINITY && v < PMR_INFINITY; }

std::string name_or(const std::string& name, const char* prefix, int index) {
  return name.empty() ? cat(prefix, index) : name;
}

// The new columns and rows, appended to the model in one step at the end.
class ElasticParts {
 public:
  explicit ElasticParts(ModelData& d) : d_(d), first_col_(d.vars.size()) {}

  // A new nonnegative continuous column; its index.
  int column(std::string name, char type = 'C', double ub = PMR_INFINITY) {
    cols_.obj.push_back(0.0);
    cols_.lb.push_back(0.0);
    cols_.ub.push_back(ub);
    cols_.type.push_back(type);
    cols_.name.push_back(std::move(name));
    return first_col_ + cols_.size() - 1;
  }

  // A new row  c1 x1 + c2 x2  (sense)  rhs; its index.
  int row(int x1, double c1, int x2, double c2, char sense, double rhs, std::string name) {
    rows_.col.insert(rows_.col.end(), {x1, x2});
    rows_.val.insert(rows_.val.end(), {c1, c2});
    rows_.offsets.close_list(rows_.col.size());
    rows_.sense.push_back(sense);
    rows_.lo.push_back(sense == '<' ? -INFINITY : rhs);
    rows_.hi.push_back(sense == '>' ? INFINITY : rhs);
    rows_.name.push_back(std::move(name));
    rows_.slack.push_back(-1);
    return d_.rows.size() + rows_.size() - 1;
  }

  // Appends the columns, then the rows (after the entries `extra` of the
  // existing rows: extra[i] holds (column, coefficient) pairs of row i).
  void commit(const std::vector<std::vector<std::pair<int, double>>>& extra) {
    Rows& r = d_.rows;
    size_t added = 0;  // `extra` is empty or has an entry per existing row
    for (const auto& e : extra) added += e.size();
    if (added > 0) {
      Offsets offsets;
      std::vector<int> col;
      std::vector<double> val;
      col.reserve(r.col.size() + added);
      val.reserve(r.val.size() + added);
      for (int i = 0; i < r.size(); ++i) {
        col.insert(col.end(), r.col.begin() + r.offsets.begin(i), r.col.begin() + r.offsets.end(i));
        val.insert(val.end(), r.val.begin() + r.offsets.begin(i), r.val.begin() + r.offsets.end(i));
        for (const auto& [c, v] : extra[i]) {
          col.push_back(c);
          val.push_back(v);
        }
        offsets.close_list(col.size());
      }
      r.offsets = std::move(offsets);
      r.col = std::move(col);
      r.val = std::move(val);
    }
    d_.vars.append(std::move(cols_));
    r.append(std::move(rows_));
  }

 private:
  ModelData& d_;
  int first_col_;
  Columns cols_;
  Rows rows_;
};

// The indicator  z = 0 -> a <= 0.
void add_count_indicator(GeneralConstraints& g, std::string name, int z, int a) {
  g.type.push_back(PMR_GENCONSTR_INDICATOR);
  g.name.push_back(std::move(name));
  g.var1.push_back(z);
  g.var2.push_back(-1);
  g.ival.push_back(0);
  g.sense.push_back('<');
  g.dval.push_back(0.0);
  g.options.emplace_back();
  g.col.push_back(a);
  g.coef.push_back(1.0);
  g.coef2.push_back(0.0);
  g.entries.close_list(g.col.size());
}

void check_penalties(const double* penalties, int count, const char* what) {
  for (int k = 0; penalties && k < count; ++k)
    if (std::isnan(penalties[k]) || penalties[k] < 0)
      fail(PMR_ERROR_INVALID_ARGUMENT, "Invalid ", what, " penalty ", penalties[k], " at index ", k,
           " (penalties must be nonnegative)");
}

}  // namespace

PenaltyExpression add_elastic(ModelData& d, const Penalties& p, Measure measure, double big_m) {
  Columns& v = d.vars;
  Rows& r = d.rows;
  int n = v.size(), m = r.size();
  check_penalties(p.lb, n, "lower bound");
  check_penalties(p.ub, n, "upper bound");
  check_penalties(p.rhs, m, "constraint");

  ElasticParts parts(d);
  PenaltyExpression penalty;
  penalty.squared = measure == Measure::SumOfSquares;
  // The artificial columns, the penalty of each and what each relaxes.
  std::vector<int> artificial;
  std::vector<double> artificial_penalty;
  std::vector<Relaxed> relaxed;
  auto charge = [&](int col, double pen, int row, bool raises) {
    artificial.push_back(col);
    artificial_penalty.push_back(pen);
    relaxed.push_back({col, row, raises});
  };

  // Bounds: the bound moves into a row with its artificial column. A
  // semi-continuous bound also decides whether the variable is switched on,
  // so it stays as it is.
  for (int j = 0; j < n; ++j) {
    if (v.type[j] == 'S' || v.type[j] == 'N') continue;
    std::string name = name_or(v.name[j], "C", j);
    bool lower = relaxable(p.lb, j) && finite(v.lb[j]), upper = relaxable(p.ub, j) && finite(v.ub[j]);
    if ((lower || upper) && v.type[j] == 'B') {  // its bounds no longer say 0 or 1
      v.type[j] = 'I';
      v.lb[j] = std::max(v.lb[j], 0.0);
      v.ub[j] = std::min(v.ub[j], 1.0);
    }
    if (lower) {
      int a = parts.column("LBRelax_" + name);
      int row = parts.row(j, 1.0, a, 1.0, '>', v.lb[j], "LBRelax_" + name);
      v.lb[j] = -PMR_INFINITY;
      charge(a, p.lb[j], row, true);
    }
    if (upper) {
      int a = parts.column("UBRelax_" + name);
      int row = parts.row(j, 1.0, a, -1.0, '<', v.ub[j], "UBRelax_" + name);
      v.ub[j] = PMR_INFINITY;
      charge(a, p.ub[j], row, false);
    }
  }

  // Rows: +a raises the activity, -a lowers it.
  std::vector<std::vector<std::pair<int, double>>> extra(m);
  for (int i = 0; i < m; ++i) {
    if (!relaxable(p.rhs, i)) continue;
    std::string name = name_or(r.name[i], "R", i);
    bool raise = r.sense[i] == '=' || finite(r.lo[i]);
    bool lower = r.sense[i] == '=' || finite(r.hi[i]);
    if (raise) {
      int a = parts.column("RHSUp_" + name);
      extra[i].emplace_back(a, 1.0);
      charge(a, p.rhs[i], i, true);
    }
    if (lower) {
      int a = parts.column("RHSDown_" + name);
      extra[i].emplace_back(a, -1.0);
      charge(a, p.rhs[i], i, false);
    }
  }

  parts.commit(extra);

  // The measure: each artificial itself, or a binary that counts its use.
  if (measure != Measure::Count) {
    penalty.col = std::move(artificial);
    penalty.coef = std::move(artificial_penalty);
    return penalty;
  }
  // The count is an indicator rather than a big-M row of its own, so that
  // the solve holds it exactly; the artificial column is capped where its
  // violation is bounded, else at big_m.
  std::vector<double> caps = violation_caps(d, relaxed, n, big_m);
  ElasticParts counting(d);
  GeneralConstraints indicators;
  for (size_t k = 0; k < artificial.size(); ++k) {
    int a = artificial[k];
    d.vars.ub[a] = caps[k];
    std::string name = "Count_" + d.vars.name[a];
    int z = counting.column(name, 'B', 1.0);
    add_count_indicator(indicators, name, z, a);
    penalty.col.push_back(z);
    penalty.coef.push_back(artificial_penalty[k]);
  }
  counting.commit({});
  d.gen.append(std::move(indicators));
  return penalty;
}

void minimize_penalty(ModelData& d, const PenaltyExpression& penalty) {
  derived::remove_objectives(d);
  d.sense = 1;
  for (size_t k = 0; k < penalty.col.size(); ++k) {
    int c = penalty.col[k];
    if (penalty.squared) {
      d.qobj_row.push_back(c);
      d.qobj_col.push_back(c);
      d.qobj_val.push_back(penalty.coef[k]);
    } else {
      d.vars.obj[c] += penalty.coef[k];
    }
  }
}

void limit_penalty(ModelData& d, const PenaltyExpression& penalty, double limit) {
  static const char* const kName = "FeasRelaxPenalty";
  if (!penalty.squared) {
    Rows& r = d.rows;
    r.col.insert(r.col.end(), penalty.col.begin(), penalty.col.end());
    r.val.insert(r.val.end(), penalty.coef.begin(), penalty.coef.end());
    r.offsets.close_list(r.col.size());
    r.sense.push_back('<');
    r.lo.push_back(-INFINITY);
    r.hi.push_back(limit);
    r.name.emplace_back(kName);
    r.slack.push_back(-1);
    return;
  }
  QuadRows& q = d.qconstrs;
  q.lin.close_list(q.lin_col.size());
  q.qrow.insert(q.qrow.end(), penalty.col.begin(), penalty.col.end());
  q.qcol.insert(q.qcol.end(), penalty.col.begin(), penalty.col.end());
  q.qval.insert(q.qval.end(), penalty.coef.begin(), penalty.coef.end());
  q.quad.close_list(q.qrow.size());
  q.sense.push_back('<');
  q.rhs.push_back(limit);
  q.name.emplace_back(kName);
}

}  // namespace pelmora::feasrelax
