// The LP reader (docs/file-formats.md). Section keywords stand alone on a line
// that begins in column 1. Statements of the objective, constraint and bound
// sections may run over several lines; every other section has one statement
// a line. Variables come into being where they first appear.
#include <cmath>
#include <unordered_map>

#include "files/model_files.h"
#include "files/section_syntax.h"
#include "files/text_format.h"

namespace pelmora::files {
namespace {

enum class Section {
  None, Variables, Objective, Constraints, QuadraticConstraints, Bounds, Binaries, Generals, SemiContinuous,
  SemiIntegers, Sos, GeneralConstraints, PwlObjectives, Objectives, Scenarios, End
};

struct Keyword {
  const char* words;  // upper case, single blanks
  Section section;
  int sense;
};
const Keyword kKeywords[] = {
    {"MINIMIZE", Section::Objective, 1},     {"MINIMISE", Section::Objective, 1},
    {"MINIMUM", Section::Objective, 1},      {"MIN", Section::Objective, 1},
    {"MAXIMIZE", Section::Objective, -1},    {"MAXIMISE", Section::Objective, -1},
    {"MAXIMUM", Section::Objective, -1},     {"MAX", Section::Objective, -1},
    {"SUBJECT TO", Section::Constraints, 0}, {"SUCH THAT", Section::Constraints, 0},
    {"ST", Section::Constraints, 0},         {"S.T.", Section::Constraints, 0},
    {"QUADRATIC CONSTRAINTS", Section::QuadraticConstraints, 0},
    {"BOUNDS", Section::Bounds, 0},          {"BOUND", Section::Bounds, 0},
    {"BINARIES", Section::Binaries, 0},      {"BINARY", Section::Binaries, 0},
    {"GENERALS", Section::Generals, 0},      {"GENERAL", Section::Generals, 0},
    {"INTEGERS", Section::Generals, 0},      {"SEMI-CONTINUOUS", Section::SemiContinuous, 0},
    {"SEMI-INTEGERS", Section::SemiIntegers, 0},
    {"SOS", Section::Sos, 0},                {"GENERAL CONSTRAINTS", Section::GeneralConstraints, 0},
    {"PIECEWISE OBJECTIVES", Section::PwlObjectives, 0},
    {"OBJECTIVES", Section::Objectives, 0},  {"SCENARIOS", Section::Scenarios, 0},
    {"VARIABLES", Section::Variables, 0},    {"END", Section::End, 0},
};

// The keyword that a line's tokens spell, or null.
const Keyword* keyword_of(const std::vector<std::string_view>& tokens) {
  std::string words;
  for (std::string_view t : tokens) {
    if (!words.empty()) words += ' ';
    words += t;
  }
  for (const Keyword& k : kKeywords)
    if (equal_ignoring_case(words, k.words)) return &k;
  return nullptr;
}

bool is_number(std::string_view token) {
  double ignored;
  return parse_number(token, ignored);
}

// '<', '>' or '=' for a comparison token, else 0.
char sense_of(std::string_view t) {
  if (t == "<=" || t == "=<" || t == "<") return '<';
  if (t == ">=" || t == "=>" || t == ">") return '>';
  if (t == "=" || t == "==") return '=';
  return 0;
}

bool is_label(std::string_view t) { return t.size() > 1 && t.back() == ':'; }

// A token that can name a variable: anything but an operator or a label.
// Where a number could stand as well, a name that reads as a number only
// counts after a coefficient ("+ 1 17" is 1 times the variable 17).
bool can_name(std::string_view t) {
  return !t.empty() && t != "+" && t != "-" && t != "*" && t != "^" && t != "::" && !sense_of(t) && !is_label(t) &&
         !is_reserved_token(t);
}
bool is_name(std::string_view t) { return can_name(t) && !is_number(t); }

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

class LpReader {
 public:
  LpReader(std::string_view text, const std::string& file) : text_(text), file_(file) {}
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

int LpReader::var(const Token& t) {
  if (!can_name(t.text)) {
    if (t.text.empty()) syntax_error(file_, t.line, "expected a variable at the end of the statement");
    syntax_error(file_, t.line, "expected a variable, found '", t.text, "'");
  }
  auto [it, fresh] = var_index_.emplace(t.text, d_.vars.size());
  if (fresh) {
    Columns& c = d_.vars;
    c.obj.push_back(0.0);
    c.lb.push_back(0.0);
    c.ub.push_back(PMR_INFINITY);
    c.type.push_back('C');
    c.name.emplace_back(t.text);
    bounds_given_.push_back(0);
  }
  return it->second;
}

// Terms until a token that cannot continue the expression: each term after
// the first begins with + or -; a term is a number, a variable with an
// optional coefficient, or a product "x * y" or square "x ^ 2" likewise. A
// number right after a coefficient names a variable.
void LpReader::parse_expression(TokenCursor& t, Expression& e, bool quadratic) {
  for (bool first = true; !t.done(); first = false) {
    std::string_view head = t.peek().text;
    double sign = 1.0;
    if (head == "+" || head == "-") {
      sign = head == "-" ? -1.0 : 1.0;
      t.next();
    } else if (!first || (!is_name(head) && !is_number(head))) {
      return;
    }
    double coef = 1.0;
    bool has_coef = is_number(t.peek().text);
    if (has_coef) coef = t.number();
    if (!(has_coef ? can_name(t.peek().text) : is_name(t.peek().text))) {
      if (!has_coef) t.error("expected a term, found '", t.peek().text, "'");
      e.constant += sign * coef;
      continue;
    }
    int a = var(t.next());
    if (t.peek().text == "*" || t.peek().text == "^") {
      if (!quadratic) t.error("a quadratic term where only linear terms are allowed");
      int b = a;
      std::string_view op = t.next().text;
      if (op == "*") b = var(t.next());
      else if (t.next().text != "2") t.error("only the square (^ 2) of a variable is allowed");
      e.qrow.push_back(a);
      e.qcol.push_back(b);
      e.qval.push_back(sign * coef);
    } else {
      e.col.push_back(a);
      e.val.push_back(sign * coef);
    }
  }
}

double LpReader::signed_number(TokenCursor& t) {
  double sign = 1.0;
  if ((t.peek().text == "-" || t.peek().text == "+") && is_number(t.peek(1).text)) sign = t.next().text == "-" ? -1 : 1;
  return sign * t.number();
}

char LpReader::sense(TokenCursor& t) {
  char s = sense_of(t.peek().text);
  if (!s) {
    if (t.done()) t.error("expected <=, >= or = at the end of the statement");
    t.error("expected <=, >= or =, found '", t.peek().text, "'");
  }
  t.next();
  return s;
}

std::string LpReader::label(TokenCursor& t) {
  if (!is_label(t.peek().text)) return std::string();
  std::string_view text = t.next().text;
  return std::string(text.substr(0, text.size() - 1));
}

void LpReader::add_row(std::string name, const Expression& e, char sense, double lo, double hi) {
  Rows& r = d_.rows;
  r.col.insert(r.col.end(), e.col.begin(), e.col.end());
  r.val.insert(r.val.end(), e.val.begin(), e.val.end());
  r.offsets.close_list(r.col.size());
  r.sense.push_back(sense);
  r.lo.push_back(lo - e.constant);
  r.hi.push_back(hi - e.constant);
  row_index_.emplace(name, r.size() - 1);  // the first row of a name is the one scenarios mean
  r.name.push_back(std::move(name));
  r.slack.push_back(-1);
}

void LpReader::objective(TokenCursor& t) {
  label(t);  // an objective label is allowed and ignored
  expr_.clear();
  parse_expression(t, expr_, true);
  if (!t.done()) t.error("unexpected '", t.peek().text, "'");
  for (size_t k = 0; k < expr_.col.size(); ++k) d_.vars.obj[expr_.col[k]] += expr_.val[k];
  d_.qobj_row = expr_.qrow;
  d_.qobj_col = expr_.qcol;
  d_.qobj_val = expr_.qval;
  d_.obj_constant = expr_.constant;
}

// "[name:] expr sense rhs", "[name:] lo <= expr <= hi" or "[name:] value sense expr".
void LpReader::constraint(TokenCursor& t) {
  std::string name = label(t);
  expr_.clear();
  if (is_number(t.peek().text) && sense_of(t.peek(1).text)) {
    double bound = t.number();
    char first = sense(t);
    parse_expression(t, expr_, false);
    if (!sense_of(t.peek().text)) {
      // "bound <= expr" is "expr >= bound".
      char s = first == '<' ? '>' : first == '>' ? '<' : '=';
      add_row(std::move(name), expr_, s, s == '<' ? -INFINITY : bound, s == '>' ? INFINITY : bound);
      return;
    }
    char second = sense(t);
    double other = signed_number(t);
    if (first != second || first == '=') t.error("a range needs two <= or two >=");
    double lo = first == '<' ? bound : other, hi = first == '<' ? other : bound;
    add_row(std::move(name), expr_, lo == hi ? '=' : '<', lo, hi);
    return;
  }
  parse_expression(t, expr_, false);
  char s = sense(t);
  double rhs = signed_number(t);
  add_row(std::move(name), expr_, s, s == '<' ? -INFINITY : rhs, s == '>' ? INFINITY : rhs);
}

void LpReader::quadratic_constraint(TokenCursor& t) {
  QuadRows& q = d_.qconstrs;
  std::string name = label(t);
  expr_.clear();
  parse_expression(t, expr_, true);
  char s = sense(t);
  q.rhs.push_back(signed_number(t) - expr_.constant);
  q.sense.push_back(s);
  q.name.push_back(std::move(name));
  q.lin_col.insert(q.lin_col.end(), expr_.col.begin(), expr_.col.end());
  q.lin_val.insert(q.lin_val.end(), expr_.val.begin(), expr_.val.end());
  q.lin.close_list(q.lin_col.size());
  q.qrow.insert(q.qrow.end(), expr_.qrow.begin(), expr_.qrow.end());
  q.qcol.insert(q.qcol.end(), expr_.qcol.begin(), expr_.qcol.end());
  q.qval.insert(q.qval.end(), expr_.qval.begin(), expr_.qval.end());
  q.quad.close_list(q.qrow.size());
}

// "x free", "x <= v", "x >= v", "x = v", "lo <= x <= hi", "v <= x", ...
void LpReader::bound(TokenCursor& t) {
  Columns& c = d_.vars;
  auto apply = [&](int j, char s, double v) {
    if (s != '>') c.ub[j] = v;
    if (s != '<') c.lb[j] = v;
    bounds_given_[j] = 1;
  };
  if (is_number(t.peek().text) || ((t.peek().text == "-" || t.peek().text == "+") && is_number(t.peek(1).text))) {
    double v = signed_number(t);
    char s = sense(t);
    int j = var(t.next());
    apply(j, s == '<' ? '>' : s == '>' ? '<' : '=', v);  // "v <= x" bounds x from below
    if (sense_of(t.peek().text)) {
      char s2 = sense(t);
      apply(j, s2, signed_number(t));
    }
    return;
  }
  int j = var(t.next());
  if (t.accept("free")) {
    c.lb[j] = -PMR_INFINITY;
    c.ub[j] = PMR_INFINITY;
    bounds_given_[j] = 1;
    return;
  }
  char s = sense(t);
  apply(j, s, signed_number(t));
}

void LpReader::type_list(TokenCursor& t) {
  const Token& name = t.peek();
  if (section_ == Section::Variables && var_index_.count(name.text))
    syntax_error(file_, name.line, "variable '", name.text, "' is declared twice or after its first use");
  int j = var(t.next());
  Columns& c = d_.vars;
  switch (section_) {
    case Section::Binaries:
      c.type[j] = 'B';
      if (!bounds_given_[j]) c.ub[j] = 1.0;  // binaries default to [0, 1]
      break;
    case Section::Generals: c.type[j] = 'I'; break;
    case Section::SemiContinuous: c.type[j] = 'S'; break;
    case Section::SemiIntegers: c.type[j] = 'N'; break;
    default: break;
  }
}

void LpReader::statements() {
  TokenCursor t(stream_, file_);
  if (section_ == Section::Objective) {
    objective(t);
  } else if (section_ == Section::Objectives) {
    finish_objective();
  } else {
    while (!t.done()) {
      size_t before = t.position();
      switch (section_) {
        case Section::Constraints: constraint(t); break;
        case Section::QuadraticConstraints: quadratic_constraint(t); break;
        case Section::Bounds: bound(t); break;
        default: type_list(t); break;
      }
      if (t.position() == before) t.error("unexpected '", t.peek().text, "'");
    }
  }
  stream_.clear();
}

// The terms gathered under the last OBJECTIVE line are its coefficients.
void LpReader::finish_objective() {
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

void LpReader::general_constraint(TokenCursor& t) {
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
void LpReader::sos(TokenCursor& t) {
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

void LpReader::line_statement(std::string_view line) {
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

ModelData LpReader::read() {
  LineReader lines(text_);
  std::string_view line;
  std::vector<std::string_view> tokens;
  bool ended = false;
  while (!ended && lines.next(line)) {
    split_tokens(line, tokens);
    if (tokens.empty() || tokens[0][0] == '\\') continue;
    int number = lines.number();
    if (line[0] != ' ' && line[0] != '\t') {
      const Keyword* k = keyword_of(tokens);
      if (k || equal_ignoring_case(tokens[0], "NAME")) {
        statements();
        if (!k) {
          d_.name = std::string(rest_of_line(line, tokens[0]));
          section_ = Section::None;
          continue;
        }
        section_ = k->section;
        if (k->section == Section::Objective) d_.sense = k->sense;
        objective_k_ = -1;
        ended = section_ == Section::End;
        continue;
      }
    }
    line_tokens_.clear();
    for (std::string_view t : tokens) line_tokens_.push_back({t, number});
    switch (section_) {
      case Section::None: syntax_error(file_, number, "text outside a section: '", tokens[0], "'");
      case Section::Sos:
      case Section::GeneralConstraints:
      case Section::PwlObjectives:
      case Section::Scenarios:
      case Section::Objectives: line_statement(line); break;
      default: stream_.insert(stream_.end(), line_tokens_.begin(), line_tokens_.end()); break;
    }
  }
  // A file cut short at the end of a line would otherwise read as a smaller model.
  if (!ended) syntax_error(file_, lines.number(), "the file ends before END");
  statements();
  return std::move(d_);
}

}  // namespace

ModelData read_lp(std::string_view text, const std::string& file) { return LpReader(text, file).read(); }

}  // namespace pelmora::files
