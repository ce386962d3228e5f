"""Small models with known optima for the solving, callback, log and tuning
tests, and the environments they are made on."""
import contextlib
import random
import sys
import threading
import time

import pytest

import rivovivir as pm


def new_env(output):
    e = pm.Env(empty=True)
    e.setParam("OutputFlag", output)
    e.start()
    return e


@pytest.fixture
def make():
    """make(build) gives a new model on a silent environment built by
    build(model); make(build, output=1) one that logs. Disposed after the
    test."""
    made = []

    def factory(build=None, output=0, **args):
        env = new_env(output)
        m = pm.Model(env=env)
        made.append((m, env))
        return build(m, **args) if build else m

    yield factory
    for m, env in made:
        m.dispose()
        env.dispose()


@pytest.fixture
def unraisable(monkeypatch):
    """The reports that reach sys.unraisablehook during the test."""
    reports = []
    monkeypatch.setattr(sys, "unraisablehook", reports.append)
    return reports


def mipsol_values(m, *whats):
    """Solves m and returns, for each MIPSOL callback, the tuple of the values
    that cbGet gives for `whats`."""
    seen = []

    def callback(model, where):
        if where == pm.PMR.Callback.MIPSOL:
            seen.append(tuple(model.cbGet(w) for w in whats))

    m.optimize(callback)
    return seen


def lp(m):
    """max x + 2y  s.t.  x + y <= 4, x + 3y <= 6: x = 3, y = 1, value 5."""
    x, y = m.addVar(name="x"), m.addVar(name="y")
    m.addConstr(x + y <= 4, name="c0")
    m.addConstr(x + 3 * y <= 6, name="c1")
    m.setObjective(x + 2 * y, pm.PMR.MAXIMIZE)
    return m


def knapsack(m):
    """max 5a + 4b + 3c  s.t.  2a + 3b + c <= 5, binary: a = b = 1, value 9.
    Its root relaxation is a = c = 1, b = 2/3, value 32/3."""
    a, b, c = (m.addVar(vtype=pm.PMR.BINARY, name=n) for n in "abc")
    m.addConstr(2 * a + 3 * b + c <= 5, name="weight")
    m.setObjective(5 * a + 4 * b + 3 * c, pm.PMR.MAXIMIZE)
    return m


ITEM_WEIGHTS = (25, 47, 44, 18, 33, 48, 40, 50)
ITEM_VALUES = (38, 44, 58, 13, 43, 51, 52, 52)
ITEM_CAPACITY = 152


def eight_items(m):
    """max ITEM_VALUES . x  s.t.  ITEM_WEIGHTS . x <= ITEM_CAPACITY, x binary
    (m._x): x0 = x2 = x4 = x6 = 1, value 191."""
    m._x = [m.addVar(vtype=pm.PMR.BINARY) for _ in ITEM_WEIGHTS]
    m.addConstr(pm.quicksum(w * x for w, x in zip(ITEM_WEIGHTS, m._x)) <= ITEM_CAPACITY)
    m.setObjective(pm.quicksum(v * x for v, x in zip(ITEM_VALUES, m._x)), pm.PMR.MAXIMIZE)
    return m


def multi_objective(m):
    """max x (first), then max y: x = 4 leaves y = 1."""
    x, y = m.addVar(ub=4, name="x"), m.addVar(ub=4, name="y")
    m.addConstr(x + y <= 5)
    m.ModelSense = pm.PMR.MAXIMIZE
    m.setObjectiveN(x, 0, priority=2)
    m.setObjectiveN(y, 1, priority=1)
    return m


def qp(m):
    """min x^2 + y^2  s.t.  x + y >= 2: x = y = 1, value 2."""
    x, y = m.addVar(name="x"), m.addVar(name="y")
    m.addConstr(x + y >= 2)
    m.setObjective(x * x + y * y)
    return m


def improving_mip(m, n=40, k=5):
    """A 0-1 multi-knapsack whose search finds several improving solutions
    before its optimum, in a fraction of a second."""
    x = [m.addVar(vtype=pm.PMR.BINARY, obj=float((j * 37) % 41 + 10)) for j in range(n)]
    for i in range(k):
        w = [float((i * 17 + j * 23) % 31 + 5) for j in range(n)]
        m.addConstr(pm.quicksum(w[j] * x[j] for j in range(n)) <= sum(w) / 2 - 3 * i)
    m.ModelSense = pm.PMR.MAXIMIZE
    return m


def hard_mip(m, n=60, k=30):
    """A 0-1 multi-knapsack that takes many seconds to prove optimal."""
    x = [m.addVar(vtype=pm.PMR.BINARY, obj=float((j * 37) % 41 + 10)) for j in range(n)]
    for i in range(k):
        w = [float((i * 17 + j * 23) % 31 + 5) for j in range(n)]
        m.addConstr(pm.quicksum(w[j] * x[j] for j in range(n)) <= sum(w) / 2)
    m.ModelSense = pm.PMR.MAXIMIZE
    return m


def long_mip(m, rows=4, seed=1):
    """A market-split instance: 30 binaries whose weighted sums must hit four
    targets. Branch and bound needs far more than a minute to settle it, so
    it runs until it is stopped (or its 300 s time limit)."""
    r = random.Random(seed)
    n = 10 * (rows - 1)
    x = [m.addVar(vtype=pm.PMR.BINARY) for _ in range(n)]
    deviations = []
    for _ in range(rows):
        a = [r.randint(0, 99) for _ in range(n)]
        over, under = m.addVar(), m.addVar()
        m.addConstr(pm.quicksum(a[j] * x[j] for j in range(n)) - over + under == sum(a) // 2)
        deviations += [over, under]
    m.setObjective(pm.quicksum(deviations))
    m.Params.TimeLimit = 300
    return m


def exact_split(m, rows=4, seed=1):
    """long_mip's targets as equality rows: whether the 30 binaries can hit
    them all stays open far beyond a minute, and so does the least total
    violation that feasRelax solves for. Every solve of it, an IIS and a
    tuning run included, lasts until it is stopped or its 300 s limit."""
    r = random.Random(seed)
    n = 10 * (rows - 1)
    x = [m.addVar(vtype=pm.PMR.BINARY) for _ in range(n)]
    for _ in range(rows):
        a = [r.randint(0, 99) for _ in range(n)]
        m.addConstr(pm.quicksum(a[j] * x[j] for j in range(n)) == sum(a) // 2)
    m.Params.TimeLimit = 300
    m.Params.TuneTimeLimit = 300
    return m


@contextlib.contextmanager
def ticking(at_twenty):
    """Runs a thread that ticks every 20 ms while the block runs and calls
    at_twenty() at its twentieth tick; yields the list of tick times (those
    after the block began show that the thread ran meanwhile)."""
    ticks = []
    stop = threading.Event()

    def other():
        while not stop.is_set():
            ticks.append(time.perf_counter())
            if len(ticks) == 20:
                at_twenty()
            time.sleep(0.02)

    t = threading.Thread(target=other)
    t.start()
    try:
        yield ticks
    finally:
        stop.set()
        t.join()


def solved_with_log(m):
    """Optimizes m, returning the lines of its log."""
    lines = []
    m.Params.OutputFlag, m.Params.LogToConsole = 1, 0
    m.optimize(lambda model, where: lines.append(model.cbGet(pm.PMR.Callback.MSG_STRING).rstrip("\n"))
               if where == pm.PMR.Callback.MESSAGE else None)
    return lines
