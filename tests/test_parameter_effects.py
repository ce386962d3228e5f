"""Parameters whose effect shows on a small model, each solved with the
default and with the changed value: DualReductions, PreSOS1BigM and
PreSOS2BigM, Method on a MIP's root relaxation, and LPWarmStart with PStart
and DStart."""
import random

import pytest

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import lp, make  # noqa: F401


# --- DualReductions ------------------------------------------------------------

def unbounded_integer(m):
    """min -x over the integers x >= 0: unbounded."""
    x = m.addVar(vtype=PMR.INTEGER)
    m.setObjective(-x)
    return m


def odd_cycle(m):
    """Three binaries, each pair summing to 1 (no integer point), beside an
    integer column whose objective falls without bound: infeasible."""
    x = m.addVar(vtype=PMR.INTEGER)
    y = [m.addVar(vtype=PMR.BINARY) for _ in range(3)]
    for a, b in ((0, 1), (1, 2), (0, 2)):
        m.addConstr(y[a] + y[b] == 1)
    m.setObjective(-x)
    return m


def parity_pair(m, free_column=False):
    """max x with 2x - 2y = 1 over free integers: infeasible (2x - 2y is
    even), though the relaxation is unbounded along x = y. HiGHS's presolve
    sees the parity, its search without presolve does not. With
    `free_column`, a free continuous column of cost 1 in no row besides."""
    x, y = (m.addVar(lb=-PMR.INFINITY, vtype=PMR.INTEGER) for _ in range(2))
    m.addConstr(2 * x - 2 * y == 1)
    m.setObjective(x + (m.addVar(lb=-PMR.INFINITY) if free_column else 0), PMR.MAXIMIZE)
    return m


def parity_pair_beside_free_column(m):
    return parity_pair(m, free_column=True)


# With dual reductions on, HiGHS leaves such models "infeasible or unbounded";
# the solve again without objective tells an unbounded one by its point, and
# an infeasible one keeps that answer. With them off, both are told.
@pytest.mark.parametrize("build, params, with_reductions, answer", [
    (unbounded_integer, {}, PMR.UNBOUNDED, PMR.UNBOUNDED),
    # HiGHS's MIP search cannot tell without presolve.
    (odd_cycle, {"Presolve": 0}, PMR.INF_OR_UNBD, PMR.INFEASIBLE),
    # The solve without objective is checked without it: with the objective
    # its check would meet the unbounded relaxation.
    (parity_pair, {}, PMR.INF_OR_UNBD, PMR.INFEASIBLE),
    (parity_pair_beside_free_column, {}, PMR.INF_OR_UNBD, PMR.INFEASIBLE),
    # The callback's lazy constraints could cut off any point found without objective.
    (unbounded_integer, {"LazyConstraints": 1}, PMR.INF_OR_UNBD, PMR.INF_OR_UNBD),
])
def test_dual_reductions_off_tells_infeasible_from_unbounded(make, build, params, with_reductions, answer):
    statuses, seen = [], []
    for value in (1, 0):
        m = make(build)
        for name, v in params.items():
            m.setParam(name, v)
        m.Params.DualReductions = value
        m.optimize(lambda model, where: seen.append(where))
        statuses.append(m.Status)
        assert m.SolCount == 0
        with pytest.raises(AttributeError, match="Unable to retrieve attribute .ObjBound."):
            m.ObjBound  # no bound holds for a model without solutions
    assert statuses == [with_reductions, answer]
    # The points of the solve without objective are no solutions of the model.
    assert PMR.Callback.MIPSOL not in seen


# --- PreSOS1BigM, PreSOS2BigM ----------------------------------------------------

def sos_model(m, sos_type, ub):
    """min x0 + x1 + x2 with x0 + x2 >= 5 over an SOS of the three (x2 last in
    weight order): the optimum 5 has one member at 5."""
    x = [m.addVar(ub=ub, name="x%d" % j) for j in range(3)]
    m.addSOS(sos_type, x, [1, 2, 3])
    m.addConstr(x[0] + x[2] >= 5)
    m.setObjective(x[0] + x[1] + x[2])
    return m


@pytest.mark.parametrize("sos_type", [1, 2])
@pytest.mark.parametrize("ub, big_m, message", [
    (10.0, None, None),
    (10.0, 10.0, None),  # a big-M at the bound is enough
    (10.0, 1.0, "SOS constraint SOS0 needs a big-M of 10 for the upper bound of variable 'x0', "
                "beyond PreSOS{t}BigM (1)"),
    # A big-M never stands in for an infinite bound: as one it would make
    # x0 + x2 >= 5 infeasible.
    (PMR.INFINITY, None, "SOS constraint SOS0 needs a finite upper bound on variable 'x0'"),
    (PMR.INFINITY, 1.0, "SOS constraint SOS0 needs a finite upper bound on variable 'x0'"),
])
def test_sos_big_m_is_a_limit_never_a_bound(make, sos_type, ub, big_m, message):
    m = make(sos_model, sos_type=sos_type, ub=ub)
    if big_m is not None:
        m.setParam("PreSOS%dBigM" % sos_type, big_m)
    if message is None:
        m.optimize()
        assert m.Status == PMR.OPTIMAL and m.ObjVal == pytest.approx(5.0)
        return
    with pytest.raises(pm.PelmoraError) as info:
        m.optimize()
    assert (info.value.errno, info.value.message) == (PMR.ERROR_NOT_SUPPORTED, message.format(t=sos_type))


def sos_over_rows(m, sos_type, lb, ub, demand):
    """min x0 + x1 + x2 over an SOS of the three with x0 + x1 + x2 >= demand,
    x0 in [lb, ub] and x1, x2 in [0, 2]: the rows imply x0 >= demand - 4."""
    x = [m.addVar(lb=lb, ub=ub, name="x0")] + [m.addVar(ub=2.0, name="x%d" % j) for j in (1, 2)]
    m.addSOS(sos_type, x, [1, 2, 3])
    m.addConstr(x[0] + x[1] + x[2] >= demand)
    m.setObjective(x[0] + x[1] + x[2])
    return m


@pytest.mark.parametrize("sos_type", [1, 2])
@pytest.mark.parametrize("lb, ub, demand, big_m, answer", [
    # The rows imply x0 >= 26 beyond its upper bound: infeasible, whatever
    # the limit, as no big-M beyond the members' own bounds is needed.
    (0.0, 2.0, 30.0, 3.0, PMR.INFEASIBLE),
    # The refusal names the bound that passes the limit, not the bound of 26
    # that the rows imply.
    (0.0, 100.0, 30.0, 20.0, "needs a big-M of 100 for the upper bound of variable 'x0'"),
    # A lower bound above 0 is no big-M: it keeps x0 away from 0 by itself.
    (5.0, 10.0, 0.0, 4.0, "needs a big-M of 10 for the upper bound of variable 'x0'"),
    (5.0, 10.0, 0.0, 10.0, 5.0),
])
def test_sos_big_ms_are_the_members_own_bounds(make, sos_type, lb, ub, demand, big_m, answer):
    m = make(sos_over_rows, sos_type=sos_type, lb=lb, ub=ub, demand=demand)
    m.setParam("PreSOS%dBigM" % sos_type, big_m)
    if isinstance(answer, str):
        with pytest.raises(pm.PelmoraError) as info:
            m.optimize()
        assert info.value.errno == PMR.ERROR_NOT_SUPPORTED
        assert info.value.message == "SOS constraint SOS0 %s, beyond PreSOS%dBigM (%g)" % (answer, sos_type, big_m)
    elif answer == PMR.INFEASIBLE:
        m.optimize()
        assert (m.Status, m.SolCount) == (PMR.INFEASIBLE, 0)
    else:
        m.optimize()
        assert (m.Status, m.ObjVal) == (PMR.OPTIMAL, pytest.approx(answer))


# --- Method on a MIP -----------------------------------------------------------

def assignment(m, n=8):
    """A binary assignment problem: its root relaxation is already integral,
    so the MIP ends at the root."""
    rnd = random.Random(3)
    x = {(i, j): m.addVar(vtype=PMR.BINARY, obj=rnd.randint(1, 50)) for i in range(n) for j in range(n)}
    for i in range(n):
        m.addConstr(pm.quicksum(x[i, j] for j in range(n)) == 1)
        m.addConstr(pm.quicksum(x[j, i] for j in range(n)) == 1)
    return m


def test_method_chooses_the_algorithm_of_the_mip_root_relaxation(make):
    results = {}
    for method in (-1, 2):
        for callback in (None, lambda model, where: None):
            m = make(assignment)
            m.Params.Method = method
            m.optimize(callback)
            assert m.ObjVal == pytest.approx(71.0)
            results[method, callback is not None] = (m.IterCount, m.BarIterCount)
    assert results[-1, False][0] > 0 and results[-1, True] == (results[-1, True][0], 0)
    # The barrier solves the root relaxation: no simplex iteration at all.
    assert results[2, False] == (0, 0)
    # With a callback the root relaxation is solved apart first, by the barrier too.
    assert results[2, True][0] == 0 and results[2, True][1] > 0


# --- LPWarmStart with PStart and DStart --------------------------------------------

@pytest.mark.parametrize("warm_start", [0, 1, 2])
@pytest.mark.parametrize("given", ["PStart", "PStart and DStart", "some PStart"])
def test_lp_warm_start_reads_pstart_and_dstart(make, warm_start, given):
    solved = make(lp)
    solved.optimize()
    x, pi, cold = solved.getAttr("X", solved.getVars()), solved.getAttr("Pi", solved.getConstrs()), solved.IterCount
    assert cold > 0
    m = make(lp)
    m.update()
    m.Params.LPWarmStart = warm_start
    if given == "some PStart":  # the others at the bound nearest 0
        m.setAttr("PStart", m.getVars()[:1], x[:1])
    else:
        m.setAttr("PStart", m.getVars(), x)
    if "DStart" in given:
        m.setAttr("DStart", m.getConstrs(), pi)
    m.optimize()
    assert m.Status == PMR.OPTIMAL and m.ObjVal == pytest.approx(solved.ObjVal)
    if warm_start == 0:
        assert m.IterCount == cold
    elif given != "some PStart":
        assert m.IterCount == 0  # the optimal point makes an optimal basis
