"""Every solve the module runs (optimize, computeIIS, tune, feasRelax with
minrelax) leaves the interpreter to other threads, stops on terminate, on
Ctrl-C and on a signal handler that raises, and never waits for the
interpreter lock while it computes. Signal handling runs in child
interpreters."""
import subprocess
import sys
import textwrap
import time

import pytest

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import exact_split, knapsack, make, ticking  # noqa: F401
from test_former_crashes import PROLOGUE, run

STOPPED_RELAXATION = "The least penalty of the feasibility relaxation was not found (status 11)"


@pytest.mark.parametrize("call, raised", [
    ("tune()", None),
    ("feasRelaxS(0, True, False, True)", STOPPED_RELAXATION),
    ("feasRelax(0, True, None, None, None, m.getConstrs(), [2.0] * 4)", STOPPED_RELAXATION),
])
def test_other_threads_run_during_the_call_and_terminate_stops_it(make, call, raised):
    m = make(exact_split)
    m.update()
    refused = []

    def query_and_stop():
        try:  # the model is left to the call meanwhile
            refused.append(m.NumVars)
        except AttributeError as e:
            refused.append(str(e))
        m.terminate()

    start = time.perf_counter()
    with ticking(query_and_stop) as ticks:
        if raised:
            with pytest.raises(pm.PelmoraError) as info:
                eval("m." + call)
            assert (info.value.errno, str(info.value)) == (PMR.ERROR_DATA_NOT_AVAILABLE, raised)
        else:
            eval("m." + call)
    assert sum(1 for tick in ticks if tick > start) >= 20 and time.perf_counter() - start < 30
    assert refused == ["Must stop optimization to query results: the model is being solved"]
    # A relaxation that was stopped leaves the model as it was.
    assert (m.NumVars, m.NumConstrs, m.getConstrs()[0].Sense) == (30, 4, "=")


HANDLED_IN_A_CHILD = """
    import os, signal, time
    from solve_helpers import exact_split

    def attempt_with_handler(case):
        env = pm.Env(empty=True)
        env.setParam("OutputFlag", 0)
        env.start()
        m = exact_split(pm.Model(env=env))
        m.Params.TimeLimit = 60
        m.Params.TuneTimeLimit = 60

        def handler(signum, frame):
            if case.startswith("dispose"):
                m.dispose()
            if case == "ctrl-c":
                os.kill(os.getpid(), signal.SIGINT)
            elif case != "dispose":
                raise KeyboardInterrupt("the handler's")

        signal.signal(signal.SIGALRM, handler)
        signal.setitimer(signal.ITIMER_REAL, 0.3)
        start = time.perf_counter()
        try:
            m.{call}
            outcome = "returned"
        except (Exception, KeyboardInterrupt) as e:
            outcome = f"{{type(e).__name__}}: {{e}}"
        print(f"{{case}}: {{outcome}}, {{time.perf_counter() - start < 20}}", flush=True)

    for case in ("raise", "dispose-raise", "dispose", "ctrl-c"):
        attempt_with_handler(case)
    """

RAISED = "KeyboardInterrupt: the handler's, True"
FREED = "PelmoraError: Model has already been freed, True"


# A handler that disposes of the model being solved stops the solve; its
# exception, when it raises one, is the one raised.
@pytest.mark.parametrize("call, after_ctrl_c", [
    ("optimize()", "returned"),
    ("computeIIS()", "PelmoraError: The IIS computation was interrupted; no IIS is available"),
    ("tune()", "returned"),
    ("feasRelaxS(0, True, False, True)", "PelmoraError: " + STOPPED_RELAXATION),
])
def test_signal_handlers_stop_every_solve(tmp_path, call, after_ctrl_c):
    out = run(HANDLED_IN_A_CHILD.format(call=call), cwd=tmp_path, timeout=120)
    assert out.splitlines() == [f"raise: {RAISED}", f"dispose-raise: {RAISED}", f"dispose: {FREED}",
                                f"ctrl-c: {after_ctrl_c}, True"]


DISPOSITION_SET_DURING_A_SOLVE = """
    import os, signal, time
    from solve_helpers import exact_split

    m = exact_split(pm.Model())
    m.Params.OutputFlag = 0
    m.Params.TimeLimit = 1
    signal.signal(signal.SIGALRM, lambda signum, frame: signal.signal(signal.SIGINT, signal.{disposition}))
    signal.setitimer(signal.ITIMER_REAL, 0.3)
    m.optimize()
    print("solved", m.Status, flush=True)
    os.kill(os.getpid(), signal.SIGINT)
    time.sleep(0.5)
    print("still running", flush=True)
    """


@pytest.mark.parametrize("disposition, returncode, lines", [
    ("SIG_IGN", 0, ["solved 9", "still running"]),
    ("SIG_DFL", -2, ["solved 9"]),
])
def test_a_sigint_disposition_set_during_a_solve_stands_after_it(tmp_path, disposition, returncode, lines):
    script = PROLOGUE + textwrap.dedent(DISPOSITION_SET_DURING_A_SOLVE.format(disposition=disposition))
    child = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60, cwd=tmp_path)
    assert (child.returncode, child.stdout.splitlines(), child.stderr) == (returncode, lines, "")


def test_a_thread_that_keeps_the_lock_does_not_hold_up_a_solve_on_the_main_thread(tmp_path):
    out = run("""
        import ctypes, threading, time
        from solve_helpers import exact_split

        m = exact_split(pm.Model())
        m.Params.OutputFlag = 0
        m.Params.TimeLimit = 1
        keeps_the_lock = ctypes.PyDLL(None).sleep  # a foreign call that does not release it
        other = threading.Thread(target=lambda: (time.sleep(0.3), keeps_the_lock(3)))
        other.start()
        m.optimize()
        other.join()
        print(m.Status, m.Runtime < 2.0)
        """, cwd=tmp_path, timeout=60)
    assert out.splitlines()[-1] == "9 True"


FORKED_DURING_A_SOLVE = """
    import ctypes, os, signal
    from solve_helpers import exact_split

    m = exact_split(pm.Model())
    m.Params.OutputFlag = 0
    m.Params.TimeLimit = 1
    m.Params.Threads = {threads}
    forked = []

    def fork():
        if forked:
            return
        pid = os.fork()
        if pid == 0:
            signal.signal(signal.SIGALRM, signal.SIG_DFL)
            signal.alarm(20)  # a child that hangs ends, and the test fails
        forked.append(pid)

    def handler(signum, frame):
        # Keeping the lock a while parks the solving thread in its next
        # callback, so that it holds no allocator lock when the process
        # forks (a sanitizer's allocator does not take them around fork).
        ctypes.PyDLL(None).usleep(200000)
        fork()

    def solve():
        try:
            m.optimize({callback})
            print("parent solved", m.Status, flush=True)
        except pm.PelmoraError as e:
            print("child:", e.errno, e, flush=True)
            os._exit(0)

    {arrange}
    {run}
    print("child ended", os.waitpid(forked[0], 0)[1], flush=True)
    """

ON_ANOTHER_THREAD = "import threading; t = threading.Thread(target=solve); t.start(); t.join()"


# The child has only the thread that forked, which never solves: its copy
# of the solve, which lacks the solving thread and the solver's own threads,
# fails there at once.
@pytest.mark.parametrize("threads", [1, 0])
@pytest.mark.parametrize("arrange, callback, run_it", [
    ("signal.signal(signal.SIGALRM, handler); signal.setitimer(signal.ITIMER_REAL, 0.3)", "lambda model, where: None",
     "solve()"),
    ("", "lambda model, where: fork()", "solve()"),
    ("", "lambda model, where: fork()", ON_ANOTHER_THREAD),
], ids=["in-a-handler", "in-a-callback", "in-a-callback-on-another-thread"])
def test_a_child_forked_during_a_solve_does_not_wait_for_it(tmp_path, arrange, callback, run_it, threads):
    out = run(FORKED_DURING_A_SOLVE.format(arrange=arrange, callback=callback, run=run_it, threads=threads),
              cwd=tmp_path, timeout=60)
    lines = out.splitlines()
    assert sorted(lines[:2]) == ["child: 10017 The model is being solved in the process this one was forked from",
                                 "parent solved 9"]
    assert lines[2:] == ["child ended 0"]


def test_a_failed_solve_names_its_own_failure_after_an_earlier_one(make):
    # The solve runs on a thread of its own: its text, not this thread's
    # last failure on the same model, is the one raised.
    m = make()
    x, y = m.addVar(ub=10), m.addVar(ub=1e60)
    m.addConstr(x - y >= 1e30)
    with pytest.raises(AttributeError, match="^Unable to retrieve attribute 'ObjVal'$"):
        m.ObjVal
    with pytest.raises(pm.PelmoraError) as info:
        m.optimize()
    assert (info.value.errno, str(info.value), info.value.args[1]) == (
        PMR.ERROR_NUMERIC, "Right-hand side 1e+30 of constraint 0 is beyond the solver's infinity (1e+20)", m)


DURING_A_CALLBACK = """
    import _thread, os, signal, threading, time
    from solve_helpers import exact_split

    def raise_interrupt(signum, frame):
        raise KeyboardInterrupt("the handler's")

    def raise_exit(signum, frame):
        raise SystemExit("the handler's")

    env = pm.Env(empty=True)
    env.setParam("OutputFlag", 0)
    env.start()
    m, inner = exact_split(pm.Model(env=env)), exact_split(pm.Model(env=env))
    m.Params.TimeLimit, inner.Params.TimeLimit = 30, 8

    def sleeps(model, where):
        time.sleep(1.5)

    def solves_another(model, where):  # as a decomposition solves its subproblem
        if inner.Status == pm.PMR.LOADED:
            inner.optimize()

    {stop}
    start = time.perf_counter()
    try:
        m.optimize({callback})
    except BaseException as e:
        print(type(e).__name__, e, m.Status, inner.Status, time.perf_counter() - start < 2.5)
    """

ALARM_RAISES = "signal.signal(signal.SIGALRM, raise_interrupt); signal.setitimer(signal.ITIMER_REAL, 0.3)"
TERM_EXITS = ("signal.signal(signal.SIGTERM, raise_exit); "
              "threading.Timer(0.3, signal.pthread_kill, (threading.main_thread().ident, signal.SIGTERM)).start()")
INTERRUPT_MAIN = "threading.Timer(0.3, _thread.interrupt_main).start()"


# A handler's exception stops a solve whose callback runs (a signal cuts a
# sleep short; _thread.interrupt_main waits for it, as it does in plain
# Python), and a solve inside the callback too; the callback is not called
# again.
@pytest.mark.parametrize("stop, raised", [
    (ALARM_RAISES, "KeyboardInterrupt the handler's"),
    (TERM_EXITS, "SystemExit the handler's"),
    (INTERRUPT_MAIN, "KeyboardInterrupt "),
], ids=["alarm", "sigterm", "interrupt_main"])
@pytest.mark.parametrize("callback, inner_status", [("sleeps", PMR.LOADED), ("solves_another", 11)])
def test_a_handler_that_raises_stops_a_solve_inside_its_callback(tmp_path, stop, raised, callback, inner_status):
    out = run(DURING_A_CALLBACK.format(stop=stop, callback=callback), cwd=tmp_path, timeout=60)
    assert out.splitlines() == [f"{raised} 11 {inner_status} True"]


SIGINT_KEPT_FROM_THE_SOLVE = """
    import os, signal, threading
    from solve_helpers import exact_split, knapsack

    env = pm.Env(empty=True)
    env.setParam("OutputFlag", 0)
    env.start()
    knapsack(pm.Model(env=env)).optimize()  # a solving thread exists from here on
    m = exact_split(pm.Model(env=env))
    m.Params.TimeLimit = 1
    {arrange}
    threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT)).start()
    m.optimize()
    signal.signal(signal.SIGINT, signal.SIG_IGN)  # drops a SIGINT still pending
    print(m.Status)
    """


# SIGINT ignored by the process (a job started in the background), or
# blocked by the caller's thread, leaves the solve alone: it runs to its
# time limit.
@pytest.mark.parametrize("arrange", [
    "signal.signal(signal.SIGINT, signal.SIG_IGN)",
    "signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGINT])",
], ids=["ignored", "blocked"])
def test_a_sigint_the_program_does_not_take_leaves_the_solve_alone(tmp_path, arrange):
    out = run(SIGINT_KEPT_FROM_THE_SOLVE.format(arrange=arrange), cwd=tmp_path, timeout=60)
    assert out.splitlines() == [str(PMR.TIME_LIMIT)]


def test_solves_started_by_handlers_share_a_few_solving_threads(tmp_path):
    # Each handler solves a model and has the next signal come during that
    # solve, twelve deep: once they have ended, a few solving threads stay
    # (the others end as they find no next solve).
    out = run("""
        import os, signal, time
        from solve_helpers import exact_split

        env = pm.Env(empty=True)
        env.setParam("OutputFlag", 0)
        env.start()
        m = exact_split(pm.Model(env=env))
        m.Params.TimeLimit = 0.5
        nested = []

        def handler(signum, frame):
            nested.append(signum)
            if len(nested) < 12:
                signal.setitimer(signal.ITIMER_REAL, 0.02)
            other = exact_split(pm.Model(env=env))
            other.Params.TimeLimit = 0.3
            other.optimize()
            nested.append(other.Status)

        tasks = lambda: len(os.listdir("/proc/self/task"))
        before = tasks()
        signal.signal(signal.SIGALRM, handler)
        signal.setitimer(signal.ITIMER_REAL, 0.02)
        m.optimize()
        settled = time.monotonic() + 10
        while tasks() - before > 4 and time.monotonic() < settled:
            time.sleep(0.01)
        print(nested.count(signal.SIGALRM), nested.count(pm.PMR.TIME_LIMIT), tasks() - before)
        """, cwd=tmp_path, timeout=60)
    handled, solved, threads = map(int, out.split())
    assert (handled, solved) == (12, 12) and threads <= 4


def test_solves_one_after_another_each_run_with_their_own_thread_count(make):
    # They share a kept solving thread, so the solver's threads of one solve
    # must not stand in the way of the next one's count.
    m = make(knapsack)
    for threads in (0, 3, 1, 3, 0):
        m.Params.Threads = threads
        m.reset()
        m.optimize()
        assert (m.Status, m.ObjVal) == (PMR.OPTIMAL, 9)


SIGNAL_LATENCY = """
    import os, signal, statistics, time
    from rivovivir import PMR
    from solve_helpers import exact_split

    env = pm.Env(empty=True)
    env.setParam("OutputFlag", 0)
    env.start()
    m = exact_split(pm.Model(env=env))
    m.update()
    handled = []


    def handler(signum, frame):
        handled.append(time.perf_counter())
        raise KeyboardInterrupt


    def alarm(delay):
        armed.append(time.perf_counter() + delay)
        signal.setitimer(signal.ITIMER_REAL, delay)


    # At the third POLLING call, when the next call back is 0.05 s away.
    def callback(model, where):
        if where == PMR.Callback.POLLING:
            polls.append(where)
            if len(polls) == 3:
                alarm(DELAY)


    # The machine's own delay before a handler runs, as loaded now: the same
    # alarm while the main thread looks for it as the solve's wait does,
    # giving the processor up between looks (on a loaded machine it gets it
    # back only after the others' turns).
    def waking_delay():
        global armed, handled
        armed, handled = [], []
        try:
            alarm(DELAY)
            while True:
                os.sched_yield()
        except KeyboardInterrupt:
            pass
        return handled[0] - armed[0]


    signal.signal(signal.SIGALRM, handler)
    beyond = []
    for _ in range(5):
        waking = waking_delay()
        armed, polls, handled = [], [], []
        try:
            if SITE == "start":
                alarm(DELAY)
                m.optimize()
            else:
                m.optimize(callback)
        except KeyboardInterrupt:
            pass
        beyond.append(handled[0] - armed[0] - waking)
    print(statistics.median(beyond) < 0.015, [round(1000 * t, 2) for t in beyond])
    """


# The waiting main thread looks for the solving thread's news a while
# without sleeping, at the start of the solve and after each call back: a
# signal that comes meanwhile has its handler run within milliseconds, not
# at the next tick 0.05 s later (the median of five delays, each beyond the
# delay of a handler run just before from a wait that looks the same way:
# a loaded machine delays both alike).
@pytest.mark.parametrize("site, delay", [("start", 0.0003), ("start", 0.0007), ("callback", 0.00005)],
                         ids=["0.3ms-into-the-solve", "0.7ms-into-the-solve", "0.05ms-after-a-callback"])
def test_a_signal_early_in_a_wait_has_its_handler_run_at_once(tmp_path, site, delay):
    out = run(f"SITE, DELAY = {site!r}, {delay}\n", SIGNAL_LATENCY, cwd=tmp_path, timeout=60)
    assert out.split()[0] == "True", out


HANDLER_DURING_SHORT_SOLVES = """
    import _thread, signal, threading, time
    import numpy as np
    import scipy.sparse as sp
    from large_qp_helpers import build, sparse_family
    from solve_helpers import hard_mip
    from test_scip_limits import unit_commitment

    def lp(m):
        rng = np.random.default_rng(1)
        x = m.addMVar(4000, ub=1)
        at = (np.repeat(np.arange(2000), 5), rng.integers(0, 4000, 10000))
        m.addConstr(sp.csr_matrix((rng.random(10000) + 0.5, at), shape=(2000, 4000)) @ x <= 2)
        m.setObjective(-rng.random(4000) @ x)

    def mip(m):
        hard_mip(m, n=40, k=10)

    def qp(m):
        build(m, sparse_family(2500, 1))

    def scip(m):
        unit_commitment(m, units=8, periods=12)
        m.Params.MIPGap = 0

    env = pm.Env(empty=True)
    env.setParam("OutputFlag", 0)
    env.start()
    m = pm.Model(env=env)
    {kind}(m)
    m.update()
    start = time.perf_counter()
    m.optimize()
    took = time.perf_counter() - start
    assert m.Status == pm.PMR.OPTIMAL

    when = []

    def handler(signum, frame):
        try:
            m.Status
            when.append("after the solve")
        except AttributeError:  # the model is being solved
            when.append("during the solve")
        raise KeyboardInterrupt

    signal.signal(signal.SIGINT, handler)
    for share in (0.1, 0.2, 0.3, 0.4, 0.5) * 3:
        m.reset()
        timer = threading.Timer(share * took, _thread.interrupt_main)
        timer.start()
        try:
            m.optimize()
            timer.join()
            time.sleep(0.2)
        except KeyboardInterrupt:
            pass
        print(when[-1], m.Status, flush=True)
    """


# A handler's exception during a solve of a fraction of a second ends it
# INTERRUPTED, as Ctrl-C does; a handler that runs once the solve has
# returned leaves its answer.
@pytest.mark.parametrize("kind", ["lp", "mip", "qp", "scip"])
def test_a_handler_that_raises_during_a_short_solve_interrupts_it(tmp_path, kind):
    out = run(HANDLER_DURING_SHORT_SOLVES.format(kind=kind), cwd=tmp_path, timeout=120)
    outcomes = [line.rsplit(" ", 1) for line in out.splitlines()]
    assert any(when == "during the solve" for when, _ in outcomes), outcomes
    assert all(int(status) == PMR.INTERRUPTED for when, status in outcomes if when == "during the solve"), outcomes
