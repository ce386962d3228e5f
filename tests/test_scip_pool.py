"""The solution pool of models that SCIP answers (scip_helpers.to_scip sends
them there): SCIP's stored solutions once per assignment, the searches of
PoolSearchMode 1 and 2, checked against enumeration; and the duals SCIP does
not give."""
import itertools
import math
import time

import numpy as np
import pytest

import rivovivir as pm
from rivovivir import PMR
from scip_helpers import pool, solve, to_scip
from solve_helpers import ITEM_CAPACITY, ITEM_VALUES, ITEM_WEIGHTS, eight_items, make  # noqa: F401
from test_scip_way import fits_within, solve_logged


def item_values():
    """Every feasible value of eight_items, best first (with repeats)."""
    values = [sum(v for v, c in zip(ITEM_VALUES, choice) if c)
              for choice in itertools.product((0, 1), repeat=len(ITEM_VALUES))
              if sum(w for w, c in zip(ITEM_WEIGHTS, choice) if c) <= ITEM_CAPACITY]
    return sorted(values, reverse=True)


def risk_selection(m):
    """min c'x + (a'x)^2 + (b'x)^2 over six binaries, at least two chosen
    (m._x): an integer quadratic model."""
    c, a, b = (-4, -3, -5, -2, -6, -1), (2, -1, 3, 1, -2, 1), (1, 2, -1, 2, 1, -3)
    x = m._x = [m.addVar(vtype=PMR.BINARY) for _ in c]
    m.addConstr(pm.quicksum(x) >= 2)
    ax, bx = pm.quicksum(ai * xi for ai, xi in zip(a, x)), pm.quicksum(bi * xi for bi, xi in zip(b, x))
    m.setObjective(pm.quicksum(ci * xi for ci, xi in zip(c, x)) + ax * ax + bx * bx)
    m._values = sorted(sum(ci * p for ci, p in zip(c, choice)) + sum(ai * p for ai, p in zip(a, choice)) ** 2 +
                       sum(bi * p for bi, p in zip(b, choice)) ** 2
                       for choice in itertools.product((0, 1), repeat=6) if sum(choice) >= 2)
    return m


def test_stored_solutions_once_each_best_first(make):
    m = to_scip(make(eight_items))
    m.Params.PoolSolutions = 100
    solve(m)
    entries = pool(m, m._x)
    assert m.Status == PMR.OPTIMAL and entries[0][0] == pytest.approx(191.0) and m.SolCount == len(entries)
    points = [p for _, p in entries]
    assert len(set(points)) == len(points)
    assert [v for v, _ in entries] == sorted((v for v, _ in entries), reverse=True)
    for value, p in entries:
        assert value == pytest.approx(sum(v * c for v, c in zip(ITEM_VALUES, p)))
        assert sum(w * c for w, c in zip(ITEM_WEIGHTS, p)) <= ITEM_CAPACITY


@pytest.mark.parametrize("build, size", [(eight_items, 5), (risk_selection, 6)])
def test_mode_2_finds_the_best_solutions(make, build, size):
    m = to_scip(make(build))
    m.Params.PoolSearchMode, m.Params.PoolSolutions = 2, size
    lines = solve(m)
    maximising = build is eight_items
    truth = item_values() if maximising else m._values
    entries = pool(m, m._x)
    assert m.Status == PMR.OPTIMAL and len(entries) == size and len({p for _, p in entries}) == size
    assert [v for v, _ in entries] == pytest.approx(truth[:size])
    assert any(line.startswith("Pool search: solution %d of %d" % (size, size)) for line in lines)
    # PoolObjBound: no other solution is better than the last one found.
    assert m.PoolObjBound == pytest.approx(truth[size - 1], abs=1e-6)


W = 1e4  # the portfolio's wealth


def portfolio(m, assets=None):
    """Five assets: semi-continuous holdings x in {0} u [0.02 W, 0.6 W] under
    switches z (x <= 0.6 W z, at most four on), sum x = W, min x'Sx / W - mu'x
    (SCIP solves it: semi-continuous ranges apart from 0). With `assets` the
    holdings are continuous, those in it within [0.02 W, 0.6 W], the others 0."""
    rng = np.random.default_rng(0)
    a = rng.normal(size=(5, 5))
    cov = a @ a.T / 5 * 0.04 + np.diag(rng.uniform(0.01, 0.05, 5))
    mu = rng.uniform(0.02, 0.15, 5)
    if assets is None:
        x = m._x = [m.addVar(vtype=PMR.SEMICONT, lb=0.02 * W, ub=0.6 * W) for _ in range(5)]
        z = m._z = [m.addVar(vtype=PMR.BINARY) for _ in range(5)]
        for xi, zi in zip(x, z):
            m.addConstr(xi <= 0.6 * W * zi)
        m.addConstr(pm.quicksum(z) <= 4)
    else:
        x = [m.addVar(lb=0.02 * W, ub=0.6 * W) if i in assets else m.addVar(ub=0) for i in range(5)]
    m.addConstr(pm.quicksum(x) == W)
    m.setObjective(pm.quicksum(cov[i, j] / W * x[i] * x[j] for i in range(5) for j in range(5)) -
                   pm.quicksum(mu[i] * x[i] for i in range(5)))
    return m


def best_per_switches(make):
    """The best objective of each assignment of the switches: the best of
    the continuous portfolios over the sets of assets held that they allow."""
    held = {}
    for size in range(1, 6):
        for assets in itertools.combinations(range(5), size):
            m = make(portfolio, assets=assets)
            m.optimize()
            if m.Status == PMR.OPTIMAL:
                held[assets] = m.ObjVal
    return {z: min((v for s, v in held.items() if all(z[i] for i in s)), default=math.inf)
            for z in itertools.product((0, 1), repeat=5) if sum(z) <= 4}


def test_mode_2_steps_take_time_of_the_order_of_the_solve(make):
    # With MIPGap 0 a step once branched on below a gap that SCIP's cuts on
    # the quadratic objective cannot close, until the time limit. The solve
    # that sets the pace goes through the same callback and log as the
    # search: each of their calls waits on the machine's scheduler (on a
    # loaded machine the search took 9 s of the clock for 1.2 s of work).
    def first_solve_seconds():
        m = make(portfolio)
        m.Params.MIPGap = 0
        began = time.perf_counter()
        solve(m)
        assert m.Status == PMR.OPTIMAL
        return time.perf_counter() - began

    before = first_solve_seconds()
    m = make(portfolio)
    m.Params.MIPGap, m.Params.PoolSearchMode, m.Params.PoolSolutions = 0, 2, 6
    m.Params.TimeLimit = 60 * before
    began = time.perf_counter()
    solve(m)
    took = time.perf_counter() - began
    reference = max(before, first_solve_seconds())
    assert m.Status == PMR.OPTIMAL and took < 25 * reference
    truth = best_per_switches(make)
    entries = pool(m, m._z)
    assert len({p for _, p in entries}) == 6
    assert [v for v, _ in entries] == pytest.approx(sorted(truth.values())[:6], rel=1e-7)
    for value, z in entries:
        assert value == pytest.approx(truth[z], rel=1e-7)


def ill_conditioned_fit(m):
    """min |Ax - b|^2 over three integers in [-50, 50] (m._x), A of condition
    about 30, beside a row in units of 1e6 (SCIP solves it first): SCIP's
    first solve takes a fraction of a second, while its third step of a pool
    search ran for minutes, its bound far below 0 (the least fit there is)."""
    rng = np.random.default_rng(404)
    a, b = rng.normal(0, 1, (5, 3)), rng.normal(0, 3, 5)
    a = a @ np.diag(np.logspace(0, 1.75, 3)) @ rng.normal(0, 1, (3, 3))
    x = m.addMVar(3, lb=-50, ub=50, vtype=PMR.INTEGER)
    m._x, m._a, m._b = x.tolist(), a, b
    m.addConstr(1e6 * x.sum() <= 1e8)
    m.setObjective((a @ x - b) @ (a @ x - b))
    return m


def test_mode_2_a_step_far_past_the_solve_goes_to_the_loop(make, tmp_path):
    # A step that runs past 20 times the solve's time and 5 s more hands the
    # model to the cutting-plane loop, whose pool search finds the rest.
    before = time.perf_counter()
    make(ill_conditioned_fit).optimize()
    before = time.perf_counter() - before
    m = make(ill_conditioned_fit)
    m.Params.PoolSearchMode, m.Params.PoolSolutions = 2, 5
    m.Params.TimeLimit = 60 * before + 30
    lines = solve_logged(m, tmp_path)
    entries = pool(m, m._x)
    assert m.Status == PMR.OPTIMAL and len(entries) == 5
    truth = fits_within(m._a, m._b, entries[-1][0] + 1e-6, -50, 50)[:5]
    assert [v for v, _ in entries] == pytest.approx([v for v, _ in truth], rel=1e-7)
    assert [p for _, p in entries] == [p for _, p in truth]
    assert any(line.startswith("A step of the pool search ran past") and
               line.endswith("solving with the cutting-plane loop") for line in lines)


def test_mode_2_ends_when_no_solution_is_left(make):
    # At most one of four binaries: five solutions in all.
    m = to_scip(make())
    x = [m.addVar(vtype=PMR.BINARY, obj=o) for o in (3, 1, 4, 2)]
    m.addConstr(pm.quicksum(x) <= 1)
    m.ModelSense = PMR.MAXIMIZE
    m.Params.PoolSearchMode, m.Params.PoolSolutions = 2, 10
    solve(m)
    assert [v for v, _ in pool(m, x)] == pytest.approx([4, 3, 2, 1, 0])
    # No other solution exists: nothing bounds one.
    assert m.Status == PMR.OPTIMAL and m.PoolObjBound == -math.inf


@pytest.mark.parametrize("gap, count", [(None, 5), (0.5, 3)])
def test_mode_1_fills_the_pool_within_its_gap(make, gap, count):
    m = to_scip(make())
    x = [m.addVar(vtype=PMR.BINARY, obj=o) for o in (3, 1, 4, 2)]
    m.addConstr(pm.quicksum(x) <= 1)
    m.ModelSense = PMR.MAXIMIZE
    m.Params.PoolSearchMode, m.Params.PoolSolutions = 1, 10
    if gap is not None:
        m.Params.PoolGap = gap
    solve(m)
    entries = pool(m, x)
    assert m.Status == PMR.OPTIMAL and len(entries) == count and len({p for _, p in entries}) == count
    assert sorted(v for v, _ in entries) == pytest.approx([4, 3, 2, 1, 0][:count][::-1])


def test_mode_2_refuses_what_it_refuses_on_highs(make):
    m = to_scip(make())
    m.addVar(vtype=PMR.INTEGER, lb=-pm.PMR.INFINITY, name="k")
    m.Params.PoolSearchMode = 2
    with pytest.raises(pm.PelmoraError) as info:
        m.optimize()
    assert (info.value.errno, info.value.message) == (
        PMR.ERROR_NOT_SUPPORTED, "PoolSearchMode 2 needs finite bounds on general integer variable 'k' "
        "(or its PoolIgnore set to 1)")


def test_no_duals_with_qcpdual(make):
    # min x + y  s.t.  x^2 + y^2 <= 2: SCIP answers, and gives no duals.
    m = to_scip(make())
    x, y = m.addVar(lb=-2), m.addVar(lb=-2)
    c = m.addQConstr(x * x + y * y <= 2)
    row = m.addConstr(x - y <= 1)
    m.setObjective(x + y)
    m.Params.QCPDual = 1
    solve(m)
    assert m.Status == PMR.OPTIMAL and m.ObjVal == pytest.approx(-2.0, abs=1e-5)
    for attr, elements in (("Pi", [row]), ("QCPi", [c])):
        with pytest.raises(pm.PelmoraError) as info:
            m.getAttr(attr, elements)
        assert info.value.errno == PMR.ERROR_DATA_NOT_AVAILABLE
