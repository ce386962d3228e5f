"""MVar as an array of variable handles: construction, indexing, the text
form with its marks, index arrays, attribute sugar and dir(), and the shape
operations (transpose, reshape, diagonal, squeeze) and the column gather."""
import copy
import warnings

import numpy as np
import pytest

from matrix_helpers import m, named_vars, other  # noqa: F401


@pytest.fixture
def vs(m):
    """Six named variables a..f, in the model."""
    return named_vars(m, "abcdef")


@pytest.fixture
def grid(pm, vs):
    """The variables as a 2 x 3 MVar: a b c over d e f."""
    return pm.MVar.fromlist([vs[:3], vs[3:]])


def cells(x):
    return x.tolist() if x.ndim else x.item()


def names(x):
    return np.vectorize(lambda v: v.VarName, otypes=[object])(x._vararr).tolist()


@pytest.mark.parametrize("build, shape", [
    (lambda vs: vs[:4], (4,)),
    (lambda vs: [vs[:2], vs[2:4]], (2, 2)),
    (lambda vs: tuple(vs[:2]), (2,)),
    (lambda vs: vs[0], ()),
    (lambda vs: [], (0,)),
])
def test_fromlist_shapes(pm, vs, build, shape):
    source = build(vs)
    x = pm.MVar.fromlist(source)
    assert x.shape == shape and type(x) is pm.MVar
    assert (x.tolist() is source) if shape == () else x.tolist() == list(source)


@pytest.mark.parametrize("bad, text", [
    (lambda vs: [vs[0], 5], "'5' is not valid input"),
    (lambda vs: [[vs[0], "y"]], "'y' is not valid input"),
    (lambda vs: (vs[0], None), "'None' is not valid input"),
])
def test_fromlist_refuses_other_leaves(pm, vs, bad, text):
    with pytest.raises(ValueError) as info:
        pm.MVar.fromlist(bad(vs))
    assert str(info.value) == "MVar.fromlist expects a list of Vars, " + text


def test_fromvar_and_constructor_forms(pm, m, vs):
    x = pm.MVar.fromvar(vs[0])
    assert x.shape == () and x.item() is vs[0] and x.tolist() is vs[0]
    assert x._cmodel is m._cmodel
    source = np.array(vs[:3], dtype=object)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        y = pm.MVar(source)
    source[0] = vs[5]  # the MVar keeps its own copy
    assert y.tolist() == vs[:3] and y._vararr is not source
    with pytest.warns(DeprecationWarning) as record:
        one = pm.MVar(vs[0])
        two = pm.MVar(vs[:2])
    assert [str(w.message) for w in record] == [
        "The MVar constructor is deprecated, use MVar.fromvar instead",
        "The MVar constructor is deprecated, use MVar.fromlist instead"]
    assert one.shape == (1,) and two.shape == (2,)


def test_empty_mvar(pm):
    x = pm.MVar(np.empty((0, 3), dtype=object))
    assert x._cmodel is None and x.size == 0 and x.tolist() == []
    assert repr(x) == "<MVar (0, 3)>\narray([], shape=(0, 3))"
    assert repr(pm.MVar.fromlist([])) == "<MVar (0,)>\narray([])"
    idx = x._idxarr()
    assert idx.dtype == np.int32 and idx.shape == (0, 3)


@pytest.mark.parametrize("index, shape, expected", [
    ((0, 1), (), "b"),
    ((1,), (3,), ["d", "e", "f"]),
    ((slice(None), 2), (2,), ["c", "f"]),
    ((Ellipsis, slice(1, None)), (2, 2), [["b", "c"], ["e", "f"]]),
    ((None, 0, 0), (1,), ["a"]),
    (([1, 0], [2, 2]), (2,), ["f", "c"]),
    ((np.array([[True, False, True], [False, True, False]]),), (3,), ["a", "c", "e"]),
])
def test_indexing_returns_mvars_over_copies(pm, grid, index, shape, expected):
    sub = grid[index if len(index) > 1 else index[0]]
    assert type(sub) is pm.MVar and sub.shape == shape and names(sub) == expected
    assert not np.shares_memory(sub._vararr, grid._vararr)


def test_element_access_and_protocols(pm, grid, vs):
    assert grid[0, 1].item() is vs[1] and grid[1][0].item() is vs[3]
    assert grid[0][2].shape == ()
    assert [names(r) for r in grid] == [["a", "b", "c"], ["d", "e", "f"]]
    assert list(grid[0, 0]) == []  # a 0-d MVar yields nothing
    assert +grid is grid and str(grid) == repr(grid)
    with pytest.raises(ValueError):
        grid.item()
    with pytest.raises(IndexError):
        grid[2]
    def assign(x):
        x[0] = vs[0]

    for action in (len, hash, assign):
        with pytest.raises(TypeError):
            action(grid)


def test_text_form_marks(pm, m, vs):
    x = pm.MVar.fromlist(vs[:3])
    assert repr(x).splitlines()[0] == "<MVar (3,)>"
    m.remove(vs[1])
    assert repr(x).splitlines()[0] == "<MVar (3,) (some removed)>"  # removal pending
    m.Params.UpdateMode = 0
    late = m.addVar(name="late")
    assert late._colno == -1  # the mode is read at the update, after the removal mark

    y = pm.MVar.fromlist([late, vs[1], vs[0]])
    assert repr(y).splitlines()[0] == "<MVar (3,) *awaiting update* (some removed)>"
    assert y._idxarr().tolist() == [-1, -4, 0]  # stored values, not decoded
    m.update()
    assert repr(x).splitlines()[0] == "<MVar (3,) (some removed)>"
    assert repr(y).splitlines() == ["<MVar (3,) (some removed)>",
                                    "array([<pelmora.Var late>, <pelmora.Var *Removed*>, <pelmora.Var a>])"]
    assert y._idxarr().tolist() == [5, -2, 0]


def test_index_array_follows_cell_order_and_refuses_wide_indices(pm, grid):
    t = grid.T  # its cells lie in column-major order in memory
    idx = t._idxarr()
    assert idx.dtype == np.int32 and idx.tolist() == [[0, 3], [1, 4], [2, 5]]
    wide = object.__new__(pm.Var)
    wide.__dict__.update(_cmodel=None, _colno=2 ** 31)
    with pytest.raises(OverflowError):
        pm.MVar.fromlist([wide])._idxarr()


def test_attribute_sugar_and_dunders(pm, m, grid):
    assert grid.LB.tolist() == [[0.0] * 3] * 2
    grid.UB = 4
    grid._private = "kept"
    m.update()
    assert grid.UB.tolist() == [[4.0] * 3] * 2 and grid.__dict__["_private"] == "kept"
    with pytest.raises(AttributeError, match="'pelmorapy.MVar' object has no attribute '__array_interface__'"):
        grid.__array_interface__
    duplicate = copy.copy(grid)
    assert duplicate._vararr is grid._vararr and type(duplicate) is pm.MVar
    assert np.asarray(grid, dtype=object).shape == ()  # numpy takes it as one object


def test_dir_lists_members_fields_and_variable_attributes(grid):
    listing = dir(grid)
    assert listing == sorted(set(listing))
    assert {"reshape", "getAttr", "_vararr", "_cmodel", "LB", "X", "VarName"} <= set(listing)
    assert "RHS" not in listing


@pytest.mark.parametrize("op, shape, expected", [
    (lambda x: x.T, (3, 2), [["a", "d"], ["b", "e"], ["c", "f"]]),
    (lambda x: x.transpose(), (3, 2), [["a", "d"], ["b", "e"], ["c", "f"]]),
    (lambda x: x[0].T, (3,), ["a", "b", "c"]),
    (lambda x: x.reshape(-1), (6,), ["a", "b", "c", "d", "e", "f"]),
    (lambda x: x.reshape(-1, order="F"), (6,), ["a", "d", "b", "e", "c", "f"]),
    (lambda x: x.reshape((3, 2)), (3, 2), [["a", "b"], ["c", "d"], ["e", "f"]]),
    (lambda x: x.reshape(3, 2), (3, 2), [["a", "b"], ["c", "d"], ["e", "f"]]),
    (lambda x: x.diagonal(), (2,), ["a", "e"]),
    (lambda x: x.diagonal(1), (2,), ["b", "f"]),
    (lambda x: x.diagonal(-1), (1,), ["d"]),
    (lambda x: x[:, ::-1].diagonal(), (2,), ["c", "e"]),
    (lambda x: x.reshape(1, 3, 2).diagonal(0, 1, 2), (1, 2), [["a", "d"]]),
    (lambda x: x.reshape(1, 6, 1)._squeeze(), (6,), ["a", "b", "c", "d", "e", "f"]),
    (lambda x: x.reshape(1, 6, 1)._squeeze(0), (6, 1), [["a"], ["b"], ["c"], ["d"], ["e"], ["f"]]),
])
def test_shape_operations(pm, grid, op, shape, expected):
    before = grid._vararr.copy()
    result = op(grid)
    assert type(result) is pm.MVar and result.shape == shape and names(result) == expected
    assert not np.shares_memory(result._vararr, grid._vararr)
    assert result._vararr.flags.writeable and result._cmodel is grid._cmodel
    assert all(a is b for a, b in zip(grid._vararr.flat, before.flat))


@pytest.mark.parametrize("op, error", [
    (lambda x: x.reshape(4), ValueError),
    (lambda x: x.reshape(-1, -1), ValueError),
    (lambda x: x.reshape(6, order="Q"), ValueError),
    (lambda x: x.reshape(6, shape=1), TypeError),
    (lambda x: x[0].diagonal(), ValueError),
    (lambda x: x._squeeze(1), ValueError),
])
def test_shape_errors_are_numpys(grid, op, error):
    with pytest.raises(error):
        op(grid)


def test_indexed_data_gathers_by_column(pm, m, vs):
    x = pm.MVar.fromlist([vs[4], vs[1]])
    data = x._indexed_data([10, 11, 12, 13, 14, 15], np.float64)
    assert data.dtype == np.float64 and data.tolist() == [14.0, 11.0]
    assert pm.MVar.fromlist([[vs[5]], [vs[0]]])._indexed_data(range(6), "int32").tolist() == [[5], [0]]
    with pytest.raises(IndexError):
        x._indexed_data([1.0, 2.0], float)
    m.remove(vs[1])  # still column 1 until the update
    assert x._indexed_data(range(6), int).tolist() == [4, 1]


@pytest.mark.parametrize("state", ["pending", "removed", "foreign"])
def test_indexed_data_refuses_variables_without_a_column(pm, m, vs, other, state):
    if state == "pending":
        m.Params.UpdateMode = 0
        m.update()
        var = m.addVar()
    elif state == "removed":
        var = vs[2]
        m.remove(var)
        m.update()
    else:
        var = other.addVar()
    x = pm.MVar.fromlist([vs[0], var])
    with pytest.raises(pm.PelmoraError) as info:
        x._indexed_data(range(10), float)
    assert (info.value.errno, info.value.message) == (pm.PMR.ERROR_NOT_IN_MODEL, "Variable not in model")


@pytest.fixture
def large(pm, m):
    """An MVar of 5000 variables: large enough that its positions are remembered."""
    added = m.addVars(5000)
    m.update()
    return pm.MVar.fromlist(added.values())


def swap_cells(pm, m, x):
    x._vararr[[0, 1]] = x._vararr[[1, 0]]
    return [1, 0, 2]


def replace_cell(pm, m, x):
    extra = m.addVar()
    m.update()
    x._vararr[0] = extra
    return [5000, 1, 2]


def remove_first(pm, m, x):
    m.remove(x[0].item())
    m.update()
    return [-2, 0, 1]


def assign_position(pm, m, x):
    x[2].item()._colno = 7
    return [0, 1, 7]


def dispose_model(pm, m, x):
    m.dispose()
    return [-1, -1, -1]


@pytest.mark.parametrize("change", [swap_cells, replace_cell, remove_first, assign_position, dispose_model])
def test_remembered_positions_follow_every_change(pm, m, large, change):
    assert large._idxarr()[:3].tolist() == [0, 1, 2]
    assert large.LB[:3].tolist() == [0.0, 0.0, 0.0]  # read twice: the second from memory
    expected = change(pm, m, large)
    assert large._idxarr()[:3].tolist() == expected
    assert repr(large).splitlines()[0] == "<MVar (5000,)%s>" % (
        " *awaiting update*" if -1 in expected else " (some removed)" if -2 in expected else "")


def test_positions_of_handle_subclasses_are_read_each_time(pm, m):
    class Shifting(pm.Var):
        """A variable whose stored position is computed at each read."""
        shift = 0

        @property
        def _colno(self):
            return Shifting.shift

    cells = [object.__new__(Shifting) for _ in range(5000)]
    for v in cells:
        v.__dict__["_cmodel"] = m._cmodel
    x = pm.MVar.fromlist(cells)
    assert x._idxarr()[:2].tolist() == [0, 0]
    Shifting.shift = 3
    assert x._idxarr()[:2].tolist() == [3, 3]
