"""Constraints without terms: added over an empty expression, or left so when
every variable they held was removed, in a model with no columns or beside
columns they do not use. Each reads 0 against its sides, and the solve says
whether that holds, within FeasibilityTol, as it would for any other row."""
import pytest

import rivovivir as pm
from solve_helpers import make  # noqa: F401

PMR = pm.PMR


# (adds the constraint over a linear or quadratic expression e, holds?, its slack)
ROWS = {
    "0 >= 1": (lambda m, e: m.addLConstr(e, ">=", 1), False, 1.0),
    "0 <= 3": (lambda m, e: m.addLConstr(e, "<=", 3), True, 3.0),
    "0 == 0": (lambda m, e: m.addLConstr(e, "==", 0), True, 0.0),
    "0 == 2": (lambda m, e: m.addLConstr(e, "==", 2), False, 2.0),
    "1 <= 0 <= 2": (lambda m, e: m.addRange(e, 1, 2), False, None),
    "-1 <= 0 <= 2": (lambda m, e: m.addRange(e, -1, 2), True, None),
    "quadratic 0 <= 3": (lambda m, q: m.addQConstr(q, "<=", 3), True, 3.0),
    "quadratic 0 <= -1": (lambda m, q: m.addQConstr(q, "<=", -1), False, -1.0),
    "quadratic 0 >= 1": (lambda m, q: m.addQConstr(q, ">=", 1), False, 1.0),
    "quadratic 0 == 0": (lambda m, q: m.addQConstr(q, "==", 0), True, 0.0),
}


def quadratic(row):
    return row.startswith("quadratic")


def build(m, row, way):
    """The model with the constraint and the objective's constant 7; returns
    the constraint and the objective value expected when it holds. Ways:
    'empty' (a model without variables), 'removed' (its variable x removed,
    the objective's 2x + x^2 with it) and 'beside' (an integer y in [0, 3] in
    no constraint, max y + 7)."""
    add = ROWS[row][0]
    empty = pm.QuadExpr() if quadratic(row) else pm.LinExpr()
    if way == "removed":
        x = m.addVar(lb=-5, ub=5, name="x")
        constr = add(m, x * x + x if quadratic(row) else 2 * x)
        m.setObjective(x * x + 2 * x + 7)
        m.update()
        m.remove(x)
        return constr, 7.0
    constr = add(m, empty)
    if way == "beside":
        y = m.addVar(ub=3, vtype=PMR.INTEGER, name="y")
        m.setObjective(y + 7, PMR.MAXIMIZE)
        return constr, 10.0
    m.setObjective(pm.LinExpr(7.0))
    return constr, 7.0


@pytest.mark.parametrize("way", ["empty", "removed", "beside"])
@pytest.mark.parametrize("row", list(ROWS))
def test_a_constraint_without_terms_holds_as_its_sides_say(make, row, way):
    m = make()
    constr, objective = build(m, row, way)
    m.optimize()
    holds, slack = ROWS[row][1:]
    if not holds:
        assert m.Status == PMR.INFEASIBLE
        assert m.SolCount == 0
        return
    assert m.Status == PMR.OPTIMAL
    assert m.ObjVal == pytest.approx(objective)
    assert (m.ConstrVio, m.MaxVio) == (0.0, 0.0)
    if slack is not None:
        assert constr.getAttr("QCSlack" if quadratic(row) else "Slack") == pytest.approx(slack)


def quadratic_constraint(m):
    x = m.addVar(ub=3, name="x")
    m.addConstr(x * x <= 9)


def cone(m):
    y, z = m.addVar(ub=2, name="y"), m.addVar(name="z")
    m.addConstr(y * y <= z * z)


@pytest.mark.parametrize("tol, rhs, holds", [
    (1e-6, 1e-7, True),
    (1e-6, 1e-5, False),
    (1e-4, 1e-5, True),
])
@pytest.mark.parametrize("kind", ["linear", "quadratic"])
@pytest.mark.parametrize("beside", [None, quadratic_constraint, cone])
def test_a_constant_violation_within_the_feasibility_tolerance_holds(make, kind, tol, rhs, holds, beside):
    # Quadratic constraints and cones are solved at a finer tolerance than
    # the model's; constant constraints are judged at FeasibilityTol all the same.
    m = make()
    m.Params.FeasibilityTol = tol
    if kind == "linear":
        m.addLConstr(pm.LinExpr(), ">=", rhs)
    else:
        m.addQConstr(pm.QuadExpr(), ">=", rhs)
    m.addLConstr(pm.LinExpr(), "<=", 3)
    if beside:
        beside(m)
    m.optimize()
    assert m.Status == (PMR.OPTIMAL if holds else PMR.INFEASIBLE)


@pytest.mark.parametrize("sense, rhs", [(">", 1e-7), ("<", -1e-7), ("=", 1e-7)])
def test_a_constant_constraint_within_the_tolerance_is_in_no_iis(make, sense, rhs):
    m = make()
    m.addLConstr(pm.LinExpr(), sense, rhs, name="constant")
    quadratic_constraint(m)
    with pytest.raises(pm.PelmoraError) as failure:
        m.computeIIS()
    assert (failure.value.errno, str(failure.value)) == (
        PMR.ERROR_IIS_NOT_INFEASIBLE, "Cannot compute an IIS on a feasible model")


@pytest.mark.parametrize("way", ["empty", "removed"])
def test_the_violated_constraint_is_the_farkas_proof(make, way):
    m = make()
    m.Params.InfUnbdInfo = 1
    if way == "removed":
        x = m.addVar(name="x")
        m.addConstr(x <= 3)
        m.addConstr(x >= 1)
        m.addConstr(x <= -2)  # violated by 2: the stronger proof
        m.update()
        m.remove(x)
    else:
        m.addLConstr(pm.LinExpr(), "<=", 3)
        m.addLConstr(pm.LinExpr(), ">=", 1)
        m.addLConstr(pm.LinExpr(), "<=", -2)
    m.optimize()
    assert m.Status == PMR.INFEASIBLE
    assert m.getAttr("FarkasDual", m.getConstrs()) == [0.0, 0.0, 1.0]
    assert m.FarkasProof == pytest.approx(2.0)


def test_the_iis_is_the_violated_constraint(make):
    m = make()
    x = m.addVar(name="x")
    m.addConstr(x <= 3, name="holds")
    m.addConstr(x >= 1, name="violated")
    q = m.addQConstr(x * x <= -1, name="quadratic")
    m.update()
    m.remove(x)
    m.remove(q)
    m.computeIIS()
    assert m.getAttr("IISConstr", m.getConstrs()) == [0, 1]
    assert m.IISMinimal == 1

    m = make()
    x = m.addVar(name="x")
    m.addConstr(x <= 3, name="holds")
    m.addQConstr(x * x + x <= -1, name="violated")
    m.update()
    m.remove(x)
    m.computeIIS()
    assert m.getAttr("IISConstr", m.getConstrs()) == [0]
    assert m.getAttr("IISQConstr", m.getQConstrs()) == [1]


def test_feasrelax_pays_for_the_violation_of_a_constant_constraint(make):
    m = make()
    x = m.addVar(name="x")
    m.addConstr(x >= 1.5, name="c")
    m.update()
    m.remove(x)
    m.feasRelaxS(0, False, False, True)
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    assert m.ObjVal == pytest.approx(1.5)


def test_a_quadratic_constraint_keeps_its_linear_part(make):
    # x^2 + y <= 3 with x removed is y <= 3.
    m = make()
    x, y = m.addVar(name="x"), m.addVar(ub=5, name="y")
    q = m.addQConstr(x * x + y <= 3)
    m.setObjective(y, PMR.MAXIMIZE)
    m.update()
    m.remove(x)
    m.optimize()
    assert (m.Status, y.X, q.QCSlack) == (PMR.OPTIMAL, pytest.approx(3.0), pytest.approx(0.0, abs=1e-6))
