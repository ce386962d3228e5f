// The presolved model: HiGHS presolve applied to an LP or MIP, its reduced
// model read back. Names go through HiGHS with the columns and rows they
// belong to. A model that presolve does not reduce (or cannot take) comes
// back unchanged.
#include <vector>

#include "attrs/attr_table.h"
#include "derived/derived.h"
#include "solve/compiled_model.h"
#include "solve/highs_c.h"
#include "solve/highs_instance.h"

namespace pelmora::derived {
namespace {

// LP and MIP without semi-continuous variables, which HiGHS presolve refuses.
bool presolvable(const ModelData& d) {
  for (char t : d.vars.type)
    if (t == 'S' || t == 'N') return false;
  return d.qobj_val.empty() && d.qconstrs.size() == 0 && d.sos.size() == 0 && d.gen.size() == 0 &&
         d.pwl.count == 0 && d.objectives.size() == 1 && d.scenarios.empty();
}

// Hands HiGHS every name of the model (generated ones for unnamed elements),
// so that the reduced model's elements keep theirs. Only when the model
// names any column or row.
bool pass_names(const ModelData& d, solve::HighsInstance& highs) {
  if (!d.vars.name.any() && !d.rows.name.any()) return false;
  for (int j = 0; j < d.vars.size(); ++j)
    highs.check(Highs_passColName(highs.get(), j, element_name(d.vars.name[j], "C", j).c_str()), "Highs_passColName");
  for (int i = 0; i < d.rows.size(); ++i)
    highs.check(Highs_passRowName(highs.get(), i, element_name(d.rows.name[i], "R", i).c_str()), "Highs_passRowName");
  return true;
}

char column_type(int integrality) {
  switch (integrality) {
    case kHighsVarTypeInteger:
    case kHighsVarTypeImplicitInteger: return 'I';
    default: return 'C';
  }
}

// A bound from HiGHS in the store's form (infinite as +-PMR_INFINITY).
double stored(double v) {
  if (v >= PMR_INFINITY) return PMR_INFINITY;
  if (v <= -PMR_INFINITY) return -PMR_INFINITY;
  return v;
}

// The presolved model of `highs` as model data.
ModelData read_presolved(const ModelData& source, solve::HighsInstance& highs, bool named, bool mip) {
  void* h = highs.get();
  int n = Highs_getPresolvedNumCol(h), m = Highs_getPresolvedNumRow(h), nz = Highs_getPresolvedNumNz(h);
  std::vector<double> cost(n + 1), lower(n + 1), upper(n + 1), row_lower(m + 1), row_upper(m + 1), value(nz + 1);
  std::vector<int> start(m + 1), index(nz + 1), integrality(n + 1, kHighsVarTypeContinuous);
  int got_n = 0, got_m = 0, got_nz = 0, sense = kHighsObjSenseMinimize;
  double offset = 0.0;
  highs.check(Highs_getPresolvedLp(h, kHighsMatrixFormatRowwise, &got_n, &got_m, &got_nz, &sense, &offset, cost.data(),
                                   lower.data(), upper.data(), row_lower.data(), row_upper.data(), start.data(),
                                   index.data(), value.data(), mip ? integrality.data() : nullptr),
              "Highs_getPresolvedLp");
  // HiGHS may hand a maximisation back as the minimisation of its negation:
  // the reduced model keeps the source's sense.
  if ((sense == kHighsObjSenseMaximize) != (source.sense < 0)) {
    for (double& c : cost) c = -c;
    offset = -offset;
  }
  ModelData d;
  d.name = source.name;
  d.sense = source.sense;
  d.obj_constant = offset;
  std::vector<char> text(kHighsMaximumStringLength + 1);
  auto name_of = [&](auto get, int k, const char* call) {
    if (!named) return std::string();
    text[0] = '\0';
    highs.check(get(h, k, text.data()), call);
    return std::string(text.data());
  };
  Columns& v = d.vars;
  for (int j = 0; j < n; ++j) {
    v.obj.push_back(cost[j]);
    v.lb.push_back(stored(lower[j]));
    v.ub.push_back(stored(upper[j]));
    char type = mip ? column_type(integrality[j]) : 'C';
    if (type == 'I' && lower[j] == 0.0 && upper[j] == 1.0) type = 'B';  // HiGHS knows no binaries
    v.type.push_back(type);
    v.name.push_back(name_of(Highs_getPresolvedColName, j, "Highs_getPresolvedColName"));
  }
  Rows& r = d.rows;
  r.col.assign(index.begin(), index.begin() + nz);
  r.val.assign(value.begin(), value.begin() + nz);
  for (int i = 0; i < m; ++i) {
    r.offsets.close_list(i + 1 < m ? start[i + 1] : nz);
    double lo = row_lower[i], hi = row_upper[i];
    bool has_lo = lo > -PMR_INFINITY, has_hi = hi < PMR_INFINITY;
    r.sense.push_back(has_lo && has_hi && lo == hi ? '=' : has_lo && !has_hi ? '>' : '<');
    r.lo.push_back(has_lo ? lo : -INFINITY);
    r.hi.push_back(has_hi ? hi : INFINITY);
    r.name.push_back(name_of(Highs_getPresolvedRowName, i, "Highs_getPresolvedRowName"));
    r.slack.push_back(-1);
  }
  return d;
}

}  // namespace

ModelData presolved(const Model& m) {
  const ModelData& source = m.data();
  if (!presolvable(source)) return source;
  solve::CompiledModel c = solve::compile(source, false, m.env().params.get_dbl(P_PSDTol));
  solve::HighsInstance highs;
  highs.set_bool("output_flag", false);
  solve::pass_model(c, highs);
  bool named = pass_names(source, highs);
  int status = highs.as_run([](void* h) { return Highs_presolve(h); });
  highs.check(status, "Highs_presolve");
  int outcome = Highs_getModelStatus(highs.get());
  // Infeasible or unbounded: presolve stops early with nothing to give back.
  if (outcome == kHighsModelStatusInfeasible || outcome == kHighsModelStatusUnboundedOrInfeasible ||
      outcome == kHighsModelStatusUnbounded)
    return source;
  return read_presolved(source, highs, named, c.is_mip());
}

}  // namespace pelmora::derived
