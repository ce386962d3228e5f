"""Model.addMVar: whole arrays of variables in one library call, their
options broadcast to the shape, their names, and the names generated from
a prefix and a shape."""
import numpy as np
import pytest

import rivovivir as pm
from matrix_helpers import m  # noqa: F401
from model_helpers import fails, handle_counts, refused


def attrs(m, mvar, *names):
    m.update()
    return [list(np.ravel(getattr(mvar, n))) for n in names]


@pytest.mark.parametrize("shape, expected", [(3, (3,)), ((4, 2), (4, 2)), ((), ()), ((2, 1, 3), (2, 1, 3))])
def test_cells_hold_the_new_variables_in_row_major_order(m, shape, expected):
    m.addVar()
    x = m.addMVar(shape)
    assert isinstance(x, pm.MVar) and x.shape == expected
    cells = np.ravel(x._vararr)
    assert [v.index for v in cells] == list(range(1, 1 + cells.size))
    assert m._Model__vars[1:] == list(cells)
    m.update()
    assert m.NumVars == 1 + cells.size


def test_options_are_broadcast_to_the_shape(m):
    x = m.addMVar((4, 2), lb=[-1, -2], ub=np.inf, obj=0.5, vtype="INTEGER")
    lb, ub, obj, vtype = attrs(m, x, "LB", "UB", "Obj", "VType")
    assert lb == [-1, -2] * 4 and ub == [np.inf] * 8 and obj == [0.5] * 8 and vtype == ["I"] * 8
    y = m.addMVar(3, lb=[-1, -2, -1], vtype=["B", "C", "I"])
    assert attrs(m, y, "LB", "UB", "VType") == [[-1, -2, -1], [np.inf] * 3, ["B", "C", "I"]]


@pytest.mark.parametrize("shape, name, expected", [
    ((2, 3), "x", ["x[0,0]", "x[0,1]", "x[0,2]", "x[1,0]", "x[1,1]", "x[1,2]"]),
    ((2,), "", ["[0]", "[1]"]),
    ((), "z", ["z"]),
    ((2, 2), [["a", "b"], ["c", "d"]], ["a", "b", "c", "d"]),
    ((2,), np.array(["é", "ü"]), ["é", "ü"]),
    ((2,), None, ["C0", "C1"]),
    ((np.int64(2), np.int32(1)), "y", ["y[0,0]", "y[1,0]"]),
    (np.int64(2), "y", ["y[0]", "y[1]"]),
])
def test_names(m, shape, name, expected):
    x = m.addMVar(shape, name=name)
    assert attrs(m, x, "VarName") == [expected]


@pytest.mark.parametrize("shape, prefix, expected", [
    ((2, 3), "x", ["x[0,0]", "x[0,1]", "x[0,2]", "x[1,0]", "x[1,1]", "x[1,2]"]),
    ((3,), "x", ["x[0]", "x[1]", "x[2]"]),
    ((), "x", ["x"]),
    ((2, 0), "x", []),
    ((1, 1, 2), "é", ["é[0,0,0]", "é[0,0,1]"]),
    ((np.int64(1), np.int32(2)), "x", ["x[0,0]", "x[0,1]"]),
])
def test_nd_indexed_names(shape, prefix, expected):
    assert pm.Model._nd_indexed_names(prefix, shape) == expected


def test_unknown_update_mode_leaves_the_cells_pending(m):
    m.Params.UpdateMode = 0
    m.addVars(5)
    x = m.addMVar(3)
    assert [v._colno for v in x.tolist()] == [-1, -1, -1]
    m.update()
    assert [v.index for v in x.tolist()] == [5, 6, 7]


def test_a_shape_without_cells_adds_nothing(m):
    x = m.addMVar((2, 0))
    assert x.shape == (2, 0) and handle_counts(m) == (0, 0, 0)
    m.update()
    assert m.NumVars == 0


@pytest.mark.parametrize("args, kwargs, error, text", [
    (([2, 3],), {}, TypeError, "int() argument must be a string, a bytes-like object or a real number, not 'list'"),
    (((4, 2),), {"lb": [1, 2, 3]}, ValueError, None),
    (((-1,),), {}, ValueError, "negative dimensions are not allowed"),
    (((2**16, 2**16),), {}, OverflowError, None),
    ((3,), {"name": ["a"]}, ValueError, "name argument has incompatible shape"),
    ((2,), {"name": ["\ud800", "b"]}, UnicodeEncodeError, None),
    ((2,), {"vtype": "Q"}, pm.PelmoraError, "Invalid vtype 'Q'"),
    ((1,), {"name": "n" * 300}, pm.PelmoraError, None),
])
def test_refusals_leave_the_model_unchanged(m, args, kwargs, error, text):
    m.addVar()
    before = handle_counts(m)
    with fails(error, text=text):
        m.addMVar(*args, **kwargs)
    assert handle_counts(m) == before
    m.update()
    assert m.NumVars == 1


@pytest.mark.parametrize("shape", [(3,), (0,)])
def test_disposed_model_is_refused(m, shape):
    m.dispose()
    with refused(0, "Model has already been freed"):
        m.addMVar(shape)
