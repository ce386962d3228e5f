"""The parameter methods of Model: each model has parameters of its own;
the module-level functions act on the default environment and reach the
models bound in the main module."""
import math
import sys

import pytest


@pytest.fixture
def env(pm):
    e = pm.Env()
    yield e
    e.dispose()


@pytest.fixture
def m(pm, env):
    model = pm.Model("params", env=env)
    yield model
    model.dispose()


@pytest.fixture
def log(m, tmp_path):
    """The lines the model has logged since the fixture was made."""
    path = tmp_path / "model.log"
    m.setParam("LogFile", str(path))
    start = len(path.read_text().splitlines()) if path.exists() else 0
    return lambda: path.read_text().splitlines()[start:]


def test_a_change_stays_with_its_model(pm, env, m):
    other = pm.Model(env=env)
    m.setParam("TimeLimit", 10)
    m.setParam("threads", 2)  # any letter case
    assert (m.Params.TimeLimit, m.Params.Threads) == (10.0, 2)
    assert (other.Params.TimeLimit, other.Params.Threads) == (math.inf, 0)
    assert env._getParamInfo("TimeLimit")[2] == math.inf
    m.setParam("TimeLimit", "DEFAULT")
    assert m.Params.TimeLimit == math.inf
    other.dispose()


def test_param_info(m):
    m.setParam("TimeLimit", 30)
    assert m.getParamInfo("TimeLimit") == ("TimeLimit", float, 30.0, 0.0, math.inf, math.inf)
    name, ptype, value, lo, hi, default = m.getParamInfo("threads")
    assert (name, ptype, value, default) == ("threads", int, 0, 0) and lo <= 0 < hi
    assert m.getParamInfo("LogFile")[1:5:2] == (str, "")
    assert m.getParamInfo("LogFile")[4] == ""
    assert m.getParamInfo("Time*Lim?t") == ("TimeLimit", float, 30.0, 0.0, math.inf, math.inf)


def test_param_info_of_patterns_logs_the_names(m, log):
    assert m.getParamInfo("*Limit") is None
    assert m.getParamInfo("NoSuchThing") is None
    lines = log()
    # "Matching parameters:" and the list without a blank, cut at blanks
    # into lines of at most 90 characters.
    assert lines[0].startswith("Matching parameters:['")
    assert all(len(line) <= 90 for line in lines[:-1]) and len(lines) >= 3
    names = eval("".join(lines[:-1])[len("Matching parameters:"):])
    assert "TimeLimit" in names and "NodeLimit" in names
    assert all(n.upper().endswith("LIMIT") for n in names)
    assert lines[-1] == "No parameters matching 'NoSuchThing' found"


def test_set_param_by_pattern(m, log):
    m.setParam("TimeL*", 5)  # one match: set
    assert m.Params.TimeLimit == 5.0
    m.setParam("*Limit", 7)   # several: listed, nothing set
    m.setParam("Nope*", 7)
    assert m.Params.TimeLimit == 5.0 and m.Params.NodeLimit == math.inf
    lines = log()
    assert lines[0].startswith("Matching parameters: ['")
    assert lines[-1] == "No parameters matching 'Nope*' found"


@pytest.mark.parametrize("value, exc", [("many", TypeError), (-5, "PelmoraError")])
def test_refused_values(pm, m, value, exc):
    with pytest.raises(getattr(pm, exc) if isinstance(exc, str) else exc):
        m.setParam("Threads", value)
    assert m.Params.Threads == 0


def test_fix_tune_param(m, log):
    assert m.fixTuneParam("TimeLimit") is None
    assert m.fixTuneParam("Nope*") is None
    assert log() == ["No parameters matching 'Nope*' found"]


def test_reset_params(pm, env, m, log):
    other = pm.Model(env=env)
    other.setParam("NodeLimit", 3)
    m.setParam("NodeLimit", 4)
    m.setParam("Threads", 1)
    assert m.resetParams() is None
    assert (m.Params.NodeLimit, m.Params.Threads) == (math.inf, 0)
    assert other.Params.NodeLimit == 3
    other.dispose()


def test_reset_logs_the_reset(pm, m, tmp_path):
    path = tmp_path / "reset.log"
    m.setParam("LogFile", str(path))
    m.resetParams()  # the line is written before the reset clears LogFile
    assert path.read_text().splitlines()[-1] == "Reset all parameters"
    assert m.Params.LogFile == ""


def test_reset_after_interactive_keeps_the_log_file(pm, env, monkeypatch, tmp_path, no_default_env):
    # The default environment made here logs to a relative file: it is freed
    # (and writes its last line) while the test still stands in tmp_path.
    monkeypatch.chdir(tmp_path)
    monkeypatch.setattr(pm.pelmora, "_pelmora__interactive", True)
    on_default = pm.Model()
    own = pm.Model(env=env)
    for model in (on_default, own):
        model.resetParams()
    assert on_default.Params.LogFile == "pelmora.log"
    assert own.Params.LogFile == ""
    on_default.dispose()
    own.dispose()


def test_update_mode_changes_at_the_next_update(m):
    m.setParam("UpdateMode", 0)
    m.update()
    pending = m.addVar()
    m.setParam("UpdateMode", 1)
    still_pending = m.addVar()  # the mode read since the last update stays in force
    m.update()
    at_once = m.addVar()
    assert (pending.index, still_pending.index) == (0, 1)
    assert at_once.index == 2
    m.setParam("UpdateMode", 0)
    later = m.addVar()
    assert later.index == 3  # numbered at once: the cache holds 1 until the update
    m.update()
    assert m.addVar().index == -1


def test_module_functions_and_models(pm, no_default_env):
    main = sys.modules["__main__"]
    bound = pm.Model()
    loose = pm.Model()
    main._params_test_model = bound
    try:
        pm.setParam("NodeLimit", 12)
        assert bound.Params.NodeLimit == 12.0  # carried into models bound in the main module
        assert loose.Params.NodeLimit == math.inf
        bound.setParam("NodeLimit", 3)  # a model's change stays with it
        assert pm.getParamInfo("NodeLimit")[2] == 12.0
        assert pm.Model().Params.NodeLimit == 12.0  # new models copy the default environment
        pm.resetParams()
        assert bound.Params.NodeLimit == math.inf
    finally:
        del main._params_test_model
        bound.dispose()
        loose.dispose()


def test_disposed_model(pm, m):
    m.dispose()
    for call in (lambda: m.setParam("Threads", 1), lambda: m.getParamInfo("Threads"),
                 lambda: m.fixTuneParam("Threads"), lambda: m.resetParams()):
        with pytest.raises(pm.PelmoraError) as info:
            call()
        assert (info.value.errno, str(info.value)) == (0, "Model has already been freed")
