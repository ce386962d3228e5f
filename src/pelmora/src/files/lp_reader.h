// The state of the LP reader, shared by the file that reads the sections of
// statements (lp_reader.cpp: objective, constraints, bounds, type lists and
// SOS, whose statements may run over several lines and need no blanks
// between their tokens) and the one that reads the sections of one statement
// a line (lp_line_statements.cpp: general constraints, piecewise-linear
// objectives, the objectives of a multi-objective model and scenarios) and
// the one that reads the layout of earlier versions of the writer
// (lp_earlier_layout.cpp).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/lp_keywords.h"
#include "files/text_format.h"
#include "model/store.h"

namespace pelmora::files::lp {

// '<', '>' or '=' for a comparison token, else 0.
char sense_of(std::string_view t);

struct Expression {
  std::vector<int> col;
  std::vector<double> val;
  std::vector<int> qrow, qcol;
  std::vector<double> qval;
  double constant = 0.0;
  bool bracket = false;  // a quadratic part in brackets was given (perhaps empty)
  int range = -1;        // the range variable in the expression, or -1
  double range_coef = 0.0;
  void clear() {
    col.clear(), val.clear(), qrow.clear(), qcol.clear(), qval.clear();
    constant = 0.0;
    bracket = false;
    range = -1;
    range_coef = 0.0;
  }
};

// A variable that carries the range of one row: "\ Range: v" announces it,
// the row says  terms - v = rhs  and the bounds of v are the range.
struct RangeVariable {
  int row = -1;
  double lb = 0.0, ub = PMR_INFINITY;
};

class Reader {
 public:
  Reader(std::string_view text, const std::string& file) : text_(text), file_(file) {}
  ModelData read();

 private:
  int var(const Token& t);
  int range_variable(std::string_view name) const;
  // Tokens by what they can be. A word can stand for a variable where the
  // statement needs one (after a coefficient, before a label's colon, in a
  // bound or a list): in the layout of today anything but an operator, so
  // also a word that reads as a number ("+0.03 010106"); a name stands for a
  // variable wherever it appears: a word that is no number. In the earlier
  // layout words are the blank-separated tokens other than operators, and
  // numbers those that read as one ("-2", "inf").
  bool is_word(const Token& t) const;
  bool is_value(std::string_view t) const;
  bool is_name(const Token& t) const { return is_word(t) && !is_value(t.text); }
  // The number of tokens from `ahead` on that make one word (1 for a token
  // that is no word): a word that begins with digits is lexed into pieces
  // without a blank between them ("10001A" is 10001 and A).
  size_t word_length(const TokenCursor& t, size_t ahead) const;
  Token take_word(TokenCursor& t);
  bool at_indicator(const TokenCursor& t) const;
  bool variable_first(const TokenCursor& t) const;
  void parse_expression(TokenCursor& t, Expression& e, bool quadratic);
  void parse_term(TokenCursor& t, Expression& e, double sign, bool quadratic);
  void parse_bracket(TokenCursor& t, Expression& e, double sign);
  double signed_number(TokenCursor& t);
  bool at_signed_number(const TokenCursor& t, size_t ahead = 0) const;
  char sense(TokenCursor& t);
  std::string label(TokenCursor& t);
  void add_row(std::string name, const Expression& e, char sense, double lo, double hi);

  void comment(std::string_view line);
  void statements();  // the statement section just ended
  void objective(TokenCursor& t);
  void constraint(TokenCursor& t);
  void quadratic_statement(TokenCursor& t);
  void quadratic_constraint(std::string name, const Expression& e, char sense, double rhs);
  void indicator(TokenCursor& t, std::string name, GeneralConstraints& g);
  void bound(TokenCursor& t);
  void type_list(TokenCursor& t);
  void sos(TokenCursor& t);
  void line_statement(std::string_view line, int number);  // one line of a line section
  void general_constraint(std::string_view line, int number);
  void finish_objective();
  void finish_ranges();
  void start_section(const Keyword& k);
  // The earlier layout: every token separated by blanks, keywords alone on
  // their line from column 1 on, the model name on a NAME line.
  static bool is_earlier_layout(std::string_view text);
  bool earlier_line(std::string_view line, int number);  // true at END
  void earlier_tokens(std::string_view line, int number, std::vector<Token>& out);

  std::string_view text_;
  const std::string& file_;
  ModelData d_;
  Section section_ = Section::None;
  std::vector<Token> stream_;       // tokens of the current statement section
  std::vector<Token> line_tokens_;  // tokens of the current line
  Expression expr_;
  std::unordered_map<std::string_view, int> var_index_;  // views into the text
  std::unordered_map<std::string, int> row_index_;
  std::unordered_map<std::string_view, int> range_index_;
  std::vector<RangeVariable> ranges_;
  std::vector<char> bounds_given_;
  std::vector<char> objective_given_;
  int objective_k_ = -1;
  bool earlier_ = false;
  std::vector<std::string_view> words_;  // scratch for blank-separated tokens
};

}  // namespace pelmora::files::lp
