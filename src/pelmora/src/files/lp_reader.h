// The state of the LP reader, shared by the file that reads the sections
// of statements (lp_reader.cpp) and the one that reads the sections of one
// statement a line (lp_line_statements.cpp).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/text_format.h"
#include "model/store.h"

namespace pelmora::files::lp {

enum class Section {
  None, Variables, Objective, Constraints, QuadraticConstraints, Bounds, Binaries, Generals, SemiContinuous,
  SemiIntegers, Sos, GeneralConstraints, PwlObjectives, Objectives, Scenarios, End
};

// '<', '>' or '=' for a comparison token, else 0.
char sense_of(std::string_view t);
bool is_label(std::string_view t);

struct Expression {
  std::vector<int> col;
  std::vector<double> val;
  std::vector<int> qrow, qcol;
  std::vector<double> qval;
  double constant = 0.0;
  void clear() {
    col.clear(), val.clear(), qrow.clear(), qcol.clear(), qval.clear();
    constant = 0.0;
  }
};

class Reader {
 public:
  Reader(std::string_view text, const std::string& file) : text_(text), file_(file) {}
  ModelData read();

 private:
  int var(const Token& t);
  void parse_expression(TokenCursor& t, Expression& e, bool quadratic);
  double signed_number(TokenCursor& t);
  char sense(TokenCursor& t);
  std::string label(TokenCursor& t);
  void add_row(std::string name, const Expression& e, char sense, double lo, double hi);

  void statements();   // the statement section just ended
  void objective(TokenCursor& t);
  void constraint(TokenCursor& t);
  void quadratic_constraint(TokenCursor& t);
  void bound(TokenCursor& t);
  void type_list(TokenCursor& t);
  void line_statement(std::string_view line);  // one line of a line section
  void general_constraint(TokenCursor& t);
  void sos(TokenCursor& t);
  void finish_objective();

  std::string_view text_;
  const std::string& file_;
  ModelData d_;
  Section section_ = Section::None;
  std::vector<Token> stream_;       // tokens of the current statement section
  std::vector<Token> line_tokens_;  // tokens of the current line
  Expression expr_;
  std::unordered_map<std::string_view, int> var_index_;  // views into the text
  std::unordered_map<std::string, int> row_index_;
  std::vector<char> bounds_given_;
  std::vector<char> objective_given_;
  int objective_k_ = -1;
};

}  // namespace pelmora::files::lp
