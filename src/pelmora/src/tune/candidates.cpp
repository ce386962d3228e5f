#include "tune/candidates.h"

#include <algorithm>

#include "attrs/attr_table.h"

namespace pelmora::tune {
namespace {

struct Alternative {
  ParamId param;
  double value;
};

// What HiGHS honours of each kind of model (see solve/highs_options.cpp):
// the LP algorithm and scaling for LPs, presolve everywhere, heuristic effort
// and symmetry detection for MIPs.
// Presolve is tried off only: HiGHS runs it by default.
const Alternative kLinear[] = {{P_Method, 0}, {P_Method, 1}, {P_Method, 2}, {P_Presolve, 0}, {P_ScaleFlag, 0}};
const Alternative kMixedInteger[] = {{P_Presolve, 0}, {P_Heuristics, 0.0}, {P_Heuristics, 0.2}, {P_Symmetry, 0}};
const Alternative kQuadratic[] = {{P_Presolve, 0}};

template <size_t N>
void add_alternatives(const Alternative (&list)[N], const ParamValues& p, std::vector<TuneResult>& out) {
  for (const Alternative& a : list) {
    if (p.fixed_for_tuning(a.param) || p.get_dbl(a.param) == a.value) continue;
    out.push_back(TuneResult{{{a.param, a.value}}});
  }
}

}  // namespace

std::vector<TuneResult> single_changes(const Model& m) {
  const ParamValues& p = m.env().params;
  std::vector<TuneResult> out;
  if (m.model_int(A_IsMIP)) add_alternatives(kMixedInteger, p, out);
  else if (m.model_int(A_IsQP)) add_alternatives(kQuadratic, p, out);
  else add_alternatives(kLinear, p, out);
  return out;
}

TuneResult combined(const std::vector<TuneResult>& improving) {
  TuneResult set;
  for (const TuneResult& r : improving)
    for (const ParamSetting& s : r.settings) {
      bool known = std::any_of(set.settings.begin(), set.settings.end(),
                               [&](const ParamSetting& t) { return t.param == s.param; });
      if (!known) set.settings.push_back(s);  // the best value comes first
    }
  if (set.settings.size() < 2) set.settings.clear();
  std::sort(set.settings.begin(), set.settings.end(),
            [](const ParamSetting& a, const ParamSetting& b) { return a.param < b.param; });
  return set;
}

std::string describe(const TuneResult& set) {
  if (set.settings.empty()) return "no changes";
  std::string out;
  for (const ParamSetting& s : set.settings) {
    const ParamSpec& spec = param_spec(s.param);
    out += cat(out.empty() ? "" : ", ", spec.name, "=");
    if (spec.type == ParamType::Int) out += cat(static_cast<int>(s.value));
    else out += cat(s.value);
  }
  return out;
}

}  // namespace pelmora::tune
