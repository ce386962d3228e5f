"""What a solve of an LP tells besides its solution: sensitivity ranges,
proofs of infeasibility and unboundedness, condition numbers of the final
basis, the barrier's solution and the winner of a concurrent solve."""
import math

import numpy as np
import pytest

import rivovivir as pm
from solve_helpers import improving_mip, knapsack, make  # noqa: F401

PMR = pm.PMR
INF = math.inf
RANGE_ATTRS = ("SAObjLow", "SAObjUp", "SALBLow", "SALBUp", "SAUBLow", "SAUBUp", "SARHSLow", "SARHSUp")


def production(m):
    """max 3x + 2y  s.t.  x + y <= 4,  x + 3y <= 10,  0 <= x <= 3: x = 3 at its
    upper bound, y = 1 and the second row's slack basic."""
    x, y = m.addVar(ub=3, name="x"), m.addVar(name="y")
    m.addConstr(x + y <= 4, name="c0")
    m.addConstr(x + 3 * y <= 10, name="c1")
    m.setObjective(3 * x + 2 * y, PMR.MAXIMIZE)
    return m


def diet(m):
    """min x + y  s.t.  x + 2y >= 4,  3x + y >= 6: x = 1.6, y = 1.2, both rows active."""
    x, y = m.addVar(name="x"), m.addVar(name="y")
    m.addConstr(x + 2 * y >= 4, name="c0")
    m.addConstr(3 * x + y >= 6, name="c1")
    m.setObjective(x + y)
    return m


def ranged(m):
    """max x + 2y  s.t.  2 <= x + y <= 5 (x + y - s = 0, 2 <= s <= 5),  x + 3y <= 9:
    x = 3, y = 2, the range's slack column s at its upper bound 5."""
    x, y = m.addVar(name="x"), m.addVar(name="y")
    m.addRange(x + y, 2, 5, name="r")
    m.addConstr(x + 3 * y <= 9, name="c")
    m.setObjective(x + 2 * y, PMR.MAXIMIZE)
    return m


# Worked out by hand: the cone of the active rows' normals for the costs, the
# basic solution as a function of the moved bound or right-hand side for the rest.
HAND_RANGES = {
    production: {
        "SAObjLow": [2, 0], "SAObjUp": [INF, 3],
        "SALBLow": [-INF, -INF], "SALBUp": [3, 1], "SAUBLow": [1, 1], "SAUBUp": [4, INF],
        "SARHSLow": [3, 6], "SARHSUp": [16 / 3, INF],
    },
    diet: {
        "SAObjLow": [0.5, 1 / 3], "SAObjUp": [3, 2],
        "SALBLow": [-INF, -INF], "SALBUp": [1.6, 1.2], "SAUBLow": [1.6, 1.2], "SAUBUp": [INF, INF],
        "SARHSLow": [2, 2], "SARHSUp": [12, 12],
    },
    ranged: {  # columns x, y, s; rows r (x + y - s = 0) and c
        "SAObjLow": [2 / 3, 1, -0.5], "SAObjUp": [2, 3, INF],
        "SALBLow": [-INF, -INF, -INF], "SALBUp": [3, 2, 5], "SAUBLow": [3, 2, 3], "SAUBUp": [INF, INF, 9],
        "SARHSLow": [-2, 5], "SARHSUp": [4, 15],
    },
}

# The model value each range moves.
MOVED = {"SAObj": "Obj", "SALB": "LB", "SAUB": "UB", "SARHS": "RHS"}


def elements(m, attr):
    return m.getConstrs() if attr.startswith("SARHS") else m.getVars()


def basis(m):
    return m.getAttr("VBasis", m.getVars()), m.getAttr("CBasis", m.getConstrs())


def solved(make, build):
    m = build(make())
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    return m


@pytest.mark.parametrize("build", list(HAND_RANGES))
def test_ranges_by_hand(make, build):
    m = solved(make, build)
    for attr, expected in HAND_RANGES[build].items():
        assert m.getAttr(attr, elements(m, attr)) == pytest.approx(expected), attr
        assert [e.getAttr(attr) for e in elements(m, attr)] == pytest.approx(expected), attr


@pytest.mark.parametrize("build", list(HAND_RANGES))
def test_range_ends_by_solving_again(make, build):
    # Just inside each finite end the basis stays optimal; just outside it does not.
    m = solved(make, build)
    start = basis(m)
    ranges = {attr: m.getAttr(attr, elements(m, attr)) for attr in RANGE_ATTRS}
    for attr in RANGE_ATTRS:
        moved = MOVED[attr[:-3] if attr.endswith("Low") else attr[:-2]]
        high = attr.endswith("Up")
        for e, end in zip(elements(m, attr), ranges[attr]):
            if math.isinf(end):
                continue
            before = e.getAttr(moved)
            step = 1e-4 * max(1.0, abs(end))
            for value, keeps in ((end - step if high else end + step, True), (end + step if high else end - step, False)):
                e.setAttr(moved, value)
                m.optimize()
                same = m.Status == PMR.OPTIMAL and basis(m) == start
                assert same == keeps, (attr, e, value)
            e.setAttr(moved, before)
            m.update()  # reads of `before` see committed values only
    m.optimize()
    assert basis(m) == start


def quadratic(m):
    x, y = m.addVar(), m.addVar()
    m.addConstr(x + y >= 1)
    m.setObjective(x * x + y * y)
    return m


def two_objectives(m):
    x, y = m.addVar(ub=4), m.addVar(ub=4)
    m.addConstr(x + y <= 5)
    m.setObjectiveN(x, 0, priority=2, weight=-1)
    m.setObjectiveN(y, 1, priority=1, weight=-1)
    return m


@pytest.mark.parametrize("build", [knapsack, quadratic, two_objectives])
def test_not_available_beyond_single_objective_lps(make, build):
    m = build(make())
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    for attr, elements in (("SAObjLow", m.getVars()), ("SARHSUp", m.getConstrs()), ("BarX", m.getVars())):
        with pytest.raises(pm.PelmoraError) as info:
            m.getAttr(attr, elements)
        assert (info.value.errno, info.value.message) == (PMR.ERROR_DATA_NOT_AVAILABLE,
                                                          f"Unable to retrieve attribute '{attr}'")
    for attr in ("Kappa", "KappaExact", "ConcurrentWinMethod", "Work"):
        with pytest.raises(AttributeError, match=f"^Unable to retrieve attribute '{attr}'$"):
            m.getAttr(attr)


# --- proofs of infeasibility and unboundedness ------------------------------

def conflicting_rows(m):
    x, y = m.addVar(), m.addVar()
    m.addConstr(x + y <= 1)
    m.addConstr(x + y >= 3)
    m.setObjective(x - y)


def rows_against_bounds(m):
    x, y = m.addVar(ub=2), m.addVar(ub=3)
    m.addConstr(x + 2 * y >= 10)
    m.setObjective(x + y, PMR.MAXIMIZE)


def equality_and_range(m):
    # x = y, 1 <= x + y <= 2 (a range with its slack column), x <= 0.2 and y free.
    x, y = m.addVar(lb=-1, ub=0.2), m.addVar(lb=-PMR.INFINITY)
    m.addConstr(x - y == 0)
    m.addRange(x + y, 1, 2)
    m.setObjective(x)


def rows_of(m):
    """Each row as ({column index: coefficient}, sense, rhs)."""
    rows = []
    for c in m.getConstrs():
        expr = m.getRow(c)
        rows.append(({expr.getVar(k).index: expr.getCoeff(k) for k in range(expr.size())}, c.Sense, c.RHS))
    return rows


def finite(v):
    return abs(v) < 1e100


@pytest.mark.parametrize("method", [-1, 1, 2])
@pytest.mark.parametrize("build", [conflicting_rows, rows_against_bounds, equality_and_range])
def test_farkas_proof_holds(make, build, method):
    m = make()
    build(m)
    m.Params.InfUnbdInfo = 1
    m.Params.Method = method
    m.optimize()
    assert m.Status == PMR.INFEASIBLE
    y = m.getAttr("FarkasDual", m.getConstrs())
    rows, vs = rows_of(m), m.getVars()
    # y'Ax <= y'b holds for every x that keeps the rows ...
    for yi, (_, sense, _) in zip(y, rows):
        assert {"<": yi >= -1e-9, ">": yi <= 1e-9, "=": True}[sense]
    z = [sum(yi * coefs.get(j, 0.0) for yi, (coefs, _, _) in zip(y, rows)) for j in range(len(vs))]
    rhs = sum(yi * b for yi, (_, _, b) in zip(y, rows))
    # ... and the least of y'Ax over the bounds exceeds y'b by FarkasProof.
    least = 0.0
    for zj, v in zip(z, vs):
        if abs(zj) > 1e-9:
            bound = v.LB if zj > 0 else v.UB
            assert finite(bound)
            least += zj * bound
    assert m.FarkasProof > 1e-6
    assert least - rhs == pytest.approx(m.FarkasProof)


def ray_min(m):
    x, y = m.addVar(), m.addVar()
    m.addConstr(x - y <= 1)
    m.setObjective(-x - y)


def ray_max(m):
    # max 2x - y  s.t.  x - y <= 3,  x + y >= 1,  y = z: along (1, 1, 1) without end.
    x, y, z = m.addVar(lb=-PMR.INFINITY), m.addVar(), m.addVar()
    m.addConstr(x - y <= 3)
    m.addConstr(x + y >= 1)
    m.addConstr(y - z == 0)
    m.setObjective(2 * x - y, PMR.MAXIMIZE)


def ray_without_rows(m):
    # min x + 2y + z with y free: along -y; HiGHS solves a model without rows by itself.
    x, y, z = m.addVar(ub=3), m.addVar(lb=-PMR.INFINITY), m.addVar()
    m.setObjective(x + 2 * y + z)


def ray_beside_rows_without_terms(m):
    # max x - y with w <= 4 left without its variable: along +x.
    x, y, w = m.addVar(), m.addVar(), m.addVar()
    m.addConstr(w <= 4)
    m.update()
    m.remove(w)
    m.setObjective(x - y, PMR.MAXIMIZE)


@pytest.mark.parametrize("build", [ray_min, ray_max, ray_without_rows, ray_beside_rows_without_terms])
def test_unbounded_ray_holds(make, build):
    m = make()
    build(m)
    m.Params.InfUnbdInfo = 1
    m.optimize()
    assert m.Status == PMR.UNBOUNDED
    d = m.getAttr("UnbdRay", m.getVars())
    assert max(map(abs, d)) > 0
    for coefs, sense, _ in rows_of(m):
        change = sum(a * d[j] for j, a in coefs.items())
        assert {"<": change <= 1e-9, ">": change >= -1e-9, "=": abs(change) <= 1e-9}[sense]
    for v, dj in zip(m.getVars(), d):
        assert (not finite(v.LB) or dj >= -1e-9) and (not finite(v.UB) or dj <= 1e-9)
    gain = sum(v.Obj * dj for v, dj in zip(m.getVars(), d))
    assert m.ModelSense * gain < 0


def test_a_qp_leaves_no_basis(make):
    m = quadratic(make())
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    for attr, elements in (("VBasis", m.getVars()), ("CBasis", m.getConstrs())):
        with pytest.raises(pm.PelmoraError) as info:
            m.getAttr(attr, elements)
        assert (info.value.errno, info.value.message) == (PMR.ERROR_DATA_NOT_AVAILABLE,
                                                          f"Unable to retrieve attribute '{attr}'")


def test_proofs_need_infunbdinfo(make):
    m = make()
    conflicting_rows(m)
    m.optimize()
    assert m.Status == PMR.INFEASIBLE
    for read in (lambda: m.FarkasProof, lambda: m.getConstrs()[0].FarkasDual):
        with pytest.raises(AttributeError, match="Unable to retrieve attribute"):
            read()


# --- condition numbers -------------------------------------------------------

def random_lp(m, rows, cols, seed, spread=0.0):
    """min c'x over a random sparse A x <= b, 0 <= x <= 10; row i scaled by
    10^(spread i / rows). Returns A."""
    rng = np.random.default_rng(seed)
    a = rng.uniform(-1, 1, (rows, cols)) * (rng.random((rows, cols)) < 0.3)
    a *= np.logspace(0, spread, rows)[:, None]
    x = m.addVars(cols, ub=10)
    for i in range(rows):
        m.addConstr(pm.quicksum(float(a[i, j]) * x[j] for j in range(cols) if a[i, j]) <= 1 + np.abs(a[i]).sum() / 2)
    m.setObjective(pm.quicksum(float(c) * x[j] for j, c in enumerate(rng.uniform(-1, 1, cols))))
    return a


@pytest.mark.parametrize("rows, cols, spread", [(3, 4, 0.0), (30, 40, 0.0), (60, 50, 5.0)])
def test_condition_numbers_of_the_basis(make, rows, cols, spread):
    m = make()
    a = random_lp(m, rows, cols, seed=rows, spread=spread)
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    vbasis, cbasis = basis(m)
    b = np.column_stack([a[:, j] for j in range(cols) if vbasis[j] == 0] +
                        [np.eye(rows)[:, i] for i in range(rows) if cbasis[i] == 0])
    cond = np.linalg.cond(b)
    assert m.KappaExact == pytest.approx(cond, rel=1e-6)
    assert cond / 10 <= m.Kappa <= cond * 10


def test_exact_condition_only_for_bases_up_to_a_thousand_rows(make):
    m = make()
    x = m.addVars(1001, ub=1)
    m.addConstrs(x[i] + x[(i + 1) % 1001] <= 1.5 for i in range(1001))
    m.setObjective(-x.sum())
    m.optimize()
    assert m.Kappa >= 1.0
    with pytest.raises(AttributeError, match="Unable to retrieve attribute 'KappaExact'"):
        m.KappaExact


# --- barrier and concurrent solves ---------------------------------------------

@pytest.mark.parametrize("crossover", [-1, 0])
def test_barrier_solution_before_crossover(make, crossover):
    m = production(make())
    m.Params.Method = 2
    m.Params.Crossover = crossover
    m.optimize()
    assert m.Status == PMR.OPTIMAL and m.BarIterCount > 0
    assert m.getAttr("X", m.getVars()) == pytest.approx([3, 1], abs=1e-6)
    assert m.getAttr("BarX", m.getVars()) == pytest.approx([3, 1], abs=1e-6)
    if crossover == 0:
        assert m.getAttr("BarX", m.getVars()) == m.getAttr("X", m.getVars())
    else:
        assert m.getAttr("VBasis", m.getVars()) == [PMR.NONBASIC_UPPER, PMR.BASIC]


def test_a_mip_counts_only_the_barrier_iterations_of_the_lps_the_library_solves(make):
    """HiGHS reports no iterations of the LPs inside its MIP search; the root
    relaxation that a MIP with a callback has solved first is the library's."""
    counts = {}
    for callback in (None, lambda model, where: None):
        m = make(improving_mip)
        m.Params.Method = 2
        m.optimize(callback)
        assert m.Status == PMR.OPTIMAL
        counts[callback is None] = m.BarIterCount
    assert counts[True] == 0 and counts[False] > 0


@pytest.mark.parametrize("build", [production, improving_mip])
def test_scaled_quality_figures_repeat_the_unscaled_ones(make, build):
    m = make(build)
    m.optimize()
    for name in ("BoundVio", "ConstrVio", "ConstrResidual", "DualVio", "DualResidual"):
        scaled = name.replace("Vio", "SVio").replace("Residual", "SResidual")
        for tail in ("", "Index", "Sum"):
            try:
                expected = m.getAttr(name + tail)
            except AttributeError:  # the dual figures of a MIP
                with pytest.raises(AttributeError):
                    m.getAttr(scaled + tail)
                continue
            assert m.getAttr(scaled + tail) == expected


@pytest.mark.parametrize("method, winners", [(3, {1, 2}), (4, {1}), (5, {1})])
def test_concurrent_solve_reports_its_winner(make, method, winners):
    m = production(make())
    m.Params.Method = method
    m.optimize()
    assert m.Status == PMR.OPTIMAL and m.ObjVal == pytest.approx(11)
    assert m.ConcurrentWinMethod in winners
    assert m.getAttr("SAObjLow", m.getVars()) == pytest.approx([2, 0])


@pytest.mark.parametrize("method", [3, 4])
def test_barrier_answers_when_the_simplex_cannot(make, method):
    # The dual simplex stops at its iteration limit; the barrier (without
    # crossover, so no simplex iterations) answers and its instance is kept.
    m = production(make())
    m.Params.Method = method
    m.Params.IterationLimit = 0
    m.Params.Crossover = 0
    m.optimize()
    assert m.Status == PMR.OPTIMAL and m.ConcurrentWinMethod == 2
    assert m.getAttr("X", m.getVars()) == pytest.approx([3, 1], abs=1e-6)
    assert m.getAttr("BarX", m.getVars()) == m.getAttr("X", m.getVars())


@pytest.mark.parametrize("setting, status, winner", [
    ({"Method": 5, "IterationLimit": 0}, PMR.ITERATION_LIMIT, 1),  # neither simplex answers
    ({"Method": 3, "Threads": 1}, PMR.OPTIMAL, 1),  # one thread: the dual simplex alone
])
def test_concurrent_without_a_race_winner(make, setting, status, winner):
    m = production(make())
    for name, value in setting.items():
        m.setParam(name, value)
    m.optimize()
    assert (m.Status, m.ConcurrentWinMethod) == (status, winner)


def test_terminate_stops_both_methods(make):
    m = production(make(output=1))

    def stop_at_start(model, where):
        if where == pm.PMR.Callback.MESSAGE and model.cbGet(pm.PMR.Callback.MSG_STRING).startswith("Concurrent LP"):
            model.terminate()

    m.Params.Method = 3
    m.optimize(stop_at_start)
    assert m.Status == PMR.INTERRUPTED
