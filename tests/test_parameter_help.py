"""The help of a parameter says what the library does with it, no less and
no more: each claim below is tried on a model."""
import numpy as np
import pytest

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import improving_mip, make  # noqa: F401  (fixture)


def help_of(name, capsys):
    pm.paramHelp(name)
    return " ".join(capsys.readouterr().out.split())


@pytest.mark.parametrize("name, says", [
    ("BestObjStop", "Acts on MIPs only"),
    ("BestBdStop", "Acts on MIPs only"),
    ("StartNumber", "-1 selects none: Start then reads PMR.UNDEFINED for every variable"),
    ("TuneMetric", "-1 (automatic) and 0 take their mean, 1 the worst trial's values"),
    ("PSDTol", "With PSDTol 10, minimizing x*y over x and y in [-1, 1] ends OPTIMAL at value -1"),
    ("NodeLimit", "branch-and-cut search, counted over every level of a model with several objectives"),
])
def test_the_help_says_what_the_parameter_does(capsys, name, says):
    assert says in help_of(name, capsys)


def test_the_overview_says_psdtol_is_relative():
    # The overview's row of PSDTol left out what its help says: the
    # eigenvalue is relative to the matrix's largest entry.
    overview = " ".join(type(pm.PMR.Param).__doc__.split())
    row = overview[overview.index("PSDTol:"):].split(";")[0]
    assert row.endswith("relative to its largest entry"), row


def relaxed(m):
    for v in m.getVars():
        v.VType = PMR.CONTINUOUS
    return m


def with_quadratic_constraint(m):
    x = m.getVars()
    m.addQConstr(x[0] * x[0] + x[1] * x[1] <= 1)
    return m


@pytest.mark.parametrize("name, value", [("BestObjStop", 1.0), ("BestBdStop", 1e9)])
def test_objective_limits_stop_mips_only(make, name, value):
    """The model maximises; either value holds at once for any solution and
    any bound."""
    def solved(step=None, limited=True):
        m = make(improving_mip)
        m.update()
        if step:
            step(m)
        if limited:
            m.setParam(name, value)
        m.optimize()
        return m

    assert solved().Status == PMR.USER_OBJ_LIMIT
    lp, whole = solved(relaxed), solved(relaxed, limited=False)
    assert (lp.Status, lp.ObjVal) == (whole.Status, whole.ObjVal) == (PMR.OPTIMAL, pytest.approx(whole.ObjVal))
    # The cutting-plane loop stops there too, with the best solution it
    # counted (one that keeps the quadratic constraint), where it has one.
    cut = solved(with_quadratic_constraint)
    x = cut.getVars()
    assert cut.Status == PMR.USER_OBJ_LIMIT
    assert cut.SolCount >= (name == "BestObjStop")
    if cut.SolCount:
        assert x[0].X ** 2 + x[1].X ** 2 <= 1 + 1e-6
        assert cut.ObjVal >= value or name == "BestBdStop"


def test_start_number_minus_one_selects_no_start_and_the_solve_uses_them_all(make, tmp_path):
    m = make(improving_mip)
    m.update()
    m.NumStart = 2
    m.update()
    m.Params.StartNumber = 1
    start = [1.0 if j < 3 else 0.0 for j in range(m.NumVars)]
    m.setAttr("Start", m.getVars(), start)
    m.update()
    m.Params.StartNumber = -1
    assert set(m.getAttr("Start", m.getVars())) == {PMR.UNDEFINED}
    with pytest.raises(AttributeError, match="^StartNumber -1 names no MIP start$"):
        m.getVars()[0].Start = 1.0
    path = tmp_path / "one.mst"
    path.write_text("C0 1\n")
    with pytest.raises(pm.PelmoraError, match="StartNumber -1 names no MIP start$"):
        m.read(str(path))
    m.Params.SolutionLimit = 1  # the start counts as the first solution
    m.optimize()
    assert (m.Status, m.getAttr("X", m.getVars())) == (PMR.SOLUTION_LIMIT, start)


def saddle(m):
    x, y = m.addVar(lb=-1, ub=1), m.addVar(lb=-1, ub=1)
    m.setObjective(x * y)
    return m


def test_a_large_psd_tolerance_has_scip_solve_the_saddle_as_it_is(make):
    m = make(saddle)
    with pytest.raises(pm.PelmoraError) as refused:
        m.optimize()
    assert refused.value.errno == PMR.ERROR_Q_NOT_PSD
    m.Params.PSDTol = 10
    m.optimize()
    assert (m.Status, m.ObjVal) == (PMR.OPTIMAL, -1.0) and -1.0 - 1e-6 <= m.ObjBound <= -1.0
    assert sorted(m.getAttr("X", m.getVars())) == [-1.0, 1.0]


def least_squares(m, scale):
    """min |r|^2 over x (4 variables) and r (8) with Ax - r = b: its solution
    reaches 650 at scale 30."""
    rng = np.random.default_rng(1)
    a, b = rng.integers(-9, 10, size=(8, 4)).astype(float), rng.integers(-20, 21, size=8) * scale
    x, r = m.addMVar(4, lb=-PMR.INFINITY), m.addMVar(8, lb=-PMR.INFINITY)
    m.addConstr(a @ x - r == b)
    m.setObjective(r @ r)
    return m


@pytest.mark.parametrize("scale", [1, 30])
def test_a_qp_keeps_its_optimality_conditions_to_optimality_tol(make, capsys, scale):
    text = " ".join(help_of("OptimalityTol", capsys).split())
    assert "It does not reach HiGHS's QP solver, which takes no dual tolerance at all" in text
    assert "A QP ends OPTIMAL only where its primal-dual gap, checked apart in its own units, is within " \
           "OptimalityTol" in text
    objectives = []
    for tolerance in (1e-6, 1e-9):
        m = make(least_squares, scale=scale)
        m.Params.OptimalityTol = tolerance
        lines = []
        m.Params.OutputFlag, m.Params.LogToConsole = 1, 0
        m.optimize(lambda model, where: lines.append(model.cbGet(PMR.Callback.MSG_STRING).rstrip("\n"))
                   if where == PMR.Callback.MESSAGE else None)
        assert m.Status == PMR.OPTIMAL
        solved_again = ("Solving the QP again with a slack column per row and a proximal term" in lines
                        or any(line.startswith("ProxQP solved the QP in ") for line in lines))
        largest = max(abs(v) for v in m.getAttr("X", m.getVars()))
        # Scaled, HiGHS's QP solver keeps them far within either tolerance (with
        # Q as given and its regularisation it kept them to 1e-7 times the
        # largest value, 6.5e-5 at scale 30, and was solved again at 1e-9).
        assert not solved_again and m.DualResidual <= 1e-12 * largest
        objectives.append(m.ObjVal)
    assert objectives[0] == pytest.approx(objectives[1], rel=1e-12)


def knapsack(m, seed):
    rng = np.random.default_rng(seed)
    weight, value = rng.integers(5, 40, 30), rng.integers(5, 60, 30)
    x = m.addVars(30, vtype=PMR.BINARY)
    m.addConstr(pm.quicksum(weight[i] * x[i] for i in range(30)) <= weight.sum() // 3)
    m.addConstr(pm.quicksum(x[i] for i in range(0, 30, 2)) <= 6)
    m.setObjective(pm.quicksum(value[i] * x[i] for i in range(30)), PMR.MAXIMIZE)
    return m


@pytest.mark.parametrize("seed, status, iterations", [
    (1, PMR.ITERATION_LIMIT, 3),  # stopped after the root relaxation's 3 iterations
    (3, PMR.OPTIMAL, 2),  # the root relaxation's 2 iterations finish the search
])
def test_a_mip_passes_its_iteration_limit_by_one_lp(make, capsys, seed, status, iterations):
    assert "In a MIP it is not held exactly" in help_of("IterationLimit", capsys)
    m = make(knapsack, seed=seed)
    m.Params.IterationLimit = 1
    m.optimize()
    assert (m.Status, m.IterCount) == (status, iterations)
