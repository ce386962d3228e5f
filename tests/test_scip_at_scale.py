"""Random models with integers and quadratic parts, at scales from 1e-4 to
1e7, against enumeration of their integer assignments: MIQPs (the
continuous rest of each assignment a convex QP solved exactly) in units
that send them to SCIP first or to the cutting-plane loop, and MIQCPs whose
continuous rest has a closed form. Whichever way answers, the answer is
OPTIMAL within MIPGap of a bound the optimum does not beat."""
import itertools

import numpy as np
import pytest

import rivovivir as pm
from convex_qp_reference import build_quadratic_model, objective_terms
from rivovivir import PMR
from solve_helpers import make  # noqa: F401
from test_cutting_planes_at_scale import check_optimum, enumerated_optimum, random_model

I = PMR.INTEGER


def boxed(model, column_scale):
    """The random model with every continuous column boxed: a free one (in
    units of `column_scale`) at 100 units, beyond its optimum."""
    integers, lower, upper, q, c, constant, rows, sides = model
    lower = np.where(np.isfinite(lower), lower, -100 * column_scale)
    upper = np.where(np.isfinite(upper), upper, 100 * column_scale)
    return integers, lower, upper, q, c, constant, rows, sides


# Continuous columns of 1e6 beside a quadratic objective are a model in
# large units (SCIP first); the others the loop's first.
@pytest.mark.parametrize("scale, column_scale", [(1e-4, 1e6), (1, 1e6), (1e7, 1e6), (1e-4, 1), (1e7, 1)])
def test_random_miqps_against_enumeration(make, scale, column_scale):
    for seed in range(6):
        model = boxed(random_model(seed, scale, column_scale), column_scale)
        integers, lower, upper, q, c, constant, rows, sides = model
        value = enumerated_optimum(*model)
        m = make()
        x = build_quadratic_model(m, [I] * integers + [PMR.CONTINUOUS] * (len(lower) - integers), lower, upper, q, c,
                                  constant, rows, sides)
        m.optimize()
        check_optimum(m, value, 1e-9 * objective_terms(q, c, constant, np.array([v.X for v in x])) + 1e-9)


def random_miqcp(seed, scale, unit):
    """min scale (z'Pz + p'z + c'y) over integers z in [-2, 2] and y (in
    columns of `unit`: y = unit * y') within a ball around A z + b:
    |y - A z - b|^2 <= R^2. For each z the best y is A z + b - R c / |c|."""
    rng = np.random.default_rng(seed)
    k = int(rng.integers(2, 4))
    g = rng.normal(0, 1, (k, k))
    p_matrix, p = g @ g.T + 0.1 * np.eye(k), rng.normal(0, 2, k)
    a, b, c = rng.integers(-3, 4, (2, k)).astype(float), rng.normal(0, 3, 2), rng.normal(0, 1, 2)
    radius = float(rng.uniform(1, 4))
    best = min(scale * (z @ p_matrix @ z + p @ z + c @ (a @ z + b) - radius * np.linalg.norm(c))
               for z in map(np.array, itertools.product(range(-2, 3), repeat=k)))
    return k, p_matrix, p, a, b, c, radius, best


@pytest.mark.parametrize("scale, unit", [(1e-4, 1.0), (1.0, 1.0), (1e7, 1.0), (1.0, 1e-4), (1.0, 1e4)])
def test_random_miqcps_against_enumeration(make, scale, unit):
    for seed in range(6):
        k, p_matrix, p, a, b, c, radius, value = random_miqcp(seed, scale, unit)
        m = make()
        z = m.addMVar(k, lb=-2, ub=2, vtype=I)
        # y = unit * y', boxed well beyond the ball (SCIP's bound stays
        # infinite on columns without bounds in a quadratic constraint).
        reach = (np.abs(b).max() + 6 * np.abs(a).max() + radius + 10) / unit
        y = m.addMVar(2, lb=-reach, ub=reach)
        centre = a @ z + b
        m.addConstr((unit * y - centre) @ (unit * y - centre) <= radius * radius)
        m.setObjective(scale * (z @ p_matrix @ z + p @ z + unit * (c @ y)))
        m.optimize()
        # The ball holds to FeasibilityTol, which moves the optimum by about
        # |c| times it.
        check_optimum(m, value, 1e-6 * scale * np.abs(c).sum() + 1e-9 * abs(value))
        gap = unit * y.X - (a @ z.X + b)
        assert gap @ gap <= radius * radius * (1 + 1e-6) + 1e-6
