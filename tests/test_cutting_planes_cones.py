"""Cones and rotated cones written as quadratic constraints, solved by the
cutting-plane loop (or, where its answer cannot be proved, the other way)
at scales from 1 to 1e7: the optimum with a bound that it does not beat.
The references are exact: closed forms, or a bisection on the one
multiplier of a separable problem, for each assignment of the binaries."""
import numpy as np
import pytest

import rivovivir as pm
from rivovivir import PMR
from test_scip_way import solve_logged

B = PMR.BINARY


def check_optimum(m, value):
    """OPTIMAL within MIPGap of the reference, with a bound that it does not
    beat (but by HiGHS's tolerances relative to the objective)."""
    assert m.Status == PMR.OPTIMAL
    room = m.Params.MIPGap * abs(value) + 1e-6
    assert -1e-6 * max(1.0, abs(value)) <= m.ObjVal - value <= room
    assert m.ObjBound - value <= 1e-7 * abs(value) + 1e-6
    assert m.ObjVal - m.ObjBound <= room


def bisect(total, lo, hi, steps=200):
    """The root of the decreasing function total on [lo, hi]."""
    for _ in range(steps):
        mid = 0.5 * (lo + hi)
        if total(mid) > 0:
            lo = mid
        else:
            hi = mid
    return 0.5 * (lo + hi)


def ball_with_squares(m):
    """sum w x^2 <= t^2 with t <= 1e6, beside an objective of small squares
    and linear gains: the cone binds far from x = 0."""
    w = [1.47505, 1.222748, 0.57871, 0.563417]
    v = [0.557498, 1.979538, 0.612127, 1.972997]
    q = [1.33e-07, 1.64e-07, 1.25e-07, 2.75e-07]
    u = [773796, 800448, 865682, 311098]
    x = m.addVars(4, ub=u)
    t = m.addVar(ub=1e6)
    m.addConstr(x.sum() <= 2751024)
    m.addQConstr(pm.quicksum(w[i] * x[i] * x[i] for i in range(4)) <= t * t)
    m.setObjective(pm.quicksum(q[i] * x[i] * x[i] - v[i] * x[i] for i in range(4)))


def ball_with_squares_optimum():
    # x_i = v_i / (2 q_i + 2 lambda w_i) within its bounds, lambda where the
    # ball binds (the budget row does not).
    w = np.array([1.47505, 1.222748, 0.57871, 0.563417])
    v = np.array([0.557498, 1.979538, 0.612127, 1.972997])
    q = np.array([1.33e-07, 1.64e-07, 1.25e-07, 2.75e-07])
    u = np.array([773796, 800448, 865682, 311098.0])
    x = lambda lam: np.clip(v / (2 * q + 2 * lam * w), 0, u)  # noqa: E731
    lam = bisect(lambda lam: (w * x(lam) ** 2).sum() - 1e12, 0.0, 1.0)
    xs = x(lam)
    assert xs.sum() < 2751024
    return float((q * xs * xs - v * xs).sum())


def perspective_units(m):
    """Unit commitment with x^2 <= s z (s without an upper bound), x about
    1e4, unit 1 switched off."""
    lo = [5250.0, 2350.0, 5290.0, 5710.0]
    up = [24450.0, 10280.0, 23560.0, 20800.0]
    a = [2.005e-06, 2.726e-06, 5.029e-07, 2.032e-06]
    b = [0.1254, 0.2295, 0.09895, 0.09213]
    f = [403.3, 53.92, 243.8, 275.3]
    z = m.addVars(4, vtype=B)
    x = m.addVars(4, ub=up)
    s = m.addVars(4)
    m.addConstr(x.sum() == 47948.5)
    for i in range(4):
        m.addConstr(x[i] <= up[i] * z[i])
        m.addConstr(x[i] >= lo[i] * z[i])
        m.addQConstr(x[i] * x[i] <= s[i] * z[i])
        z[i].LB = z[i].UB = [1, 0, 1, 1][i]
    m.setObjective(pm.quicksum(a[i] * s[i] + 0.5 * a[i] * x[i] * x[i] + b[i] * x[i] + f[i] * z[i]
                               for i in range(4)))


def perspective_units_optimum():
    # s = x^2 on each of units 0, 2 and 3: 1.5 a x^2 + b x + f, x within its range, the
    # demand met (a multiplier bisected).
    lo = np.array([5250.0, 5290.0, 5710.0])
    up = np.array([24450.0, 23560.0, 20800.0])
    a = np.array([2.005e-06, 5.029e-07, 2.032e-06])
    b = np.array([0.1254, 0.09895, 0.09213])
    f = np.array([403.3, 243.8, 275.3])
    x = lambda mu: np.clip((mu - b) / (3 * a), lo, up)  # noqa: E731
    xs = x(bisect(lambda mu: 47948.5 - x(mu).sum(), -10.0, 10.0))
    return float((1.5 * a * xs * xs + b * xs + f).sum())


def portfolio_rows_scaled(m):
    """Two-factor portfolio with free factor columns, its budget row written
    times 0.01 and one minimum-lot row times 1e4: HiGHS sees coefficients
    from 1e-9 to 5e11 and checks its answer beyond its tolerance."""
    sig = [0.071696966000336856, 0.012942539983684932, 0.069491511680615833, 0.064623476342987526,
           0.054217375664375435]
    mu = [0.14854819333970593, 0.040887922304833076, 0.056686096253053819, 0.11739316340131814,
          0.04709864709090144]
    hi = [0.67506541522927066, 0.50827111118821233, 0.55683107508341845, 0.63518617927873455,
          0.58346610513557762]
    lo = [0.07667188954718572, 0.12368917421645105, 0.071358669279258796, 0.11274773667028561,
          0.13578506032629578]
    beta = [[0.83771710528863386, 0.2321386648361663, 0.10075942216024014, 1.0823492463957702,
             1.3937303608964968],
            [-0.13458772767418559, 1.2380492995060794, -0.48528033597173925, 0.59072306894702775,
             -0.28756011458499953]]
    phi = [0.027647346224028917, 0.044330522982295575]
    f = [0.0030848138711786202, 0.0032270359791743827, 0.0033791132339776979, 0.00345485421852723,
         0.00081236671602457353]
    W = 1e6
    z = m.addVars(5, vtype=B)
    x = m.addVars(5, ub=[h * W for h in hi])
    y = m.addVars(2, lb=-PMR.INFINITY)
    m.addConstr(0.01 * x.sum() == 0.01 * W)
    m.addConstr(z.sum() <= 3)
    for k in range(2):
        m.addConstr(y[k] == pm.quicksum(beta[k][i] * x[i] for i in range(5)))
    for i in range(5):
        m.addConstr(x[i] <= hi[i] * W * z[i])
        lot = 1e4 if i == 4 else 1
        m.addConstr(lot * x[i] >= lot * lo[i] * W * z[i])
    m.setObjective(pm.quicksum(sig[i] / W * x[i] * x[i] - mu[i] * x[i] + f[i] * W * z[i] for i in range(5))
                   + pm.quicksum(phi[k] / W * y[k] * y[k] for k in range(2)))


# The portfolio's optimum: its 25 assignments of at most 3 binaries, each a
# QP of 5 columns solved by a convex solver apart (holdings 1 and 4).
PORTFOLIO_OPTIMUM = -68711.79002943847


@pytest.mark.parametrize("build, optimum", [
    (ball_with_squares, ball_with_squares_optimum()),
    (perspective_units, perspective_units_optimum()),
    (portfolio_rows_scaled, PORTFOLIO_OPTIMUM),
], ids=["cone-beside-squares", "rotated-cone-units-1e4", "rows-scaled-1e-2-and-1e4"])
def test_written_quadratic_models_reach_their_optimum(build, optimum):
    m = pm.Model()
    m.Params.OutputFlag = 0
    build(m)
    m.optimize()
    check_optimum(m, optimum)


def cone_case(seed, scale):
    """min -v'x + g t over sum w x^2 <= t^2, t <= r scale, x >= 0 (its box
    far off): t = r scale and x along W^-1 v, -r scale (|v|_W^-1 - g)."""
    rng = np.random.default_rng(seed)
    n = int(rng.integers(2, 6))
    w, v = rng.uniform(0.2, 3.0, n), rng.uniform(0.5, 2.0, n)
    r, norm = rng.uniform(0.5, 2.0), np.sqrt((v * v / w).sum())
    g = rng.uniform(0.0, 0.5) * norm

    def build(m):
        x = m.addVars(n, ub=10 * r * scale)
        t = m.addVar(ub=r * scale)
        m.addQConstr(pm.quicksum(w[i] * x[i] * x[i] for i in range(n)) <= t * t)
        m.setObjective(g * t - pm.quicksum(v[i] * x[i] for i in range(n)))
    return build, -r * scale * (norm - g)


def rotated_cone_case(seed, scale):
    """min a s - v'x over sum w x^2 <= s z, z <= zeta, sum x <= d, x, s >= 0,
    all of the scale: s = x'Wx / zeta, and x_i = (v_i - mu) zeta / (2 a w_i)
    for the budget's multiplier mu."""
    rng = np.random.default_rng(seed)
    n = int(rng.integers(2, 5))
    w, v = rng.uniform(0.2, 3.0, n), rng.uniform(0.5, 2.0, n)
    a, zeta = rng.uniform(0.5, 2.0), rng.uniform(0.5, 2.0) * scale
    d = rng.uniform(0.3, 1.0) * (v * zeta / (2 * a * w)).sum()
    x = lambda mu: np.maximum(0.0, (v - mu) * zeta / (2 * a * w))  # noqa: E731
    xs = x(bisect(lambda mu: x(mu).sum() - d, 0.0, v.max()))

    def build(m):
        x = m.addVars(n, ub=d)
        s, z = m.addVar(), m.addVar(ub=zeta)
        m.addConstr(x.sum() <= d)
        m.addQConstr(pm.quicksum(w[i] * x[i] * x[i] for i in range(n)) <= s * z)
        m.setObjective(a * s - pm.quicksum(v[i] * x[i] for i in range(n)))
    return build, float(a / zeta * (w * xs * xs).sum() - v @ xs)


def perspective_case(seed, scale):
    """A unit switched on at a fixed cost: min a s - v'x + f z over
    sum w x^2 <= s z, sum x <= d z, x, s >= 0, z binary (s = x'Wx when on,
    of the scale's square). On, x_i = (v_i - mu) / (2 a w_i) for the
    budget's multiplier mu."""
    rng = np.random.default_rng(seed)
    n = int(rng.integers(2, 5))
    w, v = rng.uniform(0.2, 3.0, n), rng.uniform(0.5, 2.0, n)
    a = rng.uniform(0.5, 2.0) / scale
    d = rng.uniform(0.3, 1.0) * (v / (2 * a * w)).sum()
    x = lambda mu: np.maximum(0.0, (v - mu) / (2 * a * w))  # noqa: E731
    xs = x(bisect(lambda mu: x(mu).sum() - d, 0.0, v.max()))
    on = float(a * (w * xs * xs).sum() - v @ xs)
    f = rng.uniform(0.2, 0.8) * -on

    def build(m):
        x = m.addVars(n, ub=d)
        s, z = m.addVar(), m.addVar(vtype=B)
        m.addConstr(x.sum() <= d * z)
        m.addQConstr(pm.quicksum(w[i] * x[i] * x[i] for i in range(n)) <= s * z)
        m.setObjective(a * s - pm.quicksum(v[i] * x[i] for i in range(n)) + f * z)
    return build, min(0.0, on + f)


SCALES = [1.0, 1e2, 1e4, 1e5, 1e6, 1e7]


@pytest.mark.parametrize("family, scale", [(cone_case, s) for s in SCALES] + [(rotated_cone_case, s) for s in SCALES]
                         + [(perspective_case, s) for s in (1.0, 1e2, 1e4)])
def test_seeded_cones_at_every_scale(family, scale, tmp_path):
    for seed in range(3):
        build, optimum = family(seed, scale)
        m = pm.Model()
        build(m)
        lines = solve_logged(m, tmp_path)
        try:
            check_optimum(m, optimum)
        except AssertionError:
            print("\n".join(lines))
            raise


# A unit whose s reaches about 1e7: its cuts hold coefficients of 1e-9 to
# 4e-9 on s, which HiGHS's MIP search lost from its rows, proving a bound
# of -2160.03 above the optimum -2170.14 at a point the loop had found.
def test_cuts_with_coefficients_near_1e_9_keep_the_bound_true(tmp_path):
    build, optimum = perspective_case(8, 1e4)
    m = pm.Model()
    build(m)
    solve_logged(m, tmp_path)
    check_optimum(m, optimum)
