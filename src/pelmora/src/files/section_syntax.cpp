/*
 * Parses and writes the statements for general constraints, piecewise-linear objectives, objective
 * headers and scenarios. A parser walks the tokens of one statement with a cursor, resolves names
 * through lookups given by the caller, and appends to the parallel arrays of the model data. Each
 * append function writes the words its parser expects, with blanks around names, numbers and
 * punctuation so that a split at blanks finds the same tokens. The flag constants_in_list chooses
 * between two ways to write the constant of a MAX or MIN.
 */
#include "files/section_syntax.h"

#include <algorithm>
#include <cmath>

#include "model/attr_common.h"
#include "reformulate/function_settings.h"

namespace pelmora::files {
namespace {

// Indexed by the PMR_GENCONSTR_ value: kind_of returns the place of a word as the type, and the
// writer looks the word up by type. The order must therefore follow the constants.
const char* const kKindWords[] = {"MAX", "MIN",  "ABS", "AND",  "OR",  "NORM", "INDICATOR", "PWL", "POLY",
                                  "EXP", "EXPA", "LOG", "LOGA", "POW", "SIN",  "COS",       "TAN", "LOGISTIC"};
constexpr int kKinds = sizeof kKindWords / sizeof kKindWords[0];

// These kinds keep their operands as a list in g.col; ABS has a single argument, which goes in
// var2.
bool has_operands(int type) {
  return type == PMR_GENCONSTR_MAX || type == PMR_GENCONSTR_MIN || type == PMR_GENCONSTR_AND ||
         type == PMR_GENCONSTR_OR || type == PMR_GENCONSTR_NORM;
}
// Relies on the constants from EXP to LOGISTIC being consecutive. PWL and POLY are tested
// separately where they matter.
bool is_function(int type) { return type >= PMR_GENCONSTR_EXP && type <= PMR_GENCONSTR_LOGISTIC; }

// The kind a word names; a norm is written NORM0, NORM1, NORM2 or NORMINF.
int kind_of(std::string_view word, double& norm) {
  static const std::pair<const char*, double> kNorms[] = {
      {"NORM0", 0.0}, {"NORM1", 1.0}, {"NORM2", 2.0}, {"NORMINF", PMR_INFINITY}};
  // norm is set only on a match, so the caller's 0 stays for the other kinds.
  for (const auto& [text, which] : kNorms)
    if (equal_ignoring_case(word, text)) {
      norm = which;
      return PMR_GENCONSTR_NORM;
    }
  // A bare NORM does not say which norm is meant, and an indicator does not have the form "y =
  // KIND ( ... )", so neither word is accepted here.
  for (int k = 0; k < kKinds; ++k)
    if (k != PMR_GENCONSTR_NORM && k != PMR_GENCONSTR_INDICATOR && equal_ignoring_case(word, kKindWords[k]))
      return k;
  return -1;
}

// The reverse of kNorms; a value other than 0, 1 or 2 is written as NORMINF.
const char* norm_word(double which) {
  if (which == 0) return "NORM0";
  if (which == 1) return "NORM1";
  if (which == 2) return "NORM2";
  return "NORMINF";
}

// "FuncPieces=4 FuncPieceError=0.01": the approximation settings that differ from their defaults.
std::string function_options(const Model& model, int gc) {
  std::string out;
  auto add = [&](const char* name, const std::string& value) {
    out += out.empty() ? "" : " ";
    out += name;
    out += '=';
    out += value;
  };
  int pieces = model.element_int(A_FuncPieces, gc);
  if (pieces != extra_default_integer(A_FuncPieces)) add("FuncPieces", std::to_string(pieces));
  for (int attr : {A_FuncPieceError, A_FuncPieceLength, A_FuncPieceRatio}) {
    double v = model.element_dbl(attr, gc);
    if (v != extra_default_number(attr)) add(attr_spec(attr).name, format_number(v));
  }
  // A negative result is not written.
  double max_value = reformulate::stored_max_value(model.data(), gc);
  if (max_value >= 0) add("FuncMaxVal", format_number(max_value));
  return out;
}

void append_word(std::string& out, std::string_view word) {
  out += ' ';
  out += word;
}

void append_value(std::string& out, double v) {
  out += ' ';
  append_number(out, v);
}

}  // namespace

// Appends to x and y, which may already hold the points of earlier lists; the caller closes the
// list. Reading stops at the first token that is not "(", so POINTS with no point gives an empty
// list.
void parse_points(TokenCursor& t, std::vector<double>& x, std::vector<double>& y) {
  t.expect("POINTS");
  while (t.accept("(")) {
    x.push_back(t.number());
    t.expect(",");
    y.push_back(t.number());
    t.expect(")");
  }
}

void append_points(std::string& out, const double* x, const double* y, size_t n) {
  out += " POINTS";
  for (size_t k = 0; k < n; ++k) {
    out += " (";
    append_value(out, x[k]);
    out += " ,";
    append_value(out, y[k]);
    out += " )";
  }
}

// Parses "y = KIND ( ... )" with the clauses of its kind and adds one constraint to g. For the
// operand kinds and ABS, var1 is the result y; for functions, PWL and POLY, var1 is x and var2 is
// y. The tokens must end with the statement, since anything left over is an error.
void parse_general_constraint(TokenCursor& t, std::string name, const VarLookup& var, GeneralConstraints& g,
                              bool constants_in_list) {
  if (t.done()) t.error("expected a general constraint");
  int result = var(t.next());
  t.expect("=");
  std::string_view word = t.word("a general-constraint kind");
  double dval = 0.0;
  int type = kind_of(word, dval);
  if (type < 0) t.error("unknown general-constraint kind '", word, "'");
  int var1 = result, var2 = -1;
  std::string options;
  t.expect("(");
  if (has_operands(type)) {
    bool max = type == PMR_GENCONSTR_MAX, min = type == PMR_GENCONSTR_MIN;
    // The start value is neutral: a MAX without a constant keeps -PMR_INFINITY, which the writer
    // takes as none. MAX ( x , 3 , 5 ) with constants in the list stores x as the only operand and
    // 5 in dval.
    if (max || min) dval = max ? -PMR_INFINITY : PMR_INFINITY;
    if (!t.accept(")")) {
      do {
        double constant = 0;
        // The number test comes before the name lookup, so here a token that parses as a number is
        // a constant even if a variable bears that name.
        if ((max || min) && constants_in_list && parse_number(t.peek().text, constant)) {
          t.next();
          dval = max ? std::max(dval, constant) : std::min(dval, constant);
        } else {
          g.col.push_back(var(t.next()));
        }
      } while (t.accept(","));
      t.expect(")");
    }
    g.coef.resize(g.col.size(), 0.0);
    // The CONSTANT clause is read in both notations and replaces what the list gave.
    if ((max || min) && t.accept("CONSTANT")) dval = t.number();
  } else if (type == PMR_GENCONSTR_ABS) {
    var2 = var(t.next());
    t.expect(")");
  } else {
    // y = f(x): the store keeps x first, y second.
    var1 = var(t.next());
    var2 = result;
    t.expect(")");
    if (type == PMR_GENCONSTR_PWL) {
      parse_points(t, g.coef, g.coef2);
    } else if (type == PMR_GENCONSTR_POLY) {
      t.expect("COEFFICIENTS");
      while (!t.done() && !equal_ignoring_case(t.peek().text, "OPTIONS")) g.coef.push_back(t.number());
    } else if (type == PMR_GENCONSTR_EXPA || type == PMR_GENCONSTR_LOGA) {
      t.expect("BASE");
      dval = t.number();
    } else if (type == PMR_GENCONSTR_POW) {
      t.expect("EXPONENT");
      dval = t.number();
    }
    // Settings are kept as text, joined by single blanks, and are not checked here.
    if (t.accept("OPTIONS"))
      while (!t.done()) {
        options += options.empty() ? "" : " ";
        options += t.next().text;
      }
    // The length of a list is taken from g.col, so points and coefficients need a column each,
    // here -1. Three points add three such entries; a kind such as EXP adds none and gets an empty
    // list.
    g.col.resize(g.coef.size(), -1);
  }
  if (!t.done()) t.error("unexpected '", t.peek().text, "'");
  // All three arrays must end at the same length. The next PWL pushes its points straight onto
  // coef and coef2, and they would land at the wrong index if one array lagged behind.
  g.coef.resize(g.col.size(), 0.0);
  g.coef2.resize(g.col.size(), 0.0);
  g.entries.close_list(g.col.size());
  g.type.push_back(type);
  g.name.push_back(std::move(name));
  g.var1.push_back(var1);
  g.var2.push_back(var2);
  // ival and sense carry nothing for these kinds, but every per-constraint array needs an entry so
  // that one index fits them all.
  g.ival.push_back(0);
  g.sense.push_back('\0');
  g.dval.push_back(dval);
  g.options.push_back(std::move(options));
}

// Handles every kind that parse_general_constraint reads. Indicators must be written by the
// caller, as the MPS writer does with its IF lines.
void append_general_constraint(std::string& out, const Model& model, int gc, const WrittenNames& names,
                               bool constants_in_list) {
  const GeneralConstraints& g = model.data().gen;
  int type = g.type[gc];
  size_t b = g.entries.begin(gc), n = g.entries.size(gc);
  double dval = g.dval[gc];
  // For these kinds the result y is in var2, so the two variables swap places compared with ABS.
  bool y_of_x = type == PMR_GENCONSTR_PWL || type == PMR_GENCONSTR_POLY || is_function(type);
  out += names.vars[y_of_x ? g.var2[gc] : g.var1[gc]];
  out += " = ";
  out += type == PMR_GENCONSTR_NORM ? norm_word(dval) : kKindWords[type];
  out += " (";
  if (has_operands(type)) {
    for (size_t k = 0; k < n; ++k) {
      if (k > 0) out += " ,";
      append_word(out, names.vars[g.col[b + k]]);
    }
    bool constant =
        (type == PMR_GENCONSTR_MAX && dval > -PMR_INFINITY) || (type == PMR_GENCONSTR_MIN && dval < PMR_INFINITY);
    if (constant && constants_in_list) {
      // With no operands the constant stands alone, as in "MAX ( 3 )", and takes no comma.
      if (n > 0) out += " ,";
      append_value(out, dval);
    }
    out += " )";
    if (constant && !constants_in_list) {
      out += " CONSTANT";
      append_value(out, dval);
    }
    return;
  }
  append_word(out, names.vars[type == PMR_GENCONSTR_ABS ? g.var2[gc] : g.var1[gc]]);
  out += " )";
  if (type == PMR_GENCONSTR_ABS) return;
  if (type == PMR_GENCONSTR_PWL) {
    append_points(out, g.coef.data() + b, g.coef2.data() + b, n);
    return;
  }
  if (type == PMR_GENCONSTR_POLY) {
    out += " COEFFICIENTS";
    for (size_t k = 0; k < n; ++k) append_value(out, g.coef[b + k]);
  } else if (type == PMR_GENCONSTR_EXPA || type == PMR_GENCONSTR_LOGA) {
    out += " BASE";
    append_value(out, dval);
  } else if (type == PMR_GENCONSTR_POW) {
    out += " EXPONENT";
    append_value(out, dval);
  }
  // ABS and PWL have returned by now, so they are written without OPTIONS.
  std::string options = function_options(model, gc);
  if (!options.empty()) {
    out += " OPTIONS ";
    out += options;
  }
}

void parse_pwl_objective(TokenCursor& t, const VarLookup& var, ModelData& data) {
  const Token& name = t.next();
  int j = var(name);
  PiecewiseObjectives& p = data.pwl;
  // list_of_var gives the point list of a variable, or -1 for none. It grows only as far as the
  // variables that have one, so it can be shorter than the number of columns.
  if (p.list_of_var.size() <= static_cast<size_t>(j)) p.list_of_var.resize(j + 1, -1);
  if (p.list_of_var[j] >= 0)
    syntax_error(t.file(), name.line, "the piecewise-linear objective of '", name.text, "' is given twice");
  parse_points(t, p.x, p.y);
  if (!t.done()) t.error("unexpected '", t.peek().text, "'");
  // The number of lists closed so far is the index of the one about to be closed, so it must be
  // read before close_list.
  p.list_of_var[j] = static_cast<int>(p.points.lists());
  p.points.close_list(p.x.size());
  ++p.count;
}

// The variable must have a list: the caller checks that its entry in list_of_var is not -1.
void append_pwl_objective(std::string& out, const ModelData& data, int var, const WrittenNames& names) {
  const PiecewiseObjectives& p = data.pwl;
  int list = p.list_of_var[var];
  size_t b = p.points.begin(list);
  out += names.vars[var];
  append_points(out, p.x.data() + b, p.y.data() + b, p.points.size(list));
}

// Tells whether the objectives need a section of their own. The constant of objective 0 is not
// tested, as it lives in obj_constant, which the MPS writer puts in the RHS section.
bool has_objective_settings(const ModelData& data) {
  if (data.objectives.size() > 1) return true;
  const ObjectiveSettings& s = data.objectives[0];
  ObjectiveSettings defaults;
  return s.priority != defaults.priority || s.weight != defaults.weight || s.abstol != defaults.abstol ||
         s.reltol != defaults.reltol || !s.name.empty();
}

// Returns the objective's number, and marks it in given so that a second header for it is an
// error.
int parse_objective_header(std::string_view line, const std::vector<Token>& tokens, const std::string& file,
                           ModelData& data, std::vector<char>& given) {
  TokenCursor t(tokens, file);
  t.expect("OBJECTIVE");
  int k = t.integer();
  if (k < 0) syntax_error(file, tokens[1].line, "invalid objective number ", k);
  // Numbers may be skipped: a header for objective 3 after objective 0 also creates 1 and 2 with
  // default settings.
  if (data.objectives.size() <= static_cast<size_t>(k)) data.objectives.resize(k + 1);
  if (given.size() <= static_cast<size_t>(k)) given.resize(k + 1, 0);
  if (given[k]) syntax_error(file, tokens[1].line, "objective ", k, " is given twice");
  given[k] = 1;
  ObjectiveSettings& s = data.objectives[k];
  while (!t.done()) {
    const Token& key = t.next();
    if (equal_ignoring_case(key.text, "NAME")) {
      // The name is the rest of the line, blanks included, so NAME must be the last setting.
      s.name = std::string(rest_of_line(line, key.text));
      break;
    }
    // CONSTANT of objective 0 goes to the model's obj_constant; the other objectives keep theirs
    // in their own settings.
    if (equal_ignoring_case(key.text, "PRIORITY")) s.priority = t.integer();
    else if (equal_ignoring_case(key.text, "WEIGHT")) s.weight = t.number();
    else if (equal_ignoring_case(key.text, "ABSTOL")) s.abstol = t.number();
    else if (equal_ignoring_case(key.text, "RELTOL")) s.reltol = t.number();
    else if (equal_ignoring_case(key.text, "CONSTANT")) (k == 0 ? data.obj_constant : s.constant) = t.number();
    else syntax_error(file, key.line, "unknown objective setting '", key.text, "'");
  }
  return k;
}

void append_objective_header(std::string& out, const ModelData& data, int k, bool with_constant) {
  const ObjectiveSettings& s = data.objectives[k];
  out += " OBJECTIVE ";
  out += std::to_string(k);
  out += " PRIORITY ";
  out += std::to_string(s.priority);
  out += " WEIGHT";
  append_value(out, s.weight);
  out += " ABSTOL";
  append_value(out, s.abstol);
  out += " RELTOL";
  append_value(out, s.reltol);
  // Passed as false for objective 0 when its constant is written elsewhere.
  if (with_constant) {
    out += " CONSTANT";
    append_value(out, s.constant);
  }
  if (!s.name.empty()) {
    out += " NAME ";
    out += s.name;
  }
  out += '\n';
}

bool is_scenario_header(const std::vector<Token>& tokens) {
  return !tokens.empty() && equal_ignoring_case(tokens[0].text, "SCENARIO");
}

// Handles both kinds of line: a SCENARIO header opens a scenario, and a value line changes one
// bound, objective coefficient or right-hand side of the scenario opened last. Lines must
// therefore come in file order.
void parse_scenario_line(std::string_view line, const std::vector<Token>& tokens, const std::string& file,
                         const VarLookup& var, const std::function<int(const Token&)>& row, ModelData& data) {
  TokenCursor t(tokens, file);
  if (is_scenario_header(tokens)) {
    t.next();
    int k = t.integer();
    // Headers must count 0, 1, 2 and so on without gaps, since the number is the place in the
    // array.
    if (k != static_cast<int>(data.scenarios.size()))
      syntax_error(file, tokens[1].line, "expected scenario ", data.scenarios.size(), ", found scenario ", k);
    Scenario& s = data.scenarios.emplace_back();
    if (t.accept("NAME")) s.name = std::string(rest_of_line(line, tokens[2].text));
    // The cursor has only passed the word NAME, so tokens remain even for a valid name; they are
    // an error only when no name was taken.
    if (!t.done() && s.name.empty()) t.error("unexpected '", t.peek().text, "'");
    return;
  }
  if (data.scenarios.empty()) t.error("a scenario value before the first SCENARIO line");
  Scenario& s = data.scenarios.back();
  std::string_view what = t.word("LB, UB, OBJ or RHS");
  bool is_rhs = equal_ignoring_case(what, "RHS");
  std::vector<double>* values = is_rhs                               ? &s.rhs
                                : equal_ignoring_case(what, "LB")    ? &s.lb
                                : equal_ignoring_case(what, "UB")    ? &s.ub
                                : equal_ignoring_case(what, "OBJ")   ? &s.obj
                                                                      : nullptr;
  if (!values) syntax_error(file, tokens[0].line, "expected LB, UB, OBJ or RHS, found '", what, "'");
  if (t.done()) t.error("expected a name");
  const Token& element = t.next();
  int i = is_rhs ? row(element) : var(element);
  double v = t.number();
  if (!t.done()) t.error("unexpected '", t.peek().text, "'");
  // Places skipped on growing hold PMR_UNDEFINED, meaning the scenario leaves them as in the
  // model. A repeated line for the same element overwrites the earlier value.
  if (values->size() <= static_cast<size_t>(i)) values->resize(i + 1, PMR_UNDEFINED);
  (*values)[i] = v;
}

void append_scenarios(std::string& out, const ModelData& data, const WrittenNames& names) {
  for (size_t k = 0; k < data.scenarios.size(); ++k) {
    const Scenario& s = data.scenarios[k];
    out += " SCENARIO ";
    out += std::to_string(k);
    if (!s.name.empty()) {
      out += " NAME ";
      out += s.name;
    }
    out += '\n';
    auto values = [&](const char* what, const std::vector<double>& v, const std::vector<std::string>& element) {
      // A list may be shorter than the names, because it ends at the last element changed.
      for (size_t i = 0; i < v.size() && i < element.size(); ++i) {
        if (v[i] == PMR_UNDEFINED) continue;
        out += "    ";
        out += what;
        append_word(out, element[i]);
        append_value(out, v[i]);
        out += '\n';
      }
    };
    values("LB", s.lb, names.vars);
    values("UB", s.ub, names.vars);
    values("OBJ", s.obj, names.vars);
    // Right-hand sides are indexed by linear row, the numbering that Reader::finish sets up for
    // MPS files.
    values("RHS", s.rhs, names.rows);
  }
}

}  // namespace pelmora::files
