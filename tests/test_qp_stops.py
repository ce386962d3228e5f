"""terminate and Ctrl-C stop a continuous QP within a fraction of a second
of the request: ProxQP runs in slices, asking between them, and POLLING
callbacks come meanwhile. (HiGHS's QP solver heeds no interrupt: its runs
go in slices of 0.2 s for the same reason.) The QP takes about 3 s."""
import threading
import time

import pytest

import rivovivir as pm
from rivovivir import PMR
from large_qp_helpers import build, sparse_family
from test_former_crashes import run

# The request comes once the first slice (ProxQP's setting out) is over.
REQUEST_AT, HEEDED_WITHIN = 1.0, 0.6
SLOW_QP = sparse_family(6000, 11)


@pytest.fixture
def slow_qp():
    env = pm.Env(empty=True)
    env.setParam("OutputFlag", 0)
    env.start()
    m = build(pm.Model(env=env), SLOW_QP)
    yield m
    m.dispose()
    env.dispose()


@pytest.mark.parametrize("how", ["callback", "thread"])
def test_terminate_stops_a_qp_promptly(slow_qp, how):
    m = slow_qp
    polls = []

    def callback(model, where):
        if where == PMR.Callback.POLLING:
            polls.append(time.perf_counter())
            if how == "callback" and polls[-1] - start >= REQUEST_AT:
                model.terminate()

    timer = threading.Timer(REQUEST_AT, m.terminate)
    start = time.perf_counter()
    if how == "thread":
        timer.start()
    m.optimize(callback)
    ended = time.perf_counter() - start
    timer.cancel()
    assert (m.Status, m.SolCount) == (PMR.INTERRUPTED, 0)
    assert ended - REQUEST_AT < HEEDED_WITHIN, ended
    assert len(polls) >= 2


def test_ctrl_c_stops_a_qp_promptly(tmp_path):
    out = run(f"""
        import os, signal, threading, time
        from large_qp_helpers import build, sparse_family
        env = pm.Env(empty=True)
        env.setParam("OutputFlag", 0)
        env.start()
        m = build(pm.Model(env=env), sparse_family(6000, 11))
        m.update()
        threading.Timer({REQUEST_AT}, lambda: os.kill(os.getpid(), signal.SIGINT)).start()
        start = time.perf_counter()
        try:
            m.optimize()
            outcome = "returned"
        except KeyboardInterrupt:
            outcome = "KeyboardInterrupt"
        print(outcome, m.Status, time.perf_counter() - start)
    """, cwd=tmp_path)
    outcome, status, ended = out.split()
    assert (outcome, int(status)) == ("returned", PMR.INTERRUPTED)
    assert float(ended) - REQUEST_AT < HEEDED_WITHIN, ended
