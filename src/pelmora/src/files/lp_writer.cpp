// The LP writer: our algebraic text format (docs/file-formats.md). Tokens are
// separated by blanks; section keywords stand in column 1 and every other
// line is indented, so that no name can be taken for a keyword.
#include <cmath>

#include "files/model_files.h"
#include "files/section_syntax.h"
#include "files/text_format.h"

namespace pelmora::files {
namespace {

constexpr size_t kLineWidth = 100;

class LpWriter {
 public:
  LpWriter(const Model& m, const WrittenNames& names, OutputFile& out)
      : m_(m), d_(m.data()), names_(names), out_(out) {}
  void write();

 private:
  // Statements that may run over several lines are built piece by piece.
  void begin_statement(const std::string* label);
  void piece(std::string_view text);
  void end_statement();
  void term(double coef, const std::string& name);
  void quadratic_term(double coef, int a, int b);
  void constant(double value);
  void linear_terms(const Offsets& off, const std::vector<int>& col, const std::vector<double>& val, size_t list);
  void number_piece(double value) {
    scratch_.clear();
    append_number(scratch_, value);
    piece(scratch_);
  }
  void section(const char* keyword) {
    text_ += keyword;
    text_ += '\n';
  }
  void flush_text() {
    out_.write(text_);
    text_.clear();
  }

  void variables();
  void objective();
  void constraints();
  void bounds();
  void type_lists();
  void line_sections();
  void objectives();

  const Model& m_;
  const ModelData& d_;
  const WrittenNames& names_;
  OutputFile& out_;
  std::string text_;
  std::string scratch_;
  size_t line_start_ = 0;
};

void LpWriter::begin_statement(const std::string* label) {
  text_ += "   ";
  line_start_ = text_.size() - 3;
  if (label) {
    text_ += *label;
    text_ += ':';
  }
}

void LpWriter::piece(std::string_view text) {
  if (text_.size() - line_start_ + 1 + text.size() > kLineWidth && text_.size() - line_start_ > 8) {
    text_ += "\n     ";
    line_start_ = text_.size() - 5;
  } else {
    text_ += ' ';
  }
  text_ += text;
}

void LpWriter::end_statement() {
  if (text_.size() == line_start_ + 3) {  // nothing but the indentation
    text_.resize(line_start_);
    return;
  }
  text_ += '\n';
  if (text_.size() > (1 << 16)) flush_text();
}

// A name that reads as a number always follows a coefficient, so that it is
// not taken for a constant or a coefficient itself.
bool reads_as_number(const std::string& name) {
  double ignored;
  return parse_number(name, ignored);
}

// "+ 3 x", "- y": the coefficient 1 is left out where it can be.
void append_term(std::string& out, double coef, const std::string& name) {
  out += coef < 0 ? "- " : "+ ";
  if (std::fabs(coef) != 1.0 || reads_as_number(name)) {
    append_number(out, std::fabs(coef));
    out += ' ';
  }
  out += name;
}

void LpWriter::term(double coef, const std::string& name) {
  scratch_.clear();
  append_term(scratch_, coef, name);
  piece(scratch_);
}

void LpWriter::quadratic_term(double coef, int a, int b) {
  scratch_ = coef < 0 ? "- " : "+ ";
  if (std::fabs(coef) != 1.0 || reads_as_number(names_.vars[a])) {
    append_number(scratch_, std::fabs(coef));
    scratch_ += ' ';
  }
  scratch_ += names_.vars[a];
  if (a == b) {
    scratch_ += " ^ 2";
  } else {
    scratch_ += " * ";
    scratch_ += names_.vars[b];
  }
  piece(scratch_);
}

void LpWriter::constant(double value) {
  scratch_ = value < 0 ? "- " : "+ ";
  append_number(scratch_, std::fabs(value));
  piece(scratch_);
}

void LpWriter::linear_terms(const Offsets& off, const std::vector<int>& col, const std::vector<double>& val,
                            size_t list) {
  for (size_t e = off.begin(list); e < off.end(list); ++e) term(val[e], names_.vars[col[e]]);
}

void LpWriter::variables() {
  if (names_.vars.empty()) return;
  section("VARIABLES");
  begin_statement(nullptr);
  for (const std::string& name : names_.vars) piece(name);
  end_statement();
}

void LpWriter::objective() {
  section(d_.sense < 0 ? "MAXIMIZE" : "MINIMIZE");
  begin_statement(nullptr);
  for (int j = 0; j < d_.vars.size(); ++j)
    if (d_.vars.obj[j] != 0.0) term(d_.vars.obj[j], names_.vars[j]);
  for (size_t k = 0; k < d_.qobj_val.size(); ++k) quadratic_term(d_.qobj_val[k], d_.qobj_row[k], d_.qobj_col[k]);
  if (d_.obj_constant != 0.0) constant(d_.obj_constant);
  end_statement();
}

void LpWriter::constraints() {
  static const char* const kSense[] = {"<=", ">=", "="};
  auto sense_word = [](char s) { return kSense[s == '<' ? 0 : s == '>' ? 1 : 2]; };
  const Rows& r = d_.rows;
  if (r.size() > 0) section("SUBJECT TO");
  for (int i = 0; i < r.size(); ++i) {
    begin_statement(&names_.rows[i]);
    bool range = r.sense[i] == '<' && !(std::isinf(r.lo[i]) && r.lo[i] < 0);
    if (range) {
      number_piece(r.lo[i]);
      piece("<=");
    }
    linear_terms(r.offsets, r.col, r.val, i);
    piece(sense_word(r.sense[i]));
    number_piece(r.rhs(i));
    end_statement();
  }
  const QuadRows& q = d_.qconstrs;
  if (q.size() > 0) section("QUADRATIC CONSTRAINTS");
  for (int k = 0; k < q.size(); ++k) {
    begin_statement(&names_.qconstrs[k]);
    linear_terms(q.lin, q.lin_col, q.lin_val, k);
    for (size_t e = q.quad.begin(k); e < q.quad.end(k); ++e) quadratic_term(q.qval[e], q.qrow[e], q.qcol[e]);
    piece(sense_word(q.sense[k]));
    number_piece(q.rhs[k]);
    end_statement();
  }
  flush_text();
}

void LpWriter::bounds() {
  const Columns& v = d_.vars;
  bool any = false;
  for (int j = 0; j < v.size(); ++j) {
    double lb = v.lb[j], ub = v.ub[j];
    // A binary variable's bounds default to [0, 1], every other one's to [0, inf].
    double default_ub = v.type[j] == 'B' ? 1.0 : PMR_INFINITY;
    bool default_upper = v.type[j] == 'B' ? ub == 1.0 : ub >= PMR_INFINITY;
    if (lb == 0.0 && default_upper) continue;
    if (!any) section("BOUNDS");
    any = true;
    const std::string& name = names_.vars[j];
    begin_statement(nullptr);
    if (reads_as_number(name)) {
      // "lo <= 17 <= hi": the only form in which such a name stands in the middle.
      number_piece(lb);
      piece("<=");
      piece(name);
      piece("<=");
      number_piece(ub);
    } else if (lb <= -PMR_INFINITY && ub >= PMR_INFINITY) {
      piece(name);
      piece("free");
    } else if (lb == ub) {
      piece(name);
      piece("=");
      number_piece(lb);
    } else if (lb == 0.0 && default_ub != 1.0) {
      piece(name);
      piece("<=");
      number_piece(ub);
    } else if (ub >= PMR_INFINITY && default_ub != 1.0) {
      piece(name);
      piece(">=");
      number_piece(lb);
    } else {
      number_piece(lb);
      piece("<=");
      piece(name);
      piece("<=");
      number_piece(ub);
    }
    end_statement();
  }
  flush_text();
}

void LpWriter::type_lists() {
  static const std::pair<char, const char*> kLists[] = {
      {'B', "BINARIES"}, {'I', "GENERALS"}, {'S', "SEMI-CONTINUOUS"}, {'N', "SEMI-INTEGERS"}};
  for (const auto& [type, keyword] : kLists) {
    bool any = false;
    for (int j = 0; j < d_.vars.size(); ++j) {
      if (d_.vars.type[j] != type) continue;
      if (!any) {
        section(keyword);
        begin_statement(nullptr);
      }
      any = true;
      piece(names_.vars[j]);
    }
    if (any) end_statement();
  }
  flush_text();
}

void LpWriter::line_sections() {
  const SosSets& s = d_.sos;
  if (s.size() > 0) section("SOS");
  for (int k = 0; k < s.size(); ++k) {
    text_ += "   SOS";
    text_ += std::to_string(k);
    text_ += s.type[k] == 1 ? ": S1 ::" : ": S2 ::";
    for (size_t e = s.members.begin(k); e < s.members.end(k); ++e) {
      text_ += ' ';
      text_ += names_.vars[s.col[e]];
      text_ += ':';
      append_number(text_, s.weight[e]);
    }
    end_statement();
  }
  const GeneralConstraints& g = d_.gen;
  if (g.size() > 0) section("GENERAL CONSTRAINTS");
  for (int k = 0; k < g.size(); ++k) {
    text_ += "   ";
    text_ += names_.gens[k];
    text_ += ": ";
    if (g.type[k] != PMR_GENCONSTR_INDICATOR) {
      append_general_constraint(text_, m_, k, names_);
    } else {
      // One line, so that the statement cannot be taken for the next one.
      text_ += names_.vars[g.var1[k]];
      text_ += g.ival[k] ? " = 1 ->" : " = 0 ->";
      for (size_t e = g.entries.begin(k); e < g.entries.end(k); ++e) {
        text_ += ' ';
        append_term(text_, g.coef[e], names_.vars[g.col[e]]);
      }
      text_ += g.sense[k] == '<' ? " <= " : g.sense[k] == '>' ? " >= " : " = ";
      append_number(text_, g.dval[k]);
    }
    end_statement();
  }
  const PiecewiseObjectives& p = d_.pwl;
  if (p.count > 0) section("PIECEWISE OBJECTIVES");
  for (size_t j = 0; p.count > 0 && j < p.list_of_var.size(); ++j)
    if (p.list_of_var[j] >= 0) {
      text_ += "   ";
      append_pwl_objective(text_, d_, static_cast<int>(j), names_);
      end_statement();
    }
  flush_text();
}

void LpWriter::objectives() {
  if (!has_objective_settings(d_)) return;
  section("OBJECTIVES");
  for (size_t k = 0; k < d_.objectives.size(); ++k) {
    append_objective_header(text_, d_, static_cast<int>(k), k > 0);
    if (k == 0 || k > d_.objn_coef.size()) continue;
    const std::vector<double>& coef = d_.objn_coef[k - 1];
    bool any = false;
    for (size_t j = 0; j < coef.size() && j < names_.vars.size(); ++j) {
      if (coef[j] == 0.0) continue;
      if (!any) begin_statement(nullptr);
      any = true;
      term(coef[j], names_.vars[j]);
    }
    if (any) end_statement();
  }
  flush_text();
}

void LpWriter::write() {
  if (!d_.name.empty()) {
    text_ += "NAME ";
    text_ += d_.name;
    text_ += '\n';
  }
  variables();
  objective();
  constraints();
  bounds();
  type_lists();
  line_sections();
  objectives();
  if (!d_.scenarios.empty()) {
    section("SCENARIOS");
    append_scenarios(text_, d_, names_);
  }
  text_ += "END\n";
  flush_text();
}

}  // namespace

void write_lp(const Model& model, const WrittenNames& names, OutputFile& out) { LpWriter(model, names, out).write(); }

}  // namespace pelmora::files
