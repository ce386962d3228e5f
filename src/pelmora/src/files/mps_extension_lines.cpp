// Lines of the MPS sections that are ours: quadratic terms, general
// constraints, objectives of a multi-objective model and SOS.
#include "files/mps_reader.h"
#include "files/section_syntax.h"
#include "model/terms.h"

namespace pelmora::files::mps {

// QUADOBJ (one triangle of Q in 1/2 x'Qx: a diagonal entry counts half),
// QMATRIX (all of Q in 1/2 x'Qx) and QCMATRIX (all of Q in x'Qx) lines.
void Reader::quadratic_line(double diagonal_factor, double factor) {
  if (tok_.size() != 3) error("expected two columns and a value");
  int a = column(tok_[0]), b = column(tok_[1]);
  double entry = number(tok_[2]);
  // Refused as the building calls refuse it: halved, it would pass them as a
  // finite coefficient that no file can hold.
  if (!is_finite_value(entry)) error("Invalid coefficient ", entry, " of columns '", tok_[0], "' and '", tok_[1], "'");
  double v = entry * (a == b ? diagonal_factor : factor);
  if (section_ == Section::QcMatrix) {
    QuadraticTerms& terms = qc_terms_[qc_of_row_[qc_row_]];
    terms.row.push_back(a);
    terms.col.push_back(b);
    terms.val.push_back(v);
    return;
  }
  d_.qobj_row.push_back(a);
  d_.qobj_col.push_back(b);
  d_.qobj_val.push_back(v);
}

void Reader::general_constraints_line() {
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
  parse_general_constraint(t, std::move(name), [&](const Token& tk) { return column(tk.text); }, plain_gen_,
                           false);
  gen_order_.push_back({-1, -1, 0, plain_gen_.size() - 1});
}

void Reader::multiobj_line(std::string_view line) {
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

void Reader::sos_line() {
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

}  // namespace pelmora::files::mps
