// Each help text joins the prose of param_help_texts.def with the type,
// range and default from the library's parameter table, so the texts and
// the library can never disagree on them.
#include "core/param_help.h"

#include <map>
#include <string>

namespace rv {

namespace {

struct TableEntry {
  const char* type;  // "Integer", "Double", "String"
  const char* minimum;  // as the table writes it; null for texts
  const char* maximum;
  std::string def;
};

const std::map<std::string, TableEntry>& table_entries() {
  static const auto* entries = new std::map<std::string, TableEntry>{
#define PMR_INT_PARAM(name, minimum, maximum, def, flags, effect, meaning) \
  {#name, {"Integer", #minimum, #maximum, #def}},
#define PMR_DBL_PARAM(name, minimum, maximum, def, flags, effect, meaning) \
  {#name, {"Double", #minimum, #maximum, #def}},
#define PMR_STR_PARAM(name, def, flags, effect, meaning) \
  {#name, {"String", nullptr, nullptr, std::string("\"") + def + "\""}},
#include "../../pelmora/tables/params.def"
#undef PMR_INT_PARAM
#undef PMR_DBL_PARAM
#undef PMR_STR_PARAM
  };
  return *entries;
}

void append_section(std::string& out, const char* heading, const std::string& body) {
  if (!out.empty() && out != "\n") out += "\n";
  out += "  ";
  out += heading;
  out += ":\n";
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find('\n', start);
    if (end == std::string::npos) end = body.size();
    std::string line = body.substr(start, end - start);
    if (!line.empty()) out += "    " + line;
    out += "\n";
    start = end + 1;
  }
}

// "Minimum : -1" / "Maximum :  3": a value lines up with a negative one.
std::string values_body(const TableEntry& e) {
  if (!e.minimum) return "Default : " + e.def;
  const std::string values[3] = {e.minimum, e.maximum, e.def};
  bool any_negative = false;
  for (const std::string& v : values) any_negative |= v[0] == '-';
  const char* labels[3] = {"Minimum : ", "Maximum : ", "Default : "};
  std::string body;
  for (int i = 0; i < 3; ++i) {
    if (i) body += "\n";
    body += labels[i];
    if (any_negative && values[i][0] != '-') body += " ";
    body += values[i];
  }
  return body;
}

std::string help_text(const char* name, const char* purpose, const char* notes) {
  const TableEntry& e = table_entries().at(name);
  std::string out = "\n";
  append_section(out, "PARAMETER NAME", name);
  append_section(out, "TYPE", e.type);
  append_section(out, "PURPOSE", purpose);
  append_section(out, "VALUES", values_body(e));
  if (notes) append_section(out, "NOTES", notes);
  return out + "  ";
}

}  // namespace

py::object param_help_table() {
  struct Prose {
    const char* name;
    const char* purpose;
    const char* notes;
  };
  static const Prose prose[] = {
#define PARAM_HELP(name, purpose, notes) {#name, purpose, notes},
#include "core/param_help_texts.def"
#undef PARAM_HELP
  };
  py::dict table;
  for (const Prose& p : prose) table[p.name] = py::str(help_text(p.name, p.purpose, p.notes));
  return std::move(table);
}

}  // namespace rv
