"""Solving MIPs: knapsacks with hand-known optima, semi-continuous and
semi-integer variables, MIP starts, the bound and gap, the solution pool and
the limits that stop a search early."""
import ctypes

import pytest

from solving import (DATA_NOT_AVAILABLE, INFEASIBLE, NODE_LIMIT, OPTIMAL, SOLUTION_LIMIT, TIME_LIMIT,  # noqa: F401
                     USER_OBJ_LIMIT, knapsack, make, multi_knapsack)


def test_knapsack(make):
    m = knapsack(make()).solve()
    assert (m.int("Status"), m.int("IsMIP")) == (OPTIMAL, 1)
    assert m.dbl("ObjVal") == pytest.approx(9.0)
    assert m.dbls("X") == pytest.approx([1.0, 1.0, 0.0])
    assert m.dbl("ObjBound") == pytest.approx(9.0) and m.dbl("MIPGap") == pytest.approx(0.0)
    assert m.dbl("IntVio") == pytest.approx(0.0, abs=1e-9) and m.dbl("ConstrVio") == pytest.approx(0.0, abs=1e-9)
    assert m.int("SolCount") >= 1 and m.dbl("NodeCount") >= 0.0
    for name in ("Pi", "RC"):  # a MIP has no duals
        code = m.lib.PMRgetdblattrelement(m.m, name.encode(), 0, ctypes.byref(ctypes.c_double()))
        assert code == DATA_NOT_AVAILABLE
    assert m.dbl_code("DualVio") == DATA_NOT_AVAILABLE


def test_integer_bounds_are_kept(make):
    # max x + y  s.t.  2x + 2y <= 7, x, y integer in [0, 10]: 3 (the LP has 3.5)
    m = make()
    m.add_vars([1.0, 1.0], ub=[10.0, 10.0], vtype="II")
    m.add_constr({0: 2.0, 1: 2.0}, "<", 7.0)
    m.set_attr("ModelSense", -1)
    m.solve()
    assert m.dbl("ObjVal") == pytest.approx(3.0)
    assert sum(m.dbls("X")) == pytest.approx(3.0)


@pytest.mark.parametrize("vtype, demand, x, obj", [
    # min x + 3y  s.t.  x + y >= demand, x in {0} u [2, 10], y in [0, 1]
    ("S", 1.0, 2.0, 2.0),    # x = 2 beats y = 1 (cost 3); x = 1 is not allowed
    ("N", 2.5, 3.0, 3.0),    # semi-integer: x = 3 beats x = 2, y = 0.5 (3.5)
    ("S", 0.4, 0.0, 1.2),    # cheaper to leave x at 0: y = 0.4
])
def test_semi_continuous_and_semi_integer(make, vtype, demand, x, obj):
    m = make()
    m.add_vars([1.0, 3.0], [2.0, 0.0], [10.0, 1.0], vtype + "C")
    m.add_constr({0: 1.0, 1: 1.0}, ">", demand)
    m.solve()
    assert m.int("Status") == OPTIMAL
    assert m.dbl("ObjVal") == pytest.approx(obj)
    assert m.dbls("X")[0] == pytest.approx(x)


def test_infeasible_mip(make):
    # 2x + 2y = 3 has no integer solution
    m = make()
    m.add_vars([1.0, 1.0], ub=[5.0, 5.0], vtype="II")
    m.add_constr({0: 2.0, 1: 2.0}, "=", 3.0)
    m.solve()
    assert (m.int("Status"), m.int("SolCount")) == (INFEASIBLE, 0)


def test_search_stopped_by_the_node_limit_keeps_bound_and_incumbent(make):
    m = multi_knapsack(make())
    m.param("NodeLimit", 5.0)
    m.param("Heuristics", 0.0)
    m.solve()
    assert m.int("Status") == NODE_LIMIT
    obj, bound, raw = m.dbl("ObjVal"), m.dbl("ObjBound"), m.dbl("ObjBoundC")
    assert obj <= bound <= raw + 1e-9
    assert bound == round(bound)  # the objective is integral, so is its bound
    assert m.dbl("MIPGap") == pytest.approx((bound - obj) / obj)


@pytest.mark.parametrize("params, status", [
    ({"NodeLimit": 0.0}, NODE_LIMIT),
    ({"SolutionLimit": 1}, SOLUTION_LIMIT),
    ({"TimeLimit": 0.0}, TIME_LIMIT),
    ({"BestBdStop": 1100.0}, USER_OBJ_LIMIT),
    ({"BestObjStop": 500.0}, USER_OBJ_LIMIT),
])
def test_limits_stop_the_search_with_their_status(make, params, status):
    m = multi_knapsack(make())
    for name, value in params.items():
        m.param(name, value)
    m.solve()
    assert m.int("Status") == status


def test_cutoff_above_the_optimum_leaves_no_solution(make):
    m = multi_knapsack(make(), 30, 5)  # optimum 589
    m.param("Cutoff", 600.0)
    m.solve()
    assert (m.int("Status"), m.int("SolCount")) == (6, 0)


def test_pool_holds_the_solutions_best_first(lib, make):
    m = multi_knapsack(make(), 30, 5).solve()
    count, obj = m.int("SolCount"), m.dbl("ObjVal")
    assert obj == pytest.approx(589.0) and count >= 2
    values = []
    for k in range(count):
        m.param("SolutionNumber", k)
        values.append(m.dbl("PoolObjVal"))
        xn = m.dbls("Xn")
        assert sum(xn[j] * ((j * 37) % 41 + 10) for j in range(30)) == pytest.approx(values[-1])
    assert values[0] == pytest.approx(obj) and values == sorted(values, reverse=True)
    m.param("SolutionNumber", count)
    assert m.dbl_code("PoolObjVal") == DATA_NOT_AVAILABLE


def test_mip_start_is_used(make):
    # The start is optimal: with no search allowed it is what comes back.
    m = knapsack(make())
    m.set_start([1.0, 1.0, 0.0])
    m.param("NodeLimit", 0.0)
    m.solve()
    assert m.int("SolCount") >= 1 and m.dbl("ObjVal") == pytest.approx(9.0)


def test_partial_mip_start_is_completed(make):
    m = knapsack(make())
    m.set_start([1.0, 1e101, 0.0])
    m.solve()
    assert m.int("Status") == OPTIMAL and m.dbl("ObjVal") == pytest.approx(9.0)
