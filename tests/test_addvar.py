"""Model.addVar: options, columns, numbering by UpdateMode, refusals."""
import math

import pytest

import rivovivir as pm
from model_helpers import handle_counts, model  # noqa: F401
from rivovivir import PMR


def test_defaults(model):
    x = model.addVar()
    model.update()
    assert (x.LB, x.UB, x.Obj, x.VType) == (0.0, math.inf, 0.0, "C")
    assert pm.Model.addVar.__defaults__ == (0.0, 1e100, 0.0, "C", "", None)


@pytest.mark.parametrize(
    "args, kwargs, expected",
    [
        ((-1, 5, 2.5, "I", "x"), {}, (-1.0, 5.0, 2.5, "I", "x")),
        ((), {"vtype": "INTEGER", "name": "n"}, (0.0, math.inf, 0.0, "I", "n")),
        ((), {"lb": -math.inf, "ub": math.inf, "vtype": "B"}, (-math.inf, math.inf, 0.0, "B", None)),
        ((), {"lb": -1e100, "obj": 3}, (-math.inf, math.inf, 3.0, "C", None)),
        ((), {"name": "xé"}, (0.0, math.inf, 0.0, "C", "xé")),
        ((), {"name": b"raw"}, (0.0, math.inf, 0.0, "C", "raw")),
    ],
)
def test_options_reach_the_library(model, args, kwargs, expected):
    x = model.addVar(*args, **kwargs)
    model.update()
    lb, ub, obj, vtype, name = expected
    assert (x.LB, x.UB, x.Obj, x.VType) == (lb, ub, obj, vtype)
    if name is not None:
        assert x.VarName == name
        assert model.getVarByName(name) is x


@pytest.mark.parametrize("mode, first, second", [(1, 3, 4), (0, -1, -1)])
def test_numbering_by_update_mode(model, mode, first, second):
    for _ in range(3):
        model.addVar()
    model.update()
    model.Params.UpdateMode = mode
    model.update()
    x, y = model.addVar(), model.addVar()
    assert (x._colno, y._colno) == (first, second)
    assert model.getVars()[3:] == []  # listed only after the update
    model.update()
    assert (x._colno, y._colno) == (3, 4)
    assert model.getVars()[3:] == [x, y]


@pytest.fixture
def rows(model):
    x = model.addVar(name="x")
    c0 = model.addConstr(x <= 1, "c0")
    c1 = model.addConstr(x >= 0, "c1")
    model.update()
    return c0, c1


def column_of(m, var):
    m.update()
    col = m.getCol(var)
    return {col.getConstr(i).ConstrName: col.getCoeff(i) for i in range(col.size())}


def test_column_pairs_are_merged_and_the_column_stays_normalised(model, rows):
    c0, c1 = rows
    col = pm.Column([1.0, 2.0, 5.0, 1.0, -1.0], [c0, c0, c1, c1, c1])
    y = model.addVar(obj=1.0, column=col)
    assert column_of(model, y) == {"c0": 3.0, "c1": 5.0}
    assert col.size() == 2 and col.getConstr(0) is c0 and col.getCoeff(0) == 3.0


def test_empty_column(model, rows):
    y = model.addVar(column=pm.Column())
    assert column_of(model, y) == {}


def test_column_of_a_constraint_numbered_at_once(model, rows):
    x = model.getVars()[0]
    c2 = model.addConstr(2 * x <= 4, "c2")  # UpdateMode 1: final index at once
    y = model.addVar(column=pm.Column(7.0, c2))
    assert column_of(model, y) == {"c2": 7.0}


def test_column_refusals_add_nothing(model, rows):
    other = pm.Model()
    try:
        foreign = other.addConstr(other.addVar() <= 1)
        other.update()
        model.Params.UpdateMode = 0
        model.update()
        pending = model.addConstr(model.getVars()[0] <= 3)
        before = handle_counts(model)
        for constr in (pending, foreign):
            with pytest.raises(pm.PelmoraError) as e:
                model.addVar(column=pm.Column([1.0], [constr]))
            assert (e.value.errno, str(e.value)) == (PMR.ERROR_NOT_IN_MODEL, "Constraint not in model")
        assert handle_counts(model) == before
        model.update()
        assert len(model.getVars()) == 1
    finally:
        other.dispose()


@pytest.mark.parametrize(
    "kwargs, error",
    [
        ({"vtype": ""}, IndexError),
        ({"vtype": b"C"}, TypeError),
        ({"vtype": ["CC"]}, ValueError),
        ({"name": None}, AttributeError),
        ({"obj": "1"}, TypeError),
        ({"ub": None}, TypeError),
        ({"column": [1, 2]}, AttributeError),
    ],
)
def test_argument_errors_add_nothing(model, kwargs, error):
    with pytest.raises(error):
        model.addVar(**kwargs)
    model.update()
    assert (len(model.getVars()), handle_counts(model)) == (0, (0, 0, 0))


def test_library_refusal_adds_no_handle(model):
    with pytest.raises(pm.PelmoraError) as e:
        model.addVar(vtype="X")
    assert e.value.errno == PMR.ERROR_INVALID_ARGUMENT
    assert "vtype" in str(e.value)
    assert handle_counts(model) == (0, 0, 0)
    x = model.addVar()
    assert x._colno == 0


def test_disposed_model(model):
    model.dispose()
    with pytest.raises(pm.PelmoraError, match="Model has already been freed"):
        model.addVar()


def test_update_mode_is_read_once_per_update(model):
    assert model._Model__updatemode == -1
    model.addVar()
    assert model._Model__updatemode == 1
    model.Params.UpdateMode = 0  # not seen before the next update
    assert model.addVar()._colno == 1
    assert model._Model__getupdatemode() == 1
    model.update()
    assert model._Model__updatemode == -1
    assert model.addVar()._colno == -1
    assert model._Model__getupdatemode() == 0
