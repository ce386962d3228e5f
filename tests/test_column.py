"""Column: construction, editing, normalisation and text form."""
import pytest

import rivovivir as pm
from expr_helpers import named_constr, named_var

c0, c1, c2 = named_constr("c0", 0), named_constr("c1", 1), named_constr("c2", 2)


def pairs(col):
    return [(col.getCoeff(i), col.getConstr(i)) for i in range(col.size())]


@pytest.mark.parametrize("args, expected", [
    ((), []),
    ((2, c0), [(2.0, c0)]),
    (([1, 2], (c0, c1)), [(1.0, c0), (2.0, c1)]),
    (("12", [c0, c1]), [(1.0, c0), (2.0, c1)]),
    (([], []), []),
])
def test_construction(args, expected):
    col = pm.Column(*args)
    assert pairs(col) == expected and all(type(c) is float for c, _ in pairs(col))
    assert pm.Column(constrs=c1, coeffs=3).getConstr(0) is c1


@pytest.mark.parametrize("args, error, message", [
    (([1, 2], [c0]), pm.PelmoraError, "Array lengths don't match"),
    ((None, [c0]), pm.PelmoraError,
     "No constructor available for Column(<class 'NoneType'>, <class 'list'>)"),
    ((1, None), pm.PelmoraError,
     "No constructor available for Column(<class 'int'>, <class 'NoneType'>)"),
    (([1.0], c0), TypeError, None),
    ((["a"], [c0]), ValueError, None),
])
def test_construction_refusals(args, error, message):
    with pytest.raises(error) as info:
        pm.Column(*args)
    if message is not None:
        assert info.value.errno == 10003 and str(info.value) == message


def test_add_terms():
    col = pm.Column()
    assert col.addTerms(1.0, c0) is None
    col.addTerms([2, 3], (c1, c2))
    assert pairs(col) == [(1.0, c0), (2.0, c1), (3.0, c2)]


@pytest.mark.parametrize("args, error, message", [
    (([1.0], [named_var("x", 0)]), pm.PelmoraError, "Second argument should be a list of Constr"),
    (([1.0, 2.0], [c0]), pm.PelmoraError, "Array lengths don't match"),
    ((1.0, [c0]), pm.PelmoraError, "Unsupported data type (<class 'list'>) for constraint argument"),
    (([], []), ValueError, "min() arg is an empty sequence"),
    ((["a"], [c0]), ValueError, None),
])
def test_add_terms_refusals_change_nothing(args, error, message):
    col = pm.Column(1, c0)
    with pytest.raises(error) as info:
        col.addTerms(*args)
    if message is not None:
        assert str(info.value) == message
    assert pairs(col) == [(1.0, c0)]


@pytest.mark.parametrize("coeffs, constrs, expected", [
    ([1, 2, 3], [c0, c1, c0], [(4.0, c0), (2.0, c1)]),
    ([1, -1], [c0, c0], []),
    ([0], [c0], []),
])
def test_normalize(coeffs, constrs, expected):
    col = pm.Column(coeffs, constrs)
    col._normalize()
    assert pairs(col) == expected


def test_normalize_tells_handles_apart_by_object():
    twin = named_constr("c0", 0)
    col = pm.Column([1, 1], [c0, twin])
    col._normalize()
    assert pairs(col) == [(1.0, c0), (1.0, twin)]


@pytest.mark.parametrize("which, expected", [
    (-1, [(1.0, c0), (2.0, c1)]),
    (0, [(2.0, c1), (3.0, c0)]),
    (c0, [(2.0, c1)]),
    (c2, [(1.0, c0), (2.0, c1), (3.0, c0)]),
    (1.0, [(1.0, c0), (2.0, c1), (3.0, c0)]),
])
def test_remove(which, expected):
    col = pm.Column([1, 2, 3], [c0, c1, c0])
    assert col.remove(which=which) is None
    assert pairs(col) == expected


def test_remove_out_of_range_and_clear():
    with pytest.raises(IndexError):
        pm.Column().remove(0)
    col = pm.Column([1, 2], [c0, c1])
    assert col.getCoeff(-1) == 2.0
    col.clear()
    assert col.size() == 0


def test_copy_is_independent():
    col = pm.Column([1, 2], [c0, c1])
    copy = col.copy()
    copy.addTerms(5, c2)
    copy.remove(0)
    assert pairs(col) == [(1.0, c0), (2.0, c1)]
    assert copy.getConstr(0) is c1


def test_text_form():
    assert repr(pm.Column()) == "<pelmora.Column: >"
    assert repr(pm.Column([1, 2], [c0, c1])) == "<pelmora.Column: 1.0 c0 2.0 c1 >"


def test_class_and_member_texts():
    assert pm.Column.__doc__.startswith("\n  Column class.")
    assert pm.Column.__init__.__defaults__ == (None, None)
    assert pm.Column.addTerms.__doc__.startswith("\n    ROUTINE:\n      addTerms(coeffs, constrs)")
    assert pm.Column._normalize.__doc__ is None
