"""computeIIS on models of every kind: integer, SOS, general constraints,
with and without an infeasible relaxation, each IIS checked infeasible and
irreducible; the force attributes; stopping early."""
import os
import re
import signal
import time

import pytest

import rivovivir as pm
from iis_helpers import (assert_irreducible, both_ways, cone, disc, indicator, indicator_crowd, maximum, members,
                         named, parity, power, schedule, sos1, sos_crowd, status_of)
from rivovivir import PMR
from solve_helpers import make  # noqa: F401


@pytest.mark.parametrize("build", [parity, schedule, sos1, indicator, maximum, power, both_ways, sos_crowd,
                                   indicator_crowd, disc, cone])
def test_iis_is_infeasible_and_irreducible(make, build):
    m = make()
    expected = build(m)
    m.computeIIS()
    found = members(m)
    assert named(m, found) == expected
    assert m.IISMinimal == 1
    assert_irreducible(m, found)


def two_conflicts(m):
    """x <= 1 against x >= 2, and y <= 1 against y >= 2: two separate IISs."""
    x, y = m.addVar(name="x"), m.addVar(name="y")
    m.addConstr(x <= 1, name="x_low")
    m.addConstr(x >= 2, name="x_high")
    m.addConstr(y <= 1, name="y_low")
    m.addConstr(y >= 2, name="y_high")
    m.addConstr(x + y <= 10, name="spare")
    m.update()
    return m


X_PAIR, Y_PAIR = {"x_low", "x_high"}, {"y_low", "y_high"}


@pytest.mark.parametrize("vtype", [PMR.CONTINUOUS, PMR.INTEGER])
@pytest.mark.parametrize("forces, expected", [
    ({"x_low": 0}, [Y_PAIR]),
    ({"x_low": 0, "y_high": 1}, [Y_PAIR]),
    ({"spare": 1}, [X_PAIR | {"spare"}, Y_PAIR | {"spare"}]),
    ({"y_low": 1}, [Y_PAIR]),
])
def test_forced_members_stay_in_or_out(make, vtype, forces, expected):
    m = two_conflicts(make())
    for v in m.getVars():
        v.VType = vtype
    for name, force in forces.items():
        m.getConstrByName(name).IISConstrForce = force
    m.computeIIS()
    found = members(m)
    assert named(m, found) in expected
    assert m.IISMinimal == 1
    unforced = {(kind, i) for kind, i in found if m.getConstrs()[i].IISConstrForce != 1}
    for member in unforced:  # those not forced in are each needed
        assert status_of(m, found - {member}) == PMR.OPTIMAL


def test_forced_bounds(make):
    """x + y >= 10 with x <= 3 and y <= 4; or, with y's bound forced out, the
    row against z's bound through x + y <= z."""
    m = make()
    x, y, z = m.addVar(ub=3, name="x"), m.addVar(ub=4, name="y"), m.addVar(ub=5, name="z")
    m.addConstr(x + y >= 10, name="need")
    m.addConstr(x + y <= z, name="link")
    y.IISUBForce = 0
    m.computeIIS()
    assert named(m, members(m)) == {"need", "link", "z.ub"}
    y.IISUBForce = -1
    z.IISUBForce = 1
    m.computeIIS()
    assert named(m, members(m)) == {"need", "x.ub", "y.ub", "z.ub"}


def test_everything_needed_forced_out(make):
    m = make()
    parity(m)
    m.update()
    m.getConstrByName("parity").IISConstrForce = 0
    with pytest.raises(pm.PelmoraError) as info:
        m.computeIIS()
    assert (info.value.errno, info.value.message) == (
        PMR.ERROR_IIS_NOT_INFEASIBLE, "Cannot compute an IIS on a feasible model")


def chain(m, tasks=40):
    """Tasks in a chain, each overlapping its neighbours, on two machines; a
    third task overlapping two neighbours in the middle makes it infeasible."""
    x = {(t, k): m.addVar(vtype=PMR.BINARY) for t in range(tasks) for k in (0, 1)}
    for t in range(tasks):
        m.addConstr(x[t, 0] + x[t, 1] == 1)
    half = tasks // 2
    for s, t in [(t, t + 1) for t in range(tasks - 1)] + [(half, half + 2)]:
        for k in (0, 1):
            m.addConstr(x[s, k] + x[t, k] <= 1)
    return m


def test_terminate_from_the_iis_callback(make):
    m = chain(make())
    seen = []

    def callback(model, where):
        if where == PMR.Callback.IIS:
            seen.append([model.cbGet(getattr(PMR.Callback, "IIS_" + w))
                         for w in ("CONSTRMIN", "CONSTRMAX", "CONSTRGUESS", "BOUNDMIN", "BOUNDMAX", "BOUNDGUESS")])
            if len(seen) == 3:
                model.terminate()

    m.computeIIS(callback)
    assert len(seen) == 3 and seen[0][:2] == [0, m.NumConstrs]
    assert all(low <= high for low, high, *_ in seen) and seen[-1][1] < m.NumConstrs
    assert m.IISMinimal == 0
    found = members(m)
    assert len(found) == seen[-1][1]  # the smallest subsystem known infeasible
    assert status_of(m, found) == PMR.INFEASIBLE


def crowded_lp(m, n=800, rows=1200, seed=3):
    """x in [0, 10]^n under random rows of positive coefficients, and a row
    asking for more than their sum allows: HiGHS's IIS of this LP takes
    about a second, over a dozen of its SIMPLEX callbacks (at half the size,
    two to four: a test stopping at the third missed it)."""
    import numpy as np
    import scipy.sparse as sp
    rng = np.random.default_rng(seed)
    x = m.addMVar(n, ub=10)
    a = sp.random(rows, n, density=0.02, random_state=rng, data_rvs=lambda k: rng.uniform(0.5, 1.5, k)).tocsr()
    m.addConstr(a @ x <= rng.uniform(5, 10, rows))
    m.addConstr(x.sum() >= 10 * n)
    return m


# Stopped while HiGHS looks for the IIS of an LP, once the LP is known to be
# infeasible: the subsystem of that proof stands, not shown to be minimal.
@pytest.mark.usefixtures("ctrl_c_raises")
@pytest.mark.parametrize("stop", ["terminate", "ctrl-c"])
def test_a_stopped_iis_of_an_lp_keeps_the_subsystem_known_infeasible(make, stop):
    m = make(crowded_lp)
    calls = []

    def callback(model, where):
        if where == PMR.Callback.SIMPLEX:
            calls.append(where)
            if len(calls) == 3:
                model.terminate() if stop == "terminate" else os.kill(os.getpid(), signal.SIGINT)

    m.computeIIS(callback)
    assert len(calls) >= 3 and m.IISMinimal == 0
    found = members(m)
    assert 0 < len(found) < m.NumConstrs + 2 * m.NumVars
    assert status_of(m, found) == PMR.INFEASIBLE


def test_time_limit_stops_early(make):
    m = chain(make())
    m.Params.TimeLimit = 0.5
    naps = []

    def nap_once(model, where):  # the time runs out once the search has begun
        if where == PMR.Callback.IIS and not naps:
            naps.append(time.sleep(0.5))

    m.computeIIS(nap_once)
    assert m.IISMinimal == 0
    assert status_of(m, members(m)) == PMR.INFEASIBLE
    m.Params.TimeLimit = 100
    m.computeIIS()
    assert m.IISMinimal == 1 and len(members(m)) == 9


def test_time_limit_bounds_the_iis_of_an_lp(make):
    # HiGHS looked for its IIS without the limit: with TimeLimit 0.005 the
    # whole IIS came after a second. Stopped, the call either keeps the
    # subsystem of HiGHS's proof or, stopped before that, has none.
    m = make(crowded_lp)
    began = time.perf_counter()
    m.computeIIS()
    whole = time.perf_counter() - began
    assert m.IISMinimal == 1
    m.Params.TimeLimit = whole / 100
    began = time.perf_counter()
    try:
        m.computeIIS()
    except pm.PelmoraError as e:
        assert e.errno == PMR.ERROR_DATA_NOT_AVAILABLE and "no IIS is available" in str(e)
    else:
        assert m.IISMinimal == 0 and status_of(m, members(m)) == PMR.INFEASIBLE
    took = time.perf_counter() - began
    assert took < whole / 4, (took, whole)


def test_log_sums_up(make):
    m = make(output=1)
    parity(m)
    lines = []
    m.computeIIS(lambda model, where: lines.append(model.cbGet(PMR.Callback.MSG_STRING))
                 if where == PMR.Callback.MESSAGE else None)
    assert re.fullmatch(r"IIS computed: 1 constraint, 0 bounds \(\d+ feasibility solves\)\n", lines[-1])


def sine(m):
    """sin(x) >= 1.5 holds nowhere: x's bounds are not needed, but the sine's
    approximation needs a finite range, so no solve can show it."""
    x, y = m.addVar(lb=0.5, ub=2, name="x"), m.addVar(lb=-100, ub=100, name="y")
    m.addGenConstrSin(x, y, name="sine", options="FuncPieceLength=0.5")
    m.addConstr(y >= 1.5, name="big")


def node_limit(m):
    """With NodeLimit 0 the solves without one of x's bounds or y's lower
    bound end without an answer: these stay beside the one row that
    integrality alone makes infeasible."""
    parity(m)
    m.Params.NodeLimit = 0


@pytest.mark.parametrize("build, expected", [
    (sine, {"sine", "big", "x.lb", "x.ub"}),
    (node_limit, {"parity", "x.lb", "x.ub", "y.lb"}),
])
def test_undecided_solves_leave_the_iis_unproven(make, build, expected):
    m = make()
    build(m)
    m.computeIIS()
    assert m.IISMinimal == 0
    assert named(m, members(m)) == expected
    m.resetParams()
    assert status_of(m, members(m)) == PMR.INFEASIBLE


def test_a_model_that_cannot_be_solved_is_refused(make):
    m = make()
    x, y = m.addVar(ub=1), m.addVar(ub=1)
    m.addQConstr(x * x + y * y >= 4, name="ring")
    with pytest.raises(pm.PelmoraError) as info:
        m.computeIIS()
    assert (info.value.errno, info.value.message) == (
        PMR.ERROR_Q_NOT_PSD, "Quadratic constraint 'ring' is not convex: its Q matrix is not negative semi-definite "
        "and it is not a second-order cone")
