"""Models with a quadratic part and integers, solved by cutting planes,
answer true at every scale: OPTIMAL within MIPGap of a bound the optimum
does not beat. Random models are checked against enumeration of their
integer assignments (the continuous rest of each a convex QP solved
exactly), with the objective scaled from 1e-4 to 1e8 and the continuous
columns by 1e-3 and 1e3."""
import itertools

import numpy as np
import pytest

import rivovivir as pm
from convex_qp_reference import box_rows, build_quadratic_model, objective_terms, qp_minimum
from rivovivir import PMR
from solve_helpers import make  # noqa: F401
from test_scip_way import scip_answered, solve_logged

INF = PMR.INFINITY
I, B = PMR.INTEGER, PMR.BINARY


def check_optimum(m, value, precision=1e-6):
    """OPTIMAL within MIPGap of `value` (the sense's best), with a bound that
    `value` does not beat (but by the tolerances HiGHS solves to, relative to
    the objective) and that meets the solution within MIPGap."""
    assert m.Status == PMR.OPTIMAL
    sense = m.ModelSense
    gap = m.Params.MIPGap * abs(value) + precision
    assert -precision <= sense * (m.ObjVal - value) <= gap
    assert sense * (m.ObjBound - value) <= 1e-7 * abs(value) + precision
    assert sense * (m.ObjVal - m.ObjBound) <= gap


def switch_with_integer(m):
    x, z, y = m.addVar(ub=2e5), m.addVar(vtype=B), m.addVar(lb=-5, ub=5, vtype=I)
    m.addConstr(x <= 2e5 * z)
    m.addConstr(x >= 1.1e5 * z)
    m.setObjective((x - 1e5) * (x - 1e5) + (y - 0.4) * (y - 0.4))


def switch_alone(m):
    x, z = m.addVar(ub=2e5), m.addVar(vtype=B)
    m.addConstr(x <= 2e5 * z)
    m.addConstr(x >= 1.1e5 * z)
    m.setObjective((x - 1.5e5) * (x - 1.5e5))


def scaled_squares(factor, a, b):
    def build(m):
        x1, x2 = m.addVar(lb=-3, ub=3, vtype=I), m.addVar(lb=-3, ub=3, vtype=I)
        first = a[0] * x1 + a[1] * x2 + a[2]
        second = b[0] * x1 + b[1] * x2 + b[2]
        m.setObjective(factor * (first * first + second * second))
    return build


def least_squares(a, b):
    def build(m):
        a_, b_ = np.array(a, float), np.array(b, float)
        x = [m.addVar(lb=-6, ub=6, vtype=I) for _ in range(2)] + [m.addVar(lb=-INF) for _ in range(2)]
        residuals = [pm.LinExpr(list(row), x) - side for row, side in zip(a_, b_)]
        m.setObjective(pm.quicksum(r * r for r in residuals))
    return build


def ball_with_switches(m):
    x0, x1, z0, z1 = m.addVar(), m.addVar(), m.addVar(vtype=B), m.addVar(vtype=B)
    m.addConstr(x0 <= 7744 * z0)
    m.addConstr(x1 <= 8229 * z1)
    m.addConstr(z0 + z1 <= 1)
    m.addQConstr(1.7 * x0 * x0 + 1.7 * x1 * x1 <= 1e8)
    m.setObjective(-1.9 * x0 - 2.1 * x1 + 6544 * z0 + 8661 * z1)


# The optima of the least squares are known to the cent; an optimum of 0
# from terms of 9e10 to what those terms can tell apart.
@pytest.mark.parametrize("build, value, precision", [
    (switch_with_integer, 1e8 + 0.16, 1e-6),
    (switch_alone, 0.0, 1e-10 * 9e10),
    (scaled_squares(1e8, (1.08, 1.083, 2.02), (0.21, 0.21, 0.34)), 2516900, 1e-6),
    (scaled_squares(1e6, (1.39, 1.387, -1.41), (0.33, 0.329, -0.39)), 3560, 1e-6),
    (least_squares([[-1000, 1000, 2000, 3000], [-1000, 1000, -2000, -2000], [3000, -3000, 3000, 2000]],
                   [-10630, -12630, 2370]), 138764512.12, 0.01),
    (least_squares([[3000, 2000, -3000, -3000], [-1000, 3000, 0, -3000], [3000, -1000, -3000, 1000],
                    [0, 0, 1000, -3000]], [-10630, -3630, -12630, 20370]), 153863.10, 0.01),
    # x0 = 7669.65 on the ball, switched on.
    (ball_with_switches, -1.9 * 1e4 / np.sqrt(1.7) + 6544, 1e-6),
])
def test_models_with_large_numbers(make, build, value, precision):
    m = make()
    build(m)
    m.optimize()
    check_optimum(m, value, precision)
    if build is ball_with_switches:
        assert m.getQConstrs()[0].QCSlack >= -1e-6


def random_model(seed, scale, column_scale):
    """Two to four integers in small ranges, up to two continuous columns
    (boxed, or free with curvature of their own) in units of `column_scale`,
    a least-squares objective times `scale` plus a linear part, and rows."""
    rng = np.random.default_rng(seed)
    integers, rest = int(rng.integers(2, 5)), int(rng.integers(0, 3))
    n = integers + rest
    lower = np.r_[rng.integers(-2, 1, integers), np.where(rng.random(rest) < 0.3, -np.inf, -5.0)].astype(float)
    upper = np.r_[lower[:integers] + rng.integers(1, 3, integers), np.where(rng.random(rest) < 0.3, np.inf, 5.0)]
    a = rng.integers(-3, 4, (int(rng.integers(1, n + 2)), n)).astype(float)
    b = rng.normal(0, 3, len(a)) * np.abs(a).max()
    q = a.T @ a
    free = ~np.isfinite(lower) | ~np.isfinite(upper)
    q[free, free] += np.abs(a).max() ** 2
    c = -2 * a.T @ b + rng.normal(0, 1, n)
    constant = b @ b
    rows = rng.integers(-2, 3, (int(rng.integers(0, 3)), n)).astype(float)
    sides = rng.integers(0, 6, len(rows)).astype(float)
    # Continuous columns in other units: x = column_scale * x'.
    units = np.r_[np.ones(integers), np.full(rest, column_scale)]
    return (integers, lower * units, upper * units, scale * q / np.outer(units, units), scale * c / units,
            scale * constant, rows / units, sides)


def enumerated_optimum(integers, lower, upper, q, c, constant, rows, sides):
    best = None
    ranges = [range(int(lower[j]), int(upper[j]) + 1) for j in range(integers)]
    for z in itertools.product(*ranges):
        z = np.array(z, float)
        # The continuous rest: 1/2 x'(2 Q_cc)x + (c_c + 2 Q_ci z)'x + the rest.
        g = c[integers:] + 2 * q[integers:, :integers] @ z
        fixed = constant + z @ q[:integers, :integers] @ z + c[:integers] @ z
        box, box_sides = box_rows(lower[integers:], upper[integers:])
        a = np.vstack([rows[:, integers:], box])
        value = qp_minimum(2 * q[integers:, integers:], g, fixed, a, np.r_[sides - rows[:, :integers] @ z, box_sides])
        if value is not None and (best is None or value < best):
            best = value
    return best


@pytest.mark.parametrize("scale, column_scale", [
    (1e-4, 1), (1e-3, 1), (1, 1), (1e3, 1), (1e6, 1), (1e7, 1), (1e8, 1), (1, 1e-3), (1, 1e3), (1e3, 1e3),
    (1e-4, 1e3),
])
def test_random_models_with_integers_against_enumeration(make, scale, column_scale):
    for seed in range(12):
        integers, lower, upper, q, c, constant, rows, sides = model = random_model(seed, scale, column_scale)
        value = enumerated_optimum(*model)
        m = make()
        types = [I] * integers + [PMR.CONTINUOUS] * (len(lower) - integers)
        x = build_quadratic_model(m, types, lower, upper, q, c, constant, rows, sides)
        m.optimize()
        check_optimum(m, value, 1e-10 * objective_terms(q, c, constant, np.array([v.X for v in x])) + 1e-9)


def best_selection(v, f, u, r):
    """max v'x - f'z over binaries z, 0 <= x <= u z, |x| <= r: for each z the
    quantities are min(u z, lam v) with lam found by bisection."""
    best = -np.inf
    for z in itertools.product((0, 1), repeat=len(v)):
        cap = u * np.array(z)
        low, high = 0.0, 1e12
        if np.linalg.norm(cap) > r:
            for _ in range(200):
                low, high = ((low + high) / 2, high) if np.linalg.norm(np.minimum(cap, (low + high) / 2 * v)) <= r \
                    else (low, (low + high) / 2)
        x = cap if np.linalg.norm(cap) <= r else np.minimum(cap, low * v)
        best = max(best, v @ x - f @ np.array(z))
    return best


@pytest.mark.parametrize("scale", [1, 1e2, 1e4, 1e6])
@pytest.mark.parametrize("cone", [False, True])
def test_selections_within_a_ball_or_a_cone(make, tmp_path, scale, cone):
    # Quantities of items, each bought with a fixed cost or not, together
    # within a ball: as a sum of squares, or as a cone of a variable radius.
    for seed in range(3):
        rng = np.random.default_rng(seed)
        n = 6
        v, f, u = rng.uniform(1, 10, n), rng.uniform(1, 10, n) * scale, rng.uniform(1, 3, n) * scale
        r = 0.5 * np.sqrt(u @ u)
        m = make()
        z, x = m.addMVar(n, vtype=B), m.addMVar(n)
        m.addConstr(x <= u * z)
        if cone:
            radius = m.addVar(ub=r)
            m.addConstr(x @ x <= radius * radius)
        else:
            m.addConstr(x @ x <= r * r)
        m.setObjective(v @ x - f @ z, PMR.MAXIMIZE)
        lines = solve_logged(m, tmp_path)
        value = best_selection(v, f, u, r)
        # The ball holds to 1e-6 (1e-12 of its size where that is more; 1e-6
        # of it where the loop stalls and SCIP answers), and the optimum with
        # it to about 1e-7.
        check_optimum(m, value, 1e-7 * abs(value) + 1e-6)
        share = 1e-6 if scip_answered(lines) else 1e-12
        assert m.getQConstrs()[0].QCSlack >= -max(1e-6, share * r * r)
