// The LP sections of one statement a line: SOS, general constraints (with
// indicators), piecewise-linear objectives, the objectives of a
// multi-objective model and scenarios.
#include "files/lp_reader.h"
#include "files/section_syntax.h"

namespace pelmora::files::lp {

// The terms gathered under the last OBJECTIVE line are its coefficients.
void Reader::finish_objective() {
  if (stream_.empty()) return;
  TokenCursor t(stream_, file_);
  if (objective_k_ == 0) t.error("objective 0 takes its terms from the MINIMIZE or MAXIMIZE section");
  expr_.clear();
  parse_expression(t, expr_, false);
  if (!t.done()) t.error("unexpected '", t.peek().text, "'");
  if (d_.objn_coef.size() < static_cast<size_t>(objective_k_)) d_.objn_coef.resize(objective_k_);
  std::vector<double>& coef = d_.objn_coef[objective_k_ - 1];
  for (size_t k = 0; k < expr_.col.size(); ++k) {
    if (coef.size() <= static_cast<size_t>(expr_.col[k])) coef.resize(expr_.col[k] + 1, 0.0);
    coef[expr_.col[k]] += expr_.val[k];
  }
  d_.objectives[objective_k_].constant += expr_.constant;
}

void Reader::general_constraint(TokenCursor& t) {
  std::string name = label(t);
  if (!(t.peek(1).text == "=" && is_number(t.peek(2).text))) {
    parse_general_constraint(t, std::move(name), [&](const Token& tk) { return var(tk); }, d_.gen);
    return;
  }
  // An indicator: "b = 1 -> expr sense rhs".
  GeneralConstraints& g = d_.gen;
  int binvar = var(t.next());
  t.expect("=");
  int value = t.integer();
  t.expect("->");
  expr_.clear();
  parse_expression(t, expr_, false);
  char s = sense(t);
  double rhs = signed_number(t) - expr_.constant;
  if (!t.done()) t.error("unexpected '", t.peek().text, "'");
  g.col.insert(g.col.end(), expr_.col.begin(), expr_.col.end());
  g.coef.insert(g.coef.end(), expr_.val.begin(), expr_.val.end());
  g.coef2.resize(g.col.size(), 0.0);
  g.entries.close_list(g.col.size());
  g.type.push_back(PMR_GENCONSTR_INDICATOR);
  g.name.push_back(std::move(name));
  g.var1.push_back(binvar);
  g.var2.push_back(-1);
  g.ival.push_back(value);
  g.sense.push_back(s);
  g.dval.push_back(rhs);
  g.options.emplace_back();
}

// "[name:] S1 :: x:1 y:2"
void Reader::sos(TokenCursor& t) {
  label(t);
  std::string_view type = t.word("S1 or S2");
  if (!equal_ignoring_case(type, "S1") && !equal_ignoring_case(type, "S2"))
    syntax_error(file_, t.line(), "expected S1 or S2, found '", type, "'");
  t.expect("::");
  SosSets& s = d_.sos;
  while (!t.done()) {
    const Token& member = t.next();
    size_t colon = member.text.rfind(':');
    double weight = 0;
    if (colon == std::string_view::npos || !parse_number(member.text.substr(colon + 1), weight))
      syntax_error(file_, member.line, "expected variable:weight, found '", member.text, "'");
    s.col.push_back(var({member.text.substr(0, colon), member.line}));
    s.weight.push_back(weight);
  }
  s.members.close_list(s.col.size());
  s.type.push_back(type[1] - '0');
}

void Reader::line_statement(std::string_view line) {
  TokenCursor t(line_tokens_, file_);
  switch (section_) {
    case Section::Sos: sos(t); break;
    case Section::GeneralConstraints: general_constraint(t); break;
    case Section::PwlObjectives: parse_pwl_objective(t, [&](const Token& tk) { return var(tk); }, d_); break;
    case Section::Scenarios:
      parse_scenario_line(line, line_tokens_, file_, [&](const Token& tk) { return var(tk); },
                          [&](const Token& tk) {
                            auto it = row_index_.find(std::string(tk.text));
                            if (it == row_index_.end())
                              syntax_error(file_, tk.line, "unknown constraint '", tk.text, "'");
                            return it->second;
                          },
                          d_);
      break;
    case Section::Objectives:
      if (equal_ignoring_case(line_tokens_[0].text, "OBJECTIVE")) {
        finish_objective();
        stream_.clear();
        objective_k_ = parse_objective_header(line, line_tokens_, file_, d_, objective_given_);
      } else {
        if (objective_k_ < 0) t.error("terms before the first OBJECTIVE line");
        stream_.insert(stream_.end(), line_tokens_.begin(), line_tokens_.end());
      }
      break;
    default: break;
  }
}

}  // namespace pelmora::files::lp
