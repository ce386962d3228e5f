"""Parameters: fixed order, case-insensitive names, typed and range-checked values."""
import ctypes
import re

import pytest

UNKNOWN_PARAMETER, VALUE_OUT_OF_RANGE = 10007, 10008
OPAQUE = 0x20


def names(lib, env):
    out = []
    for i in range(lib.PMRgetnumparams(env)):
        p = ctypes.c_char_p()
        assert lib.PMRgetparamname(env, i, ctypes.byref(p)) == 0
        out.append(p.value.decode())
    return out


def test_enumeration_order_is_fixed(lib, env):
    all_names = names(lib, env)
    assert len(all_names) == 172
    assert all_names[:3] == ["BarIterLimit", "BestBdStop", "BestObjStop"]
    assert all_names[-4:] == ["UpdateMode", "DistributedMIPJobs", "CloudHost", "JobID"]
    assert lib.PMRgetparamname(env, 172, ctypes.byref(ctypes.c_char_p())) == 10006


def test_lookup_ignores_case(lib, env):
    assert lib.PMRgetparamtype(env, b"timelimit") == 2
    assert lib.PMRgetparamtype(env, b"NODEFILEDIR") == 3
    assert lib.PMRgetparamtype(env, b"cUtS") == 1
    assert lib.PMRgetparamtype(env, b"NoSuchThing") == -1
    assert lib.PMRsetdblparam(env, b"MIPGAP", 0.5) == 0
    v = ctypes.c_double()
    assert lib.PMRgetdblparaminfo(env, b"MIPGap", ctypes.byref(v), None, None, None) == 0
    assert v.value == 0.5


def test_documented_values(lib, env):
    d = [ctypes.c_double() for _ in range(4)]
    assert lib.PMRgetdblparaminfo(env, b"NodeLimit", *map(ctypes.byref, d)) == 0
    assert [x.value for x in d] == [1e100, 0.0, 1e100, 1e100]
    i = [ctypes.c_int() for _ in range(4)]
    assert lib.PMRgetintparaminfo(env, b"Cuts", *map(ctypes.byref, i)) == 0
    assert [x.value for x in i] == [-1, -1, 3, -1]
    cur, default = ctypes.create_string_buffer(512), ctypes.create_string_buffer(512)
    assert lib.PMRgetstrparaminfo(env, b"NodefileDir", cur, default) == 0
    assert cur.value == default.value == b"."


@pytest.mark.parametrize("call, code, text", [
    (lambda lib, e: lib.PMRsetintparam(e, b"Cuts", 4), VALUE_OUT_OF_RANGE,
     "Value 4 out of range for parameter Cuts (minimum -1, maximum 3)"),
    (lambda lib, e: lib.PMRsetdblparam(e, b"MIPGap", -1.0), VALUE_OUT_OF_RANGE, None),
    (lambda lib, e: lib.PMRsetdblparam(e, b"TimeLimit", float("nan")), VALUE_OUT_OF_RANGE, None),
    (lambda lib, e: lib.PMRsetintparam(e, b"Foo", 1), UNKNOWN_PARAMETER, "Unknown parameter 'Foo'"),
    (lambda lib, e: lib.PMRsetintparam(e, b"TimeLimit", 1), UNKNOWN_PARAMETER, None),
    (lambda lib, e: lib.PMRgetintparaminfo(e, b"LogFile", None, None, None, None), UNKNOWN_PARAMETER, None),
])
def test_bad_values_and_names_are_refused(lib, env, call, code, text):
    assert call(lib, env) == code
    if text:
        assert lib.PMRgeterrormsg(env).decode() == text


def test_infinite_double_is_kept_as_infinity(lib, env):
    v = ctypes.c_double()
    assert lib.PMRsetdblparam(env, b"TimeLimit", float("inf")) == 0
    assert lib.PMRgetdblparaminfo(env, b"TimeLimit", ctypes.byref(v), None, None, None) == 0
    assert v.value == 1e100


def test_secrets_carry_the_opaque_flag(lib, env):
    secret = re.compile(r"password|secret|key|token|accessid", re.I)
    for name in names(lib, env):
        flags = ctypes.c_uint()
        assert lib.PMRgetparamflags(env, name.encode(), ctypes.byref(flags)) == 0
        assert bool(flags.value & OPAQUE) == bool(secret.search(name)), name


def test_model_gets_its_own_copy(lib, env, new_model):
    v = ctypes.c_double()
    assert lib.PMRsetdblparam(env, b"TimeLimit", 10.0) == 0
    own = lib.PMRgetenv(new_model())
    assert lib.PMRgetdblparaminfo(own, b"TimeLimit", ctypes.byref(v), None, None, None) == 0
    assert v.value == 10.0
    assert lib.PMRsetdblparam(own, b"TimeLimit", 3.0) == 0
    assert lib.PMRgetdblparaminfo(env, b"TimeLimit", ctypes.byref(v), None, None, None) == 0
    assert v.value == 10.0


def test_long_string_values_and_reset(lib, env):
    value = b"x" * 600
    assert lib.PMRsetstrparam(env, b"ResultFile", value) == 0
    length, buf = ctypes.c_int(), ctypes.create_string_buffer(512)
    assert lib.PMRgetlongstrparam(env, b"ResultFile", buf, 512, ctypes.byref(length)) == 0
    assert length.value == 600 and buf.value == value[:511]
    big = ctypes.create_string_buffer(601)
    assert lib.PMRgetlongstrparam(env, b"ResultFile", big, 601, ctypes.byref(length)) == 0
    assert big.value == value
    assert lib.PMRresetparams(env) == 0
    assert lib.PMRgetlongstrparam(env, b"ResultFile", buf, 512, ctypes.byref(length)) == 0
    assert length.value == 0


def test_log_lines_reach_the_callback_and_file(lib, env, tmp_path):
    lines = []
    proto = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_char_p, ctypes.c_void_p)
    callback = proto(lambda msg, _: lines.append(msg) or 0)
    log = tmp_path / "run.log"
    assert lib.PMRsetlogcallbackfuncenv(env, ctypes.cast(callback, ctypes.c_void_p), None) == 0
    assert lib.PMRsetstrparam(env, b"LogFile", str(log).encode()) == 0
    lib.PMRmsg(env, b"hello %s %n\n")  # a message is data, never a format
    assert lines == [b"hello %s %n\n"]
    assert log.read_bytes() == b"hello %s %n\n"
    assert lib.PMRsetintparam(env, b"OutputFlag", 0) == 0
    lib.PMRmsg(env, b"quiet\n")
    assert len(lines) == 1
    assert lib.PMRsetlogcallbackfuncenv(env, None, None) == 0
    assert lib.PMRsetstrparam(env, b"LogFile", str(tmp_path / "no" / "such" / "dir.log").encode()) == 10013
