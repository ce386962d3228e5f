// The MPS reader: free MPS, and fixed MPS where a line does not split into the
// expected number of blank-separated fields (names holding blanks). Sections
// are read as they come; rows become linear, quadratic or indicator rows at
// the end, once every section that can claim them has been read.
#include <cmath>
#include <unordered_map>

#include "files/model_files.h"
#include "files/section_syntax.h"
#include "files/text_format.h"

namespace pelmora::files {
namespace {

enum class Section {
  None, Rows, Columns, Rhs, Ranges, Bounds, ObjSense, ObjName, QuadObj, QMatrix, QcMatrix, GeneralConstraints,
  PwlObj, MultiObj, Sos, Scenarios
};

struct SectionName {
  const char* text;
  Section section;
};
const SectionName kSections[] = {
    {"ROWS", Section::Rows},           {"COLUMNS", Section::Columns},
    {"RHS", Section::Rhs},             {"RANGES", Section::Ranges},
    {"BOUNDS", Section::Bounds},       {"OBJSENSE", Section::ObjSense},
    {"OBJSENS", Section::ObjSense},    {"OBJNAME", Section::ObjName},
    {"QUADOBJ", Section::QuadObj},     {"QSECTION", Section::QuadObj},
    {"QMATRIX", Section::QMatrix},     {"QCMATRIX", Section::QcMatrix},
    {"GENCONS", Section::GeneralConstraints}, {"INDICATORS", Section::GeneralConstraints},
    {"PWLOBJ", Section::PwlObj},       {"MULTIOBJ", Section::MultiObj},
    {"SOS", Section::Sos},             {"SCENARIOS", Section::Scenarios},
};

enum class RowKind : unsigned char { Free, Linear, Quadratic, Indicator };

struct RowInfo {
  char type;  // N, L, G, E
  RowKind kind = RowKind::Linear;
  double rhs = 0.0;
  double range = 0.0;
  bool has_range = false;
  int range_line = 0;
};

// The fields of a fixed-format line: columns 2-3, 5-12, 15-22, 25-36, 40-47, 50-61.
struct FixedFields {
  std::string_view f[6];
  explicit FixedFields(std::string_view line) {
    static const size_t kStart[] = {1, 4, 14, 24, 39, 49}, kWidth[] = {2, 8, 8, 12, 8, 12};
    for (int k = 0; k < 6; ++k)
      if (line.size() > kStart[k]) f[k] = trim(line.substr(kStart[k], kWidth[k]));
  }
};

bool is_number(std::string_view token) {
  double ignored;
  return parse_number(token, ignored);
}

// A COLUMNS, RHS or RANGES line: a head field (column or set name) and one or
// two pairs of a row and a value. A line is read in free format when its
// blank-separated tokens fit; otherwise, or when they name no known row or
// give no number, in fixed format (names holding blanks).
struct RowValues {
  std::string_view head, pairs[4];
  int npairs = 0;
};

class MpsReader {
 public:
  MpsReader(std::string_view text, const std::string& file) : text_(text), file_(file) {}
  ModelData read();

 private:
  template <class... Parts>
  [[noreturn]] void error(const Parts&... parts) const {
    syntax_error(file_, line_no_, parts...);
  }
  double number(std::string_view token) const {
    double v;
    if (!parse_number(token, v)) error("invalid number '", token, "'");
    return v;
  }
  int row(std::string_view name) const {
    auto it = row_index_.find(name);
    if (it == row_index_.end()) error("unknown row '", name, "'");
    return it->second;
  }
  int column(std::string_view name) const {
    auto it = col_index_.find(name);
    if (it == col_index_.end()) error("unknown column '", name, "'");
    return it->second;
  }
  int add_column(std::string_view name);
  bool fits(const RowValues& v) const;
  RowValues row_values(std::string_view line, bool head_optional) const;

  void section_line(std::string_view line);
  void rows_line(std::string_view line);
  void columns_line(std::string_view line);
  void rhs_or_ranges_line(std::string_view line, bool ranges);
  void bounds_line(std::string_view line);
  void quadratic_line(double diagonal_factor, double factor);
  void general_constraints_line();
  void multiobj_line(std::string_view line);
  void sos_line();
  void set_sense(std::string_view word);
  void finish();
  void finish_rows();

  std::string_view text_;
  const std::string& file_;
  int line_no_ = 0;
  std::vector<std::string_view> tok_;
  std::vector<Token> tokens_;  // tok_ with the line number, for the shared statement parsers
  Section section_ = Section::None;
  ModelData d_;

  std::vector<RowInfo> rows_;
  std::vector<std::string_view> row_names_;
  std::unordered_map<std::string_view, int> row_index_, col_index_;
  int objective_ = -1;
  std::string_view objective_name_;
  std::vector<int> entry_row_, entry_col_;
  std::vector<double> entry_val_;
  bool integer_block_ = false;
  int last_column_ = -1;
  std::string_view last_column_name_, rhs_set_, range_set_, bound_set_;
  int qc_row_ = -1;  // row of the QCMATRIX section being read
  std::vector<std::vector<std::pair<std::pair<int, int>, double>>> qc_terms_;  // per quadratic row
  std::vector<int> qc_of_row_;
  // General constraints in file order: an indicator (its row) or one of plain_gen_.
  struct GeneralEntry {
    int indicator_row;  // -1 for a constraint of plain_gen_
    int binvar, binval;
    int plain;
  };
  std::vector<GeneralEntry> gen_order_;
  GeneralConstraints plain_gen_;
  std::vector<char> objective_given_;
  int objective_k_ = -1;
  bool sos_open_ = false;
};

int MpsReader::add_column(std::string_view name) {
  int j = d_.vars.size();
  col_index_.emplace(name, j);
  d_.vars.obj.push_back(0.0);
  d_.vars.lb.push_back(0.0);
  d_.vars.ub.push_back(PMR_INFINITY);
  d_.vars.type.push_back(integer_block_ ? 'I' : 'C');
  d_.vars.name.emplace_back(name);
  return j;
}

void MpsReader::set_sense(std::string_view word) {
  if (equal_ignoring_case(word, "MAX") || equal_ignoring_case(word, "MAXIMIZE") ||
      equal_ignoring_case(word, "MAXIMISE"))
    d_.sense = -1;
  else if (equal_ignoring_case(word, "MIN") || equal_ignoring_case(word, "MINIMIZE") ||
           equal_ignoring_case(word, "MINIMISE"))
    d_.sense = 1;
  else
    error("unknown objective sense '", word, "'");
}

void MpsReader::section_line(std::string_view line) {
  std::string_view head = tok_[0];
  if (equal_ignoring_case(head, "NAME")) {
    d_.name = std::string(rest_of_line(line, head));
    section_ = Section::None;
    return;
  }
  section_ = Section::None;
  for (const SectionName& s : kSections)
    if (equal_ignoring_case(head, s.text)) section_ = s.section;
  if (section_ == Section::None) error("unknown section '", head, "'");
  if (section_ == Section::ObjSense && tok_.size() > 1) set_sense(tok_[1]);
  if (section_ == Section::ObjName && tok_.size() > 1) objective_name_ = tok_[1];
  if (section_ == Section::QcMatrix) {
    if (tok_.size() < 2) error("QCMATRIX needs the name of its row");
    qc_row_ = row(tok_[1]);
    RowInfo& r = rows_[qc_row_];
    if (r.type == 'N' || r.kind != RowKind::Linear) error("row '", tok_[1], "' cannot take a QCMATRIX section");
    r.kind = RowKind::Quadratic;
    qc_of_row_[qc_row_] = static_cast<int>(qc_terms_.size());
    qc_terms_.emplace_back();
  }
  if (section_ == Section::Sos) sos_open_ = false;
}

void MpsReader::rows_line(std::string_view line) {
  std::string_view type = tok_[0], name = tok_.size() > 1 ? tok_[1] : std::string_view();
  if (tok_.size() != 2) {
    FixedFields f(line);
    type = f.f[0];
    name = f.f[1];
  }
  if (name.empty() || type.size() != 1) error("expected a row type and a row name");
  char t = type[0];
  if (t >= 'a' && t <= 'z') t = static_cast<char>(t - 'a' + 'A');
  if (t != 'N' && t != 'L' && t != 'G' && t != 'E') error("unknown row type '", type, "'");
  int i = static_cast<int>(rows_.size());
  if (!row_index_.emplace(name, i).second) error("row '", name, "' is defined twice");
  RowInfo info{t};
  if (t == 'N') {
    info.kind = RowKind::Free;
    // The first free row is the objective, unless OBJNAME chose another.
    if (objective_ < 0 && (objective_name_.empty() || objective_name_ == name)) objective_ = i;
  }
  rows_.push_back(info);
  row_names_.push_back(name);
  qc_of_row_.push_back(-1);
}


bool MpsReader::fits(const RowValues& v) const {
  for (int k = 0; k < v.npairs; ++k)
    if (!row_index_.count(v.pairs[2 * k]) || !is_number(v.pairs[2 * k + 1])) return false;
  return v.npairs > 0;
}

RowValues MpsReader::row_values(std::string_view line, bool head_optional) const {
  RowValues free, fixed;
  size_t n = tok_.size();
  // Free format: an odd count begins with the head (which RHS and RANGES may leave out).
  if ((n == 3 || n == 5) || (head_optional && (n == 2 || n == 4))) {
    size_t first = n % 2;
    if (first) free.head = tok_[0];
    free.npairs = static_cast<int>(n - first) / 2;
    for (int k = 0; k < 2 * free.npairs; ++k) free.pairs[k] = tok_[first + k];
    if (fits(free)) return free;
  }
  FixedFields f(line);
  fixed.head = f.f[1];
  for (int k = 0; k < 4; ++k) fixed.pairs[k] = f.f[k + 2];
  fixed.npairs = fixed.pairs[2].empty() ? 1 : 2;
  if (fits(fixed) || free.npairs == 0) {
    if (fixed.pairs[0].empty() || fixed.pairs[1].empty()) error("expected a row and a value");
    return fixed;
  }
  return free;  // neither fits: report the free reading's problem
}

void MpsReader::columns_line(std::string_view line) {
  if (tok_.size() >= 3 && (equal_ignoring_case(tok_[1], "'MARKER'") || equal_ignoring_case(tok_[1], "MARKER"))) {
    std::string_view kind = tok_[2];
    if (kind.find("INTORG") != std::string_view::npos) integer_block_ = true;
    else if (kind.find("INTEND") != std::string_view::npos) integer_block_ = false;
    else error("unknown marker '", kind, "'");
    return;
  }
  RowValues v = row_values(line, false);
  if (v.head.empty()) error("expected a column, a row and a value");
  if (v.head != last_column_name_) {
    auto it = col_index_.find(v.head);
    last_column_ = it != col_index_.end() ? it->second : add_column(v.head);
    last_column_name_ = v.head;
  }
  for (int k = 0; k < v.npairs; ++k) {
    int i = row(v.pairs[2 * k]);
    double value = number(v.pairs[2 * k + 1]);
    if (i == objective_) d_.vars.obj[last_column_] += value;
    if (rows_[i].type == 'N') continue;  // the objective, or a free row, which is dropped
    entry_row_.push_back(i);
    entry_col_.push_back(last_column_);
    entry_val_.push_back(value);
  }
}

void MpsReader::rhs_or_ranges_line(std::string_view line, bool ranges) {
  RowValues v = row_values(line, true);
  // Only the first set of right-hand sides (or ranges) counts.
  std::string_view& chosen = ranges ? range_set_ : rhs_set_;
  if (!v.head.empty()) {
    if (chosen.empty()) chosen = v.head;
    if (v.head != chosen) return;
  }
  for (int k = 0; k < v.npairs; ++k) {
    int i = row(v.pairs[2 * k]);
    double value = number(v.pairs[2 * k + 1]);
    RowInfo& r = rows_[i];
    if (ranges) {
      if (r.type == 'N') continue;
      r.range = value;
      r.has_range = true;
      r.range_line = line_no_;
    } else if (i == objective_) {
      d_.obj_constant = -value;  // a right-hand side on the objective row is minus its constant
    } else if (r.type != 'N') {
      r.rhs = value;
    }
  }
}

void MpsReader::bounds_line(std::string_view line) {
  enum Needs { Value, NoValue, OptionalValue };
  struct BoundType {
    const char* word;
    Needs needs;
  };
  static const BoundType kTypes[] = {{"UP", Value},          {"LO", Value},         {"FX", Value}, {"LI", Value},
                                     {"UI", Value},          {"FR", NoValue},       {"MI", NoValue},
                                     {"PL", NoValue},        {"BV", OptionalValue}, {"SC", OptionalValue}};
  auto type_of = [&](std::string_view word) -> const BoundType* {
    for (const BoundType& t : kTypes)
      if (equal_ignoring_case(word, t.word)) return &t;
    return nullptr;
  };
  // Free format: "type [set] column [value]"; the count of tokens and the
  // known columns tell whether the set name is there.
  const BoundType* type = type_of(tok_[0]);
  std::string_view set, col, value;
  size_t n = tok_.size();
  if (type && n == 4) {
    set = tok_[1], col = tok_[2], value = tok_[3];
  } else if (type && n == 3 && (type->needs == NoValue || (type->needs == OptionalValue && col_index_.count(tok_[2])))) {
    set = tok_[1], col = tok_[2];
  } else if (type && n == 3) {
    col = tok_[1], value = tok_[2];
  } else if (type && n == 2 && type->needs != Value) {
    col = tok_[1];
  }
  bool fits = type && col_index_.count(col) && (value.empty() || is_number(value));
  if (!fits) {
    FixedFields f(line);
    const BoundType* fixed_type = type_of(f.f[0]);
    bool fixed_fits = fixed_type && col_index_.count(f.f[2]) &&
                      (f.f[3].empty() ? fixed_type->needs != Value : is_number(f.f[3]));
    if (fixed_fits || col.empty()) {
      if (!fixed_type) error("unknown bound type '", tok_[0], "'");
      if (f.f[2].empty() || (fixed_type->needs == Value && f.f[3].empty()))
        error("expected a bound type, a column and a value");
      type = fixed_type, set = f.f[1], col = f.f[2], value = f.f[3];
    }
  }
  if (!set.empty()) {
    if (bound_set_.empty()) bound_set_ = set;
    if (set != bound_set_) return;
  }
  int j = column(col);
  double v = value.empty() ? 0.0 : number(value);
  Columns& c = d_.vars;
  std::string_view w = type->word;
  if (w == "UP") c.ub[j] = v;
  else if (w == "LO") c.lb[j] = v;
  else if (w == "FX") c.lb[j] = c.ub[j] = v;
  else if (w == "FR") c.lb[j] = -PMR_INFINITY, c.ub[j] = PMR_INFINITY;
  else if (w == "MI") c.lb[j] = -PMR_INFINITY;
  else if (w == "PL") c.ub[j] = PMR_INFINITY;
  else if (w == "BV") c.type[j] = 'B', c.lb[j] = 0.0, c.ub[j] = 1.0;
  else if (w == "SC") {
    c.type[j] = c.type[j] == 'I' ? 'N' : 'S';
    c.ub[j] = value.empty() ? PMR_INFINITY : v;
  } else {  // LI, UI: integer bounds
    if (c.type[j] == 'C') c.type[j] = 'I';
    (w == "LI" ? c.lb[j] : c.ub[j]) = v;
  }
}

// QUADOBJ (one triangle of Q in 1/2 x'Qx: a diagonal entry counts half),
// QMATRIX (all of Q in 1/2 x'Qx) and QCMATRIX (all of Q in x'Qx) lines.
void MpsReader::quadratic_line(double diagonal_factor, double factor) {
  if (tok_.size() != 3) error("expected two columns and a value");
  int a = column(tok_[0]), b = column(tok_[1]);
  double v = number(tok_[2]) * (a == b ? diagonal_factor : factor);
  if (section_ == Section::QcMatrix) {
    qc_terms_[qc_of_row_[qc_row_]].push_back({{a, b}, v});
    return;
  }
  d_.qobj_row.push_back(a);
  d_.qobj_col.push_back(b);
  d_.qobj_val.push_back(v);
}

void MpsReader::general_constraints_line() {
  if (equal_ignoring_case(tok_[0], "IF")) {
    if (tok_.size() != 4) error("expected IF, a row, a binary variable and its value");
    int i = row(tok_[1]);
    RowInfo& r = rows_[i];
    if (r.type == 'N' || r.kind != RowKind::Linear) error("row '", tok_[1], "' cannot be an indicator");
    r.kind = RowKind::Indicator;
    int value = 0;
    if (!parse_int(tok_[3], value) || (value != 0 && value != 1)) error("invalid indicator value '", tok_[3], "'");
    gen_order_.push_back({i, column(tok_[2]), value, -1});
    return;
  }
  std::string name;
  size_t start = 0;
  if (tok_[0].size() > 1 && tok_[0].back() == ':') {
    name = std::string(tok_[0].substr(0, tok_[0].size() - 1));
    start = 1;
  }
  TokenCursor t(tokens_, file_, start);
  parse_general_constraint(t, std::move(name), [&](const Token& tk) { return column(tk.text); }, plain_gen_);
  gen_order_.push_back({-1, -1, 0, plain_gen_.size() - 1});
}

void MpsReader::multiobj_line(std::string_view line) {
  // "OBJECTIVE k ..." starts an objective, unless it is a coefficient of a column of that name.
  if (equal_ignoring_case(tok_[0], "OBJECTIVE") && (tok_.size() > 2 || !col_index_.count(tok_[0]))) {
    objective_k_ = parse_objective_header(line, tokens_, file_, d_, objective_given_);
    return;
  }
  if (objective_k_ < 0) error("a coefficient before the first OBJECTIVE line");
  if (objective_k_ == 0) error("objective 0 takes its coefficients from the objective row");
  if (tok_.size() != 2) error("expected a column and a value");
  int j = column(tok_[0]);
  if (d_.objn_coef.size() < static_cast<size_t>(objective_k_)) d_.objn_coef.resize(objective_k_);
  std::vector<double>& coef = d_.objn_coef[objective_k_ - 1];
  if (coef.size() <= static_cast<size_t>(j)) coef.resize(j + 1, 0.0);
  coef[j] += number(tok_[1]);
}

void MpsReader::sos_line() {
  // A set begins with "S1 name" or "S2 name"; members are "column weight" or "column:weight".
  bool header = tok_.size() >= 2 && (equal_ignoring_case(tok_[0], "S1") || equal_ignoring_case(tok_[0], "S2")) &&
                !is_number(tok_[1]);
  SosSets& s = d_.sos;
  if (header) {
    if (sos_open_) s.members.close_list(s.col.size());
    s.type.push_back(tok_[0][1] - '0');
    sos_open_ = true;
    return;
  }
  if (!sos_open_) error("an SOS member before the first S1 or S2 line");
  std::string_view name = tok_[0], weight;
  if (tok_.size() == 2) {
    weight = tok_[1];
  } else if (tok_.size() == 1 && name.rfind(':') != std::string_view::npos) {
    size_t colon = name.rfind(':');
    weight = name.substr(colon + 1);
    name = name.substr(0, colon);
  } else {
    error("expected a column and its weight");
  }
  s.col.push_back(column(name));
  s.weight.push_back(number(weight));
}

ModelData MpsReader::read() {
  LineReader lines(text_);
  std::string_view line;
  bool ended = false;
  while (lines.next(line)) {
    line_no_ = lines.number();
    if (line.empty() || line[0] == '*') continue;
    split_tokens(line, tok_);
    if (tok_.empty()) continue;
    tokens_.clear();
    for (std::string_view t : tok_) tokens_.push_back({t, line_no_});
    bool column_one = line[0] != ' ' && line[0] != '\t';
    if (column_one && equal_ignoring_case(tok_[0], "ENDATA")) {
      ended = true;
      break;
    }
    if (column_one) {
      // A line in column 1 opens a section; in free MPS a data line may also start there.
      bool known = equal_ignoring_case(tok_[0], "NAME");
      for (const SectionName& s : kSections) known = known || equal_ignoring_case(tok_[0], s.text);
      if (known) {
        section_line(line);
        continue;
      }
      if (tok_.size() == 1) error("unknown section '", tok_[0], "'");
    }
    switch (section_) {
      case Section::None: error("data outside a section");
      case Section::Rows: rows_line(line); break;
      case Section::Columns: columns_line(line); break;
      case Section::Rhs: rhs_or_ranges_line(line, false); break;
      case Section::Ranges: rhs_or_ranges_line(line, true); break;
      case Section::Bounds: bounds_line(line); break;
      case Section::ObjSense: set_sense(tok_[0]); break;
      case Section::ObjName: objective_name_ = tok_[0]; break;
      case Section::QuadObj: quadratic_line(0.5, 1.0); break;
      case Section::QMatrix: quadratic_line(0.5, 0.5); break;
      case Section::QcMatrix: quadratic_line(1.0, 1.0); break;
      case Section::GeneralConstraints: general_constraints_line(); break;
      case Section::PwlObj: {
        TokenCursor t(tokens_, file_);
        parse_pwl_objective(t, [&](const Token& tk) { return column(tk.text); }, d_);
        break;
      }
      case Section::MultiObj: multiobj_line(line); break;
      case Section::Sos: sos_line(); break;
      case Section::Scenarios:
        parse_scenario_line(line, tokens_, file_, [&](const Token& tk) { return column(tk.text); },
                            [&](const Token& tk) { return row(tk.text); }, d_);
        break;
    }
  }
  // A file cut short at the end of a line would otherwise read as a smaller model.
  if (!ended) error("the file ends before ENDATA");
  if (sos_open_) d_.sos.members.close_list(d_.sos.col.size());
  finish();
  return std::move(d_);
}

// The bounds [lo, hi] of a linear row from its type, right-hand side and range.
void row_bounds(const RowInfo& r, double& lo, double& hi) {
  double rhs = r.rhs, range = std::fabs(r.range);
  bool infinite = range >= PMR_INFINITY;
  lo = hi = rhs;
  if (r.type == 'L') lo = !r.has_range ? -INFINITY : infinite ? -PMR_INFINITY : rhs - range;
  if (r.type == 'G') hi = !r.has_range ? INFINITY : infinite ? PMR_INFINITY : rhs + range;
  if (r.type == 'E' && r.has_range && r.range > 0) hi = infinite ? PMR_INFINITY : rhs + range;
  if (r.type == 'E' && r.has_range && r.range < 0) lo = infinite ? -PMR_INFINITY : rhs - range;
}

void MpsReader::finish_rows() {
  int m = static_cast<int>(rows_.size());
  // Entries by row, keeping their order within a row (that of the columns).
  std::vector<size_t> start(m + 1, 0);
  for (int i : entry_row_) ++start[i + 1];
  for (int i = 0; i < m; ++i) start[i + 1] += start[i];
  std::vector<int> col(entry_row_.size());
  std::vector<double> val(entry_row_.size());
  {
    std::vector<size_t> fill(start.begin(), start.end() - 1);
    for (size_t e = 0; e < entry_row_.size(); ++e) {
      size_t at = fill[entry_row_[e]]++;
      col[at] = entry_col_[e];
      val[at] = entry_val_[e];
    }
  }
  std::vector<int>().swap(entry_row_);
  Rows& rows = d_.rows;
  QuadRows& q = d_.qconstrs;
  for (int i = 0; i < m; ++i) {
    const RowInfo& r = rows_[i];
    if (r.kind == RowKind::Free) continue;
    char sense = r.type == 'L' ? '<' : r.type == 'G' ? '>' : '=';
    if (r.kind != RowKind::Linear && r.has_range)
      syntax_error(file_, r.range_line, "row '", row_names_[i], "' is not a linear constraint and takes no range");
    if (r.kind == RowKind::Quadratic) {
      q.lin_col.insert(q.lin_col.end(), col.begin() + start[i], col.begin() + start[i + 1]);
      q.lin_val.insert(q.lin_val.end(), val.begin() + start[i], val.begin() + start[i + 1]);
      q.lin.close_list(q.lin_col.size());
      for (const auto& [pair, v] : qc_terms_[qc_of_row_[i]]) {
        q.qrow.push_back(pair.first);
        q.qcol.push_back(pair.second);
        q.qval.push_back(v);
      }
      q.quad.close_list(q.qrow.size());
      q.sense.push_back(sense);
      q.rhs.push_back(r.rhs);
      q.name.emplace_back(row_names_[i]);
    } else if (r.kind == RowKind::Linear) {
      double lo, hi;
      row_bounds(r, lo, hi);
      rows.col.insert(rows.col.end(), col.begin() + start[i], col.begin() + start[i + 1]);
      rows.val.insert(rows.val.end(), val.begin() + start[i], val.begin() + start[i + 1]);
      rows.offsets.close_list(rows.col.size());
      rows.sense.push_back(r.has_range ? (lo == hi ? '=' : '<') : sense);
      rows.lo.push_back(lo);
      rows.hi.push_back(hi);
      rows.name.emplace_back(row_names_[i]);
      rows.slack.push_back(-1);
    }
  }
  // General constraints in file order; an indicator takes the terms of its row.
  GeneralConstraints& g = d_.gen;
  for (const GeneralEntry& e : gen_order_) {
    if (e.indicator_row < 0) {
      const GeneralConstraints& p = plain_gen_;
      int k = e.plain;
      size_t b = p.entries.begin(k), n = p.entries.size(k);
      g.col.insert(g.col.end(), p.col.begin() + b, p.col.begin() + b + n);
      g.coef.insert(g.coef.end(), p.coef.begin() + b, p.coef.begin() + b + n);
      g.coef2.insert(g.coef2.end(), p.coef2.begin() + b, p.coef2.begin() + b + n);
      g.type.push_back(p.type[k]);
      g.name.push_back(p.name[k]);
      g.var1.push_back(p.var1[k]);
      g.var2.push_back(p.var2[k]);
      g.ival.push_back(p.ival[k]);
      g.sense.push_back(p.sense[k]);
      g.dval.push_back(p.dval[k]);
      g.options.push_back(p.options[k]);
    } else {
      int i = e.indicator_row;
      const RowInfo& r = rows_[i];
      g.col.insert(g.col.end(), col.begin() + start[i], col.begin() + start[i + 1]);
      g.coef.insert(g.coef.end(), val.begin() + start[i], val.begin() + start[i + 1]);
      g.coef2.resize(g.col.size(), 0.0);
      g.type.push_back(PMR_GENCONSTR_INDICATOR);
      g.name.emplace_back(row_names_[i]);
      g.var1.push_back(e.binvar);
      g.var2.push_back(-1);
      g.ival.push_back(e.binval);
      g.sense.push_back(r.type == 'L' ? '<' : r.type == 'G' ? '>' : '=');
      g.dval.push_back(r.rhs);
      g.options.emplace_back();
    }
    g.entries.close_list(g.col.size());
  }
}

void MpsReader::finish() {
  // Scenario right-hand sides were read by row of the ROWS section: renumber
  // them over the linear rows.
  std::vector<int> linear_index(rows_.size(), -1);
  int next = 0;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].kind == RowKind::Linear) linear_index[i] = next++;
  for (Scenario& s : d_.scenarios) {
    std::vector<double> rhs;
    for (size_t i = 0; i < s.rhs.size(); ++i) {
      if (s.rhs[i] == PMR_UNDEFINED) continue;
      if (linear_index[i] < 0)
        fail(PMR_ERROR_FILE_READ, "File '", file_, "': a scenario changes the right-hand side of row '",
             row_names_[i], "', which is not a linear constraint");
      if (rhs.size() <= static_cast<size_t>(linear_index[i])) rhs.resize(linear_index[i] + 1, PMR_UNDEFINED);
      rhs[linear_index[i]] = s.rhs[i];
    }
    s.rhs = std::move(rhs);
  }
  finish_rows();
}

}  // namespace

ModelData read_mps(std::string_view text, const std::string& file) { return MpsReader(text, file).read(); }

}  // namespace pelmora::files
