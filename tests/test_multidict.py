"""multidict: one table of data split into a key list and a tupledict per column."""
import pytest

import rivovivir as pm


@pytest.mark.parametrize("data, keys, columns", [
    ({"a": [1, 2], "b": [3, 4]}, ["a", "b"], [{"a": 1, "b": 3}, {"a": 2, "b": 4}]),
    ({"a": [1, 2, 3], "b": [4]}, ["a", "b"], [{"a": 1, "b": 4}]),
    ({"a": "xy", "b": "zw"}, ["a", "b"], [{"a": "x", "b": "z"}, {"a": "y", "b": "w"}]),
    ({"a": [1, 2], "b": []}, ["a", "b"], []),
    ([(("a", 1), [5, 6])], [("a", 1)], [{("a", 1): 5}, {("a", 1): 6}]),
    ({(2, 1): (7,), (1, 1): (8,)}, [(2, 1), (1, 1)], [{(2, 1): 7, (1, 1): 8}]),
])
def test_columns(data, keys, columns):
    result = pm.multidict(data)
    assert type(result) is list and len(result) == 1 + len(columns)
    assert type(result[0]) is pm.tuplelist and result[0] == keys
    for got, expected in zip(result[1:], columns):
        assert type(got) is pm.tupledict and got == expected
        assert list(got) == keys and got.wild == "*" and got._tupledict__pos == {}


def test_single_values():
    for data, values in [({"a": 1, "b": 2}, [1, 2]), ({"a": [1, 2], "b": 7}, [[1, 2], 7])]:
        keys, d = pm.multidict(data)
        assert type(d) is pm.tupledict and d.values() == values
        assert d.keys() is keys  # the key list that the dictionary keeps


def test_no_entries():
    result = pm.multidict({})
    assert result == [[]] and type(result[0]) is pm.tuplelist


def test_columns_share_the_values():
    first, second = [1], [2]
    _, d1, d2 = pm.multidict({"k": [first, second]})
    assert d1["k"] is first and d2["k"] is second


@pytest.mark.parametrize("call, error", [
    (lambda: pm.multidict(5), TypeError),
    (lambda: pm.multidict([(1, 2, 3)]), ValueError),
    (lambda: pm.multidict({1: [1], (1, 2): [2]}), ValueError),
    (lambda: pm.multidict(), TypeError),
    (lambda: pm.multidict(data={}), TypeError),
])
def test_errors(call, error):
    with pytest.raises(error):
        call()


def test_only_type_errors_fall_back():
    class Broken:
        def __iter__(self):
            raise KeyError("boom")
    with pytest.raises(KeyError):
        pm.multidict({"a": [1], "b": Broken()})


def test_documentation():
    doc = pm.multidict.__doc__
    assert doc.startswith("\n  ROUTINE:\n    multidict(data)\n\n  PURPOSE:\n"
                          "    Split a single dictionary into multiple dictionaries.\n")
    assert "\n    data: A dictionary that maps each key to a list of 'n' values.\n" in doc
    assert "\n    A list of the shared keys, followed by individual tupledicts.\n" in doc
    assert doc.endswith("\n    (keys, dict1, dict2) = multidict( {\n"
                        "             'key1': [1, 2],\n"
                        "             'key2': [1, 3],\n"
                        "             'key3': [1, 4] } )\n  ")
