"""Semi-continuous and semi-integer variables, x in {0} u [lb, ub], solve
right whatever their bounds: upper bounds beyond 1e5 or infinite, negative
lower bounds, ranges on either side of 0 or across it. Seeded random models
are checked against enumeration: every on/off pattern and integer value
over the bounded box, the continuous rest solved by linprog."""
import itertools
import math

import numpy as np
import pytest
from scipy.optimize import linprog

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import make  # noqa: F401

INF = PMR.INFINITY
S, N, I, C, B = PMR.SEMICONT, PMR.SEMIINT, PMR.INTEGER, PMR.CONTINUOUS, PMR.BINARY
CB = PMR.Callback


def finite(v):
    return abs(v) < INF


def build(m, variables, rows, objective, maximize=False):
    """variables: (vtype, lb, ub); rows: (coefficients, sense, rhs)."""
    x = [m.addVar(lb=max(lb, -INF), ub=min(ub, INF), vtype=vtype) for vtype, lb, ub in variables]
    for coefficients, sense, rhs in rows:
        m.addLConstr(pm.LinExpr(list(coefficients), x), sense, rhs)
    m.setObjective(pm.LinExpr(list(objective), x), PMR.MAXIMIZE if maximize else PMR.MINIMIZE)
    return m


@pytest.mark.parametrize("variables, rows, objective, maximize, status, value, x", [
    # Two plants in kW, each off or in [20 000, 500 000], demand 320 000: the cheaper one alone.
    ([(S, 2e4, 5e5), (S, 2e4, 5e5)], [((1, 1), ">", 3.2e5)], (0.031, 0.045), False, PMR.OPTIMAL, 9920, [3.2e5, 0]),
    # ... and 0.01 kW: the cheaper one at its least. HiGHS takes a switch of
    # 5e-7 (0.01 of the range) for 0, so the answer is split on it.
    ([(S, 2e4, 5e5), (S, 2e4, 5e5)], [((1, 1), ">", 0.01)], (0.031, 0.045), False, PMR.OPTIMAL, 620, [2e4, 0]),
    ([(S, 40, 1.5e5)], [], (1,), True, PMR.OPTIMAL, 1.5e5, [1.5e5]),
    ([(N, 40, 1.5e5 + 0.5)], [], (1,), True, PMR.OPTIMAL, 1.5e5, [1.5e5]),
    # No upper bound: the row gives one; without it the model is unbounded.
    ([(S, 2, INF)], [((1,), "<", 3e5)], (1,), True, PMR.OPTIMAL, 3e5, [3e5]),
    ([(S, 2, INF)], [], (1,), True, PMR.UNBOUNDED, None, None),
    ([(N, -INF, -2)], [], (1,), False, PMR.UNBOUNDED, None, None),
    # Only the objective bounds it: 2e7 - x beyond x = 1e7, and beyond the
    # library's first bound of 1e6 with rows of small values.
    ([(S, 2, INF), (C, 0, INF)], [((1, -1), "<", 1e7)], (1, -2), True, PMR.OPTIMAL, 1e7, [1e7, 0]),
    ([(S, 2, INF), (C, 0, INF)], [((1e-7, -1), "<", 1)], (1, -2e7), True, PMR.OPTIMAL, 1e7, [1e7, 0]),
    ([(N, -INF, -2), (C, 0, INF)], [((-1e-7, -1), "<", 1)], (-1, -2e7), True, PMR.OPTIMAL, 1e7, [-1e7, 0]),
    # 0 within [-2, 1]: x = -2, y = 3.
    ([(S, -2, 1), (I, 0, 3)], [((1, 1), ">", 1)], (3, 1), False, PMR.OPTIMAL, -3, [-2, 3]),
    # Ranges below 0.
    ([(S, -5, -2)], [((1,), ">", -3.5)], (1,), False, PMR.OPTIMAL, -3.5, [-3.5]),
    ([(N, -5, -2)], [((1,), ">", -3.5)], (1,), False, PMR.OPTIMAL, -3, [-3]),
    ([(S, -5, -2)], [((1,), ">", -1)], (-1,), False, PMR.OPTIMAL, 0, [0]),
    ([(S, -INF, -2e5)], [((1,), ">", -3e5)], (1,), False, PMR.OPTIMAL, -3e5, [-3e5]),
    # A side of 1e9 far from the optimum: the library's bound on x0's open
    # range (1000 times it, 1e12, before) led HiGHS's presolve to x0 = 0.
    ([(S, -INF, -3), (N, 5, 9e4), (C, -INF, INF), (C, -INF, 5), (B, 0, 1), (C, -INF, 4)],
     [((0, 0, -2, 3, 1, -2), ">", -8), ((1,) * 6, "<", 1e9), ((1,) * 6, ">", -50)],
     (-3, -1, -2, 2, 0, -1), True, PMR.OPTIMAL, 180194, [-90068, 9e4, 8, 5, 1, 4]),
    # Points only beyond the library's first bound (1e6): it grows.
    ([(S, 2, INF), (C, 0, 1)], [((1e-3, -1), ">", 5e5)], (1, 0), False, PMR.OPTIMAL, 5e8, [5e8, 0]),
    ([(N, -INF, -2), (C, 0, 1)], [((-1e-3, -1), ">", 5e5)], (-1, 0), False, PMR.OPTIMAL, 5e8, [-5e8, 0]),
])
def test_models_with_semi_variables(make, variables, rows, objective, maximize, status, value, x):
    m = build(make(), variables, rows, objective, maximize)
    m.optimize()
    assert m.Status == status
    if value is None:
        assert m.SolCount == 0
        return
    assert m.ObjVal == pytest.approx(value, abs=1e-6)
    assert m.ObjBound == pytest.approx(value, abs=1e-6)
    assert [v.X for v in m.getVars()] == pytest.approx(x, abs=1e-6)
    assert (m.NumVars, m.NumConstrs) == (len(variables), len(rows))
    assert m.MaxVio <= 1e-6


@pytest.mark.parametrize("variables, name, bound", [
    ([(I, 0, 1e10)], "C0", "1e+10"),
    ([(C, 0, 1), (I, -3e9, 5)], "C1", "-3e+09"),
    ([(N, -2e9, 4)], "C0", "-2e+09"),  # 0 within its range: an ordinary integer
    ([(C, 0, 1), (N, 2, 3e12)], "C1", "3e+12"),
    ([(N, -1e14, -1e13)], "C0", "-1e+14"),
])
def test_integer_bounds_beyond_1e9_are_refused(make, variables, name, bound):
    # HiGHS's search takes integer bounds as 32-bit integers: beyond them
    # it may loop without end.
    m = build(make(), variables, [], [1] * len(variables))
    with pytest.raises(pm.PelmoraError) as info:
        m.optimize()
    assert (info.value.errno, info.value.message) == (
        PMR.ERROR_NUMERIC, f"Bound {bound} of integer variable '{name}' is too large for the solver "
                           "(it takes integer bounds up to 1e+09 in size)")


def plants(m):
    """Two plants in kW, each off or in [20 000, 500 000], demand 320 000."""
    g = [m.addVar(lb=2e4, ub=5e5, vtype=S, obj=cost, name=f"g{k}") for k, cost in enumerate((0.031, 0.045))]
    m.addConstr(g[0] + g[1] >= 3.2e5, name="demand")
    m.update()
    return g


@pytest.mark.parametrize("given_by", ["start", "callback"])
def test_a_given_solution_leads_and_the_switches_never_show(make, given_by):
    # The first plant at 0, which HiGHS takes where it holds the plant as an
    # ordinary column (with a switch of the library's).
    m = make()
    g = plants(m)
    given = [0.0, 3.5e5]
    if given_by == "start":
        g[0].Start, g[1].Start = given
    vectors, solutions = [], []

    def callback(model, where):
        if where == CB.MIPNODE:
            vectors.append(model.cbGetNodeRel(model.getVars()))
            if given_by == "callback" and len(vectors) == 1:
                model.cbSetSolution(g, given)
        elif where == CB.MIPSOL:
            solutions.append(model.cbGetSolution(model.getVars()))

    m.optimize(callback)
    assert solutions[0] == pytest.approx(given)
    assert {len(v) for v in vectors + solutions} == {2}
    assert (m.Status, m.ObjVal, m.SolCount) == (PMR.OPTIMAL, pytest.approx(9920), len(solutions))
    assert (m.NumVars, m.NumConstrs, m.NumIntVars, m.NumBinVars) == (2, 1, 0, 0)
    fixed = m.fixed()
    fixed.optimize()
    assert (fixed.NumVars, fixed.NumConstrs, fixed.ObjVal) == (2, 1, pytest.approx(9920))
    fixed.dispose()


def test_a_pool_of_semi_integers_beyond_1e5_and_below_0(make):
    m = make()
    a = m.addVar(lb=2e5, ub=2e5 + 2, vtype=N, obj=1)  # 0, 200000, 200001 or 200002
    b = m.addVar(lb=-3, ub=-1, vtype=N, obj=-1)       # 0, -3, -2 or -1
    m.addConstr(a - b >= 1)
    m.Params.PoolSearchMode, m.Params.PoolSolutions = 2, 20
    m.optimize()
    pool = []
    for k in range(m.SolCount):
        m.Params.SolutionNumber = k
        pool.append((a.Xn, b.Xn))
    assert sorted(pool) == [(i, j) for i in (0, 2e5, 2e5 + 1, 2e5 + 2) for j in (-3, -2, -1, 0) if i - j >= 1]
    assert m.NumVars == 2


@pytest.mark.parametrize("lots, upper, a, capacity, price, optimum", [
    ([1891, 4459, 1594, 1438, 4306, 1133], [INF, INF, 27017, INF, 4714, INF],
     [[4.74, 4.48, 2.53, 1.43, 2.87, 0.54], [3.57, 0.91, 1.23, 4.3, 1.19, 2.58], [0.66, 2.26, 2.15, 1.12, 1.73, 2.45]],
     [218979, 116739, 106281], [25.59, 69.0, 83.73, 41.55, 72.46, 67.32], 3944198.404395434),
    ([2245, 3181, 2812, 3625, 3436, 4384], [INF, 9760, INF, INF, INF, 11767],
     [[3.51, 3.69, 3.83, 1.87, 0.59, 3.93], [3.41, 2.59, 2.21, 3.68, 4.48, 1.19], [1.63, 2.07, 4.78, 0.83, 2.59, 1.78]],
     [244772, 252294, 191510], [62.23, 29.1, 78.95, 80.63, 48.22, 32.02], 6487612.9473410295),
])
def test_products_with_minimum_lots_without_presolve(make, lots, upper, a, capacity, price, optimum):
    # Without presolve HiGHS's search answered 3.24e6 (and 5.53e6) as
    # optimal, its own bound equal to it; with presolve it finds the optimum.
    m = make()
    x = [m.addVar(lb=lo, ub=up, vtype=S, obj=c) for lo, up, c in zip(lots, upper, price)]
    for row, side in zip(a, capacity):
        m.addConstr(pm.LinExpr(row, x) <= side)
    m.ModelSense, m.Params.Presolve = PMR.MAXIMIZE, 0
    m.optimize()
    assert (m.Status, m.ObjVal) == (PMR.OPTIMAL, pytest.approx(optimum, rel=1e-9))
    assert m.ObjBound >= m.ObjVal * (1 - 1e-9)


@pytest.mark.parametrize("sign", [1, -1])
def test_iis_and_feasibility_relaxation_over_the_gap(make, sign):
    # sign * g in [1, 10 000] misses g's range, 20 000 to 500 000 away from 0.
    m = make()
    g = m.addVar(lb=2e4 if sign > 0 else -5e5, ub=5e5 if sign > 0 else -2e4, vtype=S, name="g")
    m.addConstr(sign * g >= 1, name="least")
    m.addConstr(sign * g <= 1e4, name="most")
    m.optimize()
    assert m.Status == PMR.INFEASIBLE
    m.computeIIS()
    assert ([c.ConstrName for c in m.getConstrs() if c.IISConstr], m.IISMinimal) == (["least", "most"], 1)
    relaxed = m.copy()
    relaxed.feasRelaxS(0, False, False, True)
    relaxed.optimize()
    # Cheapest: g at 0, 1 short of the first row.
    assert (relaxed.Status, relaxed.ObjVal, relaxed.getVarByName("g").X) == (PMR.OPTIMAL, pytest.approx(1), 0)
    relaxed.dispose()


# Bounds of a semi variable by sign case: a range [a, a + width] moved
# beyond 1e5, below 0, across 0, within HiGHS's own limit, without its far
# end or emptied. A semi-integer's range holds a few integers only.
def semi_bounds(rng, vtype):
    a = float(rng.integers(1, 6)) * 1e4
    width = float(rng.integers(0, 4)) if vtype == N else float(rng.integers(1, 6)) * 1e5
    case = rng.choice(["beyond", "open", "below", "open below", "across", "native", "empty"])
    return {"beyond": (a + 1e5, a + 1e5 + width), "open": (a, INF), "below": (-a - 1e5 - width, -a - 1e5),
            "open below": (-INF, -a), "across": (-3.0, 4.0), "native": (a / 100, a / 100 + width / 100),
            "empty": (a + 1, a) if vtype == N else (-a, -a - width)}[case]


def random_model(rng):
    """Two or three semi-continuous or semi-integer variables over every sign
    case, an integer and a continuous one, two rows through a point of the
    domains, an objective of either sense."""
    variables, box, point = [], [], []
    for _ in range(int(rng.integers(2, 4))):
        vtype = S if rng.random() < 0.7 else N
        lb, ub = semi_bounds(rng, vtype)
        # A semi-integer's missing bound (and now and then a semi-continuous
        # one's) comes from a row.
        rowed = not finite(max(abs(lb), abs(ub))) and (vtype == N or rng.random() < 0.5)
        near = lb if lb > 0 else ub
        reach = near + math.copysign(3, near) if vtype == N else 3 * near
        variables.append((vtype, lb, ub))
        box.append((lb if finite(lb) else reach, ub if finite(ub) else reach) if rowed else (lb, ub))
        # The rows pass through 0, the range's near end or (so that the
        # model may have no solution) a point in the gap between them.
        point.append(rng.choice([0.0, near, near / 2]) if lb <= ub else 0.0)
    variables += [(I, 0, 3), (C, -1e5, 1e5)]
    box += [(0, 3), (-1e5, 1e5)]
    point += [float(rng.integers(0, 4)), float(rng.integers(-5, 6)) * 1e4]
    n = len(variables)
    rows = []
    for j, (vtype, lb, ub) in enumerate(variables[:-2]):
        if box[j] != (lb, ub):  # the row that bounds it
            rows.append((np.eye(n)[j], ">" if finite(ub) else "<", box[j][0] if finite(ub) else box[j][1]))
    for _ in range(2):
        a = rng.integers(-2, 3, n).astype(float)
        sense = rng.choice(["<", ">", "="], p=[0.45, 0.45, 0.1])
        slack = float(rng.integers(0, 3)) * 1e4
        rows.append((a, sense, a @ point + {"<": slack, ">": -slack, "=": 0.0}[sense]))
    objective = rng.integers(-3, 4, n) * rng.choice([1.0, 0.01])
    return dict(variables=variables, box=box, rows=rows, objective=objective, maximize=bool(rng.integers(0, 2)))


def states(vtype, lb, ub):
    """The on/off pattern of a semi variable (bounds of its continuous part)
    and its integer values within the box."""
    if vtype in (S, N):
        on = [] if lb > ub else [(lb, ub)]
        if vtype == N:
            on = [(v, v) for lo, hi in on for v in range(math.ceil(lo), math.floor(hi) + 1)]
        return [(0.0, 0.0)] + on
    if vtype == I:
        return [(v, v) for v in range(int(lb), int(ub) + 1)]
    return [(lb, ub)]


def enumerated(model):
    """Status and optimum: the best LP over all patterns, unbounded where a
    feasible one is."""
    sign = -1 if model["maximize"] else 1
    a_ub, b_ub = [], []
    for coefficients, sense, rhs in model["rows"]:
        if sense != ">":
            a_ub.append(coefficients)
            b_ub.append(rhs)
        if sense != "<":
            a_ub.append(-coefficients)
            b_ub.append(-rhs)
    best = None
    patterns = (states(t, lo, hi) for (t, _, _), (lo, hi) in zip(model["variables"], model["box"]))
    for bounds in itertools.product(*patterns):
        lp = linprog(sign * model["objective"], A_ub=a_ub, b_ub=b_ub,
                     bounds=[(lo if finite(lo) else None, hi if finite(hi) else None) for lo, hi in bounds])
        if lp.status == 3:
            return PMR.UNBOUNDED, None
        if lp.status == 0 and (best is None or lp.fun < best):
            best = lp.fun
    return (PMR.INFEASIBLE, None) if best is None else (PMR.OPTIMAL, sign * best)


def in_domain(vtype, lb, ub, x):
    if vtype in (N, I) and abs(x - round(x)) > 1e-6:
        return False
    return (vtype in (S, N) and abs(x) <= 1e-6) or lb - 1e-6 <= x <= ub + 1e-6


# What a proof-checked answer may be for each: INF_OR_UNBD is true of either kind.
AGREEING = {PMR.UNBOUNDED: {PMR.UNBOUNDED, PMR.INF_OR_UNBD}, PMR.INFEASIBLE: {PMR.INFEASIBLE, PMR.INF_OR_UNBD}}


def agrees_with_reference(m, variables, status, optimum, where):
    """Checks a solved model against the reference's status and optimum.
    True where both are optimal: the optimum lies between the solution and
    its bound, and every variable is in its domain."""
    if status != PMR.OPTIMAL:
        assert m.Status in AGREEING[status], where
        return False
    assert m.Status == PMR.OPTIMAL, where
    low, high = sorted((m.ObjVal, m.ObjBound))
    assert low - 1e-6 * (1 + abs(low)) <= optimum <= high + 1e-6 * (1 + abs(high)), where
    x = [v.X for v in m.getVars()]
    assert all(in_domain(t, lb, ub, v) for (t, lb, ub), v in zip(variables, x)), (where, x)
    return True


@pytest.mark.parametrize("seed", [3, 6, 7])  # each with models of every answer
def test_random_models_agree_with_enumeration(make, seed):
    rng = np.random.default_rng(seed)
    for k in range(40):
        model = random_model(rng)
        status, optimum = enumerated(model)
        m = build(make(), model["variables"], model["rows"], model["objective"], model["maximize"])
        m.optimize()
        if agrees_with_reference(m, model["variables"], status, optimum, (k, model)):
            assert m.MIPGap <= 1e-4, (k, model)
            assert m.MaxVio <= 1e-5, (k, model)
