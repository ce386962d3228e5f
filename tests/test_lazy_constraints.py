"""Lazy constraints given by the callback at MIPSOL: every solution that a
solve keeps or reports (X, ObjVal, the pool, SolCount) has been shown to the
callback and keeps every lazy constraint given so far, whether the solve runs
to the end or stops at terminate() or SolutionLimit; when none does, none is
kept, and the status is OPTIMAL only for a proved optimum."""
import itertools
import math
import random
import time

import pytest

import rivovivir as pm
from rivovivir import PMR
from pace_helpers import Pace
from solve_helpers import ITEM_CAPACITY, ITEM_VALUES, ITEM_WEIGHTS, eight_items, make  # noqa: F401

CB = PMR.Callback


def activity(a, point):
    return sum(ai * pi for ai, pi in zip(a, point))


def held_back_rows(x, rows, cut="row", stop_at=None):
    """The callback of a binary model whose rows a @ x <= b it holds back: at
    MIPSOL, each row that the point breaks is given as a lazy constraint
    (`cut` "row"), or cuts off the point alone ("point") or, for rows
    without negative terms, a least set of its binaries at 1 that breaks the
    row ("cover": the heaviest first). It calls terminate() at the MIPSOL
    numbered `stop_at`. Returns the callback and the set of points shown."""
    shown = set()

    def callback(model, where):
        if where != CB.MIPSOL:
            return
        point = tuple(round(v) for v in model.cbGetSolution(x))
        shown.add(point)
        for a, b in rows:
            if activity(a, point) <= b:
                continue
            if cut == "point":
                model.cbLazy(pm.quicksum(1 - xj if pj else xj for xj, pj in zip(x, point)) >= 1)
            elif cut == "cover":
                cover = []
                for j in sorted((j for j in range(len(x)) if point[j]), key=lambda j: -a[j]):
                    if sum(a[i] for i in cover) <= b:
                        cover.append(j)
                model.cbLazy(pm.quicksum(x[j] for j in cover) <= len(cover) - 1)
            else:
                model.cbLazy(pm.quicksum(aj * xj for aj, xj in zip(a, x)) <= b)
        if stop_at is not None and len(shown) >= stop_at:
            model.terminate()

    return callback, shown


def binary_model(make, objective, sense, rows, model_rows=(), params=()):
    """Binaries with the objective `objective`; `model_rows` are rows of the
    model itself, given the Lazy attribute 1."""
    m = make()
    m.Params.LazyConstraints = 1
    for name, value in params:
        m.setParam(name, value)
    x = [m.addVar(vtype=PMR.BINARY) for _ in objective]
    m.setObjective(pm.quicksum(c * xj for c, xj in zip(objective, x)), sense)
    for a, b in model_rows:
        m.addConstr(pm.quicksum(aj * xj for aj, xj in zip(a, x)) <= b).Lazy = 1
    return m, x


def pool_points(m, x):
    points = []
    for k in range(m.SolCount):
        m.Params.SolutionNumber = k
        points.append(tuple(round(v) for v in m.getAttr("Xn", x)))
    return points


@pytest.mark.parametrize("params, start, stop_at, status, objective", [
    ((), False, 1, PMR.INTERRUPTED, None),  # terminate() where the lazy constraint comes
    ((("SolutionLimit", 1),), False, None, PMR.SOLUTION_LIMIT, 1.0),
    ((("SolutionLimit", 1),), True, None, PMR.SOLUTION_LIMIT, 1.0),  # a MIP start that it cuts off
])
def test_the_sum_cut_off_with_terminate_or_a_solution_limit(make, params, start, stop_at, status, objective):
    # All three at 1 is the optimum without the lazy constraint x.sum() <= 1.
    m, x = binary_model(make, [1, 1, 1], PMR.MAXIMIZE, [], params=params)
    if start:
        m.setAttr("Start", x, [1.0] * 3)
    callback, shown = held_back_rows(x, [([1, 1, 1], 1)], stop_at=stop_at)
    m.optimize(callback)
    assert m.Status == status
    if objective is None:
        assert m.SolCount == 0
        with pytest.raises(AttributeError):
            m.ObjVal
    else:
        assert m.SolCount == 1 and m.ObjVal == pytest.approx(objective)
        point = tuple(round(v.X) for v in x)
        assert sum(point) <= 1 and point in shown


def test_a_knapsack_whose_capacity_comes_only_as_cover_cuts(make):
    weight = [7, 3, 9, 4, 6, 8, 2, 5, 7, 3]
    value = [4, 2, 7, 3, 5, 6, 1, 4, 5, 2]
    m, x = binary_model(make, value, PMR.MAXIMIZE, [])
    callback, shown = held_back_rows(x, [(weight, 20)], cut="cover")
    m.optimize(callback)
    assert m.Status == PMR.OPTIMAL and m.ObjVal == pytest.approx(16.0)
    points = pool_points(m, x)
    assert points[0] == tuple(round(v.X) for v in x)
    assert all(activity(weight, p) <= 20 and p in shown for p in points)


def test_a_knapsack_whose_capacity_comes_only_as_no_good_rows_solves_again_promptly(make):
    # Every run of HiGHS ends at a point that a no-good row then cuts off
    # (180 rows in all). HiGHS's heuristics that solve sub-MIPs or jump
    # between points took most of each run again: the loop took 35 to 50
    # reference solves here (6.1 to 6.5 s), and takes about 7 (1.1 s).
    weight, value = [7, 3, 9, 4, 6, 8, 2, 5], [4, 2, 7, 3, 5, 6, 1, 4]
    m, x = binary_model(make, value, PMR.MAXIMIZE, [], params=(("Threads", 1),))
    callback, shown = held_back_rows(x, [(weight, 16)], cut="point")
    pace = Pace()
    began = time.perf_counter()
    m.optimize(callback)
    took = time.perf_counter() - began
    assert m.Status == PMR.OPTIMAL and m.ObjVal == pytest.approx(12.0)
    assert activity(weight, [round(v.X) for v in x]) <= 16
    assert took <= 16 * pace.seconds(), (took, pace.seconds())


def random_case(seed):
    r = random.Random(seed)
    n, m = r.randint(3, 6), r.randint(1, 3)
    rows = []
    for _ in range(m):
        a = [r.randint(-3, 6) for _ in range(n)]
        rows.append((a, r.randint(0, sum(max(v, 0) for v in a))))
    objective = [r.randint(-2, 9) for _ in range(n)]
    return objective, r.choice([PMR.MAXIMIZE, PMR.MINIMIZE]), rows


def enumerate_case(objective, sense, rows):
    """The feasible points and their objective values, best first."""
    points = [p for p in itertools.product((0, 1), repeat=len(objective))
              if all(activity(a, p) <= b for a, b in rows)]
    values = sorted((activity(objective, p) for p in points), reverse=sense == PMR.MAXIMIZE)
    return points, values


# (how the rows come, parameters, the callback's terminate, what is checked)
VARIANTS = {
    "rows": ({}, (), None, "optimum"),
    "cuts of the point": ({"cut": "point"}, (), None, "optimum"),
    "cuts of the point, presolve off": ({"cut": "point"}, (("Presolve", 0),), None, "optimum"),
    "first row with the Lazy attribute": ({"model_rows": 1}, (), None, "optimum"),
    "PoolSearchMode 1": ({}, (("PoolSearchMode", 1), ("PoolSolutions", 10)), None, "ten points"),
    "PoolSearchMode 2": ({"cut": "point"}, (("PoolSearchMode", 2), ("PoolSolutions", 3)), None, "best three"),
    "SolutionLimit 1": ({}, (("SolutionLimit", 1),), None, "stopped"),
    "SolutionLimit 2": ({"cut": "point"}, (("SolutionLimit", 2),), None, "stopped"),
    "terminate at the first MIPSOL": ({}, (), 1, "stopped"),
    "terminate at the second MIPSOL": ({"cut": "point"}, (), 2, "stopped"),
}


@pytest.mark.parametrize("variant", VARIANTS)
def test_random_binary_models_against_enumeration(make, variant):
    how, params, stop_at, check = VARIANTS[variant]
    for seed in range(25):
        objective, sense, rows = random_case(seed)
        points, values = enumerate_case(objective, sense, rows)
        given = rows[:how.get("model_rows", 0)]
        m, x = binary_model(make, objective, sense, rows, model_rows=given, params=params)
        callback, shown = held_back_rows(x, rows[len(given):], cut=how.get("cut", "row"), stop_at=stop_at)
        m.optimize(callback)
        case = f"seed {seed}: status {m.Status}, {m.SolCount} solutions, optimum {values[:1]}"
        kept = pool_points(m, x)
        assert all(p in points and p in shown for p in kept), case
        if kept:
            assert kept[0] == tuple(round(v.X) for v in x), case
            assert m.ObjVal == pytest.approx(activity(objective, kept[0])), case
        if check == "stopped":
            # A stop keeps only such points, and OPTIMAL only with the optimum.
            limit = dict(params).get("SolutionLimit")
            assert m.Status in (PMR.OPTIMAL, PMR.INFEASIBLE, PMR.SOLUTION_LIMIT if limit else PMR.INTERRUPTED), case
            if limit:
                assert m.SolCount <= limit, case
            if m.Status == PMR.OPTIMAL:
                assert m.ObjVal == pytest.approx(values[0]), case
            if m.Status == PMR.SOLUTION_LIMIT:
                assert m.SolCount > 0, case
            if m.Status == PMR.INFEASIBLE:
                assert not points, case
            continue
        if not points:
            assert m.Status == PMR.INFEASIBLE and m.SolCount == 0, case
            continue
        assert m.Status == PMR.OPTIMAL and m.ObjVal == pytest.approx(values[0]), case
        if check == "ten points":
            assert len(set(kept)) == min(10, len(points)), case
        elif check == "best three":
            assert [activity(objective, p) for p in kept] == values[:3], case


def noting_mipsols(callback, x):
    """`callback`, and the list of the (point, MIPSOL_SOLCNT) of each MIPSOL
    in order."""
    seen = []

    def noting(model, where):
        if where == CB.MIPSOL:
            seen.append((tuple(round(v) for v in model.cbGetSolution(x)), round(model.cbGet(CB.MIPSOL_SOLCNT))))
        callback(model, where)

    return noting, seen


def check_counted_once(m, x, objective, sense, rows, seen, case=""):
    """The solutions that count (shown at MIPSOL, keeping every row) were each
    shown once, numbered in order, and are the pool with the best of them
    first; ObjBound (PoolObjBound) bounds the optimum from the solution's
    side, and MIPGap measures the two apart. Returns those solutions."""
    points, values = enumerate_case(objective, sense, rows)
    counted = [p for p, _ in seen if p in points]
    case = f"{case} status {m.Status}, SolCount {m.SolCount}, optimum {values[0]}, MIPSOL {seen}"
    assert len(set(counted)) == len(counted), case
    assert [n for p, n in seen if p in points] == list(range(1, len(counted) + 1)), case
    assert sorted(pool_points(m, x)) == sorted(counted), case
    bound, value = m.ObjBound, m.ObjVal
    best = (max if sense == PMR.MAXIMIZE else min)(activity(objective, p) for p in counted)
    assert value == pytest.approx(best), case
    assert sense * (bound - values[0]) <= 1e-6 and sense * (bound - value) <= 1e-6, case
    assert m.PoolObjBound == bound, case
    gap = abs(bound - value) / abs(value) if value else 0.0 if bound == 0 else math.inf
    assert m.MIPGap == pytest.approx(gap), case
    return counted


CONFLICT = ([1, 1, 1, 0, 0, 0, 0, 0], 1)  # x0 + x1 + x2 <= 1
ITEM_ROWS = [(ITEM_WEIGHTS, ITEM_CAPACITY), CONFLICT]


def test_a_knapsack_solved_again_from_a_counted_solution(make):
    # One solution counts, the second breaks the conflict row, and the run
    # solved again starts from the best that counts: HiGHS reports it again,
    # and the limit is reached by the next one that run finds.
    m = make(eight_items)
    m.Params.LazyConstraints = 1
    m.Params.SolutionLimit = 2
    callback, seen = noting_mipsols(held_back_rows(m._x, [CONFLICT])[0], m._x)
    m.optimize(callback)
    assert (m.Status, m.SolCount) == (PMR.SOLUTION_LIMIT, 2)
    counted = check_counted_once(m, m._x, ITEM_VALUES, PMR.MAXIMIZE, ITEM_ROWS, seen)
    assert seen[-1][0] == counted[-1] and len(seen) > len(counted), seen


def test_a_terminate_before_the_run_solved_again_keeps_what_counted(make):
    # terminate() as the log announces the run solved again: that run does
    # not start, and the solutions counted before it stay, with the bound
    # that the first run proved.
    m = make(eight_items, output=1)
    m.Params.LazyConstraints = 1
    lazy = held_back_rows(m._x, [CONFLICT])[0]

    def callback(model, where):
        lazy(model, where)
        if where == CB.MESSAGE and model.cbGet(CB.MSG_STRING).startswith("Solving again"):
            model.terminate()

    callback, seen = noting_mipsols(callback, m._x)
    m.optimize(callback)
    assert m.Status == PMR.INTERRUPTED
    assert check_counted_once(m, m._x, ITEM_VALUES, PMR.MAXIMIZE, ITEM_ROWS, seen)


def knapsack_case(seed):
    """A knapsack of binaries whose capacity is a row of the model, rows that
    let at most one of a few items in (for the callback to give), its values
    maximised or their negatives minimised, and a SolutionLimit."""
    r = random.Random(seed)
    n = r.randint(6, 10)
    weights = [r.randint(10, 50) for _ in range(n)]
    held_back = []
    for _ in range(r.randint(1, 2)):
        items = r.sample(range(n), r.randint(2, 4))
        held_back.append(([int(j in items) for j in range(n)], 1))
    values = [r.randint(10, 60) for _ in range(n)]
    sense = r.choice([PMR.MAXIMIZE, PMR.MINIMIZE])
    objective = values if sense == PMR.MAXIMIZE else [-v for v in values]
    return (weights, sum(weights) // 2), held_back, objective, sense, r.randint(1, 6)


def test_random_knapsacks_at_a_solution_limit_count_each_solution_once(make):
    for seed in range(40):
        (weights, capacity), held_back, objective, sense, limit = knapsack_case(seed)
        m, x = binary_model(make, objective, sense, [], params=(("SolutionLimit", limit),))
        m.addConstr(pm.quicksum(w * xj for w, xj in zip(weights, x)) <= capacity)
        callback, seen = noting_mipsols(held_back_rows(x, held_back)[0], x)
        m.optimize(callback)
        rows = [(weights, capacity)] + held_back
        case = f"seed {seed}, SolutionLimit {limit}:"
        counted = check_counted_once(m, x, objective, sense, rows, seen, case)
        # The solve stops at the limit, or before it with the optimum.
        if m.Status == PMR.SOLUTION_LIMIT:
            assert len(counted) == limit, case
        else:
            optimum = enumerate_case(objective, sense, rows)[1][0]
            assert (m.Status, m.ObjVal) == (PMR.OPTIMAL, pytest.approx(optimum)) and len(counted) < limit, case


@pytest.mark.parametrize("lazy", [True, False])
def test_random_knapsacks_stopped_by_terminate_at_mipsol(make, lazy):
    # HiGHS heeds a stop only at some points of its run: one that it ends
    # after terminate() (at an early heuristic's solution, at the answer
    # shown after the run, in a run solved again) is still interrupted.
    for seed in range(60):
        (weights, capacity), held_back, objective, sense, stop_at = knapsack_case(seed)
        m, x = binary_model(make, objective, sense, [])
        m.Params.LazyConstraints = int(lazy)
        m.addConstr(pm.quicksum(w * xj for w, xj in zip(weights, x)) <= capacity)
        callback, shown = held_back_rows(x, held_back if lazy else [], stop_at=stop_at)
        callback, seen = noting_mipsols(callback, x)
        m.optimize(callback)
        rows = [(weights, capacity)] + (held_back if lazy else [])
        case = f"seed {seed}, terminate at MIPSOL {stop_at}:"
        if len(shown) < stop_at:  # never called: solved to the end
            assert m.Status == PMR.OPTIMAL, case
            continue
        assert m.Status == PMR.INTERRUPTED, case
        if lazy:
            check_counted_once(m, x, objective, sense, rows, seen, case)
            continue
        points, values = enumerate_case(objective, sense, rows)
        assert tuple(round(v.X) for v in x) in points, case
        assert sense * (m.ObjBound - values[0]) <= 1e-6 <= 1e-6 + sense * (m.ObjVal - values[0]), case
