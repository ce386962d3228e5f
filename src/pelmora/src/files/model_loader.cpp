/*
 * Turns the ModelData that a file reader collected into a Model by replaying it through the
 * model's building calls, one helper per kind of data. build_model runs the helpers in a fixed
 * order, variables first, because the rows, sets, constraints and objectives after them refer to
 * columns by index. The helpers pass pointers into the ModelData or into short-lived local arrays,
 * so the data must stay unchanged while they run. Parameters that steer a building call are
 * changed through ParamOverride, and a final update() follows once all parts have been handed
 * over.
 */
#include "files/model_loader.h"

#include <cmath>

#include "attrs/attr_table.h"
#include "files/section_syntax.h"

namespace pelmora::files {
namespace {

// Sets an int parameter of an environment for the lifetime of the object.
class ParamOverride {
 public:
  // The old value is read in the initializer list, before the body overwrites it.
  ParamOverride(Environment& env, int id, int value) : env_(env), id_(id), saved_(env.params.get_int(id)) {
    env_.params.set_int(id, value);
  }
  // Runs on a throw as well, so a building call that fails does not leave the changed parameter
  // behind.
  ~ParamOverride() { env_.params.set_int(id_, saved_); }
  ParamOverride(const ParamOverride&) = delete;
  ParamOverride& operator=(const ParamOverride&) = delete;

 private:
  Environment& env_;
  int id_, saved_;
};

// Indices and values of the nonzero entries of a dense vector.
struct SparseVector {
  std::vector<int> ind;
  std::vector<double> val;
  // Keeps positions along with values: {0, 2.5, 0, -1} becomes ind {1, 3} and val {2.5, -1}.
  explicit SparseVector(const std::vector<double>& dense) {
    for (size_t j = 0; j < dense.size(); ++j)
      if (dense[j] != 0.0) {
        ind.push_back(static_cast<int>(j));
        val.push_back(dense[j]);
      }
  }
  int size() const { return static_cast<int>(ind.size()); }
};

// Columns are added with no matrix entries (a count of 0 and null arrays); add_rows brings the
// coefficients later.
void add_variables(Model& m, const Columns& v) {
  std::vector<const char*> names(v.size());
  for (int j = 0; j < v.size(); ++j) names[j] = v.name[j].c_str();
  m.add_vars(v.size(), 0, nullptr, nullptr, nullptr, v.obj.data(), v.lb.data(), v.ub.data(), v.type.data(),
             names.data());
}

void add_rows(Model& m, const Rows& r) {
  for (int i = 0; i < r.size(); ++i) {
    size_t b = r.offsets.begin(i);
    int n = static_cast<int>(r.offsets.size(i));
    const int* ind = r.col.data() + b;
    const double* val = r.val.data() + b;
    // Only minus infinity counts as no lower bound. A '<' row with lo 2 and hi 8 goes to
    // add_range, one with lo of minus infinity to add_constr.
    bool range = r.sense[i] == '<' && !(std::isinf(r.lo[i]) && r.lo[i] < 0);
    if (range) m.add_range(n, ind, val, r.lo[i], r.hi[i], r.name[i].c_str());
    else m.add_constr(n, ind, val, r.sense[i], r.rhs(i), r.name[i].c_str());
  }
}

void add_quadratic_rows(Model& m, const QuadRows& q) {
  for (int k = 0; k < q.size(); ++k) {
    // The linear and the quadratic part have separate offsets, so each needs its own start.
    size_t lb = q.lin.begin(k), qb = q.quad.begin(k);
    m.add_qconstr(static_cast<int>(q.lin.size(k)), q.lin_col.data() + lb, q.lin_val.data() + lb,
                  static_cast<int>(q.quad.size(k)), q.qrow.data() + qb, q.qcol.data() + qb, q.qval.data() + qb,
                  q.sense[k], q.rhs[k], q.name[k].c_str());
  }
}

void add_sos_sets(Model& m, const SosSets& s) {
  if (s.size() == 0) return;
  std::vector<int> beg(s.size());
  // Only starts are passed, and the total member count ends the last set: sets of 3 and 2 members
  // give beg {0, 3} and a total of 5.
  for (int k = 0; k < s.size(); ++k) beg[k] = static_cast<int>(s.members.begin(k));
  m.add_sos(s.size(), static_cast<int>(s.col.size()), s.type.data(), beg.data(), s.col.data(), s.weight.data());
}

void add_general_constraints(Model& m, const GeneralConstraints& g) {
  for (int k = 0; k < g.size(); ++k) {
    // col, coef and coef2 share this one offset, so a reader must keep the three arrays equally
    // long.
    size_t b = g.entries.begin(k);
    GeneralConstraintInput in{g.type[k], g.name[k].c_str()};
    in.var1 = g.var1[k];
    in.var2 = g.var2[k];
    in.ival = g.ival[k];
    in.sense = g.sense[k];
    in.dval = g.dval[k];
    in.n = static_cast<int>(g.entries.size(k));
    in.cols = g.col.data() + b;
    in.coef = g.coef.data() + b;
    in.coef2 = g.coef2.data() + b;
    in.options = g.options[k].c_str();
    m.add_general(in);
  }
}

void set_objectives(Model& m, const ModelData& d) {
  SparseVector obj(d.vars.obj);
  m.set_objective(d.sense, d.obj_constant, obj.size(), obj.ind.data(), obj.val.data(),
                  static_cast<int>(d.qobj_val.size()), d.qobj_row.data(), d.qobj_col.data(), d.qobj_val.data());
  if (!has_objective_settings(d)) return;
  for (size_t k = 0; k < d.objectives.size(); ++k) {
    const ObjectiveSettings& s = d.objectives[k];
    static const std::vector<double> kNone;
    // Objective 0 takes its coefficients from the columns, objective k from objn_coef[k - 1]. That
    // list may be shorter than the settings, as the MPS reader grows it only when a coefficient
    // appears; such an objective gets the empty kNone.
    SparseVector coef(k == 0 ? d.vars.obj : k - 1 < d.objn_coef.size() ? d.objn_coef[k - 1] : kNone);
    m.set_objective_n(static_cast<int>(k), s.priority, s.weight, s.abstol, s.reltol, s.name.c_str(),
                      k == 0 ? d.obj_constant : s.constant, coef.size(), coef.ind.data(), coef.val.data());
  }
}

void set_piecewise_objectives(Model& m, const PiecewiseObjectives& p) {
  for (size_t j = 0; j < p.list_of_var.size(); ++j) {
    int list = p.list_of_var[j];
    // A negative list index marks a variable without a piecewise objective.
    if (list < 0) continue;
    size_t b = p.points.begin(list);
    m.set_piecewise_objective(static_cast<int>(j), static_cast<int>(p.points.size(list)), p.x.data() + b,
                              p.y.data() + b);
  }
}

// Writes the defined entries of one scenario vector as attribute values.
void write_defined(Model& m, int attr, const std::vector<double>& values) {
  // Unlike SparseVector this keeps zeros, since a scenario may change a value to 0.
  std::vector<int> ind;
  std::vector<double> val;
  for (size_t i = 0; i < values.size(); ++i)
    if (values[i] != PMR_UNDEFINED) {
      ind.push_back(static_cast<int>(i));
      val.push_back(values[i]);
    }
  AttrValues v;
  v.numbers = val.data();
  if (!ind.empty()) m.write_attr(attr, static_cast<int>(ind.size()), ind.data(), v);
}

void set_scenarios(Model& m, const std::vector<Scenario>& scenarios) {
  if (scenarios.empty()) return;
  int count = static_cast<int>(scenarios.size());
  AttrValues n;
  n.ints = &count;
  // The count is written before any scenario is selected, so that number k refers to one that
  // exists.
  m.write_attr(A_NumScenarios, 1, nullptr, n);
  for (int k = 0; k < count; ++k) {
    const Scenario& s = scenarios[k];
    // Scenario attributes refer to the scenario that ScenarioNumber chooses.
    ParamOverride chosen(m.env(), P_ScenarioNumber, k);
    const char* name = s.name.c_str();
    AttrValues text;
    text.texts = &name;
    m.write_attr(A_ScenNName, 1, nullptr, text);
    write_defined(m, A_ScenNLB, s.lb);
    write_defined(m, A_ScenNUB, s.ub);
    write_defined(m, A_ScenNObj, s.obj);
    write_defined(m, A_ScenNRHS, s.rhs);
  }
}

}  // namespace

std::unique_ptr<Model> build_model(const Environment& env, const ModelData& data) {
  auto model = std::make_unique<Model>(env, data.name.c_str());
  Model& m = *model;
  {
    // A range row is loaded as the range it is, without a slack column.
    ParamOverride no_slack(m.env(), P_UpdateMode, 0);
    add_variables(m, data.vars);
    add_rows(m, data.rows);
    add_quadratic_rows(m, data.qconstrs);
    add_sos_sets(m, data.sos);
    add_general_constraints(m, data.gen);
    set_objectives(m, data);
    set_piecewise_objectives(m, data.pwl);
    set_scenarios(m, data.scenarios);
  }
  // The override has ended with its block, so update() runs under the caller's P_UpdateMode.
  m.update();
  return model;
}

}  // namespace pelmora::files
