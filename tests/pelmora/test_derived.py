"""Derived models and the feasibility relaxation at the library's edge:
handles, null arguments, and where the failure text is kept."""
import ctypes

from conftest import dbls

INVALID_ARGUMENT, NULL_ARGUMENT, NOT_SUPPORTED = 10003, 10002, 10024

DERIVATIONS = ["PMRrelaxmodel", "PMRfixmodel", "PMRpresolvemodel", "PMRdualmodel", "PMRfeasibility",
               "PMRlinearizemodel", "PMRsinglescenariomodel"]


def integer_model(lib, model):
    assert lib.PMRaddvars(model, 1, 0, None, None, None, None, None, None, b"I", None) == 0
    assert lib.PMRupdatemodel(model) == 0


def test_stale_and_null_handles(lib, new_model):
    stale = new_model()
    lib.PMRfreemodel(stale)
    live = new_model()
    for name in DERIVATIONS:
        out = ctypes.c_void_p(1)
        assert getattr(lib, name)(stale, ctypes.byref(out)) == INVALID_ARGUMENT
        assert out.value is None
        assert getattr(lib, name)(None, ctypes.byref(out)) == NULL_ARGUMENT
        assert getattr(lib, name)(live, None) == NULL_ARGUMENT


def test_failure_text_is_kept_on_the_creating_environment(lib, env, model):
    integer_model(lib, model)
    out = ctypes.c_void_p()
    assert lib.PMRdualmodel(model, ctypes.byref(out)) == NOT_SUPPORTED and out.value is None
    text = b"Dualizing models with integer or semi-continuous variables is not supported"
    assert lib.PMRgeterrormsg(env) == text
    assert lib.PMRgetmerrormsg(model) == text


def test_derived_model_of_a_copy_keeps_the_first_environment(lib, env, model):
    integer_model(lib, model)
    copy = lib.PMRcopymodel(model)
    out = ctypes.c_void_p()
    assert lib.PMRsinglescenariomodel(copy, ctypes.byref(out)) == INVALID_ARGUMENT
    assert lib.PMRgeterrormsg(env) == b"The model has no scenarios"
    # A derived model is made on the same environment as its source.
    assert lib.PMRrelaxmodel(copy, ctypes.byref(out)) == 0
    assert lib.PMRdualmodel(out, ctypes.byref(ctypes.c_void_p())) == 0
    lib.PMRfreemodel(out)
    lib.PMRfreemodel(copy)


def test_failure_after_the_environment_is_gone(lib, new_env):
    env = new_env()
    model = ctypes.c_void_p()
    assert lib.PMRnewmodel(env, ctypes.byref(model), b"m", 0, None, None, None, None, None) == 0
    integer_model(lib, model)
    lib.PMRfreeenv(env)
    out = ctypes.c_void_p()
    assert lib.PMRdualmodel(model, ctypes.byref(out)) == NOT_SUPPORTED
    assert b"Dualizing models with integer" in lib.PMRgetmerrormsg(model)
    lib.PMRfreemodel(model)


def test_feasibility_relaxation_arguments(lib, model):
    assert lib.PMRaddvars(model, 1, 0, None, None, None, None, None, dbls([1.0]), None, None) == 0
    assert lib.PMRupdatemodel(model) == 0
    assert lib.PMRfeasrelax(model, 5, 0, dbls([1.0]), None, None, None) == INVALID_ARGUMENT
    assert lib.PMRgetmerrormsg(model) == b"Invalid relaxobjtype 5 (0, 1 or 2)"
    assert lib.PMRfeasrelax(model, 0, 0, None, dbls([float("nan")]), None, None) == INVALID_ARGUMENT
    # Without a place for the value, the relaxation is still made.
    assert lib.PMRfeasrelax(model, 0, 0, None, dbls([2.0]), None, None) == 0
    n = ctypes.c_int()
    assert lib.PMRgetintattr(model, b"NumVars", ctypes.byref(n)) == 0 and n.value == 2
