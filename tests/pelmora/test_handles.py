"""Handles: NULL and stale handles fail with a code and a text, never a crash."""
import ctypes

import pytest

from conftest import declarations

NULL_ARGUMENT, INVALID_ARGUMENT = 10002, 10003


def test_every_declared_function_is_exported(lib):
    missing = [name for _, name, _ in declarations() if not hasattr(lib, name)]
    assert missing == []


@pytest.mark.parametrize("call", [
    lambda lib: lib.PMRstartenv(None),
    lambda lib: lib.PMRsetintparam(None, b"Threads", 1),
    lambda lib: lib.PMRupdatemodel(None),
    lambda lib: lib.PMRaddvar(None, 0, None, None, 0.0, 0.0, 1.0, b"C", None),
    lambda lib: lib.PMRgetintattr(None, b"NumVars", ctypes.byref(ctypes.c_int())),
    lambda lib: lib.PMRoptimize(None),
    lambda lib: lib.PMRfreemodel(None),
])
def test_null_handles_give_null_argument(lib, call):
    assert call(lib) == NULL_ARGUMENT


def test_error_texts_exist_for_null_handles(lib):
    assert lib.PMRgeterrormsg(None) is not None
    assert lib.PMRgetmerrormsg(None) is not None
    lib.PMRupdatemodel(None)
    assert lib.PMRgetmerrormsg(None) == b"NULL model"


def test_freed_model_is_refused(lib, env):
    m = ctypes.c_void_p()
    assert lib.PMRnewmodel(env, ctypes.byref(m), b"gone", 0, None, None, None, None, None) == 0
    own_env = lib.PMRgetenv(m)
    assert lib.PMRfreemodel(m) == 0
    assert lib.PMRupdatemodel(m) == INVALID_ARGUMENT
    assert b"freed" in lib.PMRgetmerrormsg(m)
    assert lib.PMRfreemodel(m) == INVALID_ARGUMENT
    assert lib.PMRgetenv(m) is None
    # The model's own environment went with it.
    assert lib.PMRsetintparam(own_env, b"Threads", 2) == INVALID_ARGUMENT


def test_freed_environment_is_refused(lib):
    e = ctypes.c_void_p()
    assert lib.PMRemptyenvadvinternal(ctypes.byref(e), 0, 10, 0, 3, *([None] * 7)) == 0
    lib.PMRfreeenv(e)
    assert lib.PMRstartenv(e) == INVALID_ARGUMENT
    assert b"freed" in lib.PMRgeterrormsg(e)
    lib.PMRfreeenv(e)  # a second free is harmless


def test_model_outlives_its_environment(lib):
    e, m = ctypes.c_void_p(), ctypes.c_void_p()
    assert lib.PMRemptyenvadvinternal(ctypes.byref(e), 0, 10, 0, 3, *([None] * 7)) == 0
    assert lib.PMRsetdblparam(e, b"TimeLimit", 7.0) == 0  # legal before the start
    assert lib.PMRstartenv(e) == 0
    assert lib.PMRnewmodel(e, ctypes.byref(m), b"m", 0, None, None, None, None, None) == 0
    lib.PMRfreeenv(e)
    assert lib.PMRaddvar(m, 0, None, None, 1.0, 0.0, 1.0, b"C", b"x") == 0
    assert lib.PMRupdatemodel(m) == 0
    n, t = ctypes.c_int(), ctypes.c_double()
    assert lib.PMRgetintattr(m, b"NumVars", ctypes.byref(n)) == 0 and n.value == 1
    assert lib.PMRgetdblparaminfo(lib.PMRgetenv(m), b"TimeLimit", ctypes.byref(t), None, None, None) == 0
    assert t.value == 7.0
    assert lib.PMRfreemodel(m) == 0


def test_model_environment_is_freed_only_with_its_model(lib, model):
    own = lib.PMRgetenv(model)
    lib.PMRfreeenv(own)
    assert lib.PMRsetintparam(own, b"Threads", 2) == 0
    assert b"belongs to a model" in lib.PMRgeterrormsg(own)


def test_new_model_needs_a_started_environment(lib):
    e, m = ctypes.c_void_p(), ctypes.c_void_p()
    assert lib.PMRemptyenvadvinternal(ctypes.byref(e), 0, 10, 0, 3, *([None] * 7)) == 0
    assert lib.PMRnewmodel(e, ctypes.byref(m), b"m", 0, None, None, None, None, None) == INVALID_ARGUMENT
    assert m.value is None
    lib.PMRfreeenv(e)


def test_concurrent_environments_are_kept_until_discarded(lib, model):
    first = lib.PMRgetconcurrentenv(model, 1)
    assert first is not None and lib.PMRgetconcurrentenv(model, 1) == first
    assert lib.PMRgetconcurrentenv(model, -1) is None
    assert lib.PMRsetintparam(first, b"Method", 1) == 0
    lib.PMRdiscardconcurrentenvs(model)
    assert lib.PMRsetintparam(first, b"Method", 1) == INVALID_ARGUMENT
