// The MPS writer: free MPS with our sections for what standard MPS cannot say
// (docs/file-formats.md). Every number is written so that it reads back as
// the same double, ranges included.
#include <cmath>

#include "files/model_files.h"
#include "files/quadratic_terms.h"
#include "files/section_syntax.h"
#include "files/text_format.h"

namespace pelmora::files {
namespace {

// How a range row [lo, hi] is written: a row type, a right-hand side and a
// RANGES value that the reader's arithmetic turns back into lo and hi.
struct RangeRow {
  char type;
  double rhs, range;
};

// A RANGES value r >= 0 with from - r == target (down) or from + r == target
// (up), searched within a few units in the last place of the plain difference.
bool exact_range(double from, double target, bool down, double& r) {
  double r0 = down ? from - target : target - from;
  double c = r0;
  for (int k = 0; k < 4; ++k) c = std::nextafter(c, -INFINITY);
  for (int k = 0; k <= 8; ++k, c = std::nextafter(c, INFINITY))
    if (c >= 0 && (down ? from - c : from + c) == target) {
      r = c;
      return true;
    }
  r = r0;
  return false;
}

RangeRow range_row(double lo, double hi) {
  if (hi >= PMR_INFINITY) {
    if (lo <= -PMR_INFINITY) return {'L', PMR_INFINITY, PMR_INFINITY};
    return {'E', lo, PMR_INFINITY};
  }
  if (lo <= -PMR_INFINITY) return {'L', hi, PMR_INFINITY};
  double r;
  if (exact_range(hi, lo, true, r)) return {'L', hi, r};
  double e;
  if (exact_range(lo, hi, false, e)) return {'E', lo, e};
  return {'L', hi, r};
}

bool is_range(const Rows& rows, int i) {
  return rows.sense[i] == '<' && !(std::isinf(rows.lo[i]) && rows.lo[i] < 0);
}

char row_type(char sense) { return sense == '<' ? 'L' : sense == '>' ? 'G' : 'E'; }

bool is_integral(char type) { return type == 'I' || type == 'B' || type == 'N'; }

class MpsWriter {
 public:
  MpsWriter(const Model& m, const WrittenNames& names, OutputFile& out)
      : m_(m), d_(m.data()), names_(names), out_(out), objective_(names.objective_row) {}
  void write();

 private:
  void line(std::initializer_list<std::string_view> fields, double value);
  void rows_section();
  void columns_section();
  void rhs_and_ranges();
  void bounds_section();
  void quadratic_sections();
  void extension_sections();
  void flush_text() {
    out_.write(text_);
    text_.clear();
  }

  const Model& m_;
  const ModelData& d_;
  const WrittenNames& names_;
  OutputFile& out_;
  std::string objective_;
  std::string text_;
  // The rows of the ROWS section after the linear rows: quadratic rows, then indicators.
  std::vector<int> indicators_;
};

// "    f1  f2  value"
void MpsWriter::line(std::initializer_list<std::string_view> fields, double value) {
  text_ += "   ";
  for (std::string_view f : fields) {
    text_ += ' ';
    text_ += f;
  }
  text_ += ' ';
  append_number(text_, value);
  text_ += '\n';
  if (text_.size() > (1 << 16)) flush_text();
}

void MpsWriter::rows_section() {
  text_ += "ROWS\n N  ";
  text_ += objective_;
  text_ += '\n';
  auto row = [&](char type, const std::string& name) {
    text_ += ' ';
    text_ += type;
    text_ += "  ";
    text_ += name;
    text_ += '\n';
  };
  const Rows& r = d_.rows;
  for (int i = 0; i < r.size(); ++i) row(is_range(r, i) ? range_row(r.lo[i], r.hi[i]).type : row_type(r.sense[i]),
                                         names_.rows[i]);
  for (int k = 0; k < d_.qconstrs.size(); ++k) row(row_type(d_.qconstrs.sense[k]), names_.qconstrs[k]);
  for (int g = 0; g < d_.gen.size(); ++g)
    if (d_.gen.type[g] == PMR_GENCONSTR_INDICATOR) {
      indicators_.push_back(g);
      row(row_type(d_.gen.sense[g]), names_.gens[g]);
    }
  flush_text();
}

void MpsWriter::columns_section() {
  // Column-wise entries of every row kind, ordered by the ROWS section.
  int n = d_.vars.size();
  std::vector<size_t> start(n + 1, 0);
  auto count = [&](const std::vector<int>& cols) {
    for (int j : cols) ++start[j + 1];
  };
  const GeneralConstraints& g = d_.gen;
  count(d_.rows.col);
  count(d_.qconstrs.lin_col);
  for (int k : indicators_)
    for (size_t e = g.entries.begin(k); e < g.entries.end(k); ++e) ++start[g.col[e] + 1];
  for (int j = 0; j < n; ++j) start[j + 1] += start[j];
  std::vector<const std::string*> row_of(start[n]);
  std::vector<double> value_of(start[n]);
  std::vector<size_t> fill(start.begin(), start.end() - 1);
  auto place = [&](const Offsets& off, const std::vector<int>& cols, const std::vector<double>& vals, size_t list,
                   const std::string& name) {
    for (size_t e = off.begin(list); e < off.end(list); ++e) {
      size_t at = fill[cols[e]]++;
      row_of[at] = &name;
      value_of[at] = vals[e];
    }
  };
  for (int i = 0; i < d_.rows.size(); ++i) place(d_.rows.offsets, d_.rows.col, d_.rows.val, i, names_.rows[i]);
  for (int k = 0; k < d_.qconstrs.size(); ++k)
    place(d_.qconstrs.lin, d_.qconstrs.lin_col, d_.qconstrs.lin_val, k, names_.qconstrs[k]);
  for (int k : indicators_) place(g.entries, g.col, g.coef, k, names_.gens[k]);

  text_ += "COLUMNS\n";
  bool integral = false;
  for (int j = 0; j < n; ++j) {
    if (is_integral(d_.vars.type[j]) != integral) {
      integral = !integral;
      text_ += integral ? "    MARKER  'MARKER'  'INTORG'\n" : "    MARKER  'MARKER'  'INTEND'\n";
    }
    const std::string& name = names_.vars[j];
    double obj = d_.vars.obj[j];
    // A column with no entry at all still appears, with a zero objective coefficient.
    if (obj != 0.0 || start[j] == start[j + 1]) line({name, objective_}, obj);
    for (size_t e = start[j]; e < start[j + 1]; ++e) line({name, *row_of[e]}, value_of[e]);
  }
  if (integral) text_ += "    MARKER  'MARKER'  'INTEND'\n";
  flush_text();
}

void MpsWriter::rhs_and_ranges() {
  text_ += "RHS\n";
  if (d_.obj_constant != 0.0) line({"RHS", objective_}, -d_.obj_constant);
  const Rows& r = d_.rows;
  for (int i = 0; i < r.size(); ++i) {
    double rhs = is_range(r, i) ? range_row(r.lo[i], r.hi[i]).rhs : r.rhs(i);
    if (rhs != 0.0) line({"RHS", names_.rows[i]}, rhs);
  }
  for (int k = 0; k < d_.qconstrs.size(); ++k)
    if (d_.qconstrs.rhs[k] != 0.0) line({"RHS", names_.qconstrs[k]}, d_.qconstrs.rhs[k]);
  for (int k : indicators_)
    if (d_.gen.dval[k] != 0.0) line({"RHS", names_.gens[k]}, d_.gen.dval[k]);
  bool ranges = false;
  for (int i = 0; i < r.size(); ++i) {
    if (!is_range(r, i)) continue;
    if (!ranges) text_ += "RANGES\n";
    ranges = true;
    line({"RNG", names_.rows[i]}, range_row(r.lo[i], r.hi[i]).range);
  }
  flush_text();
}

void MpsWriter::bounds_section() {
  text_ += "BOUNDS\n";
  const Columns& v = d_.vars;
  // " UP BND x 4"; types without a value leave it out.
  auto bound = [&](const char* type, int j, const double* value = nullptr) {
    text_ += ' ';
    text_ += type;
    text_ += " BND ";
    text_ += names_.vars[j];
    if (value) {
      text_ += ' ';
      append_number(text_, *value);
    }
    text_ += '\n';
  };
  for (int j = 0; j < v.size(); ++j) {
    double lb = v.lb[j], ub = v.ub[j];
    char type = v.type[j];
    if (type == 'B') {
      // BV makes the column binary with bounds [0, 1]; bounds the store holds
      // beyond these follow it, so that the column reads back as it is.
      bound("BV", j);
      if (lb == 0.0 && ub == 1.0) continue;
      if (lb == ub) {
        bound("FX", j, &lb);
        continue;
      }
      if (ub >= PMR_INFINITY) bound("PL", j);
      else if (ub != 1.0) bound("UP", j, &ub);
      if (lb <= -PMR_INFINITY) bound("MI", j);
      else if (lb != 0.0) bound("LO", j, &lb);
      continue;
    }
    if (type == 'S' || type == 'N') {
      if (lb <= -PMR_INFINITY) bound("MI", j);
      else if (lb != 0.0) bound("LO", j, &lb);
      bound(type == 'N' ? "SI" : "SC", j, &ub);
      continue;
    }
    if (lb == ub) {
      bound("FX", j, &lb);
      continue;
    }
    if (lb <= -PMR_INFINITY && ub >= PMR_INFINITY) {
      bound("FR", j);
      continue;
    }
    if (ub < PMR_INFINITY) bound("UP", j, &ub);
    else if (type == 'I') bound("PL", j);  // some readers give integer columns without bounds [0, 1]
    // The lower bound after a negative upper bound, which some readers take to free it.
    if (lb <= -PMR_INFINITY) bound("MI", j);
    else if (lb != 0.0 || ub < 0.0) bound("LO", j, &lb);
  }
  flush_text();
}

void MpsWriter::quadratic_sections() {
  QuadraticTerms q;
  if (!d_.qobj_val.empty()) {
    // One triangle of Q in 1/2 x'Qx: a term a*x*x is the entry 2a, a*x*y the entry a.
    join_mirrors(d_.qobj_row.data(), d_.qobj_col.data(), d_.qobj_val.data(), d_.qobj_val.size(), q);
    text_ += "QUADOBJ\n";
    for (size_t k = 0; k < q.size(); ++k)
      line({names_.vars[q.row[k]], names_.vars[q.col[k]]}, q.row[k] == q.col[k] ? 2.0 * q.val[k] : q.val[k]);
  }
  const QuadRows& qc = d_.qconstrs;
  for (int k = 0; k < qc.size(); ++k) {
    // All of Q in x'Qx: a term a*x*y is the two entries a/2.
    text_ += "QCMATRIX   ";
    text_ += names_.qconstrs[k];
    text_ += '\n';
    size_t b = qc.quad.begin(k);
    join_mirrors(qc.qrow.data() + b, qc.qcol.data() + b, qc.qval.data() + b, qc.quad.size(k), q);
    for (size_t e = 0; e < q.size(); ++e) {
      const std::string &x = names_.vars[q.row[e]], &y = names_.vars[q.col[e]];
      if (q.row[e] == q.col[e]) {
        line({x, x}, q.val[e]);
      } else {
        line({x, y}, q.val[e] / 2);
        line({y, x}, q.val[e] / 2);
      }
    }
  }
  flush_text();
}

void MpsWriter::extension_sections() {
  const PiecewiseObjectives& p = d_.pwl;
  if (p.count > 0) {
    text_ += "PWLOBJ\n";
    for (size_t j = 0; j < p.list_of_var.size(); ++j)
      if (p.list_of_var[j] >= 0) {
        text_ += ' ';
        append_pwl_objective(text_, d_, static_cast<int>(j), names_);
        text_ += '\n';
      }
  }
  if (has_objective_settings(d_)) {
    text_ += "MULTIOBJ\n";
    for (size_t k = 0; k < d_.objectives.size(); ++k) {
      append_objective_header(text_, d_, static_cast<int>(k), k > 0);
      if (k == 0 || k > d_.objn_coef.size()) continue;
      const std::vector<double>& coef = d_.objn_coef[k - 1];
      for (size_t j = 0; j < coef.size() && j < names_.vars.size(); ++j)
        if (coef[j] != 0.0) line({names_.vars[j]}, coef[j]);
    }
  }
  const SosSets& s = d_.sos;
  if (s.size() > 0) {
    text_ += "SOS\n";
    for (int k = 0; k < s.size(); ++k) {
      text_ += s.type[k] == 1 ? " S1 SOS s" : " S2 SOS s";
      text_ += std::to_string(k);
      text_ += '\n';
      for (size_t e = s.members.begin(k); e < s.members.end(k); ++e) line({names_.vars[s.col[e]]}, s.weight[e]);
    }
  }
  // Indicators in the INDICATORS section, the other kinds in ours; all in
  // ours when an indicator follows another kind, to keep their order.
  const GeneralConstraints& g = d_.gen;
  bool separate = indicators_come_first(g);
  for (int pass = separate ? 0 : 1; pass < 2; ++pass) {
    bool any = false;
    for (int k = 0; k < g.size(); ++k) {
      bool indicator = g.type[k] == PMR_GENCONSTR_INDICATOR;
      if (separate && indicator != (pass == 0)) continue;
      if (!any) text_ += pass == 0 ? "INDICATORS\n" : "GENCONS\n";
      any = true;
      if (indicator) {
        text_ += " IF ";
        text_ += names_.gens[k];
        text_ += ' ';
        text_ += names_.vars[g.var1[k]];
        text_ += g.ival[k] ? " 1\n" : " 0\n";
        continue;
      }
      text_ += ' ';
      text_ += names_.gens[k];
      text_ += ": ";
      append_general_constraint(text_, m_, k, names_, false);
      text_ += '\n';
    }
  }
  if (!d_.scenarios.empty()) {
    text_ += "SCENARIOS\n";
    append_scenarios(text_, d_, names_);
  }
  flush_text();
}

void MpsWriter::write() {
  text_ += d_.name.empty() ? "NAME\n" : "NAME          " + d_.name + "\n";
  if (d_.sense < 0) text_ += "OBJSENSE\n    MAX\n";
  rows_section();
  columns_section();
  rhs_and_ranges();
  bounds_section();
  quadratic_sections();
  extension_sections();
  out_.write("ENDATA\n");
}

}  // namespace

void write_mps(const Model& model, const WrittenNames& names, OutputFile& out) { MpsWriter(model, names, out).write(); }

}  // namespace pelmora::files
