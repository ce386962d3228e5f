"""The two native expression types as start-up leaves them: fields and pickling."""
import pickle

import pytest

import rivovivir as pm


def test_native_types():
    assert pm.LinExpr.__module__ == "rivovivir" and pm.LinExpr.__name__ == "LinExpr"
    assert "__dict__" not in dir(pm.LinExpr.__new__(pm.LinExpr))
    assert pm.LinExpr.__reduce__ is vars(pm.LinExpr)["__reduce__"]
    assert pm.QuadExpr.__setstate__ is vars(pm.QuadExpr)["__setstate__"]
    with pytest.raises(TypeError):
        hash(pm.LinExpr.__new__(pm.LinExpr))


@pytest.mark.parametrize("cls", [pm.LinExpr, pm.QuadExpr])
def test_unset_objects_pickle_round_trip(cls):
    obj = cls.__new__(cls)
    copy = pickle.loads(pickle.dumps(obj))
    assert type(copy) is cls
    assert copy.__reduce__()[1][2] == obj.__reduce__()[1][2]


def test_state_round_trip_and_refusals():
    e = pm.LinExpr.__new__(pm.LinExpr)
    e.__setstate__(([1.0], 2.5, None, ["v"]))
    assert e.__reduce__()[2] == ([1.0], 2.5, None, ["v"])
    with pytest.raises(TypeError, match="Expected tuple, got list"):
        e.__setstate__([1])
    with pytest.raises(TypeError, match="Expected list, got int"):
        e.__setstate__((1, 0.0, None, None))
    with pytest.raises(TypeError, match="Cannot convert"):
        e.__setstate__((None, 0.0, 5, None))
    with pytest.raises(ValueError):
        e.__setstate__((None, 0.0, e, None))  # a chain that reaches its own head


def test_unpickling_checks_the_layout_checksum():
    reduce = pm.LinExpr.__new__(pm.LinExpr).__reduce__()
    func, (cls, checksum, state) = reduce
    assert func is pm._unpickle_LinExpr
    with pytest.raises(pickle.PickleError, match="_coeffs, _constant, _continue, _vars"):
        func(cls, checksum + 1, state)
