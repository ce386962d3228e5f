"""Irreducible infeasible subsystems through HiGHS: the IIS attributes of an
infeasible LP (and of a MIP's relaxation), and the refusals."""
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


@pytest.mark.parametrize("vtype, minimal", [(None, 1), ("ICC", 0)])
def test_iis_of_an_infeasible_model(lib, make, vtype, minimal):
    m = infeasible(make(), vtype)
    assert m.lib.PMRcomputeIIS(m.m) == 0, m.error()
    assert m.ints("IISConstr", 2) == [1, 0]
    assert m.ints("IISLB", 3) == [1, 1, 0]  # x >= 2 and y >= 0
    assert m.ints("IISUB", 3) == [0, 0, 0]
    assert m.int("IISMinimal") == minimal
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


def test_integer_infeasibility_alone_is_not_analysed(lib, make):
    m = make()
    m.add_vars([1.0, 1.0], ub=[5.0, 5.0], vtype="II")
    m.add_constr({0: 2.0, 1: 2.0}, "=", 3.0)
    assert lib.PMRcomputeIIS(m.m) == NOT_SUPPORTED
    assert m.error() == "Computing an IIS for a MIP whose continuous relaxation is feasible is not supported"


def test_kinds_highs_cannot_analyse(lib, make):
    m = infeasible(make())
    m.ok(lib.PMRaddsos(m.m, 1, 2, ints([1]), ints([0]), ints([0, 1]), dbls([1.0, 2.0])))
    assert lib.PMRcomputeIIS(m.m) == NOT_SUPPORTED
    assert m.error() == "Computing an IIS for models with SOS constraints is not supported"
