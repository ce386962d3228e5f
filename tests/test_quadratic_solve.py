"""Quadratic constraints, second-order cones (also as norm 2 general
constraints) and integer quadratic models solved by cutting planes on HiGHS,
checked against answers found independently: closed forms, scipy, and brute
force over the integers."""
import itertools

import numpy as np
import pytest
from scipy.optimize import minimize

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import make  # noqa: F401 (fixture)

# A portfolio of four assets: expected returns and covariance.
MU = np.array([1.0, 1.5, 1.2, 0.8])
SIGMA = np.array([[1.0, 0.3, 0.2, 0.1],
                  [0.3, 2.0, 0.4, 0.2],
                  [0.2, 0.4, 1.5, 0.3],
                  [0.1, 0.2, 0.3, 0.8]])


def frontier(limit):
    """Closed form of max mu'x s.t. sum x = 1, x'Sx <= limit over free
    weights: the best return, its weights and its derivative in the limit."""
    inv = np.linalg.inv(SIGMA)
    one = np.ones(len(MU))
    a, b, c = one @ inv @ one, one @ inv @ MU, MU @ inv @ MU
    spread = (limit - 1 / a) * (c - b * b / a)
    weights = inv @ one / a + np.sqrt((limit - 1 / a) / (c - b * b / a)) * (inv @ MU - b / a * inv @ one)
    return b / a + np.sqrt(spread), weights, (c - b * b / a) / (2 * np.sqrt(spread))


def portfolio(m, limit):
    x = [m.addVar(lb=-PMR.INFINITY, name="x%d" % i) for i in range(len(MU))]
    m.addConstr(pm.quicksum(x) == 1, name="budget")
    risk = pm.QuadExpr()
    for i, j in itertools.product(range(len(MU)), repeat=2):
        risk.add(SIGMA[i, j] * x[i] * x[j])
    q = m.addQConstr(risk <= limit, name="risk")
    m.setObjective(pm.quicksum(MU[i] * x[i] for i in range(len(MU))), PMR.MAXIMIZE)
    return x, q


def log_lines(m):
    lines = []
    m.optimize(lambda model, where: lines.append(model.cbGet(PMR.Callback.MSG_STRING).rstrip("\n"))
               if where == PMR.Callback.MESSAGE else None)
    return lines


def test_portfolio_with_a_variance_limit(make):
    m = make(output=1)
    x, q = portfolio(m, 1.0)
    lines = log_lines(m)
    best, weights, slope = frontier(1.0)
    assert m.Status == PMR.OPTIMAL
    assert m.ObjVal == pytest.approx(best, rel=1e-6)
    # the objective is flat to first order along the limit: the weights are
    # known to about the root of the tolerance
    assert [v.X for v in x] == pytest.approx(weights, abs=2e-3)
    assert -1e-6 <= q.QCSlack <= 1e-5
    # a continuous model: the interior-point solve answers, and the loop does not run
    assert any(line.startswith("Interior-point solve: optimal, objective 1.353") for line in lines)
    assert not any(line.startswith("Round") for line in lines)
    # the lifting's columns and rows are the solve's own
    assert (m.NumVars, m.NumConstrs, m.NumQConstrs) == (4, 1, 1)
    assert len(m.getAttr("X", m.getVars())) == 4
    # duals of a model with quadratic constraints come with QCPDual only
    for attr in ("QCPi",):
        with pytest.raises(AttributeError, match="Unable to retrieve attribute '%s'" % attr):
            getattr(q, attr)
    with pytest.raises(AttributeError, match="Unable to retrieve attribute 'Pi'"):
        m.getConstrs()[0].Pi
    # a tighter limit, solved again with duals: QCPi is the objective's rate
    m.Params.QCPDual = 1
    q.QCRHS = 0.8
    m.optimize()
    best, weights, slope = frontier(0.8)
    assert m.Status == PMR.OPTIMAL and m.ObjVal == pytest.approx(best, rel=1e-6)
    assert q.QCPi == pytest.approx(slope, rel=2e-3)


@pytest.mark.parametrize("scale", [1e-8, 1e-4, 1e4, 1e8])
def test_portfolio_whatever_the_units_of_its_objective(make, scale):
    # The costs reach HiGHS in a unit of their size: its dual tolerance does
    # not swallow them, and the duals are in the model's units.
    m = make()
    x, q = portfolio(m, 0.8)
    m.setObjective(pm.quicksum(scale * MU[i] * x[i] for i in range(len(MU))), PMR.MAXIMIZE)
    m.Params.QCPDual = 1
    m.optimize()
    best, weights, slope = frontier(0.8)
    assert m.Status == PMR.OPTIMAL and m.ObjVal == pytest.approx(scale * best, rel=1e-6)
    assert q.QCPi == pytest.approx(scale * slope, rel=2e-3)


def test_tighter_tolerances_pin_the_point_down(make):
    m = make()
    x, q = portfolio(m, 1.0)
    m.Params.FeasibilityTol = 1e-9
    m.Params.BarQCPConvTol = 1e-12
    m.Params.QCPDual = 1
    m.optimize()
    best, weights, slope = frontier(1.0)
    assert m.ObjVal == pytest.approx(best, rel=1e-10)
    assert [v.X for v in x] == pytest.approx(weights, abs=1e-5)
    assert q.QCPi == pytest.approx(slope, rel=1e-5)


def test_euclidean_facility_location(make):
    # min sum w_i |p - a_i|_2 over the point p, distances as norm 2 constraints
    sites = np.array([[0.0, 0.0], [4.0, 0.0], [1.0, 3.0], [5.0, 5.0], [2.0, -1.0]])
    w = np.array([1.0, 2.0, 1.0, 1.5, 0.5])
    m = make()
    p = [m.addVar(lb=-10, name="p%d" % k) for k in range(2)]
    dist = []
    for i, site in enumerate(sites):
        offsets = [m.addVar(lb=-20) for _ in range(2)]
        for k in range(2):
            m.addConstr(offsets[k] == p[k] - site[k])
        dist.append(m.addVar(name="d%d" % i))
        m.addGenConstrNorm(dist[-1], offsets, 2.0, name="dist%d" % i)
    m.setObjective(pm.quicksum(w[i] * dist[i] for i in range(len(sites))))
    m.optimize()

    def total(point):
        return float(w @ np.linalg.norm(point - sites, axis=1))

    ref = minimize(total, sites.mean(axis=0), method="Nelder-Mead",
                   options={"xatol": 1e-12, "fatol": 1e-14, "maxiter": 20000})
    assert m.Status == PMR.OPTIMAL
    assert m.ObjVal == pytest.approx(ref.fun, rel=1e-6)
    assert [v.X for v in p] == pytest.approx(ref.x, abs=2e-3)
    assert [d.X for d in dist] == pytest.approx(np.linalg.norm(np.array([v.X for v in p]) - sites, axis=1), abs=1e-5)


def standard_cone(m):
    # min t  s.t.  x^2 + y^2 <= t^2, x + 2y >= 2: the distance of the line, 2/sqrt(5)
    x, y, t = m.addVar(lb=-10), m.addVar(lb=-10), m.addVar()
    m.addConstr(x + 2 * y >= 2)
    q = m.addQConstr(x * x + y * y <= t * t)
    m.setObjective(t)
    return 2 / np.sqrt(5), q


def rotated_cone(m):
    # min y + z  s.t.  x1^2 + x2^2 <= 2 y z, x1 + x2 >= 2: x = (1, 1), y = z = 1
    x1, x2, y, z = m.addVar(lb=-5), m.addVar(lb=-5), m.addVar(), m.addVar()
    m.addConstr(x1 + x2 >= 2)
    q = m.addQConstr(x1 * x1 + x2 * x2 - 2 * y * z <= 0)
    m.setObjective(y + z)
    return 2.0, q


def hyperbola(m):
    # min x + 4y  s.t.  x y >= 2 (a rotated cone stated as >=): x = 2 sqrt(2), y = sqrt(2)/2
    x, y = m.addVar(), m.addVar()
    q = m.addQConstr(x * y >= 2)
    m.setObjective(x + 4 * y)
    return 4 * np.sqrt(2), q


def convex_with_linear_terms(m):
    # min -x - y  s.t.  x^2 + 2y^2 - 2x <= 3, the ellipse (x - 1)^2 + 2y^2 <= 4:
    # x = 1 + 2 cos t, y = sqrt(2) sin t, and 2 cos t + sqrt(2) sin t is at most sqrt(6)
    x, y = m.addVar(lb=-10), m.addVar(lb=-10)
    q = m.addQConstr(x * x + 2 * y * y - 2 * x <= 3)
    m.setObjective(-x - y)
    return -(1 + np.sqrt(6)), q


@pytest.mark.parametrize("build", [standard_cone, rotated_cone, hyperbola, convex_with_linear_terms])
def test_cones_and_convex_constraints(make, build):
    m = make()
    expected, q = build(m)
    m.Params.QCPDual = 1
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    assert m.ObjVal == pytest.approx(expected, rel=1e-6)
    # QCPi is the objective's rate in the right-hand side (a cone's stays at
    # most 0: moved down, as the difference is)
    rate, step = q.QCPi, 1e-3
    q.QCRHS -= step
    m.optimize()
    assert rate == pytest.approx((expected - m.ObjVal) / step, rel=1e-2)


def brute_force(integer_points, continuous_best):
    """The best over all integer points of continuous_best(point) -> value or None."""
    values = [continuous_best(np.array(point, dtype=float)) for point in integer_points]
    return min(v for v in values if v is not None)


# f(x, z) = sum_k (A_k . (x, z) + b_k)^2, convex; x integer in [-2, 3], z free.
SQUARES_A = np.array([[1.0, 0.5, -1.0, 0.0], [0.0, 2.0, 0.3, -1.0], [0.7, -0.4, 0.0, 1.0],
                      [0.0, 0.0, 1.0, 1.0], [1.0, -1.0, 0.5, 0.0]])
SQUARES_B = np.array([-0.6, 1.3, -2.2, 0.4, 0.9])


def test_convex_miqp_against_brute_force(make):
    m = make()
    x = [m.addVar(lb=-2, ub=3, vtype=PMR.INTEGER) for _ in range(2)]
    z = [m.addVar(lb=-PMR.INFINITY) for _ in range(2)]
    v = x + z
    m.addConstr(x[0] + x[1] + z[0] >= 1.2)
    m.setObjective(pm.quicksum((pm.quicksum(SQUARES_A[k, j] * v[j] for j in range(4)) + SQUARES_B[k]) ** 2
                               for k in range(len(SQUARES_B))))
    m.optimize()

    def best_z(point):
        def f(zz):
            r = SQUARES_A @ np.concatenate([point, zz]) + SQUARES_B
            return float(r @ r)
        cons = [{"type": "ineq", "fun": lambda zz: point[0] + point[1] + zz[0] - 1.2}]
        res = minimize(f, np.zeros(2), method="SLSQP", constraints=cons, options={"ftol": 1e-14, "maxiter": 500})
        return res.fun if res.success else None

    expected = brute_force(itertools.product(range(-2, 4), repeat=2), best_z)
    assert m.Status == PMR.OPTIMAL
    assert m.ObjVal == pytest.approx(expected, rel=1e-6)
    assert all(float(v.X).is_integer() for v in x)


def test_convex_miqcp_against_brute_force(make):
    # max 3 x1 + 2 x2 + z  s.t.  (x1 - 1)^2 + (x2 - 0.5)^2 + z^2 + x1 z <= 4.5, x integer
    m = make()
    x1, x2 = (m.addVar(lb=-3, ub=3, vtype=PMR.INTEGER) for _ in range(2))
    z = m.addVar(lb=-10)
    q = m.addQConstr((x1 - 1) * (x1 - 1) + (x2 - 0.5) * (x2 - 0.5) + z * z + x1 * z <= 4.5, name="ball")
    m.setObjective(3 * x1 + 2 * x2 + z, PMR.MAXIMIZE)
    m.optimize()

    def best_z(point):
        a, b = point

        def room(zz):
            return 4.5 - ((a - 1) ** 2 + (b - 0.5) ** 2 + zz[0] ** 2 + a * zz[0])
        if room([-a / 2]) < 0:  # the most room is at z = -a/2
            return None
        res = minimize(lambda zz: -(3 * a + 2 * b + zz[0]), [-a / 2], method="SLSQP",
                       constraints=[{"type": "ineq", "fun": room}], options={"ftol": 1e-14})
        return res.fun if res.success else None

    expected = -brute_force(itertools.product(range(-3, 4), repeat=2), best_z)
    assert m.Status == PMR.OPTIMAL
    assert m.ObjVal == pytest.approx(expected, rel=1e-6)
    assert q.QCSlack >= -1e-6


@pytest.mark.parametrize("build, text", [
    (lambda m, x, y: m.addQConstr(x * x + y * y >= 1, name="ring"),
     "Quadratic constraint 'ring' is not convex: its Q matrix is not negative semi-definite and it is not a "
     "second-order cone"),
    (lambda m, x, y: m.addQConstr(x * y <= 1, name="saddle"),
     "Quadratic constraint 'saddle' is not convex: its Q matrix is not positive semi-definite and it is not a "
     "second-order cone"),
    (lambda m, x, y: m.addQConstr(x * x == y, name="parabola"),
     "Quadratic constraint 'parabola' is an equality with quadratic terms, which is not convex"),
    (lambda m, x, y: m.addQConstr(x * x <= y * y, name="double"),  # y may be negative: two cones
     "Quadratic constraint 'double' is not convex: its Q matrix is not positive semi-definite and it is not a "
     "second-order cone"),
    (lambda m, x, y: (m.addQConstr(x * x <= 1), x.setAttr("VType", "I"), m.setObjective(x * x, PMR.MAXIMIZE)),
     "Objective Q matrix is not negative semi-definite (maximization)"),
])
def test_non_convex_models_are_refused(make, build, text):
    m = make()
    x, y = m.addVar(lb=-2, ub=2), m.addVar(lb=-2, ub=2)
    build(m, x, y)
    with pytest.raises(pm.PelmoraError) as info:
        m.optimize()
    assert (info.value.errno, info.value.message) == (PMR.ERROR_Q_NOT_PSD, text)
    assert m.Status == PMR.LOADED


@pytest.mark.parametrize("build, status", [
    # x^2 + y^2 <= 1 and x + y >= 3 cannot meet
    (lambda m, x, y: (m.addQConstr(x * x + y * y <= 1), m.addConstr(x + y >= 3)), PMR.INFEASIBLE),
    # nothing stops x
    (lambda m, x, y: (m.addQConstr(y * y <= 1), m.setObjective(x + y, PMR.MAXIMIZE)), PMR.INF_OR_UNBD),
])
def test_infeasible_and_unbounded(make, build, status):
    m = make()
    x, y = m.addVar(lb=-PMR.INFINITY), m.addVar(lb=-PMR.INFINITY)
    build(m, x, y)
    m.optimize()
    assert m.Status == status and m.SolCount == 0


def test_the_round_limit_hands_the_model_over_to_scip(make):
    # A MIQCP whose loop is stopped after each number of rounds: the loop
    # says why in the log, and SCIP solves the model from there, OPTIMAL
    # within the gap, its answer keeping the constraint.
    def solve(limit):
        m = make(output=1)
        m.Params.LogToConsole = 0
        x1, x2 = (m.addVar(lb=-3, ub=3, vtype=PMR.INTEGER) for _ in range(2))
        z, w = m.addVar(lb=-10), m.addVar(lb=-10)
        q = m.addQConstr((x1 - 1) * (x1 - 1) + (x2 - 0.5) * (x2 - 0.5) + z * z + x1 * z + w * w + 0.5 * w * x2 <= 4.5)
        m.setObjective(3 * x1 + 2 * x2 + z + 0.7 * w, PMR.MAXIMIZE)
        m.Params.MIPGap = 1e-6  # closed only by the last round, so that earlier ones stop short of it
        if limit:
            m.Params.BarIterLimit = limit
        return m, q, log_lines(m)

    full, _, lines = solve(None)
    assert full.Status == PMR.OPTIMAL and not any(line.startswith("Solving with SCIP") for line in lines)
    rounds = sum(line.startswith("Round") for line in lines)
    assert rounds > 2
    for limit in range(1, rounds):
        m, q, lines = solve(limit)
        stopped = "Cutting planes stopped before converging: the round limit (BarIterLimit %d) was reached" % limit
        assert stopped in lines
        assert lines.index(stopped) < lines.index("Solving with SCIP: the cutting-plane loop stopped: the round limit "
                                                  "(BarIterLimit %d) was reached" % limit)
        assert m.Status == PMR.OPTIMAL and m.ObjVal == pytest.approx(full.ObjVal, rel=1e-6)
        assert m.ObjBound >= m.ObjVal and q.QCSlack >= -1e-6


# A continuous portfolio goes to the interior-point solve; with a binary
# beside it, to the loop's relaxation rounds.
LIMIT_LINES = {False: "Interior-point solve: time limit (the time limit was reached)",
               True: "Cutting planes stopped before converging: the time limit was reached"}


@pytest.mark.parametrize("integer", [False, True])
def test_time_limit_ends_the_solve_with_a_log_line(make, integer):
    m = make(output=1)
    m.Params.LogToConsole = 0
    portfolio(m, 1.0)
    if integer:
        m.addVar(vtype=PMR.BINARY)
    m.Params.TimeLimit = 0.0
    lines = log_lines(m)
    assert m.Status == PMR.TIME_LIMIT and m.SolCount == 0
    assert any(line.startswith(LIMIT_LINES[integer]) for line in lines)


@pytest.mark.parametrize("integer, heading", [(False, "Interior-point solve ("), (True, "Round 2:")])
def test_terminate_on_the_way(make, integer, heading):
    m = make(output=1)
    m.Params.LogToConsole = 0
    portfolio(m, 1.0)
    if integer:
        m.addVar(vtype=PMR.BINARY)

    def callback(model, where):
        if where == PMR.Callback.MESSAGE and model.cbGet(PMR.Callback.MSG_STRING).startswith(heading):
            model.terminate()

    m.optimize(callback)
    assert m.Status == PMR.INTERRUPTED and m.SolCount == 0


def test_mip_callbacks_see_only_solutions_that_keep_the_constraints(make):
    m = make()
    x = [m.addVar(ub=5, vtype=PMR.INTEGER) for _ in range(3)]
    m.addQConstr(x[0] * x[0] + 2 * x[1] * x[1] + 3 * x[2] * x[2] <= 20, name="q")
    m.setObjective(x[0] + 2 * x[1] + 2 * x[2], PMR.MAXIMIZE)
    seen = []

    def callback(model, where):
        if where == PMR.Callback.MIPSOL:
            seen.append((model.cbGetSolution(x), model.cbGet(PMR.Callback.MIPSOL_OBJ)))

    m.optimize(callback)
    assert m.Status == PMR.OPTIMAL
    best = max(a + 2 * b + 2 * c for a, b, c in itertools.product(range(6), repeat=3)
               if a * a + 2 * b * b + 3 * c * c <= 20)
    assert m.ObjVal == pytest.approx(best)
    for (a, b, c), value in seen:
        assert a * a + 2 * b * b + 3 * c * c <= 20 + 1e-6
        assert value == pytest.approx(a + 2 * b + 2 * c)


def test_derived_models_keep_norm_constraints(make):
    # linearize states the SOS by rows and keeps the cone as the constraint it
    # is: min |(x, y)|_2 with x + y >= 2 and one of them 0 is 2
    m = make()
    x, y = m.addVar(lb=-3, ub=3), m.addVar(lb=-3, ub=3)
    r = m.addVar(ub=10)
    m.addGenConstrNorm(r, [x, y], 2.0)
    m.addSOS(PMR.SOS_TYPE1, [x, y])
    m.addConstr(x + y >= 2)
    m.setObjective(r)
    m.optimize()
    assert m.ObjVal == pytest.approx(2.0, rel=1e-6)
    lin = m.linearize()
    assert (lin.NumSOS, lin.NumGenConstrs) == (0, 1)
    lin.Params.OutputFlag = 0
    lin.optimize()
    assert lin.Status == m.Status == PMR.OPTIMAL
    assert lin.ObjVal == pytest.approx(m.ObjVal, abs=1e-6)
    lin.dispose()
