"""terminate and Ctrl-C stop a continuous QP within a fraction of a second
of the request: ProxQP runs in slices, each beside the solve, which asks
for a stop and calls POLLING every 10 ms meanwhile. (HiGHS's QP solver
heeds no interrupt: its runs go in slices of 0.2 s for the same reason.)
The QP takes about 3 s; the request comes with its second POLLING
callback, a moment after it, or a moment after the first, within ProxQP's
first slice (its setting out, about a second; it took 2.3 s to heed a stop
there when it was asked between slices only)."""
import threading
import time

import numpy as np
import pytest

import rivovivir as pm
from rivovivir import PMR
from large_qp_helpers import build, far_couplings, sparse_family
from pace_helpers import Pace
from test_former_crashes import run

# A stop is heeded within this many reference solves (pace_helpers): about
# 0.1 (the slice under way, or PIQP's factorisation, is left to end on its
# own), where the step under way took up to 4.5 (ProxQP's slice) or 12
# (PIQP's factorisation) and the QP runs on for 20 more.
HEEDED_WITHIN = 2
SLOW_QP = sparse_family(6000, 11)
# TimeLimit is heeded within this many reference solves past it (up to
# about 3 on a loaded machine).
LIMIT_HEEDED_WITHIN = 4


@pytest.fixture
def slow_qp():
    env = pm.Env(empty=True)
    env.setParam("OutputFlag", 0)
    env.start()
    m = build(pm.Model(env=env), SLOW_QP)
    yield m
    m.dispose()
    env.dispose()


@pytest.mark.parametrize("how, poll", [("callback", 2), ("thread", 2), ("thread", 1)],
                         ids=["callback", "thread", "thread-in-setting-out"])
def test_terminate_stops_a_qp_promptly(slow_qp, how, poll):
    pace = Pace()
    m = slow_qp
    polls, requested = [], []
    second_poll = threading.Event()

    def callback(model, where):
        if where == PMR.Callback.POLLING:
            polls.append(time.perf_counter())
            if len(polls) == poll:
                second_poll.set()
                if how == "callback":
                    requested.append(time.perf_counter())
                    model.terminate()

    def terminate_soon():
        if second_poll.wait(60):
            time.sleep(0.1)
            requested.append(time.perf_counter())
            m.terminate()

    stopper = threading.Thread(target=terminate_soon)
    if how == "thread":
        stopper.start()
    m.optimize(callback)
    ended = time.perf_counter()
    second_poll.set()
    if how == "thread":
        stopper.join()
    assert (m.Status, m.SolCount) == (PMR.INTERRUPTED, 0)
    assert ended - requested[0] < HEEDED_WITHIN * pace.seconds(), (ended - requested[0], pace.seconds())


def test_ctrl_c_stops_a_qp_promptly(tmp_path):
    pace = Pace()
    out = run("""
        import os, signal, time
        from large_qp_helpers import build, far_couplings, sparse_family
        env = pm.Env(empty=True)
        env.setParam("OutputFlag", 0)
        env.start()
        m = build(pm.Model(env=env), sparse_family(6000, 11))
        polls, requested = [], []

        def callback(model, where):
            if where == pm.PMR.Callback.POLLING:
                polls.append(1)
                if len(polls) == 2:
                    requested.append(time.perf_counter())
                    os.kill(os.getpid(), signal.SIGINT)

        try:
            m.optimize(callback)
            outcome = "returned"
        except KeyboardInterrupt:
            outcome = "KeyboardInterrupt"
        print(outcome, m.Status, time.perf_counter() - requested[0])
    """, cwd=tmp_path)
    outcome, status, heeded = out.split()
    assert (outcome, int(status)) == ("returned", PMR.INTERRUPTED)
    assert float(heeded) < HEEDED_WITHIN * pace.seconds(), (heeded, pace.seconds())


@pytest.mark.parametrize("limit", [0.2, 1.0])
def test_time_limit_foresees_a_long_factorisation(limit):
    # PIQP runs first; one factorisation of its KKT system takes seconds
    # here (it cannot be interrupted), so a run that began it would end
    # seconds past the limit. PIQP hands the time left over to the
    # projected steps, whose point, where they reach one, keeps the rows
    # and bounds; within a second they may reach the optimum (in 0.7 s
    # here, where no phase one of the rows goes before them any more).
    pace = Pace()
    env = pm.Env(empty=True)
    env.setParam("OutputFlag", 0)
    env.start()
    d = far_couplings(6000)
    m = build(pm.Model(env=env), d)
    m.Params.TimeLimit = limit
    began = time.perf_counter()
    m.optimize()
    took = time.perf_counter() - began
    assert m.Status in (PMR.TIME_LIMIT, PMR.OPTIMAL)
    assert took - limit < LIMIT_HEEDED_WITHIN * pace.seconds(), (took, pace.seconds())
    if m.SolCount:
        x = np.array(m.getAttr("X", m.getVars()))
        assert np.abs(d["a"] @ x - d["b"]).max() <= 1e-6
        assert (x >= d["lb"]).all() and (x <= d["ub"]).all()
    m.dispose()
    env.dispose()


def test_time_limit_counts_the_time_spent_before_piqp():
    # Q involves a tenth of the columns: the proximal runs go first and hand
    # over after their 2 s of work; PIQP's iterations take about a fifth of
    # a second each (17 to its optimum), and PIQP has what is left of the
    # limit, not the whole of it. A solve without a limit tells when PIQP
    # begins and ends on this machine now; the limit leaves PIQP a sixth of
    # what it took there (with its filled block factorised dense PIQP takes
    # 3.4 s here, not 5.7, and a third let it end OPTIMAL beside three other
    # test processes).
    pace = Pace()
    env = pm.Env(empty=True)
    env.setParam("OutputFlag", 0)
    env.start()
    m = build(pm.Model(env=env), far_couplings(6000, quadratic=600))
    m.Params.OutputFlag, m.Params.LogToConsole = 1, 0  # the log reaches the callback alone
    lines = []

    def timed_solve():
        lines.clear()
        began = time.perf_counter()
        m.optimize(lambda model, where: where == PMR.Callback.MESSAGE and lines.append(
            (model.cbGet(PMR.Callback.MSG_STRING).rstrip("\n"), time.perf_counter() - began)))
        return time.perf_counter() - began

    took = timed_solve()
    assert m.Status == PMR.OPTIMAL
    piqp_began = dict(lines)["Solving the QP with PIQP's sparse back end"]
    piqp_took = took - piqp_began
    m.reset()
    m.Params.TimeLimit = piqp_began + piqp_took / 6
    took = timed_solve()
    logged = [line for line, _ in lines]
    assert "Solving the QP with a proximal term" in logged
    assert "Solving the QP with PIQP's sparse back end" in logged
    # The proximal runs end after one second of work or two (where the LP
    # they start from ends within the first), so PIQP may begin a second
    # earlier than in the first solve and have time enough to end. Where
    # it had less than it took, it ends at the limit without a point.
    piqp_room = m.Params.TimeLimit - [t for line, t in lines if line.startswith("Solving the QP with PIQP")][-1]
    if piqp_room < 0.8 * piqp_took:
        assert (m.Status, m.SolCount) == (PMR.TIME_LIMIT, 0)
    else:
        assert m.Status in (PMR.OPTIMAL, PMR.TIME_LIMIT)
    assert took - m.Params.TimeLimit < LIMIT_HEEDED_WITHIN * pace.seconds(), (took, pace.seconds())
    m.dispose()
    env.dispose()


# PIQP runs first; its setup and each factorisation of its KKT system
# cannot be interrupted, and the first factorisation takes seconds here
# (without a limit it is begun): they run beside the solve, which heeds a
# stop meanwhile. The stop comes a moment after PIQP began.
@pytest.mark.parametrize("how", ["terminate", "ctrl-c"])
def test_a_stop_during_piqp_factorisation_is_heeded(tmp_path, how):
    pace = Pace()
    out = run("""
        import os, signal, threading, time
        from large_qp_helpers import build, far_couplings
        env = pm.Env(empty=True)
        env.setParam("OutputFlag", 0)
        env.start()
        m = build(pm.Model(env=env), far_couplings(6000))
        m.Params.OutputFlag, m.Params.LogToConsole = 1, 0
        began, requested = threading.Event(), []

        def stop_soon():
            began.wait()
            time.sleep(0.3)
            requested.append(time.perf_counter())
            m.terminate() if HOW == "terminate" else os.kill(os.getpid(), signal.SIGINT)

        def callback(model, where):
            if where == pm.PMR.Callback.MESSAGE and model.cbGet(pm.PMR.Callback.MSG_STRING).startswith(
                    "Solving the QP with PIQP"):
                began.set()

        threading.Thread(target=stop_soon).start()
        m.optimize(callback)
        print(m.Status, m.SolCount, time.perf_counter() - requested[0])
    """.replace("HOW", repr(how)), cwd=tmp_path)
    status, count, heeded = out.split()
    assert (int(status), int(count)) == (PMR.INTERRUPTED, 0)
    assert float(heeded) < HEEDED_WITHIN * pace.seconds(), (heeded, pace.seconds())
