"""SolutionLimit: every solution the MIP search finds counts, the search stops
at the limit, and the best of the counted solutions is the one loaded, with a
bound."""
import pytest

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import eight_items, hard_mip, knapsack, make, mipsol_values  # noqa: F401


def queens(m, n=8):
    x = m.addVars(n, n, vtype=PMR.BINARY)
    m.addConstrs(x.sum(i, "*") == 1 for i in range(n))
    m.addConstrs(x.sum("*", j) == 1 for j in range(n))
    for d in range(-n + 2, n - 1):
        m.addConstr(pm.quicksum(x[i, i - d] for i in range(n) if 0 <= i - d < n) <= 1)
    for s in range(1, 2 * n - 2):
        m.addConstr(pm.quicksum(x[i, s - i] for i in range(n) if 0 <= s - i < n) <= 1)
    m.setObjective(x.sum(), PMR.MAXIMIZE)
    m._x = x
    return m


def solve_counting(m):
    """Solves m and returns the objectives of the solutions its MIPSOL callbacks saw."""
    return [obj for obj, in mipsol_values(m, PMR.Callback.MIPSOL_OBJ)]


def test_queens_stop_at_their_first_solution(make):
    m = make(queens)
    m.Params.SolutionLimit = 1
    seen = solve_counting(m)
    assert (m.Status, m.SolCount, len(seen)) == (PMR.SOLUTION_LIMIT, 1, 1)
    board = [[round(m._x[i, j].X) for j in range(8)] for i in range(8)]
    queens_at = [(i, j) for i in range(8) for j in range(8) if board[i][j]]
    assert len(queens_at) == 8
    assert len({i for i, _ in queens_at}) == len({j for _, j in queens_at}) == 8
    assert len({i - j for i, j in queens_at}) == len({i + j for i, j in queens_at}) == 8


@pytest.mark.parametrize("limit", [1, 2, 3])
def test_the_search_keeps_to_the_limit_and_loads_the_best(make, limit):
    m = make(hard_mip, k=20)  # five or more improving solutions before its optimum
    m.Params.SolutionLimit = limit
    seen = solve_counting(m)
    assert (m.Status, m.SolCount, len(seen)) == (PMR.SOLUTION_LIMIT, limit, limit)
    assert m.ObjVal == pytest.approx(max(seen))
    pool = []
    for k in range(limit):
        m.Params.SolutionNumber = k
        pool.append(m.PoolObjVal)
    assert sorted(pool) == pytest.approx(sorted(seen))


def test_a_feasible_start_is_the_first_solution(make):
    # Presolve alone solves this knapsack; the start (value 3) still counts.
    m = make(knapsack)
    m.update()
    for v, start in zip(m.getVars(), (0.0, 0.0, 1.0)):
        v.Start = start
    m.Params.SolutionLimit = 1
    m.optimize()
    assert (m.Status, m.SolCount, m.ObjVal) == (PMR.SOLUTION_LIMIT, 1, 3.0)
    assert [v.X for v in m.getVars()] == [0.0, 0.0, 1.0]


def terminate_at(where_to_stop):
    def callback(model, where):
        if where == where_to_stop:
            model.terminate()

    return callback


@pytest.mark.parametrize("params, callback, status", [
    ((("SolutionLimit", 1),), None, PMR.SOLUTION_LIMIT),
    ((("SolutionLimit", 1), ("LazyConstraints", 1)), lambda model, where: None, PMR.SOLUTION_LIMIT),
    ((), terminate_at(PMR.Callback.MIPSOL), PMR.INTERRUPTED),
    ((), terminate_at(PMR.Callback.MIPNODE), PMR.INTERRUPTED),  # before HiGHS's search runs
])
def test_a_solve_stopped_at_its_start_keeps_it_and_a_bound(make, params, callback, status):
    # HiGHS reports the start before it has a bound of its own, if it runs
    # at all: the bound is what the root relaxation (solved for a callback)
    # proved, else infinite.
    m = make(eight_items)
    m.setAttr("Start", m._x, [0, 0, 1, 0, 0, 0, 0, 0])
    for name, value in params:
        m.setParam(name, value)
    m.optimize(callback)
    assert (m.Status, m.SolCount, m.ObjVal) == (status, 1, 58.0)
    assert m.ObjBound >= 191.0 and m.PoolObjBound == m.ObjBound  # the optimum is 191
    assert m.MIPGap == pytest.approx((m.ObjBound - 58.0) / 58.0)
