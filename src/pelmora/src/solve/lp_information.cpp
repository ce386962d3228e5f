/*
 * Copies what the session kept from the runs of a continuous linear model into the results, and
 * leaves them untouched for any other model.
 */
#include "solve/lp_information.h"

#include "attrs/attr_table.h"
#include "solve/basis_results.h"
#include "solve/certificates.h"
#include "solve/compiled_model.h"
#include "solve/session.h"

namespace pelmora::solve {

void add_lp_information(Solution& results, Session& s, const CompiledModel& c, bool multi) {
  if (c.is_mip() || c.is_qp() || s.outer) return;  // an approximation's LP is its own, not the model's
  int n = s.data.vars.size();
  // A vector shorter than the model's variables gives no BarX, and values past the first n are
  // left out.
  if (static_cast<int>(s.barrier_x.size()) >= n)
    results.element_number[A_BarX].assign(s.barrier_x.begin(), s.barrier_x.begin() + n);
  if (s.concurrent_winner >= 0) results.model_integer[A_ConcurrentWinMethod] = s.concurrent_winner;
  defer_basis_results(results, s, c, multi);
  add_certificates(results, s, c);
}

}  // namespace pelmora::solve
