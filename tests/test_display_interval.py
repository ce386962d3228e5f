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
PROGRESS_LINE = re.compile(r" ([A-Za-z ]) +(\d+) +\d+ +\d+ +[\d.]+% .* ([\d.]+)s")


def quiet_search(m):
    """A 0-1 multi-knapsack (100 items, 30 constraints) whose search finds no
    new solution in its first 2000 nodes, which take a few seconds."""
    r = random.Random(1)
    x = [m.addVar(vtype=PMR.BINARY, obj=r.randrange(10, 100)) for _ in range(100)]
    for _ in range(30):
        w = [r.randrange(5, 60) for _ in range(100)]
        m.addConstr(pm.quicksum(wj * xj for wj, xj in zip(w, x)) <= sum(w) // 2)
    m.ModelSense = PMR.MAXIMIZE
    m.Params.NodeLimit = 2000
    return m


@pytest.mark.parametrize("interval", [5, 1])
def test_progress_lines_follow_the_interval(make, capsys, interval):
    """The lines of the search (past the root) that come for no new solution
    come DisplayInterval seconds after the line before them, whatever the
    machine's load; the node limit ends the search at the same point."""
    m = make(quiet_search, output=1)
    if interval != 5:  # 5 is the default
        m.Params.DisplayInterval = interval
    callbacks = []

    def callback(model, where):
        if where == PMR.Callback.MIP:
            callbacks.append(model.cbGet(PMR.Callback.MIP_NODCNT))

    m.optimize(callback)
    assert (m.Status, m.NodeCount) == (PMR.NODE_LIMIT, 2000)
    lines = [(match.group(1), int(match.group(2)), float(match.group(3)))
             for match in map(PROGRESS_LINE.fullmatch, capsys.readouterr().out.splitlines()) if match]
    assert {nodes for _, nodes, _ in lines} <= set(callbacks)  # a MIP callback with each line
    # The search's lines, the last (at the node limit) left out, with the time since the line before.
    gaps = [b[2] - a[2] for a, b in zip(lines, lines[1:-1]) if b[0] == " " and b[1] > 0]
    assert all(gap >= interval - 0.1 for gap in gaps), lines  # the log's times have one decimal
    if interval == 1:
        assert any(gap < 4.9 for gap in gaps), lines  # closer than the default allows
