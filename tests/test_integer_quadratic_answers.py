"""Models with integers and quadratic parts answered as their optimum: the
bound holds (never past the optimum), OPTIMAL only within MIPGap of it, the
points answered and shown keep every row, quadratic constraint and norm as
written, and the best point is never lost. Each against an enumeration of
the integers with what is left solved exactly (tests/miqp_references.py).

What went wrong: HiGHS's answers to the cutting-plane loop's MIP runs were
checked beyond their tolerance by the rounding of terms HiGHS never sums
(the objective's, of free integers at 1e3), and the loop handed over to a
search that ended at a worse point with a bound past the optimum, or ran
on without end; a run checked a little beyond its tolerance counted its
bound; SCIP's second run at 1e-9, in numerical trouble, kept a bound below
its first run's optimum; points of SCIP's that broke a cone or a norm were
answered."""
import itertools

import numpy as np
import pytest

from rivovivir import PMR
from miqp_references import box_qp, closest_lattice_point
from solve_helpers import make  # noqa: F401 (fixture)
from test_scip_read_back import breaches

CB = PMR.Callback

AMBIGUITY = np.array([1430.4627920128405, 2112.096211787313, 1098.5964374765754, 548.8789950832725,
                      1882.6831232495606, 1851.8684934414923])
WEIGHT = np.array([
    [36.13132349484822, -13.877810761270167, -0.7289212090003897, 7.081706669618988, 9.187613460707537,
     -39.617901205952876],
    [-13.877810761270522, 8.522334138257316, 5.174243113133259, -12.551073770178267, -8.844701310591448,
     4.911361104123085],
    [-0.7289212090000812, 5.17424311313318, 50.3251072434089, -4.269455148968877, 17.276469912729645,
     -1.1847188389254841],
    [7.0817066696203295, -12.551073770178697, -4.269455148968806, 35.03518137755606, 25.116144864321463,
     28.105854300846566],
    [9.18761346070866, -8.844701310591761, 17.27646991272966, 25.116144864321278, 26.822518108019068,
     15.769767207869954],
    [-39.617901205951426, 4.911361104122156, -1.1847188389249907, 28.105854300848307, 15.76976720787162,
     81.86330402564475]])


def ambiguities(m, weight, centre):
    """min (a - centre)'W(a - centre) over free integers a; returns a, the
    best a, the optimum and what the objective's value is known to there:
    the rounding of its terms expanded (1e8 at ambiguities of 1e3)."""
    a = m.addMVar(len(centre), lb=-PMR.INFINITY, vtype=PMR.INTEGER)
    r = a - centre
    m.setObjective(r @ weight @ r)
    best, value = closest_lattice_point((weight + weight.T) / 2, centre)
    return a, best, value, 1e-15 * np.abs(best) @ np.abs(weight) @ np.abs(best)


def seeded_ambiguities(seed, scale):
    """W = B'B of 4 carrier phases, correlated, ambiguities near `scale`."""
    rng = np.random.default_rng(seed)
    b = rng.normal(0, 1, (4, 4)) @ np.diag(10.0 ** rng.uniform(-0.5, 0.5, 4))
    return b.T @ b + 1e-3 * np.eye(4), rng.uniform(0.5, 2.0, 4) * scale


# The carrier-phase fit (MIPGap 0) was handed to SCIP, whose answer was off
# by (-3, -2, 1, 3, -2, -2) with a bound above the optimum.
def test_integer_least_squares_at_ambiguities_of_thousands(make):
    m = make()
    m.Params.MIPGap = 0.0
    a, best, optimum, known = ambiguities(m, WEIGHT, AMBIGUITY)
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    assert a.X.tolist() == best.tolist()
    assert abs(m.ObjVal - optimum) <= known
    assert m.ObjBound <= optimum + known


@pytest.mark.parametrize("scale", [1e2, 1e3, 1e4])
@pytest.mark.parametrize("seed", range(3))
def test_integer_least_squares_against_enumeration(make, seed, scale):
    m = make()
    a, best, optimum, known = ambiguities(m, *seeded_ambiguities(seed, scale))
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    assert optimum - known <= m.ObjVal <= optimum + m.Params.MIPGap * optimum + known
    assert m.ObjBound <= optimum + known


# With a row in units of 1e6 SCIP solves these first, and its tolerance on
# the objective's terms (1e12, cancelling to an optimum near 10) let it
# answer OPTIMAL 3 to 50 times above the optimum with a bound past it.
@pytest.mark.parametrize("seed", [0, 2, 3, 4])
def test_integer_least_squares_beside_a_row_in_large_units(make, seed):
    rng = np.random.default_rng(seed)
    a = rng.integers(-5, 6, (4, 4)).astype(float)
    b = a @ rng.uniform(-1, 1, 4) * 10 ** rng.uniform(4, 6) + rng.normal(0, 1, 4)
    m = make()
    z = m.addMVar(4, lb=-PMR.INFINITY, vtype=PMR.INTEGER)
    r = a @ z - b
    m.setObjective(r @ r)
    m.addConstr(z.sum() <= 1e7)
    best, optimum = closest_lattice_point(a.T @ a, np.linalg.solve(a, b))
    known = 1e-15 * np.abs(best) @ np.abs(a.T @ a) @ np.abs(best)
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    assert abs(m.ObjVal - optimum) <= m.Params.MIPGap * optimum + known
    assert m.ObjBound <= optimum + known


def best_subset(m, seed, p=10):
    """min |y - X b - b0|^2 + cost k in dollars: |b| <= M z, k = sum z, a
    free intercept; returns the optimum over all subsets (each a least
    squares fit, the box not reached)."""
    rng = np.random.default_rng(2000 + seed)
    n = int(rng.choice([20, 40, 100, 200]))
    level, noise = 10 ** rng.uniform(4, 6), 10 ** rng.uniform(3.5, 4.5)
    x = rng.normal(0, 1, (n, p)) * 10 ** rng.uniform(-1, 2, p)
    beta = np.where(rng.random(p) < 0.5, rng.normal(0, 1, p) * noise / x.std(0), 0.0)
    y = level + x @ beta + rng.normal(0, noise, n)
    big_m = float(10 ** rng.uniform(0.5, 1.5) * np.abs(beta).max() + 1)
    cost = 2e8 * (noise / 1e4) ** 2
    b, b0 = m.addMVar(p, lb=-big_m, ub=big_m), m.addVar(lb=-PMR.INFINITY)
    z, k = m.addMVar(p, vtype=PMR.BINARY), m.addVar(vtype=PMR.INTEGER, ub=p)
    m.addConstr(b <= big_m * z)
    m.addConstr(b >= -big_m * z)
    m.addConstr(k == z.sum())
    r = y - x @ b - b0
    m.setObjective(r @ r + cost * k)
    best = np.inf
    for chosen in itertools.product([0, 1], repeat=p):
        columns = np.column_stack([np.ones(n)] + [x[:, i] for i in range(p) if chosen[i]])
        coef = np.linalg.lstsq(columns, y, rcond=None)[0]
        if np.all(np.abs(coef[1:]) <= big_m):
            best = min(best, np.sum((y - columns @ coef) ** 2) + cost * sum(chosen))
    return best


# HiGHS's answer was checked beyond its tolerance by the rounding of the
# objective's terms (1e13), and SCIP, handed the model, ran on with a bound
# of -2e10 (TimeLimit a guard here).
def test_best_subset_in_dollars_ends_at_its_optimum(make):
    m = make()
    optimum = best_subset(m, 22)
    m.Params.TimeLimit = 60
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    assert abs(m.ObjVal - optimum) <= m.Params.MIPGap * optimum
    assert m.ObjBound <= optimum * (1 + 1e-9)


def impact_lots(m, seed, n=4, most=4):
    """max mu'x - k't over round lots x = lot q (q integer), the 3/2-power
    impact t >= x^1.5 as s^2 <= x, x^2 <= s t, within a budget; returns the
    optimum over all lots."""
    rng = np.random.default_rng(seed)
    lot, mu = rng.uniform(4e6, 1e7, n), rng.uniform(0.004, 0.012, n)
    k, budget = rng.uniform(0.8e-6, 2.5e-6, n), rng.uniform(1.5, 3.0) * lot.mean()
    q, x = m.addVars(n, ub=most, vtype=PMR.INTEGER), m.addVars(n)
    s, t = m.addVars(n), m.addVars(n)
    for i in range(n):
        m.addConstr(x[i] == lot[i] * q[i])
        m.addQConstr(s[i] * s[i] <= x[i])
        m.addQConstr(x[i] * x[i] <= s[i] * t[i])
    m.addConstr(x.sum() <= budget)
    m.setObjective(sum(mu[i] * x[i] - k[i] * t[i] for i in range(n)), PMR.MAXIMIZE)
    best = -np.inf
    for lots in itertools.product(range(most + 1), repeat=n):
        amount = lot * np.array(lots)
        if amount.sum() <= budget:
            best = max(best, mu @ amount - k @ amount ** 1.5)
    return best


def factor_portfolio(m, seed, wealth=1e6, n=4):
    """min lambda (|B'x|^2 + x'Dx) - mu'x over dollars x with at most 3 of 4
    assets held, each between a floor and a cap set by binaries, the rows
    written in units from 0.01 to 1e6; returns the optimum."""
    rng = np.random.default_rng(seed)
    factors, d = rng.normal(0, 0.2, (n, 2)), rng.uniform(0.02, 0.08, n) ** 2
    mu, risk = rng.uniform(0.0, 0.1, n), 10 ** rng.uniform(0, 1.5) / wealth
    cap, floor = rng.uniform(0.3, 0.7) * wealth, rng.uniform(0.05, 0.15) * wealth
    units = 10.0 ** rng.choice([-2, 0, 2, 4, 6], 5)
    dense = rng.random() < 0.5
    x, z = m.addMVar(n), m.addMVar(n, vtype=PMR.BINARY)
    f = m.addMVar(2, lb=-PMR.INFINITY)
    m.addConstr(0.01 * x.sum() == 0.01 * wealth)
    m.addConstr(units[1] * x - units[1] * cap * z <= 0)
    m.addConstr(units[2] * x - units[2] * floor * z >= 0)
    m.addConstr(units[3] * (factors.T @ x) - units[3] * f == 0)
    m.addConstr(units[4] * z.sum() <= units[4] * 3)
    variance = x @ (factors @ factors.T) @ x if dense else f @ f
    m.setObjective(risk * variance + risk * (x @ (d * x)) - mu @ x)
    q = risk * (factors @ factors.T + np.diag(d))
    best = np.inf
    for held in itertools.product([0, 1], repeat=n):
        i = np.flatnonzero(held)
        if 0 < len(i) <= 3:
            best = min(best, box_qp(q[np.ix_(i, i)], -mu[i], np.full(len(i), floor), np.full(len(i), cap),
                                    np.ones(len(i)), wealth))
    return best


# Market impact in round lots: SCIP's second run at 1e-9 (seed 10), in
# numerical trouble, proved a bound 12 % below its first run's optimum and
# answered OPTIMAL there; elsewhere SCIP's points broke s^2 <= x beyond
# 1e-12 of x and were answered SUBOPTIMAL, a hair above the optimum.
# Portfolios: HiGHS's MIP run answered them OPTIMAL 1e-5 to 170 % above the
# optimum with a bound past it, its answer checked 16 to 820 times beyond
# its tolerance (seed 500: within it).
@pytest.mark.parametrize("build, seed", [
    (impact_lots, 4), (impact_lots, 10), (impact_lots, 17),
    (factor_portfolio, 250), (factor_portfolio, 460), (factor_portfolio, 500),
])
def test_answered_at_the_optimum_with_a_bound_that_holds(make, build, seed):
    m = make()
    optimum = build(m, seed)
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    assert abs(m.ObjVal - optimum) <= m.Params.MIPGap * abs(optimum)
    assert m.ModelSense * (m.ObjBound - optimum) <= 1e-9 * abs(optimum)
    assert breaches(m) == []


def switched_cone(m, scale):
    """min -x0 - x1 + 2t over 2x0^2 + 0.4x0x1 + 1.7x1^2 <= t^2, x switched
    by a binary: the optimum is 0, at 0."""
    x, t, z = m.addVars(2, ub=scale), m.addVar(ub=scale), m.addVar(vtype=PMR.BINARY)
    m.addConstr(x[0] + x[1] <= scale * z)
    m.addQConstr(2 * x[0] * x[0] + 0.4 * x[0] * x[1] + 1.7 * x[1] * x[1] <= t * t)
    m.setObjective(-x[0] - x[1] + 2 * t)


def cone_excess(point):
    x0, x1, t = point
    return 2 * x0 * x0 + 0.4 * x0 * x1 + 1.7 * x1 * x1 - t * t


# SCIP, handed the model, answered SUBOPTIMAL at points 1.4e-4 (R 100) to
# 9,179 (R 1e6) beyond the cone, and showed such points at MIPSOL, where
# the loop's own best point, 0, was the optimum.
@pytest.mark.parametrize("scale", [1e2, 1e4, 1e6])
def test_points_shown_and_answered_keep_a_switched_cone(make, scale):
    m = make()
    switched_cone(m, scale)
    shown = []

    def collect(model, where):
        if where == CB.MIPSOL:
            shown.append(model.cbGetSolution(model.getVars()[:3]))

    m.optimize(collect)
    assert m.Status in (PMR.OPTIMAL, PMR.SUBOPTIMAL)
    assert breaches(m) == []
    assert -1e-5 <= m.ObjVal <= 1e-9 and m.ObjBound <= 1e-9
    tolerance = m.Params.FeasibilityTol
    assert shown and all(cone_excess(point) <= tolerance for point in shown)


def robust_rows(m, seed, n=3, rows=4):
    """max c'x over integers, rows a'x + rho |P x|_2 <= b with the norms as
    general constraints; returns (t, y) of each norm."""
    rng = np.random.default_rng(seed)
    x = m.addVars(n, lb=-50, ub=50, vtype=PMR.INTEGER)
    c = rng.uniform(0.5, 2, n)
    norms = []
    for _ in range(rows):
        a, p, b = rng.uniform(-1, 2, n), rng.normal(0, 1, (n, n)), rng.uniform(20, 60)
        y, t = m.addVars(n, lb=-PMR.INFINITY), m.addVar()
        for k in range(n):
            m.addConstr(y[k] == sum(p[k, j] * x[j] for j in range(n)))
        m.addGenConstrNorm(t, [y[k] for k in range(n)], 2.0)
        m.addConstr(sum(a[j] * x[j] for j in range(n)) + rng.uniform(0.3, 1) * t <= b)
        norms.append((t, [y[k] for k in range(n)]))
    m.setObjective(sum(c[j] * x[j] for j in range(n)), PMR.MAXIMIZE)
    return norms


# Handed over at once (BarIterLimit 1), SCIP answered OPTIMAL with the norms
# broken by 5e-6 to 5e-4 (t^2 - |y|^2 to -0.03).
@pytest.mark.parametrize("seed", [0, 5, 11])
def test_norms_hold_after_a_hand_over(make, seed):
    alone = make()
    robust_rows(alone, seed)
    alone.optimize()
    m = make()
    norms = robust_rows(m, seed)
    m.Params.BarIterLimit = 1
    m.optimize()
    assert m.Status == alone.Status == PMR.OPTIMAL
    assert m.ObjVal == pytest.approx(alone.ObjVal, rel=1e-6)
    for t, y in norms:
        norm = np.linalg.norm([v.X for v in y])
        assert abs(t.X - norm) <= m.Params.FeasibilityTol + 1e-14 * norm


def free_ray(m, seed):
    """Squares of forms that see z0 + z1 only, and a cost on z0 - z1: the
    objective falls without end along z0 - z1, which no row stops."""
    rng = np.random.default_rng(100 + seed)
    n = int(rng.integers(3, 7))
    z, y = m.addMVar(n, lb=-PMR.INFINITY, vtype=PMR.INTEGER), m.addMVar(2, ub=10.0)
    forms = rng.integers(-3, 4, (n + 1, n)).astype(float)
    forms[:, 1] = forms[:, 0]
    r = forms @ z - rng.uniform(-20, 20, n + 1) * 10 ** rng.uniform(0, 3)
    m.setObjective(r @ r + rng.uniform(0.1, 3) * 10 ** rng.uniform(-1, 2) * (z[0] - z[1])
                   + y.sum() * rng.uniform(-1, 1))
    m.addConstr(z[0] + z[1] + y[0] <= rng.uniform(5, 50))
    if rng.random() < 0.5:
        m.addConstr(z[2:].sum() - y[1] >= -rng.uniform(5, 50))


# These ended SUBOPTIMAL with a finite point and an infinite bound: handed
# to SCIP, which cannot bound them, after the loop's MIP runs were answered
# unbounded along the ray its relaxation had found.
@pytest.mark.parametrize("seed", [0, 10, 13])
def test_an_objective_falling_along_free_integers_is_unbounded(make, seed):
    m = make()
    free_ray(m, seed)
    m.optimize()
    assert m.Status in (PMR.UNBOUNDED, PMR.INF_OR_UNBD)


def flat_squares(m, seed, rows, n=9):
    """min |A z - b|^2 over free integers z, A of rank 6 with `rows` rows and
    b at 1e6: bounded below by 0 by its form, though the objective stays
    flat along integer directions that A does not see."""
    rng = np.random.default_rng(seed)
    a = rng.integers(-5, 6, (rows, 6)) @ rng.integers(-2, 3, (6, n)) if rows > 6 else rng.integers(-5, 6, (rows, n))
    z = m.addMVar(n, lb=-PMR.INFINITY, vtype=PMR.INTEGER)
    r = a.astype(float) @ z - rng.uniform(-1, 1, rows) * 1e6
    m.setObjective(r @ r)


# Handed to SCIP, these ended SUBOPTIMAL with an infinite bound (its
# relaxation unbounded along columns without bounds), once in four runs
# UNBOUNDED; the loop bounds them, at once where b lies off A's range.
@pytest.mark.parametrize("seed, rows", [(0, 6), (1, 6), (0, 9), (3, 9)])
def test_a_sum_of_squares_is_bounded_below(make, seed, rows):
    m = make()
    flat_squares(m, seed, rows)
    m.Params.TimeLimit = 1.5
    m.optimize()
    assert m.Status in (PMR.OPTIMAL, PMR.TIME_LIMIT)
    assert m.SolCount > 0 and -PMR.INFINITY < m.ObjBound <= m.ObjVal
    if m.Status == PMR.OPTIMAL:
        assert m.ObjBound >= m.ObjVal * (1 - m.Params.MIPGap) - 1e-9
