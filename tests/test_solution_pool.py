"""The solution pool: PoolSearchMode 2 finds the best solutions that differ in
their integer variables, mode 1 keeps what the solve found and looks for
more, PoolGap and PoolGapAbs drop solutions too far from the best, and
PoolObjBound bounds the solutions left out. Answers are checked against an
enumeration of every integer point."""
import itertools
import os
import random
import signal
import time

import pytest

import rivovivir as pm
from rivovivir import PMR
from pace_helpers import Pace
from solve_helpers import make, mipsol_values  # noqa: F401


# The pool search ends within this many reference solves (pace_helpers;
# about 0.01 here) past its TimeLimit, or past a stop request, where
# the search per step would never end and a lost request would run to
# TimeLimit.
POOL_LIMIT_WITHIN = 5
POOL_STOP_WITHIN = 5

INF = float("inf")


def pool(m, xs):
    """(PoolObjVal, integer values of xs) of every pool solution, in order."""
    out = []
    for k in range(m.SolCount):
        m.Params.SolutionNumber = k
        out.append((m.PoolObjVal, tuple(round(v.Xn) for v in xs)))
    return out


class IntegerProgram:
    """Integer variables with their bounds, objective and <= rows; built into
    a model and enumerated point by point."""

    def __init__(self, lower, upper, cost, rows, sense, vtype=PMR.INTEGER):
        self.lower, self.upper, self.cost, self.rows, self.sense, self.vtype = lower, upper, cost, rows, sense, vtype

    def build(self, m):
        x = [m.addVar(lb=lo, ub=up, vtype=self.vtype, obj=c) for lo, up, c in zip(self.lower, self.upper, self.cost)]
        for a, rhs in self.rows:
            m.addConstr(pm.quicksum(c * v for c, v in zip(a, x)) <= rhs)
        m.ModelSense = self.sense
        return x

    def points(self):
        """{assignment: objective} of every feasible point."""
        found = {}
        for p in itertools.product(*(range(lo, up + 1) for lo, up in zip(self.lower, self.upper))):
            if all(sum(c * v for c, v in zip(a, p)) <= rhs for a, rhs in self.rows):
                found[p] = sum(c * v for c, v in zip(self.cost, p))
        return found


def random_program(seed, binary):
    r = random.Random(seed)
    n = r.randint(3, 5)
    lower = [0] * n if binary else [r.randint(-2, 1) for _ in range(n)]
    upper = [1] * n if binary else [lo + r.randint(1, 3) for lo in lower]
    cost = [r.randint(-3, 4) for _ in range(n)]  # few values: many ties
    rows = [([r.randint(-3, 4) for _ in range(n)], r.randint(0, 6)) for _ in range(r.randint(1, 2))]
    return IntegerProgram(lower, upper, cost, rows, r.choice([PMR.MINIMIZE, PMR.MAXIMIZE]),
                          PMR.BINARY if binary else PMR.INTEGER)


# The model of the report: 11 feasible points, ties at 5, 6 and 7.
FOUR = IntegerProgram([0] * 4, [1] * 4, [1, 2, 3, 4], [([-1] * 4, -2)], PMR.MINIMIZE, PMR.BINARY)

CASES = [(FOUR, 10, {}), (FOUR, 20, {}), (FOUR, 10, {"PoolGapAbs": 2.0}), (FOUR, 10, {"PoolGap": 0.7}),
         (FOUR, 10, {"PoolGap": 0.0})]
CASES += [(random_program(seed, binary), k, {}) for seed, binary, k in
          [(1, True, 3), (2, True, 5), (3, True, 40), (4, False, 8), (5, False, 12), (6, False, 12), (7, False, 4),
           (10, False, 100), (12, False, 30)]]
CASES += [(random_program(seed, False), 30, {"PoolGapAbs": 2.5}) for seed in (8, 9)]


@pytest.mark.parametrize("program, size, gaps", CASES)
def test_mode_2_finds_the_best_solutions_in_order(make, program, size, gaps):
    m = make()
    x = program.build(m)
    m.Params.PoolSearchMode = 2
    m.Params.PoolSolutions = size
    for name, value in gaps.items():
        m.setParam(name, value)
    m.optimize()
    points, sense = program.points(), program.sense
    ranked = sorted(points.values(), key=lambda v: sense * v)
    if not ranked:
        assert m.Status == PMR.INFEASIBLE
        return
    best = ranked[0]
    allowed = min(gaps.get("PoolGapAbs", INF), gaps.get("PoolGap", INF) * abs(best))
    within = [v for v in ranked if sense * (v - best) <= allowed]
    found = pool(m, x)
    assert m.Status == PMR.OPTIMAL and m.SolCount == len(found) == min(size, len(within))
    assert [v for v, _ in found] == pytest.approx(within[:size])
    assert len({p for _, p in found}) == len(found)  # each assignment once
    assert all(points[p] == pytest.approx(v) for v, p in found)
    m.Params.SolutionNumber = 0
    assert [v.X for v in x] == [v.Xn for v in x] and m.ObjVal == pytest.approx(best)
    # Every solution left out is at or beyond PoolObjBound; once the search has
    # run out of solutions, nothing is left within the pool's limit.
    left_out = [v for p, v in points.items() if p not in {p for _, p in found}]
    assert all(sense * (v - m.PoolObjBound) >= -1e-6 for v in left_out)
    if len(within) < size:
        assert m.PoolObjBound == pytest.approx(best + sense * allowed)
    # What the search added to HiGHS's model never shows.
    assert (m.NumVars, m.NumConstrs) == (len(x), len(program.rows))


def test_semi_integer_values_and_pool_ignore(make):
    m = make()
    a = m.addVar(lb=2, ub=4, vtype=PMR.SEMIINT, obj=1.0)  # 0, 2, 3 or 4
    b = m.addVar(ub=2, vtype=PMR.INTEGER, obj=1.0)
    m.addConstr(a + b >= 1)
    m.Params.PoolSearchMode = 2
    m.Params.PoolSolutions = 20
    m.optimize()
    assert sorted(p for _, p in pool(m, [a, b])) == [(i, j) for i in (0, 2, 3, 4) for j in range(3) if i + j >= 1]
    # Ignored, b no longer tells solutions apart: it is optimised for each a.
    b.PoolIgnore = 1
    m.optimize()
    assert pool(m, [a, b]) == [(1.0, (0, 1)), (2.0, (2, 0)), (3.0, (3, 0)), (4.0, (4, 0))]
    assert m.PoolObjBound == INF


def test_continuous_variables_are_optimised_for_each_assignment(make):
    # z[i] <= 10 y[i], z sums to at least 12, z[0] and z[1] in an SOS1.
    m = make()
    y = m.addVars(3, vtype=PMR.BINARY)
    z = m.addVars(3, ub=10.0)
    m.addConstrs(z[i] <= 10 * y[i] for i in range(3))
    m.addConstr(z.sum() >= 12)
    m.addSOS(PMR.SOS_TYPE1, [z[0], z[1]])
    m.setObjective(pm.quicksum((i + 1) * y[i] + (3 - i) * 0.1 * z[i] for i in range(3)))
    m.Params.PoolSearchMode = 2
    m.optimize()
    found = []
    for k in range(m.SolCount):
        m.Params.SolutionNumber = k
        found.append((m.PoolObjVal, *[round(v.Xn, 6) + 0.0 for v in m.getVars()]))
    assert found == [pytest.approx((5.6, 1, 0, 1, 2, 0, 10)), pytest.approx((6.4, 0, 1, 1, 0, 2, 10)),
                     pytest.approx((7.4, 1, 1, 1, 0, 2, 10))]
    assert m.PoolObjBound == INF


def test_integer_quadratic_program_by_cutting_planes(make):
    m = make()
    x = m.addVars(3, ub=3, vtype=PMR.INTEGER)
    m.setObjective((x[0] - 1.3) * (x[0] - 1.3) + (x[1] - 0.4) * (x[1] - 0.4) + x[2])
    m.addConstr(x.sum() >= 2)
    m.Params.PoolSearchMode = 2
    m.Params.PoolSolutions = 5
    m.optimize()
    values = sorted((a - 1.3) ** 2 + (b - 0.4) ** 2 + c
                    for a, b, c in itertools.product(range(4), repeat=3) if a + b + c >= 2)
    assert [v for v, _ in pool(m, x.values())] == pytest.approx(values[:5], abs=1e-5)
    # Each step proves its answer within MIPGap (1e-4) of the best left.
    assert values[4] * (1 - 1e-4) - 1e-6 <= m.PoolObjBound <= values[5]


def knapsack_with_poor_start(m):
    """max 12 over a, b, c binary with a + b + c <= 1: c = 1 (value 12); the start 0 counts as a solution."""
    x = m.addVars(3, vtype=PMR.BINARY, obj=[5.0, 7.0, 12.0])
    m.addConstr(x.sum() <= 1)
    m.ModelSense = PMR.MAXIMIZE
    m.update()
    for v in x.values():
        v.Start = 0.0
    return m


@pytest.mark.parametrize("mode", [0, 1, 2])
@pytest.mark.parametrize("gaps, values", [
    ({}, {0: [12, 0], 1: [12, 7, 5, 0], 2: [12, 7, 5, 0]}),
    ({"PoolGap": 0.0}, {0: [12], 1: [12], 2: [12]}),
    ({"PoolGapAbs": 7.0}, {0: [12], 1: [12, 7, 5], 2: [12, 7, 5]}),
    ({"PoolGap": 0.5}, {0: [12], 1: [12, 7], 2: [12, 7]}),
])
def test_pool_gaps_drop_solutions_in_every_mode(make, mode, gaps, values):
    m = make(knapsack_with_poor_start)
    m.Params.PoolSearchMode = mode
    for name, value in gaps.items():
        m.setParam(name, value)
    m.optimize()
    assert sorted((v for v, _ in pool(m, m.getVars())), reverse=True) == values[mode]
    if mode < 2:
        assert m.PoolObjBound == m.ObjBound == 12


def test_mode_1_keeps_what_it_found_and_looks_for_more(make):
    m = make()
    x = FOUR.build(m)
    m.Params.PoolSearchMode = 1
    m.Params.PoolSolutions = 6
    m.optimize()
    points = FOUR.points()
    found = pool(m, x)
    assert m.Status == PMR.OPTIMAL and len(found) == 6 and found[0] == (3.0, (1, 1, 0, 0))
    assert all(points[p] == v for v, p in found) and len({p for _, p in found}) == 6
    assert [v for v, _ in found] == sorted(v for v, _ in found)
    assert m.PoolObjBound == m.ObjBound == 3
    m.Params.PoolSolutions = 20  # more than there are
    m.optimize()
    assert sorted(p for _, p in pool(m, x)) == sorted(points)


def knapsack(m, n=30, seed=4):
    r = random.Random(seed)
    w = [r.randint(10, 60) for _ in range(n)]
    x = m.addVars(n, vtype=PMR.BINARY, obj=[wi + r.randint(-5, 15) for wi in w])
    m.addConstr(pm.quicksum(wi * x[j] for j, wi in enumerate(w)) <= sum(w) // 2)
    m.ModelSense = PMR.MAXIMIZE
    return m


def mipsol_counts(m):
    """Solves m and returns (SOLCNT, OBJ, OBJBST, OBJBND) of each MIPSOL."""
    c = PMR.Callback
    return mipsol_values(m, c.MIPSOL_SOLCNT, c.MIPSOL_OBJ, c.MIPSOL_OBJBST, c.MIPSOL_OBJBND)


def test_callbacks_see_one_search(make):
    m = make(knapsack)
    m.Params.PoolSearchMode = 2
    seen = mipsol_counts(m)
    assert m.Status == PMR.OPTIMAL and m.SolCount == 10
    assert [s[0] for s in seen] == list(range(1, len(seen) + 1))
    assert all(s[1] <= s[2] <= s[3] for s in seen)  # maximised: OBJ <= OBJBST <= OBJBND
    # Once found, the best stays what they show, however worse what the search finds next.
    first_best = [s[1] for s in seen].index(m.ObjVal)
    assert all(s[2] == m.ObjVal for s in seen[first_best:]) and len(seen) - first_best >= 10


def test_the_solution_limit_holds_over_the_whole_search(make):
    m = make(knapsack)
    alone, best = len(mipsol_counts(m)), m.ObjVal
    m = make(knapsack)
    m.Params.PoolSearchMode = 2
    m.Params.PoolSolutions = 100
    m.Params.SolutionLimit = alone + 3
    seen = mipsol_counts(m)
    assert (m.Status, len(seen)) == (PMR.SOLUTION_LIMIT, alone + 3)
    assert m.ObjVal == best and 1 < m.SolCount < 100 and m.PoolObjBound == m.ObjBound


def test_the_time_limit_holds_over_the_whole_search(make):
    pace = Pace()
    m = make(knapsack, n=40)
    m.Params.PoolSearchMode = 2
    m.Params.PoolSolutions = 100000
    m.Params.TimeLimit = 0.5
    m.optimize()
    # Per step, it would never end.
    assert m.Status == PMR.TIME_LIMIT and m.SolCount > 1
    assert m.Runtime - m.Params.TimeLimit < POOL_LIMIT_WITHIN * pace.seconds(), (m.Runtime, pace.seconds())
    assert m.PoolObjBound == m.ObjBound


@pytest.mark.usefixtures("ctrl_c_raises")
@pytest.mark.parametrize("how", ["terminate", "ctrl-c"])
def test_a_stop_request_ends_the_search(make, how):
    pace = Pace()
    m = make(knapsack, n=40)
    m.Params.PoolSearchMode = 2
    m.Params.PoolSolutions = 100000
    m.Params.TimeLimit = 60  # should the request be lost
    sent = []

    def callback(model, where):
        if where == PMR.Callback.MIPSOL and model.cbGet(PMR.Callback.MIPSOL_SOLCNT) >= 30 and not sent:
            sent.append(time.perf_counter())  # well into the search: the solve alone finds a few
            if how == "terminate":
                model.terminate()
            else:
                os.kill(os.getpid(), signal.SIGINT)

    m.optimize(callback)
    assert m.Status == PMR.INTERRUPTED and m.SolCount >= 1
    assert time.perf_counter() - sent[0] < POOL_STOP_WITHIN * pace.seconds(), pace.seconds()
    values = [v for v, _ in pool(m, m.getVars())]
    assert values == sorted(values, reverse=True)


@pytest.mark.parametrize("build, text", [
    (lambda m: m.addVar(vtype=PMR.INTEGER, name="n"),
     "PoolSearchMode 2 needs finite bounds on general integer variable 'n' (or its PoolIgnore set to 1)"),
    (lambda m: m.addVar(lb=-PMR.INFINITY, ub=3, vtype=PMR.INTEGER),
     "PoolSearchMode 2 needs finite bounds on general integer variable 'C1' (or its PoolIgnore set to 1)"),
    (lambda m: m.setObjectiveN(m.getVars()[0], 1, priority=2),
     "Optimizing multi-objective models with PoolSearchMode 2 is not supported"),
])
def test_what_mode_2_refuses(make, build, text):
    m = make()
    m.addVar(vtype=PMR.BINARY, obj=1.0)
    m.update()
    build(m)
    m.Params.PoolSearchMode = 2
    with pytest.raises(pm.PelmoraError) as info:
        m.optimize()
    assert (info.value.errno, str(info.value)) == (PMR.ERROR_NOT_SUPPORTED, text)
    m.Params.PoolSearchMode = 1
    m.optimize()
    assert m.Status == PMR.OPTIMAL


@pytest.mark.parametrize("lazy", [False, True])
@pytest.mark.parametrize("limit", [None, 8])
def test_a_solution_that_a_later_run_finds_again_counts_once(make, lazy, limit):
    # Each run of mode 2 searches afresh and comes across solutions that the
    # runs before it found: they are neither shown nor counted again. With
    # `lazy`, the capacity comes from the callback, as a lazy constraint.
    # The runs find ten solutions or more in all.
    m = make(knapsack)
    m.update()
    x = m.getVars()
    capacity = m.getConstrs()[0]
    weights, rhs = [m.getCoeff(capacity, xj) for xj in x], capacity.RHS
    if lazy:
        m.remove(capacity)
        m.Params.LazyConstraints = 1
    m.Params.PoolSearchMode = 2
    m.Params.PoolSolutions = 5
    if limit:
        m.Params.SolutionLimit = limit
    seen = []

    def callback(model, where):
        if where != PMR.Callback.MIPSOL:
            return
        point = tuple(round(v) for v in model.cbGetSolution(x))
        seen.append((point, round(model.cbGet(PMR.Callback.MIPSOL_SOLCNT))))
        if lazy and sum(w * p for w, p in zip(weights, point)) > rhs:
            model.cbLazy(pm.quicksum(w * xj for w, xj in zip(weights, x)) <= rhs)

    m.optimize(callback)
    counted = [(p, n) for p, n in seen if sum(w * v for w, v in zip(weights, p)) <= rhs]
    assert len({p for p, _ in seen}) == len(seen)
    assert [n for _, n in counted] == list(range(1, len(counted) + 1))
    assert m.Status == (PMR.SOLUTION_LIMIT if limit else PMR.OPTIMAL) and m.SolCount == 5
    assert len(counted) == limit if limit else len(counted) > 5


HUGE_INTEGER_RANGE = """
import time
import rivovivir as pm
m = pm.Model()
m.Params.OutputFlag = 0
x0 = m.addVar(lb=-{far}, ub=-{far} / 10, obj=-3, vtype="{vtype}"); x1 = m.addVar(vtype="B", obj=2)
x2 = m.addVar(ub=10, obj=-2, vtype="I"); x3 = m.addVar(lb=2, ub=1e14, obj=-1, vtype="S")
x4 = m.addVar(lb=-2, ub=6, obj=-3, vtype="N")
m.addConstr(x3 - x1 - 2 * x0 - 3 * x4 >= 5); m.addConstr(x3 + 3 * x1 + 3 * x4 + x0 <= 4e5)
m.addConstr(x0 + x1 + x2 + x3 + x4 <= 50); m.addConstr(x0 + x1 + x2 + x3 + x4 >= -1e6)
m.Params.PoolSearchMode, m.Params.PoolSolutions, m.Params.TimeLimit = 2, 4, 2
start = time.monotonic()
try:
    m.optimize()
except pm.PelmoraError as e:
    print(e.errno, e.message)
else:
    values = []
    for k in range(m.SolCount):
        m.Params.SolutionNumber = k
        values.append(m.PoolObjVal)
    print(m.Status, time.monotonic() - start, values)
"""


@pytest.mark.parametrize("far, vtype, answer", [
    # HiGHS's search takes integer bounds as 32-bit integers: with x0's
    # bound of -1e14 one of the search's runs looped without end.
    ("1e14", "N", "10014 Bound -1e+14 of integer variable 'C0' is too large for the solver "
                  "(it takes integer bounds up to 1e+09 in size)"),
    ("1e10", "I", "10014 Bound -1e+10 of integer variable 'C0' is too large for the solver "
                  "(it takes integer bounds up to 1e+09 in size)"),
    ("1e8", "N", "2 [-72.0, -71.0, -70.0, -70.0]"),
])
def test_a_search_with_integer_bounds_beyond_1e9_is_refused(tmp_path, far, vtype, answer):
    # In a child process, so that a hang fails the test.
    import subprocess
    import sys
    child = subprocess.run([sys.executable, "-c", HUGE_INTEGER_RANGE.replace("{far}", far).replace("{vtype}", vtype)],
                           capture_output=True, text=True, timeout=60, cwd=tmp_path)
    assert child.returncode == 0, child.stderr[-3000:]
    words = child.stdout.split()
    if words[0] == "2":  # the best four over x1, x2, x4 with x0 at 0
        assert float(words[1]) < 2 + 1
        del words[1]
    assert " ".join(words) == answer
