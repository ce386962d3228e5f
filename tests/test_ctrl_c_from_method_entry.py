"""Ctrl-C from the moment a solving method is entered: a SIGINT while the
method brings the model up to date, compiles it and hands it to the solver
is the library's, not the program's handler's, and stops the solve as soon
as it starts; the method returns as after Ctrl-C in the solve itself.
Signals are sent to child interpreters, timed from the model's update,
which the method calls first (through a subclass's override)."""
import pytest

from rivovivir import PMR
from test_former_crashes import run

STOPPED_RELAXATION = "The least penalty of the feasibility relaxation was not found (status 11)"

# The program's handler, which no SIGINT of these tests may reach, and a
# model class whose update (the first step of every solving method) runs
# a hook of the test.
PROGRAM = """
    import os, signal, time
    import numpy as np
    import scipy.sparse as sp

    handled = []

    def handler(signum, frame):
        handled.append(signum)
        raise KeyboardInterrupt("the program's")

    signal.signal(signal.SIGINT, handler)

    on_update = []  # run by the next update, once

    class Hooked(pm.Model):
        def update(self):
            while on_update:
                on_update.pop()()
            super().update()

    env = pm.Env(empty=True)
    env.setParam("OutputFlag", 0)
    env.start()
    """

# Three solves whose steps before the solver runs take a while: a large
# LP, a MIP with many columns and a dense QP whose 2000 x 2000 matrix is
# checked and compiled for about 0.1 s (and solved for more). Each runs far
# longer than the signals below come (a signal that went missing ends it at
# its time limit) and stops soon after one.
MODELS = """
    from solve_helpers import exact_split

    def lp(m, rng):
        at = (np.repeat(np.arange(100000), 5), rng.integers(0, 200000, 500000))
        x = m.addMVar(200000, ub=1)
        m.addConstr(sp.csr_matrix((rng.random(500000) + 0.5, at), shape=(100000, 200000)) @ x <= 2)
        m.setObjective(-rng.random(200000) @ x)
        m.Params.Presolve = 0  # the simplex method, which heeds a stop at once

    def mip(m, rng):
        exact_split(m)
        m.setObjective(rng.random(300000) @ m.addMVar(300000, ub=1))

    def qp(m, rng):
        a = rng.standard_normal((2000, 2000)) / 45
        x = m.addMVar(2000, lb=-10, ub=10)
        m.addConstr(x.sum() == 1)
        m.setObjective(x @ (a.T @ a + np.eye(2000)) @ x + rng.standard_normal(2000) @ x)
    """

# A process of its own sends each SIGINT, so that it comes on time while
# this one keeps the interpreter lock (bringing the model up to date); it
# answers once it is ready and once it has sent each.
AT_UNIFORM_MOMENTS = """
    import random, subprocess, sys
    SENDER = ("import os, signal, sys, time\\n"
              "print(flush=True)\\n"
              "while line := sys.stdin.readline():\\n"
              "    time.sleep(float(line))\\n"
              "    os.kill(os.getppid(), signal.SIGINT)\\n"
              "    print(flush=True)\\n")
    sender = subprocess.Popen([sys.executable, "-c", SENDER], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              text=True)

    def send_after(delay):
        sender.stdin.write(f"{delay}\\n")
        sender.stdin.flush()

    m = Hooked(env=env)
    build = globals()[KIND]
    build(m, np.random.default_rng(1))
    m.Params.TimeLimit = 20
    m.update()
    sender.stdout.readline()  # ready
    moments = random.Random(7)
    outcomes = set()
    for k in range(COUNT):
        delay = (k + moments.random()) * 0.2 / COUNT  # one in each stretch of the first 0.2 s
        on_update.append(lambda: send_after(delay))
        try:
            m.optimize()
            outcome = m.Status
        except KeyboardInterrupt as e:
            outcome = f"KeyboardInterrupt: {e}"
        sender.stdout.readline()  # sent: it came during the call
        outcomes.add(outcome)
        if handled:
            break
    print(sorted(outcomes), handled)
    sender.stdin.close()
    sender.wait()
    try:
        os.kill(os.getpid(), signal.SIGINT)  # the program's handler is back
        time.sleep(1)
    except KeyboardInterrupt:
        print("afterwards:", handled)
    """


# On every moment of the first 0.2 s of the call, the model being brought
# up to date, compiled, handed to HiGHS or solved, a SIGINT ends the
# solve INTERRUPTED; the program's handler sees none of them.
@pytest.mark.parametrize("kind, count", [("lp", 10), ("mip", 12), ("qp", 10)])
def test_a_sigint_early_in_optimize_ends_the_solve_interrupted(tmp_path, kind, count):
    out = run(f"KIND, COUNT = {kind!r}, {count}\n", PROGRAM, MODELS, AT_UNIFORM_MOMENTS, cwd=tmp_path, timeout=120)
    assert out.splitlines() == [f"[{PMR.INTERRUPTED}] []", "afterwards: [2]"]


AT_THE_START = """
    import threading
    from solve_helpers import exact_split

    m = exact_split(Hooked(env=env))  # every solve of it runs until stopped
    m.Params.TimeLimit = 60
    m.Params.TuneTimeLimit = 60
    m.update()
    on_update.append(lambda: os.kill(os.getpid(), signal.SIGINT))
    start = time.perf_counter()
    try:
        {call}
        outcome = "returned"
    except BaseException as e:
        outcome = f"{{type(e).__name__}}: {{e}}"
    elapsed = time.perf_counter() - start
    try:
        work = (m.IterCount, m.NodeCount)
    except AttributeError:  # no solve result (IIS, tuning, relaxation)
        work = None
    print(outcome, m.Status, work, elapsed < 10, handled)
    """


# A SIGINT that comes before the solve has started (here while the method
# brings the model up to date) stops it as soon as it starts: the solver
# never runs, and the method ends as after Ctrl-C in the solve.
SOLVED = f"returned {PMR.INTERRUPTED} (0.0, 0.0)"  # the solver did no work
IIS_STOPPED = "PelmoraError: The IIS computation was interrupted; no IIS is available"
RELAXATION_STOPPED = f"PelmoraError: {STOPPED_RELAXATION}"


@pytest.mark.parametrize("call, outcome", [
    ("m.optimize()", SOLVED),
    ("m.optimize(lambda model, where: None)", SOLVED),
    ("t = threading.Thread(target=m.optimize); t.start(); t.join()", SOLVED),
    ("m.computeIIS()", f"{IIS_STOPPED} {PMR.LOADED} None"),
    ("m.tune()", f"returned {PMR.LOADED} None"),
    ("m.feasRelaxS(0, True, False, True)", f"{RELAXATION_STOPPED} {PMR.LOADED} None"),
    ("m.feasRelax(0, True, None, None, None, m.getConstrs(), [2.0] * 4)", f"{RELAXATION_STOPPED} {PMR.LOADED} None"),
], ids=["optimize", "with-callback", "on-another-thread", "computeIIS", "tune", "feasRelaxS", "feasRelax"])
def test_a_sigint_before_the_solve_started_stops_every_solving_method(tmp_path, call, outcome):
    out = run(PROGRAM, AT_THE_START.format(call=call), cwd=tmp_path, timeout=60)
    assert out.splitlines() == [f"{outcome} True []"]
