"""Limits, starts and stops on a model that SCIP answers first: unit
commitment with quadratic fuel costs (squares of columns that binaries
switch on and off)."""
import os
import signal
import threading

import numpy as np
import pytest

import rivovivir as pm
from rivovivir import PMR
from pace_helpers import Pace
from scip_helpers import CB, to_scip
from solve_helpers import make, multi_objective  # noqa: F401


def unit_commitment(m, units=10, periods=12, seed=3):
    """Units on or off in each period, output within [pmin, pmax] when on,
    demand met; fixed, linear and quadratic fuel costs. Returns the outputs
    and the switches, [unit][period]."""
    rng = np.random.default_rng(seed)
    pmax = rng.uniform(100, 400, units)
    pmin = pmax * rng.uniform(0.2, 0.4, units)
    fixed, linear, quad = rng.uniform(200, 800, units), rng.uniform(10, 40, units), rng.uniform(0.002, 0.02, units)
    demand = rng.uniform(0.4, 0.7, periods) * pmax.sum()
    p = [[m.addVar(ub=pmax[g], name="p%d_%d" % (g, t)) for t in range(periods)] for g in range(units)]
    z = [[m.addVar(vtype=PMR.BINARY, name="z%d_%d" % (g, t)) for t in range(periods)] for g in range(units)]
    for t in range(periods):
        m.addConstr(pm.quicksum(p[g][t] for g in range(units)) == demand[t])
        for g in range(units):
            m.addConstr(p[g][t] <= pmax[g] * z[g][t])
            m.addConstr(p[g][t] >= pmin[g] * z[g][t])
    m.setObjective(pm.quicksum(quad[g] * p[g][t] * p[g][t] + linear[g] * p[g][t] + fixed[g] * z[g][t]
                               for g in range(units) for t in range(periods)))
    return p, z


@pytest.fixture(scope="module")
def optimum():
    """The optimum (MIPGap 0) and its point."""
    m = pm.Model()
    m.Params.OutputFlag, m.Params.MIPGap = 0, 0
    unit_commitment(m)
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    found = m.ObjVal, m.getAttr("X", m.getVars())
    m.dispose()
    return found


def test_scip_answers_it_and_logs_its_lines(make, tmp_path):
    m = make()
    unit_commitment(m)
    m.Params.LogToConsole, m.Params.LogFile, m.Params.OutputFlag = 0, str(tmp_path / "uc.log"), 1
    m.optimize()
    lines = (tmp_path / "uc.log").read_text().splitlines()
    assert "Solving with SCIP: squares of columns switched by binaries in the objective" in lines
    assert any(line.startswith("SCIP Status") for line in lines)
    assert lines[-1].startswith("SCIP: optimal, objective ")
    quiet = make()
    unit_commitment(quiet)
    quiet.Params.OutputFlag, quiet.Params.LogFile = 0, str(tmp_path / "quiet.log")
    quiet.optimize()
    assert not (tmp_path / "quiet.log").exists() or (tmp_path / "quiet.log").read_text() == ""


# Each limit once, relative to the optimum where it is an objective value.
@pytest.mark.parametrize("params, status", [
    ({"MIPGap": 0, "NodeLimit": 1}, PMR.NODE_LIMIT),
    ({"SolutionLimit": 1}, PMR.SOLUTION_LIMIT),
    ({"IterationLimit": 50}, PMR.ITERATION_LIMIT),
    ({"TimeLimit": 0}, PMR.TIME_LIMIT),
    ({"Cutoff": 0.99}, PMR.CUTOFF),
    ({"Cutoff": 1.01}, PMR.OPTIMAL),
    ({"BestObjStop": 1.01}, PMR.USER_OBJ_LIMIT),
    ({"BestBdStop": 0.99}, PMR.USER_OBJ_LIMIT),
    ({"MIPGap": 0.05}, PMR.OPTIMAL),
    ({"MIPGapAbs": 1e4}, PMR.OPTIMAL),
    ({"SoftMemLimit": 1e-9}, PMR.MEM_LIMIT),
    ({"Seed": 7, "Threads": 4}, PMR.OPTIMAL),
])
def test_limits(make, optimum, params, status):
    best, _ = optimum
    m = make()
    unit_commitment(m)
    for name, value in params.items():
        m.setParam(name, value * best if name in ("Cutoff", "BestObjStop", "BestBdStop") else value)
    m.optimize()
    assert m.Status == status
    if status in (PMR.TIME_LIMIT, PMR.CUTOFF, PMR.MEM_LIMIT):
        assert m.SolCount == 0
        return
    assert m.SolCount >= 1 and m.ObjBound <= best * (1 + 1e-9) and m.ObjBound <= m.ObjVal
    if status == PMR.OPTIMAL:
        assert m.ObjVal - m.ObjBound <= max(m.Params.MIPGapAbs, m.Params.MIPGap * abs(m.ObjVal)) * (1 + 1e-9)
        assert m.ObjVal <= best + max(m.Params.MIPGapAbs, m.Params.MIPGap * abs(best)) + 1e-6
    if "SolutionLimit" in params:
        assert m.SolCount == 1
    if "IterationLimit" in params:
        assert m.IterCount >= 50
    if "BestObjStop" in params:
        assert m.ObjVal <= 1.01 * best
    if "BestBdStop" in params:
        assert m.ObjBound >= 0.99 * best


def started(make, starts, **params):
    """The model with MIP starts (dicts from a column's index to its value)."""
    m = make()
    unit_commitment(m)
    m.NumStart = len(starts)
    m.update()
    columns = m.getVars()
    for k, values in enumerate(starts):
        m.Params.StartNumber = k
        for j, value in values.items():
            columns[j].Start = value
    for name, value in params.items():
        m.setParam(name, value)
    m.optimize()
    return m


def test_starts(make, optimum):
    best, x = optimum
    every = dict(enumerate(x))
    switches = {j: v for j, v in every.items() if j >= len(x) // 2}
    # A complete start is the first solution; a partial one (the switches) is completed.
    for start in (every, switches):
        m = started(make, [start], SolutionLimit=1)
        assert m.Status == PMR.SOLUTION_LIMIT and m.ObjVal == pytest.approx(best, rel=1e-9)
    # Of several starts, the best one stands (a time limit of 0 ends the solve
    # before any search).
    poor = {j: 1.0 for j in switches}
    m = started(make, [poor, every], TimeLimit=0)
    assert m.Status == PMR.TIME_LIMIT and m.ObjVal == pytest.approx(best, rel=1e-9)
    # A value within FeasibilityTol outside its bounds moves onto them; one
    # further out is left out, and SCIP completes the rest.
    off = next(j for j in range(len(x) // 2) if x[j] == 0.0)
    m = started(make, [{**every, off: -5e-7}], TimeLimit=0)
    assert m.SolCount == 1 and m.getVars()[off].X == 0.0
    m = started(make, [{**every, off: -10.0}], SolutionLimit=1)
    assert m.ObjVal == pytest.approx(best, rel=1e-9) and m.getVars()[off].X == 0.0


@pytest.mark.usefixtures("ctrl_c_raises")
@pytest.mark.parametrize("stop", ["terminate", "sigint"])
def test_terminate_and_ctrl_c_stop_scip(make, stop):
    pace = Pace()
    m = make()
    unit_commitment(m, units=20, periods=24)
    m.Params.MIPGap = 0  # several seconds of search
    m.update()

    def later():
        if stop == "terminate":
            m.terminate()
        else:
            os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(0.3, later)
    timer.start()
    try:
        m.optimize()
    finally:
        timer.cancel()
    # Heeded within about 2.5 s of the stop on an idle machine (where the
    # reference solve takes 0.3 s), later on a loaded one.
    assert m.Status == PMR.INTERRUPTED and m.Runtime < 0.3 + 8 * pace.seconds(), (m.Runtime, pace.seconds())
    if m.SolCount:
        assert m.ObjBound <= m.ObjVal


def test_the_pool_of_scip_solutions(make):
    m = make()
    unit_commitment(m)
    m.Params.PoolSolutions = 3
    m.optimize()
    assert m.Status == PMR.OPTIMAL and 1 <= m.SolCount <= 3
    values = []
    for k in range(m.SolCount):
        m.Params.SolutionNumber = k
        x = np.array(m.getAttr("Xn", m.getVars()))
        values.append(m.PoolObjVal)
        # Each entry is valued on the model at its own point.
        assert m.PoolObjVal == pytest.approx(x @ np.array(m.getAttr("Obj", m.getVars())) + quadratic(m, x), rel=1e-12)
    assert values == sorted(values) and values[0] == m.ObjVal
    m.Params.PoolGap = 0
    m.optimize()
    assert m.SolCount == 1


def quadratic(m, x):
    q = m.getQ().tocoo()
    return float(sum(v * x[i] * x[j] for i, j, v in zip(q.row, q.col, q.data)))


def test_several_objectives_by_levels(make, tmp_path):
    # Semi-continuous x1, x2 in {0} u [1, 10] within a ball of radius^2 50:
    # first most of x1 + x2 (10 at (5, 5)), giving up 10 % of it, then most
    # of x1: x1 + x2 = 9 on the ball, x1 = (9 + sqrt(19)) / 2.
    m = make()
    x1, x2 = m.addVar(lb=1, ub=10, vtype=PMR.SEMICONT), m.addVar(lb=1, ub=10, vtype=PMR.SEMICONT)
    m.addQConstr(x1 * x1 + x2 * x2 <= 50)
    m.ModelSense = PMR.MAXIMIZE
    m.setObjectiveN(x1 + x2, 0, priority=2, reltol=0.1)
    m.setObjectiveN(x1, 1, priority=1)
    m.Params.LogToConsole, m.Params.LogFile, m.Params.OutputFlag = 0, str(tmp_path / "levels.log"), 1
    m.optimize()
    lines = (tmp_path / "levels.log").read_text().splitlines()
    assert "Solving with SCIP: semi-continuous ranges apart from 0" in lines
    assert "Multi-objective level 2 of 2: priority 1" in lines
    assert m.Status == PMR.OPTIMAL
    assert x1.X == pytest.approx((9 + 19 ** 0.5) / 2, abs=1e-5) and x1.X + x2.X == pytest.approx(9, abs=1e-5)
    m.Params.ObjNumber = 0
    assert m.ObjNVal == pytest.approx(9, abs=1e-5)


# Cutoff concerns the first of several objectives, on either side: the
# second (y, after x = 4) is not held to it, and does not take x past it
# where x's tolerance would allow that.
@pytest.mark.parametrize("cutoff, x_tolerance, status, answer", [
    (3.0, 0.0, PMR.OPTIMAL, [4.0, 1.0]),
    (3.0, 2.0, PMR.OPTIMAL, [3.0, 2.0]),
    (5.0, 0.0, PMR.CUTOFF, None),
])
@pytest.mark.parametrize("scip", [False, True])
def test_cutoff_concerns_the_first_objective(make, scip, cutoff, x_tolerance, status, answer):
    m = make(multi_objective)
    if scip:
        to_scip(m)
    m.Params.Cutoff = cutoff
    m.Params.ObjNumber = 0
    m.ObjNAbsTol = x_tolerance
    m.optimize()
    assert m.Status == status
    if answer:
        assert m.getAttr("X", m.getVars())[:2] == pytest.approx(answer, abs=1e-5)


def lots_in_dollars(m, seed, budget=1e7, n=8):
    """Lots of 10 % to 40 % of a budget of 1e7 dollars (SCIP's, in large
    units), at most 3 held, a fee per lot."""
    rng = np.random.default_rng(seed)
    mu = rng.uniform(0.02, 0.15, n)
    f = rng.normal(0, 0.08, (n, 3))
    sigma = f @ f.T + np.diag(rng.uniform(0.01, 0.04, n) ** 2)
    x, z = m.addMVar(n, ub=budget), m.addMVar(n, vtype=PMR.BINARY)
    m.addConstr(x.sum() == budget)
    m.addConstr(x <= 0.4 * budget * z)
    m.addConstr(x >= 0.1 * budget * z)
    m.addConstr(z.sum() <= 3)
    m.setObjective(x @ (sigma / budget) @ x - mu @ x + 0.01 * budget * z.sum())


def worst_breach(m, x):
    """The largest breach of a bound, of integrality and of a row by x."""
    v = m.getVars()
    lb, ub = np.array(m.getAttr("LB", v)), np.array(m.getAttr("UB", v))
    integer = np.array([t != PMR.CONTINUOUS for t in m.getAttr("VType", v)])
    rows = m.getConstrs()
    activity, rhs = m.getA() @ x, np.array(m.getAttr("RHS", rows))
    sense = np.array(m.getAttr("Sense", rows))
    row = np.where(sense == "<", activity - rhs, np.where(sense == ">", rhs - activity, np.abs(activity - rhs)))
    return max(0.0, (lb - x).max(), (x - ub).max()), np.abs(x - np.round(x))[integer].max(), max(0.0, row.max())


# SCIP holds rows to its tolerance relative to their size in its units
# (0.08 of a row of 1e7 dollars): every point it hands over, X, the pool's
# and those shown at MIPSOL, keeps the model within FeasibilityTol.
@pytest.mark.parametrize("seed, params", [(5, {"SolutionLimit": 2}), (5, {}), (3, {}), (4, {})])
def test_points_keep_the_model_within_the_tolerance(make, seed, params):
    m = make()
    lots_in_dollars(m, seed)
    for name, value in params.items():
        m.setParam(name, value)
    shown = []

    def callback(model, where):
        if where == CB.MIPSOL:
            shown.append(np.array(model.cbGetSolution(model.getVars())))

    m.optimize(callback)
    assert m.SolCount >= 1
    points = list(shown)
    for k in range(m.SolCount):
        m.Params.SolutionNumber = k
        points.append(np.array(m.getAttr("Xn", m.getVars())))
    for x in points:
        bound, integrality, row = worst_breach(m, x)
        assert bound == 0 and integrality == 0 and row <= 1e-6
