"""Handles: NULL and stale handles fail with a code and a text, never a crash."""
import ctypes

import pytest

from conftest import declarations
from memory_helpers import memory_in_use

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


def test_handles_of_the_wrong_kind_are_refused(lib, env, model):
    own_env = lib.PMRgetenv(model)
    n = ctypes.c_int()
    assert lib.PMRgetintattr(own_env, b"NumVars", ctypes.byref(n)) == INVALID_ARGUMENT
    assert lib.PMRgetmerrormsg(own_env) == b"Invalid model: the handle is of an environment"
    assert lib.PMRsetintparam(model, b"Threads", 1) == INVALID_ARGUMENT
    assert lib.PMRgeterrormsg(model) == b"Invalid environment: the handle is of a model"
    assert lib.PMRgetenv(env) is None
    lib.PMRfreeenv(model)  # nothing happens to the model
    assert lib.PMRfreemodel(env) == INVALID_ARGUMENT
    assert lib.PMRgetintattr(model, b"NumVars", ctypes.byref(n)) == 0
    assert lib.PMRstartenv(env) == 0


@pytest.mark.parametrize("pointer", [1, 0x7fff0000, 2**63 + 5, ctypes.addressof(ctypes.c_int(7))])
def test_made_up_handles_are_refused(lib, pointer):
    assert lib.PMRupdatemodel(pointer) == INVALID_ARGUMENT
    assert lib.PMRstartenv(pointer) == INVALID_ARGUMENT
    lib.PMRterminate(pointer)
    lib.PMRfreeenv(pointer)


def test_a_reused_slot_never_answers_a_stale_handle(lib, env):
    made = []
    for _ in range(3):
        m = ctypes.c_void_p()
        assert lib.PMRnewmodel(env, ctypes.byref(m), b"m", 0, None, None, None, None, None) == 0
        made.append((m.value, lib.PMRgetenv(m)))
        assert lib.PMRfreemodel(m) == 0
    models, envs = zip(*made)
    assert len(set(models)) == 3 and len(set(envs)) == 3
    live = ctypes.c_void_p()
    assert lib.PMRnewmodel(env, ctypes.byref(live), b"live", 0, None, None, None, None, None) == 0
    for stale, stale_env in made:
        assert lib.PMRupdatemodel(stale) == INVALID_ARGUMENT
        assert lib.PMRgetmerrormsg(stale) == b"Invalid model: it was freed or never created"
        assert lib.PMRsetintparam(stale_env, b"Threads", 1) == INVALID_ARGUMENT
    assert lib.PMRupdatemodel(live) == 0
    assert lib.PMRfreemodel(live) == 0


def test_creating_and_freeing_keeps_no_memory(lib, env):
    def cycles(n):
        e, m = ctypes.c_void_p(), ctypes.c_void_p()
        for _ in range(n):
            assert lib.PMRemptyenvadvinternal(ctypes.byref(e), 0, 10, 0, 3, *([None] * 7)) == 0
            lib.PMRfreeenv(e)
            assert lib.PMRnewmodel(env, ctypes.byref(m), None, 0, None, None, None, None, None) == 0
            lib.PMRfreemodel(m)

    cycles(1000)
    before = memory_in_use()
    cycles(100_000)
    # A slot kept per cycle would be several megabytes.
    assert memory_in_use() - before < 1_000_000
