// Model attributes: counts, flags and coefficient ranges computed from the
// committed model, stored scalars, and figures of the last solve.
#include <cmath>
#include <cstdint>

#include "model/attr_common.h"
#include "model/model.h"

namespace pelmora {
namespace {

// Smallest nonzero and largest absolute finite value of a sequence (0 when none).
struct Range {
  // lo starts at infinity so that the first accepted value replaces it; min() turns an untouched
  // lo into 0.
  double lo = INFINITY, hi = 0.0;
  void add(double v) {
    v = std::fabs(v);
    // Zeros and infinite values take no part: bounds 0, -5 and PMR_INFINITY leave both lo and hi
    // at 5.
    if (v == 0.0 || v >= PMR_INFINITY) return;
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  double min() const { return std::isinf(lo) ? 0.0 : lo; }
  template <class It>
  void add_all(It b, It e) {
    for (; b != e; ++b) add(*b);
  }
};

// 32-bit FNV-1a over the bytes of the model data, folded into an int.
struct Hasher {
  uint32_t h = 2166136261u;
  void bytes(const void* p, size_t n) {
    const unsigned char* c = static_cast<const unsigned char*>(p);
    // Unsigned arithmetic wraps by definition, which the hash relies on. Each step depends on the
    // one before, so the order of the bytes matters.
    for (size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 16777619u;
  }
  template <class T>
  void all(const std::vector<T>& v) {
    // Raw bytes are hashed, so T must be a plain value type without padding or pointers.
    if (!v.empty()) bytes(v.data(), v.size() * sizeof(T));
  }
};

// The order of these calls is part of the result: moving one changes the fingerprint of an
// unchanged model. Names and starts are not fed in, so changing them leaves the value as it was.
int fingerprint(const ModelData& d) {
  Hasher h;
  h.all(d.vars.obj), h.all(d.vars.lb), h.all(d.vars.ub), h.all(d.vars.type);
  h.all(d.rows.offsets.start), h.all(d.rows.col), h.all(d.rows.val), h.all(d.rows.sense), h.all(d.rows.lo),
      h.all(d.rows.hi);
  h.all(d.qobj_row), h.all(d.qobj_col), h.all(d.qobj_val);
  h.all(d.qconstrs.lin_col), h.all(d.qconstrs.lin_val), h.all(d.qconstrs.qrow), h.all(d.qconstrs.qcol),
      h.all(d.qconstrs.qval), h.all(d.qconstrs.rhs);
  h.all(d.sos.col), h.all(d.sos.weight), h.all(d.sos.type);
  h.all(d.gen.type), h.all(d.gen.var1), h.all(d.gen.var2), h.all(d.gen.col), h.all(d.gen.coef), h.all(d.gen.coef2);
  h.bytes(&d.sense, sizeof d.sense);
  // The upper half of the unsigned range comes out as negative ints, so callers can compare
  // fingerprints for equality but not read a sign into them.
  return static_cast<int>(h.h);
}

}  // namespace

const ObjectiveSettings& chosen_objective(const ModelData& d, int k) {
  // The negative test comes first because the cast to size_t would turn -1 into a huge number.
  if (k < 0 || static_cast<size_t>(k) >= d.objectives.size())
    fail(PMR_ERROR_INDEX_OUT_OF_RANGE, "Objective ", k, " does not exist (NumObj is ", d.objectives.size(), ")");
  return d.objectives[k];
}

// Counts are taken from the committed data at each call, so pending additions and deletions do not
// show until the update. An attribute without a case here is looked up among the integers stored
// by the last solve and is otherwise reported as not available.
int Model::model_int(int attr) const {
  const ModelData& d = data_;
  int k = env_->params.get_int(P_ObjNumber);
  // The lookup is deferred to the cases that need it, so an ObjNumber out of range raises an error
  // for objective attributes only and not for, say, NumVars.
  auto objective = [&]() -> const ObjectiveSettings& { return chosen_objective(d, k); };
  switch (attr) {
    case A_NumConstrs: return num_rows();
    case A_NumVars: return num_vars();
    case A_NumSOS: return num_sos();
    case A_NumQConstrs: return num_qconstrs();
    case A_NumGenConstrs: return num_gen();
    case A_NumNZs:
      // The size is tested before the cast, which could otherwise yield a wrong or negative count.
      // DNumNZs returns the same size as a double and needs no such limit.
      if (d.rows.col.size() > static_cast<size_t>(INT32_MAX))
        fail(PMR_ERROR_EXCEED_2B_NONZEROS, "The model has more nonzeros than an int can hold; read DNumNZs");
      return static_cast<int>(d.rows.col.size());
    case A_NumQNZs: return static_cast<int>(d.qobj_val.size());
    case A_NumQCNZs: return static_cast<int>(d.qconstrs.qval.size());
    case A_NumIntVars: {
      int n = 0;
      for (char t : d.vars.type) n += t == 'I' || t == 'B' || t == 'N';
      return n;
    }
    case A_NumBinVars: {
      int n = 0;
      for (char t : d.vars.type) n += t == 'B';
      return n;
    }
    case A_NumPWLObjVars: return d.pwl.count;
    case A_ModelSense: return d.sense;
    // The test here is wider than the count in NumIntVars: a type other than 'C' is enough, and so
    // is one SOS or general constraint in a model whose variables are all continuous.
    case A_IsMIP: {
      for (char t : d.vars.type)
        if (t != 'C') return 1;
      return num_sos() > 0 || num_gen() > 0 ? 1 : 0;
    }
    case A_IsQP: return d.qobj_val.empty() ? 0 : 1;
    case A_IsQCP: return num_qconstrs() > 0 ? 1 : 0;
    case A_IsMultiObj: return d.objectives.size() > 1 ? 1 : 0;
    // Without a solution object the model reports PMR_LOADED and zero solutions instead of
    // failing.
    case A_Status: return solution_ ? solution_->status : PMR_LOADED;
    case A_SolCount: return solution_ ? solution_->solution_count : 0;
    case A_NumStart: return static_cast<int>(d.starts.size());
    case A_TuneResultCount: return static_cast<int>(tune_results.size());
    case A_Fingerprint: return fingerprint(d);
    case A_NumObj: return static_cast<int>(d.objectives.size());
    case A_ObjNPriority: return objective().priority;
    case A_NumScenarios: return static_cast<int>(d.scenarios.size());
  }
  if (solution_) {
    auto it = solution_->model_integer.find(attr);
    if (it != solution_->model_integer.end()) return it->second;
  }
  not_available(attr);
}

// Range attributes come in pairs that share one scan and then pick an end of it. The scan is
// repeated at each call and nothing is cached, so the result follows the committed data without
// any invalidation.
double Model::model_dbl(int attr) const {
  const ModelData& d = data_;
  int k = env_->params.get_int(P_ObjNumber);
  auto objective = [&]() -> const ObjectiveSettings& { return chosen_objective(d, k); };
  Range r;
  switch (attr) {
    case A_DNumNZs: return static_cast<double>(d.rows.col.size());
    case A_ObjCon: return d.obj_constant;
    case A_MaxCoeff:
    case A_MinCoeff:
      // Coefficients -4, 0 and 0.5 give a maximum of 4 and a minimum of 0.5; an empty matrix gives
      // 0 for both.
      r.add_all(d.rows.val.begin(), d.rows.val.end());
      return attr == A_MaxCoeff ? r.hi : r.min();
    case A_MaxBound:
    case A_MinBound:
      r.add_all(d.vars.lb.begin(), d.vars.lb.end());
      r.add_all(d.vars.ub.begin(), d.vars.ub.end());
      return attr == A_MaxBound ? r.hi : r.min();
    case A_MaxObjCoeff:
    case A_MinObjCoeff:
      r.add_all(d.vars.obj.begin(), d.vars.obj.end());
      return attr == A_MaxObjCoeff ? r.hi : r.min();
    case A_MaxRHS:
    case A_MinRHS:
      for (int i = 0; i < num_rows(); ++i) {
        // Rows skipped here affect neither the maximum nor the minimum.
        if (d.rows.slack[i] >= 0) continue;
        r.add(d.rows.lo[i]);
        // Equal sides are one number and are added once. An infinite side is dropped by add, so a
        // row with lo 3 and an infinite hi contributes just 3.
        if (d.rows.hi[i] != d.rows.lo[i]) r.add(d.rows.hi[i]);
      }
      return attr == A_MaxRHS ? r.hi : r.min();
    case A_MaxQCRHS:
    case A_MinQCRHS:
      r.add_all(d.qconstrs.rhs.begin(), d.qconstrs.rhs.end());
      return attr == A_MaxQCRHS ? r.hi : r.min();
    case A_MaxQCCoeff:
    case A_MinQCCoeff:
      r.add_all(d.qconstrs.qval.begin(), d.qconstrs.qval.end());
      return attr == A_MaxQCCoeff ? r.hi : r.min();
    case A_MaxQCLCoeff:
    case A_MinQCLCoeff:
      r.add_all(d.qconstrs.lin_val.begin(), d.qconstrs.lin_val.end());
      return attr == A_MaxQCLCoeff ? r.hi : r.min();
    case A_MaxQObjCoeff:
    case A_MinQObjCoeff:
      r.add_all(d.qobj_val.begin(), d.qobj_val.end());
      return attr == A_MaxQObjCoeff ? r.hi : r.min();
    // Objective 0 keeps its constant in the model data, the others in their settings, so for k ==
    // 0 the list of objectives is not consulted.
    case A_ObjNCon: return k == 0 ? d.obj_constant : objective().constant;
    case A_ObjNWeight: return objective().weight;
    case A_ObjNRelTol: return objective().reltol;
    case A_ObjNAbsTol: return objective().abstol;
  }
  if (attr == A_ScenNObjVal || attr == A_ScenNObjBound) {
    // The pointer r hides the Range above within this statement; null means there is no result for
    // the chosen scenario.
    if (const ScenarioResult* r = chosen_scenario_result(d, solution_.get(), env_->params.get_int(P_ScenarioNumber)))
      return attr == A_ScenNObjVal ? r->objective : r->bound;
    not_available(attr);
  }
  if (solution_) {
    // A negative number would become a huge size_t here and fail the bounds tests below.
    size_t n = static_cast<size_t>(env_->params.get_int(P_SolutionNumber));
    if (attr == A_PoolObjVal) {
      if (n < solution_->pool_objective.size()) return solution_->pool_objective[n];
      not_available(attr);
    }
    if (attr == A_ObjNVal) {
      const std::vector<std::vector<double>>& values = solution_->objective_values;
      // The outer index is the solution and the inner one the objective; n is checked first
      // because values[n] is read to check k.
      if (n < values.size() && static_cast<size_t>(k) < values[n].size()) return values[n][k];
      not_available(attr);
    }
    auto it = solution_->model_number.find(attr);
    if (it != solution_->model_number.end()) return it->second;
    // Deferred figures are asked for last, so a number already stored in model_number wins. The
    // value counts only when model_value returns true.
    double value = 0.0;
    if (solution_->deferred && solution_->deferred->model_value(attr, *this, value)) return value;
  }
  not_available(attr);
}

std::string Model::model_str(int attr) const {
  const ModelData& d = data_;
  switch (attr) {
    case A_ModelName: return d.name;
    case A_ObjNName: return chosen_objective(d, env_->params.get_int(P_ObjNumber)).name;
    case A_ScenNName: return chosen_scenario(d, env_->params.get_int(P_ScenarioNumber)).name;
  }
  // Reaching this point means an attribute was sent here without a case above, so a new string
  // attribute needs its own case.
  fail(PMR_ERROR_INTERNAL, "No string reader for attribute '", attr_spec(attr).name, "'");
}

}  // namespace pelmora
