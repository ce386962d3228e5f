// The state of the MPS reader, shared by the files that read its sections
// (mps_reader.cpp: the standard sections; mps_extension_lines.cpp: ours) and
// the one that turns the rows into linear, quadratic and indicator rows at
// the end (mps_rows.cpp).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/quadratic_terms.h"
#include "files/text_format.h"
#include "model/store.h"

namespace pelmora::files::mps {

enum class Section {
  None, Rows, Columns, Rhs, Ranges, Bounds, ObjSense, ObjName, QuadObj, QMatrix, QcMatrix, GeneralConstraints,
  PwlObj, MultiObj, Sos, Scenarios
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

// A COLUMNS, RHS or RANGES line: a head field (column or set name) and one or
// two pairs of a row and a value. A line is read in free format when its
// blank-separated tokens fit; otherwise, or when they name no known row or
// give no number, in fixed format (names holding blanks).
struct RowValues {
  std::string_view head, pairs[4];
  int npairs = 0;
};

class Reader {
 public:
  Reader(std::string_view text, const std::string& file) : text_(text), file_(file) {}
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
  std::vector<char> lower_given_;  // per column: a bound line set its lower bound
  bool integer_block_ = false;
  int last_column_ = -1;
  std::string_view last_column_name_, rhs_set_, range_set_, bound_set_;
  int qc_row_ = -1;  // row of the QCMATRIX section being read
  std::vector<QuadraticTerms> qc_terms_;  // per quadratic row, as listed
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


}  // namespace pelmora::files::mps
