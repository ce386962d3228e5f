"""Models derived from a model: relax, fixed, presolve, dualize,
feasibility, linearize and singleScenarioModel, each solved by the library."""
import pytest

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import knapsack, lp, make  # noqa: F401 (fixture)

DERIVED = ["relax", "fixed", "presolve", "dualize", "feasibility", "linearize", "singleScenarioModel"]


def built(model):
    """The model with its pending changes applied: relax, fixed, feasibility,
    linearize and singleScenarioModel derive from the updated model only."""
    model.update()
    return model


def solved(model):
    model.optimize()
    assert model.Status == PMR.OPTIMAL
    return model.ObjVal


def test_relax_of_a_knapsack_gives_the_lp_bound(make):
    m = built(knapsack(make()))
    count = m._uenv._modcnt
    r = m.relax()
    try:
        assert r is not m and r._uenv is m._uenv and m._uenv._modcnt == count + 1
        assert (r.IsMIP, m.IsMIP) == (0, 1)
        assert solved(r) == pytest.approx(32 / 3)
        assert [v.X for v in r.getVars()] == pytest.approx([1, 2 / 3, 1])
        assert [(v.LB, v.UB, v.VType) for v in r.getVars()] == [(0, 1, "C")] * 3
    finally:
        r.dispose()
    assert m._uenv._modcnt == count


def test_relax_widens_semicontinuous_and_bounds_binaries(make):
    m = make()
    s = m.addVar(lb=2, ub=5, vtype=PMR.SEMICONT)
    n = m.addVar(lb=-3, ub=-1, vtype=PMR.SEMIINT)
    b = m.addVar(lb=-1, ub=4, vtype=PMR.BINARY)
    m.update()
    r = m.relax()
    assert [(v.LB, v.UB, v.VType) for v in r.getVars()] == [(0, 5, "C"), (-3, 0, "C"), (0, 1, "C")]
    assert (s.VType, n.LB, b.UB) == (PMR.SEMICONT, -3, 4)  # the source is unchanged
    r.dispose()


def test_fixed_model_of_a_mip_is_an_lp_with_duals(make):
    m = knapsack(make())
    assert solved(m) == 9
    f = m.fixed()
    try:
        assert f.IsMIP == 0
        assert [(v.LB, v.UB) for v in f.getVars()] == [(1, 1), (1, 1), (0, 0)]
        assert solved(f) == pytest.approx(9)
        assert f.getConstrs()[0].Pi == pytest.approx(0)
        assert [v.RC for v in f.getVars()] == pytest.approx([5, 4, 3])
    finally:
        f.dispose()


def switched(m):
    """min 10 b  s.t.  x >= 3, b = 0 -> x <= 1, x in [0, 10]: b = 1, value 10.
    The big-M form x <= 1 + 9 b relaxes to b = 2/9."""
    x, b = m.addVar(ub=10, name="x"), m.addVar(vtype=PMR.BINARY, name="b")
    m.addConstr(x >= 3, name="need")
    m.addGenConstrIndicator(b, 0, x <= 1, name="off")
    m.setObjective(10 * b)
    return built(m)


def test_general_constraints_in_derived_models(make):
    m = switched(make())
    assert solved(m) == pytest.approx(10)
    relaxed, fixed, linear = m.relax(), m.fixed(), m.linearize()
    try:
        for d in (relaxed, fixed, linear):
            assert (d.NumGenConstrs, d.NumVars, d.NumConstrs) == (0, 2, 2)
        assert (relaxed.IsMIP, fixed.IsMIP, linear.IsMIP) == (0, 0, 1)
        assert solved(relaxed) == pytest.approx(20 / 9)
        assert [(v.LB, v.UB) for v in fixed.getVars()] == [(0, 10), (1, 1)]
        assert solved(fixed) == pytest.approx(10) and solved(linear) == pytest.approx(10)
    finally:
        for d in (relaxed, fixed, linear):
            d.dispose()


def test_sos_and_piecewise_objectives_are_made_explicit(make):
    m = make()
    x = [m.addVar(ub=u, name="x%d" % i) for i, u in enumerate([3, 2, 4])]
    m.addSOS(PMR.SOS_TYPE1, x, [1, 2, 3])
    z = m.addVar(ub=4, name="z")
    m.setPWLObj(z, [0, 1, 2, 4], [0, -2, -1, -3])  # not convex for minimisation
    m.addConstr(x[0] + x[1] + x[2] + z >= 1)
    m.setObjective(x[0] + 2 * x[1] + x[2])
    built(m)
    optimum = solved(m)
    for method in ("linearize", "fixed"):
        d = getattr(m, method)()
        assert (d.NumSOS, d.NumPWLObjVars) == (0, 0) and d.NumVars > m.NumVars
        assert solved(d) == pytest.approx(optimum)
        assert [v.VarName for v in d.getVars()][:4] == ["x0", "x1", "x2", "z"]
        d.dispose()


def test_fixed_model_needs_a_solution(make):
    m = knapsack(make())
    with pytest.raises(pm.PelmoraError) as e:
        m.fixed()
    assert e.value.errno == PMR.ERROR_DATA_NOT_AVAILABLE
    assert e.value.message == "The model has no solution to fix its integer variables at"


def test_dual_of_an_lp_has_the_same_optimum(make):
    m = lp(make())
    assert solved(m) == pytest.approx(5)
    d = m.dualize()
    try:
        assert d.ModelSense == PMR.MINIMIZE and d.NumConstrs == m.NumVars
        assert solved(d) == pytest.approx(5)
        # One variable per row and per finite bound; the row variables take
        # the primal's duals.
        values = {v.VarName: v.X for v in d.getVars()}
        assert values == pytest.approx({"c0": 0.5, "c1": 0.5, "x_lb": 0, "y_lb": 0})
        assert [c.Pi for c in m.getConstrs()] == pytest.approx([0.5, 0.5])
    finally:
        d.dispose()


def test_dual_of_a_model_with_ranges_equalities_and_bounds(make):
    # min 2x + 3y + 4z + 1  s.t. 1 <= x + y <= 3, y + z = 2, x - z >= -1, x <= 2, z free:
    # optimum x = 1, y = 0, z = 2, value 11.
    m = make()
    x, y, z = m.addVar(ub=2, name="x"), m.addVar(name="y"), m.addVar(lb=-PMR.INFINITY, name="z")
    m.addRange(x + y, 1, 3, name="r")
    m.addConstr(y + z == 2, name="e")
    m.addConstr(x - z >= -1, name="g")
    m.setObjective(2 * x + 3 * y + 4 * z + 1)
    primal = solved(m)
    d = m.dualize()
    try:
        assert d.ModelSense == PMR.MAXIMIZE
        assert solved(d) == pytest.approx(primal)
    finally:
        d.dispose()


@pytest.mark.parametrize("build, text", [
    (knapsack, "Dualizing models with integer or semi-continuous variables is not supported"),
    (lambda m: (m.addVar(), m.update(), m.setObjective(m.getVars()[0] * m.getVars()[0]), m)[-1],
     "Dualizing models with a quadratic objective is not supported"),
])
def test_only_linear_programs_are_dualized(make, build, text):
    m = build(make())
    with pytest.raises(pm.PelmoraError) as e:
        m.dualize()
    assert (e.value.errno, e.value.message) == (PMR.ERROR_NOT_SUPPORTED, text)
    # The text is kept on the user's environment, where the error reads it.
    assert pm.PelmoraError(1, m._uenv).message == text


def test_presolve_reduces_and_keeps_the_optimum(make):
    m = make()
    x = [m.addVar(name="x%d" % i, ub=10) for i in range(6)]
    m.addConstr(x[0] == 2, name="fix")
    m.addConstr(x[1] + x[2] <= 8, name="a")
    m.addConstr(x[2] + x[3] + x[0] >= 3, name="b")
    m.addConstr(x[3] + 2 * x[4] + x[5] <= 12, name="c")
    m.addConstr(x[4] - x[5] >= -2, name="d")
    m.setObjective(x[1] + x[2] + 2 * x[3] + x[4] - x[5], PMR.MAXIMIZE)
    optimum = solved(m)
    p = m.presolve()
    try:
        assert p.NumVars < m.NumVars and p.ModelSense == PMR.MAXIMIZE
        assert solved(p) == pytest.approx(optimum)
        # What is left keeps its names.
        names = {v.VarName for v in p.getVars()} | {c.ConstrName for c in p.getConstrs()}
        assert names <= {v.VarName for v in m.getVars()} | {c.ConstrName for c in m.getConstrs()}
    finally:
        p.dispose()


def test_presolve_of_a_mip(make):
    m = make()
    a = [m.addVar(vtype=PMR.INTEGER, ub=5, name="a%d" % i) for i in range(3)]
    a.append(m.addVar(vtype=PMR.BINARY, ub=1, name="a3"))
    m.addConstr(3 * a[0] + 2 * a[1] + 4 * a[2] + a[3] <= 11)
    m.addConstr(a[0] + a[1] <= 3)
    m.addConstr(a[2] + a[3] >= 1)
    m.setObjective(4 * a[0] + 3 * a[1] + 5 * a[2] + a[3], PMR.MAXIMIZE)
    p = m.presolve()
    try:
        assert p.IsMIP == 1 and p.NumBinVars == 1
        assert solved(p) == pytest.approx(solved(m)) == pytest.approx(15)
    finally:
        p.dispose()


@pytest.mark.parametrize("build", [
    lambda m: (m.addVar(ub=1), m.update(), m.addConstr(m.getVars()[0] >= 2), m)[-1],   # infeasible
    lambda m: (m.addVar(name="x"), m.update(), m.setObjective(m.getVars()[0] * m.getVars()[0]), m)[-1],  # QP
    lambda m: (m.addVar(lb=2, ub=6, vtype=PMR.SEMICONT), m.update(), m.addConstr(m.getVars()[0] <= 4), m)[-1],
])
def test_presolve_gives_other_models_back_unchanged(make, build):
    m = build(make())
    m.update()
    p = m.presolve()
    assert (p.NumVars, p.NumConstrs, p.IsQP) == (m.NumVars, m.NumConstrs, m.IsQP)
    p.dispose()


@pytest.mark.parametrize("method, updates", [(name, name in ("presolve", "dualize")) for name in DERIVED[:-1]])
def test_only_presolve_and_dualize_update_first(make, method, updates):
    # The others derive from the model as of its last update.
    m = lp(make())
    m.optimize()
    m.addVar(name="pending")
    d = getattr(m, method)()
    assert len(m.getVars()) == (3 if updates else 2)
    if not updates:
        assert d.NumVars == 2
    d.dispose()


def test_feasibility_model_has_no_objective(make):
    m = built(lp(make()))
    m.setObjective(m.getVars()[0] * m.getVars()[0] + 7)
    f = built(m).feasibility()
    assert (f.IsQP, f.ObjCon, [v.Obj for v in f.getVars()]) == (0, 0, [0, 0])
    assert solved(f) == 0
    assert m.IsQP == 1
    f.dispose()


def test_linearize_of_a_plain_model_is_a_copy(make):
    m = built(knapsack(make()))
    lin = m.linearize()
    assert solved(lin) == solved(m) == 9
    lin.dispose()


def test_single_scenario_applies_the_chosen_scenario(make):
    m = make()
    x, y = m.addVar(ub=4, name="x"), m.addVar(ub=4, name="y")
    c = m.addConstr(x + y <= 5, name="c")
    m.setObjective(x + 2 * y, PMR.MAXIMIZE)
    m.NumScenarios = 2
    m.update()
    m.Params.ScenarioNumber = 1
    y.ScenNUB = 1
    c.ScenNRHS = 3
    x.ScenNObj = 3
    m.update()
    s = m.singleScenarioModel()
    try:
        assert s.NumScenarios == 0
        assert (y.UB, s.getVars()[1].UB, s.getConstrs()[0].RHS, s.getVars()[0].Obj) == (4, 1, 3, 3)
        assert solved(s) == pytest.approx(3 * 3)
    finally:
        s.dispose()
    m.Params.ScenarioNumber = 0
    s = m.singleScenarioModel()
    assert solved(s) == pytest.approx(1 + 2 * 4)
    s.dispose()


def test_single_scenario_of_a_model_without_scenarios(make):
    m = lp(make())
    with pytest.raises(pm.PelmoraError) as e:
        m.singleScenarioModel()
    assert (e.value.errno, e.value.message) == (PMR.ERROR_INVALID_ARGUMENT, "The model has no scenarios")


@pytest.mark.parametrize("method", DERIVED)
def test_disposed_model_is_refused(make, method):
    m = lp(make())
    m.dispose()
    with pytest.raises(pm.PelmoraError) as e:
        getattr(m, method)()
    assert (e.value.errno, e.value.message) == (0, "Model has already been freed")


def test_derived_models_are_independent(make):
    m = built(knapsack(make()))
    r = m.relax()
    m.dispose()
    assert solved(r) == pytest.approx(32 / 3)
    r.dispose()
