"""Attribute arrays of MVar, MConstr and MQConstr: one attribute of every
element read, written or prefetched at once, with the accepted forms of a
new value and the refusals."""
import math

import numpy as np
import pytest

import rivovivir as pm
from matrix_helpers import m, named_vars, other  # noqa: F401


@pytest.fixture
def grid(m):
    """A 2 x 3 MVar of variables v0..v5 with lower bounds 0, -1, ... -5."""
    vs = named_vars(m, ["v%d" % i for i in range(6)])
    for i, v in enumerate(vs):
        v.LB = -i
    m.update()
    return pm.MVar.fromlist(vs).reshape(2, 3)


@pytest.fixture
def rows(m, grid):
    """An MConstr of two rows and an MQConstr of one quadratic constraint."""
    x = grid.tolist()
    cs = [m.addConstr(x[0][0] + x[0][1] <= 1, name="c0"), m.addConstr(x[1][0] >= -2, name="c1")]
    q = m.addQConstr(x[0][0] * x[0][0] <= 4, name="q0")
    m.update()
    return pm.MConstr._fromlist(cs), pm.MQConstr._fromlist([q])


def test_reads_take_the_array_shape_and_dtype(m, grid, rows):
    lb = grid.LB
    assert lb.dtype == np.float64 and lb.tolist() == [[0.0, -1.0, -2.0], [-3.0, -4.0, -5.0]]
    vtype = grid.getAttr("VType")
    assert vtype.dtype == np.dtype("U1") and vtype.tolist() == [["C"] * 3] * 2
    names = grid.VarName
    assert names.dtype == object and names.tolist() == [["v0", "v1", "v2"], ["v3", "v4", "v5"]]
    assert grid.getAttr("BranchPriority").dtype == np.int32
    assert grid[1, 2].LB.shape == () and grid[1, 2].LB.item() == -5.0
    assert grid.T.LB.tolist() == [[0.0, -3.0], [-1.0, -4.0], [-2.0, -5.0]]  # cell order, not memory order
    mc, mq = rows
    assert mc.RHS.tolist() == [1.0, -2.0] and mc.Sense.tolist() == ["<", ">"]
    assert mc.ConstrName.tolist() == ["c0", "c1"] and mq.QCRHS.tolist() == [4.0]


def test_infinities_both_ways(m, grid):
    grid.LB = -math.inf
    grid.setAttr("UB", np.array([[1.0, math.inf, 2.0], [3.0, 4.0, 5.0]]))
    m.update()
    assert (grid.LB == -np.inf).all() and grid.UB[0].tolist() == [1.0, np.inf, 2.0]
    assert m.getVars()[1].UB == math.inf


def test_values_after_a_solve(m, grid, rows):
    mc, mq = rows
    m.remove(mq.item())
    m.setObjective(pm.quicksum(grid.tolist()[0] + grid.tolist()[1]))
    m.optimize()
    # min of the sum: every variable at its lower bound, but v3 >= -2
    assert grid.X.tolist() == [[0.0, -1.0, -2.0], [-2.0, -4.0, -5.0]]
    assert grid[0].RC.tolist() == [1.0, 1.0, 1.0]
    assert mc.Pi.tolist() == [0.0, 1.0] and mc.Slack.tolist() == [2.0, 0.0]


@pytest.mark.parametrize("value, expected", [
    (1, [1.0] * 6),
    (np.array([5]), [5.0] * 6),
    ([7], [7.0] * 6),
    ((8,), [8.0] * 6),
    (np.arange(6).reshape(2, 3), [0.0, 1.0, 2.0, 3.0, 4.0, 5.0]),
    (np.arange(6.0).reshape(2, 3)[:, ::-1], [2.0, 1.0, 0.0, 5.0, 4.0, 3.0]),
    (np.array([[True, False, True]] * 2), [1.0, 0.0, 1.0] * 2),
    (np.array([[1, 2, 3], [4, 5, 6]], dtype=object), [1.0, 2.0, 3.0, 4.0, 5.0, 6.0]),
])
def test_write_forms(m, grid, value, expected):
    grid.setAttr("UB", value)
    m.update()
    assert grid.UB.ravel().tolist() == expected


@pytest.mark.parametrize("value, text", [
    (np.ones(6), "Shape mismatch"),
    (np.ones((3, 2)), "Shape mismatch"),
    ([1, 2], "Shape mismatch"),
    ([1, 2, 3, 4, 5, 6], "Shape mismatch"),
    (None, "Use scalar or ndarray to set attribute"),
    (object(), "Use scalar or ndarray to set attribute"),
])
def test_write_refusals(grid, value, text):
    with pytest.raises(AttributeError) as info:
        grid.setAttr("UB", value)
    assert str(info.value) == text


def test_a_text_is_no_number(grid):
    with pytest.raises(TypeError):
        grid.setAttr("UB", "12")  # a str is repeated as it is; the double write refuses it


def test_lists_for_one_dimensional_handles(m, grid):
    row = grid[0]
    row.UB = [1, 2, 3]
    grid[1].setAttr("UB", (4, 5, 6))
    m.update()
    assert grid.UB.tolist() == [[1.0, 2.0, 3.0], [4.0, 5.0, 6.0]]
    with pytest.raises(AttributeError, match="^Shape mismatch$"):
        grid[:1].setAttr("UB", [1, 2, 3])


def test_char_and_int_attributes(m, grid):
    grid.VType = "I"
    grid.BranchPriority = 2.7
    m.update()
    assert grid.VType.tolist() == [["I"] * 3] * 2 and grid.BranchPriority.tolist() == [[2] * 3] * 2
    grid.setAttr("VType", np.array([["B", "C", "I"], ["C", "C", "B"]]))
    m.update()
    assert grid.VType.tolist() == [["B", "C", "I"], ["C", "C", "B"]]
    with pytest.raises(ValueError):
        grid.setAttr("VType", np.array(["B"]))  # one item goes through float()
    with pytest.raises(ValueError):
        grid.setAttr("VType", "II")
    grid[0, 0].setAttr("VarName", "first")
    m.update()
    assert grid.VarName[0, 0] == "first"


@pytest.mark.parametrize("handle, call, text", [
    ("mvar", lambda h: h.getAttr("RHS"), "'rivovivir.Var' object has no attribute 'RHS'"),
    ("mvar", lambda h: h.setAttr("RHS", 1), "'rivovivir.Var' object has no attribute 'RHS'"),
    ("mconstr", lambda h: h.getAttr("LB"), "'rivovivir.Constr' object has no attribute 'LB'"),
    ("mqconstr", lambda h: h.getAttr("LB"), "'rivovivir.MQConstr' object has no attribute 'LB'"),
    ("mvar", lambda h: h.getAttr("NumVars"), "'rivovivir.Var' object has no attribute 'NumVars'"),
    ("mvar", lambda h: h.prefetchAttr("RHS"), "'pelmorapy.MVar' object has no attribute 'RHS'"),
    ("mconstr", lambda h: h.prefetchAttr("LB"), "'pelmorapy.MConstr' object has no attribute 'LB'"),
    ("mvar", lambda h: h.Bogus, "'pelmorapy.MVar' object has no attribute 'Bogus'"),
    ("mqconstr", lambda h: h.setAttr("Bogus", 1), "'pelmorapy.MQConstr' object has no attribute 'Bogus'"),
    ("mvar", lambda h: h.setAttr("X", None), "Attribute 'X' cannot be set"),
    ("mconstr", lambda h: h.setAttr("Slack", 1), "Attribute 'Slack' cannot be set"),
])
def test_attribute_refusals(grid, rows, handle, call, text):
    target = {"mvar": grid, "mconstr": rows[0], "mqconstr": rows[1]}[handle]
    with pytest.raises(AttributeError) as info:
        call(target)
    assert str(info.value) == text


def test_prefetch(grid, rows):
    assert grid.prefetchAttr("LB") is None and rows[0].prefetchAttr("RHS") is None


def test_library_failures(m, grid):
    with pytest.raises(pm.PelmoraError) as info:
        grid.X  # no solution yet
    assert (info.value.errno, info.value.message) == (pm.PMR.ERROR_DATA_NOT_AVAILABLE,
                                                      "Unable to retrieve attribute 'X'")
    m.Params.UpdateMode = 0
    m.update()
    late = pm.MVar.fromlist([m.addVar()])
    with pytest.raises(pm.PelmoraError):
        late.LB  # index -1 goes to the library, which refuses it
    with pytest.raises(AttributeError):
        late.LB = 1.0


def not_in_model(action):
    with pytest.raises(pm.PelmoraError) as info:
        action()
    return info.value.errno, info.value.message


@pytest.mark.parametrize("size", [3, 5000])  # a large array remembers what it read
def test_elements_of_another_model_are_refused(m, other, size):
    mine = m.addMVar(size, lb=-1.0).tolist()
    theirs = other.addMVar(2, lb=5.0).tolist()
    m.update()
    other.update()
    refusal = (pm.PMR.ERROR_NOT_IN_MODEL, "Variable not in model")
    # The foreign variable's index 1 names mine[1] in the first model.
    for cells in (mine[:-1] + [theirs[1]], [theirs[1]] + mine[1:]):
        mixed = pm.MVar.fromlist(cells)
        for action in (lambda: mixed.LB, lambda: mixed.getAttr("VarName"), lambda: mixed.setAttr("LB", 3.0),
                       lambda: setattr(mixed, "UB", np.full(size, 4.0)),
                       lambda: mixed.setAttr("VarName", "renamed")):
            assert not_in_model(action) == refusal
    assert m.getAttr("LB", mine) == [-1.0] * size and [v.LB for v in theirs] == [5.0, 5.0]
    assert "renamed" not in m.getAttr("VarName", mine)
    # The model field is the handle's own, open to change like the cells.
    pure = pm.MVar.fromlist(mine)
    assert pure.LB.tolist() == [-1.0] * size
    pure._cmodel = other._cmodel
    assert not_in_model(lambda: pure.LB) == refusal


def test_constraints_of_another_model_are_refused(m, other):
    x, y = m.addVar(), other.addVar()
    arrays = {pm.MConstr: ("ConstrName", [m.addConstr(x <= 1, name="c"), other.addConstr(y <= 2)]),
              pm.MQConstr: ("QCName", [m.addQConstr(x * x <= 1, name="q"), other.addQConstr(y * y <= 1)])}
    m.update()
    other.update()
    for kind, (name, cells) in arrays.items():
        mixed = kind(np.array(cells, dtype=object))
        for action in (lambda: mixed.getAttr(name), lambda: mixed.setAttr(name, "renamed")):
            assert not_in_model(action) == (pm.PMR.ERROR_NOT_IN_MODEL, "Constraint not in model")
    assert (m.getConstrs()[0].ConstrName, m.getQConstrs()[0].QCName) == ("c", "q")


def test_handles_without_a_model(pm):
    empty = pm.MVar(np.empty((0, 3), dtype=object))
    for name in ("LB", "Bogus"):
        got = empty.getAttr(name)
        assert got.dtype == np.float64 and got.shape == (0, 3)
    assert empty.setAttr("Bogus", object()) is None and empty.prefetchAttr("Bogus") is None
    empty.UB = None
    assert "UB" not in empty.__dict__


def test_disposed_models_are_never_reached(pm):
    model = pm.Model("gone")
    x = pm.MVar.fromlist([model.addVar(), model.addVar()])
    c = pm.MConstr._fromlist([model.addConstr(x.tolist()[0] <= 1)])
    model.update()
    model.dispose()
    for action in (lambda: x.LB, lambda: x.setAttr("UB", 1.0), lambda: c.RHS):
        with pytest.raises(pm.PelmoraError) as info:
            action()
        assert (info.value.errno, info.value.message) == (0, "Model has already been freed")
    assert repr(c) == "<MConstr (1,)>" and c._numrows() is None
