// Bases in the MPS basis layout. By default every variable is nonbasic at its
// lower bound and every constraint basic; the lines say what differs:
//   XU x r   x is basic, constraint r nonbasic at its upper bound
//   XL x r   x is basic, constraint r nonbasic at its lower bound
//   UL x     x is nonbasic at its upper bound
//   LL x     x is nonbasic at its lower bound
// A superbasic variable has no line of its own and reads back at its lower bound.
#include "files/attr_files.h"
#include "files/text_format.h"
#include "model/attr_common.h"

namespace pelmora::files {
namespace {

const std::vector<int>* basis_of(const Model& m, int attr, int count) {
  const Solution* s = m.solution();
  if (!s) return nullptr;
  auto it = s->element_integer.find(attr);
  return it == s->element_integer.end() || static_cast<int>(it->second.size()) < count ? nullptr : &it->second;
}

void check_name(const std::string& name, const std::string& file) {
  if (name.find_first_of(" \t\r\n") != std::string::npos)
    fail(PMR_ERROR_FILE_WRITE, "Unable to write file '", file, "': the name '", name, "' holds a blank");
}

}  // namespace

void read_basis_file(Model& model, std::string_view text, const std::string& file) {
  int n = model.num_vars(), m = model.num_rows();
  std::vector<int> vbasis(n, PMR_NONBASIC_LOWER), cbasis(m, PMR_BASIC);
  LineReader lines(text);
  std::string_view line;
  std::vector<std::string_view> tok;
  while (lines.next(line)) {
    split_tokens(line, tok);
    if (tok.empty() || line[0] == '*') continue;
    int no = lines.number();
    if (line[0] != ' ' && line[0] != '\t') {
      if (equal_ignoring_case(tok[0], "ENDATA")) break;
      if (equal_ignoring_case(tok[0], "NAME")) continue;
      syntax_error(file, no, "unknown section '", tok[0], "'");
    }
    std::string_view code = tok[0];
    bool pair = equal_ignoring_case(code, "XU") || equal_ignoring_case(code, "XL");
    bool single = equal_ignoring_case(code, "UL") || equal_ignoring_case(code, "LL");
    if (!pair && !single) syntax_error(file, no, "unknown basis code '", code, "'");
    if (tok.size() != (pair ? 3u : 2u)) syntax_error(file, no, "expected ", pair ? 2 : 1, " names after ", code);
    int j = model.var_by_name(std::string(tok[1]).c_str());
    if (j < 0) syntax_error(file, no, "unknown variable '", tok[1], "'");
    bool upper = code[1] == 'U' || code[1] == 'u';
    if (single) {
      vbasis[j] = upper ? PMR_NONBASIC_UPPER : PMR_NONBASIC_LOWER;
      continue;
    }
    int i = model.constr_by_name(std::string(tok[2]).c_str());
    if (i < 0) syntax_error(file, no, "unknown constraint '", tok[2], "'");
    vbasis[j] = PMR_BASIC;
    cbasis[i] = upper ? PMR_NONBASIC_UPPER : PMR_NONBASIC_LOWER;
  }
  AttrWrites writes(model, file);
  for (int j = 0; j < n; ++j) writes.add(A_VBasis, j, vbasis[j], 0);
  for (int i = 0; i < m; ++i) writes.add(A_CBasis, i, cbasis[i], 0);
  writes.apply(model);
}

std::string basis_file_text(const Model& model, const std::string& file) {
  int n = model.num_vars(), m = model.num_rows();
  const std::vector<int>* vbasis = basis_of(model, A_VBasis, n);
  const std::vector<int>* cbasis = basis_of(model, A_CBasis, m);
  if (!vbasis || !cbasis) fail(PMR_ERROR_DATA_NOT_AVAILABLE, "No basis available to write");
  std::vector<int> basic_vars, nonbasic_rows;
  for (int j = 0; j < n; ++j)
    if ((*vbasis)[j] == PMR_BASIC) basic_vars.push_back(j);
  for (int i = 0; i < m; ++i)
    if ((*cbasis)[i] != PMR_BASIC) nonbasic_rows.push_back(i);
  if (basic_vars.size() != nonbasic_rows.size())
    fail(PMR_ERROR_DATA_NOT_AVAILABLE, "The basis is not valid: ", basic_vars.size(), " basic variables and ",
         nonbasic_rows.size(), " nonbasic constraints");
  std::string out = model.data().name.empty() || model.data().name.find_first_of("\r\n") != std::string::npos
                        ? "NAME\n"
                        : "NAME          " + model.data().name + "\n";
  // Each basic variable takes the place of a nonbasic constraint in the basis.
  for (size_t k = 0; k < basic_vars.size(); ++k) {
    std::string var = model.var_name(basic_vars[k]), row = model.constr_name(nonbasic_rows[k]);
    check_name(var, file);
    check_name(row, file);
    out += cat((*cbasis)[nonbasic_rows[k]] == PMR_NONBASIC_UPPER ? " XU " : " XL ", var, " ", row, "\n");
  }
  for (int j = 0; j < n; ++j)
    if ((*vbasis)[j] == PMR_NONBASIC_UPPER) {
      std::string var = model.var_name(j);
      check_name(var, file);
      out += cat(" UL ", var, "\n");
    }
  out += "ENDATA\n";
  return out;
}

}  // namespace pelmora::files
