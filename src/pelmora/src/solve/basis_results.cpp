/*
 * Puts off sensitivity ranges and condition numbers of a continuous linear solve until they are
 * first read. After an optimal solve only the basis statuses are saved. A first read compiles the
 * model again, runs a fresh HiGHS instance from that basis and computes the values from it.
 * Results and failures are both remembered, under one lock, so later reads do no solving.
 */
#include "solve/basis_results.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "attrs/attr_table.h"
#include "core/fork_locks.h"
#include "model/model.h"
#include "reformulate/reformulation.h"
#include "solve/compiled_model.h"
#include "solve/condition.h"
#include "solve/highs_c.h"
#include "solve/highs_instance.h"
#include "solve/ranging.h"
#include "solve/session.h"

namespace pelmora::solve {
namespace {

// The HiGHS instance of a first read, at the solve's final basis, with the
// compiled model it holds.
struct Restored {
  // compile gets the address of this member, so it is kept beside the compiled model instead of on
  // restore's stack.
  reformulate::Reformulation extra;
  CompiledModel c;
  HighsInstance highs;
};

class BasisResults : public DeferredResults {
 public:
  BasisResults(std::vector<int> cols, std::vector<int> rows, bool reformulated)
      : cols_(std::move(cols)), rows_(std::move(rows)), reformulated_(reformulated) {}

  // The first read of one of these eight attributes computes them all. The pointer returned leads
  // into `ranges_`, which is filled once and not changed afterwards, so it stays good after the
  // lock is released, as long as this object lives.
  const std::vector<double>* element_values(int attr, const Model& model) override {
    switch (attr) {
      case A_SAObjLow: case A_SAObjUp: case A_SALBLow: case A_SALBUp:
      case A_SAUBLow: case A_SAUBUp: case A_SARHSLow: case A_SARHSUp:
        break;
      default:
        return nullptr;
    }
    std::lock_guard<ForkRenewedMutex> g(lock_);
    if (!ranged_) {
      // Set before the work, so that a failed attempt is not repeated: `ranges_` then stays empty
      // and later reads return null.
      ranged_ = true;
      if (!reformulated_) range(model);
    }
    auto it = ranges_.find(attr);
    return it == ranges_.end() ? nullptr : &it->second;
  }

  // Returns false both for other attributes, with `value` untouched, and for a condition number
  // that could not be computed, with `value` set to 0. The estimate and the exact number are
  // cached apart, and each restores an instance of its own.
  bool model_value(int attr, const Model& model, double& value) override {
    if (attr != A_Kappa && attr != A_KappaExact) return false;
    std::lock_guard<ForkRenewedMutex> g(lock_);
    Condition& k = attr == A_Kappa ? estimate_ : exact_;
    if (!k.tried) {
      k.tried = true;
      // Above kExactConditionRows rows the exact number is not attempted, and no instance is built
      // for it.
      bool too_large = attr == A_KappaExact && rows_.size() > static_cast<size_t>(kExactConditionRows);
      if (std::unique_ptr<Restored> r = too_large ? nullptr : restore(model))
        k.known = attr == A_Kappa ? estimated_condition(r->highs, r->c, k.value)
                                  : exact_condition(r->highs, r->c, k.value);
      // The negated comparison turns NaN into PMR_INFINITY too, along with values beyond it.
      if (k.known && !(k.value < PMR_INFINITY)) k.value = PMR_INFINITY;
    }
    value = k.value;
    return k.known;
  }

 private:
  struct Condition {
    bool tried = false, known = false;
    double value = 0.0;
  };

  // A fresh instance at the final basis, or null when the model no longer
  // compiles to the same size or HiGHS does not find the basis optimal.
  std::unique_ptr<Restored> restore(const Model& model) const {
    const ModelData& d = model.data();
    const ParamValues& p = model.env().params;
    auto r = std::make_unique<Restored>();
    try {
      if (reformulate::needs_reformulation(d)) r->extra = reformulate::reformulate(d, p);
      r->c = compile(d, false, p.get_dbl(P_PSDTol), 1.0, &r->extra);
      // The saved statuses hold one entry per column and row of the solve. HiGHS reads as many as
      // the instance has, so a model that has grown since would make it read past the arrays.
      if (r->c.num_col != static_cast<int>(cols_.size()) || r->c.num_row != static_cast<int>(rows_.size()) ||
          r->c.is_mip() || r->c.is_qp())
        return nullptr;
      HighsInstance& h = r->highs;
      h.set_bool("output_flag", false);
      pass_model(r->c, h);
      h.set_string("solver", "simplex");
      h.set_double("primal_feasibility_tolerance", p.get_dbl(P_FeasibilityTol));
      h.set_double("dual_feasibility_tolerance", p.get_dbl(P_OptimalityTol));
      // The basis goes in after the model and before the run, so that simplex starts from the
      // solve's final basis.
      h.check(Highs_setBasis(h.get(), cols_.data(), rows_.data()), "Highs_setBasis");
      h.check(h.as_run([](void* instance) { return Highs_run(instance); }), "Highs_run");
      int validity = 0;
      Highs_getIntInfoValue(h.get(), "basis_validity", &validity);
      // An optimal status alone is not enough: the ranges and condition numbers are worked out
      // from the basis, which must be valid as well.
      if (Highs_getModelStatus(h.get()) != kHighsModelStatusOptimal || validity != kHighsBasisValidityValid)
        return nullptr;
    } catch (const Failure&) {
      return nullptr;  // the values are then not available
    }
    return r;
  }

  // Called with `lock_` held. On failure it leaves `ranges_` empty, which element_values reports
  // as null.
  void range(const Model& model) {
    std::unique_ptr<Restored> r = restore(model);
    SensitivityRanges s;
    if (!r || !sensitivity_ranges(r->highs, model.data(), s)) return;
    ranges_[A_SAObjLow] = std::move(s.obj_low);
    ranges_[A_SAObjUp] = std::move(s.obj_up);
    ranges_[A_SALBLow] = std::move(s.lb_low);
    ranges_[A_SALBUp] = std::move(s.lb_up);
    ranges_[A_SAUBLow] = std::move(s.ub_low);
    ranges_[A_SAUBUp] = std::move(s.ub_up);
    ranges_[A_SARHSLow] = std::move(s.rhs_low);
    ranges_[A_SARHSUp] = std::move(s.rhs_up);
  }

  const std::vector<int> cols_, rows_;  // HiGHS's basis statuses at the end of the solve
  const bool reformulated_;             // ranges of a reformulated objective are not the user's
  ForkRenewedMutex lock_;
  bool ranged_ = false;
  std::unordered_map<int, std::vector<double>> ranges_;
  Condition estimate_, exact_;
};

}  // namespace

void defer_basis_results(Solution& results, Session& s, const CompiledModel& c, bool multi) {
  if (multi || c.is_mip() || c.is_qp() || results.status != PMR_OPTIMAL) return;
  void* h = s.highs.get();
  int validity = 0;
  // The arrays below are sized from `c`, while Highs_getBasis writes as many entries as the
  // instance has, so the counts must agree first.
  if (Highs_getIntInfoValue(h, "basis_validity", &validity) != kHighsStatusOk ||
      validity != kHighsBasisValidityValid || Highs_getNumCol(h) != c.num_col || Highs_getNumRow(h) != c.num_row)
    return;
  std::vector<int> cols(c.num_col), rows(c.num_row);
  if (Highs_getBasis(h, cols.data(), rows.data()) != kHighsStatusOk) return;
  bool reformulated = reformulate::needs_reformulation(s.data);
  results.deferred = std::make_shared<BasisResults>(std::move(cols), std::move(rows), reformulated);
}

}  // namespace pelmora::solve
