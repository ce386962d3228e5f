// The LP writer (docs/file-formats.md): the LP format that solvers share,
// with sections of our own for what it cannot say. Tokens are separated by
// blanks, section keywords stand in column 1 and every other line is
// indented; a statement too long for a line goes on over the next lines.
#include <cmath>

#include "files/lp_layout.h"
#include "files/model_files.h"
#include "files/quadratic_terms.h"
#include "files/section_syntax.h"
#include "files/text_format.h"

namespace pelmora::files {
namespace {

// A soft limit. piece() breaks lines only between pieces, so a piece longer than this still goes
// out whole on one line.
constexpr size_t kLineWidth = 100;

const char* sense_word(char s) { return s == '<' ? "<=" : s == '>' ? ">=" : "="; }

// "+ 3 x", "- y": the coefficient 1 is left out.
void append_term(std::string& out, double coef, const std::string& name) {
  // The sign is a token of its own and the number after it is the absolute value: -3 gives "- 3
  // x". The first term gets its "+" as well; the reader ends an expression at a later term that
  // has no sign.
  out += coef < 0 ? "- " : "+ ";
  if (std::fabs(coef) != 1.0) {
    append_number(out, std::fabs(coef));
    out += ' ';
  }
  out += name;
}

// Collects output in text_ and hands it to out_ in blocks. A statement that may wrap is built by
// begin_statement(), any number of piece() calls and end_statement(), in that order. line_start_
// is an index into text_, so the buffer may be flushed only between statements. The model, the
// names and the output file are held by reference and must outlive the writer.
class LpWriter {
 public:
  LpWriter(const Model& m, const WrittenNames& names, OutputFile& out)
      : m_(m), d_(m.data()), names_(names), out_(out), indicators_in_constraints_(indicators_come_first(d_.gen)) {}
  void write();

 private:
  // Statements that may run over several lines are built piece by piece.
  void begin_statement(const std::string* label);
  void piece(std::string_view text);
  void end_statement();
  void term(double coef, const std::string& name) {
    // scratch_ is shared by the helpers that build pieces, so `name` must not refer to it: it is
    // cleared before the name is appended.
    scratch_.clear();
    append_term(scratch_, coef, name);
    piece(scratch_);
  }
  void number_piece(double value) {
    scratch_.clear();
    append_number(scratch_, value);
    piece(scratch_);
  }
  void quadratic_part(const int* row, const int* col, const double* val, size_t n, double factor);
  void linear_terms(const Offsets& off, const std::vector<int>& col, const std::vector<double>& val, size_t list) {
    for (size_t e = off.begin(list); e < off.end(list); ++e) term(val[e], names_.vars[col[e]]);
  }
  void indicator(int k);
  void section(const char* keyword) {
    text_ += keyword;
    text_ += '\n';
  }
  void flush_text() {
    out_.write(text_);
    text_.clear();
  }
  // A single objective whose only setting is an LP name is written as the objective's label.
  bool objective_name_as_label() const {
    // objective() and extension_sections() both ask this, so that a name written as the label is
    // not repeated under OBJECTIVES. objectives[0] is read before the size is checked, so the list
    // must have at least one entry.
    const ObjectiveSettings& s = d_.objectives[0];
    ObjectiveSettings defaults;
    return d_.objectives.size() == 1 && s.priority == defaults.priority && s.weight == defaults.weight &&
           s.abstol == defaults.abstol && s.reltol == defaults.reltol && lp_can_hold(s.name);
  }

  void objective();
  void constraints();
  void bounds();
  void type_lists();
  void sos();
  void general_constraints();
  void extension_sections();

  const Model& m_;
  // Members are initialized in the order they are declared: d_ has to stay above
  // indicators_in_constraints_, which is computed from d_.gen.
  const ModelData& d_;
  const WrittenNames& names_;
  OutputFile& out_;
  bool indicators_in_constraints_;
  std::string text_;
  std::string scratch_;
  // Index in text_ of the first character of the current output line, its indentation included.
  // Meaningless after a flush until the next begin_statement().
  size_t line_start_ = 0;
  QuadraticTerms quad_;
};

void LpWriter::begin_statement(const std::string* label) {
  text_ += ' ';
  line_start_ = text_.size() - 1;
  if (label) {
    text_ += *label;
    text_ += ':';
  }
}

void LpWriter::piece(std::string_view text) {
  // With 95 characters on the line, a piece of 4 still fits (95 + 1 + 4 = 100) and a piece of 5
  // starts a new line. A line of at most 8 characters is never broken, so an overlong piece does
  // not leave a nearly empty line behind, nor cause a second break right after the first.
  if (text_.size() - line_start_ + 1 + text.size() > kLineWidth && text_.size() - line_start_ > 8) {
    text_ += "\n  ";
    // The new line starts at the first of the two blanks just added, not at the line break. The
    // piece follows these blanks directly, without a separator.
    line_start_ = text_.size() - 2;
  } else if (text_.size() > line_start_ + 1) {
    text_ += ' ';
  }
  text_ += text;
}

void LpWriter::end_statement() {
  if (text_.size() == line_start_ + 1) {  // nothing but the indentation
    // An unlabelled statement without pieces, such as an objective with no terms, leaves no line
    // at all. One with a label is kept, since the label makes it longer than the indentation.
    text_.resize(line_start_);
    return;
  }
  text_ += '\n';
  // Flushing is possible here because the statement is complete and line_start_ is set anew by the
  // next one.
  if (text_.size() > (1 << 16)) flush_text();
}

// "+ [ 2 x ^ 2 + 3 x * y ]": each product once, its coefficient times factor.
void LpWriter::quadratic_part(const int* row, const int* col, const double* val, size_t n, double factor) {
  join_mirrors(row, col, val, n, quad_);
  // The brackets are written even when there are no products: they are what makes the reader keep
  // a row as a quadratic constraint instead of a linear one.
  piece("+ [");
  for (size_t k = 0; k < quad_.size(); ++k) {
    scratch_.clear();
    append_term(scratch_, factor * quad_.val[k], names_.vars[quad_.row[k]]);
    if (quad_.row[k] == quad_.col[k]) {
      scratch_ += " ^ 2";
    } else {
      scratch_ += " * ";
      scratch_ += names_.vars[quad_.col[k]];
    }
    piece(scratch_);
  }
  piece("]");
}

void LpWriter::objective() {
  section(d_.sense < 0 ? "Maximize" : "Minimize");
  begin_statement(objective_name_as_label() ? &d_.objectives[0].name : nullptr);
  // A variable that appears nowhere else, or too late, is listed with 0 so
  // that the variables come into being in their order.
  bool every = !lp::keeps_variable_order(d_, indicators_in_constraints_);
  for (int j = 0; j < d_.vars.size(); ++j)
    if (every || d_.vars.obj[j] != 0.0) term(d_.vars.obj[j], names_.vars[j]);
  if (!d_.qobj_val.empty()) {
    // The quadratic objective is written as [ 2Q ] / 2.
    quadratic_part(d_.qobj_row.data(), d_.qobj_col.data(), d_.qobj_val.data(), d_.qobj_val.size(), 2.0);
    // The reader divides every product in the brackets by this 2. A coefficient of 1 for x squared
    // is written as "+ [ + 2 x ^ 2 ] / 2" and comes back as 2 / 2 = 1.
    piece("/ 2");
  }
  if (d_.obj_constant != 0.0) {
    scratch_ = d_.obj_constant < 0 ? "- " : "+ ";
    append_number(scratch_, std::fabs(d_.obj_constant));
    piece(scratch_);
  }
  end_statement();
}

void LpWriter::indicator(int k) {
  const GeneralConstraints& g = d_.gen;
  piece(names_.vars[g.var1[k]]);
  piece(g.ival[k] ? "= 1 ->" : "= 0 ->");
  linear_terms(g.entries, g.col, g.coef, k);
  piece(sense_word(g.sense[k]));
  number_piece(g.dval[k]);
}

void LpWriter::constraints() {
  section("Subject To");
  const Rows& r = d_.rows;
  for (int i = 0; i < r.size(); ++i) {
    const std::string& range = names_.range_vars[i];
    if (!range.empty()) {
      // The announcement has to precede the row. The reader ignores it for a name it already knows
      // as a variable, and without it the row would turn the name into a new column.
      text_ += "\\ Range: ";
      text_ += range;
      text_ += '\n';
    }
    begin_statement(&names_.rows[i]);
    linear_terms(r.offsets, r.col, r.val, i);
    if (range.empty()) {
      piece(sense_word(r.sense[i]));
      number_piece(r.rhs(i));
    } else {
      // A row 2 <= x + y <= 6 becomes "+ x + y - v = 0", with "2 <= v <= 6" under Bounds. The
      // reader adds the right side to the bounds of v, so with 0 they are the limits of the row
      // unchanged. It accepts no coefficient but -1 here.
      term(-1.0, range);
      piece("= 0");
    }
    end_statement();
  }
  const QuadRows& q = d_.qconstrs;
  for (int k = 0; k < q.size(); ++k) {
    begin_statement(&names_.qconstrs[k]);
    linear_terms(q.lin, q.lin_col, q.lin_val, k);
    size_t b = q.quad.begin(k);
    quadratic_part(q.qrow.data() + b, q.qcol.data() + b, q.qval.data() + b, q.quad.size(k), 1.0);
    piece(sense_word(q.sense[k]));
    number_piece(q.rhs[k]);
    end_statement();
  }
  if (indicators_in_constraints_)
    for (int k = 0; k < d_.gen.size(); ++k)
      if (d_.gen.type[k] == PMR_GENCONSTR_INDICATOR) {
        // The reader numbers general constraints as it meets them, so indicators written here come
        // before everything in the General Constraints section. The flag decides whether the
        // model's order allows that.
        begin_statement(&names_.gens[k]);
        indicator(k);
        end_statement();
      }
  flush_text();
}

void LpWriter::bounds() {
  bool any = false;
  // "lo <= x <= hi", or one side where the other is the default; a negative
  // upper bound always with its lower bound.
  auto bound = [&](const std::string& name, double lb, double ub, char type) {
    // The heading waits for the first line that needs it. The loop over range rows below shares
    // `any`, so the heading appears once at most.
    if (!any) section("Bounds");
    any = true;
    begin_statement(nullptr);
    bool binary = type == 'B';  // with both sides: one alone would keep the other's default
    // The first case that fits wins: [3, 3] gives "x = 3", [0, 4] gives "x <= 4", [2, infinity]
    // gives "x >= 2" and [-1, 5] gives "-1 <= x <= 5". Bounds [0, -1] fail the test for a lone
    // upper bound and are written with both sides.
    if (lb <= -PMR_INFINITY && ub >= PMR_INFINITY) {
      piece(name);
      piece("free");
    } else if (lb == ub) {
      piece(name);
      piece("=");
      number_piece(lb);
    } else if (lb == 0.0 && ub >= 0.0 && !binary) {
      piece(name);
      piece("<=");
      number_piece(ub);
    } else if (ub >= PMR_INFINITY && !binary) {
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
  };
  const Columns& v = d_.vars;
  for (int j = 0; j < v.size(); ++j) {
    // A variable without a line gets the reader's defaults: 0 to infinity, or 0 to 1 for a binary.
    if (lp::has_bounds_line(v.type[j], v.lb[j], v.ub[j])) bound(names_.vars[j], v.lb[j], v.ub[j], v.type[j]);
  }
  const Rows& r = d_.rows;
  for (int i = 0; i < r.size(); ++i)
    if (!names_.range_vars[i].empty()) {
      // Both sides, whatever they are: the defaults of a variable are not the row's.
      if (!any) section("Bounds");
      any = true;
      begin_statement(nullptr);
      number_piece(r.lo[i]);
      piece("<=");
      piece(names_.range_vars[i]);
      piece("<=");
      number_piece(r.hi[i]);
      end_statement();
    }
  flush_text();
}

void LpWriter::type_lists() {
  for (const lp::TypeList& list : lp::kTypeLists) {
    bool any = false;
    for (int j = 0; j < d_.vars.size(); ++j) {
      if (!lp::in_type_list(list, d_.vars.type[j])) continue;
      if (!any) {
        // Opened at the first match, so a list without variables writes no heading. The heading
        // must come before begin_statement(), which records where the line starts.
        section(list.keyword);
        begin_statement(nullptr);
      }
      any = true;
      piece(names_.vars[j]);
    }
    if (any) end_statement();
  }
  flush_text();
}

void LpWriter::sos() {
  const SosSets& s = d_.sos;
  if (s.size() > 0) section("SOS");
  for (int k = 0; k < s.size(); ++k) {
    // The label only separates the sets; the reader drops it.
    std::string label = cat("s", k);
    begin_statement(&label);
    piece(s.type[k] == 1 ? "S1::" : "S2::");
    for (size_t e = s.members.begin(k); e < s.members.end(k); ++e) {
      // Name, colon and weight form one piece. The reader takes members as long as a word is
      // followed by ":" and a number, so the label of the next set, followed by S1 or S2, ends
      // this one.
      scratch_ = names_.vars[s.col[e]];
      scratch_ += ':';
      append_number(scratch_, s.weight[e]);
      piece(scratch_);
    }
    end_statement();
  }
  flush_text();
}

void LpWriter::general_constraints() {
  const GeneralConstraints& g = d_.gen;
  bool any = false;
  for (int k = 0; k < g.size(); ++k) {
    bool indicator = g.type[k] == PMR_GENCONSTR_INDICATOR;
    if (indicator && indicators_in_constraints_) continue;
    if (!any) section("General Constraints");
    any = true;
    // One statement a line: the line ends it.
    text_ += ' ';
    text_ += names_.gens[k];
    text_ += ": ";
    if (!indicator) {
      append_general_constraint(text_, m_, k, names_, true);
    } else {
      // The same statement as indicator() writes, but appended directly: piece() could break the
      // line, and in this section the reader takes each line as a whole statement.
      text_ += names_.vars[g.var1[k]];
      text_ += g.ival[k] ? " = 1 ->" : " = 0 ->";
      for (size_t e = g.entries.begin(k); e < g.entries.end(k); ++e) {
        text_ += ' ';
        append_term(text_, g.coef[e], names_.vars[g.col[e]]);
      }
      text_ += ' ';
      text_ += sense_word(g.sense[k]);
      text_ += ' ';
      append_number(text_, g.dval[k]);
    }
    text_ += '\n';
    if (text_.size() > (1 << 16)) flush_text();
  }
  flush_text();
}

// Sections of our own: piecewise-linear objectives, the objectives of a
// multi-objective model and scenarios.
void LpWriter::extension_sections() {
  const PiecewiseObjectives& p = d_.pwl;
  if (p.count > 0) section("PIECEWISE OBJECTIVES");
  for (size_t j = 0; p.count > 0 && j < p.list_of_var.size(); ++j)
    if (p.list_of_var[j] >= 0) {
      text_ += ' ';
      append_pwl_objective(text_, d_, static_cast<int>(j), names_);
      text_ += '\n';
    }
  if (has_objective_settings(d_) && !objective_name_as_label()) {
    section("OBJECTIVES");
    for (size_t k = 0; k < d_.objectives.size(); ++k) {
      append_objective_header(text_, d_, static_cast<int>(k), k > 0);
      // The terms of objective 0 are already in the Minimize or Maximize section. objn_coef[k - 1]
      // belongs to objective k, and the list may be shorter than the objectives; those beyond its
      // end get a header only.
      if (k == 0 || k > d_.objn_coef.size()) continue;
      const std::vector<double>& coef = d_.objn_coef[k - 1];
      // These terms may wrap, unlike the other statements of these sections: the reader gathers
      // lines until the next OBJECTIVE line.
      begin_statement(nullptr);
      // A coefficient list may end before the last variable; what it lacks counts as 0.
      for (size_t j = 0; j < coef.size() && j < names_.vars.size(); ++j)
        if (coef[j] != 0.0) term(coef[j], names_.vars[j]);
      end_statement();
    }
  }
  if (!d_.scenarios.empty()) {
    section("SCENARIOS");
    append_scenarios(text_, d_, names_);
  }
  flush_text();
}

void LpWriter::write() {
  if (!d_.name.empty()) {
    text_ += "\\ Model: ";
    text_ += d_.name;
    text_ += '\n';
  }
  // The objective comes first because it can fix the order of the variables, which the reader
  // creates at first sight. Scenarios come after the constraints because the reader looks up their
  // rows by name and rejects unknown ones.
  objective();
  constraints();
  bounds();
  type_lists();
  sos();
  general_constraints();
  extension_sections();
  // Required even for an empty model: the reader treats a file without it as cut short and refuses
  // it.
  text_ += "End\n";
  flush_text();
}

}  // namespace

void write_lp(const Model& model, const WrittenNames& names, OutputFile& out) { LpWriter(model, names, out).write(); }

}  // namespace pelmora::files
