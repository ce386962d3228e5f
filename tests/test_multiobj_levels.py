"""A level of several objectives after the first starts from a model that
the earlier level's solution keeps: whatever HiGHS answers there, the solve
keeps the best solution found so far, with an honest status."""
import pytest

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import make  # noqa: F401


def numerically_hard(m):
    """Level 1 reaches 1.7e14; HiGHS answers the second level, which keeps
    it within 0 of that, INFEASIBLE."""
    x0 = m.addVar(vtype=PMR.BINARY)
    x1 = m.addVar(lb=-3, ub=10)
    x2 = m.addVar(lb=-1e14, ub=-1)
    x3 = m.addVar(lb=-1e14, ub=-1e13, vtype=PMR.SEMICONT)
    x4 = m.addVar(lb=-3, ub=4, vtype=PMR.INTEGER)
    m.addConstr(x0 - 2 * x2 + 3 * x3 <= 4e5)
    m.addConstr(x2 <= 9)
    m.ModelSense = PMR.MAXIMIZE
    m.setObjectiveN(2 * x0 + x1 - 3 * x2 + 2 * x3 + x4, 0, priority=2)
    m.setObjectiveN(-x0 - x2 - 2 * x3 + x4, 1, priority=1)
    # The first level's optimum, which the second cannot improve on.
    return [1, 10, -1e14, (4e5 - 2e14 - 1) / 3, 4]


def second_level_without_time(m):
    """A knapsack whose second level gets no time at all."""
    x = [m.addVar(vtype=PMR.INTEGER, ub=3) for _ in range(4)]
    m.addConstr(pm.quicksum((3, 5, 4, 2)[j] * x[j] for j in range(4)) <= 14)
    m.ModelSense = PMR.MAXIMIZE
    m.setObjectiveN(pm.quicksum((4, 6, 5, 2)[j] * x[j] for j in range(4)), 0, priority=2)
    m.setObjectiveN(-x[0], 1, priority=1)
    m.getMultiobjEnv(1).setParam("TimeLimit", 0)
    return None  # the first level's optimum: its value 18 is all that is known


@pytest.mark.parametrize("build, statuses, value", [
    (numerically_hard, (PMR.OPTIMAL, PMR.SUBOPTIMAL), 2 + 10 + 3e14 + 2 * (4e5 - 2e14 - 1) / 3 + 4),
    (second_level_without_time, (PMR.TIME_LIMIT,), 18),
])
def test_a_later_level_that_fails_keeps_the_earlier_solution(make, build, statuses, value):
    m = make()
    x = build(m)
    m.optimize()
    assert m.Status in statuses and m.SolCount >= 1
    assert m.MaxVio <= 1e-6 * 1e14 if x else m.MaxVio <= 1e-6
    m.Params.ObjNumber = 0
    assert m.ObjNVal == pytest.approx(value, rel=1e-9)
    if x:
        assert [v.X for v in m.getVars()] == pytest.approx(x, rel=1e-9)
