"""PelmoraError's message rule and the text conversions at the library boundary."""
import sys

import numpy as np
import pytest


def bare(cls, **fields):
    """An instance of a module class with only the given fields, made
    without its constructor (and with nothing to free when collected)."""
    quiet = type(cls.__name__, (cls,), {"__del__": lambda self: None})
    obj = quiet.__new__(quiet)
    for name, value in fields.items():
        object.__setattr__(obj, name, value)
    return obj


def test_library_failure_carries_the_library_code_and_message(pm):
    env = pm.Env()
    with pytest.raises(pm.PelmoraError) as info:
        env.setParam("TimeLimit", -5)
    err = info.value
    assert err.errno == 10008
    assert "TimeLimit" in err.message and "out of range" in err.message
    assert str(err) == err.message
    assert err.args == (10008, env)  # the owner itself, not a copy of its text


@pytest.mark.parametrize("owner_class, text", [
    ("Env", "Failed to create environment"),
    ("Batch", "Failed to create batch request"),
])
def test_environment_owner_without_handle(pm, owner_class, text):
    owner = bare(getattr(pm, owner_class), _cenv=None)
    err = pm.PelmoraError(10002, owner)
    assert (err.errno, err.message) == (10002, text)


def test_env_owner_message_is_read_when_the_error_is_made(pm):
    env = pm.Env()
    with pytest.raises(pm.PelmoraError) as first:
        env.setParam("TimeLimit", -5)
    with pytest.raises(pm.PelmoraError):
        env.setParam("Threads", -5)
    # A later failure on the same environment leaves the first text alone.
    assert "TimeLimit" in first.value.message
    again = pm.PelmoraError(1, env)
    assert "Threads" in again.message


@pytest.mark.parametrize("owner_class", ["Model", "Var", "Constr", "SOS", "QConstr",
                                         "MVar", "MConstr", "MQConstr"])
def test_model_owner_of_a_freed_model(pm, owner_class):
    owner = bare(getattr(pm, owner_class), _cmodel=None)
    assert pm.PelmoraError(0, owner).message == "Model has already been freed"


def test_other_owner_records_only_the_code(pm):
    err = pm.PelmoraError(5, 3.5)
    assert err.errno == 5 and err.args == (5, 3.5)
    with pytest.raises(AttributeError):
        err.message


def test_keyword_arguments(pm):
    err = pm.PelmoraError(argument="text", errno=-1)
    assert (err.errno, str(err)) == (-1, "text")


def test_stringtobytes(pm):
    data = b"\xff raw"
    assert pm.__stringtobytes(data) is data
    assert pm.__stringtobytes("\u00e9") == b"\xc3\xa9"
    with pytest.raises(AttributeError):
        pm.__stringtobytes(None)
    with pytest.raises(AttributeError):
        pm.__stringtobytes(5)


def test_bytestostring(pm):
    assert pm.__bytestostring(b"caf\xc3\xa9") == "caf\u00e9"
    assert pm.__bytestostring(5) == 5
    with pytest.raises(UnicodeDecodeError):
        pm.__bytestostring(b"\xff")


def test_names_go_to_the_library_as_utf8(pm):
    # A non-ASCII name reaches the library intact and is reported back in
    # the notice, undamaged.
    env = pm.Env(empty=True)
    with pytest.raises(pm.PelmoraError) as info:
        env._Env__setone(("Zeitlimit\u00e9", float, 0.0, 0.0, 1.0, 0.0, 0), 1.0)
    assert "Zeitlimit\u00e9" in info.value.message


@pytest.mark.parametrize("handle", [object(), "text", 7])
def test_a_handle_that_is_not_one_is_reported_and_refused(pm, monkeypatch, handle):
    seen = []
    monkeypatch.setattr(sys, "unraisablehook", seen.append)
    env = pm.Env(cenv=handle)
    with pytest.raises(pm.PelmoraError) as info:
        env.setParam("TimeLimit", 1)
    assert (info.value.errno, info.value.message) == (-1, "Invalid Environment")
    assert seen and seen[0].object == "rivovivir.__ptr"
    assert repr(env) == "<rivovivir.Env, invalid or closed state>"
    env._cenv = None  # leave nothing for a later collection to report


@pytest.mark.parametrize("call, shown", [
    (lambda pm, m: m.addVar(name="q\0r"), "'q\\x00r'"),
    (lambda pm, m: m.addVars(2, name=["a", "b\0"]), "'b\\x00'"),
    (lambda pm, m: m.addVars(["k\0"], name="x"), "'x[k\\x00]'"),
    (lambda pm, m: m.addConstr(m.addVar() <= 1, name="c\0"), "'c\\x00'"),
    (lambda pm, m: m.setParam("Cuts\0junk", 2), "'Cuts\\x00junk'"),
    (lambda pm, m: setattr(m.Params, "Cuts\0junk", 2), "'Cuts\\x00junk'"),
    (lambda pm, m: pm.setParam("Cuts\0junk", 2), "'Cuts\\x00junk'"),
    (lambda pm, m: setattr(m, "ModelName", "a\0b"), "'a\\x00b'"),
    (lambda pm, m: m.setAttr("VarName", [m.addVar()], ["a\0b"]), "'a\\x00b'"),
    (lambda pm, m: m.write("m\0.lp"), "'m\\x00.lp'"),
    (lambda pm, m: m.addMVar((2, 2), name="a\0b"), "'a\\x00b[0,0]'"),
    (lambda pm, m: m.addMVar((), name="a\0b"), "'a\\x00b'"),
    (lambda pm, m: m.addMVar(2, name=["a", "b\0c"]), "'b\\x00c'"),
    (lambda pm, m: m.addMConstr(np.ones((1, 1)), m.addMVar(1), "<", [1], name="c\0d"), "'c\\x00d[0]'"),
    (lambda pm, m: (lambda x: m.addConstrs((x[i] <= 1 for i in range(1)), name="k\0l"))(m.addMVar(1)), "'k\\x00l[0]'"),
])
def test_texts_with_a_nul_character_are_refused(pm, call, shown):
    # The library would see such a text cut short at the NUL.
    m = pm.Model()
    m.update()
    with pytest.raises(pm.PelmoraError) as info:
        call(pm, m)
    assert (info.value.errno, str(info.value)) == (10003, f"Text {shown} contains a NUL character")
    m.update()  # nothing of the text went to the library
    assert m.getAttr("VarName") == [f"C{j}" for j in range(m.NumVars)]
    assert (m.NumConstrs, m.Params.Cuts, m.ModelName) == (0, -1, "")
    m.dispose()


# Integer arguments of the model-building methods take what the interpreter's
# own integer conversion takes: a float, even a whole one, is refused rather
# than cut toward zero.
WHOLE_NUMBER_ARGUMENTS = {
    "addSOS type": lambda m, x, y, b, v: m.addSOS(v, [x, y]),
    "indicator value": lambda m, x, y, b, v: m.addGenConstrIndicator(b, v, x + y <= 1),
    "feasRelaxS type": lambda m, x, y, b, v: m.feasRelaxS(v, False, True, False),
    "setObjectiveN index": lambda m, x, y, b, v: m.setObjectiveN(x + y, v),
    "setObjectiveN priority": lambda m, x, y, b, v: m.setObjectiveN(x + y, 0, priority=v),
}


@pytest.fixture
def building_model(pm):
    m = pm.Model()
    m.Params.OutputFlag = 0
    x, y = m.addVar(name="x"), m.addVar(name="y")
    b = m.addVar(vtype="B", name="b")
    m.addConstr(x + y >= 1)
    m.update()
    yield m, x, y, b
    m.dispose()


@pytest.mark.parametrize("call", WHOLE_NUMBER_ARGUMENTS.values(), ids=WHOLE_NUMBER_ARGUMENTS.keys())
@pytest.mark.parametrize("value, error", [
    (1.5, "'float' object cannot be interpreted as an integer"),
    (1.0, "'float' object cannot be interpreted as an integer"),
    ("1", None),  # feasRelaxS refuses it already in its range test
])
def test_whole_number_arguments_refuse_other_values(building_model, call, value, error):
    m, x, y, b = building_model
    counts = (m.NumSOS, m.NumGenConstrs, m.NumVars, m.NumConstrs)
    with pytest.raises(TypeError, match=error):
        call(m, x, y, b, value)
    m.update()
    assert (m.NumSOS, m.NumGenConstrs, m.NumVars, m.NumConstrs) == counts


@pytest.mark.parametrize("call", WHOLE_NUMBER_ARGUMENTS.values(), ids=WHOLE_NUMBER_ARGUMENTS.keys())
@pytest.mark.parametrize("value", [1, True, "numpy"])
def test_whole_number_arguments_take_ints_bools_and_numpy_integers(building_model, call, value):
    m, x, y, b = building_model
    if value == "numpy":
        import numpy
        value = numpy.int16(1)
    call(m, x, y, b, value)


def test_whole_number_argument_out_of_range(building_model):
    m, x, y, _ = building_model
    with pytest.raises(OverflowError):
        m.addSOS(2 ** 31, [x, y])
