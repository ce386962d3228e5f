/*
 * Builds a SCIP problem from a model and its reformulation, and sets its objective. hand_over
 * comes first: it appends the model's columns and then the auxiliary ones to m.vars, so one index
 * serves both m.vars and units.column, and the rows added afterwards look their columns up there.
 * set_objective can then be called repeatedly; the quadratic part is built once as a constraint on
 * an epigraph variable, and later calls change only linear costs and the offset. Bounds are
 * divided by a column's unit and coefficients multiplied by it. The ScipModel holds a reference to
 * each variable until release.
 */
#include "scip/handover.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/errors.h"
#include "pelmora_c.h"
#include "solve/evaluate.h"

namespace pelmora::scip {
namespace {

// Values from this size on are infinite for SCIP (its default infinity).
constexpr double kScipInfinity = 1e20;

// Callers pass values that are already scaled, so the test against 1e20 applies to what SCIP would
// receive: a side of 1e18 with a row factor of 1000 becomes infinite.
double scip_value(Scip* scip, const Functions& api, double v) {
  if (v >= kScipInfinity) return api.SCIPinfinity(scip);
  if (v <= -kScipInfinity) return -api.SCIPinfinity(scip);
  return v;
}

// A constraint made by `create`, added to SCIP and released.
template <class Create>
void add_constraint(ScipSession& s, Create&& create, const char* call) {
  Cons* cons = nullptr;
  s.check(create(&cons), call);
  // The result is checked only after the release, so the creator's reference is given up even when
  // the add fails. SCIP holds its own reference to a constraint it has accepted.
  Retcode added = s.api.SCIPaddCons(s.get(), cons);
  s.api.SCIPreleaseCons(s.get(), &cons);
  s.check(added, "SCIPaddCons");
}

// Returns the variable with the creator's reference still held; the caller stores it in the
// ScipModel for release to give back. The cost starts at 0 and is set later by set_objective.
Var* new_variable(ScipSession& s, ScipModel& m, double lb, double ub, int type, const std::string& name) {
  Var* var = nullptr;
  Scip* scip = s.get();
  s.check(s.api.SCIPcreateVarBasic(scip, &var, name.c_str(), scip_value(scip, s.api, lb), scip_value(scip, s.api, ub),
                                   0.0, type),
          "SCIPcreateVarBasic");
  Retcode added = s.api.SCIPaddVar(scip, var);
  if (added != kOkay) s.api.SCIPreleaseVar(scip, &var);
  s.check(added, "SCIPaddVar");
  return var;
}

// Linear terms over model columns in SCIP's variables and units.
struct LinearTerms {
  // Parallel arrays: values[i] belongs to vars[i]. A model column equals its unit times SCIP's
  // variable, so add turns 3 x with unit 1000 into 3000. Code that pushes into the arrays directly
  // has to apply the unit itself.
  std::vector<Var*> vars;
  std::vector<double> values;
  void add(const ScipModel& m, int col, double value) {
    vars.push_back(m.vars[col]);
    values.push_back(value * m.units.column[col]);
  }
};

// Three parallel arrays, one entry per product. With units 10 and 100, a term 2 a b gets the
// coefficient 2000.
struct QuadTerms {
  std::vector<Var*> first, second;
  std::vector<double> values;
  void add(const ScipModel& m, int a, int b, double value) {
    add(m.vars[a], m.vars[b], value * m.units.column[a] * m.units.column[b]);
  }
  // Takes the value as it stands, for variables such as the shifted ones that have no column
  // index; the caller multiplies the units in.
  void add(Var* a, Var* b, double value) {
    first.push_back(a);
    second.push_back(b);
    values.push_back(value);
  }
};

// The sides of a row handed over times `factor`, infinite ones SCIP's infinity.
void scale_sides(ScipSession& s, double factor, double& lhs, double& rhs) {
  lhs = scip_value(s.get(), s.api, lhs * factor);
  rhs = scip_value(s.get(), s.api, rhs * factor);
}

// The terms come by value because they are scaled in place; add_columns relies on this when it
// reuses its terms for a second row. Coefficients and both sides take the same factor, so the row
// keeps its meaning.
void add_linear(ScipSession& s, LinearTerms t, double lhs, double rhs, const std::string& name) {
  double factor = row_factor(t.values, lhs, rhs);
  for (double& v : t.values) v *= factor;
  Scip* scip = s.get();
  scale_sides(s, factor, lhs, rhs);
  add_constraint(
      s,
      [&](Cons** c) {
        return s.api.SCIPcreateConsBasicLinear(scip, c, name.c_str(), static_cast<int>(t.vars.size()), t.vars.data(),
                                               t.values.data(), lhs, rhs);
      },
      "SCIPcreateConsBasicLinear");
}

// `in_unit`: the row is in a unit of its own already (the objective's epigraph).
void add_quadratic(ScipSession& s, LinearTerms lin, QuadTerms quad, double lhs, double rhs, const std::string& name,
                   bool in_unit = false) {
  // One factor is derived from linear and quadratic coefficients together, since scaling the two
  // parts differently would change the constraint.
  std::vector<double> all = lin.values;
  all.insert(all.end(), quad.values.begin(), quad.values.end());
  double factor = in_unit ? 1.0 : row_factor(all, lhs, rhs);
  for (double& v : lin.values) v *= factor;
  for (double& v : quad.values) v *= factor;
  Scip* scip = s.get();
  scale_sides(s, factor, lhs, rhs);
  add_constraint(
      s,
      [&](Cons** c) {
        return s.api.SCIPcreateConsBasicQuadraticNonlinear(
            scip, c, name.c_str(), static_cast<int>(lin.vars.size()), lin.vars.data(), lin.values.data(),
            static_cast<int>(quad.values.size()), quad.first.data(), quad.second.data(), quad.values.data(), lhs, rhs);
      },
      "SCIPcreateConsBasicQuadraticNonlinear");
}

// binary = on -> sum values x <= rhs (terms over SCIP's variables).
void add_indicator(ScipSession& s, Var* binary, bool on, LinearTerms t, double rhs, const std::string& name) {
  Scip* scip = s.get();
  Var* literal = binary;
  // SCIP's indicator enforces its row when the binary is 1, so an implication that holds at 0 is
  // put on the negated variable. Unlike in add_linear, no row factor is applied.
  if (!on) s.check(s.api.SCIPgetNegatedVar(scip, binary, &literal), "SCIPgetNegatedVar");
  add_constraint(
      s,
      [&](Cons** c) {
        return s.api.SCIPcreateConsBasicIndicator(scip, c, name.c_str(), literal, static_cast<int>(t.vars.size()),
                                                  t.vars.data(), t.values.data(), rhs);
      },
      "SCIPcreateConsBasicIndicator");
}

// The model's columns, with the switches of semi-continuous ones.
void add_columns(ScipSession& s, const ModelData& d, ScipModel& m) {
  const Columns& v = d.vars;
  for (int j = 0; j < v.size(); ++j) {
    auto [lo, up] = solve::column_bounds(v, j);
    double unit = m.units.column[j];
    char type = v.type[j];
    bool semi = type == 'S' || type == 'N';
    int scip_type = type == 'C' || type == 'S' ? kVarContinuous : kVarInteger;
    // A semi range on one side of 0 keeps 0 within its column's bounds.
    bool switched = semi && (lo > 0.0 || up < 0.0) && lo <= up;
    // The switch was decided above and requires lo <= up, so an empty range gets no binary and the
    // column is simply fixed at 0.
    if (semi && lo > up) lo = up = 0.0;  // an empty range leaves 0
    // A range [2, 10] becomes column bounds [0, 10], and the rows below cut out the gap between 0
    // and 2. A semi range that already contains 0 needs neither switch nor rows.
    double col_lo = switched ? std::min(lo, 0.0) : lo, col_up = switched ? std::max(up, 0.0) : up;
    // Infinite bounds are not divided, so a large unit cannot turn them into finite ones.
    auto in_unit = [&](double b) { return std::fabs(b) >= PMR_INFINITY ? b : b / unit; };
    m.vars.push_back(new_variable(s, m, in_unit(col_lo), in_unit(col_up), scip_type, cat("x", j)));
    // One entry per column, null where there is no switch. The binary itself stays out of m.vars,
    // where it would shift the indices of the columns after it.
    m.switches.push_back(nullptr);
    if (!switched) continue;
    Var* z = new_variable(s, m, 0.0, 1.0, kVarBinary, cat("x", j, "_on"));
    m.switches[j] = z;
    // The end nearer 0 always has a row: x - near z >= 0 (above 0), <= 0 (below).
    bool above = lo > 0.0;
    // For [2, 10] the rows are x - 2z >= 0 and x - 10z <= 0: z = 0 forces x = 0, z = 1 gives 2 to
    // 10. For [-10, -2] near is -2 and far is -10, with both directions reversed.
    double near = above ? lo : up, far = above ? up : lo;
    LinearTerms t;
    t.add(m, j, 1.0);
    t.vars.push_back(z);
    t.values.push_back(-near);
    add_linear(s, t, above ? 0.0 : -PMR_INFINITY, above ? PMR_INFINITY : 0.0, cat("x", j, "_near"));
    if (std::fabs(far) < PMR_INFINITY) {
      // The last value is the binary's coefficient; x's entry is unchanged from the near row.
      t.values.back() = -far;
      add_linear(s, t, above ? -PMR_INFINITY : 0.0, above ? 0.0 : PMR_INFINITY, cat("x", j, "_far"));
      continue;
    }
    // No finite far end: z = 0 holds x at 0 through an indicator.
    LinearTerms off;
    // Together with the column's bound at 0 on the other side, x <= 0 (or -x <= 0 below) fixes x
    // at 0. The unit can be left out because the right-hand side is 0.
    off.vars.push_back(m.vars[j]);
    off.values.push_back(above ? 1.0 : -1.0);
    add_indicator(s, z, false, off, 0.0, cat("x", j, "_off"));
  }
}

// Relies on m.model_columns being set and on m.vars holding exactly the model's columns, so that
// auxiliary column k lands at index model_columns + k, where its unit is also found.
void add_auxiliary_columns(ScipSession& s, const reformulate::Reformulation& r, ScipModel& m) {
  const reformulate::AuxiliaryColumns& a = r.columns;
  for (int k = 0; k < a.size(); ++k) {
    int j = m.model_columns + k;
    double unit = m.units.column[j];
    auto in_unit = [&](double b) { return std::fabs(b) >= PMR_INFINITY ? b : b / unit; };
    m.vars.push_back(new_variable(s, m, in_unit(a.lb[k]), in_unit(a.ub[k]), a.type[k] == 'B' ? kVarBinary
                                                                                            : kVarContinuous,
                                  a.name[k]));
  }
}

void add_rows(ScipSession& s, const ModelData& d, const reformulate::Reformulation& r, const ScipModel& m) {
  const Rows& rows = d.rows;
  for (int i = 0; i < rows.size(); ++i) {
    LinearTerms t;
    for (size_t e = rows.offsets.begin(i); e < rows.offsets.end(i); ++e) t.add(m, rows.col[e], rows.val[e]);
    add_linear(s, std::move(t), rows.lo[i], rows.hi[i], cat("r", i));
  }
  const reformulate::AuxiliaryRows& a = r.rows;
  for (int i = 0; i < a.size(); ++i) {
    LinearTerms t;
    for (size_t e = a.terms.begin(i); e < a.terms.end(i); ++e) t.add(m, a.col[e], a.val[e]);
    // '<' leaves the lower side open, '>' the upper one, and any other sense puts the right-hand
    // side on both, an equality.
    char sense = a.sense[i];
    add_linear(s, std::move(t), sense == '<' ? -PMR_INFINITY : a.rhs[i], sense == '>' ? PMR_INFINITY : a.rhs[i],
               a.name[i]);
  }
}

void add_quadratic_constraints(ScipSession& s, const ModelData& d, const ScipModel& m) {
  const QuadRows& q = d.qconstrs;
  for (int i = 0; i < q.size(); ++i) {
    LinearTerms lin;
    QuadTerms quad;
    for (size_t p = q.lin.begin(i); p < q.lin.end(i); ++p) lin.add(m, q.lin_col[p], q.lin_val[p]);
    // Each entry is the coefficient of one product as stored; a pair of different columns is not
    // doubled or halved.
    for (size_t p = q.quad.begin(i); p < q.quad.end(i); ++p) quad.add(m, q.qrow[p], q.qcol[p], q.qval[p]);
    char sense = q.sense[i];
    add_quadratic(s, std::move(lin), std::move(quad), sense == '<' ? -PMR_INFINITY : q.rhs[i],
                  sense == '>' ? PMR_INFINITY : q.rhs[i], cat("q", i));
  }
}

// Members go in without their units, since an SOS only asks which of them are nonzero and scaling
// does not change that. The weights give SCIP the order of the members, which decides adjacency in
// type 2.
void add_sos(ScipSession& s, const ModelData& d, const ScipModel& m) {
  const SosSets& sos = d.sos;
  Scip* scip = s.get();
  for (int k = 0; k < sos.size(); ++k) {
    std::vector<Var*> vars;
    std::vector<double> weights;
    for (size_t p = sos.members.begin(k); p < sos.members.end(k); ++p) {
      vars.push_back(m.vars[sos.col[p]]);
      weights.push_back(sos.weight[p]);
    }
    std::string name = cat("sos", k);
    int count = static_cast<int>(vars.size());
    if (sos.type[k] == 2)
      add_constraint(
          s, [&](Cons** c) { return s.api.SCIPcreateConsBasicSOS2(scip, c, name.c_str(), count, vars.data(), weights.data()); },
          "SCIPcreateConsBasicSOS2");
    else
      add_constraint(
          s, [&](Cons** c) { return s.api.SCIPcreateConsBasicSOS1(scip, c, name.c_str(), count, vars.data(), weights.data()); },
          "SCIPcreateConsBasicSOS1");
  }
}

// The general constraints the reformulation left as they are: indicators
// and norm 2 constraints.
void add_kept_general(ScipSession& s, const ModelData& d, const reformulate::Reformulation& r, const ScipModel& m) {
  const GeneralConstraints& g = d.gen;
  for (int gc : r.kept_general) {
    std::string name = cat("g", gc);
    if (g.type[gc] == PMR_GENCONSTR_INDICATOR) {
      LinearTerms t;
      for (size_t p = g.entries.begin(gc); p < g.entries.end(gc); ++p) t.add(m, g.col[p], g.coef[p]);
      char sense = g.sense[gc];
      bool on = g.ival[gc] == 1;
      // An indicator carries a single <= row, so an equality becomes two of them: x = 5 is handed
      // over as x <= 5 and -x <= -5.
      if (sense == '<' || sense == '=') add_indicator(s, m.vars[g.var1[gc]], on, t, g.dval[gc], name + "_le");
      if (sense == '>' || sense == '=') {
        // The terms can be negated in place because the "_le" constraint was built from its own
        // copy.
        for (double& v : t.values) v = -v;
        add_indicator(s, m.vars[g.var1[gc]], on, t, -g.dval[gc], name + "_ge");
      }
      continue;
    }
    if (g.type[gc] != PMR_GENCONSTR_NORM || g.dval[gc] != 2.0)
      fail(PMR_ERROR_INTERNAL, "General constraint ", gc, " of type ", g.type[gc], " cannot be handed to SCIP");
    // y = |x|_2: y >= 0 and y^2 - sum x_i^2 = 0.
    int y = g.var1[gc];
    // Without this row the squared equation would also accept the negative root: for x = (3, 4)
    // both y = 5 and y = -5 satisfy it.
    LinearTerms sign;
    sign.add(m, y, 1.0);
    add_linear(s, sign, 0.0, PMR_INFINITY, name + "_sign");
    QuadTerms quad;
    quad.add(m, y, y, 1.0);
    for (size_t p = g.entries.begin(gc); p < g.entries.end(gc); ++p) quad.add(m, g.col[p], g.col[p], -1.0);
    add_quadratic(s, LinearTerms(), std::move(quad), 0.0, 0.0, name);
  }
}

// The linear objective and its constant, in SCIP's units; with the
// quadratic objective (`q_weight` not 0), its centred squares' share moves in.
void set_linear_objective(ScipSession& s, std::vector<double> full, double constant, double q_weight,
                          const ModelData& d, ScipModel& m) {
  // The costs come by value, so the shift into the centred squares touches only this copy.
  Scip* scip = s.get();
  double scale = m.units.objective;
  if (q_weight != 0.0) leave_to_squares(m.centring, full, constant);
  // Runs over the auxiliary columns too and writes zeros as well, so that no cost from an earlier
  // objective survives.
  for (size_t j = 0; j < m.vars.size(); ++j)
    s.check(s.api.SCIPchgVarObj(scip, m.vars[j], scale * full[j] * m.units.column[j]), "SCIPchgVarObj");
  // SCIP adds this to the offset it already has, so only the difference from what was handed
  // before is passed: after 5, a constant of 8 adds 3.
  s.check(s.api.SCIPaddOrigObjoffset(scip, scale * constant - m.offset_handed), "SCIPaddOrigObjoffset");
  m.offset_handed = scale * constant;
}

}  // namespace

void hand_over(ScipSession& s, const ModelData& d, const reformulate::Reformulation& r, ScipModel& m) {
  Scip* scip = s.get();
  s.check(s.api.SCIPcreateProbBasic(scip, d.name.empty() ? "model" : d.name.c_str()), "SCIPcreateProbBasic");
  s.check(s.api.SCIPsetObjsense(scip, d.sense > 0 ? kMinimize : kMaximize), "SCIPsetObjsense");
  // Has to be set before the auxiliary columns are added, as their indices are counted from it.
  m.model_columns = d.vars.size();
  add_columns(s, d, m);
  add_auxiliary_columns(s, r, m);
  add_rows(s, d, r, m);
  add_quadratic_constraints(s, d, m);
  add_sos(s, d, m);
  add_kept_general(s, d, r, m);
}

// `cost` covers the model's columns and must not be longer than m.vars. The first call with a
// quadratic objective fixes the centres and builds q_weight into the constraint; later quadratic
// calls reuse both. New linear costs still fit the old centres, because the identity behind the
// shift holds for any centre.
void set_objective(ScipSession& s, const ModelData& d, const reformulate::Reformulation& r,
                   const std::vector<double>& cost, double offset, double q_weight, ScipModel& m) {
  Scip* scip = s.get();
  double scale = m.units.objective;
  std::vector<double> full(m.vars.size(), 0.0);
  std::copy(cost.begin(), cost.end(), full.begin());
  // These columns' own costs are dropped first; the reformulation's auxiliary columns then bring
  // their costs in.
  for (int j : r.replaced_objective) full[j] = 0.0;
  for (int k = 0; k < r.columns.size(); ++k) full[m.model_columns + k] += r.columns.obj[k];
  bool quadratic = q_weight != 0.0 && !d.qobj_val.empty();
  double constant = offset + r.objective_offset;
  if (!quadratic) {
    // The epigraph constraint stays in the problem, but at cost 0 its unbounded variable can take
    // whatever value the quadratic terms need, so it no longer influences the optimum.
    if (m.epigraph) s.check(s.api.SCIPchgVarObj(scip, m.epigraph, 0.0), "SCIPchgVarObj");
    set_linear_objective(s, std::move(full), constant, 0.0, d, m);
    return;
  }
  if (!m.epigraph) {
    m.epigraph = new_variable(s, m, -PMR_INFINITY, PMR_INFINITY, kVarContinuous, "objective");
    std::vector<double> model_cost(full.begin(), full.begin() + m.model_columns);
    m.centring = centre_squares(d, model_cost, q_weight);
    m.shifted.assign(m.model_columns, nullptr);
    QuadTerms quad;
    for (int j = 0; j < m.model_columns; ++j) {
      if (!m.centring.centred(j)) continue;
      double centre = m.centring.centre[j], unit = m.units.column[j];
      auto [lo, up] = solve::column_bounds(d.vars, j);
      // The same widening as in centre_squares, so that the shifted variable can also reach the
      // value belonging to x = 0.
      if (d.vars.type[j] == 'S' || d.vars.type[j] == 'N') {
        lo = std::min(lo, 0.0);
        up = std::max(up, 0.0);
      }
      // The shifted variable is (x - centre) / unit: bounds [0, 10] with centre 4 and unit 2
      // become [-2, 3].
      m.shifted[j] = new_variable(s, m, (lo - centre) / unit, (up - centre) / unit, kVarContinuous, cat("x", j, "_c"));
      LinearTerms link;  // x - w = s
      link.add(m, j, 1.0);
      link.vars.push_back(m.shifted[j]);
      link.values.push_back(-unit);
      add_linear(s, std::move(link), centre, centre, cat("x", j, "_centre"));
      // square[j] already contains q_weight, so only the objective scale and the unit, squared,
      // are applied: scale 0.5, square 3 and unit 2 give 6. The uncentred terms below still need
      // the weight.
      quad.add(m.shifted[j], m.shifted[j], scale * m.centring.square[j] * unit * unit);
    }
    for (size_t t = 0; t < d.qobj_val.size(); ++t)
      if (!(d.qobj_row[t] == d.qobj_col[t] && m.centring.centred(d.qobj_row[t])))
        quad.add(m, d.qobj_row[t], d.qobj_col[t], scale * q_weight * d.qobj_val[t]);
    // e >= x'Qx when minimising, e <= x'Qx when maximising.
    LinearTerms lin;
    lin.vars.push_back(m.epigraph);
    lin.values.push_back(-1.0);
    add_quadratic(s, std::move(lin), std::move(quad), d.sense > 0 ? -PMR_INFINITY : 0.0,
                  d.sense > 0 ? 0.0 : PMR_INFINITY, "objective", true);
  }
  // The cost is 1 because the constraint's coefficients already carry the objective scale. It is
  // set on each quadratic call, since a linear objective in between puts it to 0.
  s.check(s.api.SCIPchgVarObj(scip, m.epigraph, 1.0), "SCIPchgVarObj");
  set_linear_objective(s, std::move(full), constant, q_weight, d, m);
}

// The value the epigraph variable has when its constraint is tight at x, where x is in the model's
// units. It uses the same split as the constraint, so near a centre of 1e5 the square of a
// distance of 1 is computed as 1 and not as a difference of values around 1e10. Before any
// quadratic objective the centring is empty and the first loop is skipped.
double epigraph_value(const ModelData& d, const ScipModel& m, const std::vector<double>& x, double q_weight) {
  const Centring& c = m.centring;
  double sum = 0.0;
  for (int j = 0; j < m.model_columns && !c.centre.empty(); ++j)
    if (c.centred(j)) sum += c.square[j] * (x[j] - c.centre[j]) * (x[j] - c.centre[j]);
  for (size_t t = 0; t < d.qobj_val.size(); ++t) {
    int a = d.qobj_row[t], b = d.qobj_col[t];
    if (!(a == b && c.centred(a))) sum += q_weight * d.qobj_val[t] * x[a] * x[b];
  }
  return m.units.objective * sum;
}

// Gives terms over model or auxiliary column indices as SCIP variables with the units applied.
// With `transformed`, each variable is replaced by its counterpart in the transformed problem,
// which therefore has to exist by then. No references are taken.
void scip_terms(ScipSession& s, const ScipModel& m, const std::vector<int>& cols, const std::vector<double>& values,
                bool transformed, std::vector<Var*>& vars, std::vector<double>& scip_values) {
  LinearTerms t;
  for (size_t k = 0; k < cols.size(); ++k) t.add(m, cols[k], values[k]);
  if (transformed)
    for (Var*& v : t.vars) s.check(s.api.SCIPgetTransformedVar(s.get(), v, &v), "SCIPgetTransformedVar");
  vars = std::move(t.vars);
  scip_values = std::move(t.values);
}

// The terms get their units here and the row factor in add_linear, so values and sides are passed
// in the model's own units.
void add_row(ScipSession& s, const ScipModel& m, const std::vector<int>& cols, const std::vector<double>& values,
             double lhs, double rhs, const char* name, bool transformed) {
  LinearTerms t;
  scip_terms(s, m, cols, values, transformed, t.vars, t.values);
  add_linear(s, std::move(t), lhs, rhs, name);
}

// Gives back the references kept since new_variable, so it has to run while the SCIP instance
// still exists. SCIPreleaseVar nulls the pointer it is given, which leaves m.epigraph and the
// entries of m.shifted null afterwards.
void release(ScipSession& s, ScipModel& m) {
  for (Var*& v : m.vars) s.api.SCIPreleaseVar(s.get(), &v);
  for (Var*& v : m.switches)
    if (v) s.api.SCIPreleaseVar(s.get(), &v);
  for (Var*& v : m.shifted)
    if (v) s.api.SCIPreleaseVar(s.get(), &v);
  if (m.epigraph) s.api.SCIPreleaseVar(s.get(), &m.epigraph);
  m.vars.clear();
  m.switches.clear();
}

}  // namespace pelmora::scip
