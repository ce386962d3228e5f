"""MIP starts are hints: a value that HiGHS cannot take into a partial start
is left to its completion of the start, the rest of the start still leads,
and the solve never fails for it."""
import pytest

from rivovivir import PMR
from solve_helpers import make  # noqa: F401

CB = PMR.Callback


def first_solution_and_answer(m):
    """Solves m; the first solution shown at MIPSOL, the status and ObjVal."""
    seen = []

    def callback(model, where):
        if where == CB.MIPSOL:
            seen.append(model.cbGetSolution(model.getVars()))

    m.optimize(callback)
    return seen[0], m.Status, m.ObjVal


@pytest.mark.parametrize("vtype, value", [
    (PMR.SEMICONT, 0.0),   # 0 is in its domain, outside [lb, ub]
    (PMR.SEMIINT, 0.0),
    (PMR.INTEGER, 0.0),    # outside its bounds: a poor hint, still no failure
    (PMR.CONTINUOUS, 7.0),
])
def test_a_value_outside_the_bounds_leaves_the_rest_of_a_partial_start_in_use(make, vtype, value):
    m = make()
    x = m.addVar(lb=2, ub=4, vtype=vtype, name="x")
    y = m.addVar(ub=10, vtype=PMR.INTEGER, name="y")
    m.addVar(lb=2, ub=4, vtype=PMR.SEMICONT, name="z")  # not in the start
    m.addConstr(x + y >= 3)
    m.setObjective(x + 2 * y, PMR.MINIMIZE)
    m.update()
    x.Start, y.Start = value, 5
    first, status, objective = first_solution_and_answer(m)
    assert first[1] == 5  # HiGHS completed the start around y = 5
    assert (status, objective) == (PMR.OPTIMAL, 3.0)


@pytest.mark.parametrize("vtype", [PMR.SEMICONT, PMR.SEMIINT])
def test_a_re_solve_for_lazy_constraints_starts_from_a_point_with_a_semi_variable_at_0(make, vtype):
    # The first solutions have x = 0 and keep the lazy row; the first answer
    # (b = c = 1) breaks it, and the solve starts again from the best of them,
    # a point of the user's columns only (the maximum adds columns of its own).
    m = make()
    m.Params.LazyConstraints = 1
    x = m.addVar(lb=2, ub=4, vtype=vtype, name="x")
    b, c = m.addVar(vtype=PMR.BINARY, name="b"), m.addVar(vtype=PMR.BINARY, name="c")
    r = m.addVar(ub=1, name="r")
    m.addGenConstrMax(r, [b, c])
    m.setObjective(b + c + r - 0.1 * x, PMR.MAXIMIZE)
    broken = []

    def callback(model, where):
        if where == CB.MIPSOL and sum(model.cbGetSolution([b, c])) > 1.5:
            broken.append(True)
            model.cbLazy(b + c <= 1)

    m.optimize(callback)
    assert broken
    assert (m.Status, m.ObjVal, x.X, b.X + c.X) == (PMR.OPTIMAL, 2.0, 0.0, 1.0)
