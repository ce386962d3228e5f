"""MConstr and MQConstr, the array handles of constraints: construction,
indexing (views of the parent's array), text forms with their flags, index
arrays, counts, lists, attribute sugar and dir()."""
import numpy as np
import pytest

import rivovivir as pm
from matrix_helpers import m, named_vars  # noqa: F401


@pytest.fixture
def xy(m):
    return named_vars(m, "xy")


@pytest.fixture
def linear(m, xy):
    x, y = xy
    cs = [m.addConstr(x + i * y <= i, name="c%d" % i) for i in range(6)]
    m.update()
    return cs


@pytest.fixture
def quadratic(m, xy):
    x, y = xy
    qs = [m.addQConstr(x * x + i * y <= i, name="q%d" % i) for i in range(6)]
    m.update()
    return qs


# (class, kind of cells, count method, count attribute, type code)
KINDS = [(pm.MConstr, "linear", "_numrows", "NumConstrs", 2),
         (pm.MQConstr, "quadratic", "_numqconstrs", "NumQConstrs", 4)]


@pytest.fixture(params=KINDS, ids=["MConstr", "MQConstr"])
def kind(request):
    return request.param


@pytest.fixture
def handles(request, kind):
    """Six constraints of the kind under test."""
    return request.getfixturevalue(kind[1])


def test_construction_keeps_the_array(kind, handles):
    cls, _, count, _, code = kind
    arr = np.array(handles, dtype=object).reshape(3, 2)
    mc = cls(arr)
    assert mc.__dict__[field(cls)] is arr
    assert mc._cmodel is handles[0]._cmodel and mc.shape == (3, 2) and mc.size == 6 and mc.ndim == 2
    assert (mc._typename, mc._typeenum) == (cls.__name__, code)
    assert getattr(mc, count)() == 6
    assert mc.tolist() == [handles[0:2], handles[2:4], handles[4:6]]
    assert cls._fromlist([handles[:2], handles[2:4]]).shape == (2, 2)
    with pytest.raises(TypeError, match="^%s\\(\\) needs a numpy ndarray of handles, not list$" % cls.__name__):
        cls(handles)


def test_empty_handle(kind):
    cls, _, count, _, _ = kind
    mc = cls(np.empty(0, dtype=object))
    assert mc._cmodel is None and getattr(mc, count)() is None and mc.tolist() == []
    assert repr(mc) == "<%s (0,)>" % cls.__name__
    idx = mc._idxarr()
    assert idx.dtype == np.int32 and idx.shape == (0,)


def test_indexing(kind, handles):
    cls = kind[0]
    mc = cls._fromlist(handles)
    first = mc[0]
    assert type(first) is cls and first.shape == () and first.item() is handles[0]
    assert first.tolist() is handles[0]
    window = mc[0:2]
    assert window.shape == (2,) and np.shares_memory(window.__dict__[field(cls)], mc.__dict__[field(cls)])
    picked = mc[[5, 1]]
    assert picked.tolist() == [handles[5], handles[1]]
    grid = mc.__class__(np.array(handles, dtype=object).reshape(3, 2))
    assert [r.shape for r in grid] == [(2,)] * 3 and list(grid[0, 0]) == []
    with pytest.raises(ValueError):
        mc.item()
    with pytest.raises(IndexError):
        mc[6]
    with pytest.raises(TypeError):
        len(mc)


def field(cls):
    return "_constrarr" if cls is pm.MConstr else "_qconstrarr"


def test_index_array_and_flags(m, kind, handles):
    cls, _, _, _, _ = kind
    mc = cls._fromlist(handles[:3])
    assert mc._idxarr().tolist() == [0, 1, 2] and repr(mc) == "<%s (3,)>" % cls.__name__
    m.remove(handles[1])
    assert mc._idxarr().tolist() == [0, -4, 2]  # stored as it is
    assert repr(mc) == "<%s (3,) (some removed)>" % cls.__name__
    m.update()
    assert mc._idxarr().tolist() == [0, -2, 1]
    assert repr(mc) == "<%s (3,) (some removed)>" % cls.__name__


def test_awaiting_flag_against_the_library_count(m, xy):
    x, y = xy
    c = m.addConstr(x <= 1)  # numbered at once, not yet in the library's count
    mc = pm.MConstr._fromlist([c])
    assert c._rowno == 0 and mc._numrows() == 0
    assert repr(mc) == "<MConstr (1,) *awaiting model update*>"
    m.update()
    assert repr(mc) == "<MConstr (1,)>"
    d = m.addConstr(y <= 1)
    m.remove(c)
    both = pm.MConstr._fromlist([c, d])
    assert repr(both) == "<MConstr (2,) *awaiting model update* (some removed)>"


@pytest.mark.parametrize("stored, flags", [
    ([0, 1], ""), ([2], " *awaiting model update*"), ([-1], " *awaiting model update*"),
    ([0, -2], " (some removed)"), ([1, -5], " (some removed)"),
    ([-1, -2], " *awaiting model update* (some removed)"),
])
def test_flags_of_stored_positions(m, linear, stored, flags):
    fakes = []
    for s in stored:
        c = object.__new__(pm.Constr)
        c.__dict__.update(_cmodel=m._cmodel, _rowno=s)
        fakes.append(c)
    m.remove(linear[2:])
    m.update()  # two rows left
    mc = pm.MConstr._fromlist(fakes)
    assert mc._numrows() == 2 and repr(mc) == "<MConstr (%d,)%s>" % (len(stored), flags)


def test_attribute_sugar_and_dir(m, kind, handles):
    cls, _, _, _, code = kind
    mc = cls._fromlist(handles[:2])
    rhs = "RHS" if cls is pm.MConstr else "QCRHS"
    setattr(mc, rhs, 5)
    mc._note = "kept"
    m.update()
    assert getattr(mc, rhs).tolist() == [5.0, 5.0] and mc.__dict__["_note"] == "kept"
    with pytest.raises(AttributeError, match="no attribute '__len__'"):
        mc.__len__
    with pytest.raises(IndexError):
        setattr(mc, "", 1)
    listing = dir(mc)
    assert listing == sorted(set(listing))
    assert {"tolist", "getAttr", "_cmodel", field(cls), rhs} <= set(listing)
    assert "LB" not in listing
