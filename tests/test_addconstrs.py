"""Model.addConstrs: keys from the generator's loop variables, names from
the keys, and every item through addConstr."""
import pytest

import rivovivir as pm
from model_helpers import handle_counts, model, row  # noqa: F401


@pytest.fixture
def x(model):
    return model.addVars(3, name="x")


def names(m, td):
    m.update()
    return [c.ConstrName for c in td.values()]


def test_one_loop_variable(model, x):
    c = model.addConstrs(x[i] <= i for i in range(3))
    assert isinstance(c, pm.tupledict)
    assert list(c.keys()) == [0, 1, 2]
    assert all(isinstance(h, pm.Constr) for h in c.values())
    assert [row(model, c[i]) for i in range(3)] == [({"x[%d]" % i: 1.0}, "<", float(i)) for i in range(3)]
    assert "c" not in "".join(names(model, c))


def test_several_loops_filters_and_unpacking(model, x):
    c = model.addConstrs((x[i] + x[j] <= 1 for i in range(3) for j in range(3) if i < j), name="c")
    assert list(c.keys()) == [(0, 1), (0, 2), (1, 2)]
    assert names(model, c) == ["c[0,1]", "c[0,2]", "c[1,2]"]
    pairs = [(0, "a"), (2, "b")]
    d = model.addConstrs((x[i] >= 0 for i, s in pairs), name="d")
    assert list(d.keys()) == [(0, "a"), (2, "b")]
    assert names(model, d) == ["d[0,a]", "d[2,b]"]


def test_loop_variable_used_by_an_inner_sum(model, x):
    c = model.addConstrs((pm.quicksum(x[k] for k in range(i + 1)) <= j for i in range(2) for j in [5]))
    assert list(c.keys()) == [(0, 5), (1, 5)]
    assert row(model, c[1, 5]) == ({"x[0]": 1.0, "x[1]": 1.0}, "<", 5.0)


@pytest.mark.parametrize(
    "name, keys, expected",
    [
        ("_", ["a", "b"], ["a", "b"]),
        ("_", [1, 2], ["1", "2"]),
        ({"a": "first"}, ["a", "b"], ["first", None]),
        (pm.tupledict([("b", "second")]), ["a", "b"], [None, "second"]),
        ("", ["a", "b"], [None, None]),
        (None, ["a", "b"], [None, None]),
    ],
)
def test_names(model, x, name, keys, expected):
    c = model.addConstrs((x[0] <= 1 for k in keys), name=name)
    got = names(model, c)
    for have, want in zip(got, expected):
        if want is None:
            assert have not in ("first", "second", "a", "b")
        else:
            assert have == want


def test_items_of_every_kind_the_dispatcher_takes(model, x):
    c = model.addConstrs((x[i] + x[i + 1] == [0, 1] for i in range(2)), name="r")
    q = model.addConstrs(x[i] * x[i] <= 4 for i in range(2))
    assert model._Model__newranges == 2
    assert all(isinstance(h, pm.QConstr) for h in q.values())
    assert names(model, c) == ["r[0]", "r[1]"]


@pytest.mark.parametrize("make", [lambda x: [x[0] <= 1, x[1] <= 1], lambda x: iter([x[0] <= 1])])
def test_not_a_generator(model, x, make):
    with pytest.raises(KeyError) as e:
        model.addConstrs(make(x))
    assert e.value.args == ("Missing constraint index",)
    assert handle_counts(model) == (3, 0, 0)


def test_consumed_generator(model, x):
    gen = (x[i] <= 1 for i in range(3))
    list(gen)
    with pytest.raises(KeyError, match="Missing constraint index"):
        model.addConstrs(gen)


def test_failing_item_keeps_the_rows_before_it(model, x):
    with pytest.raises(pm.PelmoraError, match="Invalid None value for lhs when calling Model.addConstr"):
        model.addConstrs((x[i] <= 1) if i < 2 else None for i in range(3))
    assert handle_counts(model) == (3, 2, 0)


def test_repeated_keys_keep_the_last_constraint(model, x):
    c = model.addConstrs(x[i] <= j for i in [0, 0] for j in [1])
    assert list(c.keys()) == [(0, 1)]
    assert handle_counts(model) == (3, 2, 0)
    assert c[0, 1] is model._Model__constrs[1]


def test_subclass_overrides_take_part():
    class Counting(pm.Model):
        def addConstr(self, lhs, sense=None, rhs=None, name=""):
            return ("seen", name)

    m = Counting()
    try:
        v = m.addVar()
        c = m.addConstrs((v <= i for i in range(2)), name="n")
        assert dict(c) == {0: ("seen", "n[0]"), 1: ("seen", "n[1]")}
    finally:
        m.dispose()


def test_results_are_stored_by_the_tupledict_assignment(model, x, monkeypatch):
    """The store is the class's item assignment: positions recorded, and a
    replaced assignment takes part."""
    c = model.addConstrs(x[i] <= 1 for i in (2, 0, 1))
    assert c._tupledict__pos == {2: 0, 0: 1, 1: 2} and list(c) == [2, 0, 1]
    seen = []

    def spy(self, k, v):
        seen.append(k)
        dict.__setitem__(self, k, v)
    monkeypatch.setattr(pm.tupledict, "__setitem__", spy)
    c = model.addConstrs(x[i] <= 1 for i in range(2))
    assert seen == [0, 1] and c._tupledict__pos == {}


@pytest.mark.parametrize("keys, pos", [
    ((2, 0, 1), {2: 0, 0: 1, 1: 2}),
    ((0, 1, 0, 2), {0: 2, 1: 1, 2: 2}),  # a repeated key takes the map's size, which stays
    ((0, 1, 2, 3), {0: 0, 1: 1, 2: 2, 3: 3}),
    ((True, 5, 1), {True: 2, 5: 1}),  # True and 1 are one key; positions stay ints
])
def test_positions_match_item_assignment(model, x, keys, pos):
    c = model.addConstrs(x[0] <= 1 for i in keys)
    d = pm.tupledict()
    for k in keys:
        d[k] = 0
    assert c._tupledict__pos == d._tupledict__pos == pos
    assert list(c._tupledict__pos.items()) == list(pos.items())
    assert all(type(v) is int for v in c._tupledict__pos.values())
    assert c._tupledict__keys is None and list(c) == list(d)


def test_a_class_of_its_own_sees_only_its_constructor_set_fields(model, x, monkeypatch):
    seen = []

    class Logged(pm.tupledict):
        def __setattr__(self, name, value):
            seen.append(name)
            object.__setattr__(self, name, value)
    monkeypatch.setattr(pm, "tupledict", Logged)
    c = model.addConstrs(x[i] <= 1 for i in (2, 0, 1))
    assert type(c) is Logged and seen == ["wild", "_tupledict__pos", "_tupledict__keys"]
    assert c._tupledict__pos == {2: 0, 0: 1, 1: 2}


def test_assignment_replaced_while_the_generator_runs(model, x, monkeypatch):
    """Positions stored before the change are recorded before the replaced
    assignment sees the dictionary."""
    seen = []

    def spy(self, k, v):
        seen.append((k, dict(self._tupledict__pos)))
        dict.__setitem__(self, k, v)

    def switch(i):
        if i == 2:
            monkeypatch.setattr(pm.tupledict, "__setitem__", spy)
    c = model.addConstrs(switch(i) or x[0] <= i for i in range(4))
    assert seen == [(2, {0: 0, 1: 1}), (3, {0: 0, 1: 1})]
    assert c._tupledict__pos == {0: 0, 1: 1} and list(c) == [0, 1, 2, 3]
