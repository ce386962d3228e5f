// The LP sections of one statement a line: general constraints (indicators
// among them), piecewise-linear objectives, the objectives of a
// multi-objective model and scenarios. Their tokens are separated by blanks,
// except in indicators and the terms of objectives, which read like
// constraints.
#include "files/lp_lexer.h"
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
  if (expr_.range >= 0) t.error("a range variable in an objective");
  if (d_.objn_coef.size() < static_cast<size_t>(objective_k_)) d_.objn_coef.resize(objective_k_);
  std::vector<double>& coef = d_.objn_coef[objective_k_ - 1];
  for (size_t k = 0; k < expr_.col.size(); ++k) {
    if (coef.size() <= static_cast<size_t>(expr_.col[k])) coef.resize(expr_.col[k] + 1, 0.0);
    coef[expr_.col[k]] += expr_.val[k];
  }
  d_.objectives[objective_k_].constant += expr_.constant;
}

// "b = 1 -> expr sense rhs" after its label.
void Reader::indicator(TokenCursor& t, std::string name, GeneralConstraints& g) {
  int binvar = var(take_word(t));
  t.expect("=");
  int value = t.integer();
  if (value != 0 && value != 1) t.error("an indicator value is 0 or 1");
  t.expect("->");
  expr_.clear();
  parse_expression(t, expr_, false);
  if (expr_.range >= 0) t.error("a range variable in an indicator constraint");
  char s = sense(t);
  double rhs = signed_number(t) - expr_.constant;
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

void Reader::general_constraint(std::string_view line, int number) {
  std::vector<Token> lexed;
  if (earlier_) earlier_tokens(line, number, lexed);
  else lex_line(line, number, lexed);
  TokenCursor indicator_tokens(lexed, file_);
  std::string name = label(indicator_tokens);
  if (at_indicator(indicator_tokens)) {
    indicator(indicator_tokens, std::move(name), d_.gen);
    if (!indicator_tokens.done()) indicator_tokens.error("unexpected '", indicator_tokens.peek().text, "'");
    return;
  }
  // Other kinds: "[name:] r = MAX ( x , y , 3 )" and the like, blank-separated
  // (the earlier layout wrote "r = MAX ( x , y ) CONSTANT 3", and its names
  // may read as numbers).
  TokenCursor t(line_tokens_, file_);
  name.clear();
  std::string_view first = t.peek().text;
  if (first.size() > 1 && first.back() == ':') {
    name = std::string(first.substr(0, first.size() - 1));
    t.next();
  } else if (t.peek(1).text == ":") {
    name = std::string(first);
    t.next(), t.next();
  }
  parse_general_constraint(t, std::move(name), [&](const Token& tk) { return var(tk); }, d_.gen, !earlier_);
}

void Reader::line_statement(std::string_view line, int number) {
  std::vector<std::string_view> tokens;
  split_tokens(line, tokens);
  line_tokens_.clear();
  for (std::string_view t : tokens) line_tokens_.push_back({t, number});
  TokenCursor t(line_tokens_, file_);
  switch (section_) {
    case Section::GeneralConstraints: general_constraint(line, number); break;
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
        if (earlier_) earlier_tokens(line, number, stream_);
        else lex_line(line, number, stream_);
      }
      break;
    default: break;
  }
}

}  // namespace pelmora::files::lp
