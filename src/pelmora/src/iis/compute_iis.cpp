// The IIS: HiGHS's own where the continuous relaxation of the rows and bounds
// is infeasible (as it stands for a continuous model, searched through for
// one with integers); otherwise the search over every member of the model.
#include "iis/compute_iis.h"

#include <algorithm>
#include <chrono>

#include "attrs/attr_table.h"
#include "callback/context.h"
#include "iis/relaxation_iis.h"
#include "iis/search.h"
#include "iis/subsystem_solver.h"
#include "solve/solve_scope.h"

namespace pelmora::iis {
namespace {

// Any type but 'C' counts, so a semi-continuous column also sends the model through the search. A
// model without variables gives false.
bool has_integer_columns(const ModelData& d) {
  return std::any_of(d.vars.type.begin(), d.vars.type.end(), [](char t) { return t != 'C'; });
}

// The IIS attributes of the subsystem `in`.
void store(const ModelData& d, const std::vector<Member>& members, const SearchResult& found, Solution& results) {
  // One flag per element, starting at 0, so that an element with no member of its own, such as an
  // infinite bound, reads as outside the subsystem.
  std::vector<int> lower(d.vars.size(), 0), upper(d.vars.size(), 0), constr(d.rows.size(), 0),
      qconstr(d.qconstrs.size(), 0), sos(d.sos.size(), 0), gen(d.gen.size(), 0);
  for (size_t k = 0; k < members.size(); ++k) {
    if (!found.in[k]) continue;
    const Member& m = members[k];
    switch (m.kind) {
      case MemberKind::Lower: lower[m.index] = 1; break;
      case MemberKind::Upper: upper[m.index] = 1; break;
      case MemberKind::Constr: constr[m.index] = 1; break;
      case MemberKind::QConstr: qconstr[m.index] = 1; break;
      case MemberKind::Sos: sos[m.index] = 1; break;
      case MemberKind::GenConstr: gen[m.index] = 1; break;
    }
  }
  results.element_integer[A_IISLB] = std::move(lower);
  results.element_integer[A_IISUB] = std::move(upper);
  results.element_integer[A_IISConstr] = std::move(constr);
  results.element_integer[A_IISQConstr] = std::move(qconstr);
  results.element_integer[A_IISSOS] = std::move(sos);
  results.element_integer[A_IISGenConstr] = std::move(gen);
  results.model_integer[A_IISMinimal] = found.minimal ? 1 : 0;
}

// Counts the chosen members by kind for the log. One row and two bounds after five solves give
// "IIS computed: 1 constraint, 2 bounds (5 feasibility solves)" when the result is minimal.
std::string summary(const std::vector<Member>& members, const SearchResult& found, int solves) {
  int constrs = 0, bounds = 0;
  for (size_t k = 0; k < members.size(); ++k)
    if (found.in[k]) ++(members[k].is_bound() ? bounds : constrs);
  const char* what = found.minimal   ? "IIS computed: "
                     : found.stopped ? "IIS computation stopped early; smallest infeasible subsystem found: "
                                     : "Infeasible subsystem computed, not shown to be irreducible: ";
  return cat(what, constrs, constrs == 1 ? " constraint, " : " constraints, ", bounds,
             bounds == 1 ? " bound (" : " bounds (", solves, solves == 1 ? " feasibility solve)\n" : " feasibility solves)\n");
}

}  // namespace

void compute_iis(Model& m) {
  auto clock_start = std::chrono::steady_clock::now();
  SignalArm signal_arm = m.solve_hooks.take_signal_arm();
  // Pending changes must be in the model before its data is read: the member numbers taken below
  // index straight into d.
  m.update();
  const ModelData& d = m.data();
  const ParamValues& p = m.env().params;
  // The results of the last optimize stay, with the IIS added (or unchanged on failure).
  auto copy_of_results = [&] { return m.solution() ? std::make_unique<Solution>(*m.solution()) : nullptr; };
  // Two separate copies: one is handed to the scope to survive a failure, the other receives the
  // IIS attributes. Both are null when there are no results yet, and then only the second is
  // created.
  std::unique_ptr<Solution> previous = copy_of_results(), results = copy_of_results();
  if (!results) results = std::make_unique<Solution>();

  solve::SolveScope scope(m);
  scope.keep_on_failure(std::move(previous));
  solve::Session s(m, clock_start, signal_arm);
  std::vector<Member> members = model_members(d);
  SubsystemSolver solver(m, s, members, p.get_dbl(P_TimeLimit), signal_arm);
  std::vector<char> allowed(members.size());
  bool forced_in = false;
  // A force of 0 shuts a member out, while -1 and 1 both let it in. Only an explicit 1 sets
  // forced_in, which rules out taking HiGHS's IIS unchanged.
  for (size_t k = 0; k < members.size(); ++k) {
    int force = force_of(d, members[k]);
    allowed[k] = force != 0;
    forced_in = forced_in || force == 1;
  }

  // The relaxation is built from the allowed members alone, so an IIS found in it cannot contain
  // one that was forced out. Its flags still follow the numbering of the full member list.
  ModelData allowed_data = solver.subsystem_data(allowed, Widening::None);
  RelaxationIis relaxation = relaxation_iis(s, allowed_data, members);
  std::vector<char>& start = relaxation.in;
  SearchResult found;
  if (relaxation.stopped) {
    // Members forced in belong to any subsystem reported.
    for (size_t k = 0; k < members.size(); ++k)
      if (force_of(d, members[k]) == 1) start[k] = 1;
    found.in = std::move(start);
    found.minimal = false;
    found.stopped = true;
  } else if (!start.empty() && !forced_in && !has_integer_columns(d)) {
    // With integer columns, a smaller subsystem may be infeasible through integrality although its
    // relaxation is feasible, and a forced member may be absent from HiGHS's answer. Either case
    // goes to the search instead.
    found.in = std::move(start);  // irreducible as HiGHS found it
  } else {
    // A nonempty start is already known to be infeasible, and adding forced members keeps it so;
    // the search then skips its opening solve. An empty one proves nothing, so the search begins
    // from every allowed member and must first show that these are infeasible.
    bool proven = !start.empty();
    if (!proven) start = std::move(allowed);
    auto progress = [&](const Progress& pr) {
      callback::CallbackContext context;
      context.where = PMR_CB_IIS;
      context.set(PMR_CB_IIS_CONSTRMIN, pr.constr_min);
      context.set(PMR_CB_IIS_CONSTRMAX, pr.constr_max);
      context.set(PMR_CB_IIS_CONSTRGUESS, pr.constr_max);
      context.set(PMR_CB_IIS_BOUNDMIN, pr.bound_min);
      context.set(PMR_CB_IIS_BOUNDMAX, pr.bound_max);
      context.set(PMR_CB_IIS_BOUNDGUESS, pr.bound_max);
      s.call_user(context);
    };
    found = search(d, members, start, proven, solver, p.get_dbl(P_FeasibilityTol), progress);
  }
  // The commit comes last, so an exception thrown in any step before it leaves the earlier results
  // in place.
  s.message(summary(members, found, solver.solves()));
  store(d, members, found, *results);
  scope.commit(std::move(results));
}

}  // namespace pelmora::iis
