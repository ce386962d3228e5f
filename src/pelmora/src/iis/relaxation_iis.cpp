#include "iis/relaxation_iis.h"

#include <cmath>

#include "core/errors.h"
#include "solve/compiled_model.h"
#include "solve/highs_c.h"

namespace pelmora::iis {

std::vector<char> relaxation_iis(solve::Session& s, const ModelData& d, const std::vector<Member>& members) {
  const ParamValues& p = s.model.env().params;
  solve::CompiledModel c = solve::compile(d, true, p.get_dbl(P_PSDTol), 0.0);
  solve::pass_model(c, s.highs);
  solve::set_run_options(p, c, INFINITY, s.highs);
  s.highs.set_int("iis_strategy", kHighsIisStrategyFromLpRowPriority);
  int n = c.num_col, rows = c.num_row, iis_cols = 0, iis_rows = 0;
  std::vector<int> col_index(n), row_index(rows), col_bound(n), row_bound(rows), col_status(n), row_status(rows);
  // A stop that came before HiGHS looks (Ctrl-C while the call began) or
  // while it looks (HiGHS then fails, its solve interrupted) ends the call.
  auto fail_when_stopped = [&s] {
    s.signal.poll_host();
    if (s.stop_everything())
      fail(PMR_ERROR_DATA_NOT_AVAILABLE, "The IIS computation was interrupted; no IIS is available");
  };
  fail_when_stopped();
  int status = s.solve_call([&](void* h) {
    return Highs_getIis(h, &iis_cols, &iis_rows, col_index.data(), row_index.data(), col_bound.data(),
                        row_bound.data(), col_status.data(), row_status.data());
  });
  fail_when_stopped();
  s.highs.check(status, "Highs_getIis");
  if (iis_cols + iis_rows == 0) return {};

  std::vector<int> lower(n, -1), upper(n, -1), row(rows, -1);
  for (size_t k = 0; k < members.size(); ++k) {
    const Member& m = members[k];
    int at = static_cast<int>(k);
    if (m.kind == MemberKind::Lower) lower[m.index] = at;
    else if (m.kind == MemberKind::Upper) upper[m.index] = at;
    else if (m.kind == MemberKind::Constr) row[m.index] = at;
  }
  // Bounds that are no members (a semi-continuous domain, a binary's [0, 1])
  // stay part of the model.
  std::vector<char> in(members.size(), 0);
  auto take = [&](int member) {
    if (member >= 0) in[member] = 1;
  };
  for (int k = 0; k < iis_cols; ++k) {
    int j = col_index[k], bound = col_bound[k];
    if (bound == kHighsIisBoundLower || bound == kHighsIisBoundBoxed) take(lower[j]);
    if (bound == kHighsIisBoundUpper || bound == kHighsIisBoundBoxed) take(upper[j]);
  }
  for (int k = 0; k < iis_rows; ++k) take(row[row_index[k]]);
  return in;
}

}  // namespace pelmora::iis
