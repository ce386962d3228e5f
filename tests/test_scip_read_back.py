"""SCIP's points read back hold the model as written: SCIP holds rows and
quadratic constraints to 1e-6 of their size in its units, which at outputs
of 1e6 to 1e7 (squares of 1e12 to 1e14) leaves x^2 <= s z broken by 1e4
to 1e5 and a demand row of 1e7 by 0.02 to 0.7, the objective 1e-8 below
the optimum. The answer is brought onto the constraints (s raised to
x^2 / z, or the nearest point that keeps the model) and is OPTIMAL at the
optimum; one that cannot be is still SCIP's best, not optimal."""
import numpy as np
import pytest

from rivovivir import PMR
from solve_helpers import make  # noqa: F401 (fixture)
from test_cutting_planes_cones import perspective_case
from test_cutting_planes_handover import perspective_units
from test_scip_way import scip_answered, solve_logged

# What a sum of terms of a size can be known to in double, beside it.
ROUNDING = 1e-14
# A quadratic constraint holds to this share of its size where that is
# more than FeasibilityTol.
QUADRATIC_SHARE = 1e-12


def breaches(m):
    """The rows and quadratic constraints that the answer breaks as written:
    beyond FeasibilityTol and the rounding of the row's terms, or beyond
    the larger of FeasibilityTol and 1e-12 of the quadratic constraint's
    size (the larger of its sides)."""
    tol, broken = m.Params.FeasibilityTol, []
    for c in m.getConstrs():
        row = m.getRow(c)
        terms = [row.getCoeff(k) * row.getVar(k).X for k in range(row.size())]
        size = sum(abs(t) for t in terms) + abs(c.RHS)
        if abs(c.Slack) > 0 and (c.Sense == "=" or (c.Sense == "<") == (c.Slack < 0)):
            if abs(c.Slack) > tol + ROUNDING * size:
                broken.append((c.ConstrName, c.Slack))
    for q in m.getQConstrs():
        e = m.getQCRow(q)
        terms = [e.getCoeff(k) * e.getVar1(k).X * e.getVar2(k).X for k in range(e.size())]
        linear = e.getLinExpr()
        terms += [linear.getCoeff(k) * linear.getVar(k).X for k in range(linear.size())]
        size = max(sum(t for t in terms if t > 0), -sum(t for t in terms if t < 0), abs(q.QCRHS))
        if sum(terms) - q.QCRHS > max(tol, QUADRATIC_SHARE * size):
            broken.append((q.QCName, sum(terms) - q.QCRHS))
    return broken


def perturbed_units(scale, seed):
    return lambda m: perspective_units(m, 4, scale, seed=seed)


def perspective_unit(seed):
    def build(m):
        model, optimum = perspective_case(seed, 1e4)
        model(m)
        return optimum
    return build


# SCIP answered each of these with a point beyond x^2 <= s z (and the
# demand row) that valued the objective 5e-9 to 2.4e-7 below the optimum.
# (The perspective units are those the loop hands over.)
@pytest.mark.parametrize("build", [
    pytest.param(perturbed_units(100.0, 1), id="units-1e6-1"),
    pytest.param(perturbed_units(100.0, 2), id="units-1e6-2"),
    pytest.param(perturbed_units(300.0, 2), id="units-3e6-2"),
    pytest.param(perturbed_units(1000.0, 3), id="units-1e7-3"),
    pytest.param(perturbed_units(3000.0, 3), id="units-3e7-3"),
    pytest.param(perspective_unit(3), id="perspective-1e4-3"),
    pytest.param(perspective_unit(12), id="perspective-1e4-12"),
])
def test_scip_answers_hold_the_model_as_written_at_the_optimum(make, build, tmp_path):
    m = make()
    optimum = build(m)
    lines = solve_logged(m, tmp_path)
    assert scip_answered(lines)
    assert m.Status == PMR.OPTIMAL
    assert breaches(m) == []
    assert -1e-10 * abs(optimum) <= m.ObjVal - optimum <= m.Params.MIPGap * abs(optimum)
    assert m.ObjBound <= optimum + 1e-9 * abs(optimum)


# The same units beside a general constraint, which the nearest point that
# keeps the model cannot be found with: SCIP's point raised onto x^2 <= s z
# by s still leaves its demand row 0.02 short of 9.6e6. It is dropped, not
# answered: the answer is SCIP's point at the optimum that keeps the model.
def test_an_answer_that_cannot_be_mended_is_dropped(make, tmp_path):
    m = make()
    optimum = perspective_units(m, 4, 100.0, seed=1)
    m.update()
    columns = m.getVars()
    larger = m.addVar(ub=1e9)
    m.addGenConstrMax(larger, columns[4:6])
    lines = solve_logged(m, tmp_path)
    assert scip_answered(lines)
    assert m.Status == PMR.OPTIMAL
    assert breaches(m) == []
    assert 0.0 <= m.ObjVal - optimum <= m.Params.MIPGap * abs(optimum)
    assert np.isclose(larger.X, max(columns[4].X, columns[5].X))
