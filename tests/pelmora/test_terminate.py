"""Stopping a solve: PMRterminate from another thread, Ctrl-C armed by
PMRsetsignal for the next solve only (inside a signal watch, from the
watch's start), and the host's interrupt check that armed solves ask."""
import ctypes
import os
import signal
import threading
import time

import pytest

from solving import INTERRUPTED, OPTIMAL, make, multi_knapsack  # noqa: F401

MIPSOL = 4
CHECK_TYPE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_int)


def hard(make):
    return multi_knapsack(make(), 60, 30)  # many seconds to prove optimal


def test_terminate_from_another_thread(lib, make):
    m = hard(make)
    timer = threading.Timer(0.3, lambda: lib.PMRterminate(m.m))
    timer.start()
    start = time.perf_counter()
    m.solve()
    timer.join()
    assert m.int("Status") == INTERRUPTED and time.perf_counter() - start < 5.0


def test_terminate_before_the_solve_is_forgotten(lib, make):
    m = multi_knapsack(make(), 30, 5)
    lib.PMRterminate(m.m)
    assert m.solve().int("Status") == OPTIMAL


def interrupt_at_first_incumbent(m):
    sent = []

    def callback(model, cbdata, where):
        if where == MIPSOL and not sent:
            sent.append(1)
            os.kill(os.getpid(), signal.SIGINT)

    return m.set_callback(callback)


@pytest.mark.usefixtures("ctrl_c_raises")
def test_ctrl_c_stops_the_armed_solve_and_the_handler_comes_back(lib, make):
    m = hard(make)
    errors = interrupt_at_first_incumbent(m)
    lib.PMRsetsignal(m.m)
    m.solve()
    assert m.int("Status") == INTERRUPTED and not errors
    # The interpreter's own handler is back: Ctrl-C is a KeyboardInterrupt again.
    try:
        os.kill(os.getpid(), signal.SIGINT)
        time.sleep(1)
    except KeyboardInterrupt:
        pass
    else:
        raise AssertionError("SIGINT did not reach the interpreter")


@pytest.mark.usefixtures("ctrl_c_raises")
def test_ctrl_c_is_armed_for_one_solve_only(lib, make):
    m = multi_knapsack(make(), 30, 5)
    lib.PMRsetsignal(m.m)
    m.solve()
    errors = interrupt_at_first_incumbent(m)
    m.solve()  # not armed: the interpreter sees the signal, the solve goes on
    assert m.int("Status") == OPTIMAL
    assert len(errors) == 1 and isinstance(errors[0], KeyboardInterrupt)


@pytest.mark.usefixtures("ctrl_c_raises")
def test_a_signal_watch_keeps_ctrl_c_from_its_start_to_its_end(lib, make):
    # A SIGINT inside the watch, before the solve was armed, stops it as soon
    # as it starts; SIGINT is the library's until the outermost watch ends.
    m = hard(make)
    lib.PMRbeginsignalwatch()
    lib.PMRbeginsignalwatch()
    try:
        os.kill(os.getpid(), signal.SIGINT)
        time.sleep(0.05)
        lib.PMRsetsignal(m.m)
        start = time.perf_counter()
        m.solve()
        assert m.int("Status") == INTERRUPTED and time.perf_counter() - start < 2.0
        lib.PMRendsignalwatch()
        os.kill(os.getpid(), signal.SIGINT)
        time.sleep(0.05)
    finally:
        lib.PMRendsignalwatch()
    lib.PMRendsignalwatch()  # one end too many changes nothing
    with pytest.raises(KeyboardInterrupt):
        os.kill(os.getpid(), signal.SIGINT)
        time.sleep(1)


def test_the_hosts_check_is_asked_by_armed_solves_on_their_thread(lib, make):
    asked = []

    @CHECK_TYPE
    def check(usrdata, last):
        asked.append((usrdata, threading.get_ident()))
        return len(asked) >= 3

    lib.PMRsetinterruptcheck(check, 7)
    try:
        assert multi_knapsack(make(), 30, 5).solve().int("Status") == OPTIMAL and asked == []  # not armed
        m = hard(make)
        lib.PMRsetsignal(m.m)
        start = time.perf_counter()
        m.solve()
        assert m.int("Status") == INTERRUPTED and time.perf_counter() - start < 5.0
        assert asked[:3] == [(7, threading.get_ident())] * 3
    finally:
        lib.PMRsetinterruptcheck(None, None)


# The last check comes once the answer is known: a stop asked for there
# stops an answer the solve reached by itself, and keeps its point.
@pytest.mark.parametrize("answer, status", [(0, OPTIMAL), (1, INTERRUPTED)])
def test_the_last_check_can_still_stop_a_finished_solve(lib, make, answer, status):
    asked = []

    @CHECK_TYPE
    def check(usrdata, last):
        asked.append(last)
        return answer if last else 0

    lib.PMRsetinterruptcheck(check, None)
    try:
        m = multi_knapsack(make(), 30, 5)
        lib.PMRsetsignal(m.m)
        m.solve()
        assert m.int("Status") == status and asked.count(1) == 1 and asked[-1] == 1
        assert m.int("SolCount") >= 1 and m.dbl("ObjVal") > 0
    finally:
        lib.PMRsetinterruptcheck(None, None)
