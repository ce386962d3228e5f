"""The cutting-plane loop hands a model with integers over to SCIP as soon
as its runs stop paying; where the time runs out as the loop stops short,
the solve ends at the time limit with the loop's best point, and after a
handover ObjBound is the best bound that either way proved.

The model: at most three of seven items, each bought at a fixed cost, their
quantities within a cone whose radius is paid for linearly and by its
square. The cuts at its MIP runs' answers stop moving them short of the
feasibility tolerance, so the loop cannot finish it alone. With eight items
or more such a model goes to SCIP first."""
import itertools
import time

import numpy as np
import pytest

from rivovivir import PMR
from solve_helpers import make  # noqa: F401 (fixture)

CB = PMR.Callback
R = 1e4


def cone_selection(m, seed, items=7, most=3):
    """min f'z - v'x + c t + a t^2 over binaries z (at most `most` of
    `items`), 0 <= x <= R z and |x| <= t <= R; returns the optimum, from a
    closed form per choice of items: at radius t the best x is t v_S / |v_S|."""
    rng = np.random.default_rng(seed)
    f, v = rng.uniform(0.2, 1.2, items) * R, rng.uniform(0.5, 2, items)
    c, a = rng.uniform(0, 0.6), rng.uniform(0.2, 0.6) / R
    z, x = m.addMVar(items, vtype=PMR.BINARY), m.addMVar(items, ub=R)
    t = m.addVar(ub=R)
    m.addConstr(x <= R * z)
    m.addConstr(z.sum() <= most)
    m.addConstr(x @ x <= t * t)
    m.setObjective(f @ z - v @ x + c * t + a * t * t)
    best = 0.0
    for k in range(1, most + 1):
        for chosen in itertools.combinations(range(items), k):
            norm = np.linalg.norm(v[list(chosen)])
            radius = np.clip((norm - c) / (2 * a), 0.0, R)
            best = min(best, f[list(chosen)].sum() - norm * radius + c * radius + a * radius * radius)
    return best


def solve_logged(m, at_line=None):
    """Optimizes m, running at_line(model, line) at each log line; returns the lines."""
    lines = []

    def callback(model, where):
        if where == CB.MESSAGE:
            line = model.cbGet(CB.MSG_STRING)
            lines.append(line)
            if at_line:
                at_line(model, line)

    m.Params.OutputFlag, m.Params.LogToConsole = 1, 0
    m.optimize(callback)
    return lines


@pytest.mark.parametrize("seed", [0, 2, 5])
def test_the_loop_hands_over_once_its_runs_stop_paying(make, seed):
    m = make()
    optimum = cone_selection(m, seed)
    lines = solve_logged(m)
    assert m.Status == PMR.OPTIMAL
    assert abs(m.ObjVal - optimum) <= m.Params.MIPGap * abs(optimum)
    assert any(line.startswith("Solving with SCIP") for line in lines)
    # HiGHS's log shows each MIP run: a run whose answer the cuts do not
    # move is not run again and again (it was ten times).
    assert sum(line.startswith("Solving MIP model") for line in lines) <= 4


# The round limit stops the loop short: after its relaxation's rounds (they
# take 29), or after two MIP runs that proved the optimum to their tolerance,
# and then hands the model over. The time runs out at the log line named.
@pytest.mark.parametrize("rounds, at, handed_over", [
    (31, "Cutting planes stopped before converging: the round limit", False),
    (60, "Solving with SCIP", True),
], ids=["as the loop stops short", "as SCIP begins"])
def test_time_running_out_ends_at_the_limit_with_the_best_bound(make, rounds, at, handed_over):
    m = make()
    optimum = cone_selection(m, 0)
    m.Params.BarIterLimit = rounds
    m.Params.TimeLimit = 2.0
    start = time.perf_counter()

    def at_line(model, line):
        if line.startswith(at):
            time.sleep(max(0.0, m.Params.TimeLimit - (time.perf_counter() - start)) + 0.05)

    lines = solve_logged(m, at_line)
    assert m.Status == PMR.TIME_LIMIT
    assert any(line.startswith("Solving with SCIP") for line in lines) == handed_over
    assert m.ObjBound <= optimum + 1e-6 * abs(optimum)
    if handed_over:  # SCIP, stopped at once, proved less than the loop
        assert m.ObjBound >= optimum - 1e-4 * abs(optimum)
    if m.SolCount:
        assert m.ObjVal >= optimum - 1e-6 * abs(optimum)


# With eight items or more SCIP answers first (the loop's runs would stall
# as above, then hand over): at the optimum, in about SCIP's own time.
@pytest.mark.parametrize("seed", [1, 4])
def test_a_cone_of_many_switched_items_goes_to_scip_first(make, seed):
    m = make()
    optimum = cone_selection(m, seed, items=10, most=4)
    lines = solve_logged(m)
    assert m.Status == PMR.OPTIMAL
    assert abs(m.ObjVal - optimum) <= m.Params.MIPGap * abs(optimum)
    assert "Solving with SCIP: columns switched by binaries within a ball or a cone\n" in lines
    assert not any(line.startswith(("Round ", "Solving MIP model")) for line in lines)
