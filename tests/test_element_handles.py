"""The element handles Var, Constr, SOS, QConstr and GenConstr: the index
encoding, text forms in each state, hashing, sameAs, the attribute sugar's
storage of private names, and dir()."""
import pytest

import library_calls


@pytest.fixture
def m(pm):
    model = pm.Model("handles")
    yield model
    model.dispose()


@pytest.fixture
def elements(m):
    """Two variables, one of each constraint kind, all numbered."""
    return library_calls.one_of_each_element(m)


HANDLES = [("Var", "colno"), ("Constr", "rowno"), ("SOS", "sosno"), ("QConstr", "qconstrno"),
           ("GenConstr", "genconstrno")]


@pytest.mark.parametrize("cls, position", HANDLES)
@pytest.mark.parametrize("stored, decoded", [(5, 5), (0, 0), (-1, -1), (-2, -2), (-3, 0), (-4, 1)])
def test_index_decoding(pm, cls, position, stored, decoded):
    handle = getattr(pm, cls)(cmodel=None, **{position: stored})
    assert handle.__cindex__() == decoded
    assert getattr(handle, "_" + position) == stored
    if cls in ("Var", "Constr"):
        assert handle.index == decoded


def test_handle_identity_fields(pm):
    for (cls, _), enum in zip(HANDLES, range(1, 6)):
        handle = getattr(pm, cls)("cm", 3)
        assert (handle._typename, handle._typeenum) == (cls, enum)
        assert list(handle.__dict__) == ["_cmodel", "_" + dict(HANDLES)[cls]]


def test_text_forms_through_a_life(pm, m, elements):
    x, y, c, q, s, g = elements
    assert [repr(h) for h in elements] == [
        "<pelmora.Var x>", "<pelmora.Var y>", "<pelmora.Constr c>", "<pelmora.QConstr q>",
        "<pelmora.SOS 0>", "<pelmora.GenConstr 0>"]
    m.remove([x, c, q, s, g])
    assert [repr(h) for h in (x, c, q, s, g)] == [
        "<pelmora.Var x (Removed)>", "<pelmora.Constr c (Removed)>", "<pelmora.QConstr q (Deleted)>",
        "<pelmora.SOS 0 (Removed)>", "<pelmora.GenConstr 0 (Removed)>"]
    m.update()
    assert [repr(h) for h in (x, c, q, s, g)] == [
        "<pelmora.Var *Removed*>", "<pelmora.Constr *Removed*>", "<pelmora.QConstr Deleted>",
        "<pelmora.SOS *Removed*>", "<pelmora.GenConstr *Removed*>"]
    assert str(y) == repr(y)


def test_awaiting_text_forms(pm, m, elements):
    x, y = elements[:2]
    z = m.addVar(name="z")  # numbered at once, not yet in the library's count
    c2 = m.addConstr(x <= 1.0, name="c2")
    q2 = m.addQConstr(y * y <= 1.0)
    s2 = library_calls.add_sos(m, [x, y])
    g2 = library_calls.add_abs(m, x, y)
    assert (z.index, c2.index) == (2, 1)
    assert [repr(h) for h in (z, c2, q2, s2, g2)] == [
        "<pelmora.Var *Awaiting Model Update*>", "<pelmora.Constr *Awaiting Model Update*>",
        "<pelmora.QConstr Not Yet Added>", "<pelmora.SOS *Awaiting Model Update*>",
        "<pelmora.GenConstr *Awaiting Model Update*>"]
    m.update()
    assert repr(z) == "<pelmora.Var z>" and repr(c2) == "<pelmora.Constr c2>"


def test_value_in_the_text_form(m):
    x = m.addVar(name="x", ub=1.0, obj=-1.0)
    y = m.addVar(name="y", ub=2.5, obj=-1.0)
    library_calls.optimize(m)
    assert (repr(x), repr(y)) == ("<pelmora.Var x (value 1.0)>", "<pelmora.Var y (value 2.5)>")
    m.remove(x)
    assert repr(x) == "<pelmora.Var x (Removed)>"


def test_detached_handles_after_dispose(pm, m, elements):
    m.dispose()
    for h in elements:
        assert h._cmodel is None and h.__cindex__() == -1
    x, y, c, q, s, g = elements
    assert [repr(h) for h in (x, c, q, s)] == [
        "<pelmora.Var *Awaiting Model Update*>", "<pelmora.Constr *Awaiting Model Update*>",
        "<pelmora.QConstr Not Yet Added>", "<pelmora.SOS *Awaiting Model Update*>"]
    with pytest.raises(pm.PelmoraError, match="^Variable has not yet been added to the model$"):
        hash(x)


def test_hash(pm, m, elements):
    x, y = elements[:2]
    assert (hash(x), hash(y)) == (0, 1)
    assert {x: "a", y: "b"}[y] == "b"
    z = m.addVar(name="z")  # index 2 before the library counts it
    m.Params.UpdateMode = 0
    w = m.addVar(name="w")  # index -1
    for h in (z, w):
        with pytest.raises(pm.PelmoraError) as info:
            hash(h)
        assert (info.value.errno, str(info.value)) == (0, "Variable has not yet been added to the model")
    m.update()
    assert hash(z) == 2 and hash(w) == 3
    m.remove(x)
    for _ in range(2):  # pending removal, then removed
        with pytest.raises(pm.PelmoraError, match="^Variable was removed from the model$"):
            hash(x)
        m.update()
    assert hash(y) == 0  # renumbered


def test_same_as(pm, m, elements):
    x, y, c = elements[:3]
    assert x.sameAs(pm.Var(x._cmodel, 0)) and not x.sameAs(y)
    assert not x.sameAs(c) and not c.sameAs(x)
    assert c.sameAs(pm.Constr(c._cmodel, 0))
    other = pm.Model("other")
    try:
        ox = other.addVar()
        other.update()
        assert ox.index == x.index and not x.sameAs(ox)
    finally:
        other.dispose()
    twin = pm.Var(x._cmodel, 0)
    twin._tag = 1  # a private attribute takes part in the comparison
    assert not x.sameAs(twin)


def test_private_names_go_to_the_instance(pm, m, elements):
    x = elements[0]
    x._note = "kept"
    x._typename = "Other"  # lands in the dictionary; the property still answers
    assert x.__dict__["_note"] == "kept" and x.__dict__["_typename"] == "Other"
    assert x._typename == "Var"
    with pytest.raises(AttributeError):
        x.Unknown = 1
    assert "Unknown" not in x.__dict__
    with pytest.raises(IndexError):
        x.__setattr__("", 1)
    with pytest.raises(AttributeError, match="'pelmorapy.Var' object has no attribute 'index'"):
        x.index = 5  # no underscore: goes to setAttr, not to the property
    assert x.index == 0


def test_dir(pm, m, elements):
    x = elements[0]
    listing = dir(x)
    assert listing == sorted(set(listing))
    assert {"getAttr", "sameAs", "_cmodel", "_colno", "LB", "VarName", "X"} <= set(listing)
    assert "RHS" not in listing
    assert {"RHS", "ConstrName", "_rowno"} <= set(dir(elements[2]))


def test_vars_of_two_models_do_not_mix_as_keys(pm, m):
    other = pm.Model("other")
    try:
        x = m.addVar()
        ox = other.addVar()
        m.update()
        other.update()
        with pytest.raises(pm.PelmoraError) as info:
            {x: 1}[ox]  # same hash, then == builds a constraint whose truth is refused
        assert info.value.errno == 0
    finally:
        other.dispose()
