/*
 * Turns the text of attribute files into attribute writes on a model, and a model's values back
 * into such text. Reading goes line by line: ElementNames resolves a name to an index, the value
 * is parsed, and AttrWrites checks and keeps it. The kept writes reach the model after the last
 * line, so an error on the way leaves nothing queued. Writing builds one string per kind of file,
 * from the last solution or from attribute values. Basis files have their own reader and writer.
 */
#include "files/attr_files.h"

#include <type_traits>
#include <unordered_map>

#include "files/text_format.h"
#include "files/written_names.h"
#include "model/attr_common.h"

namespace pelmora::files {
namespace {

// ---- reading

// A value line "name value": the value is the last token and the name all
// before it, so that names holding blanks read back.
struct NameValue {
  std::string_view name, value, extra;  // extra: a third field (hint priority)
};

// Needs at least two tokens, which read_attribute_file checks first. With with_extra, a number in
// the last place but one makes the last two tokens value and priority: "x 5 10" gives x, 5 and 10.
// In "my var 5" the token "var" is no number, so the name is "my var" and there is no priority.
NameValue name_value(std::string_view line, const std::vector<std::string_view>& tok, bool with_extra) {
  NameValue nv;
  size_t values = with_extra && tok.size() >= 3 && is_number(tok[tok.size() - 2]) ? 2 : 1;
  nv.value = tok[tok.size() - values];
  if (values == 2) nv.extra = tok.back();
  // The tokens are views into line, so the pointer difference is the offset where the value
  // starts. Cutting the line there, rather than joining tokens, keeps the blanks inside a name as
  // they were written.
  nv.name = trim(line.substr(0, static_cast<size_t>(nv.value.data() - line.data())));
  return nv;
}

double number(std::string_view token, const std::string& file, int line) {
  double v;
  if (!parse_number(token, v)) syntax_error(file, line, "invalid number '", token, "'");
  return v;
}

int integer(std::string_view token, const std::string& file, int line) {
  int v;
  if (!parse_int(token, v)) syntax_error(file, line, "invalid integer '", token, "'");
  return v;
}

// Elements of any kind by name: committed ones first, then the additions that
// wait for the next update (their indices follow the committed ones), so that
// a file read right after building finds what was built. An element without a
// name is found by its generated name. Tables are built on first use.
class ElementNames {
 public:
  explicit ElementNames(const Model& m) : m_(m) {}
  // Returns -1 when neither the committed nor the pending elements hold the name. Variables and
  // constraints go through the model's own lookup, so committed_ gets tables for the other owners
  // only.
  int find(int owner, std::string_view name) {
    std::string text(name);
    int i = owner == PMR_OWNER_VAR      ? m_.var_by_name(text.c_str())
            : owner == PMR_OWNER_CONSTR ? m_.constr_by_name(text.c_str())
                                        : look_up(committed_[owner], text, [&] { fill_committed(owner); });
    return i >= 0 ? i : look_up(pending_[owner], text, [&] { fill_pending(owner); });
  }

 private:
  using Table = std::unordered_map<std::string, int>;
  template <class Fill>
  static int look_up(std::pair<bool, Table>& table, const std::string& name, Fill fill) {
    // The flag, not the size of the table, tells whether it was filled, so an owner without
    // elements is not scanned again at each miss. A filled table is not refreshed: the model must
    // stay unchanged while lookups go on.
    if (!table.first) {
      fill();
      table.first = true;
    }
    auto it = table.second.find(name);
    return it == table.second.end() ? -1 : it->second;
  }
  void fill_committed(int owner) {
    Table& table = committed_[owner].second;
    int n = m_.element_count(owner);
    // emplace keeps the entry that is already there, so of several elements with one name the
    // lowest index is found.
    for (int i = 0; i < n; ++i)
      table.emplace(owner == PMR_OWNER_QCONSTR     ? m_.element_str(A_QCName, i)
                    : owner == PMR_OWNER_GENCONSTR ? m_.element_str(A_GenConstrName, i)
                                                   : generated_name(Kind::Sos, i),
                    i);
  }
  void fill_pending(int owner) {
    const PendingChanges& p = m_.pending();
    int first = m_.element_count(owner), space = m_.element_space(owner);
    auto name_of = [&](int i) -> std::string {
      // Pending names are stored from 0, while indices go on after the committed elements: with 10
      // committed, index 11 reads names[1]. A list of names that is too short gives an empty name,
      // and the element then goes by its generated one.
      size_t k = static_cast<size_t>(i - first);
      auto from = [k](const auto& names) { return k < names.size() ? names[k] : std::string(); };
      if (owner == PMR_OWNER_VAR) return from(p.vars.name);
      if (owner == PMR_OWNER_CONSTR) return from(p.rows.name);
      if (owner == PMR_OWNER_QCONSTR) return from(p.qconstrs.name);
      if (owner == PMR_OWNER_GENCONSTR) return from(p.gen.name);
      return std::string();  // SOS constraints have generated names only
    };
    Table& table = pending_[owner].second;
    // Since emplace does not overwrite, this order decides clashes: if element 11 is explicitly
    // given the name that would be generated for unnamed element 10, the name finds 11.
    for (int i = first; i < space; ++i)  // explicit names before generated ones
      if (!name_of(i).empty()) table.emplace(name_of(i), i);
    for (int i = first; i < space; ++i)
      if (name_of(i).empty()) table.emplace(generated_name(owner_kind(owner), i), i);
  }

  const Model& m_;
  std::unordered_map<int, std::pair<bool, Table>> committed_, pending_;
};

// "Attr value" for a model attribute, "Attr element value" for an element
// attribute; a text value is the rest of the line.
void attribute_line(std::string_view line, const std::vector<std::string_view>& tok, int line_no,
                    const std::string& file, ElementNames& elements, AttrWrites& writes) {
  int attr = find_attr(tok[0]);
  if (attr < 0) syntax_error(file, line_no, "unknown attribute '", tok[0], "'");
  const AttrSpec& s = attr_spec(attr);
  if (!s.settable) syntax_error(file, line_no, "attribute '", s.name, "' cannot be set");
  // Stays -1 for a model attribute, which has no element.
  int element = -1;
  std::string_view after = tok[0];
  if (s.owner != PMR_OWNER_MODEL) {
    if (tok.size() < 2) syntax_error(file, line_no, "expected an element name");
    // The element name is a single token here, unlike in the other files, so a name with blanks
    // cannot be found.
    element = elements.find(s.owner, tok[1]);
    if (element < 0) syntax_error(file, line_no, "unknown ", singular(owner_kind(s.owner)), " '", tok[1], "'");
    after = tok[1];
  }
  // after is the last token before the value. For a text attribute A of element x, the line "A x
  // my tag" leaves "my tag".
  std::string_view value = rest_of_line(line, after);
  if (s.type != PMR_TYPE_STRING && (value.empty() || value.find(' ') != std::string_view::npos))
    syntax_error(file, line_no, "expected one value for attribute '", s.name, "'");
  // The C++ type handed to add selects the list that the value is checked and stored in, so each
  // case must convert to the type of the attribute. What is left for the default is text.
  switch (s.type) {
    case PMR_TYPE_CHAR:
      if (value.size() != 1) syntax_error(file, line_no, "invalid value '", value, "'");
      writes.add(attr, element, value[0], line_no);
      break;
    case PMR_TYPE_INT: writes.add(attr, element, integer(value, file, line_no), line_no); break;
    case PMR_TYPE_DOUBLE: writes.add(attr, element, number(value, file, line_no), line_no); break;
    default: writes.add(attr, element, std::string(value), line_no); break;
  }
}

// ---- writing

std::string header(const char* what) { return cat("# ", what, "\n"); }

void value_line(std::string& out, const std::string& name, double value) {
  out += name;
  out += ' ';
  append_number(out, value);
  out += '\n';
}

// The values of the last solution, or null.
const std::vector<double>* solution_values(const Model& m) {
  const Solution* s = m.solution();
  if (!s) return nullptr;
  // A list shorter than the number of variables counts as no solution, because the callers read
  // one value for each variable.
  auto it = s->element_number.find(A_X);
  return it == s->element_number.end() || static_cast<int>(it->second.size()) < m.num_vars() ? nullptr
                                                                                              : &it->second;
}

std::string solution_text(const Model& m) {
  const std::vector<double>* x = solution_values(m);
  if (!x) fail(PMR_ERROR_DATA_NOT_AVAILABLE, "No solution available to write");
  const Solution* s = m.solution();
  // A solution without an objective value is still written, just without the objective line.
  auto obj = s->model_number.find(A_ObjVal);
  return solution_file_text(m, x->data(), obj != s->model_number.end() ? &obj->second : nullptr);
}

// The solution when there is one, else the start that StartNumber chooses.
std::string start_text(const Model& m) {
  const std::vector<double>* x = solution_values(m);
  std::string out = header("MIP start");
  for (int j = 0; j < m.num_vars(); ++j) {
    // One source serves the whole file: with a solution present, start values are not looked at. A
    // variable whose start is undefined gets no line, so a partial start stays partial.
    double v = x ? (*x)[j] : m.element_dbl(A_Start, j);
    if (v != PMR_UNDEFINED) value_line(out, m.var_name(j), v);
  }
  return out;
}

std::string hints_text(const Model& m) {
  std::string out = header("Variable hints: name, value, priority");
  for (int j = 0; j < m.num_vars(); ++j) {
    double v = m.element_dbl(A_VarHintVal, j);
    // A priority alone is not written: without a hint value the variable has no line.
    if (v == PMR_UNDEFINED) continue;
    out += m.var_name(j);
    out += ' ';
    append_number(out, v);
    // The priority is written even when it is 0. Then "x 1 5 0" reads back as the name "x 1" with
    // value 5, because name_value finds two numbers at the end.
    out += cat(" ", m.element_int(A_VarHintPri, j), "\n");
  }
  return out;
}

std::string priorities_text(const Model& m) {
  std::string out = header("Branching priorities");
  for (int j = 0; j < m.num_vars(); ++j) {
    int p = m.element_int(A_BranchPriority, j);
    // Reading makes writes only for the names listed, so a variable left out here keeps the
    // priority that the reading model has.
    if (p != 0) out += cat(m.var_name(j), " ", p, "\n");
  }
  return out;
}

// Settable element attributes that model files do not carry, written where
// they differ from their defaults.
std::string attributes_text(const Model& m, const std::string& file) {
  // An attribute added here must belong to elements and be settable, or attribute_line refuses it
  // on reading. It must also be a double, an int or a string, as the last branch below reads
  // whatever is left as text.
  static const int kAttrs[] = {A_Start,      A_VarHintVal,      A_VarHintPri, A_BranchPriority, A_Partition,
                               A_PoolIgnore, A_IISLBForce,      A_IISUBForce, A_PStart,         A_VTag,
                               A_DStart,     A_Lazy,            A_IISConstrForce, A_CTag,       A_IISSOSForce,
                               A_IISQConstrForce, A_QCTag,      A_IISGenConstrForce};
  std::string out = header("Attribute values: attribute, element, value");
  for (int attr : kAttrs) {
    const AttrSpec& s = attr_spec(attr);
    Kind kind = owner_kind(s.owner);
    for (int i = 0; i < m.element_count(s.owner); ++i) {
      std::string value;
      if (s.type == PMR_TYPE_DOUBLE) {
        double v = m.element_dbl(attr, i);
        if (v == extra_default_number(attr)) continue;
        value = format_number(v);
      } else if (s.type == PMR_TYPE_INT) {
        int v = m.element_int(attr, i);
        if (v == extra_default_integer(attr)) continue;
        value = std::to_string(v);
      } else {
        value = m.element_str(attr, i);
        if (value.empty()) continue;
        check_line_text(value, s.name, file);
      }
      std::string name = kind == Kind::Var      ? m.var_name(i)
                         : kind == Kind::Constr ? m.constr_name(i)
                         : kind == Kind::Sos    ? generated_name(Kind::Sos, i)
                         : m.element_str(kind == Kind::QConstr ? A_QCName : A_GenConstrName, i);
      // attribute_line would split such a name: with "my var" and value 5 it would look for
      // element "my" and take "var 5" as the value. Elements at their default are skipped before
      // this point, so their names do not matter.
      if (name.find_first_of(" \t\r\n") != std::string::npos)
        fail(PMR_ERROR_FILE_WRITE, "Unable to write file '", file, "': the name '", name, "' holds a blank");
      out += cat(s.name, " ", name, " ", value, "\n");
    }
  }
  return out;
}

}  // namespace

std::string solution_file_text(const Model& m, const double* x, const double* objective) {
  std::string out = header("Solution");
  // The leading '#' is the comment character given to for_each_data_line, so this line is not read
  // back as a variable.
  if (objective) out += cat("# Objective value = ", format_number(*objective), "\n");
  for (int j = 0; j < m.num_vars(); ++j) value_line(out, m.var_name(j), x[j]);
  return out;
}

void read_attribute_file(Model& model, FileKind kind, std::string_view text, const std::string& file) {
  if (kind == FileKind::Basis) return read_basis_file(model, text, file);
  if (kind == FileKind::JsonSolution)
    fail(PMR_ERROR_INVALID_ARGUMENT, "Unable to read file '", file, "': JSON solution files are written, not read");
  AttrWrites writes(model, file);
  ElementNames elements(model);
  for_each_data_line(text, '#', [&](std::string_view line, const std::vector<std::string_view>& tok, int n) {
    if (kind == FileKind::Attributes) return attribute_line(line, tok, n, file, elements, writes);
    if (tok.size() < 2) syntax_error(file, n, "expected a variable name and a value");
    // Only hints have a third field. In the other kinds "x 1 5" is the name "x 1" with value 5.
    NameValue nv = name_value(line, tok, kind == FileKind::Hints);
    int j = elements.find(PMR_OWNER_VAR, nv.name);
    if (j < 0) syntax_error(file, n, "unknown variable '", nv.name, "'");
    switch (kind) {
      // The values of a solution file are read as a MIP start, not as a solution of the model.
      case FileKind::Solution:
      case FileKind::MipStart: writes.add(A_Start, j, number(nv.value, file, n), n); break;
      case FileKind::Hints:
        writes.add(A_VarHintVal, j, number(nv.value, file, n), n);
        // Without a priority on the line no write is made, and the variable's priority stays as it
        // is.
        if (!nv.extra.empty()) writes.add(A_VarHintPri, j, integer(nv.extra, file, n), n);
        break;
      case FileKind::Priorities: writes.add(A_BranchPriority, j, integer(nv.value, file, n), n); break;
      default: break;
    }
  });
  // Reached when every line has passed, since a bad one leaves by an exception before this.
  writes.apply(model);
}

std::string attribute_file_text(const Model& model, FileKind kind, const std::string& file) {
  switch (kind) {
    case FileKind::Solution: return solution_text(model);
    case FileKind::MipStart: return start_text(model);
    case FileKind::Hints: return hints_text(model);
    case FileKind::Priorities: return priorities_text(model);
    case FileKind::Basis: return basis_file_text(model, file);
    case FileKind::Attributes: return attributes_text(model, file);
    case FileKind::JsonSolution: return model.json_solution() + "\n";
    default: break;
  }
  fail(PMR_ERROR_INTERNAL, "Not an attribute file: '", file, "'");
}

// Only the last run is extended; an earlier run of the same attribute is left alone, which keeps
// the writes in file order. Two hint lines with priorities thus give four runs: value, priority,
// value, priority.
AttrWrites::Run& AttrWrites::run(int attr) {
  if (runs_.empty() || runs_.back().attr != attr) {
    runs_.emplace_back();
    runs_.back().attr = attr;
  }
  return runs_.back();
}

void AttrWrites::check(int attr, int element, const AttrValues& value, int line) const {
  try {
    bool model_attr = attr_spec(attr).owner == PMR_OWNER_MODEL;
    // Checks a single write as an array of length one. A model attribute has no index, so null is
    // passed in place of the -1.
    model_.check_attr_write(attr, 1, model_attr ? nullptr : &element, value);
  } catch (const Failure& f) {
    // Failures of the model's check are raised again with the place in the file added.
    syntax_error(file_, line, f.message());
  }
}

template <class T>
void AttrWrites::add(int attr, int element, T value, int line) {
  AttrValues v;
  // AttrValues takes texts as an array of C strings; this variable is that array, with one entry,
  // and has to live until the check is done.
  const char* text = nullptr;
  if constexpr (std::is_same_v<T, double>) v.numbers = &value;
  else if constexpr (std::is_same_v<T, int>) v.ints = &value;
  else if constexpr (std::is_same_v<T, char>) v.chars = &value;
  else v.texts = &(text = value.c_str());
  // Must come before the value is stored: v points into value, which the string case moves from
  // below. A write that fails the check also leaves the runs untouched.
  check(attr, element, v, line);
  Run& r = run(attr);
  r.ind.push_back(element);
  if constexpr (std::is_same_v<T, double>) r.numbers.push_back(value);
  else if constexpr (std::is_same_v<T, int>) r.ints.push_back(value);
  else if constexpr (std::is_same_v<T, char>) r.chars.push_back(value);
  else r.texts.push_back(std::move(value));
}

// The template's body is in this source file, so other sources, such as the basis reader, can link
// only to the types instantiated here.
template void AttrWrites::add<double>(int, int, double, int);
template void AttrWrites::add<int>(int, int, int, int);
template void AttrWrites::add<char>(int, int, char, int);
template void AttrWrites::add<std::string>(int, int, std::string, int);

void AttrWrites::apply(Model& model) const {
  for (const Run& r : runs_) {
    // These pointers refer to the strings kept in the run, which stay in place during the calls
    // below.
    std::vector<const char*> texts;
    for (const std::string& t : r.texts) texts.push_back(t.c_str());
    size_t n = r.ind.size();
    bool model_attr = attr_spec(r.attr).owner == PMR_OWNER_MODEL;
    // A model attribute takes one value a call (its element index is -1).
    for (size_t k = 0; k < n; k += model_attr ? 1 : n) {
      // A run fills one of the four lists, the one for its attribute's type; the others are passed
      // as null. For elements the loop runs once with k = 0, which is why the indices need no
      // offset. Three writes of a model attribute make three calls, with k = 0, 1 and 2. A run is
      // created just before its first value is added, so n is at least 1 and the loop moves on.
      AttrValues v;
      v.numbers = r.numbers.empty() ? nullptr : r.numbers.data() + k;
      v.ints = r.ints.empty() ? nullptr : r.ints.data() + k;
      v.chars = r.chars.empty() ? nullptr : r.chars.data() + k;
      v.texts = texts.empty() ? nullptr : texts.data() + k;
      model.write_attr(r.attr, model_attr ? 1 : static_cast<int>(n), model_attr ? nullptr : r.ind.data(), v);
    }
  }
}

}  // namespace pelmora::files
