"""The default environment of class pelmora, the loaded models and the exit hook."""
import subprocess
import sys
import textwrap

import pytest


def run_python(cwd, *parts):
    code = "".join(textwrap.dedent(part) for part in parts)
    return subprocess.run([sys.executable, "-c", code], cwd=cwd, capture_output=True, text=True)


# What the loaded-model scan and the parameter pushes use of a Model: the
# class, the model handle (None once disposed) and the Env over the model's
# own parameters. Bound in the main module as a program would bind models.
STAND_IN = '''
class LoadedModel(rivovivir.Model):
    def __init__(self, env):
        object.__setattr__(self, "_cmodel", "handle")
        object.__setattr__(self, "_env", env)
        object.__setattr__(self, "closed", 0)
    def close(self):
        object.__setattr__(self, "closed", self.closed + 1)
    def __del__(self):
        pass
    def __repr__(self):
        return "<LoadedModel %s>" % self._env._getParamInfo("Threads")[2]
'''


@pytest.fixture
def loaded(pm, monkeypatch, no_default_env):
    """Binds models in the main module: loaded(name, threads=0) -> model."""
    namespace = {"rivovivir": pm}
    exec(STAND_IN, namespace)
    main = sys.modules["__main__"]
    for name in [n for n, v in vars(main).items() if isinstance(v, pm.Model)]:
        monkeypatch.delattr(main, name)

    def bind(name, model=None):
        model = model or namespace["LoadedModel"](pm.Env())
        monkeypatch.setattr(main, name, model, raising=False)
        return model
    return bind


def test_created_on_first_need_and_reused(pm, no_default_env):
    assert pm.pelmora._getdefaultenv(False) is None
    env = pm.pelmora._getdefaultenv()
    assert env._default is True and env._getParamInfo("LogFile")[2] == ""
    assert pm.pelmora._getdefaultenv() is env
    assert pm.pelmora._getdefaultenv(False) is env
    pm.disposeDefaultEnv()
    assert env._cenv is None and pm.pelmora._defaultenv is None
    assert pm.pelmora._getdefaultenv() is not env


def test_dispose_without_default_env_does_nothing(pm, no_default_env):
    pm.disposeDefaultEnv()
    pm.pelmora.disposeDefaultEnv()
    pm.models()
    assert pm.pelmora._getdefaultenv(False) is None


def test_disposal_writes_the_freeing_notice(pm, no_default_env, tmp_path):
    log = tmp_path / "default.log"
    pm.setParam("LogFile", str(log))
    pm.disposeDefaultEnv()
    assert log.read_text().endswith("Freeing default Pelmora environment\n")


def test_interactive_default_env_logs_to_a_file(tmp_path):
    r = run_python(tmp_path, """
        import rivovivir as pm
        first = pm.pelmora._getdefaultenv()
        pm.pelmora.interactive()
        print(repr(first._getParamInfo("LogFile")[2]))
        pm.disposeDefaultEnv()
        env = pm.pelmora._getdefaultenv()
        print(env._getParamInfo("LogFile")[2])
        pm.resetParams()
        print(env._getParamInfo("LogFile")[2])
        other = pm.Env(logfilename="other.log")
        other.resetParams()
        print(repr(other._getParamInfo("LogFile")[2]))
        """)
    assert r.returncode == 0, r.stderr
    # The library's notices reach standard output too, through the log stream.
    printed = [line for line in r.stdout.splitlines() if not line.startswith(("Freeing", "Reset"))]
    assert printed == ["''", "pelmora.log", "pelmora.log", "''"]
    assert "Reset all parameters to their default values" in (tmp_path / "pelmora.log").read_text()


def test_exit_closes_the_loaded_models_first_and_frees_quietly(tmp_path):
    r = run_python(tmp_path, "import rivovivir\n", STAND_IN, """
        class Checked(LoadedModel):
            def close(self):
                # The default environment still exists while models close.
                env = rivovivir.pelmora._defaultenv
                print("close", self._env._getParamInfo("Threads")[2],
                      env._getParamInfo("Threads")[2])
        rivovivir.setParam("LogFile", "exit.log")
        rivovivir.setParam("Threads", 3)
        b_model = Checked(rivovivir.Env(params={"Threads": 2}))
        a_model = Checked(rivovivir.Env(params={"Threads": 1}))
        """)
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines() == ["close 1 3", "close 2 3"]
    assert "Freeing" not in (tmp_path / "exit.log").read_text()


def test_cleanup_called_directly(tmp_path):
    r = run_python(tmp_path, """
        import rivovivir as pm
        pm.setParam("LogFile", "cleanup.log")
        pm.pelmora._cleanup()
        assert pm.pelmora._exiting is True and pm.pelmora._defaultenv is None
        """)
    assert r.returncode == 0 and r.stderr == "", r.stderr
    assert "Freeing" not in (tmp_path / "cleanup.log").read_text()


def test_loaded_models_are_found_by_name(pm, loaded):
    assert pm.pelmora._getmodels() == []
    zed = loaded("zed")
    alpha = loaded("alpha")
    loaded("again", zed)
    gone = loaded("gone")
    object.__setattr__(gone, "_cmodel", None)
    assert pm.pelmora._getmodels() == [("again", zed), ("alpha", alpha), ("zed", zed)]


def test_models_prints_the_loaded_models(pm, loaded, capsys):
    pm.models()
    assert capsys.readouterr().out == "No models currently loaded\n"
    loaded("b")
    loaded("a")
    pm.models()
    assert capsys.readouterr().out == ("Currently loaded models:\n"
                                       "a : <LoadedModel 0>\n"
                                       "b : <LoadedModel 0>\n")
    assert pm.pelmora._getdefaultenv(False) is None


def test_default_env_changes_reach_the_loaded_models(pm, loaded):
    first, second = loaded("first"), loaded("second")
    pm.setParam("Threads", 3)
    assert [m._env._getParamInfo("Threads")[2] for m in (first, second)] == [3, 3]
    pm.setParam("threads", "default")
    assert first._env._getParamInfo("Threads")[2] == 0
    pm.fixTuneParam("Threads")
    pm.setParam("Seed", 5)
    pm.resetParams()
    assert second._env._getParamInfo("Seed")[2] == 0


def test_other_envs_do_not_reach_the_loaded_models(pm, loaded):
    model = loaded("model")
    own = pm.Env()
    own.setParam("Threads", 3)
    model._env.setParam("Seed", 4)
    own.resetParams()
    assert model._env._getParamInfo("Threads")[2] == 0
    assert model._env._getParamInfo("Seed")[2] == 4


def test_push_failure_ends_the_loop(pm, loaded):
    first = loaded("a1")
    broken = loaded("a2")
    last = loaded("a3")
    broken._env.dispose()
    with pytest.raises(pm.PelmoraError, match="Invalid Environment"):
        pm.setParam("Threads", 2)
    assert first._env._getParamInfo("Threads")[2] == 2
    assert last._env._getParamInfo("Threads")[2] == 0
    assert pm.pelmora._getdefaultenv()._getParamInfo("Threads")[2] == 2
