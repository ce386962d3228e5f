"""Callbacks from Python: where codes, the callback-time queries and
submissions of Model, their refusals, CallbackClass and the solver-callback
trampoline."""
import ctypes

import pytest

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import hard_mip, knapsack, lp, make, multi_objective, unraisable  # noqa: F401

CB = PMR.Callback
OUTSIDE = (PMR.ERROR_CALLBACK, "This method can only be called from inside a running callback")


def solve(m, body):
    """Solves m with a callback that runs body(model, where) and records what
    it raises, as (where, exception); returns the records."""
    errors = []

    def callback(model, where):
        try:
            body(model, where)
        except Exception as e:  # noqa: BLE001 - inspected by the test
            errors.append((where, e))

    m.optimize(callback)
    return errors


def refusal(e):
    assert isinstance(e, pm.PelmoraError)
    return e.errno, e.message


def test_where_codes_of_a_mip(make):
    m = make(hard_mip, output=1, n=30, k=5)
    wheres = []
    m.optimize(lambda model, where: wheres.append((model, where)))
    assert all(model is m and type(where) is int for model, where in wheres)
    assert {CB.POLLING, CB.MIP, CB.MIPSOL, CB.MIPNODE, CB.MESSAGE} <= {w for _, w in wheres}
    assert m.ObjVal == pytest.approx(589.0)


def test_where_codes_of_an_lp_by_simplex(make):
    m = make(hard_mip, n=50, k=6)
    m.update()
    for v in m.getVars():
        v.VType = PMR.CONTINUOUS
    m.Params.Method = 1
    iterations = []
    errors = solve(m, lambda model, where: iterations.append(
        (where, model.cbGet(CB.SPX_ITRCNT) if where == CB.SIMPLEX else None)))
    assert not errors and m.Status == PMR.OPTIMAL
    wheres = {w for w, _ in iterations}
    assert CB.SIMPLEX in wheres and not wheres & {CB.MIP, CB.MIPSOL, CB.MIPNODE}
    assert all(count >= 0 for w, count in iterations if w == CB.SIMPLEX)


def test_cbget_values(make):
    m = make(knapsack, output=1)
    got = {}

    def body(model, where):
        if where == CB.MIP and "mip" not in got:
            got["mip"] = [model.cbGet(w) for w in (CB.RUNTIME, CB.MIP_OBJBST, CB.MIP_OBJBND, CB.MIP_NODCNT,
                                                   CB.MIP_SOLCNT)]
        elif where == CB.MIPSOL:
            got.setdefault("mipsol", model.cbGet(CB.MIPSOL_OBJ))
            got.setdefault("float what", model.cbGet(float(CB.MIPSOL_OBJ) + 0.7))
        elif where == CB.MESSAGE:
            got.setdefault("messages", []).append(model.cbGet(CB.MSG_STRING))

    assert solve(m, body) == []
    runtime, best, bound, nodes, count = got["mip"]
    assert type(runtime) is float and runtime >= 0
    assert type(best) is float and type(bound) is float and best <= bound + 1e-9
    assert type(nodes) is float and type(count) is int
    assert got["mipsol"] in (8.0, 9.0) and got["float what"] == got["mipsol"]
    assert all(type(t) is str for t in got["messages"]) and any("HiGHS" in t for t in got["messages"])


@pytest.mark.parametrize("what, error", [
    (CB.MIPSOL_SOL, (0, "Array data requested from cbGet()")),
    (CB.MIP_OBJBST, (PMR.ERROR_CALLBACK, "Callback error")),
    (4999, (PMR.ERROR_INVALID_ARGUMENT, "Unknown callback what code 4999")),
])
def test_cbget_refusals(make, what, error):
    m = make(knapsack)
    errors = solve(m, lambda model, where: model.cbGet(what) if where == CB.MIPSOL else None)
    assert errors and all(refusal(e) == error for _, e in errors)


@pytest.mark.parametrize("what, exc, text", [
    ("6002", TypeError, "an integer is required"),
    (1 << 40, OverflowError, "signed integer is greater than maximum"),
])
def test_cbget_what_conversion(make, what, exc, text):
    m = make(knapsack)
    errors = solve(m, lambda model, where: model.cbGet(what) if where == CB.MIPSOL else None)
    assert errors and all(type(e) is exc and str(e) == text for _, e in errors)


@pytest.mark.parametrize("call, where, text", [
    (lambda m, v: m.cbGetNodeRel(v), CB.MIPSOL, "where != PMR.Callback.MIPNODE"),
    (lambda m, v: m.cbGetSolution(v), CB.MIPNODE, "where != PMR.Callback.MIPSOL"),
    (lambda m, v: m.cbSetSolution(v, [1.0] * 3), CB.MESSAGE,
     "where != PMR.Callback.MIP, PMR.Callback.MIPNODE, or PMR.Callback.MIPSOL"),
    (lambda m, v: m.cbUseSolution(), CB.MESSAGE,
     "where != PMR.Callback.MIP, PMR.Callback.MIPNODE, or PMR.Callback.MIPSOL"),
    (lambda m, v: m.cbCut(v[0] <= 1), CB.MIPSOL, "where != PMR.Callback.MIPNODE"),
    (lambda m, v: m.cbLazy(v[0] <= 1), CB.MIP, "where != PMR.Callback.MIPNODE or PMR.Callback.MIPSOL"),
])
def test_methods_refuse_other_where_codes(make, call, where, text):
    m = make(knapsack, output=1)
    m.Params.LazyConstraints = 1
    m.update()
    x = m.getVars()
    errors = solve(m, lambda model, w: call(model, x) if w == where else None)
    assert errors and all(refusal(e) == (PMR.ERROR_CALLBACK, text) for _, e in errors)
    assert m.ObjVal == pytest.approx(9.0)


CALLBACK_TIME = [
    lambda m, x: m.cbGet(CB.RUNTIME),
    lambda m, x: m.cbGetSolution(x),
    lambda m, x: m.cbGetNodeRel(x),
    lambda m, x: m.cbSetSolution(x, [1.0] * 3),
    lambda m, x: m.cbUseSolution(),
    lambda m, x: m.cbCut(x[0] <= 1),
    lambda m, x: m.cbLazy(x[0] <= 1),
    lambda m, x: m.cbProceed(),
    lambda m, x: m.cbStopOneMultiObj(0),
]


@pytest.mark.parametrize("kept", [False, True])
@pytest.mark.parametrize("call", CALLBACK_TIME)
def test_callback_time_methods_after_the_callback(make, call, kept):
    m = make(knapsack)
    m.update()
    x = m.getVars()
    data = []
    m.optimize(lambda model, where: data.append(model._callback._cbdata))
    # The wrapper stays, but the library's data of its last call is gone;
    # data kept from a call and put back is refused the same way.
    if kept:
        m._callback._cbdata, m._callback._where = data[-1], CB.MIPSOL
    with pytest.raises(pm.PelmoraError) as info:
        call(m, x)
    assert refusal(info.value) == OUTSIDE


@pytest.mark.parametrize("call", CALLBACK_TIME)
def test_callback_time_methods_without_a_callback(make, call):
    m = make(knapsack)
    m.update()
    x = m.getVars()
    m.optimize()
    with pytest.raises(AttributeError, match="'NoneType' object has no attribute"):
        call(m, x)


def test_cbgetsolution_shapes_and_cache(make):
    m = make(knapsack)
    m.update()
    a, b, c = m.getVars()
    keys = pm.tupledict({("a",): a, ("c",): c})
    results = []

    def body(model, where):
        if where != CB.MIPSOL:
            return
        assert model._callback._sol is None
        values = model.cbGetSolution([a, b, c])
        results.append((values, model.cbGetSolution(b), model.cbGetSolution(keys), model.cbGetSolution((a, c)),
                        model.cbGetSolution([]), model.cbGetSolution({})))
        # Later queries of the same call read what the first one fetched.
        model._callback._sol[1] = 42.0
        results.append(model.cbGetSolution(b))

    assert solve(m, body) == []
    values, single, by_key, pair, empty, empty_dict = results[-2]
    assert values == [1.0, 1.0, 0.0] and single == 1.0
    assert type(by_key) is pm.tupledict and dict(by_key) == {("a",): 1.0, ("c",): 0.0}
    assert pair == [1.0, 0.0] and empty == [] and type(empty_dict) is pm.tupledict and len(empty_dict) == 0
    assert results[-1] == 42.0


def test_cbgetnoderel_at_the_root(make):
    m = make(knapsack)
    m.update()
    x = m.getVars()
    relaxations = []
    assert solve(m, lambda model, where: relaxations.append(model.cbGetNodeRel(x))
                 if where == CB.MIPNODE else None) == []
    assert relaxations[0] == pytest.approx([1.0, 2 / 3, 1.0])


@pytest.mark.parametrize("call", [
    lambda m, other, gone: m.cbGetSolution([m.getVars()[0], other]),
    lambda m, other, gone: m.cbGetSolution(gone),
    lambda m, other, gone: m.cbGetSolution({"x": gone}),
    lambda m, other, gone: m.cbSetSolution(other, 1.0),
    lambda m, other, gone: m.cbSetSolution([gone], [0.0]),
])
def test_variables_not_in_the_model_are_refused(make, call):
    m, other_model = make(knapsack), make(lp)
    other_model.update()
    other = other_model.getVars()[0]
    gone = m.addVar()
    m.update()
    m.remove(gone)
    errors = solve(m, lambda model, where: call(model, other, gone) if where == CB.MIPSOL else None)
    assert errors and all(refusal(e) == (PMR.ERROR_NOT_IN_MODEL, "Variable not in model") for _, e in errors)


def test_map_coldata_to_vars(make):
    m = make(lp)
    m.addVar(name="z")
    m.update()
    x, y, z = m.getVars()
    coldata = [1.0, 2.0, 3.0]
    mapped = pm.Model._map_coldata_to_vars
    assert mapped(coldata, z) == 3.0
    assert mapped(coldata, [x, z]) == [1.0, 3.0] and mapped(coldata, (y, x)) == [2.0, 1.0]
    by_key = mapped(coldata, pm.tupledict([((0,), z)]))
    assert type(by_key) is pm.tupledict and dict(by_key) == {(0,): 3.0}
    assert mapped(coldata, []) == [] and mapped(coldata, {}) == pm.tupledict()
    with pytest.raises(IndexError):
        mapped([1.0, 2.0], z)
    m.Params.UpdateMode = 0
    pending = m.addVar()  # no index before the update
    with pytest.raises(pm.PelmoraError) as info:
        mapped(coldata, [x, pending])
    assert refusal(info.value) == (PMR.ERROR_NOT_IN_MODEL, "Variable not in model")


def test_heuristic_solution_given_at_the_end_of_the_callback(make):
    first = make(hard_mip, n=30, k=5)
    first.optimize()
    best = [v.X for v in first.getVars()]
    m = make(hard_mip, n=30, k=5)
    m.Params.NodeLimit = 0  # HiGHS gets no chance to find it itself
    m.update()
    x = m.getVars()
    given = []

    def body(model, where):
        if where == CB.MIPNODE and not given:
            given.append(model.cbSetSolution(x, best))

    assert solve(m, body) == [] and given == [None]
    assert m.ObjVal == pytest.approx(589.0)


def test_cbusesolution(make):
    m = make(knapsack)
    m.update()
    a, b, c = m.getVars()
    used = []

    def body(model, where):
        if where == CB.MIPNODE and not used:
            used.append(model.cbUseSolution())  # nothing pending
            model.cbSetSolution({"a": a, "b": b}, {"a": 1.0, "b": 0.0})
            model.cbSetSolution(c, 0.0)
            model.cbSetSolution(b, 1.0)  # the later value wins
            assert model._callback._setsol == [1.0, 1.0, 0.0]
            used.append(model.cbUseSolution())
            used.append(model._callback._setsol)

    assert solve(m, body) == []
    assert used == [None, 9.0, None]


@pytest.mark.parametrize("lazy", [
    lambda a, b: (a + b <= 1,),
    lambda a, b: (2 * a + 2 * b + 3 <= 5,),  # the constant moves to the right-hand side
    lambda a, b: (a + b, PMR.LESS_EQUAL, 1),
])
def test_lazy_constraints_give_the_constrained_optimum(make, lazy):
    # The optimum a = b = 1 (9) breaks a + b <= 1; a = c = 1 (8) is left.
    m = make(knapsack)
    m.Params.LazyConstraints = 1
    m.update()
    a, b, c = m.getVars()
    given = []

    def body(model, where):
        if where == CB.MIPSOL and sum(model.cbGetSolution([a, b])) > 1.5:
            given.append(where)
            model.cbLazy(*lazy(a, b))

    assert solve(m, body) == [] and given
    assert m.Status == PMR.OPTIMAL and m.ObjVal == pytest.approx(8.0)
    assert [v.X for v in m.getVars()] == pytest.approx([1.0, 0.0, 1.0])


def test_lazy_constraints_need_the_parameter(make):
    m = make(knapsack)
    m.update()
    b = m.getVars()[1]
    errors = solve(m, lambda model, where: model.cbLazy(b <= 0) if where == CB.MIPSOL else None)
    assert errors and refusal(errors[0][1]) == (
        PMR.ERROR_CALLBACK, "Lazy constraints need the parameter LazyConstraints set to 1")
    assert m.ObjVal == pytest.approx(9.0)


@pytest.mark.parametrize("cut", [
    lambda a, b, c: ((a + b + c <= 2),),
    lambda a, b, c: (a + b + c, "<=", 2),
    lambda a, b, c: (a + b + c - 2, PMR.LESS_EQUAL, pm.LinExpr()),
])
def test_user_cut_at_the_root(make, cut):
    m = make(knapsack)
    m.update()
    x = m.getVars()
    bounds = []

    def body(model, where):
        if where == CB.MIPNODE:
            bounds.append(model.cbGet(CB.MIPNODE_OBJBND))
            model.cbCut(*cut(*x))

    assert solve(m, body) == []
    # At most two items fit: the cut makes the root relaxation integral.
    assert bounds[0] == pytest.approx(32 / 3) and bounds[1] == pytest.approx(9.0)
    assert m.ObjVal == pytest.approx(9.0)


@pytest.mark.parametrize("cut, error", [
    (lambda x, other: x[0] * x[0] <= 1, (TypeError, "Cannot convert rivovivir.QuadExpr to rivovivir.LinExpr")),
    (lambda x, other: x[0] + other <= 1, (pm.PelmoraError, "Variable not in model")),
    (lambda x, other: (x[0], None, 1), (TypeError, "'NoneType' object is not subscriptable")),
    (lambda x, other: (x[0], "", 1), (IndexError, "string index out of range")),
])
def test_cut_refusals(make, cut, error):
    m, other_model = make(knapsack), make(lp)
    other_model.update()
    other = other_model.getVars()[0]
    m.update()
    x = m.getVars()

    def body(model, where):
        if where == CB.MIPNODE:
            args = cut(x, other)
            model.cbCut(*args) if isinstance(args, tuple) else model.cbCut(args)

    errors = solve(m, body)
    assert errors and all((type(e), str(e)) == error for _, e in errors)
    if error[0] is pm.PelmoraError:
        assert errors[0][1].errno == 0


def test_proceed_ends_the_root_rounds(make):
    m = make(knapsack)
    m.update()
    a, b, c = m.getVars()
    nodes = []

    def body(model, where):
        if where == CB.MIPNODE:
            nodes.append(where)
            model.cbCut(a + b + c <= 2)
            model.cbProceed()

    assert solve(m, body) == [] and nodes == [CB.MIPNODE]


def test_multi_objective_solution_and_stop(make):
    m = make(multi_objective)
    m.update()
    x = m.getVars()
    seen = []

    def body(model, where):
        if where == CB.MULTIOBJ:
            seen.append((model.cbGet(CB.MULTIOBJ_OBJCNT), model.cbGetSolution(x), model.cbStopOneMultiObj(1)))

    assert solve(m, body) == []
    # Between the objectives: the first one's solution; the second is stopped.
    assert seen == [(1, [4.0, 0.0], None)]
    assert [v.X for v in x] == pytest.approx([4.0, 0.0])


def test_stopping_an_objective_that_does_not_exist(make):
    m = make(knapsack)
    errors = solve(m, lambda model, where: model.cbStopOneMultiObj(5) if where == CB.MIPSOL else None)
    assert errors and refusal(errors[0][1]) == (PMR.ERROR_INDEX_OUT_OF_RANGE,
                                                "Objective 5 does not exist (NumObj is 1)")


def test_callback_class():
    assert PMR.Callback._CallbackClass__cbfunc is None and not hasattr(PMR.Callback, "_n")
    assert isinstance(PMR.Callback, pm.CallbackClass) and PMR.callback is PMR.Callback


def test_raising_callback_drops_its_solution(make, unraisable):
    m = make(knapsack)
    m.update()
    a = m.getVars()[0]
    seen = []

    def callback(model, where):
        if where == CB.MIPNODE:
            model.cbSetSolution(a, 1.0)
            seen.append(model._callback)
            raise RuntimeError("after setting a solution")

    m.optimize(callback)
    assert seen and [r.object for r in unraisable] == ["rivovivir.callbackstub"] * len(seen)
    assert m.ObjVal == pytest.approx(9.0)
    assert m._callback._cbdata is None


# --- the trampoline called directly, as the library calls it ---------------

STUB = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p)


def callbackstub():
    get = ctypes.pythonapi.PyCapsule_GetPointer
    get.restype, get.argtypes = ctypes.c_void_p, [ctypes.py_object, ctypes.c_char_p]
    capsule = pm._C_API["callbackstub"]
    return STUB(get(capsule, b"int (__stdcall )(void *, void *, int, void *)"))


class FakeModel:
    def __init__(self, calls):
        self._callback = self
        self.calls = calls

    def callback(self, model, cbdata, where):
        self.calls.append((model, cbdata, where))
        return "ignored"


@pytest.fixture
def map_entry():
    """Sets modelmap[key] for the test and removes it afterwards."""
    modelmap = vars(pm)["__modelmap"]
    keys = []

    def put(key, value):
        keys.append(key)
        modelmap[key] = value

    yield put
    for k in keys:
        del modelmap[k]


def test_trampoline_with_an_unknown_model_calls_nothing(unraisable):
    assert callbackstub()(0x7777, 0x10, CB.MIP, None) == 0
    assert unraisable == []


def test_trampoline_calls_the_wrapper_of_the_mapped_model(map_entry, unraisable):
    calls = []
    fake = FakeModel(calls)
    map_entry(0x7778, fake)
    assert callbackstub()(0x7778, None, CB.MIPSOL, None) == 0
    assert calls == [(fake, None, CB.MIPSOL)] and unraisable == []


def test_trampoline_for_a_finished_solve_reports_once(map_entry, unraisable):
    map_entry(0x7779, None)
    assert callbackstub()(0x7779, 0x10, CB.MIP, None) == 0
    [report] = unraisable
    assert report.object == "rivovivir.callbackstub" and report.exc_type is AttributeError


@pytest.mark.parametrize("adopt", [
    lambda m, tmp_path: m.copy(),
    lambda m, tmp_path: (m.write(str(tmp_path / "k.lp")), pm.read(str(tmp_path / "k.lp"), env=m._uenv))[1],
])
def test_listings_in_callbacks_of_adopted_models(make, tmp_path, unraisable, adopt):
    # An adopted model builds its handle lists on first need, here inside the
    # callback, while the solve runs.
    original = make(knapsack)
    original.update()
    m = adopt(original, tmp_path)
    seen = []

    def callback(model, where):
        if not seen:
            seen.append([v.VarName for v in model.getVars()])
            seen.append([c.ConstrName for c in model.getConstrs()])
            seen.append((model.getSOSs(), model.getQConstrs(), model.getGenConstrs()))
            seen.append(model.getVarByName("b").VarName)

    try:
        m.optimize(callback)
    finally:
        m.dispose()
    assert unraisable == []
    assert seen == [["a", "b", "c"], ["weight"], ([], [], []), "b"]
