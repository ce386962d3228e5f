// The heuristic of the user's callback (scip/callbacks.h): the solutions
// given by cbSetSolution and cbUseSolution are tried at its next call, which
// comes before each node and after each of its LPs. Values a solution leaves
// out, and those of the columns the library adds to the model (general
// constraints as rows and binaries), are those of the last point shown at
// MIPNODE or MIPSOL (rounded for integer variables; 0 before any was shown);
// SCIP checks the whole and drops it where it breaks the model.
#include <cmath>

#include "pelmora_c.h"
#include "scip/callbacks.h"
#include "scip/library.h"
#include "scip/starts.h"

namespace pelmora::scip {
namespace {

constexpr const char* kName = "pelmora_given";
constexpr HeurTiming kTiming =
    kHeurTimingBeforeNode | kHeurTimingDuringLpLoop | kHeurTimingAfterLpNode | kHeurTimingAfterPseudoNode;

UserCallbacks& callbacks_of(Heur* heur) { return *static_cast<UserCallbacks*>(functions().SCIPheurGetData(heur)); }

bool integer_type(char t) { return t != 'C' && t != 'S'; }

// Whether SCIP stored the solution x (PMR_UNDEFINED where not given).
bool try_solution(UserCallbacks& u, Heur* heur, const std::vector<double>& given) {
  ScipSession& s = u.session();
  const ScipModel& m = u.model();
  const ModelData& d = u.data();
  const std::vector<double>& shown = u.last_shown();
  std::vector<double> x(m.model_columns, 0.0);
  for (int j = 0; j < m.model_columns; ++j) {
    if (static_cast<size_t>(j) < given.size() && given[j] < PMR_UNDEFINED) {
      x[j] = given[j];
    } else if (!shown.empty()) {
      double v = m.value(j, shown[j]);
      x[j] = integer_type(d.vars.type[j]) ? std::nearbyint(v) : v;
    }
  }
  Sol* sol = nullptr;
  s.check(s.api.SCIPcreateOrigSol(s.get(), &sol, heur), "SCIPcreateOrigSol");
  Retcode code = set_model_values(s, m, d, sol, x, true, u.q_weight());
  for (size_t j = m.model_columns; j < m.vars.size() && code == kOkay && !shown.empty(); ++j)
    code = s.api.SCIPsetSolVal(s.get(), sol, m.vars[j], shown[j]);
  Bool stored = kFalse;
  Retcode tried = s.api.SCIPtrySolFree(s.get(), &sol, kFalse, kFalse, kTrue, kTrue, kTrue, &stored);
  s.check(code, "SCIPsetSolVal");
  s.check(tried, "SCIPtrySolFree");
  return stored != kFalse;
}

Retcode try_given(Scip*, Heur* heur, HeurTiming, Bool, int* result) {
  *result = kResultDidNotRun;
  UserCallbacks& u = callbacks_of(heur);
  if (!u.active() || !u.host().submissions.has_solutions()) return kOkay;
  return guarded(u.session(), [&] {
    std::vector<double> x;
    while (u.host().submissions.next_solution(x)) {
      if (*result != kResultFoundSol) *result = kResultDidNotFind;
      if (try_solution(u, heur, x)) *result = kResultFoundSol;
    }
  });
}

}  // namespace

void include_given_solutions(ScipSession& s, UserCallbacks& u) {
  Heur* heur = nullptr;
  s.check(s.api.SCIPincludeHeurBasic(s.get(), &heur, kName, "tries the solutions the user's callback gives", 'u',
                                     1000000, 1, 0, -1, kTiming, kFalse, try_given, &u),
          "SCIPincludeHeurBasic");
}

}  // namespace pelmora::scip
