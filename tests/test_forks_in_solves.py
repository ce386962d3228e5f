"""A child forked by the Python code of a solve (its callback, a log handler
or a signal handler) never goes back into the solver, whatever thread called
the solve, however deeply it is nested, whatever Threads says and whatever
kind of solve it is (signal handlers: test_signals_during_solves.py): its copy of the solve fails with PelmoraError 10017,
the child runs on with its model usable again, and the parent's solve is
unaffected. Each case runs in a child interpreter, which gives the process
it forks a deadline: a hang is a failure, not a wait."""
import pytest

from test_former_crashes import run

FORK_DURING_A_SOLVE = """
import io, logging, os, random, signal, sys, threading, time
from rivovivir import PMR

KIND, CALLER, THREADS, SITE = {kind!r}, {caller!r}, {threads!r}, {site!r}
FORKED = (PMR.ERROR_OPTIMIZATION_IN_PROGRESS, "The model is being solved in the process this one was forked from")
out = sys.__stdout__


def knapsack(m, seed=1):
    r = random.Random(seed)
    x = [m.addVar(vtype=PMR.BINARY) for _ in range(30)]
    m.addConstr(pm.quicksum(r.randint(5, 30) * v for v in x) <= 100)
    m.setObjective(pm.quicksum(r.randint(5, 30) * v for v in x), PMR.MAXIMIZE)
    return m, x


def lp(m):
    r = random.Random(3)
    x = [m.addVar(ub=10) for _ in range(150)]
    for _ in range(150):
        m.addConstr(pm.quicksum(r.randint(1, 9) * x[j] for j in r.sample(range(150), 20)) <= r.randint(50, 200))
    m.setObjective(pm.quicksum(r.randint(1, 9) * v for v in x), PMR.MAXIMIZE)
    m.Params.Method = int(KIND[2:])
    return m


def infeasible(m):
    r = random.Random(2)
    x = [m.addVar(vtype=PMR.INTEGER, ub=5) for _ in range(20)]
    for _ in range(20):
        m.addConstr(pm.quicksum(r.randint(1, 5) * x[j] for j in r.sample(range(20), 6)) >= 10)
    m.addConstr(pm.quicksum(x) <= 4)
    return m


def multiobjective(m):
    m, x = knapsack(m)
    r = random.Random(5)
    m.setObjectiveN(pm.quicksum(r.randint(1, 9) * v for v in x), 1, priority=1)
    return m


def pool(m):
    m, _ = knapsack(m)
    m.Params.PoolSearchMode, m.Params.PoolSolutions = 2, 5
    return m


# The model of each kind, and where its callback forks.
KINDS = {{
    "mip": (lambda m: knapsack(m)[0], PMR.Callback.MIPSOL), "iis": (infeasible, PMR.Callback.IIS),
    "multiobjective": (multiobjective, PMR.Callback.MIPSOL), "pool": (pool, PMR.Callback.MIPSOL),
    "lp0": (lp, PMR.Callback.SIMPLEX), "lp1": (lp, PMR.Callback.SIMPLEX), "lp2": (lp, PMR.Callback.BARRIER),
    "lp3": (lp, PMR.Callback.SIMPLEX),
}}
build, FORK_AT = KINDS[KIND]


def model(make=build):
    env = pm.Env(empty=True)
    env.setParam("OutputFlag", int(SITE == "log"))
    env.start()
    m = make(pm.Model(env=env))
    m.Params.Threads = THREADS
    return m


def solve(m, callback=None):
    (m.computeIIS if KIND == "iis" else m.optimize)(callback)


def answer(m):
    if KIND == "iis":
        return [c.IISConstr for c in m.getConstrs()]
    return m.Status, round(m.ObjVal, 6), m.SolCount


if SITE == "log":
    sys.stdout = io.StringIO()  # the log lines
expected = model()
solve(expected)
expected = answer(expected)

forked = []


def fork():
    if forked:
        return
    forked.append(os.fork())
    if forked[0] == 0:
        signal.signal(signal.SIGALRM, signal.SIG_DFL)
        signal.alarm(60)  # a child that hangs ends by this signal, and the case fails


def callback(model, where):
    if SITE == "callback" and where == FORK_AT:
        fork()


class ForkingHandler(logging.Handler):
    def emit(self, record):
        fork()


m = model()
if SITE == "log":
    logger = logging.getLogger("rivovivir")
    logger.setLevel(logging.INFO)
    logger.addHandler(ForkingHandler())

nested_failures = []


# An outer model that, at its first callback, solves the next one in line,
# `depth` deep; the last solves innermost().
def nested(depth, innermost):
    if depth == 0:
        return innermost()
    outer = model(lambda o: knapsack(o, seed=7)[0])
    outer.Params.OutputFlag = 0

    called = []

    def outer_callback(model, where):
        if called:
            return
        called.append(where)
        try:
            nested(depth - 1, innermost)
        except pm.PelmoraError as e:
            nested_failures.append((e.errno, str(e)))
    outer.optimize(outer_callback)


def solve_the_case():
    try:
        if CALLER == "nested":
            nested(4, lambda: solve(m, callback))  # five solves deep
        else:
            solve(m, callback)
        return "solved", answer(m)
    except pm.PelmoraError as e:
        return "failed", (e.errno, str(e))


def in_the_child(outcome):
    # The model reads as after a solve that gave no result, can be changed
    # and is solved again.
    status = m.Status
    m.addVar()
    solve(m)
    print("child:", outcome == ("failed", FORKED), nested_failures == [FORKED] * (4 if CALLER == "nested" else 0),
          status == PMR.LOADED, answer(m) == expected, file=out, flush=True)
    os._exit(0)


def solve_and_go_on():
    outcome = solve_the_case()
    if forked[0] == 0:
        in_the_child(outcome)  # on the thread that forked, the only one there
    return outcome


outcome = []
if CALLER == "thread":
    t = threading.Thread(target=lambda: outcome.append(solve_and_go_on()))
    t.start()
    t.join()
else:
    outcome.append(solve_and_go_on())

for _ in range(600):
    pid, status = os.waitpid(forked[0], os.WNOHANG)
    if pid:
        break
    time.sleep(0.1)
else:
    os.kill(forked[0], signal.SIGKILL)
    status = "hung"
print("parent:", outcome[0] == ("solved", expected), nested_failures == [], file=out, flush=True)
print("child ended:", status, file=out, flush=True)
"""

CASES = (
    # The solve called on the main thread.
    [("main", kind, 0, "callback") for kind in ("mip", "lp2", "iis", "multiobjective", "pool")]
    + [("main", "mip", threads, "callback") for threads in (1, 4)]
    # On a Python thread: a MIP, an LP by each method, and the rest.
    + [("thread", "mip", threads, "callback") for threads in (0, 1, 2, 4)]
    + [("thread", f"lp{method}", threads, "callback") for method in (0, 1, 2, 3) for threads in (0, 2)]
    + [("thread", "lp2", 4, "callback")]
    + [("thread", kind, 0, "callback") for kind in ("iis", "multiobjective", "pool")]
    # Nested five deep on the main thread, the innermost forking.
    + [("nested", kind, threads, "callback") for kind, threads in (("mip", 0), ("mip", 1), ("mip", 4), ("lp2", 0))]
    # Forked by a log handler.
    + [(caller, "mip", 0, "log") for caller in ("main", "thread")]
)


@pytest.mark.parametrize("caller, kind, threads, site", CASES, ids=["-".join(map(str, case)) for case in CASES])
def test_a_child_forked_during_a_solve_runs_on_without_it(tmp_path, caller, kind, threads, site):
    out = run(FORK_DURING_A_SOLVE.format(kind=kind, caller=caller, threads=threads, site=site),
              cwd=tmp_path, timeout=150)
    lines = sorted(out.splitlines())
    assert lines == ["child ended: 0", "child: True True True True", "parent: True True"]
