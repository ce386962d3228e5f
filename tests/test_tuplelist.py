"""tuplelist: element kinds, changes, selection, membership, neighbours, text."""
import collections
import tracemalloc

import pytest

import rivovivir as pm

MIX = "Cannot mix scalar and tuple values in a tuplelist"
LENGTH = "All tuples in a tuplelist must be the same length"
PAIRS = [(1, 2), (1, 3), (2, 3), (2, 4)]


@pytest.fixture
def tl():
    return pm.tuplelist(PAIRS)


def warm(t):
    """Builds every kind of cache the list keeps and returns what they answer."""
    return t.select(1, "*"), (1, 3) in t, t.prev(t[-1]) if len(t) > 1 else None


# --- element kinds -----------------------------------------------------------

@pytest.mark.parametrize("data", [
    [], [1, "a", None, [1, 2], 3.5],
    [(1, 2), (3, 4)], [()], [collections.namedtuple("P", "a b")(1, 2), 5],
])
def test_accepted_kinds(data):
    t = pm.tuplelist(data)
    assert list(t) == list(data) and isinstance(t, list)


@pytest.mark.parametrize("data, text", [
    ([1, (1, 2)], MIX), ([(1, 2), 1], MIX), ([(1, 2), (1, 2, 3)], LENGTH),
    ([(1, 2), (1, 2, 3), 5], MIX),  # kinds are checked before lengths
])
def test_refused_construction(data, text):
    with pytest.raises(ValueError) as info:
        pm.tuplelist(data)
    assert str(info.value) == text


@pytest.mark.parametrize("change, text", [
    (lambda t: t.append(5), MIX),
    (lambda t: t.append((1, 2, 3)), LENGTH),
    (lambda t: t.insert(0, "x"), MIX),
    (lambda t: t.extend([(5, 6), 7]), MIX),
    (lambda t: t.extend(iter([(5, 6, 7)])), LENGTH),
    (lambda t: t.__iadd__([9]), MIX),
    (lambda t: t.__setitem__(0, 9), MIX),
    (lambda t: t.__setitem__(slice(0, 4), [(1,)]), LENGTH),
    (lambda t: t + [1], MIX),
])
def test_refused_addition_changes_nothing(tl, change, text):
    cached = warm(tl)
    with pytest.raises(ValueError) as info:
        change(tl)
    assert str(info.value) == text
    assert tl == PAIRS
    # the caches survive: the very same index entry comes back
    assert tl.select(1, "*") is cached[0]


def test_kind_follows_the_contents(tl):
    while tl:
        tl.pop()
    tl.append("scalar")
    assert tl == ["scalar"]
    tl.remove("scalar")
    tl.append((1, 2, 3))
    del tl[0:1]
    tl.extend([7, 8])
    assert tl == [7, 8]


def test_refused_addition_on_empty_list_leaves_no_kind():
    t = pm.tuplelist()
    with pytest.raises(ValueError):
        t.extend([1, (2,)])
    t.append((2,))
    assert t == [(2,)]


@pytest.mark.parametrize("other", [
    [(5, 6)], ((5, 6),), iter([(5, 6)]), {(5, 6)}, pm.tuplelist([(5, 6)]),
])
def test_extend_and_iadd_accept_any_iterable(tl, other):
    same = tl
    tl += other
    assert tl is same and tl == PAIRS + [(5, 6)]


@pytest.mark.parametrize("change", [
    lambda t: t.extend(5), lambda t: t.__iadd__(5), lambda t: t + 5,
])
def test_non_iterable_addition(tl, change):
    with pytest.raises(TypeError, match="not iterable"):
        change(tl)
    assert tl == PAIRS


def test_derived_lists_keep_the_wildcard():
    t = pm.tuplelist([(1, 2), (2, 3)], None)
    both = t + [(3, 4)]
    part = t.__getslice__(0, 1)
    for derived in (both, part):
        assert type(derived) is pm.tuplelist and derived._tuplelist__wild is None
    assert both.select(None, 3) == [(2, 3)] and part == [(1, 2)]
    assert type([(0, 0)] + t) is list and type(t[0:1]) is list and type(t * 2) is list


def test_construction_reads_data_only():
    default = pm.tuplelist.__init__.__defaults__[0]
    a, b = pm.tuplelist(), pm.tuplelist()
    a.append(1)
    assert a is not b and b == [] and default == []
    assert a._tuplelist__wild == "*"
    data = [(1, 2)]
    t = pm.tuplelist(data)
    t.append((3, 4))
    assert data == [(1, 2)]
    t.__init__([5, 6])  # a second construction empties the list first
    assert t == [5, 6]


def test_self_extension(tl):
    tl.extend(tl)
    assert tl == PAIRS * 2


# --- every change drops the caches -------------------------------------------

CHANGES = {
    "append": lambda t: t.append((1, 9)),
    "extend": lambda t: t.extend([(1, 9)]),
    "iadd": lambda t: t.__iadd__([(1, 9)]),
    "insert": lambda t: t.insert(0, (1, 9)),
    "pop": lambda t: t.pop(0),
    "remove": lambda t: t.remove((1, 3)),
    "delitem": lambda t: t.__delitem__(1),
    "del slice": lambda t: t.__delitem__(slice(0, 2)),
    "delslice": lambda t: t.__delslice__(1, 3),
    "setitem": lambda t: t.__setitem__(1, (1, 9)),
    "slice assignment": lambda t: t.__setitem__(slice(0, 2), [(1, 9)]),
    "sort": lambda t: t.sort(reverse=True),
    "sort key": lambda t: t.sort(key=lambda x: -x[1]),
    "reverse": lambda t: t.reverse(),
    "clear": lambda t: t.clear(),
    "imul": lambda t: t.__imul__(2),
    "init": lambda t: t.__init__([(1, 9), (2, 2)]),
}


@pytest.mark.parametrize("change", list(CHANGES.values()), ids=list(CHANGES))
def test_every_change_drops_the_caches(tl, change):
    warm(tl)
    tl.nextc(tl[0])
    change(tl)
    plain = list(tl)
    assert tl.select(1, "*") == [x for x in plain if x[0] == 1]
    assert tl.select("*", [3, 9]) == [x for x in plain if x[1] == 3] + \
        [x for x in plain if x[1] == 9]
    for x in [(1, 9), (1, 3), (2, 2)]:
        assert (x in tl) == (x in plain)
    if len(set(plain)) == len(plain) > 1:
        assert tl.next(plain[0]) == plain[1] and tl.prevc(plain[0]) == plain[-1]


def test_failed_removal_keeps_the_caches(tl):
    entry = tl.select(1, "*")
    for change, error in [(lambda: tl.pop(7), IndexError), (lambda: tl.remove(9), ValueError),
                          (lambda: tl.__delitem__(9), IndexError)]:
        with pytest.raises(error):
            change()
    assert tl.select(1, "*") is entry


def test_caches_of_derived_lists_follow_their_changes(tl):
    for derived in (tl.select([1], "*"), tl.select(1, "*"), pm.tuplelist(PAIRS[:2]) + []):
        assert derived.select("*", 3) == [(1, 3)] and (1, 9) not in derived
        derived.append((1, 9))
        derived.insert(0, (7, 3))
        assert derived.select("*", 3) == [(7, 3), (1, 3)] and (1, 9) in derived


def test_clean(tl):
    entry = tl.select(1, "*")
    assert tl.clean() is None
    again = tl.select(1, "*")
    assert again is not entry and again == entry


# --- selection ---------------------------------------------------------------

@pytest.mark.parametrize("pattern, expected", [
    (("*", 3), [(1, 3), (2, 3)]),
    ((1, "*"), [(1, 2), (1, 3)]),
    ((1,), [(1, 2), (1, 3)]),
    ((1.0, 3), [(1, 3)]),
    (([1, 2], 3), [(1, 3), (2, 3)]),
    (([2, 1], "*"), [(2, 3), (2, 4), (1, 2), (1, 3)]),
    (([1, 1], 2), [(1, 2), (1, 2)]),
    (([], 2), []),
    (((1, 2),), PAIRS),
    ((1, [3, [2, 4]]), [(1, 3), (1, 2)]),
    (([1, 2], [4, 3]), [(1, 3), (2, 4), (2, 3)]),
    ((1, 2, 3), []),
    ((1, 2, "*"), [(1, 2)]),
    (("*", "*", 3), []),
    ((range(2, 3), "*"), [(2, 3), (2, 4)]),
    (({2: "x"}, 4), [(2, 4)]),
    (({1, 5}, 2), [(1, 2)]),
    (((v for v in [2]), 3), [(2, 3)]),
    ((9, "*"), []),
])
def test_select(tl, pattern, expected):
    got = tl.select(*pattern)
    assert type(got) is pm.tuplelist and got == expected


def test_select_results(tl):
    assert tl.select() is tl and tl.select("*", "*") is tl
    first = tl.select(1, "*")
    assert tl.select(1) is first  # same positions, same key: the cached entry
    assert tl.select([1], "*") is not first and tl.select(7, "*") is not tl.select(7, "*")
    tl.append((1, 5))
    again = tl.select(1, "*")
    assert again is not first and again == [(1, 2), (1, 3), (1, 5)]


@pytest.mark.parametrize("data, pattern, expected", [
    ([1, 2, 2, 3], (2,), [2, 2]),
    ([1, 2, 2, 3], (5,), []),
    ([1, 2, 2, 3], ([3, 1],), [3, 1]),
    ([1, 2, 2, 3], (2, 7), [2, 2]),  # only the first value counts
    ([1, 2, 2, 3], ("*", 2), []),  # ... and is the key even when it is the wildcard
    (["*", "a"], ("*", 2), ["*"]),
    (["ab", "a"], ("ab",), ["ab"]),  # a str is a value, never its characters
    ([b"x"[0], 5], (b"x",), [120]),  # bytes are alternatives: their byte values
    ([], (1, "*"), []),
    ([], ([1, 2],), []),
])
def test_select_scalar_and_empty_lists(data, pattern, expected):
    assert pm.tuplelist(data).select(*pattern) == expected


def test_select_value_kinds(tl):
    class Text(str):
        pass
    # a str subclass is iterated like any other iterable
    assert pm.tuplelist(["a", "b", "ab"]).select(Text("ab")) == ["a", "b"]
    assert pm.tuplelist([(None, 1), (2, 1)]).select(None, 1) == [(None, 1)]
    with pytest.raises(TypeError):
        pm.tuplelist([([1], 2)]).select(5, "*")  # unhashable element values
    class Unhashable:
        __hash__ = None
    with pytest.raises(TypeError, match="unhashable"):
        tl.select(1, Unhashable())
    assert tl.select(1, [[3]]) == [(1, 3)]  # nested alternatives expand again


def test_select_with_another_wildcard(tl):
    t = pm.tuplelist(PAIRS, None)
    assert t.select(None, 3) == [(1, 3), (2, 3)] and t.select(None, None) is t
    assert t.select("*", 3) == []


def test_alternatives_that_never_end_raise():
    class Endless:
        def __iter__(self):
            yield self
    with pytest.raises(RecursionError):
        pm.tuplelist([(1, 2)]).select(Endless())


def test_private_members(tl):
    index = tl._tuplelist__makeindex(lambda x: x[1])
    assert index == {2: [(1, 2)], 3: [(1, 3), (2, 3)], 4: [(2, 4)]}
    assert all(type(e) is pm.tuplelist for e in index.values())
    assert tl._tuplelist__makeindex(lambda x: x[5]) == {}  # IndexError skips
    x = (1, 2, 3)
    assert pm.tuplelist._tuplelist__repl(x, 1, "v") == [1, "v", 3] and x == (1, 2, 3)
    assert tl._tuplelist__repl(x, -1, 0) == [1, 2, 0]
    assert not hasattr(pm.tuplelist, "__repl")
    with pytest.raises(ValueError, match=MIX):
        tl._tuplelist__scalaraddcheck([5])
    assert tl._tuplelist__scalaraddcheck([]) is None and tl._tuplelist__scalardelcheck() is None
    isstr = vars(pm)["__isstr"]
    assert isstr("a") and not isstr(type("S", (str,), {})("a")) and not isstr(b"a")


def test_members_refuse_other_receivers():
    for member, args in [(pm.tuplelist.append, (1,)), (pm.tuplelist.select, ()),
                         (pm.tuplelist.__repr__, ()), (pm.tuplelist.prev, (1,))]:
        with pytest.raises(TypeError, match="doesn't apply to a 'int' object"):
            member(5, *args)


# --- membership --------------------------------------------------------------

def test_membership(tl):
    assert (1, 3) in tl and (3, 1) not in tl
    assert 1.0 in pm.tuplelist([1]) and True in pm.tuplelist([1])
    with pytest.raises(TypeError):
        [1, 3] in tl
    with pytest.raises(TypeError):
        1 in pm.tuplelist([[1]])
    assert 1 not in pm.tuplelist()


# --- neighbours --------------------------------------------------------------

@pytest.mark.parametrize("data, method, v, expected", [
    ("abc", "prev", "b", "a"), ("abc", "next", "b", "c"),
    ("abc", "prevc", "a", "c"), ("abc", "nextc", "c", "a"),
    ("a", "prevc", "a", "a"), ("a", "nextc", "a", "a"),
    ("aba", "prev", "a", "b"), ("aba", "next", "a", "b"),
    ([(1, 2), (3, 4)], "next", (1, 2), (3, 4)),
])
def test_neighbours(data, method, v, expected):
    assert getattr(pm.tuplelist(data), method)(v) == expected


@pytest.mark.parametrize("data, method, v", [
    ("abc", "prev", "a"), ("abc", "next", "c"), ("abc", "next", "z"),
    ("", "prev", "a"), ("", "next", "a"), ("", "prevc", "a"), ("", "nextc", "a"),
    ("a", "prev", "a"), ("a", "next", "a"),
    ([(1, 2)], "nextc", (1, 3)),
])
def test_missing_neighbour(data, method, v):
    with pytest.raises(KeyError) as info:
        getattr(pm.tuplelist(data), method)(v)
    assert info.value.args == (v,)


@pytest.mark.parametrize("method", ["prevc", "nextc"])
def test_duplicates_refuse_cyclic_neighbours(method):
    t = pm.tuplelist("aba")
    for _ in range(2):  # the refused map is not kept
        with pytest.raises(KeyError) as info:
            getattr(t, method)("a")
        assert info.value.args == ("Duplicate values in tupledict",)


def test_neighbours_of_unhashable_elements():
    with pytest.raises(TypeError):
        pm.tuplelist([[1], [2]]).next([1])


# --- text form ---------------------------------------------------------------

@pytest.mark.parametrize("data, text", [
    ([], "[]"),
    ([1, "a"], "[1, 'a']"),
    ([[1, 2]], "[[1, 2]]"),
    ([collections.namedtuple("P", "a b")(1, 2)], "[P(a=1, b=2)]"),
    ([(1, 2), (10, "ab")],
     "<pelmora.tuplelist (2 tuples, 2 values each):\n ( 1  , 2  )\n ( 10 , ab )\n>"),
    ([("é", None)], "<pelmora.tuplelist (1 tuples, 2 values each):\n ( é , None )\n>"),
    ([(), ()], "<pelmora.tuplelist (2 tuples, 0 values each):\n ( )\n ( )\n>"),
])
def test_text_form(data, text):
    t = pm.tuplelist(data)
    assert repr(t) == text and str(t) == text


# --- documentation -----------------------------------------------------------

def test_documentation():
    doc = pm.tuplelist.__doc__
    assert doc.startswith("\n  Custom Pelmora class: tuplelist is a subclass of list that is\n"
                          "  designed to work with lists of tuples.")
    assert doc.endswith("\n  ") and "[(1, 2), (1, 3), (2, 3), (2, 4)]" in doc
    for member in ("clean", "select", "__contains__"):
        text = getattr(pm.tuplelist, member).__doc__
        assert text.startswith("\n    ROUTINE:\n      %s(" % member) and text.endswith("\n    ")
        assert "\n    PURPOSE:\n" in text and "\n    EXAMPLE:\n      l = pm.tuplelist(" in text
    assert "do not\n      modify it" in pm.tuplelist.select.__doc__
    assert pm.tuplelist.append.__doc__ is None


# --- memory ------------------------------------------------------------------

def test_index_entries_carry_no_dictionaries():
    n = 20000
    t = pm.tuplelist([(i, i % 7) for i in range(n)])
    tracemalloc.start()
    try:
        before = tracemalloc.get_traced_memory()[0]
        t.select(3, 3)  # one entry per element
        per_key = (tracemalloc.get_traced_memory()[0] - before) / n
    finally:
        tracemalloc.stop()
    # a tuplelist with one element plus its dict slot; an instance
    # dictionary would add some 300 bytes more
    assert per_key < 250, per_key
    entry = t.select(3, 3)
    assert entry == [(3, 3)] and entry.select("*", 3) == [(3, 3)]

