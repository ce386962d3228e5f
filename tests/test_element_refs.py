"""Element arguments turned into library positions (_extract_varlike_cindex,
_extract_constrlike_cindex) and the identity test of object arrays
(_all_refs_match)."""
import numpy as np
import pytest

import rivovivir as pm
from matrix_helpers import m, named_vars, other  # noqa: F401

varlike = pm._extract_varlike_cindex
constrlike = pm._extract_constrlike_cindex


@pytest.fixture
def xyz(m):
    return named_vars(m, "xyz")


def refused(call, text):
    with pytest.raises(pm.PelmoraError) as info:
        call()
    assert (info.value.errno, info.value.message) == (pm.PMR.ERROR_NOT_IN_MODEL, text)


@pytest.mark.parametrize("wrap", [
    lambda v: v, lambda v: pm.MVar.fromlist([v]), lambda v: pm.MVar.fromlist([[v]]),
    lambda v: pm.MVar.fromvar(v),
])
def test_variables_and_one_element_mvars(m, xyz, wrap):
    assert varlike(wrap(xyz[2]), m) == 2 and varlike(source=wrap(xyz[1]), model=m) == 1
    assert varlike(wrap(xyz[0])) == 0


def test_variable_states(m, other, xyz):
    m.remove(xyz[1])
    assert varlike(xyz[1], m) == 1  # removal only marked: its old position
    m.update()
    refused(lambda: varlike(xyz[1], m), "Variable not in model")
    m.Params.UpdateMode = 0
    m.update()
    pending = m.addVar()
    refused(lambda: varlike(pending), "Variable not in model")
    foreign = other.addVar()
    refused(lambda: varlike(foreign, m), "Variable not in model")
    assert varlike(foreign) == 0


@pytest.mark.parametrize("source, text", [
    (5, "5 is not a variable"), ("s", "s is not a variable"), (None, "None is not a variable"),
])
def test_variable_type_refusals(source, text):
    with pytest.raises(TypeError) as info:
        varlike(source)
    assert str(info.value) == text


def test_variable_argument_forms(m, xyz):
    with pytest.raises(TypeError, match="is not a variable$"):
        varlike(pm.LinExpr(xyz[0]))
    with pytest.raises(ValueError):
        varlike(pm.MVar.fromlist(xyz[:2]))
    with pytest.raises(TypeError):
        varlike()
    with pytest.raises(TypeError):
        varlike(xyz[0], m, None)


def test_constraints_of_both_kinds(m, other, xyz):
    x, y, z = xyz
    c = m.addConstr(x + y <= 1)
    q = m.addQConstr(x * x <= 1)
    m.update()
    for source in (c, pm.MConstr._fromlist([c]), pm.MConstr._fromlist([c])[0]):
        assert constrlike(source, m) == 0
    for source in (q, pm.MQConstr._fromlist([q])):
        assert constrlike(source, model=m) == 0
    with pytest.raises(TypeError) as info:
        constrlike(x)
    assert str(info.value) == "<pelmora.Var x> is not a constraint"
    foreign = other.addConstr(other.addVar() <= 2)
    other.update()
    refused(lambda: constrlike(foreign, m), "Constraint not in model")
    assert constrlike(foreign) == 0
    m.remove(c)
    m.update()
    refused(lambda: constrlike(c), "Constraint not in model")


class Aloof:
    """A model that must not be asked: the position test comes first."""

    def _owns(self, element):
        raise AssertionError("asked")


def test_constraint_position_is_tested_before_the_model(m, xyz):
    m.Params.UpdateMode = 0
    m.update()
    c = m.addConstr(xyz[0] <= 1)
    refused(lambda: constrlike(c, Aloof()), "Constraint not in model")
    with pytest.raises(AssertionError):
        varlike(xyz[0], Aloof())  # for variables the model test comes first


def test_all_refs_match():
    a, b = pm.LinExpr(1.0), pm.LinExpr(1.0)
    arr = np.array([[a, b], [a, a]], dtype=object)
    assert pm._all_refs_match(arr, arr) is True
    assert pm._all_refs_match(arr, arr.copy()) is True
    assert pm._all_refs_match(left=arr.T.T, right=np.asfortranarray(arr)) is True
    assert pm._all_refs_match(arr, arr.T) is False
    twins = np.array([pm.LinExpr(1.0), pm.LinExpr(1.0)], dtype=object)
    assert pm._all_refs_match(np.array([a, b], dtype=object), twins) is False  # equal is not enough
    assert pm._all_refs_match(np.empty((2, 1), dtype=object), np.empty(2, dtype=object)) is False
    assert pm._all_refs_match(np.array(a, dtype=object), np.array(a, dtype=object)) is True
    with pytest.raises(ValueError, match="zero-sized operands"):
        pm._all_refs_match(np.empty((0, 2), dtype=object), np.empty((0, 2), dtype=object))
    with pytest.raises(AttributeError):
        pm._all_refs_match([a], [a])
