"""An answer that a model is infeasible, unbounded, or either, holds: it
stands on a proof checked on the model, else the model is solved again
without presolve. The models below are ones where HiGHS's presolve, its MIP
search or its QP solver answers wrongly; seeded random LPs are checked
against scipy's linprog."""
import time

import numpy as np
import pytest
from scipy.optimize import linprog

import rivovivir as pm
from rivovivir import PMR
from pace_helpers import Pace
from solve_helpers import make  # noqa: F401


# A check without presolve ends within this many reference solves
# (pace_helpers; up to about 11 here), where HiGHS's search without
# presolve never ends.
PROMPTLY = 30

INF = PMR.INFINITY


def add_rows(m, x, rows):
    for coefficients, sense, rhs in rows:
        m.addLConstr(pm.LinExpr(coefficients, x), sense, rhs)


def unbounded_lp(m):
    """Unbounded along x3 = x2 + 2 t, x1 = -t; HiGHS's presolve calls it infeasible."""
    x = [m.addVar(lb=-2, ub=5), m.addVar(lb=-INF, ub=5), m.addVar(lb=-2), m.addVar(lb=-INF)]
    add_rows(m, x, [([3, 2, -2, 3], ">", 1), ([-1, 1, -2, 1], "<", 1), ([0, 1, 1, -1], "<", -2)])
    m.setObjective(pm.LinExpr([1, -2, 1, 1.5], x), PMR.MAXIMIZE)
    return m


def unbounded_mip(m):
    """x = (0, 1.5, 3, -1, -1) is feasible, and so is x + k (1, -3, 0, 0, 2)
    for every k >= 0, where the objective falls by 14/3 k. HiGHS's presolve
    calls it infeasible, its search without presolve optimal at 8."""
    x = [m.addVar(vtype=PMR.INTEGER), m.addVar(lb=-INF, ub=5), m.addVar(lb=-INF, ub=3), m.addVar(lb=-1),
         m.addVar(lb=-1)]
    add_rows(m, x, [([2, 2, -1, 3, 2], "<", 1), ([-3, 1, 2, 0, 3], ">", -3)])
    m.setObjective(pm.LinExpr([-2, 3, 1, 1, -1.5], x))
    return m


def bounded_qp(m):
    """Every variable bounded: the minimum exists (near -3.34). HiGHS's QP
    solver calls it unbounded."""
    x = [m.addVar(lb=lb, ub=ub) for lb, ub in zip([0, -2, -1, -2, -1], [5, 3, 5, 3, 5])]
    add_rows(m, x, [([-2, 2, -1, -1, -1], "<", 2), ([-1, 1, -1, 1, 0], "<", 0)])
    m.setObjective(pm.LinExpr([-0.5, -1, 1.5, 1, 1], x) + 2 * x[0] * x[0] + x[4] * x[4])
    return m


def keeps_rows_and_bounds_along(m, d):
    """Whether the direction d keeps every constraint and bound of m."""
    for constr in m.getConstrs():
        row = m.getRow(constr)
        change = sum(row.getCoeff(k) * d[row.getVar(k).index] for k in range(row.size()))
        if (constr.Sense in "<=" and change > 1e-9) or (constr.Sense in ">=" and change < -1e-9):
            return False
    return all((v.LB <= -INF or dj >= -1e-9) and (v.UB >= INF or dj <= 1e-9) for v, dj in zip(m.getVars(), d))


@pytest.mark.parametrize("method", [-1, 0, 1, 2, 3])
@pytest.mark.parametrize("presolve", [-1, 0])
def test_an_unbounded_lp_is_unbounded_with_its_ray(make, presolve, method):
    m = make(unbounded_lp)
    m.Params.Presolve, m.Params.Method, m.Params.InfUnbdInfo = presolve, method, 1
    m.optimize()
    assert m.Status == PMR.UNBOUNDED
    d = m.getAttr("UnbdRay", m.getVars())
    assert keeps_rows_and_bounds_along(m, d)
    assert sum(v.Obj * dj for v, dj in zip(m.getVars(), d)) > 0  # the objective rises along it


def beside_a_large_cost(m, vtype=PMR.CONTINUOUS):
    """Unbounded along (1, 0, 1), where the objective rises by 0.03 a unit,
    beside y of cost -3e7 that the direction leaves alone: a gain held
    against the largest cost of the model (1e-9 of it) was no gain."""
    x, y, b = m.addVar(obj=0.08), m.addVar(ub=1, obj=-3e7, vtype=vtype), m.addVar(obj=-0.05)
    m.addConstr(x >= 2 * y)
    m.addConstr(x - b <= 100)
    m.addConstr(b <= x)
    m.ModelSense = PMR.MAXIMIZE
    return m


def sides_of(scale):
    """min -x0 - x2 with sides of `scale`, unbounded along (2, 2, 1): from
    1e10 on, HiGHS's rays break a row."""
    def build(m):
        x = m.addVars(3)
        m.setObjective(-x[0] - x[2])
        m.addConstr(x[0] - x[1] <= scale)
        m.addConstr(x[1] - 2 * x[2] <= 2 * scale)
        m.addConstr(x[0] + x[2] >= scale)
        return m
    return build


def rows_of(a, b, c, integers=()):
    """min c'x over a x <= b, x >= 0, x_j integer for j in `integers`."""
    def build(m):
        x = m.addVars(len(c), obj=c, vtype=[PMR.INTEGER if j in integers else PMR.CONTINUOUS for j in range(len(c))])
        for row, side in zip(a, b):
            m.addConstr(pm.quicksum(v * x[j] for j, v in enumerate(row)) <= side)
        return m
    return build


# Unbounded along (0, 1, 1), a gain of 0.01 a unit, beside a column of cost
# 3e7 with sides of 1e12: HiGHS's ray broke a row, and a direction solved
# for with every cost in one unit left the small ones below HiGHS's
# tolerance (SUBOPTIMAL).
def costs_apart(integers=()):
    return rows_of([[1, -2, -2], [2, -3, 3], [-1, -3, 3], [-3, -2, 2]],
                   [-1831986145982.2183, 3510174361626.932, 1243084364849.0308, -918095845357.5698],
                   [3e7, 0.02, -0.03], integers)
# Unbounded along (3, 0, 2, 0) with sides of 1e10: HiGHS's run for its ray
# ended in a solve error and left no point (NUMERIC).
NO_POINT_LEFT = rows_of([[-2, -2, 3, 3], [-2, 0, 0, 0], [1, -1, -3, -1], [2, -1, -3, 3]],
                        [4722948283.328426, 1210254189.2376156, -21154507419.617367, -13652351435.14413],
                        [-0.01, 0.01, -0.01, 0.05])


@pytest.mark.parametrize("build, params", [
    (beside_a_large_cost, {}),
    (beside_a_large_cost, {"Presolve": 0, "DualReductions": 0}),
    (lambda m: beside_a_large_cost(m, PMR.BINARY), {}),
    (lambda m: beside_a_large_cost(m, PMR.BINARY), {"Presolve": 0, "DualReductions": 0}),
    (sides_of(1e10), {}),
    (sides_of(1e12), {"Presolve": 0}),
    (costs_apart(), {}),
    # With x1 integer, HiGHS's search in units of the values answered
    # infeasible, with and without presolve.
    (costs_apart(integers=(1,)), {}),
    (NO_POINT_LEFT, {}),
], ids=["large-cost", "large-cost-presolve-0", "large-cost-mip", "large-cost-mip-presolve-0", "sides-1e10",
        "sides-1e12-presolve-0", "costs-apart", "costs-apart-mip", "no-point-left"])
def test_a_direction_at_large_values_proves_unbounded(make, build, params):
    m = make(build)
    m.Params.InfUnbdInfo = 1
    for name, value in params.items():
        m.setParam(name, value)
    m.optimize()
    assert m.Status == PMR.UNBOUNDED
    if m.IsMIP:
        return  # a MIP has no UnbdRay
    d = np.array(m.getAttr("UnbdRay", m.getVars()))
    assert keeps_rows_and_bounds_along(m, d / np.abs(d).max())
    assert m.ModelSense * np.dot(m.getAttr("Obj", m.getVars()), d) < 0  # the objective improves along it


@pytest.mark.parametrize("build, statuses", [
    (unbounded_mip, {PMR.UNBOUNDED}),
    # HiGHS cannot solve it; it must not say UNBOUNDED.
    (bounded_qp, {PMR.OPTIMAL, PMR.SUBOPTIMAL, PMR.NUMERIC}),
])
def test_a_wrong_answer_of_highs_does_not_stand(make, build, statuses):
    m = make(build)
    m.optimize()
    assert m.Status in statuses
    if m.SolCount:
        assert all(np.isfinite(m.getAttr("X", m.getVars())))
        assert m.MaxVio <= 1e-6
    else:
        with pytest.raises(AttributeError):
            m.ObjBound  # no bound holds where there is no optimum


def test_an_integer_infeasibility_that_only_presolve_sees_ends_promptly(make):
    # 2x + 2y = 3 over free integers: HiGHS's presolve proves it infeasible,
    # its search without presolve never could.
    m = make()
    x, y = m.addVar(lb=-INF, vtype=PMR.INTEGER), m.addVar(lb=-INF, vtype=PMR.INTEGER)
    m.addConstr(2 * x + 2 * y == 3)
    pace = Pace()
    start = time.perf_counter()
    m.optimize()
    assert m.Status == PMR.INFEASIBLE
    assert time.perf_counter() - start < PROMPTLY * pace.seconds()


def parity_chain(m):
    """min p with 2p + 4q = 3 (no integer point: 2p + 4q is even) beside two
    rows; HiGHS's presolve sees the parity, the relaxation proves nothing,
    and HiGHS's search without presolve ends neither way."""
    x = [m.addVar(lb=-INF, vtype=PMR.INTEGER), m.addVar(lb=-INF, vtype=PMR.INTEGER),
         m.addVar(lb=-INF, ub=4, vtype=PMR.INTEGER)]
    add_rows(m, x, [([2, 4, 0], "=", 3), ([1, -1, 2], "=", 1), ([-5, -2, 2], "<", 18)])
    m.setObjective(x[0])
    return m


def parity_among_inequalities(m):
    """2 x2 - 2 x1 = 1 has no integer point, the rest of the rows do not matter."""
    x = [m.addVar(lb=-INF, vtype=PMR.INTEGER) for _ in range(3)]
    add_rows(m, x, [([0, 3, 0], ">", 0), ([-1, 0, 0], "<", 4), ([2, -3, -1], ">", 2), ([0, -2, 2], "=", 1)])
    m.setObjective(pm.LinExpr([2, -1.5, -1], x))
    return m


@pytest.mark.parametrize("build", [parity_chain, parity_among_inequalities])
def test_a_check_stopped_at_its_own_budget_leaves_the_first_answer(make, build):
    pace = Pace()
    m = make(build)
    m.optimize()
    assert m.Status == PMR.INFEASIBLE
    assert m.Runtime < PROMPTLY * pace.seconds(), (m.Runtime, pace.seconds())


@pytest.mark.parametrize("params, status", [
    pytest.param({"TimeLimit": 0.3}, PMR.TIME_LIMIT, id="time-limit-within-the-check"),
    pytest.param({"NodeLimit": 500}, PMR.INFEASIBLE, id="node-limit-not-reached-by-the-check"),
    # No check: the user's own search without presolve, which HiGHS stops at
    # its time limit saying it reached its node limit.
    pytest.param({"Presolve": 0, "TimeLimit": 0.3, "NodeLimit": 1000}, PMR.TIME_LIMIT, id="both-limits-no-check"),
])
def test_limits_of_the_user_keep_their_statuses(make, params, status):
    m = make(parity_chain)
    for name, value in params.items():
        m.setParam(name, value)
    m.optimize()
    assert m.Status == status
    assert m.NodeCount <= params.get("NodeLimit", INF)
    if status == PMR.TIME_LIMIT:
        assert m.Runtime >= params["TimeLimit"]


def random_lp(rng):
    """1 to 4 rows over 2 to 5 columns with small integer data, free and
    bounded columns, either sense: a third of them are unbounded, half
    infeasible."""
    n, rows = int(rng.integers(2, 6)), int(rng.integers(1, 5))
    c = rng.integers(-3, 4, n) * rng.choice([1, 0.5], n)
    a = rng.integers(-3, 4, (rows, n)).astype(float)
    b = rng.integers(-3, 4, rows).astype(float)
    senses = rng.choice(["<", ">", "="], rows, p=[0.45, 0.45, 0.1])
    lb = [float(v) for v in rng.choice([0, -2, -np.inf, -1], n)]
    ub = [float(v) for v in rng.choice([np.inf, 5, 3, np.inf], n)]
    return c, a, b, senses, lb, ub, bool(rng.integers(0, 2))


def linprog_answer(c, a, b, senses, lb, ub, maximize):
    """Status and objective from scipy's dual simplex without presolve."""
    sign = {"<": 1, ">": -1}
    upper = [(sign[s] * row, sign[s] * rhs) for row, rhs, s in zip(a, b, senses) if s != "="]
    equal = [(row, rhs) for row, rhs, s in zip(a, b, senses) if s == "="]
    r = linprog(-c if maximize else c, A_ub=[u[0] for u in upper] or None, b_ub=[u[1] for u in upper] or None,
                A_eq=[e[0] for e in equal] or None, b_eq=[e[1] for e in equal] or None,
                bounds=[(None if lo == -np.inf else lo, None if hi == np.inf else hi) for lo, hi in zip(lb, ub)],
                method="highs-ds", options={"presolve": False})
    status = {0: PMR.OPTIMAL, 2: PMR.INFEASIBLE, 3: PMR.UNBOUNDED}[r.status]
    return status, (-r.fun if maximize else r.fun) if r.status == 0 else None


@pytest.mark.parametrize("method", [-1, 0, 2])
def test_random_lps_agree_with_linprog(make, method):
    rng = np.random.default_rng(0)
    for k in range(250):
        c, a, b, senses, lb, ub, maximize = lp = random_lp(rng)
        status, objective = linprog_answer(*lp)
        m = make()
        m.Params.Method = method
        x = [m.addVar(lb=max(lo, -INF), ub=min(hi, INF)) for lo, hi in zip(lb, ub)]
        add_rows(m, x, [(list(row), s, rhs) for row, s, rhs in zip(a, senses, b)])
        m.setObjective(pm.LinExpr(list(c), x), PMR.MAXIMIZE if maximize else PMR.MINIMIZE)
        m.optimize()
        assert (k, m.Status) == (k, status)
        if objective is not None:
            assert m.ObjVal == pytest.approx(objective, abs=1e-6)


LIMIT_STATUSES = {PMR.TIME_LIMIT, PMR.NODE_LIMIT, PMR.SOLUTION_LIMIT, PMR.ITERATION_LIMIT, PMR.INTERRUPTED}


def random_integer_model(rng):
    """2 or 3 integer columns, most of them free, under 1 to 3 rows of small
    integer data. In half of the models the first row is an equality with
    even coefficients and an odd right-hand side, which no integer point
    keeps though its relaxation has many; in a third a free continuous
    column in no row has cost 1 or -1."""
    n = int(rng.integers(2, 4))
    kinds = [(-INF, INF), (-INF, 4), (0, INF), (-3, 3)]
    bounds = [kinds[k] for k in rng.choice(4, n, p=[0.55, 0.15, 0.15, 0.15])]
    rows = [(rng.integers(-3, 4, n), str(rng.choice(["<", ">", "="])), int(rng.integers(-3, 4)))
            for _ in range(int(rng.integers(1, 4)))]
    if rng.random() < 0.5:
        rows[0] = (2 * rng.integers(-2, 3, n), "=", 2 * int(rng.integers(-2, 3)) + 1)
    cost = rng.integers(-2, 3, n) * rng.choice([1, 0.5], n)
    free_cost = float(rng.choice([-1, 1])) if rng.random() < 0.3 else 0.0
    return bounds, rows, cost, free_cost, bool(rng.integers(0, 2))


def odd_even_row(rows):
    """Whether an equality has only even coefficients and an odd right-hand
    side: its left-hand side is even at every integer point."""
    return any(sense == "=" and not (a % 2).any() and rhs % 2 for a, sense, rhs in rows)


def best_in_box(bounds, rows, cost, maximize, r=5):
    """The best objective of the integer points within [-r, r] that keep
    bounds and rows, None where none does."""
    axes = [np.arange(max(lo, -r), min(hi, r) + 1) for lo, hi in bounds]
    points = np.array(np.meshgrid(*axes)).reshape(len(bounds), -1)
    keep = np.ones(points.shape[1], bool)
    for a, sense, rhs in rows:
        v = a @ points
        keep &= {"<": v <= rhs, ">": v >= rhs, "=": v == rhs}[sense]
    if not keep.any():
        return None
    values = cost @ points[:, keep]
    return values.max() if maximize else values.min()


def test_random_integer_models_end_on_their_answer_and_no_limit(make):
    """No limit is set: no limit status may come. A model without integer
    points by parity is INFEASIBLE (INF_OR_UNBD allowed with dual reductions,
    which DualReductions 0 tells apart); one with a point in the box is
    neither, and its optimum is no worse than the box's best."""
    rng = np.random.default_rng(0)
    for k in range(150):
        bounds, rows, cost, free_cost, maximize = random_integer_model(rng)
        dual_reductions = int(rng.integers(0, 2))
        m = make()
        m.Params.DualReductions = dual_reductions
        x = [m.addVar(lb=lo, ub=hi, vtype=PMR.INTEGER) for lo, hi in bounds]
        add_rows(m, x, [(a.tolist(), sense, rhs) for a, sense, rhs in rows])
        extra = free_cost * m.addVar(lb=-INF) if free_cost else 0
        m.setObjective(pm.LinExpr(cost.tolist(), x) + extra, PMR.MAXIMIZE if maximize else PMR.MINIMIZE)
        m.optimize()
        either = {PMR.INF_OR_UNBD} if dual_reductions else set()
        best = best_in_box(bounds, rows, cost, maximize)
        seen = (k, m.Status)
        assert m.Status not in LIMIT_STATUSES, seen
        if odd_even_row(rows):
            assert m.Status in {PMR.INFEASIBLE} | either, seen
        elif best is not None:
            assert m.Status in {PMR.UNBOUNDED} | either | (set() if free_cost else {PMR.OPTIMAL}), seen
            if m.Status == PMR.OPTIMAL:
                assert (m.ObjVal >= best - 1e-6) if maximize else (m.ObjVal <= best + 1e-6), seen
