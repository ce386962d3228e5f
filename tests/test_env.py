"""Env: creation, start, log file, wrapping, text form, notices and disposal."""
import pytest


@pytest.fixture
def log_env(pm, tmp_path):
    """A started Env that logs to a file, and a reader of that file."""
    path = tmp_path / "env.log"
    env = pm.Env(logfilename=str(path))
    yield env, lambda: path.read_text() if path.exists() else ""
    env.dispose()


def fields(env):
    return (env._empty, env._default, env._user, env._modcnt)


def test_new_env_is_started_with_no_changes(pm):
    env = pm.Env()
    assert fields(env) == (False, False, True, 0)
    assert repr(env) == "<rivovivir.Env, No parameter changes>"
    assert env._getParamInfo("LogFile")[2] == ""


def test_empty_env_waits_for_start(pm):
    env = pm.Env(empty=True, isDefault=True)
    assert fields(env) == (True, False, True, 0)
    assert env.start() is env
    assert env._empty is False and env._default is False
    assert env.start() is env  # starting again is harmless


def test_params_are_applied_in_order_before_start(pm, capsys):
    env = pm.Env(params={"TimeLimit": 5, "timelim*": 7, "Threads": 3, "threads": "Default",
                         "*Limit": 1})
    # The notice of the ambiguous pattern is printed: the environment was not
    # started yet when the parameters were applied.
    assert capsys.readouterr().out.startswith("Matching parameters: ['BarIterLimit', ")
    assert env._getParamInfo("TimeLimit")[2] == 7.0
    assert env._getParamInfo("Threads")[2] == 0
    assert env._empty is False


@pytest.mark.parametrize("params, error", [
    ({"TimeLimit": -1}, "PelmoraError"),
    ({"Threads": "many"}, "TypeError"),
    (5, "AttributeError"),
])
def test_params_errors_leave_the_constructor(pm, params, error):
    with pytest.raises(Exception) as info:
        pm.Env(params=params)
    assert type(info.value).__name__ == error


@pytest.mark.parametrize("items, error, text", [
    ([5], TypeError, "cannot unpack non-iterable int object"),
    ([("TimeLimit",)], ValueError, "not enough values to unpack (expected 2, got 1)"),
    ([("TimeLimit", 1, 2)], ValueError, "too many values to unpack (expected 2)"),
])
def test_params_items_must_be_pairs(pm, items, error, text):
    class Items:
        def items(self):
            return items
    with pytest.raises(error) as info:
        pm.Env(params=Items())
    assert str(info.value) == text


def test_log_file(pm, log_env):
    env, read_log = log_env
    env._message("first line")
    env._message("second line")
    assert read_log().endswith("first line\nsecond line\n")


def test_log_file_that_cannot_be_written(pm, tmp_path):
    with pytest.raises(pm.PelmoraError) as info:
        pm.Env(logfilename=str(tmp_path / "missing" / "x.log"))
    assert info.value.errno == 10013 and "x.log" in info.value.message


def test_log_file_name_must_be_text(pm):
    with pytest.raises(AttributeError):
        pm.Env(logfilename=None)


@pytest.mark.parametrize("output_flag, printed", [(1, "hello\n"), (0, "")])
def test_message_of_unstarted_env_is_printed(pm, capsys, output_flag, printed):
    env = pm.Env(empty=True)
    env.setParam("OutputFlag", output_flag)
    env._message("hello")
    assert capsys.readouterr().out == printed


def test_message_of_started_env_goes_to_the_library_log(pm, capsys, log_env):
    env, read_log = log_env
    env._message("to the log")
    assert "to the log\n" in read_log()
    # Echoed once on standard output by the log stream, not printed besides.
    assert capsys.readouterr().out == "to the log\n"


def test_text_form_lists_changes_in_library_order(pm):
    env = pm.Env()
    env.setParam("Threads", 2)
    env.setParam("timelimit", 10)
    assert repr(env) == "<rivovivir.Env, Parameter changes: TimeLimit=10.0, Threads=2>"
    env.setParam("TimeLimit", "default")
    assert repr(env) == "<rivovivir.Env, Parameter changes: Threads=2>"


@pytest.mark.parametrize("secret", ["ServerPassword", "CloudSecretKey", "THAuthToken"])
def test_secrets_are_never_shown(pm, log_env, secret):
    env, read_log = log_env
    env.setParam(secret, "hunter2")
    env.setParam(secret.lower()[:-2] + "*", "hunter2")
    assert repr(env).startswith(f"<rivovivir.Env, Parameter changes: {secret}=(user-defined), ")
    assert "hunter2" not in repr(env)
    assert env._getParamInfo(secret)[6] & 0x20
    assert "hunter2" not in read_log()


def test_wrapping_an_environment(pm):
    owner = pm.Env()
    wrapper = pm.Env(cenv=owner._cenv)
    assert wrapper._cenv is owner._cenv and wrapper._user is False
    assert fields(wrapper) == (False, False, False, 0)
    wrapper.setParam("Threads", 4)
    assert owner._getParamInfo("Threads")[2] == 4
    wrapper.dispose()
    assert wrapper._cenv is owner._cenv
    assert repr(owner) == "<rivovivir.Env, Parameter changes: Threads=4>"


def test_dispose_and_close_are_idempotent(pm):
    env = pm.Env()
    env.dispose()
    assert env._cenv is None
    env.dispose()
    env.close()
    assert repr(env) == "<rivovivir.Env, invalid or closed state>"


@pytest.mark.parametrize("call", [
    lambda e: e.setParam("TimeLimit", 1),
    lambda e: e.fixTuneParam("TimeLimit"),
    lambda e: e.resetParams(),
    lambda e: e.readParams("x.prm"),
    lambda e: e.writeParams("x.prm"),
    lambda e: e._getParamInfo("TimeLimit"),
    lambda e: e._paramlist("Time*"),
    lambda e: e._Env__setone(("TimeLimit", float, 0.0, 0.0, 1.0, 0.0, 0), 1.0),
    lambda e: e._message("x"),
    lambda e: e._getCommStats(),
    lambda e: e.start(),
])
def test_disposed_env_refuses_its_methods(pm, call):
    env = pm.Env()
    env.dispose()
    with pytest.raises(pm.PelmoraError) as info:
        call(env)
    assert (info.value.errno, info.value.message) == (-1, "Invalid Environment")


def test_context_manager(pm):
    with pm.Env() as env:
        assert isinstance(env, pm.Env) and env._cenv is not None
    assert env._cenv is None
    with pytest.raises(KeyError):
        with pm.Env() as env:
            raise KeyError("inside")
    assert env._cenv is None
    assert pm.Env().__exit__(None, None, None) is False


def test_comm_stats_without_communication(pm):
    stats = pm.Env()._getCommStats()
    assert list(stats) == ["recvtime", "recvbytes", "recvmsgs", "sendtime", "sendbytes",
                           "sendmsgs"]
    assert all(v == -1.0 and type(v) is float for v in stats.values())


@pytest.mark.parametrize("major, error", [
    (9, "PelmoraError"), (2**40, "OverflowError"), ("10", "TypeError"),
])
def test_version_numbers_given_to_the_library(pm, monkeypatch, major, error):
    monkeypatch.setattr(pm.PMR, "VERSION_MAJOR", major)
    with pytest.raises(Exception) as info:
        pm.Env()
    assert type(info.value).__name__ == error
    if error == "PelmoraError":
        assert info.value.errno == 10003 and "Version mismatch" in info.value.message


def test_float_version_number_is_truncated(pm, monkeypatch):
    monkeypatch.setattr(pm.PMR, "VERSION_MAJOR", 10.9)
    assert pm.Env()._cenv is not None


def test_documentation(pm):
    assert pm.Env.__doc__.startswith("\n  Pelmora environment object.")
    assert "help(Env.setParam)" in pm.Env.__doc__ and "help(PMR.param)" in pm.Env.__doc__
    documented = ["setParam", "resetParams", "readParams", "writeParams", "dispose", "close"]
    for name in documented:
        doc = getattr(pm.Env, name).__doc__
        assert doc.startswith("\n    ROUTINE:\n      %s(" % name) and doc.endswith("\n    ")
        for line in doc[1:-5].splitlines():
            assert line == "" or line.startswith("      ") or line.strip().endswith(":")
    assert all(getattr(pm.Env, n).__doc__ is None
               for n in ["start", "fixTuneParam", "_message", "__init__"])
