"""Keys and names of indexed families: Model.__indexname, the nested class
Model.__listify and the generator keys of Model.__genexpr_key."""
import pytest


@pytest.fixture
def Model(pm):
    return pm.Model


class StrSub(str):
    pass


@pytest.mark.parametrize(
    "name, key, expected",
    [
        ("x", (1, 2), "x[1,2]"),
        ("x", 3, "x[3]"),
        ("x", "a b", "x[a b]"),
        ("x", "ab", "x[ab]"),
        ("x", (1, "a", 2.5), "x[1,a,2.5]"),
        ("x", ((1, 2), 3), "x[(1, 2),3]"),
        ("x", (), "x[]"),
        ("x", None, "x[None]"),
        ("x", b"ab", "x[97,98]"),
        ("x", StrSub("ab"), "x[a,b]"),
        ("x", [1, 2], "x[1,2]"),
        (5, 1, "5[1]"),
        ("", (1, 2), ""),
        (None, 3, ""),
        (0, 3, ""),
    ],
)
def test_indexname(Model, name, key, expected):
    assert Model._Model__indexname(name, key) == expected


def test_indexname_propagates_str_failures(Model):
    class Bad:
        def __str__(self):
            raise ValueError("no text")

    with pytest.raises(ValueError, match="no text"):
        Model._Model__indexname("x", (Bad(),))


@pytest.mark.parametrize(
    "indexes, keys",
    [
        ((3,), [0, 1, 2]),
        ((2, ["a", "b"]), [(0, "a"), (0, "b"), (1, "a"), (1, "b")]),
        (([(1, 2), (3, 4)],), [(1, 2), (3, 4)]),
        (([(1, 2), (3, 4)], "ab"), [(1, 2, "a"), (1, 2, "b"), (3, 4, "a"), (3, 4, "b")]),
        (([((1, 2), 3)], [4]), [((1, 2), 3, 4)]),
        (("abc",), ["a", "b", "c"]),
        (([(5,)],), [(5,)]),
        ((0,), []),
        (([],), []),
        ((-2,), []),
        ((3, []), []),
    ],
)
def test_listify_keys(Model, indexes, keys):
    f = Model._Model__listify(*indexes, lb=1)
    assert f.index == keys
    assert f.len == len(keys)
    assert f.kwargs == {"lb": 1}


def test_listify_keys_keep_named_tuples_whole(Model):
    from collections import namedtuple

    P = namedtuple("P", "a b")
    assert Model._Model__listify([P(1, 2)], [3]).index == [(P(1, 2), 3)]


@pytest.mark.parametrize("bad, error", [((), IndexError), ((True,), TypeError), ((None,), TypeError),
                                        ((2.5,), TypeError), ((2, None), TypeError)])
def test_listify_refuses_index_arguments(Model, bad, error):
    with pytest.raises(error):
        Model._Model__listify(*bad)


@pytest.mark.parametrize(
    "x, expected",
    [
        ([1, 2, 3], [1, 2, 3]),
        ([[1, 2], [3]], [1, 2, 3]),
        ([(1, 2), (3, 4)], [1, 2, 3, 4]),
        ([[[1], [2]], [[3]]], [1, 2, 3]),
        (["a", [1, 2]], ["a", [1, 2]]),
        ([[1], 2], [[1], 2]),
        ([["a"], ["b"]], ["a", "b"]),
        ([], []),
    ],
)
def test_flatten(Model, x, expected):
    assert Model._Model__listify(1).flatten(x) == expected


def test_flatten_returns_the_list_itself_when_nothing_changes(Model):
    x = [1, 2]
    assert Model._Model__listify(1).flatten(x) is x
    with pytest.raises(TypeError):
        Model._Model__listify(1).flatten(5)


def test_listify(Model, pm):
    f = Model._Model__listify(["a", "b", "c"], d={"a": 5, "z": 9}, n=7, t="x", none=None,
                              seq=[[1, 2], [3]], td=pm.tupledict([("b", 4)]))
    assert f.listify("d", 0.0) == [5, 0.0, 0.0]
    assert f.listify("n", 0) == [7, 7, 7]
    assert f.listify("t", 0) == ["x", "x", "x"]
    assert f.listify("none", 0) == [None, None, None]
    assert f.listify("missing", 1.5) == [1.5, 1.5, 1.5]
    assert f.listify("seq", 0) == [1, 2, 3]
    assert f.listify("td", -1) == [-1, 4, -1]
    # The length is the caller's to check.
    assert Model._Model__listify(2, v=[1, 2, 3]).listify("v", 0) == [1, 2, 3]


def test_listify_class_layout(Model):
    cls = Model._Model__listify
    assert cls.__name__ == "__listify"
    assert cls.__qualname__ == "Model._Model__listify"
    assert cls.__doc__ is None


def keys_of(Model, gen):
    key = Model._Model__genexpr_key(gen)
    out = []
    for _ in gen:
        out.append(key())
    return out


def test_genexpr_key_one_loop_gives_bare_values(Model):
    assert keys_of(Model, (i for i in range(3))) == [0, 1, 2]


def test_genexpr_key_loops_in_binding_order(Model):
    I, J = [1, 2], "ab"
    assert keys_of(Model, (i for j in J for i in I)) == [("a", 1), ("a", 2), ("b", 1), ("b", 2)]
    assert keys_of(Model, (0 for (j, i) in [(1, 2), (3, 4)])) == [(1, 2), (3, 4)]
    assert keys_of(Model, (0 for i in range(2) if i for k, j in [(5, 6)])) == [(1, 5, 6)]


def test_genexpr_key_with_variables_captured_by_inner_generators(Model):
    # i and j become cell variables here; the order stays that of the loops.
    gen = (sum(i * j * l for l in range(2)) for i in range(2) for j in range(2))
    assert keys_of(Model, gen) == [(0, 0), (0, 1), (1, 0), (1, 1)]
    gen = (len([j for _ in range(i)]) for j in "ab" for i in range(2))
    assert keys_of(Model, gen) == [("a", 0), ("a", 1), ("b", 0), ("b", 1)]


def test_genexpr_key_before_the_first_item_and_without_loop_variables(Model):
    gen = (i for i in range(3))
    key = Model._Model__genexpr_key(gen)
    with pytest.raises(KeyError):
        key()
    gen = (0 for _ in range(1))
    key = Model._Model__genexpr_key(gen)
    next(gen)
    assert key() == 0
    gen = (1 for _ in range(1) for _ in range(1))
    key = Model._Model__genexpr_key(gen)
    next(gen)
    assert key() == 0


@pytest.mark.parametrize("make", [lambda: [1, 2], lambda: iter([1])])
def test_genexpr_key_needs_a_generator(Model, make):
    with pytest.raises(AttributeError):
        Model._Model__genexpr_key(make())


def test_genexpr_key_of_a_finished_generator(Model):
    gen = (i for i in range(2))
    list(gen)
    with pytest.raises(AttributeError):
        Model._Model__genexpr_key(gen)
