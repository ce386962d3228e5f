"""The update protocol: removal marks, numbering of additions, deletion and
renumbering of every kind of element, in both update modes, and the
refusals of remove."""
import numpy as np
import pytest

import library_calls


@pytest.fixture
def m(pm):
    model = pm.Model("upd")
    yield model
    model.dispose()


def add_named_vars(m, names):
    return [m.addVar(name=n) for n in names]


def assert_in_step(m):
    """Every listed handle's index is its place in the list and names the
    library element it stands for; the live counts match the library's."""
    for kind, count in (("Var", "NumVars"), ("Constr", "NumConstrs"), ("SOS", "NumSOS"),
                        ("QConstr", "NumQConstrs"), ("GenConstr", "NumGenConstrs")):
        handles = getattr(m, "_Model__" + {"Var": "vars", "Constr": "constrs", "SOS": "sos",
                                           "QConstr": "qconstrs", "GenConstr": "genconstrs"}[kind])
        assert [h.__cindex__() for h in handles] == list(range(len(handles)))
        assert len(handles) == library_calls.library_count(m, count)
    assert m._Model__livevars == len(m._Model__vars)
    assert m._Model__liveconstrs == len(m._Model__constrs)
    assert not m._Model__delvars and not m._Model__delconstrs
    assert (m._Model__newranges, m._Model__updatemode) == (0, -1)


@pytest.mark.parametrize("updatemode", [0, 1])
def test_mixed_removals_and_additions(m, updatemode):
    names = ["v%d" % i for i in range(10)]
    vs = add_named_vars(m, names)
    m.update()
    cs = [m.addConstr(vs[i] + vs[i + 1] <= i, name="c%d" % i) for i in range(5)]
    qs = [m.addQConstr(vs[i] * vs[i] <= 1.0, name="q%d" % i) for i in range(3)]
    ss = [library_calls.add_sos(m, vs[i:i + 2]) for i in range(3)]
    gs = [library_calls.add_abs(m, vs[i], vs[i + 5], "g%d" % i) for i in range(3)]
    m.update()
    m.Params.UpdateMode = updatemode
    new_vars = add_named_vars(m, ["n0", "n1"])
    new_c = m.addConstr(vs[0] >= 0, name="cnew")
    new_s = library_calls.add_sos(m, vs[:3])
    m.remove([vs[3], vs[0], cs[1], qs[0], ss[1], gs[2]])
    m.remove(vs[3])  # a second mark does nothing
    m.update()
    assert_in_step(m)
    gone = (vs[0], vs[3], cs[1], qs[0], ss[1], gs[2], gs[0])  # g0 goes with its result v0
    assert [h.__cindex__() for h in gone] == [-2] * 7
    assert [v.VarName for v in m.getVars()] == [n for n in names if n not in ("v0", "v3")] + ["n0", "n1"]
    assert [c.ConstrName for c in m.getConstrs()] == ["c0", "c2", "c3", "c4", "cnew"]
    assert [q.QCName for q in m.getQConstrs()] == ["q1", "q2"]
    assert [g.GenConstrName for g in m.getGenConstrs()] == ["g1"]
    assert m.getSOSs() == [ss[0], ss[2], new_s]
    assert new_vars[1].index == 9 and new_c.index == 4
    for v in m.getVars():  # one query per element: the name at its index
        assert m.getVarByName(v.VarName) is v


def test_removal_pending_until_update(m):
    vs = add_named_vars(m, "abcdefghij")
    m.update()
    m.remove(vs[3])
    assert vs[3]._colno == -6 and vs[3].index == 3
    assert any(v is vs[3] for v in m.getVars())
    m.update()
    assert vs[3]._colno == -2 and not any(v is vs[3] for v in m.getVars())
    assert [v.index for v in vs[4:]] == [3, 4, 5, 6, 7, 8] and m._Model__livevars == 9


def test_pending_additions_cannot_be_removed(pm, m):
    y = m.addVar()
    m.update()
    m.Params.UpdateMode = 0
    x = m.addVar()
    c = m.addConstr(y <= 1)
    q = m.addQConstr(y * y <= 1)
    for item, text in ((x, "Tried to remove a variable that does not exist"),
                       (c, "Tried to remove a constraint that does not exist"),
                       (q, "Tried to remove a quadratic constraint that does not exist")):
        with pytest.raises(pm.PelmoraError) as info:
            m.remove(item)
        assert (info.value.errno, str(info.value)) == (-1, text)
    s = library_calls.add_sos(m, [y])
    with pytest.raises(pm.PelmoraError, match="^Tried to remove an SOS that does not exist$"):
        m.remove(s)


def test_addition_marked_before_its_update(m):
    vs = add_named_vars(m, "ab")
    m.update()
    z = m.addVar(name="z")  # UpdateMode 1: numbered at once
    tail = m.addVar(name="tail")
    m.remove(z)
    m.update()
    assert z._colno == -2 and tail.index == 2
    assert_in_step(m)
    assert [v.VarName for v in m.getVars()] == ["a", "b", "tail"]


@pytest.mark.parametrize("updatemode, handles", [(1, 3), (0, 2)])
def test_range_rows_bring_a_variable_handle(m, updatemode, handles):
    x, y = add_named_vars(m, "xy")
    m.update()
    m.Params.UpdateMode = updatemode
    m.addRange(x + y, 1.0, 2.0, "r")
    m.update()
    assert len(m.getVars()) == handles
    assert_in_step(m)


def test_remove_containers(pm, m):
    vs = add_named_vars(m, "abcdefgh")
    c = m.addConstr(vs[0] <= 1)
    m.update()
    keyed = pm.tupledict({("k", 1): vs[0], ("k", 2): vs[1]})
    m.remove(keyed)  # the values, not the keys
    m.remove((vs[2], [vs[3], [vs[4]]]))
    m.remove({"x": c})
    m.remove([])
    matrix = object.__new__(pm.MVar)
    matrix.__dict__["_vararr"] = np.array([[vs[5], vs[6]]], dtype=object)
    m.remove([matrix])
    marked = [v.__cindex__() for v in vs]
    assert [v._colno < -2 for v in vs] == [True] * 7 + [False] and marked[:7] == list(range(7))
    m.update()
    assert m.getVars() == [vs[7]] and m.getConstrs() == []


@pytest.mark.parametrize("item, text", [
    ("text", "Item to be removed not a Var, Constr, SOS, QConstr, or GenConstr"),
    (None, "Item to be removed not a Var, Constr, SOS, QConstr, or GenConstr"),
    ({1, 2}, "Item to be removed not a Var, Constr, SOS, QConstr, or GenConstr"),
    (np.array([1, 2]), "Item to be removed not a Var, Constr, SOS, QConstr, or GenConstr"),
])
def test_remove_refuses_non_elements(pm, m, item, text):
    with pytest.raises(pm.PelmoraError) as info:
        m.remove(item)
    assert (info.value.errno, str(info.value)) == (-1, text)


def test_failing_item_leaves_earlier_marks(pm, m):
    vs = add_named_vars(m, "abc")
    other = pm.Model()
    try:
        foreign = other.addVar()
        other.update()
        m.update()
        with pytest.raises(pm.PelmoraError, match="^Item to be removed is not in model$"):
            m.remove([vs[0], foreign, vs[1]])
        assert [v._colno for v in vs] == [-3, 1, 2]
    finally:
        other.dispose()
    m.update()
    assert m.getVars() == vs[1:]


def test_hand_made_handle_marks_only_itself(pm, m):
    vs = add_named_vars(m, "abcd")
    m.update()
    twin = pm.Var(m._cmodel, 2)
    m.remove(twin)
    m.update()  # the listed handle of element 2 is not marked: nothing goes
    assert twin._colno == -5 and [v.index for v in vs] == [0, 1, 2, 3]
    assert library_calls.library_count(m, "NumVars") == 4
    assert_in_step(m)


def test_resuming_after_a_failed_deletion_pass(pm, m):
    vs = add_named_vars(m, "abcd")
    m.update()
    e = m.addVar(name="e")  # index 4, added since the update
    f = m.addVar(name="f")  # index 5
    m.remove([vs[0], e, f])
    f._colno = -1003  # changed behind remove's back: a mark the library cannot carry out
    with pytest.raises(pm.PelmoraError) as info:
        m.update()
    assert info.value.errno == 10006
    assert (vs[0]._colno, e._colno) == (-2, -2)  # deleted before the failure
    assert m._Model__delvars and len(m._Model__vars) == 6
    f._colno = -1  # as if still to be numbered
    m.update()
    assert e._colno == -2 and f.index == 3 and f.VarName == "f"
    assert_in_step(m)


def test_update_without_built_lists(pm):
    env = pm.Env()
    m = pm.Model(cmodel=library_calls.new_library_model(env, numvars=2))
    m.update()
    assert m._Model__vars is None
    m.dispose()


def test_many_removals(m):
    vs = [m.addVar(name="v%d" % i) for i in range(2000)]
    m.update()
    m.remove(vs[::7])
    m.remove(vs[5])
    m.update()
    kept = [v for i, v in enumerate(vs) if i % 7 and i != 5]
    assert m.getVars() == kept  # the same handles, in order
    assert_in_step(m)
    assert [v.VarName for v in m.getVars()[:3]] == ["v1", "v2", "v3"]
