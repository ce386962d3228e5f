"""Where the Python code of a solve runs: its callbacks and log lines run on
the thread that called optimize, whether that is the main thread (which also
runs the signal handlers meanwhile) or another one, while the solve runs on
a solving thread, and see what that thread set up around the call."""
import asyncio
import contextvars
import cProfile
import decimal
import logging
import sys
import threading

import numpy as np
import pytest

from solve_helpers import knapsack, make  # noqa: F401

SETTING = contextvars.ContextVar("setting", default="unset")
LOCAL = threading.local()


def tracer(frame, event, arg):
    return None


def what_python_code_sees(model, calls):
    """What a callback or a log handler sees of its thread, read there;
    `calls` holds what it saw before."""
    try:
        loop = asyncio.get_running_loop()
    except RuntimeError:
        loop = None
    counts = vars(LOCAL).setdefault("counts", {})  # calls so far, kept by the thread
    kept = counts.get(id(calls), 0) == len(calls)
    counts[id(calls)] = len(calls) + 1
    return {
        "context variable": SETTING.get(),
        "decimal precision": decimal.getcontext().prec,
        "numpy division": np.geterr()["divide"],
        "thread-local": getattr(LOCAL, "mine", None),
        "thread-local kept across calls": kept,
        "tracer": sys.gettrace(),
        "running loop": loop,
        "handled exception": sys.exc_info()[1],
        "thread": threading.current_thread(),
        "model usable": model.NumVars,
    }


def solve_as_the_caller(m):
    """Solves m (which logs) with a callback, inside an event loop, a
    context, a decimal context, a numpy error state, a tracer, a profiler and
    an except clause of this thread; returns what the callback calls and the
    log records saw, what they should have seen, and the profiler."""
    calls, records = [], []

    def callback(model, where):
        calls.append(what_python_code_sees(model, calls))

    class Recorder(logging.Handler):
        def emit(self, record):
            seen = what_python_code_sees(m, records)
            records.append((record.threadName, seen["thread-local kept across calls"], seen["model usable"]))

    async def in_a_loop():
        SETTING.set("the caller's")
        LOCAL.mine = "the caller's"
        profiler = cProfile.Profile()
        traced_before = sys.gettrace()
        with decimal.localcontext() as context, np.errstate(divide="raise"):
            context.prec = 7
            sys.settrace(tracer)
            profiler.enable()
            try:
                raise LookupError("being handled")
            except LookupError as handled:
                m.optimize(callback)
                expected = {
                    "context variable": "the caller's", "decimal precision": 7, "numpy division": "raise",
                    "thread-local": "the caller's", "thread-local kept across calls": True, "tracer": tracer,
                    "running loop": asyncio.get_running_loop(), "handled exception": handled,
                    "thread": threading.current_thread(), "model usable": 3,
                }
            finally:
                profiler.disable()
                sys.settrace(traced_before)
        return expected, profiler

    logger = logging.getLogger("rivovivir")
    level = logger.level
    handler = Recorder()
    logger.addHandler(handler)
    logger.setLevel(logging.INFO)
    try:
        expected, profiler = asyncio.run(in_a_loop())
    finally:
        logger.removeHandler(handler)
        logger.setLevel(level)
    return calls, records, expected, profiler, callback


@pytest.mark.parametrize("caller", ["main thread", "another thread"])
def test_callbacks_and_log_lines_run_as_part_of_the_callers_thread(make, caller):
    m = make(knapsack, output=1)
    if caller == "main thread":
        seen = solve_as_the_caller(m)
    else:
        result = []
        other = threading.Thread(target=lambda: result.append(solve_as_the_caller(m)))
        other.start()
        other.join()
        seen = result[0]
    calls, records, expected, profiler, callback = seen
    assert calls and all(call == expected for call in calls), (calls[0], expected)
    assert records and set(records) == {(expected["thread"].name, True, 3)}
    assert callback.__code__ in {entry.code for entry in profiler.getstats()}
