// The constraint handler of the user's callback (scip/callbacks.h): it holds
// no constraints of its own, and SCIP calls it on every candidate solution,
// after all of SCIP's own handlers have found it feasible, and at every
// separation round of a node's LP.
#include <cmath>

#include "callback/what_codes.h"
#include "core/errors.h"
#include "scip/callbacks.h"
#include "scip/library.h"
#include "scip/scaling.h"

namespace pelmora::scip {
namespace {

constexpr const char* kName = "pelmora_callback";
// After every handler of SCIP's own in checks and enforcement: a candidate
// reaches the callback only once it keeps the rest of the model.
constexpr int kLast = -10000000;
// Before SCIP's own separators in each round, so that MIPNODE comes every round.
constexpr int kSeparatedFirst = 1000000;

UserCallbacks& callbacks_of(ConsHandler* handler) {
  return *static_cast<UserCallbacks*>(functions().SCIPconshdlrGetData(handler));
}

Retcode check(Scip*, ConsHandler* handler, Cons**, int, Sol* sol, Bool, Bool, Bool, Bool, int* result) {
  *result = kResultFeasible;
  UserCallbacks& u = callbacks_of(handler);
  if (!u.screens()) return kOkay;
  return guarded(u.session(), [&] {
    if (!u.screen(sol)) *result = kResultInfeasible;
  });
}

// The LP or pseudo solution at the end of a node: a candidate, unless a
// handler before found it infeasible. Lazy rows not yet in SCIP's model join
// it (and the node's LP is solved again with them); those already there are
// SCIP's to enforce. A candidate refused while SCIP is stopping stays
// infeasible (SCIP ends the node without solving it again).
Retcode enforce(UserCallbacks& u, Bool infeasible, int* result) {
  *result = kResultFeasible;
  if (!u.screens()) return kOkay;
  return guarded(u.session(), [&] {
    bool refused = !infeasible && !u.screen(nullptr) && u.stopping();
    if (u.hand_over_lazy_rows()) *result = kResultConsAdded;
    else if (refused) *result = kResultInfeasible;
  });
}

Retcode enforce_lp(Scip*, ConsHandler* handler, Cons**, int, int, Bool infeasible, int* result) {
  return enforce(callbacks_of(handler), infeasible, result);
}

Retcode enforce_pseudo(Scip*, ConsHandler* handler, Cons**, int, int, Bool infeasible, Bool, int* result) {
  return enforce(callbacks_of(handler), infeasible, result);
}

Retcode lock(Scip*, ConsHandler*, Cons*, int, int, int) { return kOkay; }

Retcode separate_lp(Scip*, ConsHandler* handler, Cons**, int, int, int* result) {
  *result = kResultDidNotFind;
  UserCallbacks& u = callbacks_of(handler);
  if (!u.active()) return kOkay;
  return guarded(u.session(), [&] { *result = u.node(); });
}

}  // namespace

ConsHandler* include_screening(ScipSession& s, UserCallbacks& u) {
  ConsHandler* handler = nullptr;
  s.check(s.api.SCIPincludeConshdlrBasic(s.get(), &handler, kName,
                                         "shows solutions and node relaxations to the user's callback", kLast, kLast,
                                         -1, kFalse, enforce_lp, enforce_pseudo, check, lock, &u),
          "SCIPincludeConshdlrBasic");
  s.check(s.api.SCIPsetConshdlrSepa(s.get(), handler, separate_lp, nullptr, 1, kSeparatedFirst, kFalse),
          "SCIPsetConshdlrSepa");
  return handler;
}

int UserCallbacks::node() {
  std::vector<double> x = point(nullptr);
  keep_shown(nullptr);
  callback::CallbackContext c;
  c.where = PMR_CB_MIPNODE;
  c.vector = x.data();
  c.set(PMR_CB_MIPNODE_STATUS, PMR_OPTIMAL);
  c.set(PMR_CB_MIPNODE_OBJBST, best_);
  c.set(PMR_CB_MIPNODE_OBJBND, bound());
  c.set(PMR_CB_MIPNODE_NODCNT, std::max(0.0, nodes() - 1.0));  // the nodes before this one
  c.set(PMR_CB_MIPNODE_SOLCNT, count_);
  c.set(PMR_CB_MIPNODE_PHASE, callback::kMipPhaseSearch);
  call(c);
  int result = kResultDidNotFind;
  bool infeasible = false;
  for (const callback::UserRow& cut : host_.submissions.take_cuts()) {
    add_cut(cut, infeasible);
    result = kResultSeparated;
  }
  if (screens_ && hand_over_lazy_rows()) result = kResultConsAdded;
  if (infeasible) result = kResultCutoff;
  return result;
}

// A cut of the model (valid at every node): a row of the node's LP and of
// SCIP's global cut pool.
void UserCallbacks::add_cut(const callback::UserRow& cut, bool& infeasible) {
  // A cut without terms holds everywhere or nowhere.
  if (cut.index.empty()) {
    infeasible = infeasible || cut.lower > 0.0 || cut.upper < 0.0;
    return;
  }
  ScipSession& s = *session_;
  Scip* scip = s.get();
  std::vector<Var*> vars;
  std::vector<double> values;
  scip_terms(s, *model_, cut.index, cut.value, true, vars, values);
  double factor = row_factor(values, cut.lower, cut.upper), infinity = s.api.SCIPinfinity(scip);
  for (double& v : values) v *= factor;
  double lhs = std::isfinite(cut.lower) ? cut.lower * factor : -infinity;
  double rhs = std::isfinite(cut.upper) ? cut.upper * factor : infinity;
  Row* row = nullptr;
  s.check(s.api.SCIPcreateEmptyRowConshdlr(scip, &row, handler_, "cut", lhs, rhs, kFalse, kFalse, kTrue),
          "SCIPcreateEmptyRowConshdlr");
  Bool cut_off = kFalse;
  Retcode code = s.api.SCIPaddVarsToRow(scip, row, static_cast<int>(vars.size()), vars.data(), values.data());
  if (code == kOkay) code = s.api.SCIPaddRow(scip, row, kTrue, &cut_off);
  if (code == kOkay) code = s.api.SCIPaddPoolCut(scip, row);
  s.api.SCIPreleaseRow(scip, &row);
  s.check(code, "SCIPaddRow");
  infeasible = infeasible || cut_off;
}

}  // namespace pelmora::scip
