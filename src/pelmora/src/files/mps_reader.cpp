// The MPS reader: free MPS, and fixed MPS where a line does not split into the
// expected number of blank-separated fields (names holding blanks). Sections
// are read as they come; rows become linear, quadratic or indicator rows at
// the end, once every section that can claim them has been read.
#include "files/mps_reader.h"

#include "files/model_files.h"
#include "files/section_syntax.h"

namespace pelmora::files {
namespace mps {
namespace {

// Ties a header keyword to the section whose lines follow it.
struct SectionName {
  const char* text;
  Section section;
};
// Several keywords may open the same section, as QUADOBJ and QSECTION do. NAME and ENDATA are
// absent because section_line and read() handle them apart. Both of those search this table, so a
// new keyword added here is recognised as a header, but a new section also needs its case in
// read().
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

}  // namespace

// The new index is the column count before the pushes, so all five vectors must grow together.
// Columns inside an integer block get the same default bounds as others, 0 and infinity. Nothing
// here looks for an existing column; columns_line does that first.
int Reader::add_column(std::string_view name) {
  int j = d_.vars.size();
  col_index_.emplace(name, j);
  d_.vars.obj.push_back(0.0);
  d_.vars.lb.push_back(0.0);
  d_.vars.ub.push_back(PMR_INFINITY);
  d_.vars.type.push_back(integer_block_ ? 'I' : 'C');
  d_.vars.name.emplace_back(name);
  return j;
}

// Serves both forms, the word on the OBJSENSE header itself and the word on a line below it. The
// sense is stored as -1 for maximizing and 1 for minimizing.
void Reader::set_sense(std::string_view word) {
  if (equal_ignoring_case(word, "MAX") || equal_ignoring_case(word, "MAXIMIZE") ||
      equal_ignoring_case(word, "MAXIMISE"))
    d_.sense = -1;
  else if (equal_ignoring_case(word, "MIN") || equal_ignoring_case(word, "MINIMIZE") ||
           equal_ignoring_case(word, "MINIMISE"))
    d_.sense = 1;
  else
    error("unknown objective sense '", word, "'");
}

void Reader::section_line(std::string_view line) {
  std::string_view head = tok_[0];
  if (equal_ignoring_case(head, "NAME")) {
    // The rest of the line is taken, not the second token, so a model name may hold blanks.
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
    // The row is looked up at once, so ROWS must come before any QCMATRIX section.
    qc_row_ = row(tok_[1]);
    RowInfo& r = rows_[qc_row_];
    // Only a row that is still linear can be claimed. This also refuses a second QCMATRIX for the
    // same row and a row already used as an indicator.
    if (r.type == 'N' || r.kind != RowKind::Linear) error("row '", tok_[1], "' cannot take a QCMATRIX section");
    r.kind = RowKind::Quadratic;
    // The index is taken before the new entry is appended, so it points at that entry;
    // quadratic_line finds its terms through it.
    qc_of_row_[qc_row_] = static_cast<int>(qc_terms_.size());
    qc_terms_.emplace_back();
  }
  if (section_ == Section::Sos) sos_open_ = false;
}

void Reader::rows_line(std::string_view line) {
  std::string_view type = tok_[0], name = tok_.size() > 1 ? tok_[1] : std::string_view();
  // Anything but two tokens is cut by fixed columns instead, which allows a row name with blanks.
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
  // The objective is picked as rows arrive, so an OBJNAME influences this choice only if it was
  // read before them. Later free rows stay in rows_ so that their names resolve, but their
  // coefficients are dropped.
  if (t == 'N') {
    info.kind = RowKind::Free;
    // The first free row is the objective, unless OBJNAME chose another.
    if (objective_ < 0 && (objective_name_.empty() || objective_name_ == name)) objective_ = i;
  }
  // rows_, row_names_ and qc_of_row_ are indexed by the same row number and must grow together; -1
  // means the row has no quadratic terms.
  rows_.push_back(info);
  row_names_.push_back(name);
  qc_of_row_.push_back(-1);
}


// Tells whether a reading makes sense: every row name is known and every value is a number. A
// reading without pairs never fits.
bool Reader::fits(const RowValues& v) const {
  for (int k = 0; k < v.npairs; ++k)
    if (!row_index_.count(v.pairs[2 * k]) || !is_number(v.pairs[2 * k + 1])) return false;
  return v.npairs > 0;
}

// Tries the line as free format first and cuts it by fixed columns only if that fails, so a row
// name with blanks still works once its line no longer splits as expected. Needs the ROWS section
// to have been read, because known row names decide between the two readings.
RowValues Reader::row_values(std::string_view line, bool head_optional) const {
  RowValues free, fixed;
  size_t n = tok_.size();
  // Free format: an odd count begins with the head (which RHS and RANGES may leave out).
  if ((n == 3 || n == 5) || (head_optional && (n == 2 || n == 4))) {
    // An odd count leaves one token for the head: "x c1 3 c2 4" gives head x and two pairs, while
    // "c1 3" gives no head and one pair.
    size_t first = n % 2;
    if (first) free.head = tok_[0];
    free.npairs = static_cast<int>(n - first) / 2;
    for (int k = 0; k < 2 * free.npairs; ++k) free.pairs[k] = tok_[first + k];
    if (fits(free)) return free;
  }
  FixedFields f(line);
  // Field 0 is the type field of a bound or row line and is not used here; the head is field 1 and
  // the pairs are fields 2 to 5.
  fixed.head = f.f[1];
  for (int k = 0; k < 4; ++k) fixed.pairs[k] = f.f[k + 2];
  fixed.npairs = fixed.pairs[2].empty() ? 1 : 2;
  // With no free reading at all the fixed one is used even if it does not fit, so that the caller
  // reports what is wrong with it.
  if (fits(fixed) || free.npairs == 0) {
    if (fixed.pairs[0].empty() || fixed.pairs[1].empty()) error("expected a row and a value");
    return fixed;
  }
  return free;  // neither fits: report the free reading's problem
}

void Reader::columns_line(std::string_view line) {
  // "name 'MARKER' 'INTORG'" (the quotes may be missing, but then the kind must be there).
  std::string_view kind = tok_.size() >= 3 ? tok_[2] : std::string_view();
  bool integer_marker = kind.find("INTORG") != std::string_view::npos || kind.find("INTEND") != std::string_view::npos;
  // Without quotes the kind decides, so "x MARKER 5" is still a coefficient of x in a row named
  // MARKER.
  if (tok_.size() >= 3 && (equal_ignoring_case(tok_[1], "'MARKER'") ||
                           (equal_ignoring_case(tok_[1], "MARKER") && integer_marker))) {
    if (kind.find("INTORG") != std::string_view::npos) integer_block_ = true;
    else if (kind.find("INTEND") != std::string_view::npos) integer_block_ = false;
    else error("unknown marker '", kind, "'");
    return;
  }
  RowValues v = row_values(line, false);
  if (v.head.empty()) error("expected a column, a row and a value");
  // Consecutive lines of one column skip the lookup. A column that comes back later is found in
  // the index and extended, keeping the type it was created with.
  if (v.head != last_column_name_) {
    auto it = col_index_.find(v.head);
    last_column_ = it != col_index_.end() ? it->second : add_column(v.head);
    last_column_name_ = v.head;
  }
  for (int k = 0; k < v.npairs; ++k) {
    int i = row(v.pairs[2 * k]);
    double value = number(v.pairs[2 * k + 1]);
    // Repeated objective entries of a column add up, whereas repeated entries in other rows are
    // stored one by one.
    if (i == objective_) d_.vars.obj[last_column_] += value;
    if (rows_[i].type == 'N') continue;  // the objective, or a free row, which is dropped
    entry_row_.push_back(i);
    entry_col_.push_back(last_column_);
    entry_val_.push_back(value);
  }
}

void Reader::rhs_or_ranges_line(std::string_view line, bool ranges) {
  RowValues v = row_values(line, true);
  // Only the first set of right-hand sides (or ranges) counts.
  std::string_view& chosen = ranges ? range_set_ : rhs_set_;
  // A line without a set name always counts and does not choose a set; the first name seen does,
  // and lines under other names are skipped.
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
      // The range is only recorded, with its line number, and not combined with the right-hand
      // side here.
      r.range = value;
      r.has_range = true;
      r.range_line = line_no_;
    } else if (i == objective_) {
      d_.obj_constant = -value;  // a right-hand side on the objective row is minus its constant
    } else if (r.type != 'N') {
      // Right-hand sides of free rows other than the objective are ignored.
      r.rhs = value;
    }
  }
}

// Works out which tokens are the set, the column and the value, falls back to fixed columns if
// that reading fails, then applies the bound. Columns must be known by now, since they settle the
// ambiguous cases. Bounds are applied in file order, so a later line overwrites an earlier one.
void Reader::bounds_line(std::string_view line) {
  enum Needs { Value, NoValue, OptionalValue };
  struct BoundType {
    const char* word;
    Needs needs;
  };
  static const BoundType kTypes[] = {{"UP", Value},          {"LO", Value},         {"FX", Value}, {"LI", Value},
                                     {"UI", Value},          {"FR", NoValue},       {"MI", NoValue},
                                     {"PL", NoValue},        {"BV", OptionalValue}, {"SC", OptionalValue},
                                     {"SI", OptionalValue}};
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
  // With three tokens an optional value is ambiguous: "BV BND x" has a set name if x is a column,
  // while "SC x 10" has a value, as 10 is not a column.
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
    // If the fixed reading does not fit either, the free one is kept whenever it named a column,
    // so the error concerns the tokens as written.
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
  // Sized here because columns may have been added since the last bound line; new entries start as
  // not given.
  if (lower_given_.size() < static_cast<size_t>(c.size())) lower_given_.resize(c.size(), 0);
  // Remembers that the lower bound was set on purpose. "UP x -3" alone gives minus infinity to -3,
  // but after "LO x 0" the lower bound stays 0.
  if (w == "LO" || w == "LI" || w == "MI" || w == "FX" || w == "FR" || w == "BV") lower_given_[j] = 1;
  // A negative upper bound on a column whose lower bound is not given frees the lower bound.
  if ((w == "UP" || w == "UI") && v < 0.0 && !lower_given_[j] && c.lb[j] == 0.0) c.lb[j] = -PMR_INFINITY;
  if (w == "UP") c.ub[j] = v;
  else if (w == "LO") c.lb[j] = v;
  else if (w == "FX") c.lb[j] = c.ub[j] = v;
  else if (w == "FR") c.lb[j] = -PMR_INFINITY, c.ub[j] = PMR_INFINITY;
  else if (w == "MI") c.lb[j] = -PMR_INFINITY;
  else if (w == "PL") c.ub[j] = PMR_INFINITY;
  else if (w == "BV") c.type[j] = 'B', c.lb[j] = 0.0, c.ub[j] = 1.0;
  else if (w == "SC" || w == "SI") {  // SI: semi-integer wherever the column stands
    // 'N' is semi-integer and 'S' semi-continuous. SC on a column from an integer block therefore
    // gives 'N', and without a value the upper bound is infinite.
    c.type[j] = w == "SI" || c.type[j] == 'I' ? 'N' : 'S';
    c.ub[j] = value.empty() ? PMR_INFINITY : v;
  } else {  // LI, UI: integer bounds
    // Only a continuous column turns integer; binary, semi-continuous and semi-integer columns
    // keep their type.
    if (c.type[j] == 'C') c.type[j] = 'I';
    (w == "LI" ? c.lb[j] : c.ub[j]) = v;
  }
}

// Drives the whole parse: each line is split into tokens, then either opens a section or goes to
// the handler of the current one. Handlers work on tok_, tokens_ and line_no_, which are refilled
// for each line, so these must be set before any dispatch.
ModelData Reader::read() {
  LineReader lines(text_);
  std::string_view line;
  bool ended = false;
  while (lines.next(line)) {
    line_no_ = lines.number();
    if (line.empty() || line[0] == '*') continue;
    split_tokens(line, tok_);
    if (tok_.empty()) continue;
    tokens_.clear();
    // The same tokens paired with their line number, for the parsers of section_syntax.h, which
    // take Token lists.
    for (std::string_view t : tok_) tokens_.push_back({t, line_no_});
    bool column_one = line[0] != ' ' && line[0] != '\t';
    // Only an ENDATA in column 1 ends the file, and whatever follows it is not read.
    if (column_one && equal_ignoring_case(tok_[0], "ENDATA")) {
      ended = true;
      break;
    }
    if (column_one) {
      // A line in column 1 opens a section; in free MPS a data line may also start there.
      bool known = equal_ignoring_case(tok_[0], "NAME");
      // A data line in column 1 that begins with a section keyword is taken as a header, so a
      // column with such a name must be indented.
      for (const SectionName& s : kSections) known = known || equal_ignoring_case(tok_[0], s.text);
      if (known) {
        section_line(line);
        continue;
      }
      // A lone unknown word in column 1 is taken for a misspelt header, so data of one token, such
      // as an SOS member "x:1", has to be indented.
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
      // The factors turn entries into coefficients of the products. Here a diagonal 4 becomes 2
      // x², and a single off-diagonal 3 stays 3 xy.
      case Section::QuadObj: quadratic_line(0.5, 1.0); break;
      // Both triangles are listed, so an off-diagonal 3 appears twice and each copy gives 1.5,
      // again 3 xy in total.
      case Section::QMatrix: quadratic_line(0.5, 0.5); break;
      // A constraint matrix has no 1/2 in front, so its entries are taken as they are.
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
  // A set's member list is closed by the next set's header; the last one has none and is closed
  // here.
  if (sos_open_) d_.sos.members.close_list(d_.sos.col.size());
  // Must come after all sections, since a row may be claimed by QCMATRIX or an indicator long
  // after ROWS.
  finish();
  // d_ is a member, so it would be copied without the move. It is left emptied, which makes a
  // Reader good for one read().
  return std::move(d_);
}

}  // namespace mps

ModelData read_mps(std::string_view text, const std::string& file) { return mps::Reader(text, file).read(); }

}  // namespace pelmora::files
