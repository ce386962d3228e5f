"""The tuner: PMRtunemodel solves copies of the model under alternative
parameter sets and keeps the best; PMRgettuneresult loads one of them into
the model's parameters."""
import ctypes
import os
import signal
import threading
import time

import pytest

from solving import OPTIMAL, Q_NOT_PSD, knapsack, make, multi_knapsack  # noqa: F401
from conftest import dbls, ints
from test_solve_logs import with_log_callback

INVALID_ARGUMENT = 10003
TUNED = {"Method": int, "Presolve": int, "ScaleFlag": int, "Symmetry": int, "Heuristics": float}


def param(m, name):
    if TUNED.get(name, int) is float:
        v = ctypes.c_double()
        m.ok(m.lib.PMRgetdblparaminfo(m.env(), name.encode(), ctypes.byref(v), None, None, None))
    else:
        v = ctypes.c_int()
        m.ok(m.lib.PMRgetintparaminfo(m.env(), name.encode(), ctypes.byref(v), None, None, None))
    return v.value


def tuned_params(m):
    return {name: param(m, name) for name in TUNED}


def tunable(m, **params):
    """Every set is tried (no target time) and nothing is printed."""
    m.param("TuneTargetTime", 0.0)
    m.param("TuneOutput", 0)
    m.param("TuneTrials", 1)
    for name, value in params.items():
        m.param(name, value)
    return m


def lp(m):
    """max x + 2y  s.t.  x + y <= 4, x + 3y <= 6: x = 3, y = 1, value 5."""
    m.add_vars([1.0, 2.0])
    m.add_constr({0: 1.0, 1: 1.0}, "<", 4.0)
    m.add_constr({0: 1.0, 1: 3.0}, "<", 6.0)
    m.set_attr("ModelSense", -1)
    return m


def test_no_results_before_tuning(make):
    m = knapsack(make())
    assert m.int("TuneResultCount") == 0
    assert m.lib.PMRgettuneresult(m.m, 0) == INVALID_ARGUMENT
    assert m.error() == "Tuning result 0 does not exist (TuneResultCount is 0)"


@pytest.mark.parametrize("build, varied, objective", [
    (knapsack, {"Presolve", "Heuristics", "Symmetry"}, 9.0),
    (lp, {"Method", "Presolve", "ScaleFlag"}, 5.0),
])
def test_each_result_loads_its_own_settings(make, build, varied, objective):
    m = tunable(build(make()), TuneResults=3)
    before = tuned_params(m)
    m.ok(m.lib.PMRtunemodel(m.m))
    assert m.int("TuneResultCount") == 3
    loaded = []
    for i in (2, 0, 1, 2):
        m.ok(m.lib.PMRgettuneresult(m.m, i))
        now = tuned_params(m)
        changed = {k for k in now if now[k] != before[k]}
        assert changed <= varied and len(changed) <= len(varied)
        loaded.append(now)
    # A result loaded after another sets every tuned parameter: no mixture.
    assert loaded[0] == loaded[3] and len({tuple(sorted(r.items())) for r in loaded[:3]}) == 3
    assert m.solve().int("Status") == OPTIMAL and m.dbl("ObjVal") == pytest.approx(objective)


@pytest.mark.parametrize("i", [3, -1, 1 << 30])
def test_result_out_of_range(make, i):
    m = tunable(knapsack(make()), TuneResults=3)
    m.ok(m.lib.PMRtunemodel(m.m))
    assert m.lib.PMRgettuneresult(m.m, i) == INVALID_ARGUMENT
    assert m.error() == f"Tuning result {i} does not exist (TuneResultCount is 3)"


def test_automatic_count_keeps_the_sets_up_to_the_models_own(make):
    m = tunable(knapsack(make()))
    before = tuned_params(m)
    m.ok(m.lib.PMRtunemodel(m.m))
    count = m.int("TuneResultCount")
    assert count >= 1
    # The last result kept is the model's own settings.
    m.ok(m.lib.PMRgettuneresult(m.m, count - 1))
    assert tuned_params(m) == before


def test_fixed_parameters_are_not_tuned(make):
    m = tunable(knapsack(make()), TuneResults=10)
    for name in ("Presolve", "Heuristics", "Symmetry"):
        m.ok(m.lib.PMRfixtuneparam(m.env(), name.encode()))
    before = tuned_params(m)
    m.ok(m.lib.PMRtunemodel(m.m))
    assert m.int("TuneResultCount") == 1
    m.ok(m.lib.PMRgettuneresult(m.m, 0))
    assert tuned_params(m) == before


def test_a_new_tune_replaces_the_results(make):
    m = tunable(knapsack(make()), TuneResults=3)
    m.ok(m.lib.PMRtunemodel(m.m))
    m.param("TuneResults", 1)
    m.ok(m.lib.PMRtunemodel(m.m))
    assert m.int("TuneResultCount") == 1


def test_log_lines_on_the_calling_thread(make):
    m = tunable(knapsack(make(quiet=False)), TuneOutput=2)
    lines = with_log_callback(m)
    m.ok(m.lib.PMRtunemodel(m.m))
    texts = [t for t, _ in lines]
    assert texts[0].startswith("Tuning the model: up to 5 parameter sets, 1 trial each")
    assert texts[1].startswith("  no changes: ")
    assert texts[-1].startswith("Tuning finished: ")
    assert all(t.endswith("\n") for t in texts)
    # Trials are silent below TuneOutput 3.
    assert not any("HiGHS" in t for t in texts)
    assert {thread for _, thread in lines} == {threading.get_ident()}


@pytest.mark.parametrize("params", [{"TuneOutput": 0}, {"OutputFlag": 0, "TuneOutput": 3}])
def test_silent_tuning(make, params):
    m = tunable(knapsack(make(quiet=False)), **params)
    lines = with_log_callback(m)
    m.ok(m.lib.PMRtunemodel(m.m))
    assert lines == []


def test_trial_logs_at_the_highest_output_level(make):
    m = tunable(knapsack(make(quiet=False)), TuneOutput=3, TuneResults=1)
    lines = with_log_callback(m)
    m.ok(m.lib.PMRtunemodel(m.m))
    assert any(t.startswith("MIP has") for t, _ in lines)


def test_time_limit_bounds_the_tuning(make):
    m = tunable(multi_knapsack(make(), 60, 30), TuneTimeLimit=0.5)
    start = time.perf_counter()
    m.ok(m.lib.PMRtunemodel(m.m))
    assert time.perf_counter() - start < 5.0
    assert m.int("TuneResultCount") >= 1


@pytest.mark.usefixtures("ctrl_c_raises")
def test_ctrl_c_ends_the_armed_tuning(make):
    m = tunable(multi_knapsack(make(), 60, 30))
    m.lib.PMRsetsignal(m.m)
    timer = threading.Timer(0.5, lambda: os.kill(os.getpid(), signal.SIGINT))
    timer.start()
    start = time.perf_counter()
    m.ok(m.lib.PMRtunemodel(m.m))
    timer.join()
    # Stopped inside the first solve: nothing was measured to the end.
    assert time.perf_counter() - start < 5.0 and m.int("TuneResultCount") == 0


def test_a_model_that_cannot_be_solved_is_refused(make):
    m = make()
    m.add_vars([1.0, 1.0])
    m.ok(m.lib.PMRaddqconstr(m.m, 0, None, None, 1, ints([0]), ints([1]), dbls([1.0]), b"<", 1.0, None))
    assert m.lib.PMRtunemodel(m.m) == Q_NOT_PSD  # x y <= 1 is not convex
    assert "is not convex" in m.error()
    assert m.int("TuneResultCount") == 0


def test_tuning_leaves_the_model_unsolved(make):
    m = tunable(knapsack(make()))
    m.ok(m.lib.PMRtunemodel(m.m))
    assert m.int("Status") == 1  # LOADED
