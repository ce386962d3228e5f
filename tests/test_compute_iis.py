"""Model.computeIIS: the rows and bounds of an irreducible infeasible
subsystem, a feasible model refused, and a callback around the
computation."""
import pytest

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import lp, make  # noqa: F401


def infeasible(m):
    """x + y >= 10 cannot hold with x <= 3 and y <= 4; the other row and z
    take no part."""
    x, y, z = m.addVar(ub=3, name="x"), m.addVar(ub=4, name="y"), m.addVar(ub=1, name="z")
    m.addConstr(x + y >= 10, name="need")
    m.addConstr(x - y + z <= 100, name="spare")
    return m


def iis_of(m):
    m.update()
    return ([c.IISConstr for c in m.getConstrs()], [v.IISLB for v in m.getVars()],
            [v.IISUB for v in m.getVars()])


def test_marks_exactly_the_rows_and_bounds(make):
    m = make(infeasible)
    assert m.computeIIS() is None
    assert iis_of(m) == ([1, 0], [0, 0, 0], [1, 1, 0])
    assert m.IISMinimal == 1


def test_feasible_model_is_refused(make):
    m = make(lp)
    with pytest.raises(pm.PelmoraError) as info:
        m.computeIIS()
    assert (info.value.errno, info.value.message) == (
        PMR.ERROR_IIS_NOT_INFEASIBLE, "Cannot compute an IIS on a feasible model")


def test_with_a_callback(make):
    m = make(infeasible, output=1)
    calls = []
    m.computeIIS(lambda model, where: calls.append((model, where)))
    assert calls and all(model is m for model, _ in calls)
    assert PMR.Callback.MESSAGE in {w for _, w in calls}
    assert isinstance(m._callback, pm.CallbackClass)
    assert not any(v is m for v in vars(pm)["__modelmap"].values())
    assert iis_of(m) == ([1, 0], [0, 0, 0], [1, 1, 0])


def test_failed_computation_with_a_callback_carries_its_message(make):
    m = make(lp)
    with pytest.raises(pm.PelmoraError) as info:
        m.computeIIS(lambda model, where: None)
    assert info.value.message == "Cannot compute an IIS on a feasible model"
    assert not any(v is m for v in vars(pm)["__modelmap"].values())


@pytest.mark.parametrize("dispose, callback, error", [
    (False, print, (-1, "Callback argument must be a function")),
    (True, print, (0, "Model has already been freed")),
])
def test_refusals(make, dispose, callback, error):
    m = make(infeasible)
    if dispose:
        m.dispose()
    with pytest.raises(pm.PelmoraError) as info:
        m.computeIIS(callback)
    assert (info.value.errno, info.value.message) == error
