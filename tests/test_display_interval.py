"""DisplayInterval: the seconds between the MIP log's progress lines, and so
between the MIP callbacks that come with them. Lines for new solutions and
restarts come whenever they happen; in between, a progress line comes once
DisplayInterval seconds have passed since the last one."""
import random
import re

import pytest

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import make  # noqa: F401

# "Src Proc. InQueue | Leaves Expl. | BestBound BestSol Gap | Cuts InLp Confl. | LpIters Time"
PROGRESS_LINE = re.compile(r" [A-Za-z ] +\d+ +\d+ +\d+ +[\d.]+% .* ([\d.]+)s")


def quiet_search(m):
    """A 0-1 multi-knapsack (100 items, 30 constraints) whose search, after
    about half a second at the root, finds nothing new for over four seconds."""
    r = random.Random(1)
    x = [m.addVar(vtype=PMR.BINARY, obj=r.randrange(10, 100)) for _ in range(100)]
    for _ in range(30):
        w = [r.randrange(5, 60) for _ in range(100)]
        m.addConstr(pm.quicksum(wj * xj for wj, xj in zip(w, x)) <= sum(w) // 2)
    m.ModelSense = PMR.MAXIMIZE
    return m


def largest_gap(times):
    return max(b - a for a, b in zip(times, times[1:]))


@pytest.mark.parametrize("interval", [None, 1])
def test_progress_lines_follow_the_interval(make, capsys, interval):
    """Between the root and the time limit the default of 5 seconds shows no
    line, and 1 one every second."""
    m = make(quiet_search, output=1)
    m.Params.TimeLimit = 2 if interval else 3.5
    if interval:
        m.Params.DisplayInterval = interval
    callbacks = []

    def callback(model, where):
        if where == PMR.Callback.MIP:
            callbacks.append(model.cbGet(PMR.Callback.RUNTIME))

    m.optimize(callback)
    lines = [float(match.group(1)) for match in map(PROGRESS_LINE.fullmatch, capsys.readouterr().out.splitlines())
             if match]
    assert len(lines) >= 5 and len(callbacks) >= len(lines)
    if interval:
        # A node's work may delay a line a little; the log's times have one decimal.
        assert largest_gap(callbacks) <= 1.3 and largest_gap(lines) <= 1.35, (str(lines), str(callbacks))
    else:
        assert largest_gap(callbacks) >= 1.5 and largest_gap(lines) >= 1.5, (str(lines), str(callbacks))
