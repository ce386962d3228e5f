#include "files/written_names.h"

#include <unordered_map>
#include <unordered_set>

#include "files/text_format.h"
#include "model/attr_common.h"

namespace pelmora::files {
namespace {

bool has_blank(const std::string& name) {
  for (char c : name)
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') return true;
  return false;
}

// Why a name cannot be written in the given syntax, or null when it can.
const char* name_problem(const std::string& name, NameSyntax syntax) {
  if (has_blank(name)) return "holds a blank";
  if (is_reserved_token(name) || equal_ignoring_case(name, "'MARKER'")) return "is a reserved word";
  if (syntax == NameSyntax::Lp) {
    if (name.back() == ':') return "ends with a colon";
    if (name.front() == '\\') return "begins with a backslash";
    static const char* const kOperators[] = {"+", "-", "*", "^", "<", "<=", "=<", ">", ">=", "=>", "==", "::"};
    for (const char* op : kOperators)
      if (name == op) return "is an operator";
  }
  return nullptr;
}

void refuse(const std::string& file, const std::string& name, Kind kind, int index, const std::string& problem) {
  fail(PMR_ERROR_FILE_WRITE, "Unable to write file '", file, "': the name '", name, "' of ", singular(kind), " ",
       index, " ", problem, "; a file with generic names (.rlp or .rew) can be written instead");
}

// Fills out with the names of one element kind, checking each.
void collect(const std::vector<std::string>& stored, Kind kind, bool generic, NameSyntax syntax,
             const std::string& file, std::vector<std::string>& out) {
  out.resize(stored.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    int index = static_cast<int>(i);
    if (generic || stored[i].empty()) {
      out[i] = generated_name(kind, index);
      continue;
    }
    if (const char* problem = name_problem(stored[i], syntax)) refuse(file, stored[i], kind, index, problem);
    out[i] = stored[i];
  }
}

// Refuses a name that two elements share; `kinds` names the element kind of each list.
void check_unique(std::initializer_list<std::pair<const std::vector<std::string>*, Kind>> lists,
                  const std::string& file) {
  std::unordered_map<std::string_view, std::pair<Kind, int>> seen;
  for (const auto& [names, kind] : lists)
    for (size_t i = 0; i < names->size(); ++i) {
      auto [it, fresh] = seen.emplace((*names)[i], std::make_pair(kind, static_cast<int>(i)));
      if (!fresh)
        refuse(file, (*names)[i], kind, static_cast<int>(i),
               cat("is also the name of ", singular(it->second.first), " ", it->second.second));
    }
}

bool scenarios_change_rows(const ModelData& d) {
  for (const Scenario& s : d.scenarios)
    for (double v : s.rhs)
      if (v != PMR_UNDEFINED) return true;
  return false;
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

WrittenNames written_names(const Model& model, bool generic, NameSyntax syntax, const std::string& file) {
  const ModelData& d = model.data();
  WrittenNames names;
  collect(d.vars.name, Kind::Var, generic, syntax, file, names.vars);
  collect(d.rows.name, Kind::Constr, generic, syntax, file, names.rows);
  collect(d.qconstrs.name, Kind::QConstr, generic, syntax, file, names.qconstrs);
  collect(d.gen.name, Kind::GenConstr, generic, syntax, file, names.gens);
  check_unique({{&names.vars, Kind::Var}}, file);
  check_line_text(d.name, "model name", file);
  for (const ObjectiveSettings& o : d.objectives) check_line_text(o.name, "objective name", file);
  for (const Scenario& s : d.scenarios) check_line_text(s.name, "scenario name", file);
  for (int g = 0; g < d.gen.size(); ++g) {
    int type = d.gen.type[g];
    bool two = type != PMR_GENCONSTR_MAX && type != PMR_GENCONSTR_MIN && type != PMR_GENCONSTR_AND &&
               type != PMR_GENCONSTR_OR && type != PMR_GENCONSTR_NORM && type != PMR_GENCONSTR_INDICATOR;
    if (d.gen.var1[g] < 0 || (two && d.gen.var2[g] < 0))
      fail(PMR_ERROR_FILE_WRITE, "Unable to write file '", file, "': general constraint ", g,
           " refers to a deleted variable");
  }
  if (syntax == NameSyntax::Mps) {
    // Linear rows, quadratic rows and the rows of indicators share the ROWS section.
    std::vector<std::string> indicator_rows(names.gens.size());
    for (int g = 0; g < d.gen.size(); ++g)
      if (d.gen.type[g] == PMR_GENCONSTR_INDICATOR) indicator_rows[g] = names.gens[g];
    check_unique({{&names.rows, Kind::Constr}, {&names.qconstrs, Kind::QConstr}}, file);
    std::unordered_set<std::string_view> rows(names.rows.begin(), names.rows.end());
    rows.insert(names.qconstrs.begin(), names.qconstrs.end());
    for (int g = 0; g < d.gen.size(); ++g)
      if (!indicator_rows[g].empty() && !rows.insert(indicator_rows[g]).second)
        refuse(file, indicator_rows[g], Kind::GenConstr, g, "is also the name of a constraint");
  } else if (scenarios_change_rows(d)) {
    check_unique({{&names.rows, Kind::Constr}}, file);  // scenarios refer to rows by name
  }
  return names;
}

void check_line_text(const std::string& text, const char* what, const std::string& file) {
  if (text.find_first_of("\r\n") != std::string::npos)
    fail(PMR_ERROR_FILE_WRITE, "Unable to write file '", file, "': the ", what, " holds a line break");
}

std::string objective_row_name(const WrittenNames& names) {
  std::unordered_set<std::string_view> taken(names.rows.begin(), names.rows.end());
  taken.insert(names.qconstrs.begin(), names.qconstrs.end());
  taken.insert(names.gens.begin(), names.gens.end());
  std::string name = "OBJ";
  for (int k = 1; taken.count(name); ++k) name = cat("OBJ", k);
  return name;
}

}  // namespace pelmora::files
