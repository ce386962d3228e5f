"""Reading general constraints back (the query frame shared by the eighteen
queries) and piecewise-linear objectives set and read."""
import math

import numpy as np
import pytest

import rivovivir as pm
from model_helpers import IndexOnly, model, refused  # noqa: F401
from rivovivir import PMR
from test_former_crashes import run

NOT_IN_MODEL = PMR.ERROR_NOT_IN_MODEL


@pytest.fixture
def v(model):
    out = [model.addVar(lb=-10, ub=10, name=n) for n in "abc"]
    model.update()
    return out


def test_query_frame_refuses_pending_and_removed_handles(model, v):
    g = model.addGenConstrExp(v[0], v[1])
    with refused(NOT_IN_MODEL, "general constraint not in model"):
        model.getGenConstrExp(g)
    model.update()
    model.remove(g)
    assert model.getGenConstrExp(g) == (v[0], v[1])  # removal pending: the old index serves
    model.update()
    with refused(NOT_IN_MODEL, "general constraint not in model"):
        model.getGenConstrExp(g)


def test_query_returns_the_models_own_handles(model, v):
    g = model.addGenConstrMax(v[2], [v[1], v[0]])
    model.update()
    resvar, vars, _ = model.getGenConstrMax(g)
    cached = model.getVars()
    assert resvar is cached[2] and vars[0] is cached[1] and vars[1] is cached[0]


def test_query_of_another_kind_is_the_librarys_refusal(model, v):
    g = model.addGenConstrAbs(v[0], v[1])
    model.update()
    with pytest.raises(pm.PelmoraError) as info:
        model.getGenConstrMax(g)
    assert (info.value.errno, info.value.message) == (
        PMR.ERROR_INVALID_ARGUMENT, "General constraint 0 is of type ABS, not MAX")
    with pytest.raises(pm.PelmoraError) as info:
        model.getGenConstrExpA(pm.GenConstr(model._cmodel, 7))
    assert info.value.errno == PMR.ERROR_INDEX_OUT_OF_RANGE


# One constraint of each kind over the variables a, b, c, as its query reads it.
ADD_ONE = {
    "Max": lambda m, v: m.addGenConstrMax(v[2], [v[0], v[1]]),
    "Min": lambda m, v: m.addGenConstrMin(v[2], [v[0], v[1]]),
    "Abs": lambda m, v: m.addGenConstrAbs(v[2], v[0]),
    "And": lambda m, v: m.addGenConstrAnd(v[2], [v[0]]),
    "Or": lambda m, v: m.addGenConstrOr(v[2], [v[0]]),
    "Norm": lambda m, v: m.addGenConstrNorm(v[2], [v[0]], 1),
    "Indicator": lambda m, v: m.addGenConstrIndicator(v[2], 1, v[0] <= 1),
    "PWL": lambda m, v: m.addGenConstrPWL(v[0], v[1], [0, 1], [0, 1]),
    "Poly": lambda m, v: m.addGenConstrPoly(v[0], v[1], [1, 2]),
    **{kind: (lambda m, v, kind=kind: getattr(m, "addGenConstr" + kind)(v[0], v[1]))
       for kind in ("Exp", "Log", "Logistic", "Sin", "Cos", "Tan")},
    **{kind: (lambda m, v, kind=kind: getattr(m, "addGenConstr" + kind)(v[0], v[1], 2))
       for kind in ("ExpA", "LogA", "Pow")},
}


@pytest.mark.parametrize("kind", ADD_ONE)
def test_queries_refuse_a_handle_of_another_model_or_kind(model, v, kind):
    ADD_ONE[kind](model, v)
    other = pm.Model()
    try:
        theirs = ADD_ONE[kind](other, [other.addVar(lb=-10, ub=10) for _ in range(3)])
        other.update()
        model.update()
        query = getattr(model, "getGenConstr" + kind)
        with refused(NOT_IN_MODEL, "general constraint not in model"):
            query(theirs)  # index 0 names a constraint of this model as well
    finally:
        other.dispose()
    # Handles of other kinds and objects that are no handles at all.
    for handle in (v[0], model.addSOS(1, [v[0], v[1]]), IndexOnly(), "no handle"):
        model.update()
        with pytest.raises(TypeError) as info:
            query(handle)
        assert str(info.value) == f"{handle} is not a general constraint"


def test_sos_and_pwl_objectives_refuse_a_handle_of_another_model_or_kind(model, v):
    model.addSOS(1, [v[0], v[1]])
    other = pm.Model()
    try:
        ov = other.addVar(name="o")
        os_ = other.addSOS(1, [ov])
        other.update()
        model.update()
        with refused(NOT_IN_MODEL, "SOS not in model"):
            model.getSOS(os_)
        for call in (lambda: model.setPWLObj(ov, [0, 1], [1, 2]), lambda: model.getPWLObj(ov)):
            with refused(NOT_IN_MODEL, "Variable not in model"):
                call()
    finally:
        other.dispose()
    with pytest.raises(TypeError, match="^<pelmora.Var a> is not an SOS$"):
        model.getSOS(v[0])
    model.update()
    assert model.getPWLObj(v[0]) == []


def test_query_of_an_empty_operand_list(model, v):
    g = model.addGenConstrOr(v[0], [])
    model.update()
    assert model.getGenConstrOr(g) == (v[0], [])


def test_queries_build_the_handle_lists_of_an_adopted_model(model, v):
    model.addGenConstrPWL(v[0], v[1], [0, 1], [2, 3], "p")
    model.update()
    adopted = model.copy()
    g = pm.GenConstr(adopted._cmodel, 0)
    xvar, yvar, xpts, ypts = adopted.getGenConstrPWL(g)
    assert (xvar.VarName, yvar.VarName, xpts, ypts) == ("a", "b", [0.0, 1.0], [2.0, 3.0])
    assert xvar is adopted.getVars()[0]
    adopted.dispose()


# --- piecewise-linear objectives -----------------------------------------------------

@pytest.mark.parametrize("x, y", [([1, 2, 3], [1, 2, 4]), ((1, 2), (0.5, 0)), (np.array([1.0, 2.0]), np.array([3, 4]))])
def test_pwlobj_round_trip(model, v, x, y):
    assert model.setPWLObj(v[0], x, y) is None
    model.update()
    assert model.getPWLObj(v[0]) == [(float(a), float(b)) for a, b in zip(x, y)]
    assert model.getPWLObj(v[1]) == []


def test_pwlobj_refusals(model, v):
    with refused(-1, "Arguments x and y must have the same length"):
        model.setPWLObj(v[0], [1, 2], [1])
    for call in (lambda: model.setPWLObj(3, [1], [1]), lambda: model.getPWLObj("v")):
        with refused(-1, "First argument must be a Var"):
            call()
    with pytest.raises(TypeError):
        model.setPWLObj(v[0], [1, "a"], [1, 2])
    with refused(PMR.ERROR_INVALID_PIECEWISE_OBJ,
                 "Breakpoints of the piecewise-linear objective of variable 0 are not in non-decreasing order of x"):
        model.setPWLObj(v[0], [2, 1], [1, 2])
    model.Params.UpdateMode = 0
    model.update()
    late = model.addVar()
    with refused(NOT_IN_MODEL, "Variable not in model"):
        model.getPWLObj(late)
    model.update()
    assert model.getPWLObj(v[0]) == []  # nothing was set by the refusals


def test_pwlobj_on_a_disposed_model():
    m = pm.Model()
    x = m.addVar()
    m.dispose()
    for call in (lambda: m.setPWLObj("not even a var", [], []), lambda: m.getPWLObj(x)):
        with refused(0, "Model has already been freed"):
            call()


def test_pwlobj_replaces_the_linear_objective_when_solved(model, v):
    # min 5a + f(a) with f through (0, 3), (1, 1), (2, 4): the 5 is replaced, a = 1
    model.Params.OutputFlag = 0
    v[0].Obj = 5
    model.setPWLObj(v[0], [0, 1, 2], [3, 1, 4])
    model.optimize()
    assert (v[0].X, model.ObjVal, v[0].PWLObjCvx) == (pytest.approx(1.0), pytest.approx(1.0), 1)


def test_norm_which_at_or_beyond_infinity_reads_as_infinity(model, v):
    g = model.addGenConstrNorm(v[0], [v[1]], 1e101)
    model.update()
    assert model.getGenConstrNorm(g)[2] == math.inf


REPLACE_PWL_OBJECTIVES = """
    from memory_helpers import memory_in_use
    m = pm.Model(env=pm.Env(params={"OutputFlag": 0}))
    x = m.addVar()
    points = list(range(20))

    def cycles(n):
        for _ in range(n):
            m.setPWLObj(x, points, points)
            m.update()

    cycles(2000)
    before = memory_in_use()
    cycles(100_000)
    print(memory_in_use() - before)
"""


def test_replacing_a_pwl_objective_keeps_no_memory(tmp_path):
    grown = int(run(REPLACE_PWL_OBJECTIVES, cwd=tmp_path).split()[-1])
    # Each replaced objective kept would be 16 bytes a point: 32 MB here.
    assert grown < 2_000_000
