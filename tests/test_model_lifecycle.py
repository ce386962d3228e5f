"""Model: creation and adoption, the fields it starts with, disposal and the
context manager, text form and dir(), the handle lists and lookups, the
concurrent and multi-objective environments, reset and copy."""
import copy
import gc

import pytest

import library_calls


@pytest.fixture
def m(pm):
    model = pm.Model("m")
    yield model
    model.dispose()


def test_new_model_on_the_default_environment(pm, no_default_env):
    m = pm.Model("m")
    default = pm.pelmora._getdefaultenv(create=False)
    assert m._uenv is default and default._modcnt == 1
    assert repr(m) == "<pelmora.Model Continuous instance m: 0 constrs, 0 vars, No parameter changes>"
    fields = {k: v for k, v in vars(m).items() if k.startswith("_Model__")}
    assert fields == {"_Model__updatemode": -1, "_Model__newranges": 0, "_Model__vars": [],
                      "_Model__constrs": [], "_Model__sos": [], "_Model__qconstrs": [],
                      "_Model__genconstrs": [], "_Model__livevars": 0, "_Model__liveconstrs": 0,
                      "_Model__delvars": False, "_Model__delconstrs": False}
    assert m._callback is None and m.Params is m.params
    assert m._env is not default and m._env._cenv is not default._cenv
    m.dispose()
    assert default._modcnt == 0 and m._uenv is None
    assert repr(m) == "<pelmora.Model empty model>"
    m.dispose()  # a second call does nothing


def test_new_model_on_a_given_environment(pm):
    with pm.Env() as env:
        m1 = pm.Model(env=env)
        m2 = pm.Model("two", env)
        assert env._modcnt == 2 and m1._uenv is env
        assert repr(m1).startswith("<pelmora.Model Continuous instance Unnamed: ")
        m1.dispose()
        assert env._modcnt == 1
        m2.dispose()


def test_refused_environment(pm):
    env = pm.Env()
    env.dispose()
    with pytest.raises(pm.PelmoraError, match="^Failed to create environment$"):
        pm.Model(env=env)
    with pytest.raises(AttributeError):
        pm.Model(env="not an environment")


def test_adopted_model(pm):
    env = pm.Env()
    cmodel = library_calls.new_library_model(env, numvars=3)
    m = pm.Model(name="ignored", cmodel=cmodel)
    try:
        assert m._cmodel is cmodel and m._uenv is None and env._modcnt == 0
        assert m._Model__vars is None and "_Model__livevars" not in vars(m)
        assert repr(m) == "<pelmora.Model Continuous instance adopted: 0 constrs, 3 vars, No parameter changes>"
        vs = m.getVars()  # builds all five lists
        assert [v.index for v in vs] == [0, 1, 2] and m._Model__livevars == 3
        assert all(v._cmodel is cmodel for v in vs)
    finally:
        m.dispose()


def test_text_form_of_a_mip(m):
    m.addVar(vtype="I")
    y = m.addVar()
    m.addConstr(y >= 0)
    m.update()
    m.Params.MIPGap = 0.5
    assert repr(m) == "<pelmora.Model MIP instance m: 1 constrs, 2 vars, Parameter changes: MIPGap=0.5>"


def test_dispose_detaches_handles_and_environments(pm, m):
    x = m.addVar()
    c = m.addConstr(x <= 1)
    m.update()
    own_env, params = m._env, m.Params
    m.dispose()
    assert (x._cmodel, x._colno, c._cmodel, c._rowno) == (None, -1, None, -1)
    assert m._Model__vars is None and m._Model__sos is None
    for call in (lambda: own_env.setParam("MIPGap", 0.1), lambda: params.MIPGap):
        with pytest.raises(pm.PelmoraError) as info:
            call()
        assert (info.value.errno, str(info.value)) == (-1, "Invalid Environment")
    assert repr(params) == "<rivovivir.ParamClass: invalid or closed state>"


@pytest.mark.parametrize("call", [
    lambda m: m.getVars(), lambda m: m.getSOSs(), lambda m: m.getVarByName("x"),
    lambda m: m._Model__getVar(0), lambda m: m.update(), lambda m: m.reset(),
    lambda m: m.copy(), lambda m: m.getJSONSolution(), lambda m: m.getConcurrentEnv(0),
    lambda m: m.discardMultiobjEnvs(), lambda m: m._Model__isAttrAvailable("X"),
    lambda m: m.terminate(),
])
def test_disposed_model_refuses(pm, call):
    m = pm.Model()
    m.dispose()
    with pytest.raises(pm.PelmoraError) as info:
        call(m)
    assert (info.value.errno, str(info.value)) == (0, "Model has already been freed")


def test_context_manager(pm):
    with pm.Model("ctx") as m:
        assert isinstance(m, pm.Model)
    assert m._cmodel is None
    with pytest.raises(KeyError):
        with pm.Model() as m2:
            raise KeyError("body")
    assert m2._cmodel is None


def test_finaliser_frees_the_model(pm):
    env = pm.Env()
    m = pm.Model(env=env)
    assert env._modcnt == 1
    del m
    gc.collect()
    assert env._modcnt == 0


@pytest.mark.parametrize("make", [
    lambda pm: pm.Model("a", None, None, "extra"),
    lambda pm: pm.Env(bogus=1),
    lambda pm: pm.Batch(),
])
def test_half_made_objects_are_collected_quietly(pm, make, monkeypatch):
    reports = []
    monkeypatch.setattr("sys.unraisablehook", reports.append)
    with pytest.raises(TypeError):
        make(pm)
    gc.collect()
    assert reports == []


def test_a_foreign_handle_adopted_by_mistake_stays_its_owners(pm):
    env = pm.Env()
    with pytest.raises(pm.PelmoraError, match="^Invalid model: the handle is of an environment$"):
        pm.Model(cmodel=env._cenv)
    gc.collect()  # the half-made model is disposed
    assert repr(env) == "<rivovivir.Env, No parameter changes>"
    assert pm.Model(env=env).NumVars == 0


@pytest.mark.parametrize("copier", [copy.copy, copy.deepcopy])
def test_copies_never_share_what_the_original_owns(pm, copier):
    env = pm.Env()
    m = pm.Model("orig", env=env)
    m.addVar(name="x")
    m.update()
    twin = copier(m)
    assert isinstance(twin, pm.Model) and twin._cmodel is not m._cmodel and env._modcnt == 2
    assert [v.VarName for v in twin.getVars()] == ["x"]
    del twin
    gc.collect()
    assert m.NumVars == 1 and env._modcnt == 1
    with pytest.raises(TypeError, match="^Env objects cannot be copied$"):
        copier(env)
    assert pm.Model(env=env).NumVars == 0
    m.dispose()
    with pytest.raises(pm.PelmoraError, match="^Model has already been freed$"):
        copier(m)


def test_private_assignment_and_dir(pm, m):
    m._mine = 5
    assert vars(m)["_mine"] == 5
    listing = dir(m)
    assert listing == sorted(set(listing))
    assert {"getVars", "_Model__vars", "_mine", "Params", "NumVars", "ModelName"} <= set(listing)
    assert "LB" not in listing
    with pytest.raises(IndexError):
        m.__setattr__("", 1)


def test_lists_and_identity(pm, m):
    x = m.addVar(name="x")
    y = m.addVar(name="y")
    assert m.getVars() == []  # not before the update
    m.update()
    first = m.getVars()
    assert len(first) == 2 and first[0] is x and first[1] is y
    again = m.getVars()
    assert again is not first and all(a is b for a, b in zip(first, again))
    assert m._Model__getVar(-1) is y
    z = m.addVar(name="z")
    assert len(m.getVars()) == 2 and m._Model__getVar(-1) is z
    with pytest.raises(IndexError):
        m._Model__getVar(5)


def test_lookup_by_name(m):
    x = m.addVar(name="x")
    c = m.addConstr(x <= 1, name="c")
    m.update()
    assert m.getVarByName("x") is x and m.getVarByName("x") is x
    assert m.getConstrByName("c") is c
    assert m.getVarByName("nobody") is None and m.getConstrByName("x") is None
    x.VarName = "renamed"
    m.update()
    assert m.getVarByName("renamed") is x and m.getVarByName("x") is None


def test_owns(pm, m):
    other = pm.Model()
    try:
        x, ox = m.addVar(), other.addVar()
        assert m._owns(x) and not m._owns(ox) and m._owns(m)
        assert not m._owns(pm.Var(library_calls._api.PyCapsule_New(library_calls.pointer(m._cmodel), None, None), 0))
    finally:
        other.dispose()
    x = m.addVar()
    m.dispose()
    assert m._owns(x)  # both None


def test_collection_threshold_during_the_build(pm, monkeypatch):
    env = pm.Env()
    seen = []

    class Spy:
        def get_threshold(self):
            return gc.get_threshold()

        def set_threshold(self, *args):
            seen.append(args)

    monkeypatch.setattr(pm, "gc", Spy())
    first = gc.get_threshold()[0]
    m = pm.Model(cmodel=library_calls.new_library_model(env, numvars=first + 500))
    m.getVars()
    assert seen == [(first + 500,), (first,)]

    class Failing(pm.Model):
        def update(self):
            if self._Model__vars is not None:
                raise RuntimeError("update failed")

    seen.clear()
    f = Failing(cmodel=library_calls.new_library_model(env, numvars=3))
    with pytest.raises(RuntimeError):
        f.getVars()
    assert seen == [(first,), (first,)]  # raised to the larger value, then restored
    assert [v.index for v in f._Model__vars] == [0, 1, 2]  # all five built together
    m.dispose()
    f.dispose()


def test_json_solution(pm, m):
    with pytest.raises(pm.PelmoraError):
        m.getJSONSolution()  # no solution yet
    m.addVar(ub=1.0, obj=-1.0)
    library_calls.optimize(m)
    assert m.getJSONSolution().startswith('{"SolutionInfo"')


@pytest.mark.parametrize("get, discard", [("getConcurrentEnv", "discardConcurrentEnvs"),
                                          ("getMultiobjEnv", "discardMultiobjEnvs")])
def test_extra_environments(pm, m, get, discard):
    with pytest.raises(pm.PelmoraError) as info:
        getattr(m, get)(-1)
    assert (info.value.errno, str(info.value)) == (-1, "Environment number must be non-negative")
    e1, e2 = getattr(m, get)(1), getattr(m, get)(1)
    assert isinstance(e1, pm.Env) and e1 is not e2 and not e1._user
    assert library_calls.pointer(getattr(m, get)(1.5)._cenv) == library_calls.pointer(e1._cenv)
    e1.setParam("Method", 1)
    assert getattr(m, discard)() is None
    with pytest.raises(pm.PelmoraError, match="^Invalid Environment$"):
        e1.setParam("Method", 0)
    kept = getattr(m, get)(0)
    m.dispose()
    with pytest.raises(pm.PelmoraError, match="^Invalid Environment$"):
        kept.setParam("Method", 0)


def test_reset_notices(pm, m, tmp_path):
    log = tmp_path / "reset.log"
    m.Params.LogFile = str(log)
    m.reset()
    m.reset(1)
    with pytest.raises(TypeError, match="an integer is required"):
        m.reset("all")  # the notice goes out before the conversion
    lines = log.read_text().splitlines()
    assert lines[-3:] == ["Discarded solution information",
                          "Discarded solution information including additional information",
                          "Discarded solution information including additional information"]


def test_reset_discards_the_solution(pm, m):
    x = m.addVar(ub=1.0, obj=-1.0)
    library_calls.optimize(m)
    assert x.X == 1.0
    m.reset()
    with pytest.raises(AttributeError):
        x.X


def test_copy_is_independent(pm):
    env = pm.Env()
    m = pm.Model("orig", env=env)
    x = m.addVar(name="x")
    m.update()
    c = m.copy()
    try:
        assert c._uenv is env and env._modcnt == 2 and c._cmodel is not m._cmodel
        cx = c.getVars()[0]
        assert cx is not x and cx.VarName == "x"
        x.VarName = "changed"
        c.addVar(name="extra")
        m.update()
        c.update()
        assert (cx.VarName, len(c.getVars()), len(m.getVars())) == ("x", 2, 1)
        with pytest.raises(pm.PelmoraError, match="^Item to be removed is not in model$"):
            c.remove(x)
    finally:
        c.dispose()
        m.dispose()
    assert env._modcnt == 0
