#include "files/written_names.h"

#include <deque>
#include <unordered_set>

#include "files/lp_keywords.h"
#include "files/lp_layout.h"
#include "files/lp_lexer.h"
#include "files/text_format.h"
#include "model/attr_common.h"

namespace pelmora::files {
namespace {

// Words that readers of the LP format take for section keywords, infinity or
// a free bound wherever they stand (besides the words that begin a keyword of
// our reader).
const char* const kLpKeywords[] = {
    "min",  "max",     "minimize", "maximize", "minimise", "maximise", "minimum", "maximum", "st",
    "s.t.", "st.",     "subject",  "such",     "bound",    "bounds",   "bin",     "binary",  "binaries",
    "gen",  "general", "generals", "integer",  "integers", "semi",     "semis",   "sos",     "end",
    "free", "inf",     "infinity",
};

bool mps_can_hold(std::string_view name) {
  for (unsigned char c : name)
    if (c <= ' ' || c == 0x7f) return false;
  return !is_reserved_token(name) && !equal_ignoring_case(name, "'MARKER'");
}


// Gives the elements of one list their written names within a name space:
// first every name that can be written and is still free keeps itself (keep
// all lists of a space before generating), then the other elements get
// generated names that nothing in the space carries. Elements marked in
// `skip` belong to another space. With generic names nothing is kept.
class NameSpace {
 public:
  NameSpace(bool unique, bool generic, NameSyntax syntax, WrittenNames& report)
      : unique_(unique), generic_(generic), syntax_(syntax), report_(report) {}

  // `stored`: the elements' names (a NameList or a vector of texts).
  template <class Names>
  void keep(const Names& stored, const std::vector<char>* skip, std::vector<std::string>& out) {
    if (out.size() != stored.size()) out.assign(stored.size(), std::string());
    if (generic_) return;
    for (size_t i = 0; i < stored.size(); ++i) {
      const std::string& name = stored[i];
      if (name.empty() || (skip && (*skip)[i]) || !can_hold(name)) continue;
      if (taken_.insert(name).second || !unique_) out[i] = name;
    }
  }

  template <class Names>
  void generate(const Names& stored, Kind kind, const std::vector<char>* skip, std::vector<std::string>& out) {
    for (size_t i = 0; i < stored.size(); ++i) {
      if (!out[i].empty() || (skip && (*skip)[i])) continue;
      out[i] = fresh(generated_name(kind, static_cast<int>(i)));
      if (generic_ || stored[i].empty()) continue;
      if (report_.replaced++ == 0) report_.first_replaced = cat(singular(kind), " '", stored[i], "' as '", out[i], "'");
    }
  }

  // A name nothing in the space carries: base, else base_1, base_2, ...
  std::string fresh(const std::string& base) {
    std::string name = base;
    for (int k = 1; taken_.count(name); ++k) name = cat(base, "_", k);
    taken_.insert(generated_.emplace_back(name));
    return name;
  }

 private:
  bool can_hold(const std::string& name) const {
    return syntax_ == NameSyntax::Lp ? lp_can_hold(name) : mps_can_hold(name);
  }

  bool unique_, generic_;
  NameSyntax syntax_;
  WrittenNames& report_;
  std::unordered_set<std::string_view> taken_;  // views of the model's names and of generated_
  std::deque<std::string> generated_;
};

bool scenarios_change_rows(const ModelData& d) {
  for (const Scenario& s : d.scenarios)
    for (double v : s.rhs)
      if (v != PMR_UNDEFINED) return true;
  return false;
}

void check_general_constraints(const GeneralConstraints& g, const std::string& file) {
  for (int k = 0; k < g.size(); ++k) {
    int type = g.type[k];
    bool two = type != PMR_GENCONSTR_MAX && type != PMR_GENCONSTR_MIN && type != PMR_GENCONSTR_AND &&
               type != PMR_GENCONSTR_OR && type != PMR_GENCONSTR_NORM && type != PMR_GENCONSTR_INDICATOR;
    if (g.var1[k] < 0 || (two && g.var2[k] < 0))
      fail(PMR_ERROR_FILE_WRITE, "Unable to write file '", file, "': general constraint ", k,
           " refers to a deleted variable");
  }
}

}  // namespace

const char* singular(Kind kind) {
  switch (kind) {
    case Kind::Var: return "variable";
    case Kind::Constr: return "constraint";
    case Kind::QConstr: return "quadratic constraint";
    case Kind::GenConstr: return "general constraint";
    case Kind::Sos: return "SOS constraint";
  }
  return "element";
}

bool is_reserved_token(std::string_view token) {
  static const char* const kReserved[] = {"(", ")", ",", "=", "->", ":"};
  for (const char* word : kReserved)
    if (token == word) return true;
  return false;
}

bool lp_can_hold(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  for (unsigned char c : name)
    if (c <= ' ' || c == 0x7f || c == '\\') return false;
  // The reader's lexer must give the name back as one name, also where a
  // colon follows it (labels, SOS members): no number or operator at its
  // start, no operator outside a bracket that it opens and closes.
  std::string followed(name);
  followed += ':';
  std::vector<Token> tokens;
  lp::lex_line(followed, 0, tokens);
  if (tokens.size() != 2 || tokens[0].text != name || lp::is_numeric(name) || lp::is_operator(name)) return false;
  if (is_reserved_token(name) || lp::begins_keyword(name)) return false;
  for (const char* word : kLpKeywords)
    if (equal_ignoring_case(name, word)) return false;
  return true;
}

bool indicators_come_first(const GeneralConstraints& gen) {
  bool other = false;
  for (int type : gen.type) {
    if (type != PMR_GENCONSTR_INDICATOR) other = true;
    else if (other) return false;
  }
  return true;
}

WrittenNames written_names(const Model& model, bool generic, NameSyntax syntax, const std::string& file) {
  const ModelData& d = model.data();
  check_general_constraints(d.gen, file);
  check_line_text(d.name, "model name", file);
  for (const ObjectiveSettings& o : d.objectives) check_line_text(o.name, "objective name", file);
  for (const Scenario& s : d.scenarios) check_line_text(s.name, "scenario name", file);

  WrittenNames names;
  NameSpace vars(true, generic, syntax, names);
  vars.keep(d.vars.name, nullptr, names.vars);
  vars.generate(d.vars.name, Kind::Var, nullptr, names.vars);
  std::vector<char> indicator(d.gen.size()), other(d.gen.size());
  for (int k = 0; k < d.gen.size(); ++k) {
    indicator[k] = d.gen.type[k] == PMR_GENCONSTR_INDICATOR;
    other[k] = !indicator[k];
  }

  if (syntax == NameSyntax::Mps) {
    // Linear rows, quadratic rows and the rows of indicators share the ROWS
    // section; the labels of the other general constraints need not be unique.
    NameSpace rows(true, generic, syntax, names), labels(false, generic, syntax, names);
    rows.keep(d.rows.name, nullptr, names.rows);
    rows.keep(d.qconstrs.name, nullptr, names.qconstrs);
    rows.keep(d.gen.name, &other, names.gens);
    labels.keep(d.gen.name, &indicator, names.gens);
    rows.generate(d.rows.name, Kind::Constr, nullptr, names.rows);
    rows.generate(d.qconstrs.name, Kind::QConstr, nullptr, names.qconstrs);
    rows.generate(d.gen.name, Kind::GenConstr, &other, names.gens);
    labels.generate(d.gen.name, Kind::GenConstr, &indicator, names.gens);
    names.objective_row = rows.fresh("OBJ");
    return names;
  }

  // LP: labels need not be unique, except the rows that scenarios refer to.
  NameSpace rows(scenarios_change_rows(d), generic, syntax, names), labels(false, generic, syntax, names);
  rows.keep(d.rows.name, nullptr, names.rows);
  rows.generate(d.rows.name, Kind::Constr, nullptr, names.rows);
  labels.keep(d.qconstrs.name, nullptr, names.qconstrs);
  labels.keep(d.gen.name, nullptr, names.gens);
  labels.generate(d.qconstrs.name, Kind::QConstr, nullptr, names.qconstrs);
  labels.generate(d.gen.name, Kind::GenConstr, nullptr, names.gens);
  // A range row is written as  terms - v = 0  with the range as the bounds of v.
  names.range_vars.assign(d.rows.size(), std::string());
  for (int i = 0; i < d.rows.size(); ++i) {
    if (!lp::is_range_row(d.rows, i)) continue;
    std::string base = "Rg" + names.rows[i];
    names.range_vars[i] = vars.fresh(lp_can_hold(base) ? base : cat("RgR", i));
  }
  return names;
}

std::string replaced_names_notice(const WrittenNames& names, const std::string& file) {
  if (names.replaced == 0) return std::string();
  if (names.replaced == 1)
    return cat("Warning: 1 name cannot be written to file '", file,
               "' as it stands; the element is written under a generated name (", names.first_replaced, ")\n");
  return cat("Warning: ", names.replaced, " names cannot be written to file '", file,
             "' as they stand; those elements are written under generated names (first: ", names.first_replaced,
             ")\n");
}

void check_line_text(const std::string& text, const char* what, const std::string& file) {
  if (text.find_first_of("\r\n") != std::string::npos)
    fail(PMR_ERROR_FILE_WRITE, "Unable to write file '", file, "': the ", what, " holds a line break");
}

}  // namespace pelmora::files
