"""Handles made by a model keep their fields in C slots and have no instance
dictionary until something asks for one: seen from Python they must behave
exactly as handles whose fields live in their dictionary, before and after
the dictionary is made, and the model must keep maintaining them."""
import copy
import gc
import pickle
import weakref

import pytest

import library_calls
import rivovivir


class NamedVar(rivovivir.Var):
    pass


@pytest.fixture
def m(pm):
    model = pm.Model("layout")
    yield model
    model.dispose()


def handles(pm, m):
    """One numbered handle of each kind, all made by the model."""
    x, y, c, q, s, g = library_calls.one_of_each_element(m)
    return {"Var": (x, "_colno"), "Constr": (c, "_rowno"), "QConstr": (q, "_qconstrno"),
            "SOS": (s, "_sosno"), "GenConstr": (g, "_genconstrno")}


# Each way of reaching the instance dictionary; afterwards the dictionary
# holds the fields.
REACH_DICT = {
    "__dict__": lambda h: h.__dict__,
    "vars": vars,
    "private name": lambda h: setattr(h, "_note", 1),
    "dir": dir,
    "copy": copy.copy,
}


@pytest.mark.parametrize("reach", REACH_DICT.values(), ids=REACH_DICT.keys())
def test_fields_survive_the_move_to_a_dictionary(pm, m, reach):
    for kind, (h, field) in handles(pm, m).items():
        before = (h._cmodel, getattr(h, field))
        assert before[0] is m._cmodel
        reach(h)
        assert (h.__dict__["_cmodel"], h.__dict__[field]) == before
        assert (h._cmodel, getattr(h, field)) == before, kind


def test_model_keeps_renumbering_handles_in_either_form(pm, m):
    xs = m.addVars(4, name="v")
    m.update()
    xs[2]._note = "moved to a dictionary"
    m.remove(xs[0])
    m.update()
    assert [xs[i]._colno for i in range(4)] == [-2, 0, 1, 2]
    assert xs[2].__dict__ == {"_cmodel": m._cmodel, "_colno": 1, "_note": "moved to a dictionary"}
    m.addConstr(xs[2] + 2 * xs[3] <= 1.0, name="r")
    m.update()
    row = m.getRow(m.getConstrs()[0])
    assert [(row.getVar(i).VarName, row.getCoeff(i)) for i in range(row.size())] == [("v[2]", 1.0), ("v[3]", 2.0)]


def test_dictionary_is_the_truth_once_made(pm, m):
    x, y = m.addVar(name="x"), m.addVar(name="y")
    m.update()
    x.__dict__["_colno"] = 1  # a direct write is seen by every reader
    assert (x.index, x.VarName, hash(x)) == (1, "y", 1)
    x.__dict__.update(_colno=0)
    e = pm.LinExpr([2.0], [x])
    m.addConstr(e <= 1.0)
    m.update()
    assert m.getRow(m.getConstrs()[0]).getVar(0).VarName == "x"


def test_assignments_of_the_fields(pm, m):
    x = m.addVar(name="x")
    m.update()
    x._colno = 0  # an int and a model handle stay in slots
    x._cmodel = m._cmodel
    assert x.VarName == "x" and x.__dict__ == {"_cmodel": m._cmodel, "_colno": 0}
    x._colno = "7"  # any other value is kept as given, in the dictionary
    assert x._colno == "7" and x.__dict__["_colno"] == "7"
    with pytest.raises(TypeError):
        x.index


def test_same_as_across_forms(pm, m):
    x, y = m.addVar(name="x"), m.addVar(name="y")
    m.update()
    made = pm.Var(m._cmodel, 0)
    assert x.sameAs(x) and x.sameAs(made) and made.sameAs(x)
    assert not x.sameAs(y) and not x.sameAs(pm.Var(None, 0)) and not x.sameAs(pm.Constr(m._cmodel, 0))
    made._note = 1
    assert not x.sameAs(made) and not made.sameAs(x)


def test_handles_outlive_their_model_and_are_collected(pm):
    model = pm.Model("gone")
    x = model.addVar(name="x")
    model.update()
    model.dispose()
    assert (x._cmodel, x._colno) == (None, -1)
    assert pickle.loads(pickle.dumps(x)).__dict__ == {"_cmodel": None, "_colno": -1}
    x._self = x  # a cycle through the dictionary is the collector's again
    gone = weakref.ref(x)
    del x
    gc.collect()
    assert gone() is None


def test_subclass_instances_copy_and_pickle(pm):
    v = NamedVar(None, 4)
    v._name = "n"
    for clone in (copy.copy(v), pickle.loads(pickle.dumps(v))):
        assert type(clone) is NamedVar and clone.__dict__ == {"_cmodel": None, "_colno": 4, "_name": "n"}


def test_handles_across_many_batches_are_fresh_and_freed(pm, m):
    """Handles come out of batches made ahead (and dropped before a solve):
    each is a distinct, untracked handle that goes when its last reference
    does, before and after a solve."""
    for _ in range(2):
        xs = m.addVars(5000)
        m.addConstrs(xs[i] <= 1 for i in range(0, 5000, 7))
        m.update()
        handles = list(xs.values())
        assert len({id(h) for h in handles}) == len(handles)
        assert [h._colno for h in handles] == list(range(handles[0]._colno, handles[0]._colno + 5000))
        assert not any(gc.is_tracked(h) for h in handles)
        m.optimize()
    gone = weakref.ref(handles[-1])
    m.remove(handles[-1])
    m.update()
    del handles, xs
    assert gone() is None
