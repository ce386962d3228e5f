"""Model.getAttr, setAttr and prefetchAttr: model attributes, element
attributes over lists, tupledicts, dicts and iterators of handles, and the
refusals of wrong kinds, foreign handles and unknown names."""
import pytest

INF = float("inf")


@pytest.fixture
def m(pm):
    model = pm.Model("attrs")
    model.addVar(lb=1.0, ub=4.0, name="x")
    model.addVar(ub=2.0, name="y")
    model.addVar(vtype="I", name="z")
    model.update()
    x, y, z = model.getVars()
    model.addConstr(x + y <= 3, name="c0")
    model.addConstr(y - z >= -1, name="c1")
    model.update()
    yield model
    model.dispose()


def test_model_attribute_and_all_elements(m):
    x, y, z = m.getVars()
    assert m.getAttr("NumVars") == 3 and type(m.getAttr("NumVars")) is int
    assert m.getAttr("ModelName") == "attrs"
    assert m.getAttr("LB") == [1.0, 0.0, 0.0]  # every variable, in index order
    assert m.getAttr("UB") == [4.0, 2.0, INF]
    assert m.getAttr("VType") == ["C", "C", "I"]
    assert m.getAttr("ConstrName") == ["c0", "c1"]
    assert m.getAttr("RHS") == [3.0, -1.0]
    assert m.NumConstrs == 2  # attribute sugar goes through getAttr


@pytest.mark.parametrize("make", [
    lambda vs: [vs[2], vs[0]],
    lambda vs: (vs[2], vs[0]),
    lambda vs: iter([vs[2], vs[0]]),
    lambda vs: (v for v in (vs[2], vs[0])),  # a generator is read once, into a list
])
def test_list_forms(pm, m, make):
    assert m.getAttr("VarName", make(m.getVars())) == ["z", "x"]


def test_tuplelist_and_one_element(pm, m):
    x, y, z = m.getVars()
    assert m.getAttr("LB", pm.tuplelist([y])) == [0.0]
    assert m.getAttr("LB", []) == []


def test_dict_forms(pm, m):
    x, y, z = m.getVars()
    td = pm.tupledict([((1, "b"), y), ((0, "a"), x)])
    got = m.getAttr("UB", td)
    assert type(got) is pm.tupledict
    assert list(got.items()) == [((1, "b"), 2.0), ((0, "a"), 4.0)]
    plain = m.getAttr("VarName", {"first": z, "second": x})
    assert type(plain) is pm.tupledict and dict(plain) == {"first": "z", "second": "x"}
    assert list(plain.keys()) == ["first", "second"]
    # A tupledict from addVars keeps its keys and their order.
    w = m.addVars(2, 3, ub=7.0, name="w")
    m.update()
    ub = m.getAttr("UB", w)
    assert list(ub.keys()) == list(w.keys()) and set(ub.values()) == {7.0}
    assert ub.select(1, "*") == [7.0] * 3


@pytest.mark.parametrize("objs", ["single", 3.0, object()])
def test_unrecognized_argument(pm, m, objs):
    arg = m.getVars()[0] if objs == "single" else objs
    with pytest.raises(pm.PelmoraError) as info:
        m.getAttr("LB", arg)
    assert (info.value.errno, str(info.value)) == (-1, "Unrecognized argument to getAttr")


def test_wrong_kinds_in_a_read(pm, m):
    x, y, z = m.getVars()
    c0, c1 = m.getConstrs()
    with pytest.raises(AttributeError, match=r"^'pelmorapy.Constr' object has no attribute 'LB'$"):
        m.getAttr("LB", [x, c0])
    with pytest.raises(AttributeError, match=r"^'pelmorapy.Var' object has no attribute 'RHS'$"):
        m.getAttr("RHS", {"a": c0, "b": y})
    m.Params.UpdateMode = 0
    m.update()
    pending = m.addVar()
    with pytest.raises(pm.PelmoraError) as info:
        m.getAttr("RHS", [c1, pending])
    assert (info.value.errno, str(info.value)) == (0, "Var has not yet been added to the model")
    with pytest.raises(AttributeError, match="'int' object has no attribute '_typeenum'"):
        m.getAttr("LB", [x, 5])


def test_foreign_handles_are_refused(pm, m):
    other = pm.Model()
    v = other.addVar(lb=-5.0)
    c = other.addConstr(v <= 1)
    other.update()  # index 0, which is valid in m as well
    for call in (lambda: m.getAttr("LB", [v]), lambda: m.getAttr("LB", {"k": v}),
                 lambda: m.setAttr("LB", [v], 0.0), lambda: m.setAttr("LB", v, 9.0)):
        with pytest.raises(pm.PelmoraError) as info:
            call()
        assert (info.value.errno, str(info.value)) == (pm.PMR.ERROR_NOT_IN_MODEL, "Variable not in model")
    with pytest.raises(pm.PelmoraError, match="^Constraint not in model$"):
        m.setAttr("RHS", {0: c}, {0: 2.0})
    m.update()
    other.update()
    assert m.getVars()[0].LB == 1.0 and v.LB == -5.0 and c.RHS == 1.0
    other.dispose()


def test_disposed_models_handles_are_refused(pm, m):
    other = pm.Model()
    v = other.addVar()
    other.update()
    other.dispose()
    with pytest.raises(pm.PelmoraError, match="^Variable not in model$"):
        m.getAttr("LB", [v])


def test_set_forms(pm, m):
    x, y, z = m.getVars()
    m.setAttr("LB", x, 0.5)                      # a single handle
    m.setAttr("UB", [y, z], [6, 7.5])            # a list of values
    m.setAttr("VarName", (y, z), "twin")         # a text is one value, not a sequence
    m.setAttr("Obj", iter([x, y]), iter([1, 2]))  # one-shot iterators
    m.setAttr("ModelSense", -1)                  # a model attribute
    m.update()
    assert m.getAttr("LB") == [0.5, 0.0, 0.0]
    assert m.getAttr("UB") == [4.0, 6.0, 7.5]
    assert m.getAttr("VarName") == ["x", "twin", "twin"]
    assert m.getAttr("Obj") == [1.0, 2.0, 0.0]
    assert m.ModelSense == -1


def test_set_through_dicts(pm, m):
    x, y, z = m.getVars()
    handles = pm.tupledict([(("a", 1), x), (("b", 2), z)])
    m.setAttr("UB", handles, {("b", 2): 8.0, ("a", 1): 3.5, ("c", 3): 99.0})  # extra keys ignored
    m.setAttr("LB", {"k": y}, -INF)
    m.setAttr("VType", handles, "B")
    m.update()
    assert (x.UB, z.UB, y.LB) == (3.5, 8.0, -INF)
    assert (x.VType, y.VType, z.VType) == ("B", "C", "B")
    with pytest.raises(KeyError):
        m.setAttr("UB", handles, {("a", 1): 1.0})


@pytest.mark.parametrize("args, text", [
    (("LB", 0.0), "Attribute 'LB' is not a Model attribute"),
    (("NumVars", 3), "Attribute 'NumVars' cannot be set"),
    (("X", "vars", 1.0), "Attribute 'X' cannot be set"),
    (("LB", "vars", [0.0]), "Attribute 'LB' inconsistent lengths of both arguments"),
    (("LB", "dict", object()), "Attribute 'LB' argument types do not match"),
    (("Nope", 1), "'pelmorapy.Model' object has no attribute 'Nope'"),
    (("LB", "constrs", 0.0), "'pelmorapy.Constr' object has no attribute 'LB'"),
    (("LB", "mixed", [0.0, 0.0]), "'pelmorapy.Constr' object has no attribute 'LB'"),
    (("ModelSense", "vars", -1), "'pelmorapy.Var' object has no attribute 'ModelSense'"),
])
def test_set_refusals_write_nothing(pm, m, args, text):
    x, y, z = m.getVars()
    c0, c1 = m.getConstrs()
    objects = {"vars": [x, y], "constrs": [c0], "mixed": [x, c0], "dict": {"a": x}}
    args = tuple(objects.get(a, a) if isinstance(a, str) and i == 1 and len(args) == 3 else a
                 for i, a in enumerate(args))
    before = m.getAttr("LB"), m.getAttr("UB"), m.ModelSense
    with pytest.raises(AttributeError) as info:
        m.setAttr(*args)
    assert str(info.value) == text
    m.update()
    assert (m.getAttr("LB"), m.getAttr("UB"), m.ModelSense) == before


def test_pending_handle_of_another_kind_in_a_write(pm, m):
    m.Params.UpdateMode = 0
    m.update()
    pending = m.addVar()
    with pytest.raises(pm.PelmoraError) as info:
        m.setAttr("RHS", [m.getConstrs()[0], pending], 0.0)
    assert (info.value.errno, str(info.value)) == (0, "Var has not yet been added to the model")
    m.update()
    assert m.getAttr("RHS") == [3.0, -1.0]


def test_value_type_refusals(pm, m):
    x, y, _ = m.getVars()
    with pytest.raises(AttributeError, match="^Attribute 'ModelSense' takes integer value$"):
        m.setAttr("ModelSense", "max")
    with pytest.raises(TypeError):
        m.setAttr("LB", [x, y], ["a", "b"])


def test_library_failure_of_a_list_read(pm, m):
    with pytest.raises(pm.PelmoraError) as info:
        m.getAttr("X")  # no solution yet
    assert info.value.errno != 0 and str(info.value)


def test_unknown_attribute_names(pm, m):
    for call in (lambda: m.getAttr("Nope"), lambda: m.prefetchAttr("Nope"), lambda: m.Nope):
        with pytest.raises(AttributeError, match=r"^'pelmorapy.Model' object has no attribute 'Nope'$"):
            call()


def test_prefetch(pm, m):
    assert m.prefetchAttr("LB") is None and m.prefetchAttr("RHS") is None and m.prefetchAttr("NumVars") is None


def test_disposed_model(pm, m):
    x = m.getVars()[0]
    m.dispose()
    for call in (lambda: m.getAttr("NumVars"), lambda: m.getAttr("LB", [x]), lambda: m.setAttr("ModelSense", 1),
                 lambda: m.setAttr("LB", [x], 0.0), lambda: m.prefetchAttr("LB")):
        with pytest.raises(pm.PelmoraError) as info:
            call()
        assert (info.value.errno, str(info.value)) == (0, "Model has already been freed")


def test_many_handles_in_one_call(pm):
    m = pm.Model()
    n = 200_000
    x = m.addVars(n, ub=2.0)
    m.update()
    m.setAttr("LB", x, 1.0)
    m.setAttr("Obj", m.getVars(), [float(i % 5) for i in range(n)])
    m.update()
    lb = m.getAttr("LB", x)
    assert len(lb) == n and set(lb.values()) == {1.0}
    assert m.getAttr("Obj")[:6] == [0.0, 1.0, 2.0, 3.0, 4.0, 0.0]
    m.dispose()


def test_reads_in_index_order_around_pending_changes(pm, m):
    x, y, z = m.getVars()
    m.remove(y)  # removal pending: y still reads its old index
    assert m.getAttr("LB", m.getVars()) == [1.0, 0.0, 0.0]
    assert m.getAttr("UB", [x, y, z]) == [4.0, 2.0, INF]
    m.setParam("UpdateMode", 1)
    w = m.addVar(lb=7.0)  # added, not yet committed
    with pytest.raises(pm.PelmoraError, match="^Variable 3 is pending until the model is updated$"):
        m.getAttr("LB", [x, y, z, w])  # reads see the committed model
    m.update()
    assert m.getAttr("LB", m.getVars()) == [1.0, 0.0, 7.0]
    other = pm.Model()
    other.addVars(3)
    other.update()  # the same length and indices, another model
    with pytest.raises(pm.PelmoraError, match="^Variable not in model$"):
        m.getAttr("LB", other.getVars())
    other.dispose()


# Every argument form of getAttr and setAttr with a model attribute: a clean
# refusal for each, never the elements' route. The expected text gets the
# attribute's name.
NOT_ELEMENTS = (10003, "Attribute '{}' belongs to the model, not to its elements")
VAR_HAS_NONE = "'pelmorapy.Var' object has no attribute '{}'"
MODEL_NO_INDEX = "'pelmorapy.Model' object has no attribute '__cindex__'"
READ_FORMS = {
    "empty list": (lambda m, x: [], NOT_ELEMENTS),
    "empty dict": (lambda m, x: {}, NOT_ELEMENTS),
    "list of a Var": (lambda m, x: [x], VAR_HAS_NONE),
    "tuple of a Var": (lambda m, x: (x,), VAR_HAS_NONE),
    "dict of a Var": (lambda m, x: {"k": x}, VAR_HAS_NONE),
    "list of the model": (lambda m, x: [m], MODEL_NO_INDEX),
}
WRITE_FORMS = {
    "the model": (lambda m, x: (m, 2), MODEL_NO_INDEX),
    "empty lists": (lambda m, x: ([], []), NOT_ELEMENTS[1]),
    "empty dicts": (lambda m, x: ({}, {}), NOT_ELEMENTS[1]),
    "list of a Var": (lambda m, x: ([x], 2), VAR_HAS_NONE),
    "dict of a Var": (lambda m, x: ({"k": x}, {"k": 2}), VAR_HAS_NONE),
}


def model_attributes(pm, m):
    info = vars(pm)["__getattrinfo"]
    return [(name, info(m, name)[2]) for name in vars(pm)["__attrlist"](m._cmodel, 0)]


@pytest.mark.parametrize("form", READ_FORMS)
def test_model_attributes_read_with_element_arguments(pm, m, form):
    make, expected = READ_FORMS[form]
    x = m.getVars()[0]
    for name, _ in model_attributes(pm, m):
        with pytest.raises((pm.PelmoraError, AttributeError)) as info:
            m.getAttr(name, make(m, x))
        if isinstance(expected, tuple):
            assert type(info.value) is pm.PelmoraError
            assert (info.value.errno, str(info.value)) == (expected[0], expected[1].format(name))
        else:
            assert type(info.value) is AttributeError and str(info.value) == expected.format(name)


@pytest.mark.parametrize("form", WRITE_FORMS)
def test_model_attributes_written_with_element_arguments(pm, m, form):
    make, expected = WRITE_FORMS[form]
    x = m.getVars()[0]
    for name, settable in model_attributes(pm, m):
        text = expected.format(name) if settable else f"Attribute '{name}' cannot be set"
        with pytest.raises(AttributeError) as info:
            m.setAttr(name, *make(m, x))
        assert str(info.value) == text
    assert (m.ModelName, m.ModelSense, m.ObjCon) == ("attrs", 1, 0.0)
