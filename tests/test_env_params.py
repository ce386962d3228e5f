"""Parameters by name on an Env, and the Params object (ParamClass)."""
import math
from decimal import Decimal

import pytest


@pytest.fixture
def env(pm):
    """An unstarted Env: its notices are printed, so capsys sees them."""
    e = pm.Env(empty=True)
    yield e
    e.dispose()


def value(env, name):
    return env._getParamInfo(name)[2]


def test_exact_name_in_any_case_keeps_the_callers_form(pm, env, capsys):
    env.setParam("nodelimit", 100)
    assert value(env, "NodeLimit") == 100.0
    assert env._getParamInfo("nODElimit")[0] == "nODElimit"
    assert capsys.readouterr().out == ""


def test_unique_pattern_sets_the_parameter_silently(pm, env, capsys):
    env.setParam("timelim*", 30)
    assert value(env, "TimeLimit") == 30.0
    assert capsys.readouterr().out == ""


def test_pattern_matching_several_changes_nothing(pm, env, capsys):
    assert env.setParam("*Limit", 5) is None
    out = capsys.readouterr().out
    assert out == ("Matching parameters: ['BarIterLimit', 'IterationLimit', 'MemLimit', "
                   "'NodeLimit', 'SoftMemLimit', 'SolutionLimit', 'TimeLimit', 'WorkLimit', "
                   "'TuneTimeLimit', 'StartNodeLimit']\n")
    assert repr(env) == "<rivovivir.Env, No parameter changes>"


def test_name_matching_nothing_is_a_notice(pm, env, capsys):
    assert env.setParam("NoSuchThing", 5) is None
    assert capsys.readouterr().out == "No parameters matching 'NoSuchThing' found\n"


@pytest.mark.parametrize("pattern, expected", [
    ("*", 172),
    ("mipgap?bs", ["MIPGapAbs"]),
    ("Pre[!Q]*Encoding", ["PreSOS1Encoding", "PreSOS2Encoding"]),
    ("TimeLimit", ["TimeLimit"]),
    ("timelimit", ["timelimit"]),
    (5, []),
    (None, []),
    (b"TimeLimit", []),
])
def test_paramlist(pm, env, pattern, expected):
    names = env._paramlist(pattern)
    if isinstance(expected, int):
        assert len(names) == expected and names[0] == "BarIterLimit"
    else:
        assert names == expected


def test_hidden_names_are_never_patterns(pm, env, capsys):
    with pytest.raises(pm.PelmoraError) as info:
        env.setParam("PELM_PAR_*", 1)
    assert (info.value.errno, info.value.message) == (0, "Unknown parameter PELM_PAR_*")
    with pytest.raises(pm.PelmoraError):
        env.fixTuneParam("PELM_PAR_Secret")
    env.setParam("pelm_par_*", 1)  # lower case: an ordinary pattern
    assert capsys.readouterr().out == "No parameters matching 'pelm_par_*' found\n"


@pytest.mark.parametrize("name, error", [(None, AttributeError), (5, AttributeError),
                                         (b"TimeLimit", TypeError)])
def test_name_must_be_text(pm, env, name, error):
    with pytest.raises(error):
        env.setParam(name, 1)


@pytest.mark.parametrize("spelling", ["default", "Default", "DEFAULT"])
def test_default_in_any_case(pm, env, spelling):
    env.setParam("Threads", 3)
    env.setParam("NodefileDir", "/tmp")
    env.setParam("Threads", spelling)
    env.setParam("NodefileDir", spelling)
    assert value(env, "Threads") == 0 and value(env, "NodefileDir") == "."


@pytest.mark.parametrize("name, given, stored", [
    ("Seed", 2.9, 2), ("BranchDir", -1.9, -1), ("Seed", True, 1), ("Seed", 7, 7),
    ("Seed", Decimal("3.7"), 3),
])
def test_int_parameter_conversion(pm, env, name, given, stored):
    env.setParam(name, given)
    assert value(env, name) == stored and type(value(env, name)) is int


@pytest.mark.parametrize("given, error, text", [
    ("many", TypeError, "an integer is required"),
    (None, TypeError, "an integer is required"),
    (2**31, OverflowError, None),
    (-2**31 - 1, OverflowError, None),
    (float("nan"), ValueError, None),
])
def test_int_parameter_refusals(pm, env, given, error, text):
    with pytest.raises(error) as info:
        env.setParam("Seed", given)
    if text:
        assert str(info.value) == text
    assert value(env, "Seed") == 0


def test_double_and_string_parameters(pm, env):
    env.setParam("MIPGap", 1)
    assert value(env, "MIPGap") == 1.0 and type(value(env, "MIPGap")) is float
    env.setParam("NodeLimit", math.inf)
    assert value(env, "NodeLimit") == math.inf
    with pytest.raises(TypeError):
        env.setParam("MIPGap", "small")
    env.setParam("UserName", b"raw bytes")
    assert value(env, "UserName") == "raw bytes"
    with pytest.raises(AttributeError):
        env.setParam("UserName", 5)


def test_library_rejects_value_out_of_range(pm, env):
    with pytest.raises(pm.PelmoraError) as info:
        env.setParam("MIPFocus", 4)
    assert info.value.errno == 10008 and "MIPFocus" in info.value.message
    assert value(env, "MIPFocus") == 0


@pytest.mark.parametrize("name, info", [
    ("Threads", ("Threads", int, 0, 0, 1024, 0, 0)),
    ("NodeLimit", ("NodeLimit", float, math.inf, 0.0, math.inf, math.inf, 0)),
    ("BestObjStop", ("BestObjStop", float, -math.inf, -math.inf, math.inf, -math.inf, 0)),
    ("NodefileDir", ("NodefileDir", str, ".", "", "", ".", 0)),
    ("ServerPassword", ("ServerPassword", str, "", "", "", "", 0x20)),
])
def test_param_info(pm, env, name, info):
    assert env._getParamInfo(name) == info


def test_param_info_of_unknown_names(pm, env):
    assert env._getParamInfo("Time*") is None
    assert env._getParamInfo("NoSuchThing") is None
    with pytest.raises(AttributeError):
        env._getParamInfo(None)


@pytest.mark.parametrize("length", [511, 512, 2000])
def test_long_string_values(pm, env, length):
    text = "x" * (length - 2) + "\u00e9"  # `length` bytes of UTF-8
    env.setParam("UserName", text)
    assert value(env, "UserName") == text


def test_setone_with_an_unknown_type_does_nothing(pm, env):
    assert env._Env__setone(("Threads", bool, 0, 0, 1, 0, 0), 1) is False
    assert env._Env__setone(("Threads", int, 0, 0, 1024, 0, 0), "default") is True


def test_fix_tune_param(pm, env, capsys):
    assert env.fixTuneParam("Threads") is None
    env.fixTuneParam("*Limit")
    assert capsys.readouterr().out.startswith("Matching parameters: ")


def test_reset_params(pm, env, capsys):
    env.setParam("Threads", 3)
    env.setParam("ServerPassword", "secret")
    env.resetParams()
    assert capsys.readouterr().out == "Reset all parameters\n"
    assert repr(env) == "<rivovivir.Env, No parameter changes>"


def test_parameter_file_the_library_refuses(pm, env, capsys, tmp_path):
    with pytest.raises(pm.PelmoraError) as info:
        env.readParams(str(tmp_path / "missing.prm"))
    assert info.value.errno != 0 and info.value.message
    assert "Read parameters from file" not in capsys.readouterr().out


# --- the Params object ---------------------------------------------------------


@pytest.fixture
def params(pm, env):
    return pm.ParamClass(env)


def test_params_read_and_write(pm, env, params):
    params.TimeLimit = 10
    assert params.TimeLimit == 10.0 and params.timelimit == 10.0
    assert value(env, "TimeLimit") == 10.0
    params.threads = 2
    params.Threads = "DeFault"
    assert params.Threads == 0


def test_params_unknown_name(pm, params):
    with pytest.raises(AttributeError) as info:
        params.NoSuchThing
    assert str(info.value) == "No parameter named 'NoSuchThing'"
    assert not hasattr(params, "Time*")
    assert getattr(params, "NoSuchThing", 42) == 42
    with pytest.raises(AttributeError, match="No parameter named '_hidden'"):
        params._hidden


def test_params_underscore_names_stay_on_the_object(pm, env, params):
    params._note = "kept"
    assert params._note == "kept" and vars(params)["_note"] == "kept"
    assert vars(params)["_ParamClass__env"] is env
    assert repr(params) == "<rivovivir.ParamClass: No parameter changes>"


def test_params_patterns_only_notice(pm, params, capsys):
    params.timelim = 5
    params.__setattr__("*Limit", 5)
    out = capsys.readouterr().out.splitlines()
    assert out[0] == "No parameters matching 'timelim' found"
    assert out[1].startswith("Matching parameters: ")


def test_params_change_list(pm, params):
    params.threads = 2
    params.mipgap = 1e-05
    params.NodeLimit = math.inf  # still the default
    params.WorkerPassword = "hidden"
    assert repr(params) == ("<rivovivir.ParamClass: Parameter changes: MIPGap=1e-05, "
                            "WorkerPassword=(user-defined), Threads=2>")
    assert params._getChangeList() == repr(params)[len("<rivovivir.ParamClass: "):-1]


def test_params_dir(pm, params):
    params._mine = 1
    names = dir(params)
    assert names == sorted(set(names))
    assert {"TimeLimit", "UserName", "JobID", "_mine", "_getChangeList", "__repr__",
            "_ParamClass__env"} <= set(names)
    assert len([n for n in names if n[0] != "_"]) == 172


def test_params_of_a_disposed_environment(pm, env, params):
    env.dispose()
    with pytest.raises(pm.PelmoraError, match="Invalid Environment"):
        params.TimeLimit
    with pytest.raises(pm.PelmoraError, match="Invalid Environment"):
        params.TimeLimit = 1


def test_params_doc(pm):
    doc = pm.ParamClass.__doc__
    assert doc.startswith("\n  Pelmora parameters are used to control the optimization process.\n")
    assert "limit = model.Params.nodeLimit" in doc and "model.Params.MIPGap = 0.0" in doc
    assert doc.endswith("wildcards.\n  ")
    other = doc[doc.index("\n  Other:\n"):]
    assert "\n    IntegralityFocus: " in other
    for line in doc.splitlines():
        assert line == "" or line.startswith("  ")
    rows = [l.split(":")[0].strip() for l in doc.splitlines() if l.startswith("    ")
            and ":" in l and not l.startswith("     ")]
    assert len(set(rows) - {"limit = model.Params.nodeLimit"}) >= 169


def test_parameter_file_round_trip(pm, env, capsys, tmp_path):
    path = str(tmp_path / "changed.prm")
    env.setParam("Threads", 3)
    env.setParam("TimeLimit", 12.5)
    env.setParam("UserName", "me")
    env.setParam("ServerPassword", "hunter2")
    env.writeParams(path)
    text = open(path).read()
    assert "hunter2" not in text and "ServerPassword" not in text
    other = pm.Env(empty=True)
    other.readParams(path)
    assert repr(other) == ("<rivovivir.Env, Parameter changes: TimeLimit=12.5, UserName=me, "
                           "Threads=3>")
    assert capsys.readouterr().out == ("Wrote non-default parameter settings to file %s\n"
                                       "Read parameters from file %s\n" % (path, path))
