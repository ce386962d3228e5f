"""tupledict: key order, the cached key list, pattern operations, changes,
pickles and copies."""
import copy
import pickle

import pytest

import rivovivir as pm

KEYS = [(1, 1), (1, 2), (2, 1), (2, 2)]


@pytest.fixture
def td():
    d = pm.tupledict((k, 10 * k[0] + k[1]) for k in reversed(KEYS))
    d.setord(KEYS)
    return d


@pytest.fixture
def terms(monkeypatch):
    """quicksum replaced by a spy that lists the terms it is handed."""
    seen = []

    def spy(data):
        assert not isinstance(data, (list, tuple, dict))  # handed lazily
        seen.append(list(data))
        return seen[-1]
    monkeypatch.setattr(pm, "quicksum", spy)
    return seen


def empty_linexpr(e):
    return type(e) is pm.LinExpr and e.size() == 0 and e.getConstant() == 0.0


# --- key order ---------------------------------------------------------------

def test_construction(td):
    d = pm.tupledict({"b": 1}, a=2)
    assert d == {"b": 1, "a": 2} and d.wild == "*" and d._tupledict__pos == {}
    assert list(d) == ["b", "a"] and d.keys() == ["b", "a"]
    assert type(d.keys()) is pm.tuplelist and d.keys()._tuplelist__wild == "*"
    assert list(td) == KEYS and td.keys() == KEYS and list(vars(td)) == \
        ["wild", "_tupledict__pos", "_tupledict__keys"]


@pytest.mark.parametrize("steps, order", [
    ([("c", 3)], ["c", "b", "a"]),
    ([("c", 3), ("a", 5)], ["c", "a", "b"]),
    ([("c", 3), ("a", 5), ("c", 0)], ["a", "c", "b"]),
])
def test_assignment_records_positions(steps, order):
    d = pm.tupledict({"b": 1, "a": 2})
    for k, v in steps:
        d[k] = v
    assert list(d.keys()) == order and list(d) == order
    assert d.values() == [d[k] for k in order] and d.items() == [(k, d[k]) for k in order]
    assert repr(d).startswith("{'b': ")  # the text form keeps insertion order


def test_reassignment_shares_a_position():
    d = pm.tupledict(a=0, b=0, c=0)
    d.setord(["a", "b"])
    d["a"] = 9  # a takes position 2 (the size of the map), which stays 2
    d["c"] = 1  # c is new: also position 2, after a by insertion order
    assert d._tupledict__pos == {"a": 2, "b": 1, "c": 2}
    assert d.keys() == ["b", "a", "c"]


def test_positions_outlive_deletion():
    d = pm.tupledict(x=0, y=0, z=0)
    d.setord(["z", "x", "y"])
    del d["z"]
    assert d.keys() == ["x", "y"]
    d.update({"z": 0})
    assert d.keys() == ["z", "x", "y"]
    d.clear()
    d.update({"y": 1, "q": 1, "x": 1, "z": 1})
    assert d.keys() == ["z", "x", "y", "q"]


def test_setord(td):
    td.setord([(2, 2), "nowhere", (1, 2), (2, 2)])  # last occurrence counts
    assert td._tupledict__pos == {(2, 2): 3, "nowhere": 1, (1, 2): 2}
    # keys without a position sort at len(positions) + 1 == 4
    assert td.keys() == [(1, 2), (2, 2), (2, 1), (1, 1)]
    td.setord(((2, 1), (1, 1)))
    assert td.keys()[:2] == [(2, 1), (1, 1)]


@pytest.mark.parametrize("ord", [(k for k in KEYS), set(KEYS), [[1]], 5])
def test_refused_setord_keeps_the_positions(td, ord):
    keys = td.keys()
    with pytest.raises(TypeError):
        td.setord(ord)
    assert td._tupledict__pos == {k: i for i, k in enumerate(KEYS)}
    assert td.keys() is keys


# --- the cached key list -----------------------------------------------------

def test_key_list_is_cached(td):
    keys = td.keys()
    assert td.keys() is keys
    keys.append((9, 9))  # the caller's change shows ...
    assert td.keys()[-1] == (9, 9)
    td[(3, 3)] = 0  # ... until the next change of the dictionary
    assert td.keys() is not keys and (9, 9) not in td.keys()
    td.clean()
    assert td.keys() is not keys


def test_empty_tupledict():
    d = pm.tupledict()
    first = d.keys()
    assert first == [] and d.keys() is not first
    assert d.values() == [] and d.items() == [] and d.select() == [] and list(d) == []
    d.wild = None
    sub = d.subset()
    assert type(sub) is pm.tupledict and sub == {} and sub.wild is None
    assert empty_linexpr(d.sum()) and empty_linexpr(d.prod({1: 2}))
    assert empty_linexpr(d.prod([1.0, 2.0]))


def test_wildcard_applies_at_the_next_build(td):
    td.keys()
    td.wild = None
    assert td.select(None, 1) == []
    td.clean()
    assert td.select(None, 1) == [11, 21]


@pytest.mark.parametrize("keys", [[1, (1, 2)], [(1, 2), (1, 2, 3)]])
def test_mixed_keys(keys):
    d = pm.tupledict((k, 1) for k in keys)
    for operation in (d.keys, d.values, d.items, d.select, d.sum, d.subset, lambda: list(d),
                      lambda: d.prod({1: 1, 2: 2, 3: 3}), lambda: d.prod({}, "*")):
        with pytest.raises(ValueError):
            operation()
    assert d._tupledict__keys is None
    d[5] = 2
    del d[keys[0]]
    assert len(d) == len(keys) and d[5] == 2 and 5 in d
    assert d.prod({5: 3}).getConstant() == 6.0  # reads entries only


# --- pattern operations ------------------------------------------------------

@pytest.mark.parametrize("pattern, keys", [
    ((), KEYS),
    ((1, "*"), [(1, 1), (1, 2)]),
    (("*", 2), [(1, 2), (2, 2)]),
    (([2, 1], 1), [(2, 1), (1, 1)]),
    (([1, 1], 2), [(1, 2), (1, 2)]),
    ((3, "*"), []),
])
def test_pattern_operations(td, terms, pattern, keys):
    values = [td[k] for k in keys]
    assert td.select(*pattern) == values
    assert list(td.iteritems(*pattern)) == [(k, td[k]) for k in keys]
    assert td.sum(*pattern) == values
    weights = {k: 2 for k in KEYS}
    assert td.prod(weights, *pattern) == [2 * v for v in values]
    sub = td.subset(*pattern)
    assert type(sub) is pm.tupledict and sub == dict(zip(keys, values))
    last = {k: i for i, k in enumerate(keys)}
    assert list(sub) == sorted(last, key=last.get)


def test_subset(td):
    td.wild = "?"
    td.clean()
    marker = object()
    td[(3, 1)] = marker
    sub = td.subset("?", 1)
    assert list(sub) == [(1, 1), (2, 1), (3, 1)] and sub[(3, 1)] is marker
    assert sub.wild == "?" and sub._tupledict__pos == {(1, 1): 0, (2, 1): 1, (3, 1): 2}
    # repeated alternatives: each entry once, ordered by its last place
    assert list(td.subset([2, 1, 2], "?")) == [(1, 1), (1, 2), (2, 1), (2, 2)]


def test_sum_and_prod_with_quicksum(td):
    assert td.sum().getConstant() == 66.0 and td.sum(1, "*").getConstant() == 23.0
    assert td.prod({(1, 1): 2.0, (2, 2): 0.5}).getConstant() == 33.0
    assert empty_linexpr(td.sum(7, 7)) and empty_linexpr(td.prod([1.0, 2.0]))


def test_prod_walks_the_smaller_side(terms):
    d = pm.tupledict({2: "b", 1: "a", 3: "c"})
    d.setord([1, 2, 3])
    d.prod({3: 1, 1: 2})  # smaller: walked in its own order
    d.prod({3: 1, 1: 2, 9: 4, 8: 0})  # as large: this dictionary is walked
    d.prod({3: 1, 1: 2}, "*")  # a pattern: this dictionary is walked
    coefs = pm.tupledict({3: 1, 1: 2})
    coefs.setord([1, 3])
    d.prod(coefs)  # a tupledict is walked in its key order
    assert terms == [["c", "aa"], ["aa", "c"], ["aa", "c"], ["aa", "c"]]


def test_prod_by_list_positions(terms):
    d = pm.tupledict({2: 10, 0: 1, "x": 5})
    d.prod([3, 4, 5, 6])
    d.prod(pm.tuplelist([1, 1]))
    pm.tupledict({(0, 1): 1}).prod([1, 2])  # tuple keys: no common key
    assert terms == [[3, 50], [1], []]


@pytest.mark.parametrize("d", [(1, 2), "ab", 5, None])
def test_prod_refuses_other_coefficients(td, d):
    with pytest.raises(TypeError) as info:
        td.prod(d)
    assert str(info.value) == "tupledict.prod requires a dictionary"


def test_prod_list_with_pattern_is_refused(td):
    with pytest.raises(TypeError) as info:
        td.prod([1, 2], "*")
    assert str(info.value) == "tupledict.prod requires a dictionary"


def test_prod_errors():
    d = pm.tupledict({0: 1.0, 1: 2.0})
    with pytest.raises(TypeError) as info:
        d.prod([1.0, object()])
    assert str(info.value) == "Invalid tupledict.prod argument"
    assert isinstance(info.value.__context__, TypeError)
    with pytest.raises(TypeError) as info:
        d.prod({1: object()})
    assert "unsupported operand" in str(info.value)  # the multiplication's own error

    class Stop:
        def __mul__(self, other):
            raise KeyboardInterrupt
    with pytest.raises(KeyboardInterrupt):
        d.prod([Stop()])


def test_prod_takes_d_by_keyword(terms):
    pm.tupledict({0: 3}).prod(d={0: 2})
    assert terms == [[6]]


# --- walks -------------------------------------------------------------------

def test_walks_take_the_key_list_at_their_first_step(td):
    items = td.iteritems(1, "*")
    keys = td.iterkeys()
    values = td.itervalues()
    td[(1, 5)] = 15  # before the first step: seen
    assert next(items) == ((1, 1), 11)
    assert next(keys) == (1, 1) and next(values) == 11
    td[(1, 6)] = 16  # after the first step: not seen
    del td[(2, 2)]  # a key taken already: its value read fails
    assert list(items) == [((1, 2), 12), ((1, 5), 15)]
    assert list(keys) == [(1, 2), (2, 1), (2, 2), (1, 5)]
    assert next(values) == 12 and next(values) == 21
    with pytest.raises(KeyError):
        next(values)


def test_walk_errors_come_at_the_first_step():
    d = pm.tupledict({1: 0, (1,): 0})
    walk = d.iteritems()
    with pytest.raises(ValueError):
        next(walk)


# --- changes -----------------------------------------------------------------

CHANGES = {
    "setitem": lambda d: d.__setitem__((1, 9), 19),
    "delitem": lambda d: d.__delitem__((1, 2)),
    "pop": lambda d: d.pop((1, 2)),
    "pop default": lambda d: d.pop((7, 7), None),
    "popitem": lambda d: d.popitem(),
    "update": lambda d: d.update({(1, 9): 19}),
    "update pairs": lambda d: d.update([((1, 9), 19)]),
    "ior": lambda d: d.__ior__({(1, 9): 19}),
    "setdefault": lambda d: d.setdefault((1, 9), 19),
    "clear": lambda d: d.clear(),
    "setord": lambda d: d.setord([(2, 2)]),
    "init": lambda d: d.__init__({(1, 9): 19}),
}


@pytest.mark.parametrize("change", list(CHANGES.values()), ids=list(CHANGES))
def test_changes_keep_listings_right(td, change):
    assert td.select(1, "*") == [11, 12] and td.keys() == KEYS
    change(td)
    keys = td.keys()
    assert sorted(keys) == sorted(dict.keys(td))
    expected = [td[k] for k in keys if k[0] == 1]
    assert td.select(1, "*") == expected
    assert td.sum(1, "*").getConstant() == sum(expected)


def test_in_place_union_keeps_listings_right(td):
    td.keys()
    same = td
    td |= {(1, 9): 19}
    assert td is same and type(td) is pm.tupledict
    assert td.select(1, "*") == [11, 12, 19]


@pytest.mark.parametrize("change, error", [
    (lambda d: d.__delitem__((7, 7)), KeyError),
    (lambda d: d.pop((7, 7)), KeyError),
    (lambda d: pm.tupledict().popitem(), KeyError),
    (lambda d: d.__setitem__([1], 1), TypeError),
    (lambda d: d.update(5), TypeError),
])
def test_failed_changes_keep_the_key_list(td, change, error):
    keys = td.keys()
    with pytest.raises(error):
        change(td)
    assert td.keys() is keys and td._tupledict__pos == {k: i for i, k in enumerate(KEYS)}


@pytest.mark.parametrize("call", [
    lambda d: d.pop(key=(1, 1)), lambda d: d.popitem(x=1), lambda d: d.update(a=1),
    lambda d: d.setdefault(key=1),
])
def test_keyword_arguments_refused(td, call):
    with pytest.raises(TypeError, match="unexpected keyword argument"):
        call(td)


@pytest.mark.parametrize("call, text", [
    (lambda d: d.__setitem__(1), "expected 2 arguments, got 1"),
    (lambda d: d.__setitem__(1, 2, x=1), "takes no keyword arguments"),
    (lambda d: d.clear(1), "takes no arguments"),
    (lambda d: d.__delitem__(), "expected 1 argument"),
])
def test_base_argument_errors_pass_unchanged(td, call, text):
    with pytest.raises(TypeError, match=text):
        call(td)


def test_plain_dictionary_behaviour(td):
    assert type(td.copy()) is dict and td.copy() == dict(td)
    assert td.get((1, 1)) == 11 and (1, 1) in td and len(td) == 4
    assert dict(td) == {k: 10 * k[0] + k[1] for k in KEYS}
    assert td.__doc__ == ("\n  Custom Pelmora class: tupledict is a subclass of dict where\n"
                          "  the keys are a tuplelist.\n  ")
    assert "do not modify it" in pm.tupledict.keys.__doc__.replace("\n      ", " ")
    with pytest.raises(TypeError, match="doesn't apply to a 'list' object"):
        pm.tupledict.keys([])


@pytest.mark.parametrize("base", [pm.tupledict, pm.tuplelist])
def test_subclasses_and_later_overrides_take_part_in_lookups(base, monkeypatch):
    """The classes read d[k] and `k in d` through the built-in type's own
    routines; a subclass's methods and one assigned to the class later
    still decide."""
    data = {(1, 2): "a"} if base is pm.tupledict else [(1, 2)]
    key = (1, 2) if base is pm.tupledict else 0

    class Missing(base):
        def __missing__(self, k):
            return ("missing", k)

    class Own(base):
        def __getitem__(self, k):
            return ("own", k)

        def __contains__(self, k):
            return k == "own"

    assert Own(data)[key] == ("own", key) and "own" in Own(data) and (1, 2) not in Own(data)
    if base is pm.tupledict:
        assert Missing(data)[(9, 9)] == ("missing", (9, 9)) and Missing(data)[key] == "a"
        with pytest.raises(KeyError):
            base(data)[(9, 9)]
    assert base(data)[key] == data[key] and (1, 2) in base(data)
    monkeypatch.setattr(base, "__getitem__", lambda self, k: "later", raising=False)
    assert base(data)[key] == "later" and Missing(data)[key] == "later"


@pytest.mark.parametrize("clone", [
    *(lambda d, p=p: pickle.loads(pickle.dumps(d, p)) for p in range(pickle.HIGHEST_PROTOCOL + 1)),
    copy.copy,
    copy.deepcopy,
])
def test_pickles_and_copies_keep_order_and_fields(td, clone):
    td[(0, 5)] = 5  # a position of its own, after the others
    td.wild = "?"
    twin = clone(td)
    assert type(twin) is pm.tupledict and dict(twin) == dict(td)
    assert list(twin.keys()) == KEYS + [(0, 5)] and twin.wild == "?"
    assert twin.select(1, "?") == [11, 12]
    twin[(9, 9)] = 99  # the copy's positions are its own
    assert list(td.keys()) == KEYS + [(0, 5)] and (9, 9) not in td._tupledict__pos
