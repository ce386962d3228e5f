"""What the solution pool lists in every PoolSearchMode: each solution once
(points that agree on every integer variable are one solution, however their
values differ in the last digits), every entry a feasible point whose value is
its PoolObjVal, none worse than Cutoff or beyond PoolGap and PoolGapAbs of the
best, best first. Small random models are checked against an enumeration of
every assignment."""
import itertools

import numpy as np
import pytest

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import make  # noqa: F401

INF = float("inf")


class Budget:
    """Projects to fund, each with a spend on every row (10 to 99) and a value
    (10 to 99); a row's limit is half its spend. Maximise the value funded."""

    sense = PMR.MAXIMIZE

    def __init__(self, seed, n, rows):
        rng = np.random.default_rng(seed)
        self.spend = rng.integers(10, 100, size=(rows, n))
        self.value = rng.integers(10, 100, size=n)
        self.limit = self.spend.sum(axis=1) / 2

    def build(self, m, vtype=PMR.BINARY, pool_ignore=0):
        # A semi-continuous project is 0 or in [1, 1], as a binary is.
        x = m.addMVar(len(self.value), lb=1.0 if vtype == PMR.SEMICONT else 0.0, ub=1.0, vtype=vtype)
        m.addConstr(self.spend @ x <= self.limit)
        m.setObjective(self.value @ x, PMR.MAXIMIZE)
        m.update()
        x.PoolIgnore = np.full(len(self.value), pool_ignore)
        return x

    def evaluate(self, p):
        """The objective at assignment p; None when p breaks a row."""
        p = np.array(p)
        return float(self.value @ p) if np.all(self.spend @ p <= self.limit) else None

    def values(self):
        """The objective values of every feasible assignment."""
        n = len(self.value)
        every = (np.arange(2 ** n)[:, None] >> np.arange(n)) & 1
        return every[np.all(every @ self.spend.T <= self.limit, axis=1)] @ self.value


class BinaryQuadratic:
    """Minimise x'Qx + c'x (Q positive semidefinite) over binaries, at least two of them 1."""

    sense = PMR.MINIMIZE

    def __init__(self, seed, n):
        rng = np.random.default_rng(seed)
        a = rng.normal(size=(n, n))
        self.q, self.c = a.T @ a, rng.normal(size=n) * 3

    def build(self, m):
        x = m.addMVar(len(self.c), vtype=PMR.BINARY)
        m.setObjective(x @ self.q @ x + self.c @ x)
        m.addConstr(x.sum() >= 2)
        return x

    def evaluate(self, p):
        p = np.array(p)
        return float(p @ self.q @ p + self.c @ p) if p.sum() >= 2 else None

    def values(self):
        found = (self.evaluate(p) for p in itertools.product((0, 1), repeat=len(self.c)))
        return np.array([v for v in found if v is not None])


def solve(make, program, mode, params, **build):
    m = make()
    x = program.build(m, **build)
    m.Params.PoolSearchMode = mode
    for name, value in params.items():
        m.setParam(name, value)
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    return m, pool_entries(m, x)


def pool_entries(m, x):
    """(PoolObjVal, assignment) of every solution of the pool, in its order."""
    entries = []
    for k in range(m.SolCount):
        m.Params.SolutionNumber = k
        entries.append((m.PoolObjVal, tuple(int(v) for v in np.round(x.Xn))))
    return entries


def check_entries(m, program, entries, params, best):
    """Every entry is a feasible point of its PoolObjVal, each assignment once,
    within Cutoff and the pool's gaps from `best`, best first; the first is the
    answer. Returns the worst objective value the pool may hold."""
    sense = program.sense
    allowed = min(params.get("PoolGapAbs", INF), params.get("PoolGap", INF) * abs(best))
    limit = best + sense * allowed
    if "Cutoff" in params and sense * (params["Cutoff"] - limit) < 0:
        limit = params["Cutoff"]
    values = [v for v, _ in entries]
    assert 1 <= len(entries) <= params.get("PoolSolutions", 10)
    assert len({p for _, p in entries}) == len(entries)
    assert all(program.evaluate(p) == pytest.approx(v, abs=1e-6) for v, p in entries)
    assert all(sense * (v - limit) <= 1e-6 for v in values)
    assert all(sense * (b - a) >= -1e-6 for a, b in zip(values, values[1:]))
    assert values[0] == pytest.approx(m.ObjVal) == pytest.approx(best, abs=1e-6)
    return limit


def cutoff_below(values, k):
    """A cutoff halfway between the k-th and the (k+1)-th best of the values (maximised)."""
    ranked = np.unique(values)[::-1]
    return (ranked[k - 1] + ranked[k]) / 2


# Seeds, sizes and rows; the first four led the search to one solution twice.
BUDGETS = [(2, 16, 3), (0, 18, 1), (1, 18, 2), (9, 18, 3), (4, 14, 2), (7, 16, 1)]


@pytest.mark.parametrize("mode", [0, 1, 2])
@pytest.mark.parametrize("seed, n, rows", BUDGETS)
@pytest.mark.parametrize("cutoff, gaps", [(None, {}), (4, {}), (6, {"PoolGapAbs": 60.0}), (3, {"PoolGap": 0.05})])
def test_random_budgets_against_enumeration(make, mode, seed, n, rows, cutoff, gaps):
    program = Budget(seed, n, rows)
    values = program.values()
    params = dict(gaps)
    if cutoff:
        params["Cutoff"] = cutoff_below(values, cutoff)
    m, entries = solve(make, program, mode, params)
    limit = check_entries(m, program, entries, params, values.max())
    within = np.sort(values[values >= limit - 1e-6])[::-1]
    if mode == 1:
        assert len(entries) == min(10, len(within))
    if mode == 2:
        assert [v for v, _ in entries] == pytest.approx(within[:10])


@pytest.mark.parametrize("seed, n, rows", BUDGETS)
def test_cutoff_holds_for_objectives_that_share_the_highest_priority(make, seed, n, rows):
    program = Budget(seed, n, rows)
    values = program.values()
    params = {"Cutoff": cutoff_below(values, 4)}
    m = make()
    x = program.build(m)
    value = pm.quicksum(float(v) * xj for v, xj in zip(program.value, x.tolist()))
    # Two halves of the value at one priority: their blend is the value.
    m.setObjectiveN(value, 0, priority=1, weight=0.5)
    m.setObjectiveN(value, 1, priority=1, weight=0.5)
    m.Params.Cutoff = params["Cutoff"]
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    check_entries(m, program, pool_entries(m, x), params, values.max())


@pytest.mark.parametrize("mode, size", [(0, 10), (1, 10), (1, 25), (2, 10)])
def test_thirty_project_budget(make, mode, size):
    # Its optimum was listed twice, its values a few ulps apart.
    program = Budget(11, 30, 3)
    params = {"PoolSolutions": size}
    m, entries = solve(make, program, mode, params)
    check_entries(m, program, entries, params, m.ObjVal)
    if mode > 0:
        assert len(entries) == size


@pytest.mark.parametrize("mode", [0, 1, 2])
@pytest.mark.parametrize("seed", [0, 3, 5])
def test_binary_quadratic_models_against_enumeration(make, mode, seed):
    # Solved by cutting planes; seeds 0, 3 and 5 listed a solution twice.
    program = BinaryQuadratic(seed, 8)
    ranked = np.sort(program.values())
    m, entries = solve(make, program, mode, {})
    check_entries(m, program, entries, {}, ranked[0])
    if mode == 2:
        assert [v for v, _ in entries] == pytest.approx(ranked[:10], abs=1e-5)


@pytest.mark.parametrize("mode, values", [(0, [-9]), (1, [-9, -8]), (2, [-9, -8])])
def test_no_mode_keeps_a_solution_worse_than_the_cutoff(make, mode, values):
    # Feasible points: -9, -8, then -7 just beyond the cutoff.
    m = make()
    a, b = m.addVar(1, 2, vtype=PMR.INTEGER), m.addVar(1, 2, vtype=PMR.INTEGER)
    c, d = m.addVar(-1, 0, vtype=PMR.INTEGER), m.addVar(vtype=PMR.BINARY)
    m.addConstr(-a + 3 * b - 3 * c - 3 * d <= 3)
    m.setObjective(-a - 2 * b + 4 * c - d)
    m.Params.Presolve = 0
    m.Params.Cutoff = -7.5
    m.Params.PoolSearchMode = mode
    m.optimize()
    found = []
    for k in range(m.SolCount):
        m.Params.SolutionNumber = k
        found.append(m.PoolObjVal)
    assert (m.Status, found) == (PMR.OPTIMAL, values)


def test_points_apart_in_continuous_variables_alone_are_one_solution(make):
    # The start y = 1, z = 2 and the answer y = 1, z = 0 differ in z alone.
    m = make()
    y = m.addVar(vtype=PMR.BINARY, obj=1.0)
    w = m.addVar(vtype=PMR.BINARY, obj=5.0)
    z = m.addVar(ub=3.0, obj=0.1)
    m.addConstr(y + w >= 1)
    m.addConstr(z <= 3 * y)
    m.update()
    y.Start, w.Start, z.Start = 1, 0, 2.0
    m.optimize()
    found = []
    for k in range(m.SolCount):
        m.Params.SolutionNumber = k
        found.append((m.PoolObjVal, round(y.Xn), round(w.Xn), z.Xn))
    assert found[0] == (1.0, 1, 0, 0.0)
    assert len({(a, b) for _, a, b, _ in found}) == len(found)


@pytest.mark.parametrize("seed, n, rows", [(11, 30, 3), (2, 16, 3), (9, 18, 3)])
def test_without_compared_variables_points_within_tolerance_are_one_solution(make, seed, n, rows):
    # Semi-continuous projects are told apart by their values, as binaries
    # are; binaries whose PoolIgnore is 1 tell nothing apart: every solution is one.
    program = Budget(seed, n, rows)
    _, binaries = solve(make, program, 0, {})
    _, semicontinuous = solve(make, program, 0, {}, vtype=PMR.SEMICONT)
    assert [p for _, p in semicontinuous] == [p for _, p in binaries] and len(set(binaries)) == len(binaries)
    assert [v for v, _ in semicontinuous] == pytest.approx([v for v, _ in binaries])
    m, ignored = solve(make, program, 0, {}, pool_ignore=1)
    assert ignored == [binaries[0]]
