"""Solving LPs: status, objective, solution, duals with the usual signs for
minimisation and maximisation, basis, range rows, limits and the attributes a
solve leaves behind."""
import ctypes

import pytest

from solving import (CUTOFF, DATA_NOT_AVAILABLE, INFEASIBLE, ITERATION_LIMIT, OPTIMAL, UNBOUNDED, make)  # noqa: F401


def diet(m):
    """min x + y  s.t.  x + 2y >= 4,  3x + y >= 6,  x, y >= 0: x = 1.6, y = 1.2."""
    m.add_vars([1.0, 1.0])
    m.add_constr({0: 1.0, 1: 2.0}, ">", 4.0)
    m.add_constr({0: 3.0, 1: 1.0}, ">", 6.0)
    return m


def production(m):
    """max 3x + 2y  s.t.  x + y <= 4,  x + 3y <= 10,  0 <= x <= 3: x = 3, y = 1."""
    m.add_vars([3.0, 2.0], [0.0, 0.0], [3.0, 1e100])
    m.add_constr({0: 1.0, 1: 1.0}, "<", 4.0)
    m.add_constr({0: 1.0, 1: 3.0}, "<", 10.0)
    m.set_attr("ModelSense", -1)
    return m


# Pi is the change of the objective per unit of right-hand side and
# RC = c - A'Pi, in both senses; Slack = rhs - activity.
@pytest.mark.parametrize("build, obj, x, pi, rc, slack, vbasis, cbasis", [
    (diet, 2.8, [1.6, 1.2], [0.4, 0.2], [0.0, 0.0], [0.0, 0.0], [0, 0], [-1, -1]),
    (production, 11.0, [3.0, 1.0], [2.0, 0.0], [1.0, 0.0], [0.0, 4.0], [-2, 0], [-1, 0]),
])
@pytest.mark.parametrize("method", [-1, 0, 1, 2])
def test_lp_with_known_duals(make, build, obj, x, pi, rc, slack, vbasis, cbasis, method):
    m = build(make())
    m.param("Method", method)
    m.solve()
    assert (m.int("Status"), m.int("SolCount")) == (OPTIMAL, 1)
    assert m.dbl("ObjVal") == pytest.approx(obj)
    assert m.dbl("ObjBound") == pytest.approx(obj)
    assert m.dbls("X") == pytest.approx(x)
    assert m.dbls("Pi", 2) == pytest.approx(pi, abs=1e-9)
    assert m.dbls("RC") == pytest.approx(rc, abs=1e-9)
    assert m.dbls("Slack", 2) == pytest.approx(slack, abs=1e-9)
    assert m.ints("VBasis", 2) == vbasis and m.ints("CBasis", 2) == cbasis
    assert m.int("BarIterCount") > 0 if method == 2 else m.dbl("IterCount") > 0
    assert m.dbl("Runtime") > 0.0
    for name in ("BoundVio", "ConstrVio", "IntVio", "DualVio", "ComplVio", "ConstrSVio", "DualResidual"):
        assert m.dbl(name) == pytest.approx(0.0, abs=1e-9), name


def test_range_row_solves_with_its_slack_column(make):
    # max x + 2y  s.t.  2 <= x + y <= 5,  x, y <= 10: y = 5, and the range's slack column equals x + y.
    m = make()
    m.add_vars([1.0, 2.0], ub=[10.0, 10.0])
    m.add_range({0: 1.0, 1: 1.0}, 2.0, 5.0)
    m.set_attr("ModelSense", -1)
    m.solve()
    assert m.int("NumVars") == 3 and m.int("Status") == OPTIMAL
    assert m.dbl("ObjVal") == pytest.approx(10.0)
    assert m.dbls("X", 3) == pytest.approx([0.0, 5.0, 5.0])
    assert m.dbls("Pi", 1) == pytest.approx([2.0])  # the row is x + y - slack = 0


def test_infinite_bounds_at_library_infinity(make):
    # min x + y  s.t.  x - y = 0,  x + y >= -6  with x, y free (bounds at -+1e100): x = y = -3.
    m = make()
    m.add_vars([1.0, 1.0], [-1e100, -1e100], [1e100, 1e100])
    m.add_constr({0: 1.0, 1: -1.0}, "=", 0.0)
    m.add_constr({0: 1.0, 1: 1.0}, ">", -6.0)
    m.add_constr({0: 1.0}, "<", 1e100)  # no restriction at all
    m.solve()
    assert m.int("Status") == OPTIMAL
    assert m.dbls("X") == pytest.approx([-3.0, -3.0])


@pytest.mark.parametrize("setup, status", [
    (lambda m: (m.add_vars([1.0], [2.0]), m.add_constr({0: 1.0}, "<", 1.0)), INFEASIBLE),
    (lambda m: (m.add_vars([1.0], [2.0], [1.0])), INFEASIBLE),
    (lambda m: (m.add_vars([1.0]), m.set_attr("ModelSense", -1)), UNBOUNDED),
    (lambda m: (diet(m), m.param("IterationLimit", 0.0)), ITERATION_LIMIT),
    (lambda m: (diet(m), m.param("Cutoff", 2.5)), CUTOFF),
    (lambda m: (production(m), m.param("Cutoff", 11.5)), CUTOFF),
])
def test_solves_without_a_solution(make, setup, status):
    m = make()
    setup(m)
    m.solve()
    assert (m.int("Status"), m.int("SolCount")) == (status, 0)
    for name in ("ObjVal", "MIPGap", "BoundVio"):
        assert m.dbl_code(name) == DATA_NOT_AVAILABLE, name
    assert m.element_code("X") == DATA_NOT_AVAILABLE
    assert m.dbl("Runtime") >= 0.0


def test_cutoff_that_the_optimum_meets_keeps_it(make):
    m = production(make())
    m.param("Cutoff", 10.0)
    m.solve()
    assert m.int("Status") == OPTIMAL and m.dbl("ObjVal") == pytest.approx(11.0)


def test_results_need_a_solve_and_go_with_a_change(lib, make):
    m = diet(make())
    assert m.int("Status") == 1 and m.dbl_code("ObjVal") == DATA_NOT_AVAILABLE
    assert m.error() == "Unable to retrieve attribute 'ObjVal'"
    m.solve()
    assert m.dbl("ObjVal") == pytest.approx(2.8)
    m.ok(lib.PMRsetdblattrelement(m.m, b"Obj", 0, 0.25))
    m.ok(lib.PMRupdatemodel(m.m))
    assert m.int("Status") == 1 and m.dbl_code("ObjVal") == DATA_NOT_AVAILABLE
    assert m.dbl_code("MIPGap") == DATA_NOT_AVAILABLE  # an LP has no gap
    m.solve()
    assert m.dbl("ObjVal") == pytest.approx(1.0) and m.dbls("X") == pytest.approx([4.0, 0.0])


def test_pending_changes_are_applied_before_solving(make):
    m = diet(make())
    m.add_constr({0: 1.0}, ">", 2.0)
    m.solve()
    assert m.int("NumConstrs") == 3
    assert m.dbls("X") == pytest.approx([2.0, 1.0])


def test_model_without_variables_is_solved_to_its_constant(make):
    m = make()
    m.set_objective({}, constant=5.0)
    m.solve()
    assert (m.int("Status"), m.int("SolCount")) == (OPTIMAL, 1)
    assert m.dbl("ObjVal") == 5.0


def test_warm_basis_from_vbasis_and_cbasis(lib, make):
    m = production(make())
    m.solve()
    vbasis, cbasis = m.ints("VBasis", 2), m.ints("CBasis", 2)
    m.ok(lib.PMRsetintattrlist(m.m, b"VBasis", 2, (ctypes.c_int * 2)(0, 1), (ctypes.c_int * 2)(*vbasis)))
    m.ok(lib.PMRsetintattrlist(m.m, b"CBasis", 2, (ctypes.c_int * 2)(0, 1), (ctypes.c_int * 2)(*cbasis)))
    m.solve()
    assert m.dbl("IterCount") == 0 and m.dbl("ObjVal") == pytest.approx(11.0)
