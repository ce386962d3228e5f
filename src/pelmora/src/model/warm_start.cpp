/*
 * Keeps a model's starting basis and start solution the same length as its columns and rows while
 * updates add and remove them. Added elements get default entries. Removal first repairs the
 * basis, then compacts the three vectors.
 */
#include "model/warm_start.h"

#include "model/lists.h"
#include "pelmora_c.h"

namespace pelmora {

void WarmStart::ensure_basis(int num_vars, int num_rows) {
  if (has_basis()) return;
  vbasis.assign(num_vars, PMR_NONBASIC_LOWER);
  cbasis.assign(num_rows, PMR_BASIC);
}

void WarmStart::grow(int num_vars, int num_rows) {
  if (has_basis()) {
    vbasis.resize(num_vars, PMR_NONBASIC_LOWER);
    cbasis.resize(num_rows, PMR_BASIC);
  }
  if (!solution.empty()) solution.resize(num_vars, PMR_UNDEFINED);
}

void WarmStart::keep(const std::vector<char>& keep_var, const std::vector<char>& keep_row, const Rows& rows) {
  // Runs before the vectors are compacted, because the flags and `rows` use the old indices.
  if (has_basis() && vbasis.size() == keep_var.size() && cbasis.size() == keep_row.size())
    promote_rows_of_leaving_columns(keep_var, keep_row, rows);
  keep_flagged(vbasis, keep_var);
  keep_flagged(cbasis, keep_row);
  keep_flagged(solution, keep_var);
}

void WarmStart::promote_rows_of_leaving_columns(const std::vector<char>& keep_var, const std::vector<char>& keep_row,
                                                const Rows& rows) {
  std::vector<char> leaving(vbasis.size(), 0);
  bool any = false;
  for (size_t j = 0; j < vbasis.size(); ++j)
    if (!keep_var[j] && vbasis[j] == PMR_BASIC) {
      leaving[j] = 1;
      any = true;
    }
  for (int i = 0; any && i < rows.size(); ++i) {
    if (!keep_row[i] || cbasis[i] == PMR_BASIC) continue;
    for (size_t e = rows.offsets.begin(i); e < rows.offsets.end(i); ++e)
      if (leaving[rows.col[e]]) {
        // Clearing the flag lets a column promote one row at most, and the break lets a row
        // replace one column at most: with columns 0 and 1 leaving and both in nonbasic rows 0 and
        // 1, each row takes one.
        leaving[rows.col[e]] = 0;
        cbasis[i] = PMR_BASIC;
        break;
      }
  }
}

}  // namespace pelmora
