// The LP reader (docs/file-formats.md). A section keyword begins its line
// (letter case ignored, any indentation) and may be followed by the first
// statement. Statements of the objective, constraint, bound, type and SOS
// sections may run over several lines and need no blanks between tokens;
// every other section has one statement a line. Variables come into being
// where they first appear.
#include "files/lp_reader.h"

#include <cmath>

#include "files/lp_keywords.h"
#include "files/lp_lexer.h"
#include "files/model_files.h"
#include "files/section_syntax.h"
#include "model/terms.h"

namespace pelmora::files {
namespace lp {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

char sense_of(std::string_view t) {
  if (t == "<=" || t == "=<" || t == "<") return '<';
  if (t == ">=" || t == "=>" || t == ">") return '>';
  if (t == "=" || t == "==") return '=';
  return 0;
}

bool Reader::is_word(const Token& t) const {
  std::string_view s = t.text;
  if (s.empty() || is_reserved_token(s)) return false;
  if (!earlier_) return !is_operator(s);
  return s != "+" && s != "-" && s != "*" && s != "^" && s != "::" && !sense_of(s);
}

bool Reader::is_value(std::string_view t) const { return earlier_ ? is_number(t) : is_numeric(t); }

size_t Reader::word_length(const TokenCursor& t, size_t ahead) const {
  if (!is_word(t.peek(ahead))) return 1;  // "-1" is two tokens
  size_t n = 1;
  for (;; ++n) {
    std::string_view last = t.peek(ahead + n - 1).text;
    const Token& next = t.peek(ahead + n);
    if (next.text.data() != last.data() + last.size() || !is_word(next)) return n;
  }
}

Token Reader::take_word(TokenCursor& t) {
  size_t n = word_length(t, 0);
  Token word = t.next();
  for (size_t k = 1; k < n; ++k) word.text = std::string_view(word.text.data(), word.text.size() + t.next().text.size());
  return word;
}

// "b = 1 ->" begins an indicator.
bool Reader::at_indicator(const TokenCursor& t) const {
  if (!is_word(t.peek())) return false;
  size_t n = word_length(t, 0);
  return t.peek(n).text == "=" && is_value(t.peek(n + 1).text) && t.peek(n + 2).text == "->";
}

int Reader::range_variable(std::string_view name) const {
  if (range_index_.empty()) return -1;
  auto it = range_index_.find(name);
  return it == range_index_.end() ? -1 : it->second;
}

int Reader::var(const Token& t) {
  if (!is_word(t)) {
    if (t.text.empty()) syntax_error(file_, t.line, "expected a variable at the end of the statement");
    syntax_error(file_, t.line, "expected a variable, found '", t.text, "'");
  }
  if (range_variable(t.text) >= 0)
    syntax_error(file_, t.line, "the range variable '", t.text, "' stands outside its constraint and bounds");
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

// "\ Model: name" names the model; "\ Range: v" announces a range variable.
void Reader::comment(std::string_view line) {
  std::string_view text = trim(line.substr(1));
  if (starts_with(text, "Model:")) {
    d_.name = std::string(trim(text.substr(6)));
  } else if (starts_with(text, "Range:")) {
    std::string_view name = trim(text.substr(6));
    if (!name.empty() && !var_index_.count(name) && range_index_.emplace(name, ranges_.size()).second)
      ranges_.emplace_back();
  }
}

// Terms until a token that cannot continue the expression: each term after
// the first begins with + or -; a term is a number, a variable with an
// optional coefficient, a product "x * y" or a square "x ^ 2" likewise, or a
// bracket of such products, "[ ... ]", perhaps divided: "[ ... ] / 2".
void Reader::parse_expression(TokenCursor& t, Expression& e, bool quadratic) {
  for (bool first = true; !t.done(); first = false) {
    double sign = 1.0;
    bool has_sign = false;
    while (t.peek().text == "+" || t.peek().text == "-") {
      if (t.next().text == "-") sign = -sign;
      has_sign = true;
    }
    bool bracket = !earlier_ && t.peek().text == "[";
    if (!has_sign && (!first || !(bracket || is_word(t.peek())))) return;
    if (bracket) {
      if (!quadratic) t.error("a quadratic term where only linear terms are allowed");
      parse_bracket(t, e, sign);
    } else {
      parse_term(t, e, sign, quadratic);
    }
  }
}

void Reader::parse_term(TokenCursor& t, Expression& e, double sign, bool quadratic) {
  double coef = 1.0;
  bool has_coef = is_value(t.peek().text);
  if (has_coef) coef = t.number();
  // After a coefficient a variable stands, whatever it looks like: "+0.03 010106".
  if (!is_word(t.peek())) {
    if (!has_coef) {
      if (t.done()) t.error("expected a term at the end of the statement");
      t.error("expected a term, found '", t.peek().text, "'");
    }
    e.constant += sign * coef;
    return;
  }
  Token name = take_word(t);
  int range = range_variable(name.text);
  if (range >= 0) {
    if (e.range >= 0 && e.range != range) t.error("two range variables in one constraint");
    e.range = range;
    e.range_coef += sign * coef;
    return;
  }
  int a = var(name);
  std::string_view op = t.peek().text;
  if (op != "*" && op != "^") {
    e.col.push_back(a);
    e.val.push_back(sign * coef);
    return;
  }
  if (!quadratic) t.error("a quadratic term where only linear terms are allowed");
  t.next();
  int b = a;
  if (op == "*") {
    b = var(take_word(t));
  } else {
    double power = 0;
    if (!is_numeric(t.peek().text) || !parse_number(t.next().text, power) || power != 2.0)
      t.error("only the square (^ 2) of a variable is allowed");
  }
  e.qrow.push_back(a);
  e.qcol.push_back(b);
  e.qval.push_back(sign * coef);
}

void Reader::parse_bracket(TokenCursor& t, Expression& e, double sign) {
  t.next();  // "["
  e.bracket = true;
  size_t first_q = e.qval.size(), linear = e.col.size();
  double constant = e.constant;
  int range = e.range;
  for (bool first = true; t.peek().text != "]"; first = false) {
    if (t.done()) t.error("expected ']' at the end of the statement");
    double term_sign = 1.0;
    bool has_sign = false;
    while (t.peek().text == "+" || t.peek().text == "-") {
      if (t.next().text == "-") term_sign = -term_sign;
      has_sign = true;
    }
    if (!first && !has_sign) t.error("expected + or -, found '", t.peek().text, "'");
    parse_term(t, e, term_sign, true);
  }
  t.next();  // "]"
  if (e.col.size() != linear || e.constant != constant || e.range != range)
    t.error("only products of variables may stand in [ ]");
  // Refused before the division, as the building calls would refuse them after it.
  for (size_t k = first_q; k < e.qval.size(); ++k)
    if (!is_finite_value(e.qval[k])) t.error("Invalid coefficient ", e.qval[k], " in [ ]");
  double factor = sign;
  if (t.accept("/")) {
    double divisor = t.number();
    if (divisor == 0.0) t.error("division by zero");
    factor /= divisor;
  }
  for (size_t k = first_q; k < e.qval.size(); ++k) e.qval[k] *= factor;
}

bool Reader::at_signed_number(const TokenCursor& t, size_t ahead) const {
  std::string_view head = t.peek(ahead).text;
  if (head == "+" || head == "-") head = t.peek(ahead + 1).text;
  return is_value(head) || is_infinity_word(head);
}

double Reader::signed_number(TokenCursor& t) {
  double sign = 1.0;
  if ((t.peek().text == "-" || t.peek().text == "+") && at_signed_number(t, 1)) sign = t.next().text == "-" ? -1 : 1;
  if (is_infinity_word(t.peek().text)) {
    t.next();
    return sign * PMR_INFINITY;
  }
  return sign * t.number();
}

char Reader::sense(TokenCursor& t) {
  char s = sense_of(t.peek().text);
  if (!s) {
    if (t.done()) t.error("expected <=, >= or = at the end of the statement");
    t.error("expected <=, >= or =, found '", t.peek().text, "'");
  }
  t.next();
  return s;
}

std::string Reader::label(TokenCursor& t) {
  if (!is_word(t.peek()) || t.peek(word_length(t, 0)).text != ":") return std::string();
  std::string name(take_word(t).text);
  t.next();
  return name;
}

void Reader::add_row(std::string name, const Expression& e, char sense, double lo, double hi) {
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

void Reader::objective(TokenCursor& t) {
  std::string name = label(t);
  if (!name.empty()) d_.objectives[0].name = std::move(name);
  expr_.clear();
  parse_expression(t, expr_, true);
  if (!t.done()) t.error("unexpected '", t.peek().text, "'");
  for (size_t k = 0; k < expr_.col.size(); ++k) d_.vars.obj[expr_.col[k]] += expr_.val[k];
  d_.qobj_row = expr_.qrow;
  d_.qobj_col = expr_.qcol;
  d_.qobj_val = expr_.qval;
  d_.obj_constant = expr_.constant;
}

// "[name:] expr sense rhs", "[name:] lo <= expr <= hi", "[name:] value sense expr",
// "[name:] b = 1 -> expr sense rhs" (an indicator) and "[name:] expr + [ ... ] sense rhs"
// (a quadratic constraint).
void Reader::constraint(TokenCursor& t) {
  std::string name = label(t);
  if (at_indicator(t)) {
    indicator(t, std::move(name), d_.gen);
    return;
  }
  expr_.clear();
  if (at_signed_number(t) && sense_of(t.peek(t.peek().text == "-" || t.peek().text == "+" ? 2 : 1).text)) {
    double bound = signed_number(t);
    char first = sense(t);
    parse_expression(t, expr_, false);
    if (expr_.range >= 0) t.error("a range variable in a constraint with two sides");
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
  parse_expression(t, expr_, true);
  char s = sense(t);
  double rhs = signed_number(t);
  if (expr_.bracket || !expr_.qval.empty()) {
    if (expr_.range >= 0) t.error("a range variable in a quadratic constraint");
    quadratic_constraint(std::move(name), expr_, s, rhs);
    return;
  }
  if (expr_.range >= 0) {
    RangeVariable& r = ranges_[expr_.range];
    if (s != '=' || expr_.range_coef != -1.0)
      t.error("a range variable stands in an equation with the coefficient -1");
    if (r.row >= 0) t.error("a range variable in two constraints");
    r.row = d_.rows.size();  // its bounds make the row's range at the end
  }
  add_row(std::move(name), expr_, s, s == '<' ? -INFINITY : rhs, s == '>' ? INFINITY : rhs);
}

// "[name:] expr sense rhs" of the earlier layout's QUADRATIC CONSTRAINTS: a
// quadratic constraint also without products.
void Reader::quadratic_statement(TokenCursor& t) {
  std::string name = label(t);
  expr_.clear();
  parse_expression(t, expr_, true);
  if (expr_.range >= 0) t.error("a range variable in a quadratic constraint");
  char s = sense(t);
  quadratic_constraint(std::move(name), expr_, s, signed_number(t));
}

void Reader::quadratic_constraint(std::string name, const Expression& e, char sense, double rhs) {
  QuadRows& q = d_.qconstrs;
  q.rhs.push_back(rhs - e.constant);
  q.sense.push_back(sense);
  q.name.push_back(std::move(name));
  q.lin_col.insert(q.lin_col.end(), e.col.begin(), e.col.end());
  q.lin_val.insert(q.lin_val.end(), e.val.begin(), e.val.end());
  q.lin.close_list(q.lin_col.size());
  q.qrow.insert(q.qrow.end(), e.qrow.begin(), e.qrow.end());
  q.qcol.insert(q.qcol.end(), e.qcol.begin(), e.qcol.end());
  q.qval.insert(q.qval.end(), e.qval.begin(), e.qval.end());
  q.quad.close_list(q.qrow.size());
}

// Whether a bound statement begins with its variable: "x <= 4", "0001 <= 1",
// "0001 free"; not when a value comes first and a variable follows the sense:
// "1 <= x", "1 <= 0001 <= 5".
bool Reader::variable_first(const TokenCursor& t) const {
  if (!at_signed_number(t)) return true;
  std::string_view head = t.peek().text;
  if (head == "+" || head == "-" || is_infinity_word(head)) return false;
  if (word_length(t, 0) > 1 || equal_ignoring_case(t.peek(1).text, "free")) return true;
  if (!sense_of(t.peek(1).text) || !at_signed_number(t, 2) || word_length(t, 2) > 1) return false;
  std::string_view after = t.peek(2).text;
  return !sense_of(t.peek(after == "+" || after == "-" ? 4 : 3).text);
}

// "x free", "x <= v", "x >= v", "x = v", "lo <= x <= hi", "v <= x", ...
void Reader::bound(TokenCursor& t) {
  Columns& c = d_.vars;
  auto apply = [&](const Token& name, char s, double v) {
    int r = range_variable(name.text);
    double* lb = nullptr;
    double* ub = nullptr;
    if (r >= 0) {
      lb = &ranges_[r].lb, ub = &ranges_[r].ub;
    } else {
      int j = var(name);
      lb = &c.lb[j], ub = &c.ub[j];
      bounds_given_[j] = 1;
    }
    if (s != '>') *ub = v;
    if (s != '<') *lb = v;
  };
  if (!variable_first(t)) {
    double v = signed_number(t);
    char s = sense(t);
    Token name = take_word(t);
    apply(name, s == '<' ? '>' : s == '>' ? '<' : '=', v);  // "v <= x" bounds x from below
    if (sense_of(t.peek().text)) {
      char s2 = sense(t);
      apply(name, s2, signed_number(t));
    }
    return;
  }
  Token name = take_word(t);
  if (t.accept("free")) {
    apply(name, '>', -PMR_INFINITY);
    apply(name, '<', PMR_INFINITY);
    return;
  }
  char s = sense(t);
  apply(name, s, signed_number(t));
}

// A variable of a Binaries, Generals or Semi-continuous list. A variable in
// both Generals and Semi-continuous is semi-integer.
void Reader::type_list(TokenCursor& t) {
  int j = var(take_word(t));
  Columns& c = d_.vars;
  char& type = c.type[j];
  switch (section_) {
    case Section::Binaries:
      type = 'B';
      if (!bounds_given_[j]) c.ub[j] = 1.0;  // binaries default to [0, 1]
      break;
    case Section::Generals: type = type == 'S' ? 'N' : type == 'C' ? 'I' : type; break;
    case Section::SemiContinuous: type = type == 'I' ? 'N' : type == 'C' ? 'S' : type; break;
    case Section::SemiIntegers: type = 'N'; break;
    default: break;
  }
}

// "[name:] S1 :: x:1 y:2 ..." (sets have no names of their own).
void Reader::sos(TokenCursor& t) {
  label(t);
  std::string_view type = t.word("S1 or S2");
  if (!equal_ignoring_case(type, "S1") && !equal_ignoring_case(type, "S2"))
    syntax_error(file_, t.line(), "expected S1 or S2, found '", type, "'");
  t.expect("::");
  SosSets& s = d_.sos;
  auto at_member = [&] {
    size_t n = is_word(t.peek()) ? word_length(t, 0) : 0;
    return n > 0 && t.peek(n).text == ":" && at_signed_number(t, n + 1);
  };
  while (at_member()) {
    s.col.push_back(var(take_word(t)));
    t.next();
    s.weight.push_back(signed_number(t));
  }
  s.members.close_list(s.col.size());
  s.type.push_back(type[1] - '0');
}

void Reader::statements() {
  TokenCursor t(stream_, file_);
  if (section_ == Section::Objective) {
    objective(t);
    if (expr_.range >= 0) t.error("a range variable in the objective");
  } else if (section_ == Section::Objectives) {
    finish_objective();
  } else {
    while (!t.done()) {
      size_t before = t.position();
      switch (section_) {
        case Section::Constraints: constraint(t); break;
        case Section::QuadraticConstraints: quadratic_statement(t); break;
        case Section::Bounds: bound(t); break;
        case Section::Sos: sos(t); break;
        default: type_list(t); break;
      }
      if (t.position() == before) t.error("unexpected '", t.peek().text, "'");
    }
  }
  stream_.clear();
}

// A range row  terms - v = rhs  holds  lb(v) + rhs <= terms <= ub(v) + rhs.
void Reader::finish_ranges() {
  Rows& rows = d_.rows;
  for (const RangeVariable& r : ranges_) {
    if (r.row < 0) continue;
    double rhs = rows.lo[r.row];
    double lo = r.lb <= -PMR_INFINITY ? -PMR_INFINITY : r.lb + rhs;
    double hi = r.ub >= PMR_INFINITY ? PMR_INFINITY : r.ub + rhs;
    rows.sense[r.row] = lo == hi ? '=' : '<';
    rows.lo[r.row] = lo;
    rows.hi[r.row] = hi;
  }
}

void Reader::start_section(const Keyword& k) {
  statements();
  section_ = k.section;
  if (k.section == Section::Objective) d_.sense = k.sense;
  objective_k_ = -1;
}

ModelData Reader::read() {
  LineReader lines(text_);
  std::string_view line;
  bool ended = false;
  earlier_ = is_earlier_layout(text_);
  while (!ended && lines.next(line)) {
    int number = lines.number();
    if (earlier_) {
      ended = earlier_line(line, number);
      continue;
    }
    std::string_view body = trim(line);
    if (body.empty()) continue;
    if (body[0] == '\\') {
      comment(body);
      continue;
    }
    size_t length = 0;
    const Keyword* k = whole_line_keyword(line, true);  // the earlier layout's sections
    if (k) length = body.size();
    else k = keyword_at(body, length);
    if (k) {
      start_section(*k);
      ended = section_ == Section::End;
      body = trim(body.substr(length));
      if (body.empty() || ended) continue;
    }
    switch (section_) {
      case Section::None: {
        std::vector<std::string_view> tokens;
        split_tokens(body, tokens);
        syntax_error(file_, number, "text outside a section: '", tokens[0], "'");
      }
      case Section::GeneralConstraints:
      case Section::PwlObjectives:
      case Section::Scenarios:
      case Section::Objectives: line_statement(body, number); break;
      default: lex_line(body, number, stream_); break;
    }
  }
  // A file cut short at the end of a line would otherwise read as a smaller model.
  if (!ended) syntax_error(file_, lines.number(), "the file ends before END");
  statements();
  finish_ranges();
  return std::move(d_);
}

}  // namespace lp

ModelData read_lp(std::string_view text, const std::string& file) { return lp::Reader(text, file).read(); }

}  // namespace pelmora::files
