"""Text forms (repr and str) of models, handles and errors never raise: not
while the model is solved (from another thread, from a signal handler), not
on a half-made or altered object. What cannot be read shows as the reason."""
import os
import signal
import threading

import pytest

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import knapsack, make  # noqa: F401  (fixture)

BUSY = "Must stop optimization to query results: the model is being solved"


def elements(m):
    """The model's handles of every kind, an expression and a column over
    them, and an error the model owns."""
    m.update()
    a, b, c = m.getVars()
    weight = m.getConstrs()[0]
    q = m.addQConstr(a * a + b * b <= 2, name="q")
    X = m.addMVar(2, ub=1, name="X")
    mc = m.addConstr(X.sum() <= 1)
    mq = m.addConstr(X @ X <= 1)
    u, v = m.addVar(ub=1), m.addVar(ub=1)
    sos = m.addSOS(PMR.SOS_TYPE1, [u, v])
    gen = m.addGenConstrMax(u, [a, b])
    m.update()
    return {"model": m, "var": a, "constr": weight, "qconstr": q, "sos": sos, "genconstr": gen, "mvar": X,
            "mconstr": mc, "mqconstr": mq, "params": m.Params, "linexpr": a + 2 * b,
            "column": pm.Column([1.0], [weight]), "error": lambda: pm.PelmoraError(PMR.ERROR_DATA_NOT_AVAILABLE, m)}


def text_forms(objects):
    """name -> (repr, str), or name -> the exception a text form raised."""
    texts = {}
    for name, obj in objects.items():
        try:
            obj = obj() if callable(obj) and name == "error" else obj
            texts[name] = (repr(obj), str(obj))
        except Exception as e:
            texts[name] = e
    return texts


def test_text_forms_from_another_thread_while_the_model_is_solved(make):
    m = make(knapsack)
    objects = elements(m)
    idle = text_forms(objects)
    seen = []

    def look(model, where):
        if not seen:
            other = threading.Thread(target=lambda: seen.append(text_forms(objects)))
            other.start()
            other.join()

    m.optimize(look)
    assert m.Status == PMR.OPTIMAL
    during = seen[0]
    assert not [name for name, t in during.items() if isinstance(t, Exception)]
    # Nothing of the model can be read meanwhile: each form says so, never
    # that its element awaits the update.
    assert during["model"][0] == "<pelmora.Model (%s)>" % BUSY
    assert during["var"][0] == "<pelmora.Var index 0 (%s)>" % BUSY
    assert during["constr"][0] == "<pelmora.Constr index 0 (%s)>" % BUSY
    assert during["qconstr"][0] == "<pelmora.QConstr index 0 (%s)>" % BUSY
    assert during["mconstr"][0] == during["mqconstr"][0].replace("MQConstr", "MConstr") == "<MConstr (%s)>" % BUSY
    assert during["linexpr"][0] == "<pelmora.LinExpr: <pelmora.Var index 0 (%s)> + 2.0 <pelmora.Var index 1 (%s)>>" % (
        BUSY, BUSY)
    assert during["column"][0] == "<pelmora.Column: 1.0 <pelmora.Constr index 0 (%s)> >" % BUSY
    assert during["error"] == ("PelmoraError(%d, %s)" % (PMR.ERROR_DATA_NOT_AVAILABLE, during["model"][0]), BUSY)
    assert "Awaiting" not in during["mvar"][0] and "awaiting" not in during["mvar"][0]
    # What needs no reading stays as it was.
    for name in ("sos", "genconstr", "params"):
        assert during[name] == idle[name]
    # And once the solve is over, every form is whole again.
    after = text_forms(objects)
    assert after["model"][0] == idle["model"][0]
    assert after["constr"] == idle["constr"] == ("<pelmora.Constr weight>",) * 2


def test_a_signal_handler_prints_the_model_and_its_error_while_it_is_solved(make):
    m = make(knapsack)
    objects = elements(m)
    printed = []
    handled = threading.Event()

    def handler(signum, frame):
        printed.append(text_forms(objects))
        handled.set()

    def signal_once(model, where):
        if not handled.is_set() and not printed:
            os.kill(os.getpid(), signal.SIGUSR1)
            assert handled.wait(10)

    before = signal.signal(signal.SIGUSR1, handler)
    try:
        m.optimize(signal_once)
    finally:
        signal.signal(signal.SIGUSR1, before)
    # The handler raised nothing, so the solve ran to its end.
    assert (m.Status, m.ObjVal) == (PMR.OPTIMAL, pytest.approx(9))
    texts = printed[0]
    assert not [name for name, t in texts.items() if isinstance(t, Exception)]
    assert texts["model"][0].startswith("<pelmora.Model ") and texts["var"][0].startswith("<pelmora.Var ")
    assert texts["error"][0].startswith("PelmoraError(%d, <pelmora.Model " % PMR.ERROR_DATA_NOT_AVAILABLE)


class NamelessVar(pm.Var):
    def _safename(self):
        raise ValueError("no name today")


class InterruptedVar(pm.Var):
    def _safename(self):
        raise KeyboardInterrupt


@pytest.mark.parametrize("build, text", [
    (lambda m: pm.Model.__new__(pm.Model), "<pelmora.Model ('Model' object has no attribute '_cmodel')>"),
    (lambda m: pm.Var.__new__(pm.Var), "<pelmora.Var ('Var' object has no attribute '_colno')>"),
    (lambda m: pm.Var(m._cmodel, "0"), "<pelmora.Var ('str' object cannot be interpreted as an integer)>"),
    (lambda m: NamelessVar(m._cmodel, 2), "<pelmora.Var index 2 (no name today)>"),
    (lambda m: pm.QConstr(m._cmodel, 0), "<pelmora.QConstr index 0 (Index 0 out of range for quadratic constraints)>"),
    (lambda m: pm.SOS(m._cmodel, 1.5), "<pelmora.SOS ('float' object cannot be interpreted as an integer)>"),
    (lambda m: pm.GenConstr.__new__(pm.GenConstr),
     "<pelmora.GenConstr ('GenConstr' object has no attribute '_genconstrno')>"),
    (lambda m: pm.MVar.__new__(pm.MVar), "<MVar ('MVar' object has no attribute '_vararr')>"),
    (lambda m: pm.MQConstr.__new__(pm.MQConstr), "<MQConstr ('MQConstr' object has no attribute '_qconstrarr')>"),
    (lambda m: pm.Env.__new__(pm.Env), "<rivovivir.Env ('Env' object has no attribute '_cenv')>"),
    (lambda m: pm.ParamClass.__new__(pm.ParamClass),
     "<rivovivir.ParamClass ('ParamClass' object has no attribute '_ParamClass__env')>"),
])
def test_half_made_or_altered_objects_show_what_is_missing(make, build, text):
    obj = build(make(knapsack))
    assert repr(obj) == str(obj) == text


def test_an_interrupt_inside_a_text_form_goes_through(make):
    m = make(knapsack)
    with pytest.raises(KeyboardInterrupt):
        repr(InterruptedVar(m._cmodel, 0))


class Unprintable:
    def __repr__(self):
        raise RuntimeError("no text")


def without_message():
    e = pm.PelmoraError(5, "text")
    del e._message
    return e


def with_message(value):
    e = pm.PelmoraError(5, "text")
    e.message = value
    return e


@pytest.mark.parametrize("build, text", [
    (lambda: pm.PelmoraError(5, 7), "(5, 7)"),  # an owner that gives no message
    (without_message, "(5, 'text')"),
    (lambda: with_message(10022), "10022"),
    (lambda: pm.PelmoraError(5, Unprintable()), "PelmoraError"),
])
def test_an_error_without_a_text_message_still_prints(build, text):
    assert str(build()) == text
