"""Attribute access: the module-level routines behind getAttr and setAttr of
models, element handles and matrix handles, and the attribute sugar of the
element handles."""
import copy

import pytest

import library_calls

INF = float("inf")


@pytest.fixture
def m(pm):
    model = pm.Model("attrs")
    x = model.addVar(lb=1.0, ub=4.0, name="x")
    model.addVar(name="y")
    model.addConstr(x <= 3.0, name="c")
    model.update()
    yield model
    model.dispose()


@pytest.fixture
def routines(pm):
    """The module's private attribute functions, by their names."""
    class Routines:
        def __getattr__(self, name):
            return getattr(pm, "__" + name)
    return Routines()


@pytest.mark.parametrize("owner, attrname, expected", [
    ("model", "NumVars", 2),
    ("model", "ObjCon", 0.0),
    ("model", "ModelName", "attrs"),
    ("var", "VType", "C"),
    ("var", "BranchPriority", 0),
    ("var", "LB", 1.0),
    ("var", "VarName", "x"),
    ("constr", "Sense", "<"),
    ("constr", "RHS", 3.0),
    ("constr", "ConstrName", "c"),
])
def test_single_read_of_each_type(routines, m, owner, attrname, expected):
    obj = {"model": m, "var": m.getVars()[0], "constr": m.getConstrs()[0]}[owner]
    value = routines.getattr(obj, attrname)
    assert value == expected and type(value) is type(expected)
    if owner != "model":
        assert getattr(obj, attrname) == expected  # the sugar reads the same


@pytest.mark.parametrize("attrname, value, expected", [
    ("VType", "I", "I"),
    ("VType", "B-and-more", "B"),       # the first character only
    ("BranchPriority", True, 1),        # bool is an int
    ("BranchPriority", 7, 7),
    ("UB", 2, 2.0),
    ("VarName", "renamed", "renamed"),
])
def test_single_write_of_each_type(m, attrname, value, expected):
    x = m.getVars()[0]
    setattr(x, attrname, value)
    m.update()
    assert getattr(x, attrname) == expected


def test_model_attribute_write(routines, m):
    routines.setattr(m, "ModelName", "other")
    routines.setattr(m, "ObjCon", 2)
    routines.setattr(m, "ModelSense", -1)
    m.update()
    assert [routines.getattr(m, n) for n in ("ModelName", "ObjCon", "ModelSense")] == ["other", 2.0, -1]


def test_infinities_both_ways(m):
    x, y = m.getVars()
    x.UB = INF
    y.LB = -INF
    y.UB = 1e200  # finite values beyond 1e100 are sent unchanged
    m.update()
    assert library_calls.stored_double(m, "UB", 0) == 1e100
    assert library_calls.stored_double(m, "LB", 1) == -1e100
    assert library_calls.stored_double(m, "UB", 1) == 1e200
    assert (x.UB, y.LB, y.UB) == (INF, -INF, INF)
    # UNDEFINED is passed through unchanged, not read as infinity.
    assert x.Start == 1e101


@pytest.mark.parametrize("attrname, value, exc, text", [
    ("VarName", 5, AttributeError, "Attribute 'VarName' takes string value"),
    ("BranchPriority", 2.0, AttributeError, "Attribute 'BranchPriority' takes integer value"),
    ("LB", "1.0", AttributeError, "Attribute 'LB' takes double value"),
    ("LB", None, AttributeError, "Attribute 'LB' takes double value"),
    ("VType", 60, AttributeError, "Attribute 'VType' takes character value"),
    ("X", "text", AttributeError, "Attribute 'X' cannot be set"),  # read-only before the type test
    ("BranchPriority", 2 ** 40, OverflowError, None),
    ("VType", "", IndexError, None),
])
def test_refused_writes_change_nothing(m, attrname, value, exc, text):
    x = m.getVars()[0]
    before = x.VarName, x.BranchPriority, x.LB, x.VType
    with pytest.raises(exc) as info:
        setattr(x, attrname, value)
    if text:
        assert str(info.value) == text
    m.update()
    assert (x.VarName, x.BranchPriority, x.LB, x.VType) == before


@pytest.mark.parametrize("attrname", ["Foo", "RHS", "NumVars"])
def test_unknown_and_foreign_names(pm, m, attrname):
    x = m.getVars()[0]
    text = "'pelmorapy.Var' object has no attribute '%s'" % attrname
    for access in (lambda: getattr(x, attrname), lambda: x.getAttr(attrname),
                   lambda: x.setAttr(attrname, 1.0), lambda: setattr(x, attrname, 1.0)):
        with pytest.raises(AttributeError) as info:
            access()
        assert str(info.value) == text
    assert not hasattr(x, attrname)
    assert attrname not in x.__dict__


def test_wrong_kind_on_a_constraint(m):
    c = m.getConstrs()[0]
    with pytest.raises(AttributeError, match=r"^'pelmorapy.Constr' object has no attribute 'LB'$"):
        c.LB


def test_special_names_never_reach_the_library(pm, m):
    x = m.getVars()[0]
    for obj, typename in ((x, "Var"), (m.getConstrs()[0], "Constr")):
        with pytest.raises(AttributeError) as info:
            obj.__array_struct__
        assert str(info.value) == "'pelmorapy.%s' object has no attribute '__array_struct__'" % typename
    with pytest.raises(AttributeError, match="'pelmorapy.Model' object has no attribute '__array_interface__'"):
        m.__array_interface__
    clone = copy.copy(x)  # reads __reduce_ex__ / __setstate__ without looping
    assert clone.sameAs(x)


def test_pending_and_removed_elements(pm, m):
    m.Params.UpdateMode = 0
    z = m.addVar(name="z")
    for access in (lambda: z.LB, lambda: z.NumVars, lambda: setattr(z, "LB", 0.0)):
        with pytest.raises(pm.PelmoraError) as info:
            access()
        assert (info.value.errno, str(info.value)) == (0, "Var has not yet been added to the model")
    z.prefetchAttr("LB")  # a prefetch does not look at the index
    m.update()
    x = m.getVars()[0]
    m.remove(x)
    assert x.VarName == "x"  # a pending removal still reads its old index
    m.update()
    with pytest.raises(pm.PelmoraError, match="^Var was removed from the model$") as info:
        x.LB = 0.0
    assert info.value.errno == 0


def test_numbered_at_once_is_pending_in_the_library(m):
    z = m.addVar(name="z")  # UpdateMode 1: index 2, not yet in the library's count
    c = m.addConstr(z <= 1)
    assert (z.index, c.index) == (2, 1)
    with pytest.raises(AttributeError, match="^Variable 2 is pending until the model is updated$"):
        z.LB
    with pytest.raises(AttributeError, match="^Constraint 1 is pending until the model is updated$"):
        c.RHS
    m.update()
    assert (z.LB, c.RHS) == (0.0, 1.0)


def test_disposed_model_handles(pm, m, routines):
    x = m.getVars()[0]
    m.dispose()
    for access in (lambda: x.LB, lambda: setattr(x, "LB", 0.0), lambda: x.prefetchAttr("LB"),
                   lambda: routines.getattr(m, "NumVars")):
        with pytest.raises(pm.PelmoraError) as info:
            access()
        assert (info.value.errno, str(info.value)) == (0, "Model has already been freed")


def test_prefetch(m, routines):
    routines.prefetchattr(m, "LB")  # a model prefetches any kind
    m.getVars()[0].prefetchAttr("LB")
    with pytest.raises(AttributeError, match="'pelmorapy.Constr' object has no attribute 'LB'"):
        m.getConstrs()[0].prefetchAttr("LB")


def test_attrinfo_and_names(pm, m, routines):
    assert routines.getattrinfo(m, "LB") == (2, 1, 1)
    assert routines.getattrinfo(m, "NumVars") == (1, 0, 0)
    assert routines.getattrinfo(m, "VType") == (0, 1, 1)
    with pytest.raises(AttributeError, match="^'pelmorapy.Model' object has no attribute 'Nope'$"):
        routines.getattrinfo(m, "Nope")
    model_names = routines.attrlist(m._cmodel, 0)
    var_names = routines.attrlist(None, 1)  # names need no model
    assert "NumVars" in model_names and "LB" not in model_names
    assert "LB" in var_names and "NumVars" not in var_names
    assert var_names == routines.attrlist(m._cmodel, 1)


def test_error_text_owners(pm, m, routines):
    with pytest.raises(AttributeError):
        routines.settypedattrlist(m, "LB", 2, [7], [0.0])
    assert routines.geterrormsg(m) == "Index 7 out of range for variables"
    assert routines.geterrormsg(m.getVars()[0]) == "Index 7 out of range for variables"
    assert routines.geterrormsg(object()) == ""
    assert isinstance(routines.geterrormsg(pm.Env()), str)


# --- list forms ---------------------------------------------------------------

def test_list_read_of_each_type(m, routines):
    assert routines.gettypedattrlist(m, "VType", 0, [1, 0]) == ["C", "C"]
    assert routines.gettypedattrlist(m, "BranchPriority", 1, (0, 1)) == [0, 0]
    assert routines.gettypedattrlist(m, "VarName", 3, [1, 0, 1]) == ["y", "x", "y"]
    assert routines.gettypedattrlist(m, "LB", 2, []) == []


def test_list_double_mapping(m, routines):
    routines.settypedattrlist(m, "Start", 2, [0, 1], [1e101, 5.0])
    routines.settypedattrlist(m, "UB", 2, [0, 1], [INF, 1e200])
    routines.settypedattrlist(m, "LB", 2, [1], [-INF])
    m.update()
    assert [library_calls.stored_double(m, "UB", i) for i in (0, 1)] == [1e100, 1e200]
    assert library_calls.stored_double(m, "LB", 1) == -1e100
    assert routines.gettypedattrlist(m, "Start", 2, [0, 1]) == [1e101, 5.0]
    assert routines.gettypedattrlist(m, "UB", 2, [0, 1]) == [INF, INF]
    assert routines.gettypedattrlist(m, "LB", 2, [1, 0]) == [-INF, 1.0]


def test_list_writes_convert_without_type_tests(m, routines):
    routines.settypedattrlist(m, "BranchPriority", 1, [0, 1], [True, 2.7])
    routines.settypedattrlist(m, "VType", 0, [0, 1], ["B", b"I"])
    routines.settypedattrlist(m, "VarName", 3, [1], ["only", "beyond the indices"])
    m.update()
    assert routines.gettypedattrlist(m, "BranchPriority", 1, [0, 1]) == [1, 2]
    assert routines.gettypedattrlist(m, "VType", 0, [0, 1]) == ["B", "I"]
    assert m.getVars()[1].VarName == "only"


@pytest.mark.parametrize("attrname, attrtype, values, exc", [
    ("BranchPriority", 1, ["3", 1], TypeError),
    ("BranchPriority", 1, [2 ** 40, 1], OverflowError),
    ("VType", 0, ["<=", "C"], ValueError),
    ("VType", 0, [60, "C"], TypeError),
    ("LB", 2, [0.5], IndexError),                   # fewer values than indices
    ("VarName", 3, ["a", "b", None], AttributeError),  # every value is converted first
])
def test_list_write_conversion_failures_send_nothing(m, routines, attrname, attrtype, values, exc):
    before = routines.gettypedattrlist(m, attrname, attrtype, [0, 1])
    with pytest.raises(exc):
        routines.settypedattrlist(m, attrname, attrtype, [0, 1], values)
    m.update()
    assert routines.gettypedattrlist(m, attrname, attrtype, [0, 1]) == before


def test_list_failures(pm, m, routines):
    with pytest.raises(pm.PelmoraError) as info:
        routines.gettypedattrlist(m, "X", 2, [0])  # no solution yet
    assert info.value.errno == pm.PMR.ERROR_DATA_NOT_AVAILABLE == 10005
    with pytest.raises(pm.PelmoraError) as info:
        routines.gettypedattrlist(m, "LB", 2, [0, 99])
    assert (info.value.errno, str(info.value)) == (10006, "Index 99 out of range for variables")
    with pytest.raises(AttributeError, match="^Index 99 out of range for variables$"):
        routines.settypedattrlist(m, "LB", 2, [0, 99], [0.0, 0.0])
    with pytest.raises(pm.PelmoraError) as info:
        routines.gettypedattrlist(m, "LB", 7, [0])
    assert info.value.errno == pm.PMR.Error.INTERNAL


def test_solution_values(m, routines):
    x, y = m.getVars()
    x.Obj = -1.0
    library_calls.optimize(m)
    assert (x.X, y.X, m.getConstrs()[0].Slack) == (3.0, 0.0, 0.0)
    assert routines.gettypedattrlist(m, "X", 2, [1, 0]) == [0.0, 3.0]
