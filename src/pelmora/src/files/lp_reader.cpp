// The LP reader (docs/file-formats.md). Section keywords stand alone on a line
// that begins in column 1. Statements of the objective, constraint and bound
// sections may run over several lines; every other section has one statement
// a line. Variables come into being where they first appear.
#include "files/lp_reader.h"

#include <cmath>

#include "files/model_files.h"
#include "files/section_syntax.h"

namespace pelmora::files {
namespace lp {
namespace {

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

// A token that can name a variable: anything but an operator or a label.
// Where a number could stand as well, a name that reads as a number only
// counts after a coefficient ("+ 1 17" is 1 times the variable 17).
bool can_name(std::string_view t) {
  return !t.empty() && t != "+" && t != "-" && t != "*" && t != "^" && t != "::" && !sense_of(t) && !is_label(t) &&
         !is_reserved_token(t);
}
bool is_name(std::string_view t) { return can_name(t) && !is_number(t); }

}  // namespace

char sense_of(std::string_view t) {
  if (t == "<=" || t == "=<" || t == "<") return '<';
  if (t == ">=" || t == "=>" || t == ">") return '>';
  if (t == "=" || t == "==") return '=';
  return 0;
}

bool is_label(std::string_view t) { return t.size() > 1 && t.back() == ':'; }

int Reader::var(const Token& t) {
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
void Reader::parse_expression(TokenCursor& t, Expression& e, bool quadratic) {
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

double Reader::signed_number(TokenCursor& t) {
  double sign = 1.0;
  if ((t.peek().text == "-" || t.peek().text == "+") && is_number(t.peek(1).text)) sign = t.next().text == "-" ? -1 : 1;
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
  if (!is_label(t.peek().text)) return std::string();
  std::string_view text = t.next().text;
  return std::string(text.substr(0, text.size() - 1));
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
void Reader::constraint(TokenCursor& t) {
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

void Reader::quadratic_constraint(TokenCursor& t) {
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
void Reader::bound(TokenCursor& t) {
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

void Reader::type_list(TokenCursor& t) {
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

void Reader::statements() {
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

ModelData Reader::read() {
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

}  // namespace lp

ModelData read_lp(std::string_view text, const std::string& file) { return lp::Reader(text, file).read(); }

}  // namespace pelmora::files
