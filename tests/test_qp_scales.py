"""A continuous convex QP ends OPTIMAL at its optimum in any units: Q's
entries from 1e-14 to 1e8, in one model too. HiGHS drops Hessian entries at
or below 1e-9 (and then solved what was left, often a plain LP, which was
reported OPTIMAL), keeps absolute tolerances and scales no column of a QP:
the library hands it the QP with columns and objective scaled by powers of
2 and proves every optimum on the QP in its own units. Each answer here is
checked against the optimality conditions with the reported Pi and RC
(qp_conditions.py), and least squares against numpy."""
import numpy as np
import pytest

from qp_conditions import INF, assert_optimal, build, conditions, equality_least_squares, objective, qp, scaled, solved
from rivovivir import PMR
from solve_helpers import make, solved_with_log  # noqa: F401

SCALES = [1e-14, 1e-10, 1e-6, 1.0, 1e4, 1e8]


# min s (x0^2 + 2 x1^2 + 3 x2^2) over x0 + x1 + x2 = 1: x = (6, 3, 2) / 11,
# the value 6s/11 and the row's dual 12s/11. HiGHS dropped the whole of Q
# and answered (1, 0, 0).
@pytest.mark.parametrize("s", [1e-10, 1e-14, 1e8])
def test_a_sum_of_squares_at_any_scale(make, s):
    model = qp(np.diag([s, 2 * s, 3 * s]), [0, 0, 0], [[1, 1, 1]], "=", [1])
    m = solved(make, model)
    assert_optimal(m, model)
    assert m.ObjVal == pytest.approx(6 * s / 11, rel=1e-12)
    assert m.getAttr("X", m.getVars()) == pytest.approx(np.array([6, 3, 2]) / 11, rel=1e-6)
    assert m.getConstrs()[0].Pi == pytest.approx(12 * s / 11, rel=1e-6)


# Curvature far below HiGHS's reach, with a cost or a constant far above it:
# HiGHS answered 100 at x = 0 (the LP without Q) and 340000 at (1e8, 0).
@pytest.mark.parametrize("model, value, point", [
    pytest.param(qp(np.diag([1e-10, 1e-10]), [1e-6, 0], [[1, 1]], "=", [1e6]), 50.49875, [497500, 502500],
                 id="cost"),
    pytest.param(qp(np.diag([1e-10, 1e-10]), [-1e-2, -6e-3], [[1, 1]], "<", [1e8], constant=340000), 0.0,
                 [5e7, 3e7], id="centre"),
])
def test_small_curvature_beside_large_terms(make, model, value, point):
    m = solved(make, model)
    assert_optimal(m, model)
    assert m.ObjVal == pytest.approx(value, rel=1e-9, abs=1e-9 * 340000)
    assert m.getAttr("X", m.getVars()) == pytest.approx(point, rel=1e-6)


def covariance(rng, n):
    factors = rng.normal(size=(n // 2, n))
    return factors.T @ factors / n + np.diag(rng.uniform(0.01, 0.1, n))


# A minimum-variance portfolio with its covariance per dollar squared: HiGHS
# called optimal portfolios of 2.9 (x1e-6) and 6.9 (x1e-10) times the variance.
@pytest.mark.parametrize("s", [1e-6, 1e-10, 1e-14])
def test_a_portfolio_in_other_units_is_the_same_portfolio(make, s):
    sigma = covariance(np.random.default_rng(4), 20)
    unscaled = qp(sigma, np.zeros(20), [np.ones(20)], "=", [1], ub=np.ones(20))
    reference = solved(make, unscaled)
    assert_optimal(reference, unscaled)
    m = solved(make, scaled(unscaled, s))
    assert_optimal(m, scaled(unscaled, s))
    assert m.ObjVal == pytest.approx(s * reference.ObjVal, rel=1e-9)
    assert m.getAttr("X", m.getVars()) == pytest.approx(reference.getAttr("X", reference.getVars()), abs=1e-6)


def polynomial_fit(rng, degree, points, residual_columns):
    """A polynomial of `degree` fitted to `points` values on [0, 1] that
    passes through two of them; as |V p - y|^2 over the coefficients p, or
    as |r|^2 with V p - r = y and r free. (f, g, a, b) give it as
    |f x - g|^2 over a x = b."""
    t = np.linspace(0, 1, points)
    v = np.vander(t, degree + 1, increasing=True)
    y = np.cos(3 * t) + 0.05 * rng.normal(size=points)
    through = [points // 3, 2 * points // 3]
    n = degree + 1
    free = np.full(n, -INF)
    if not residual_columns:
        model = qp(v.T @ v, -2 * v.T @ y, v[through], "==", y[through], lb=free, constant=y @ y)
        return model, (v, y, v[through], y[through])
    q = np.zeros((n + points, n + points))
    q[n:, n:] = np.eye(points)
    a = np.vstack([np.hstack([v, -np.eye(points)]), np.hstack([v[through], np.zeros((2, points))])])
    model = qp(q, np.zeros(n + points), a, "=" * (points + 2), np.concatenate([y, y[through]]),
               lb=np.full(n + points, -INF))
    return model, (v, y, v[through], y[through])


def low_rank(rng, s):
    """s |F x - g|^2 over a few equality rows, F with fewer rows than x has
    entries: Q is singular and x free."""
    n = int(rng.integers(5, 40))
    rank = int(rng.integers(1, n))
    rows = int(rng.integers(0, max(1, n - rank)))
    f, g = rng.normal(size=(rank, n)), rng.normal(size=rank) * rng.choice([1, 10, 100])
    a, b = rng.normal(size=(rows, n)), rng.normal(size=rows) * 10
    model = qp(s * f.T @ f, -2 * s * f.T @ g, a, "=" * rows, b, lb=np.full(n, -INF), constant=s * g @ g)
    return model, (np.sqrt(s) * f, np.sqrt(s) * g, a, b)


# Well-posed least squares with equality rows and free columns: HiGHS's QP
# solver and the second way proved none of these optimal (SUBOPTIMAL up to
# 6 % above the optimum, or UNBOUNDED).
@pytest.mark.parametrize("seed, build_model", [
    pytest.param(3, lambda rng: polynomial_fit(rng, 8, 40, True), id="fit-residual-columns"),
    pytest.param(3, lambda rng: polynomial_fit(rng, 7, 30, True), id="fit-degree-7"),
    pytest.param(3, lambda rng: polynomial_fit(rng, 8, 40, False), id="fit-coefficients"),
    pytest.param(13, lambda rng: low_rank(rng, 1e-6), id="low-rank"),
    pytest.param(45, lambda rng: low_rank(rng, 1e-6), id="low-rank-with-rows"),
    pytest.param(292, lambda rng: low_rank(rng, 1e-6), id="low-rank-without-rows"),
])
def test_least_squares_with_equality_rows_end_optimal(make, seed, build_model):
    model, data = build_model(np.random.default_rng(seed))
    m = solved(make, model)
    assert_optimal(m, model, stationarity=1e-6, complementarity=1e-6)
    assert m.ObjVal == pytest.approx(equality_least_squares(*data), rel=1e-7, abs=1e-12 * model["constant"])


def portfolio(rng):
    """Least variance of n assets with a budget, a least return and a cap per asset."""
    n = int(rng.integers(5, 16))
    mu = rng.uniform(0.01, 0.1, n)
    return qp(covariance(rng, n), np.zeros(n), [np.ones(n), mu], "=>", [1, np.median(mu)],
              ub=np.full(n, rng.choice([0.3, 1.0])))


def least_squares(rng):
    """|M x - y|^2 over free x with equality rows, as x'M'Mx - 2y'Mx + y'y
    or with a free column per residual."""
    n = int(rng.integers(3, 10))
    rows, equalities = int(rng.integers(n + 2, 3 * n)), int(rng.integers(1, n // 2 + 2))
    f, y = rng.normal(size=(rows, n)), rng.normal(size=rows)
    a, b = rng.normal(size=(equalities, n)), rng.normal(size=equalities)
    if rng.integers(0, 2):
        return qp(f.T @ f, -2 * f.T @ y, a, "=" * equalities, b, lb=np.full(n, -INF), constant=y @ y)
    q = np.zeros((n + rows, n + rows))
    q[n:, n:] = np.eye(rows)
    return qp(q, np.zeros(n + rows), np.block([[f, -np.eye(rows)], [a, np.zeros((equalities, rows))]]),
              "=" * (rows + equalities), np.concatenate([y, b]), lb=np.full(n + rows, -INF))


def boxes(rng):
    """A PSD Q (low-rank or not) over boxes and <= rows that a point inside keeps."""
    n = int(rng.integers(3, 12))
    factors = rng.normal(size=(int(rng.integers(1, n + 1)), n))
    lower = rng.uniform(-3, 0, n)
    upper = lower + rng.uniform(0.5, 4, n)
    rows = int(rng.integers(0, n))
    a = rng.normal(size=(rows, n))
    b = a @ rng.uniform(lower, upper) + rng.uniform(0, 1, rows)
    return qp(factors.T @ factors, 3 * rng.normal(size=n), a, "<" * rows, b, lb=lower, ub=upper)


def free_low_rank(rng):
    """A low-rank Q over free columns and equality rows, with c in the range
    of Q and the rows (so that an optimum exists)."""
    n = int(rng.integers(4, 12))
    rank = int(rng.integers(1, n))
    rows = int(rng.integers(0, n - rank + 1))
    factors, a = rng.normal(size=(rank, n)), rng.normal(size=(rows, n))
    c = factors.T @ rng.normal(size=rank) + a.T @ rng.normal(size=rows)
    return qp(factors.T @ factors, c, a, "=" * rows, rng.normal(size=rows), lb=np.full(n, -INF))


# Random convex QPs, each with its objective times 1e-14 to 1e8: every answer
# keeps the optimality conditions, and has the value of the unscaled one
# times the factor.
@pytest.mark.parametrize("family", [portfolio, least_squares, boxes, free_low_rank])
def test_random_convex_qps_at_every_scale(make, family):
    rng = np.random.default_rng(17)
    for k in range(6):
        model = family(rng)
        values = []
        for s in SCALES:
            m = solved(make, scaled(model, s))
            assert_optimal(m, scaled(model, s), stationarity=1e-6, complementarity=1e-6)
            values.append(m.ObjVal / s)
        terms = np.abs(model["q"]).sum() + np.abs(model["c"]).sum() + abs(model["constant"])
        assert values == pytest.approx([values[3]] * len(SCALES), rel=1e-6, abs=1e-9 * terms), (k, values)


def blocks(first, second):
    """The two models side by side in one, their objectives added."""
    n1, n2 = len(first["c"]), len(second["c"])
    q = np.zeros((n1 + n2, n1 + n2))
    q[:n1, :n1], q[n1:, n1:] = first["q"], second["q"]
    a = np.block([[first["a"], np.zeros((len(first["b"]), n2))], [np.zeros((len(second["b"]), n1)), second["a"]]])
    return qp(q, np.concatenate([first["c"], second["c"]]), a, np.concatenate([first["senses"], second["senses"]]),
              np.concatenate([first["b"], second["b"]]), np.concatenate([first["lb"], second["lb"]]),
              np.concatenate([first["ub"], second["ub"]]), first["constant"] + second["constant"])


# Q's entries 1e-14 and 1e8 in one model: two portfolios side by side, one
# with its covariance per dollar squared and one per million dollars
# squared. The second is the portfolio it is alone; the first, 1e-22 of the
# objective, is one of those whose value lies within OptimalityTol of it.
def test_two_portfolios_of_other_units_in_one_model(make):
    rng = np.random.default_rng(8)
    small, large = portfolio(rng), portfolio(rng)
    alone = [solved(make, model) for model in (small, large)]
    both = blocks(scaled(small, 1e-14), scaled(large, 1e8))
    m = solved(make, both)
    assert_optimal(m, both)
    assert m.ObjVal == pytest.approx(1e-14 * alone[0].ObjVal + 1e8 * alone[1].ObjVal, rel=1e-9)
    x = np.array(m.getAttr("X", m.getVars()))
    assert x[len(small["c"]):] == pytest.approx(alone[1].getAttr("X", alone[1].getVars()), abs=1e-6)


# Outputs in watts and in gigawatts, one row joining them: Q's entries 1e-14
# per watt squared and 1e4 per gigawatt squared, the row's 1 and 1e9. In
# gigawatts alike the optimum is x = 1.25025e9 W, y = 1.74975 GW.
def test_columns_in_other_units_in_one_model(make):
    model = qp(np.diag([1e-14, 1e4]), [1e-5, 10], [[1, 1e9]], ">", [3e9], ub=[2e9, 5])
    m = solved(make, model)
    assert_optimal(m, model)
    assert m.ObjVal == pytest.approx(58767.49875, rel=1e-12)
    assert m.getAttr("X", m.getVars()) == pytest.approx([1.25025e9, 1.74975], rel=1e-9)


# A quadratic objective at 1e-14 as the last level of two: its level goes to
# HiGHS scaled as a QP alone does (HiGHS answered (1, 0, 0, 0) there too).
def test_a_quadratic_level_after_a_linear_one(make):
    m = make()
    x = m.addMVar(4)
    m.addConstr(x.sum() == 1)
    m.setObjective(x @ np.diag([1e-14, 2e-14, 3e-14, 1e-14]) @ x)
    m.setObjectiveN(x[3], 1, priority=2, abstol=0, reltol=0)
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    assert m.ObjVal == pytest.approx(6e-14 / 11, rel=1e-12)
    assert x.X == pytest.approx(np.array([6, 3, 2, 0]) / 11, abs=1e-7)


def box_qp(rng, curvature, row_size, n=200, rows=5):
    """min sum d_j x_j^2 - d_j x_j over 0 <= x <= 0.1 and a few dense rows
    x <= side, d near `curvature` (within a factor of 30) and the rows'
    entries near `row_size` (within a factor of 100), the sides binding."""
    d = curvature * np.exp(rng.uniform(-1.7, 1.7, n))
    a = row_size * np.exp(rng.uniform(-2.3, 2.3, (rows, n)))
    return qp(np.diag(2 * d), -d, a, "<" * rows, 0.02 * a.sum(axis=1), ub=np.full(n, 0.1))


# PIQP leaves the costs as they are and equilibrates each column by its
# largest entry, Q's and the rows' alike: where the objective was scaled
# down to bring Q's entries near 1 and the rows' entries are far larger, it
# gets the objective scaled to the rows' size, its answer's duals scaled
# back (proved as they come, with no second run on the QP in its own units);
# not where Q's entries lie below 1, nor where the rows' lie near Q's once
# the objective is scaled.
@pytest.mark.parametrize("curvature, row_size, further", [
    pytest.param(300.0, 1e5, True, id="rows-far-above-q"),
    pytest.param(1e-3, 1e3, False, id="q-below-1"),
    pytest.param(300.0, 1.0, False, id="rows-near-scaled-q"),
])
def test_piqp_gets_q_near_the_rows_where_the_objective_was_scaled_down(make, curvature, row_size, further):
    model = box_qp(np.random.default_rng(7), curvature, row_size)
    m = make()
    build(m, model)
    lines = solved_with_log(m)
    assert_optimal(m, model)
    assert any(line.startswith("PIQP gets the QP with its objective times 2^") for line in lines) == further, lines
    assert any(line.startswith("PIQP solved the QP in ") for line in lines), lines
    assert not any("in its own units" in line for line in lines), lines
