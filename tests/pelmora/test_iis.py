"""Irreducible infeasible subsystems: the IIS attributes of an infeasible LP,
of a MIP whose relaxation is infeasible or feasible, of models with SOS and
quadratic constraints, and the refusals."""
import ctypes

import pytest

from conftest import dbls, ints
from solving import DATA_NOT_AVAILABLE, IIS_NOT_INFEASIBLE, NOT_SUPPORTED, make  # noqa: F401


def infeasible(m, vtype=None):
    """x + y <= 1 (r0) with x >= 2 is infeasible; r1 and z play no part."""
    m.add_vars([1.0, 1.0, 1.0], [2.0, 0.0, 0.0], [10.0, 10.0, 10.0], vtype)
    m.add_constr({0: 1.0, 1: 1.0}, "<", 1.0, "r0")
    m.add_constr({1: 1.0, 2: 1.0}, ">", 1.0, "r1")
    return m


@pytest.mark.parametrize("vtype", [None, "ICC"])
def test_iis_of_an_infeasible_model(lib, make, vtype):
    m = infeasible(make(), vtype)
    assert m.lib.PMRcomputeIIS(m.m) == 0, m.error()
    assert m.ints("IISConstr", 2) == [1, 0]
    assert m.ints("IISLB", 3) == [1, 1, 0]  # x >= 2 and y >= 0
    assert m.ints("IISUB", 3) == [0, 0, 0]
    assert m.int("IISMinimal") == 1
    assert m.int("Status") == 1  # no solve took place


def test_iis_keeps_the_last_solve(lib, make):
    m = infeasible(make()).solve()
    assert m.int("Status") == 3
    m.ok(lib.PMRcomputeIIS(m.m))
    assert m.int("Status") == 3 and m.ints("IISConstr", 2) == [1, 0]


def test_feasible_model_has_no_iis(lib, make):
    m = make()
    m.add_vars([1.0], ub=[1.0])
    assert lib.PMRcomputeIIS(m.m) == IIS_NOT_INFEASIBLE
    assert m.error() == "Cannot compute an IIS on a feasible model"
    code = lib.PMRgetintattrelement(m.m, b"IISLB", 0, ctypes.byref(ctypes.c_int()))
    assert code == DATA_NOT_AVAILABLE


def test_integer_infeasibility_alone(lib, make):
    """2x + 2y = 3 has no integer solution, though its relaxation has."""
    m = make()
    m.add_vars([1.0, 1.0], ub=[5.0, 5.0], vtype="II")
    m.add_constr({0: 2.0, 1: 2.0}, "=", 3.0)
    m.add_constr({0: 1.0}, "<", 4.0)
    m.ok(lib.PMRcomputeIIS(m.m))
    assert m.ints("IISConstr", 2) == [1, 0]
    assert m.ints("IISLB", 2) + m.ints("IISUB", 2) == [0, 0, 0, 0]
    assert m.int("IISMinimal") == 1


def test_sos_outside_the_iis(lib, make):
    m = infeasible(make())
    m.ok(lib.PMRaddsos(m.m, 1, 2, ints([1]), ints([0]), ints([0, 1]), dbls([1.0, 2.0])))
    m.ok(lib.PMRcomputeIIS(m.m))
    assert m.ints("IISConstr", 2) == [1, 0] and m.ints("IISSOS", 1) == [0]
    assert m.ints("IISGenConstr", 0) == [] and m.int("IISMinimal") == 1


def disk(m, need):
    """x^2 + y^2 <= 1 with x + y >= need, x and y in [0, 10]."""
    m.add_vars([0.0, 0.0], ub=[10.0, 10.0])
    m.ok(m.lib.PMRaddqconstr(m.m, 0, None, None, 2, ints([0, 1]), ints([0, 1]), dbls([1.0, 1.0]), b"<", 1.0,
                             b"disk"))
    m.add_constr({0: 1.0, 1: 1.0}, ">", need)
    m.add_constr({0: 1.0}, ">", 11.0)  # with x <= 10, infeasible without the disk
    return m


def test_quadratic_constraint_outside_the_iis(lib, make):
    m = disk(make(), 0.0)
    m.ok(lib.PMRcomputeIIS(m.m))
    assert m.ints("IISQConstr", 1) == [0] and m.ints("IISConstr", 2) == [0, 1] and m.ints("IISUB", 2) == [1, 0]


def test_quadratic_constraint_in_the_iis(lib, make):
    """Only the disk makes x + y >= 3 infeasible: the IIS is found as far
    as such a model can be solved at all."""
    m = disk(make(), 3.0)
    m.ok(lib.PMRdelconstrs(m.m, 1, ints([1])))
    m.ok(lib.PMRupdatemodel(m.m))
    if m.optimize() == NOT_SUPPORTED:
        assert lib.PMRcomputeIIS(m.m) == NOT_SUPPORTED
        assert m.error() == "Computing an IIS for models with quadratic constraints is not supported"
    else:
        m.ok(lib.PMRcomputeIIS(m.m))
        assert m.ints("IISQConstr", 1) == [1] and m.ints("IISConstr", 1) == [1]
        assert m.int("IISMinimal") == 1
