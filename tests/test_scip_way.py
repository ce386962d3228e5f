"""Models with quadratic parts and integers, or quadratic constraints, that
SCIP answers: first for the kinds it solves faster and surer (semi-
continuous ranges far from 0, models in large units, squares of switched
columns, models convex only by a raised PSDTol), second where the
cutting-plane loop ends without a proved answer. Each answer is checked
against enumeration, a closed form or the same model in other units; the
log says which way answered."""
import itertools

import numpy as np
import pytest
from scipy.optimize import minimize

import rivovivir as pm
from convex_qp_reference import qp_minimum
from pace_helpers import Pace
from rivovivir import PMR
from solve_helpers import make  # noqa: F401

INF = PMR.INFINITY
B, S = PMR.BINARY, PMR.SEMICONT

MU = np.array([1.0, 1.5, 1.2, 0.8])
SIGMA = np.array([[1.0, 0.3, 0.2, 0.1],
                  [0.3, 2.0, 0.4, 0.2],
                  [0.2, 0.4, 1.5, 0.3],
                  [0.1, 0.2, 0.3, 0.8]])


def solve_logged(m, tmp_path):
    """Optimizes m with its log in a file (a callback would keep the model
    with the loop), returning the lines."""
    log = tmp_path / ("solve%d.log" % len(list(tmp_path.iterdir())))
    m.Params.LogToConsole, m.Params.LogFile, m.Params.OutputFlag = 0, str(log), 1
    m.optimize()
    m.Params.LogFile = ""
    return log.read_text().splitlines()


def scip_answered(lines):
    return any(line.startswith("Solving with SCIP") for line in lines)


def covariance(rng, n):
    f = rng.normal(0, 0.08, (n, 3))
    return f @ f.T + np.diag(rng.uniform(0.01, 0.04, n) ** 2)


def cardinality(m, n, k, budget, seed):
    """min x'Sx / budget - mu'x in dollars: sum x = budget, at most k held,
    each between 2 % and 50 % of the budget."""
    rng = np.random.default_rng(seed)
    mu, sigma = rng.uniform(0.02, 0.15, n), covariance(rng, n)
    x, z = m.addMVar(n, ub=0.5 * budget), m.addMVar(n, vtype=B)
    m.addConstr(x.sum() == budget)
    m.addConstr(z.sum() <= k)
    m.addConstr(x <= 0.5 * budget * z)
    m.addConstr(x >= 0.02 * budget * z)
    m.setObjective(x @ (sigma / budget) @ x - mu @ x)
    return x, z


def four_assets(m, factor=1.0, unit=1.0, held=2):
    """min factor (x'Sx - mu'x) over weights x = unit * x' summing to 1, at
    most `held` of the four assets held."""
    x, z = m.addMVar(4, ub=1.0 / unit), m.addMVar(4, vtype=B)
    m.addConstr(unit * x.sum() == 1)
    m.addConstr(unit * x <= z)
    m.addConstr(z.sum() <= held)
    m.setObjective(factor * (unit * unit * (x @ SIGMA @ x) - unit * (MU @ x)))
    return x


def four_assets_truth(held=2):
    best = None
    for k in range(1, held + 1):
        for chosen in itertools.combinations(range(4), k):
            idx = list(chosen)
            a = np.vstack([np.ones(k), -np.ones(k), -np.eye(k)])
            b = np.r_[1.0, -1.0, np.zeros(k)]
            value = qp_minimum(2 * SIGMA[np.ix_(idx, idx)], -MU[idx], 0.0, a, b)
            best = value if best is None else min(best, value)
    return best


def far_semi_pair(m):
    q = np.array([[6e-7, 2e-7], [2e-7, 5e-7]])
    c = np.array([-0.1, -0.12])
    x = m.addMVar(2, lb=1e4, ub=1e7, vtype=S)
    m.setObjective(x @ q @ x + c @ x)
    truth = min(qp_minimum(2 * q[np.ix_(on, on)], c[on], 0.0, *box(len(on), 1e4, 1e7)) if on else 0.0
                for on in ([], [0], [1], [0, 1]))
    return truth


def box(k, lo, up):
    return np.vstack([np.eye(k), -np.eye(k)]), np.r_[np.full(k, up), np.full(k, -lo)]


def semi_far_above(m):
    x = m.addVar(lb=1e8, ub=INF, vtype=S)
    m.setObjective(1e-9 * x * x - 0.05 * x)
    return 0.0


def semi_open_above(m):
    x = m.addVar(lb=100, ub=INF, vtype=S)
    m.setObjective(1e-9 * x * x - x)
    return -2.5e8


def scaled_four_assets(factor):
    """In dollars of a budget of 1e7 (a model in large units)."""
    def build(m):
        four_assets(m, factor, unit=1e-7)
        return factor * four_assets_truth()
    return build


def cone_with_continuous_switches(m):
    """x_i <= U_i z_i, z_0 + z_1 + z_2 <= 2, |x| <= t, z in [0, 1]: with
    z_i = x_i / U_i at the optimum, min g |x| - w'x over the box and
    sum x_i / U_i <= 2, w = v - f / U."""
    u, v, f, g = np.array([4e4, 3e4, 5e4]), np.array([3.0, 2.5, 2.0]), np.array([1e4, 2e4, 3e4]), 1.5
    x, z, t = m.addMVar(3), m.addMVar(3, ub=1.0), m.addVar()
    m.addConstr(x <= u * z)
    m.addConstr(z.sum() <= 2)
    m.addConstr(x @ x <= t * t)
    m.setObjective(g * t - v @ x + f @ z)
    w = v - f / u

    def objective(y):
        return g * np.linalg.norm(y * u) - w @ (y * u)

    # The best point of a grid over the box, refined.
    grid = [np.array(y) for y in itertools.product(np.linspace(0, 1, 21), repeat=3) if sum(y) <= 2]
    start = min(grid, key=objective)
    refined = minimize(objective, start, method="SLSQP", bounds=[(0, 1)] * 3, options={"ftol": 1e-15, "maxiter": 500},
                       constraints=[{"type": "ineq", "fun": lambda y: 2 - y.sum()}])
    return min(refined.fun, objective(start), 0.0)


def free_integer_fit(m):
    """Free integers x, y, w fitting four targets; the row of 1e6 dollars
    sends the model to SCIP first."""
    x, y, w = (m.addVar(lb=-INF, vtype=PMR.INTEGER) for _ in range(3))
    m.addConstr(1e6 * x + 1e6 * y <= 1e7)
    m.setObjective((x - 0.3) * (x - 0.3) + (y - 0.6) * (y - 0.6) + (x + y - w - 1.2) * (x + y - w - 1.2)
                   + (w - 2.7) * (w - 2.7))
    return 2.58  # at (1, 1, 2)


def fits_within(a, b, worst, lower=-np.inf, upper=np.inf):
    """Every integer x within [lower, upper] whose fit |Ax - b|^2 is at most
    `worst`, as (fit, x) best first: those in the box around the continuous
    fit that the ellipsoid of that level spans."""
    centre = np.linalg.lstsq(a, b, rcond=None)[0]
    level = worst - np.sum((a @ centre - b) ** 2)
    reach = np.sqrt(max(level, 0.0) * np.diag(np.linalg.inv(a.T @ a)))
    box = [range(int(max(lower, np.ceil(c - r))), int(min(upper, np.floor(c + r))) + 1) for c, r in zip(centre, reach)]
    fits = sorted((float(np.sum((a @ np.array(z) - b) ** 2)), z) for z in itertools.product(*box))
    return [f for f in fits if f[0] <= worst]


def integer_least_squares(seed):
    """min |Ax - b|^2 over free integers x, sum x <= 100 in units of 1e6:
    the truth from every integer point within the ellipsoid that the
    rounded continuous fit bounds."""
    def build(m):
        rng = np.random.default_rng(seed)
        n = int(rng.integers(2, 9))
        a, b = rng.normal(0, 1, (n + 2, n)), rng.normal(0, 3, n + 2)
        x = m.addMVar(n, lb=-INF, vtype=PMR.INTEGER)
        m.addConstr(1e6 * x.sum() <= 1e8)
        m.setObjective((a @ x - b) @ (a @ x - b))
        rounded = np.round(np.linalg.lstsq(a, b, rcond=None)[0])
        return fits_within(a, b, np.sum((a @ rounded - b) ** 2) + 1e-9)[0][0]
    return build


def switched_lots_in_a_cone(u, w, v, f):
    """Lots x_i <= u_i z_i, at most 2 held, sum w_i x_i^2 <= t^2, t <= 1e6,
    min f'z - v'x: for each choice the best lots are min(u, v / (2 lam w)),
    lam set by bisection so that the cone holds."""
    u, w, v, f = map(np.array, (u, w, v, f))

    def build(m):
        z, x, t = m.addMVar(4, vtype=B), m.addMVar(4), m.addVar(ub=1e6)
        m.addConstr(x <= u * z)
        m.addConstr(z.sum() <= 2)
        m.addConstr(x @ np.diag(w) @ x <= t * t)
        m.setObjective(f @ z - v @ x)
        best = 0.0
        for k in (1, 2):
            for chosen in map(list, itertools.combinations(range(4), k)):
                def lots(lam):
                    return np.minimum(u[chosen], v[chosen] / (2 * lam * w[chosen]))

                low, high = 0.0, 1.0
                for _ in range(200):
                    middle = (low + high) / 2
                    if w[chosen] @ lots(middle) ** 2 > 1e12:
                        low = middle
                    else:
                        high = middle
                best = min(best, f[chosen].sum() - v[chosen] @ lots(high))
        return best
    return build


# The kinds of the issue's table that SCIP answers: the truth from
# enumeration or a closed form (the portfolios in dollars: the same model
# with a budget of 1, times the budget).
@pytest.mark.parametrize("build, why", [
    (far_semi_pair, "semi-continuous ranges apart from 0"),
    (semi_far_above, "semi-continuous ranges apart from 0"),
    (semi_open_above, "semi-continuous ranges apart from 0"),
    (scaled_four_assets(1e-3), "a model in large units"),
    (scaled_four_assets(1e-4), "a model in large units"),
    (scaled_four_assets(1e-6), "a model in large units"),
    (cone_with_continuous_switches, None),
    (free_integer_fit, "a model in large units"),
    (integer_least_squares(1), "a model in large units"),
    (integer_least_squares(9), "a model in large units"),
    # The lots handed over from the loop, SCIP's point on a row x <= u z.
    (switched_lots_in_a_cone([560e3, 725e3, 757e3, 780e3], [0.19, 3.89, 9.53, 0.15], [0.23, 0.15, 1.77, 8.5],
                             [400, 61200, 24700, 3600]), None),
    (switched_lots_in_a_cone([630e3, 511e3, 522e3, 896e3], [5.33, 1.26, 8.64, 9.62], [0.61, 0.44, 2.28, 0.11],
                             [21200, 3300, 11900, 1200]), None),
])
def test_models_of_the_issue(make, tmp_path, build, why):
    m = make()
    truth = build(m)
    lines = solve_logged(m, tmp_path)
    assert m.Status == PMR.OPTIMAL
    assert m.ObjVal == pytest.approx(truth, rel=2e-4, abs=1e-9 * abs(truth))
    assert m.ObjBound <= m.ObjVal and m.ObjBound <= truth + 1e-9 * abs(truth)
    if why:
        assert "Solving with SCIP: " + why in lines


# Integer least squares of condition 500 to 2000 beside a row in units of
# 1e6 (SCIP solves first): LP troubles on the epigraph's cuts left SCIP's
# bound far below 0 for good, and its search ran to TimeLimit; a search
# whose bound stops moving goes to the cutting-plane loop, which proves the
# optimum in seconds.
@pytest.mark.parametrize("seed, n", [(2, 5), (4, 5), (5, 5), (6, 6), (2, 6)])
def test_ill_conditioned_least_squares_end_optimal(make, tmp_path, seed, n):
    rng = np.random.default_rng(seed)
    a = rng.normal(0, 1, (n + 2, n)) @ np.diag(np.logspace(0, 2, n)) @ rng.normal(0, 1, (n, n))
    b = rng.normal(0, 3, n + 2)
    m = make()
    x = m.addMVar(n, lb=-50, ub=50, vtype=PMR.INTEGER)
    m.addConstr(1e6 * x.sum() <= 1e8)
    m.setObjective((a @ x - b) @ (a @ x - b))
    pace = Pace()
    # A guard against a search that runs on, far beyond the bound on the
    # time below: that bound takes the slower pace of before and after the
    # solve, and a limit from the pace before alone stopped solves on a
    # machine whose load rose meanwhile.
    m.Params.TimeLimit = 1000 * pace.before
    lines = solve_logged(m, tmp_path)
    assert "Solving with SCIP: a model in large units" in lines
    assert m.Status == PMR.OPTIMAL, (m.Status, m.ObjBound, m.Runtime, pace.seconds())
    best, at = fits_within(a, b, m.ObjVal + 1e-6, -50, 50)[0]
    assert m.ObjVal == pytest.approx(best, rel=1e-7) and m.ObjBound <= m.ObjVal + 1e-9 * best
    assert np.round(x.X).tolist() == list(at)
    assert m.Runtime <= 150 * pace.seconds(), (m.Runtime, pace.seconds())


# Such a fit without a row in large units goes to the loop first; three
# rounds hand it over, and SCIP's bound then stops moving as above. Its
# search stops after 20000 nodes there too (it ran on to TimeLimit), and
# ends SUBOPTIMAL with its best point and the bound proved. (Of the fits of
# seeds 0 to 16, this one's bound stalls after the hand-over; the others'
# SCIP closes in under 4 s from what the loop hands it.)
def test_a_stalled_search_after_a_hand_over_ends_with_its_best_point(make, tmp_path):
    rng = np.random.default_rng(5)
    a = rng.normal(0, 1, (8, 6)) @ np.diag(np.logspace(0, 2, 6)) @ rng.normal(0, 1, (6, 6))
    b = rng.normal(0, 3, 8)
    m = make()
    x = m.addMVar(6, lb=-50, ub=50, vtype=PMR.INTEGER)
    m.addConstr(x.sum() <= 100)
    m.setObjective((a @ x - b) @ (a @ x - b))
    m.Params.BarIterLimit = 3
    pace = Pace()
    m.Params.TimeLimit = 1000 * pace.before  # a guard: the stop comes far before it
    lines = solve_logged(m, tmp_path)
    assert "Solving with SCIP: the cutting-plane loop stopped: the round limit (BarIterLimit 3) was reached" in lines
    assert "SCIP's bound did not move over 20000 nodes: stopping" in lines
    assert m.Status == PMR.SUBOPTIMAL, (m.Status, m.Runtime, pace.seconds())
    best = fits_within(a, b, m.ObjVal + 1e-6, -50, 50)[0][0]
    assert m.ObjBound <= best + 1e-9 * best and m.ObjVal == pytest.approx(best, rel=1e-7)
    assert np.sum((a @ x.X - b) ** 2) == pytest.approx(m.ObjVal, rel=1e-12)


def factor_portfolio(m, seed, scale, reach):
    """Lots x of 10 % to 40 % of W = 1e6 dollars, at most 3, a factor column
    y = beta'x (its row times `scale`, y free or within +-`reach`), min
    sum sigma x^2 / W + phi y^2 / W - mu'x + f W sum z. Returns the optimum:
    three lots are held, each choice's rest a convex QP in weights x / W."""
    rng = np.random.default_rng(seed)
    sigma, beta, mu = rng.uniform(0.01, 0.09, 5), rng.uniform(0.5, 1.5, 5), rng.uniform(0.02, 0.15, 5)
    phi, fee, budget = rng.uniform(0.01, 0.05), rng.uniform(0.001, 0.01), 1e6
    x, z = m.addMVar(5), m.addMVar(5, vtype=B)
    y = m.addVar(lb=-reach, ub=reach)
    m.addConstr(x <= 0.4 * budget * z)
    m.addConstr(x >= 0.1 * budget * z)
    m.addConstr(x.sum() == budget)
    m.addConstr(z.sum() <= 3)
    m.addConstr(scale * y == scale * (beta @ x))
    m.setObjective(x @ np.diag(sigma / budget) @ x + phi / budget * y * y - mu @ x + fee * budget * z.sum())
    a = np.vstack([np.ones(3), -np.ones(3), np.eye(3), -np.eye(3)])
    b = np.r_[1.0, -1.0, np.full(3, 0.4), np.full(3, -0.1)]
    return budget * min(qp_minimum(2 * (np.diag(sigma[c]) + phi * np.outer(beta[c], beta[c])), -mu[c], 3 * fee, a, b)
                        for c in map(list, itertools.combinations(range(5), 3)))


# The factor column's unit comes from its row and the lots' sizes, whatever
# the row's scale (in a unit of its coefficient SCIP proved a worse point
# optimal, or the row times 1e4 infeasible) and its bounds (in a unit of
# +-1e8 SCIP's point of seed 22 leaned on its tolerances and, mended, lay
# beyond the gap of its bound; within +-1e10 SCIP found no point in time).
@pytest.mark.parametrize("seed, scale, reach", [(3, 1, INF), (10, 1, INF), (3, 1e4, INF), (10, 1e4, 1e8),
                                                (22, 1, 1e8), (22, 1e4, 1e8), (2, 1, 1e10), (0, 1e4, 1e10)])
def test_portfolios_with_a_free_factor_column(make, tmp_path, seed, scale, reach):
    m = make()
    m.Params.TimeLimit = 30
    truth = factor_portfolio(m, seed, scale, reach)
    lines = solve_logged(m, tmp_path)
    assert "Solving with SCIP: a model in large units" in lines
    assert m.Status == PMR.OPTIMAL
    assert m.ObjVal == pytest.approx(truth, rel=1e-6) and m.ObjBound <= m.ObjVal


@pytest.mark.parametrize("n, k, budget", [(40, 8, 1e7), (60, 10, 1e5)])
def test_cardinality_portfolios_in_dollars(make, tmp_path, n, k, budget):
    unit = make()
    cardinality(unit, n, k, 1.0, seed=n)
    unit.optimize()
    dollars = make()
    x, z = cardinality(dollars, n, k, budget, seed=n)
    lines = solve_logged(dollars, tmp_path)
    assert (unit.Status, dollars.Status) == (PMR.OPTIMAL, PMR.OPTIMAL)
    assert dollars.ObjVal == pytest.approx(budget * unit.ObjVal, rel=2e-4)
    assert dollars.ObjBound <= dollars.ObjVal
    # The point keeps the model to FeasibilityTol in dollars.
    assert abs(x.X.sum() - budget) <= 1e-6 and z.X.sum() <= k
    held = z.X > 0.5
    assert np.all(x.X[held] >= 0.02 * budget - 1e-6) and np.all(x.X[~held] <= 1e-6)
    assert scip_answered(lines) == (budget >= 1e6)


def test_a_fine_gap_closes(make):
    m = make()
    four_assets(m, unit=1e-7)  # in dollars: SCIP's
    m.Params.MIPGap = 1e-7
    m.optimize()
    assert m.Status == PMR.OPTIMAL and m.MIPGap <= 1e-7
    assert m.ObjVal == pytest.approx(four_assets_truth(), rel=1e-7)


# In dollars of a budget of 1e7 (SCIP's), the objective or the columns in
# other units (the columns in units of 1e3 dollars: the loop's).
@pytest.mark.parametrize("factor, unit", [(1.0, 1e-7), (1e-4, 1e-7), (1e4, 1e-7), (1.0, 1e-3), (1.0, 1e-11)])
def test_rescaled_objective_or_columns_keep_the_status(make, factor, unit):
    m = make()
    x = four_assets(m, factor, unit, held=3)
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    assert m.ObjVal == pytest.approx(factor * four_assets_truth(held=3), rel=1e-4)
    assert unit * x.X.sum() == pytest.approx(1.0, rel=1e-9)


def saddle_with_integers(m):
    x, y = m.addVar(lb=-2, ub=3, vtype=PMR.INTEGER), m.addVar(lb=-1, ub=1)
    m.addConstr(x + y <= 2.5)
    m.setObjective(-x * x + y * y + x)
    return -6.0


def concave_ball(m):
    # max x^2 + y^2 over the square [-1, 2]^2 within a ring: the corner (2, 2).
    x, y = m.addVar(lb=-1, ub=2), m.addVar(lb=-1, ub=2)
    m.addQConstr(x * x + y * y >= 1)
    m.setObjective(x * x + y * y, PMR.MAXIMIZE)
    return 8.0


@pytest.mark.parametrize("build", [saddle_with_integers, concave_ball])
def test_a_model_convex_only_by_its_psd_tolerance_is_solved_as_it_is(make, tmp_path, build):
    m = make()
    truth = build(m)
    with pytest.raises(pm.PelmoraError) as refused:
        m.optimize()
    assert refused.value.errno == PMR.ERROR_Q_NOT_PSD
    m.Params.PSDTol = 100
    lines = solve_logged(m, tmp_path)
    assert "Solving with SCIP: the model is convex only by the PSDTol it was given" in lines
    assert m.Status == PMR.OPTIMAL and m.ObjVal == pytest.approx(truth, abs=1e-6)
