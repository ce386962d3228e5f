"""Model.optimize: LP, MIP and QP solved by the library, the callback map
and the model's _callback around a solve, the interpreter lock released
during the solve, terminate from another thread and Ctrl-C."""
import functools
import os
import signal
import threading
import time

import pytest

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import hard_mip, knapsack, lp, make, qp, ticking, unraisable  # noqa: F401

NOT_CONVEX = ("Quadratic constraint 'ring' is not convex: its Q matrix is not negative semi-definite and it is not "
              "a second-order cone")

INTERRUPTED = 11


def modelmap():
    return vars(pm)["__modelmap"]


@pytest.mark.parametrize("build, objective, x", [
    (lp, 5.0, [3.0, 1.0]),
    (knapsack, 9.0, [1.0, 1.0, 0.0]),
    (qp, 2.0, [1.0, 1.0]),
])
def test_solved_models(make, build, objective, x):
    m = make(build)
    assert m.optimize() is None
    assert m.Status == PMR.OPTIMAL
    assert m.ObjVal == pytest.approx(objective, abs=1e-6)
    assert [v.X for v in m.getVars()] == pytest.approx(x, abs=1e-6)


def test_pending_changes_are_applied_first(make):
    m = make(lp)
    m.update()
    x = m.getVars()[0]
    x.UB = 1.0
    m.addConstr(x >= 1.0)
    m.optimize()
    # x = 1 leaves y = 5/3 on the second row: 1 + 10/3.
    assert m.ObjVal == pytest.approx(1 + 10 / 3) and m.NumConstrs == 3


def test_callback_map_and_wrapper_around_solves(make):
    first, second = make(lp), make(knapsack)
    seen = []

    def callback(model, where):
        seen.append((model, [k for k, v in modelmap().items() if v is model]))

    first.optimize(callback)
    second.optimize(lambda model, where: callback(model, where))
    keys = {m: ks for m, ks in seen}
    # While a model is solved, one key of the map holds it; each has its own.
    assert set(keys) == {first, second} and all(len(ks) == 1 for ks in keys.values())
    assert keys[first] != keys[second]
    # Entries stay, mapped to None, once their solve has ended.
    assert all(modelmap()[ks[0]] is None for ks in keys.values())
    wrapper = first._callback
    assert isinstance(wrapper, pm.CallbackClass) and wrapper._CallbackClass__cbfunc is callback
    assert wrapper._n == 2
    # The next solve without a callback drops the wrapper and installs nothing.
    before = dict(modelmap())
    first.optimize()
    assert first._callback is None and modelmap() == before
    assert first.Status == PMR.OPTIMAL


class Callable:
    def __call__(self, model, where):
        pass

    def method(self, model, where):
        pass


@pytest.mark.parametrize("callback", [
    Callable().method, Callable(), print, functools.partial(lambda m, w, extra: None, extra=1), 3,
])
def test_callback_must_be_a_plain_function(make, callback):
    m = make(lp)
    m.optimize(lambda model, where: None)
    kept = m._callback
    m.addVar()
    with pytest.raises(pm.PelmoraError) as info:
        m.optimize(callback)
    assert (info.value.errno, info.value.message) == (-1, "Callback argument must be a function")
    # Refused after the update, with nothing changed.
    assert m._callback is kept and m.NumVars == 3


@pytest.mark.parametrize("callback", [None, lambda model, where: None, 3])
def test_disposed_model_is_refused_first(make, callback):
    m = make(lp)
    m.dispose()
    with pytest.raises(pm.PelmoraError) as info:
        m.optimize(callback)
    assert (info.value.errno, info.value.message) == (0, "Model has already been freed")


@pytest.mark.parametrize("with_callback", [False, True])
def test_failed_solve_carries_the_library_message(make, with_callback):
    m = make()
    x, y = m.addVar(), m.addVar()
    m.addConstr(x * x + y * y >= 1, name="ring")
    with pytest.raises(pm.PelmoraError) as info:
        m.optimize((lambda model, where: None) if with_callback else None)
    assert info.value.errno == PMR.ERROR_Q_NOT_PSD
    assert info.value.message == NOT_CONVEX
    assert not any(v is m for v in modelmap().values())


def test_callback_that_raises_leaves_the_solve_alone(make, unraisable):
    m = make(knapsack)
    calls = []

    def callback(model, where):
        calls.append(where)
        raise ValueError("boom")

    assert m.optimize(callback) is None
    assert m.Status == PMR.OPTIMAL and m.ObjVal == pytest.approx(9.0)
    assert len(unraisable) == len(calls) > 0
    report = unraisable[0]
    assert report.object == "rivovivir.callbackstub"
    assert report.exc_type is ValueError and str(report.exc_value) == "boom"
    assert report.exc_traceback is not None


# An interruption raised in the callback (by the callback, or by a signal
# handler while it runs) stops the solve and ends its Python code: the
# callback is not called again.
@pytest.mark.parametrize("interruption", [KeyboardInterrupt, SystemExit])
def test_an_interruption_in_the_callback_stops_the_solve(make, unraisable, interruption):
    m = make(hard_mip)
    calls = []

    def callback(model, where):
        calls.append(where)
        if where == PMR.Callback.MIPSOL:
            raise interruption("enough")

    with pytest.raises(interruption, match="^enough$"):
        m.optimize(callback)
    assert m.Status == INTERRUPTED and unraisable == []
    assert calls.index(PMR.Callback.MIPSOL) == len(calls) - 1
    assert m not in modelmap().values()  # taken down before the exception left


@pytest.mark.parametrize("nested", [
    lambda model: model.optimize(),
    lambda model: model.optimize(lambda m, w: None),
    lambda model: model.computeIIS(),
])
def test_a_solve_started_inside_a_callback_is_refused_and_the_callback_goes_on(make, unraisable, nested):
    m = make(knapsack)
    calls, refusals = [], []

    def callback(model, where):
        calls.append(where)
        if len(calls) == 1:
            with pytest.raises(pm.PelmoraError) as info:
                nested(model)
            refusals.append((info.value.errno, info.value.message))

    m.optimize(callback)
    assert refusals == [(PMR.ERROR_OPTIMIZATION_IN_PROGRESS,
                         "The model is being solved; it cannot be changed until the solve ends")]
    # The running solve kept its callback: it was called on, without failures.
    assert len(calls) > 1 and unraisable == []
    assert m.Status == PMR.OPTIMAL and m._callback._CallbackClass__cbfunc is callback


def test_the_lock_is_released_and_terminate_stops_the_solve(make):
    m = make(hard_mip)
    start = time.perf_counter()
    with ticking(m.terminate) as ticks:
        m.optimize()
    # The other thread ran during the solve and stopped it.
    assert sum(1 for tick in ticks if tick > start) >= 20
    assert m.Status == INTERRUPTED and time.perf_counter() - start < 30


BUSY = "Must stop optimization to query results: the model is being solved"


def busy(m):
    try:
        m.NumVars
    except AttributeError as e:
        assert str(e) == BUSY
        return True
    return False


def solve_with_other_thread(m, action, callback=None):
    """Solves m on another thread and, once the solve runs, calls action()
    here. Returns what optimize raised (or None)."""
    raised = []

    def solve():
        try:
            m.optimize(callback)
            raised.append(None)
        except pm.PelmoraError as e:
            raised.append(e)

    t = threading.Thread(target=solve)
    t.start()
    deadline = time.perf_counter() + 30
    while not busy(m) and time.perf_counter() < deadline:
        time.sleep(0.01)
    action()
    t.join(60)
    return raised[0]


def test_attribute_reads_during_a_solve_on_another_thread_say_it_is_busy(make):
    m = make(hard_mip)
    assert solve_with_other_thread(m, lambda: busy(m) and m.terminate()) is None
    assert m.Status == INTERRUPTED


def test_a_terminate_while_the_call_prepares_the_solve_stops_it(make):
    # The model reads as being solved from the start of the call, while the
    # model is still compiled: a terminate made then is not forgotten.
    import numpy as np
    import scipy.sparse as sp

    n = 50000
    rng = np.random.default_rng(1)
    a = sp.csr_matrix((rng.random(8 * n) + 0.1, (np.repeat(np.arange(n), 8), rng.integers(0, n, 8 * n))),
                      shape=(n, n))
    m = make()
    m.addMConstr(a, m.addMVar(n, ub=10), "<", np.full(n, 5.0))
    m.ModelSense = PMR.MAXIMIZE
    m.Params.TimeLimit = 60
    m.update()
    for _ in range(3):
        m.reset()
        start = time.perf_counter()
        solving = threading.Thread(target=m.optimize)
        solving.start()
        while not busy(m):
            pass
        m.terminate()
        solving.join()
        assert m.Status == INTERRUPTED and time.perf_counter() - start < 20


def test_a_refusal_keeps_its_text_when_the_solve_ends_before_it_is_read(make, monkeypatch):
    m = make(hard_mip, n=100, k=30)
    solving = threading.Thread(target=m.optimize)
    solving.start()
    while not busy(m):
        time.sleep(0.01)

    class LateError(pm.PelmoraError):
        def __init__(self, *args):
            m.terminate()
            solving.join()  # the model is free again when the text is read
            super().__init__(*args)

    monkeypatch.setattr(pm, "PelmoraError", LateError)
    try:
        with pytest.raises(LateError) as info:
            m.addVar()
    finally:
        m.terminate()
        solving.join()
    assert (info.value.errno, str(info.value)) == (PMR.ERROR_OPTIMIZATION_IN_PROGRESS, BUSY)


@pytest.mark.parametrize("callback", [None, lambda model, where: None])
def test_dispose_from_another_thread_stops_the_solve(make, callback):
    m = make(hard_mip)
    start = time.perf_counter()
    raised = solve_with_other_thread(m, m.dispose, callback)
    assert (raised.errno, str(raised)) == (0, "Model has already been freed")
    assert time.perf_counter() - start < 30 and m._cmodel is None


def test_terminate_outside_a_solve_and_on_a_disposed_model(make):
    m = make(lp)
    m.terminate()
    m.optimize()  # a request from before the solve is forgotten
    assert m.Status == PMR.OPTIMAL
    m.dispose()
    with pytest.raises(pm.PelmoraError, match="^Model has already been freed$"):
        m.terminate()


@pytest.mark.usefixtures("ctrl_c_raises")
def test_ctrl_c_interrupts_the_solve_and_the_program_goes_on(make):
    m = make(hard_mip)
    sent = []

    def callback(model, where):
        if where == PMR.Callback.MIPSOL and not sent:
            sent.append(where)
            os.kill(os.getpid(), signal.SIGINT)

    start = time.perf_counter()
    m.optimize(callback)
    assert sent and m.Status == INTERRUPTED and time.perf_counter() - start < 30
    # The interpreter's own handler is back afterwards.
    with pytest.raises(KeyboardInterrupt):
        os.kill(os.getpid(), signal.SIGINT)
        time.sleep(5)


INTERRUPTED_IN_A_CHILD = """
    import _thread, signal, threading, time
    from solve_helpers import hard_mip

    def handler(signum, frame):
        raise KeyboardInterrupt("the handler's")

    env = pm.Env(empty=True)
    env.setParam("OutputFlag", {output})
    env.start()
    m = hard_mip(pm.Model(env=env), n=100, k=30)  # far longer than the wait below
    m.Params.TimeLimit = 60
    m.Params.TuneTimeLimit = 60
    {arrange}
    start = time.perf_counter()
    try:
        m.{solve}
    except KeyboardInterrupt as e:
        print(f"KeyboardInterrupt {{e}} {{m.Status}} {{time.perf_counter() - start < 10}}")
    """

LATER = "threading.Timer(0.5, _thread.interrupt_main).start()"
ALARM = "signal.signal(signal.SIGALRM, handler); signal.setitimer(signal.ITIMER_REAL, 0.5)"


# The interpreter's handlers run on its main thread only: a solve there
# sees a pending signal while it runs, stops as for Ctrl-C, and raises the
# handler's exception once it has returned.
@pytest.mark.parametrize("arrange, output, solve, message", [
    (LATER, 0, "optimize()", ""),
    (LATER, 1, "optimize()", ""),  # pending while a log line is printed
    (LATER, 0, "optimize(lambda model, where: None)", ""),  # or in a callback
    ("signal.signal(signal.SIGINT, handler); " + LATER, 0, "optimize()", "the handler's"),
    (ALARM, 0, "optimize()", "the handler's"),
    (ALARM, 1, "optimize()", "the handler's"),
    (ALARM, 0, "tune()", "the handler's"),
], ids=["interrupt_main", "while-logging", "with-callback", "own-sigint-handler", "alarm", "alarm-logging",
        "alarm-tuning"])
def test_a_pending_interrupt_stops_the_solve(tmp_path, arrange, output, solve, message):
    from test_former_crashes import run
    out = run(INTERRUPTED_IN_A_CHILD.format(arrange=arrange, output=output, solve=solve), cwd=tmp_path, timeout=60)
    status = PMR.LOADED if solve == "tune()" else INTERRUPTED  # tuning solves copies only
    assert out.splitlines()[-1] == f"KeyboardInterrupt {message} {status} True"


@pytest.mark.parametrize("build, text", [
    (lambda m, x, y: m.addConstr(1e16 * x + y <= 4),
     "Coefficient 1e+16 of variable 0 in constraint 0 is too large for the solver (it takes less than 1e+15)"),
    (lambda m, x, y: m.setObjective(1e20 * x * x + y),
     "Quadratic objective term of variables 0 and 0 is too large for the solver (its second derivative 2e+20 "
     "is not less than 1e+15)"),
    (lambda m, x, y: setattr(y, "LB", 1e50),
     "Lower bound 1e+50 of variable 1 is beyond the solver's infinity (1e+20)"),
    (lambda m, x, y: m.addConstr(x - y >= 1e30),
     "Right-hand side 1e+30 of constraint 0 is beyond the solver's infinity (1e+20)"),
])
def test_values_beyond_the_solvers_reach_are_named(make, build, text):
    m = make()
    x, y = m.addVar(ub=10, name="x"), m.addVar(ub=1e60, name="y")
    build(m, x, y)
    with pytest.raises(pm.PelmoraError) as info:
        m.optimize()
    assert (info.value.errno, str(info.value)) == (PMR.ERROR_NUMERIC, text)
