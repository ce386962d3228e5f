"""terminate() from a callback at any moment of a solve ends it INTERRUPTED,
also where HiGHS no longer looks for a stop: at the MIP progress line or
the log lines after its search has ended, in a run that a warm start
finishes at once, at a concurrent method's, a cutting-plane loop's or an
interior-point solve's end."""
import random

import pytest

import rivovivir as pm
from rivovivir import PMR

ITEMS = 13


def knapsack(m, vtype, seed=3):
    rng = random.Random(seed)
    weight = [rng.randint(5, 60) for _ in range(ITEMS)]
    value = [rng.randint(5, 60) for _ in range(ITEMS)]
    x = m.addVars(ITEMS, vtype=vtype, ub=1)
    m.addConstr(pm.quicksum(weight[i] * x[i] for i in range(ITEMS)) <= sum(weight) // 2)
    m.setObjective(pm.quicksum(value[i] * x[i] for i in range(ITEMS)), PMR.MAXIMIZE)
    return x


def lp(m):
    knapsack(m, PMR.CONTINUOUS)


def concurrent_lp(m):
    knapsack(m, PMR.CONTINUOUS)
    m.Params.Method = 3


def mip(m):
    knapsack(m, PMR.BINARY)


def two_objectives(m):
    x = knapsack(m, PMR.BINARY)
    m.setObjectiveN(pm.quicksum(x.values()), 1, priority=0)


def quadratic_constraint(m):  # solved by the interior-point solve
    x = knapsack(m, PMR.CONTINUOUS)
    m.addQConstr(pm.quicksum(v * v for v in x.values()) <= 4)


def quadratic_constraint_and_integers(m):  # solved by cutting planes
    x = knapsack(m, PMR.BINARY)
    m.addQConstr(pm.quicksum(v * v for v in x.values()) <= 4)


def stopped_at(build, call, output=1):
    """The status of a second solve of the model (warm from the first) whose
    callback calls terminate() at its call number `call` (none: 0), and the
    number of calls it had (fewer log lines follow a stop)."""
    m = pm.Model()
    m.Params.OutputFlag = output
    build(m)
    m.optimize()
    calls = []

    def callback(model, where):
        calls.append(where)
        if len(calls) == call:
            model.terminate()

    m.optimize(callback)
    status = m.Status
    m.dispose()
    return status, len(calls)


@pytest.mark.parametrize("build", [lp, concurrent_lp, mip, two_objectives, quadratic_constraint,
                                   quadratic_constraint_and_integers])
def test_terminate_at_the_last_calls_of_a_solve_again(build, capsys):
    _, calls = stopped_at(build, 0)
    # The interior-point solve logs a line before and after Ipopt's run, and
    # is polled between its iterations.
    assert calls >= (3 if build is quadratic_constraint else 6)
    for call in range(max(1, calls - 12), calls + 1):
        status, made = stopped_at(build, call)
        # (A run may make fewer periodic calls: then terminate() never came.)
        assert status == PMR.INTERRUPTED or made < call, call
    capsys.readouterr()


@pytest.mark.parametrize("seed", range(4))
def test_terminate_at_each_call_of_a_knapsack_solved_again(seed):
    # Calls MIPNODE, MIPSOL, POLLING, MIP, MIP: the MIP calls come as
    # HiGHS logs the end of its search.
    def build(m):
        knapsack(m, PMR.BINARY, seed)

    _, calls = stopped_at(build, 0, output=0)
    assert calls >= 4
    for call in range(1, calls + 1):
        status, made = stopped_at(build, call, output=0)
        assert status == PMR.INTERRUPTED or made < call, call
