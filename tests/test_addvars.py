"""Model.addVars: keys from index sets, per-key options, generated names,
numbering, and refusals that add nothing."""
import math
import re

import pytest

import rivovivir as pm
from model_helpers import handle_counts, model  # noqa: F401
from rivovivir import PMR


def attrs(m, td, *names):
    m.update()
    return [tuple(getattr(v, n) for n in names) for v in td.values()]


def test_keys_and_defaults(model):
    v = model.addVars(2, 3)
    assert isinstance(v, pm.tupledict)
    keys = [(0, 0), (0, 1), (0, 2), (1, 0), (1, 1), (1, 2)]
    assert list(v.keys()) == keys
    assert attrs(model, v, "LB", "UB", "Obj", "VType") == [(0.0, math.inf, 0.0, "C")] * 6
    assert [x._colno for x in v.values()] == list(range(6))
    assert model.getVars() == list(v.values())


@pytest.mark.parametrize(
    "indexes, name, names",
    [
        ((3,), "x", ["x[0]", "x[1]", "x[2]"]),
        ((["a", "b"], [1, 2]), "y", ["y[a,1]", "y[a,2]", "y[b,1]", "y[b,2]"]),
        (([(1, 2), (3, 4)], "c"), "t", ["t[1,2,c]", "t[3,4,c]"]),
        ((2, "ab", [(7,)]), "u", ["u[0,a,7]", "u[0,b,7]", "u[1,a,7]", "u[1,b,7]"]),
        ((["a b", "c"],), "s", ["s[a b]", "s[c]"]),
        (([1.5, None],), "f", ["f[1.5]", "f[None]"]),
        ((2,), 7, ["7[0]", "7[1]"]),
        ((3,), ["x", "y", "x"], ["x[0]", "x[1]", "x[2]"]),
        (([5],), ["p"], ["p[5]"]),
        ((2,), ["a", "b"], ["a", "b"]),
        ((2,), ("a", "b"), ["a", "b"]),
        ((["a", "b"],), {"a": "u", "b": "w"}, ["u", "w"]),
    ],
)
def test_names(model, indexes, name, names):
    v = model.addVars(*indexes, name=name)
    assert [n for (n,) in attrs(model, v, "VarName")] == names


def test_a_name_missing_from_a_dict_is_no_name(model):
    v = model.addVars(["a", "b"], name={"a": "u"})
    model.update()
    assert v["a"].VarName == "u"
    assert model.getVarByName("u") is v["a"]
    assert v["b"].VarName != "u"


@pytest.mark.parametrize(
    "option, value, expected",
    [
        ("lb", [1, 2], [1.0, 2.0]),
        ("lb", {"b": 5}, [0.0, 5.0]),
        ("lb", 0, [0.0, 0.0]),
        ("lb", -math.inf, [-math.inf, -math.inf]),
        ("ub", {"a": 3.5}, [3.5, math.inf]),
        ("ub", (4, 5), [4.0, 5.0]),
        ("obj", [[1], [2]], [1.0, 2.0]),
        ("obj", 2.5, [2.5, 2.5]),
        ("vtype", "B", ["B", "B"]),
        ("vtype", ["B", "I"], ["B", "I"]),
        ("vtype", {"b": "I"}, ["C", "I"]),
    ],
)
def test_options(model, option, value, expected):
    v = model.addVars(["a", "b"], **{option: value})
    attr = {"lb": "LB", "ub": "UB", "obj": "Obj", "vtype": "VType"}[option]
    assert [x for (x,) in attrs(model, v, attr)] == expected


def test_numpy_options(model):
    import numpy as np
    v = model.addVars(3, lb=np.array([1.0, 2.0, 3.0]), ub=np.float32(9), obj=np.float64(2))
    assert attrs(model, v, "LB", "UB", "Obj") == [(1.0, 9.0, 2.0), (2.0, 9.0, 2.0), (3.0, 9.0, 2.0)]


@pytest.mark.parametrize("mode", [0, 1])
def test_numbering_by_update_mode(model, mode):
    model.addVar()
    model.Params.UpdateMode = mode
    model.update()
    v = model.addVars(3)
    assert [x._colno for x in v.values()] == ([1, 2, 3] if mode == 1 else [-1, -1, -1])
    model.update()
    assert [x._colno for x in v.values()] == [1, 2, 3]


@pytest.mark.parametrize("indexes", [(0,), ([],), (3, [])])
def test_no_keys_adds_nothing(model, indexes):
    v = model.addVars(*indexes, lb="not a number", vtype=5)
    assert isinstance(v, pm.tupledict) and len(v) == 0
    assert handle_counts(model) == (0, 0, 0)


@pytest.mark.parametrize(
    "indexes, kwargs, error, text",
    [
        ((3,), {"color": 1}, TypeError, r"^addVars\(\) got unexpected keyword argument\(s\) \['color'\]$"),
        ((), {}, IndexError, None),
        ((True,), {}, TypeError, None),
        (([1, 1],), {}, KeyError, "Duplicate keys in Model.addVars()"),
        ((2, [(1,), 1]), {}, KeyError, "Duplicate keys in Model.addVars()"),
        (([[1], [2]],), {}, TypeError, "unhashable"),
        ((3,), {"lb": [1, 2]}, AssertionError, None),
        ((3,), {"vtype": ["B"]}, AssertionError, None),
        ((3,), {"name": ["a", "b"]}, AssertionError, None),
        ((2,), {"vtype": "BI"}, ValueError,
         "only single character unicode strings can be converted to Py_UCS4, got length 2"),
        ((2,), {"vtype": {0: b"BI"}}, TypeError, "ord() expected a character, but string of length 2 found"),
        ((2,), {"vtype": [1, 2]}, TypeError, "ord() expected string of length 1, but int found"),
        ((2,), {"lb": "0"}, TypeError, None),
        ((2,), {"ub": [None, 1]}, TypeError, None),
        ((2,), {"name": [1, "a"]}, TypeError, None),
        ((2,), {"name": [b"ab", "a"]}, TypeError, "ord() expected string of length 1, but int found"),
        ((2,), {"name": ["é", "a"]}, OverflowError, None),
        ((2,), {"name": "é"}, OverflowError, None),
        ((["é"],), {"name": "x"}, OverflowError, None),
        ((2,), {"vtype": "X"}, pm.PelmoraError, "Invalid vtype 'X'"),
    ],
)
def test_refusals_add_nothing(model, indexes, kwargs, error, text):
    with pytest.raises(error) as e:
        model.addVars(*indexes, **kwargs)
    if text is not None:
        if isinstance(e.value, KeyError):
            assert e.value.args == (text,)
        elif text.startswith("^"):
            assert re.match(text, str(e.value))
        else:
            assert text in str(e.value)
    assert handle_counts(model) == (0, 0, 0)
    model.update()
    assert model.getVars() == []


def test_overflow_error_carries_the_name(model):
    with pytest.raises(OverflowError) as e:
        model.addVars(["a", "b"], name=["ok", "bé"])
    assert e.value.args == (("Cannot convert ", "bé", "to ASCII characters"),)
    with pytest.raises(OverflowError) as e:
        model.addVars([1, "é"], name="p")
    assert e.value.args == (("Cannot convert ", "p[é]", "to ASCII characters"),)


def test_refusals_keep_the_lists_in_step_with_the_library(model):
    model.addVars(2)
    with pytest.raises(KeyError):
        model.addVars(["a", "a"])
    w = model.addVars(["z"])
    model.update()
    assert model.getVars()[-1] is w["z"]
    assert len(model.getVars()) == 3


def test_disposed_model_is_checked_first(model):
    model.dispose()
    with pytest.raises(pm.PelmoraError) as e:
        model.addVars(3, color=1)
    assert (e.value.errno, str(e.value)) == (0, "Model has already been freed")


def test_result_key_order_follows_the_index_sets(model):
    v = model.addVars([3, 1, 2], ["b", "a"])
    assert list(v.keys()) == [(3, "b"), (3, "a"), (1, "b"), (1, "a"), (2, "b"), (2, "a")]
    assert v.sum(1, "*").size() == 2
