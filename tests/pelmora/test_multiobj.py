"""Multiple objectives: a hierarchy by priority, equal priorities blended by
weight, each level kept within its tolerance; per-objective values and the
per-level environments."""
import ctypes

import pytest

from conftest import dbls, ints
from solving import (CALLBACK, CUTOFF, DATA_NOT_AVAILABLE, ITERATION_LIMIT, NODE_LIMIT, OPTIMAL,  # noqa: F401
                     USER_OBJ_LIMIT, cb_int, cb_vector, make, multi_knapsack)


def two_objectives(m, priorities=(2, 1), weights=(1.0, 1.0), abstol=0.0, integer=False, constant=0.0, reltol=0.0):
    """max (x + y) then (x - y + constant)  s.t.  x + y <= 10,  x <= 6,  y <= 10."""
    m.add_vars([0.0, 0.0], ub=[6.0, 10.0], vtype="II" if integer else None)
    m.add_constr({0: 1.0, 1: 1.0}, "<", 10.0)
    m.set_attr("ModelSense", -1)
    m.set_objective_n(0, {0: 1.0, 1: 1.0}, priorities[0], weights[0], abstol, reltol)
    m.set_objective_n(1, {0: 1.0, 1: -1.0}, priorities[1], weights[1], constant=constant)
    return m


def objective_values(m):
    values = []
    for k in range(m.int("NumObj")):
        m.param("ObjNumber", k)
        values.append(m.dbl("ObjNVal"))
    m.param("ObjNumber", 0)
    return values


@pytest.mark.parametrize("integer", [False, True])
@pytest.mark.parametrize("abstol, x, values", [
    (0.0, [6.0, 4.0], [10.0, 2.0]),  # x + y = 10 first, then the best x - y
    (2.0, [6.0, 2.0], [8.0, 4.0]),   # x + y may give up 2 for x - y
])
def test_hierarchy(make, integer, abstol, x, values):
    m = two_objectives(make(), abstol=abstol, integer=integer).solve()
    assert (m.int("Status"), m.int("IsMultiObj")) == (OPTIMAL, 1)
    assert m.dbls("X") == pytest.approx(x, abs=1e-6)
    assert objective_values(m) == pytest.approx(values, abs=1e-6)
    assert m.dbl("ObjVal") == pytest.approx(values[0], abs=1e-6)  # the primary objective


@pytest.mark.parametrize("integer", [False, True])
@pytest.mark.parametrize("weight, abstol, reltol", [
    (0.5, 1.0, 0.0),  # x + y gives up 1, whatever its weight
    (2.0, 1.0, 0.0),
    (0.5, 0.0, 0.1),  # 10% of x + y = 10
    (2.0, 0.0, 0.1),
])
def test_tolerances_bound_the_objectives_own_value(make, integer, weight, abstol, reltol):
    m = two_objectives(make(), weights=(weight, 1.0), abstol=abstol, reltol=reltol, integer=integer).solve()
    assert m.int("Status") == OPTIMAL
    assert objective_values(m) == pytest.approx([9.0, 3.0], abs=1e-6)


@pytest.mark.parametrize("param, value, abstol, integer, status, values", [
    # The first level reaches x + y = 10.
    ("Cutoff", 11.0, 0.0, False, CUTOFF, None),  # worse than the cutoff: no solution
    ("Cutoff", 11.0, 0.0, True, CUTOFF, None),
    ("Cutoff", 9.0, 2.0, False, OPTIMAL, [9.0, 3.0]),  # x + y gives up 1 of its 2, not beyond the cutoff
    ("Cutoff", 9.0, 2.0, True, OPTIMAL, [9.0, 3.0]),
    # Good enough: the lower priority is not solved.
    ("BestObjStop", 9.0, 0.0, True, USER_OBJ_LIMIT, [10.0, None]),
    ("BestBdStop", 12.0, 0.0, True, USER_OBJ_LIMIT, [10.0, None]),
    # As after one objective, a continuous model is solved to its end.
    ("BestObjStop", 9.0, 0.0, False, OPTIMAL, [10.0, 2.0]),
    ("BestBdStop", 12.0, 0.0, False, OPTIMAL, [10.0, 2.0]),
])
def test_objective_limits_concern_the_highest_priority(make, param, value, abstol, integer, status, values):
    m = two_objectives(make(), abstol=abstol, integer=integer)
    m.param(param, value)
    m.solve()
    assert m.int("Status") == status
    if values is None:
        assert m.int("SolCount") == 0
    else:
        known = [(v, e) for v, e in zip(objective_values(m), values) if e is not None]
        assert [v for v, _ in known] == pytest.approx([e for _, e in known], abs=1e-6)


@pytest.mark.parametrize("integer", [False, True])
def test_cutoff_ends_a_first_level_solved_by_cutting_planes(make, integer):
    # x^2 + y^2 <= 18 besides: the first level reaches x + y = 6 by cutting planes.
    m = two_objectives(make(), integer=integer)
    m.ok(m.lib.PMRaddqconstr(m.m, 0, None, None, 2, ints([0, 1]), ints([0, 1]), dbls([1.0, 1.0]), b"<", 18.0, b"disc"))
    m.param("Cutoff", 7.0)
    m.solve()
    assert (m.int("Status"), m.int("SolCount")) == (CUTOFF, 0)


def knapsack_two_values(m):
    """multi_knapsack's objective first (within 30), then another value of the items."""
    multi_knapsack(m)
    m.set_objective_n(0, {j: float((j * 37) % 41 + 10) for j in range(m.n)}, priority=1, abstol=30.0)
    m.set_objective_n(1, {j: float((j * 7) % 19 + 1) for j in range(m.n)}, priority=0)
    return m


@pytest.mark.parametrize("param, value, status", [
    ("Cutoff", 1e4, CUTOFF),
    ("BestObjStop", 500.0, USER_OBJ_LIMIT),
    ("BestBdStop", 1100.0, USER_OBJ_LIMIT),
])
def test_objective_limits_stop_the_first_levels_search(make, param, value, status):
    m = knapsack_two_values(make())
    m.param(param, value)
    m.solve()
    assert m.int("Status") == status


@pytest.mark.parametrize("param, count, status", [
    ("NodeLimit", "NodeCount", NODE_LIMIT),
    ("IterationLimit", "IterCount", ITERATION_LIMIT),
])
def test_node_and_iteration_limits_count_every_level(make, param, count, status):
    first = multi_knapsack(make()).solve().dbl(count)  # the first level alone
    total = knapsack_two_values(make()).solve().dbl(count)
    second = total - first
    assert first > 0 and second > 0
    # Enough for each level, not for both.
    limit = max(first, second) + min(first, second) / 2
    m = knapsack_two_values(make())
    m.param(param, limit)
    m.solve()
    assert m.int("Status") == status
    assert m.dbl(count) < total
    if param == "NodeLimit":
        assert m.dbl(count) <= limit


@pytest.mark.parametrize("integer", [False, True])
def test_bound_and_gap_are_those_of_the_last_level(make, integer):
    # The last level maximises 2 (x - y + 0.25) with x = 6, y = 4: 4.5, where ObjVal is x + y = 10.
    m = two_objectives(make(), weights=(1.0, 2.0), integer=integer, constant=0.25).solve()
    assert m.dbl("ObjVal") == pytest.approx(10.0, abs=1e-5)
    assert (m.dbl("ObjBound"), m.dbl("ObjBoundC")) == (pytest.approx(4.5, abs=1e-5),) * 2
    if integer:
        assert m.dbl("MIPGap") == pytest.approx(0.0, abs=1e-6)
    else:  # as after one objective, an LP has no gap
        assert m.dbl_code("MIPGap") == DATA_NOT_AVAILABLE


def test_priority_order_decides(make):
    m = two_objectives(make(), priorities=(1, 2)).solve()  # x - y first: x = 6, y = 0 (within 1e-6)
    assert m.dbls("X") == pytest.approx([6.0, 0.0], abs=2e-6)
    assert objective_values(m) == pytest.approx([6.0, 6.0], abs=2e-6)


def test_equal_priorities_are_blended_by_weight(make):
    # max (x + y) + 2 (x - y) = 3x - y: x = 6, y = 0
    m = two_objectives(make(), priorities=(1, 1), weights=(1.0, 2.0)).solve()
    assert m.dbls("X") == pytest.approx([6.0, 0.0])
    m = two_objectives(make(), priorities=(1, 1), weights=(1.0, -1.0)).solve()  # max 2y: y = 10, x = 0
    assert m.dbls("X") == pytest.approx([0.0, 10.0])


def test_each_level_takes_its_own_environment(lib, make):
    m = two_objectives(make())
    first = lib.PMRgetmultiobjenv(m.m, 0)
    m.param("IterationLimit", 0.0, env=first)
    m.param("Presolve", 0, env=first)
    assert m.solve().int("Status") == ITERATION_LIMIT
    lib.PMRdiscardmultiobjenvs(m.m)
    assert m.solve().int("Status") == OPTIMAL


def test_callback_between_levels(lib, make):
    m = two_objectives(make())
    seen = []

    def callback(model, cbdata, where):
        if where == 8:  # MULTIOBJ
            seen.append((cb_int(lib, cbdata, where, 8001), cb_int(lib, cbdata, where, 8002),
                         sum(cb_vector(lib, cbdata, where, 8003, 2))))

    errors = m.set_callback(callback)
    m.solve()
    assert not errors
    assert seen == [(1, 1, pytest.approx(10.0))]


def test_stopping_the_next_objective_keeps_the_previous_answer(lib, make):
    m, other = two_objectives(make()), make()

    def callback(model, cbdata, where):
        if where == 8:
            assert lib.PMRcbstoponemultiobj(model, cbdata, 1) == 0
            assert lib.PMRcbstoponemultiobj(model, cbdata, 2) == 10006
            assert m.error() == "Objective 2 does not exist (NumObj is 2)"
            assert lib.PMRcbstoponemultiobj(other.m, cbdata, 1) == 10003

    errors = m.set_callback(callback)
    m.solve()
    assert not errors
    assert objective_values(m)[0] == pytest.approx(10.0)
