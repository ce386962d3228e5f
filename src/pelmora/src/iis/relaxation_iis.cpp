#include "iis/relaxation_iis.h"

#include <cmath>

#include "core/errors.h"
#include "solve/compiled_model.h"
#include "solve/highs_c.h"
#include "solve/proofs.h"

namespace pelmora::iis {
namespace {

// The member numbers of each column's bounds and of each row (-1: none).
struct MemberIndex {
  std::vector<int> lower, upper, row;
  MemberIndex(int columns, int rows, const std::vector<Member>& members)
      : lower(columns, -1), upper(columns, -1), row(rows, -1) {
    for (size_t k = 0; k < members.size(); ++k) {
      const Member& m = members[k];
      int at = static_cast<int>(k);
      if (m.kind == MemberKind::Lower) lower[m.index] = at;
      else if (m.kind == MemberKind::Upper) upper[m.index] = at;
      else if (m.kind == MemberKind::Constr) row[m.index] = at;
    }
  }
};

// The members of HiGHS's proof that the relaxation it holds (just solved) is
// infeasible: the rows of the proof and the bounds its sum of rows meets
// (both of a semi-continuous column's). Empty without a proof that holds.
std::vector<char> farkas_subsystem(solve::HighsInstance& highs, const MemberIndex& index, size_t count) {
  solve::LinearForm f = solve::held_form(highs);
  std::vector<double> y;
  double proof = 0.0;
  if (!solve::highs_farkas(highs, f, y, true) || !solve::check_farkas(f, y, proof)) return {};
  std::vector<char> in(count, 0);
  auto take = [&](int member) {
    if (member >= 0) in[member] = 1;
  };
  std::vector<double> sum = solve::row_combination(f, y);
  for (int i = 0; i < f.num_row(); ++i)
    if (y[i] != 0.0) take(index.row[i]);
  for (int j = 0; j < f.num_col(); ++j) {
    if (sum[j] > 0.0 || (sum[j] != 0.0 && f.semi(j))) take(index.lower[j]);
    if (sum[j] < 0.0 || (sum[j] != 0.0 && f.semi(j))) take(index.upper[j]);
  }
  return in;
}

}  // namespace

RelaxationIis relaxation_iis(solve::Session& s, const ModelData& d, const std::vector<Member>& members) {
  const ParamValues& p = s.model.env().params;
  solve::CompiledModel c = solve::compile(d, true, p.get_dbl(P_PSDTol), 0.0);
  solve::pass_model(c, s.highs);
  // TimeLimit bounds the whole call: HiGHS's run and its IIS (which solves
  // again, under a limit of its own) each get what is left of it.
  double time_limit = p.get_dbl(P_TimeLimit);
  auto seconds_left = [&] { return time_limit >= PMR_INFINITY ? INFINITY : time_limit - s.seconds(); };
  solve::set_run_options(p, c, seconds_left(), s.highs);
  s.highs.set_int("iis_strategy", kHighsIisStrategyFromLpRowPriority);
  int n = c.num_col, rows = c.num_row, iis_cols = 0, iis_rows = 0;
  MemberIndex index(n, rows, members);
  // A stop or the time limit ends the call with the smallest subsystem
  // known to be infeasible then: none before HiGHS has solved the
  // relaxation (Ctrl-C while the call began), that of its proof of
  // infeasibility while it looks for its IIS (HiGHS then fails, its solve
  // interrupted).
  RelaxationIis known;
  auto stop_with_known = [&] {
    if (!s.stop_everything_now() && seconds_left() > 0.0) return false;
    if (known.in.empty())
      fail(PMR_ERROR_DATA_NOT_AVAILABLE, "The IIS computation was interrupted; no IIS is available");
    known.stopped = true;
    return true;
  };
  stop_with_known();
  s.solve_call([](void* h) { return Highs_run(h); });
  int model_status = Highs_getModelStatus(s.highs.get());
  if (model_status == kHighsModelStatusOptimal || model_status == kHighsModelStatusUnbounded) return {};
  if (model_status == kHighsModelStatusInfeasible) known.in = farkas_subsystem(s.highs, index, members.size());
  if (stop_with_known()) return known;

  std::vector<int> col_index(n), row_index(rows), col_bound(n), row_bound(rows), col_status(n), row_status(rows);
  if (std::isfinite(seconds_left())) s.highs.set_double("iis_time_limit", seconds_left());
  int status = s.solve_call([&](void* h) {
    return Highs_getIis(h, &iis_cols, &iis_rows, col_index.data(), row_index.data(), col_bound.data(),
                        row_bound.data(), col_status.data(), row_status.data());
  });
  if (stop_with_known()) return known;
  s.highs.check(status, "Highs_getIis");
  if (iis_cols + iis_rows == 0) return {};

  // Bounds that are no members (a semi-continuous domain, a binary's [0, 1])
  // stay part of the model.
  RelaxationIis found;
  found.in.assign(members.size(), 0);
  auto take = [&](int member) {
    if (member >= 0) found.in[member] = 1;
  };
  for (int k = 0; k < iis_cols; ++k) {
    int j = col_index[k], bound = col_bound[k];
    if (bound == kHighsIisBoundLower || bound == kHighsIisBoundBoxed) take(index.lower[j]);
    if (bound == kHighsIisBoundUpper || bound == kHighsIisBoundBoxed) take(index.upper[j]);
  }
  for (int k = 0; k < iis_rows; ++k) take(index.row[row_index[k]]);
  return found;
}

}  // namespace pelmora::iis
