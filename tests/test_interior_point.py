"""Continuous models with quadratic constraints, cones and norms are solved
first by an interior-point solve (Ipopt inside SCIP's library, in units of
their own): the optimum, OPTIMAL, at every scale, checked against closed
forms. Cones are recognised by the factorisation of W, whatever the signs of
its entries. SCIP's answers on models with integers whose quadratic
constraints its point leans on are brought onto them by the same solve, with
the integers held."""
import time

import numpy as np
import pytest
import scipy.sparse as sp

import rivovivir as pm
from rivovivir import PMR
from pace_helpers import Pace
from solve_helpers import make  # noqa: F401 (fixture)
from test_former_crashes import run
from test_quadratic_solve import log_lines
from test_scip_process import CHURNED_FORKS, FORKED_SOLVES


def test_a_weighted_ball_beside_a_budget_row_is_solved_to_its_optimum(make):
    # The cutting-plane loop's rounds stalled at a violation of 2.2e-6 here,
    # and SCIP ended SUBOPTIMAL.
    ub = [33.71952461889211, 68.76326673866015, 77.27070905565829]
    c = [-1.9428345160317095, -1.6245485692927795, -1.2554490708890746]
    q = [0.007274483271876552, 0.007159879892639513, 0.0032489275721223833]
    w = [0.998731552074009, 0.6732804191280514, 1.5791533854854123]
    m = make(output=1)
    m.Params.LogToConsole = 0
    x = m.addVars(3, ub=ub)
    m.addConstr(x.sum() <= 179.75350041321053)
    ball = m.addQConstr(pm.quicksum(w[i] * x[i] * x[i] for i in range(3)) <= 1e4)
    m.setObjective(pm.quicksum(q[i] * x[i] * x[i] + c[i] * x[i] for i in range(3)))
    lines = log_lines(m)
    assert m.Status == PMR.OPTIMAL
    assert m.ObjVal == pytest.approx(-198.7072239, abs=1e-7)
    assert ball.QCSlack >= -1e-6
    assert any(line.startswith("Interior-point solve: optimal, objective -198.70722") for line in lines)
    assert not any(line.startswith("Round") for line in lines)


def test_a_model_the_conic_solve_hands_on_reaches_highs_with_its_log(make):
    # The solve's HiGHS instance is made only once the cutting-plane loop
    # needs it: it must come with the log and the callback's events all
    # the same. A dense W over free columns: the conic certificate proves
    # nothing there, and the loop proves the model infeasible.
    rng = np.random.default_rng(3)
    B = rng.normal(size=(5, 5))
    m = make(output=1)
    m.Params.LogToConsole = 0
    x = m.addMVar(5, lb=-PMR.INFINITY)
    m.addConstr(x @ (B @ B.T + 0.1 * np.eye(5)) @ x <= 1)
    m.addConstr(x.sum() >= 8)
    lines = log_lines(m)
    assert m.Status == PMR.INFEASIBLE
    handed = lines.index("Solving with the cutting-plane loop: the interior-point solve proved no optimum")
    # HiGHS states its banner once a thread; the LP it is given, every run.
    assert any(line.startswith("LP has ") for line in lines[handed:])


@pytest.mark.parametrize("assets", [1, 3])
def test_market_impact_in_dollars(make, assets):
    # max a x - b t with t >= x^1.5 (s^2 <= x, x^2 <= s t) and x <= u, each
    # asset alone: x = min(u, (2a / 3b)^2). SCIP's points, at the optimum in
    # its units, were all dropped at read-back (one asset), or it ran to its
    # time limit (three).
    rng = np.random.default_rng(7)
    a = np.concatenate([[0.007141166769233292], rng.uniform(0.004, 0.01, assets - 1)])
    b = np.concatenate([[1.4970557776830777e-06], rng.uniform(0.8e-6, 2e-6, assets - 1)])
    u = np.concatenate([[4045198.7144844625], rng.uniform(1e6, 5e6, assets - 1)])
    m = make()
    m.Params.TimeLimit = 5
    terms = []
    for i in range(assets):
        x, s, t = m.addVar(), m.addVar(), m.addVar()
        m.addQConstr(s * s <= x)
        m.addQConstr(x * x <= s * t)
        m.addConstr(x <= u[i])
        terms += [a[i] * x, -b[i] * t]
    m.setObjective(pm.quicksum(terms), PMR.MAXIMIZE)
    m.optimize()
    best = np.minimum(u, (2 * a / (3 * b)) ** 2)
    assert m.Status == PMR.OPTIMAL
    assert m.ObjVal == pytest.approx(float(np.sum(a * best - b * best ** 1.5)), rel=1e-8)
    if assets == 1:
        assert m.ObjVal == pytest.approx(16707.43, abs=0.01)


W = np.array([[1.0, -0.5], [-0.5, 1.0]])  # positive definite, a negative entry off its diagonal
A = np.array([1.0, 2.0])


def quadratic(x, matrix):
    return pm.quicksum(matrix[i, j] * x[i] * x[j] for i in range(2) for j in range(2) if matrix[i, j] != 0.0)


def cone(m):
    # min t s.t. x'Wx <= t^2, a'x = 1: t = 1 / sqrt(a'W^-1 a)
    x, t = [m.addVar(lb=-10) for _ in range(2)], m.addVar()
    m.addQConstr(quadratic(x, W) <= t * t)
    m.addConstr(A[0] * x[0] + A[1] * x[1] == 1)
    m.setObjective(t)
    return 1 / np.sqrt(A @ np.linalg.solve(W, A))


def cone_of_a_difference(m):
    # the same cone written (x0 - x1)^2 + x1^2 <= t^2: W = [[1, -1], [-1, 2]]
    x, t = [m.addVar(lb=-10) for _ in range(2)], m.addVar()
    m.addQConstr((x[0] - x[1]) * (x[0] - x[1]) + x[1] * x[1] <= t * t)
    m.addConstr(A[0] * x[0] + A[1] * x[1] == 1)
    m.setObjective(t)
    return 1 / np.sqrt(A @ np.linalg.solve(np.array([[1.0, -1.0], [-1.0, 2.0]]), A))


def rotated_cone(m):
    # min s s.t. x'Wx <= s z, z <= 2, a'x = 1: s = 1 / (2 a'W^-1 a)
    x, s, z = [m.addVar(lb=-10) for _ in range(2)], m.addVar(), m.addVar(ub=2)
    m.addQConstr(quadratic(x, W) <= s * z)
    m.addConstr(A[0] * x[0] + A[1] * x[1] == 1)
    m.setObjective(s)
    return 1 / (2 * A @ np.linalg.solve(W, A))


def robust_row(m):
    # max x0 s.t. x0 + |P x|_2 <= 1 with P = [[1, -1], [0, 1]], written
    # x0 + t <= 1, x'P'Px <= t^2: x1 = x0 / 2 leaves |Px| = x0 / sqrt(2)
    x, t = [m.addVar(lb=-10) for _ in range(2)], m.addVar()
    P = np.array([[1.0, -1.0], [0.0, 1.0]])
    m.addQConstr(quadratic(x, P.T @ P) <= t * t)
    m.addConstr(x[0] + t <= 1)
    m.setObjective(x[0], PMR.MAXIMIZE)
    return 1 / (1 + 1 / np.sqrt(2))


@pytest.mark.parametrize("build", [cone, cone_of_a_difference, rotated_cone, robust_row])
def test_cones_are_judged_by_the_factorisation_of_w(make, build):
    # Each was refused as "not positive semi-definite and not a second-order cone".
    m = make()
    expected = build(m)
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    assert m.ObjVal == pytest.approx(expected, rel=1e-7)
    assert m.getQConstrs()[0].QCSlack >= -1e-6


# min -x - y + k t + q x^2 over x^2 + y^2 <= t^2 (and, with q = 1, a row and
# an ellipse): the apex x = y = t = 0 is a stationary point of the cone's
# quadratic form, and was answered OPTIMAL there (objective 0).
APEX_CASES = [  # k, q, optimum (a closed form, or a local solver from 20 starts)
    (0.5, 0.0, -2 + 0.5 * np.sqrt(2)),
    (1.3, 0.0, -2 + 1.3 * np.sqrt(2)),
    (0.5, 1.0, -0.9045671683741432),
    (1.3, 1.0, -0.007168806854095745),
]


@pytest.mark.parametrize("k, q, optimum", APEX_CASES)
def test_a_cone_is_not_left_at_its_apex(make, k, q, optimum):
    m = make()
    x, y, t = m.addVar(lb=-10, ub=1 if q == 0 else 10), m.addVar(lb=-10, ub=1 if q == 0 else 10), m.addVar()
    m.addQConstr(x * x + y * y <= t * t)
    if q:
        m.addConstr(x + y <= 3)
        m.addQConstr(x * x + 2 * y * y <= 4)
    m.setObjective(-x - y + k * t + q * x * x)
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    assert m.ObjVal == pytest.approx(optimum, abs=1e-7)


def test_thousands_of_rotated_cones_left_at_their_apex(make):
    # min sum a_i s_i + c'x over x_i^2 <= s_i z_i, sum z = sum x = 1: the
    # optimum puts x and z wholly on the i of least a_i + c_i (its optimality
    # conditions hold for this seed: checked below), every other cone at its
    # apex, where Ipopt stayed in its restoration phase without end.
    n = 2000
    rng = np.random.default_rng(1)
    c, a = 0.01 * rng.normal(size=n), rng.uniform(0.5, 1.5, n)
    best = np.argmin(a + c)
    assert np.all(np.abs(2 * a[best] + c[best] - c) <= 2 * np.sqrt(a[best] * a))
    m = make()
    m.Params.TimeLimit = 60
    x, s, z = m.addVars(n, lb=-PMR.INFINITY), m.addVars(n), m.addVars(n)
    for i in range(n):
        m.addQConstr(x[i] * x[i] <= s[i] * z[i])
    m.addConstr(z.sum() == 1)
    m.addConstr(x.sum() == 1)
    m.setObjective(pm.quicksum(a[i] * s[i] + c[i] * x[i] for i in range(n)))
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    assert m.ObjVal == pytest.approx(a[best] + c[best], rel=1e-6)


def robust_lp(m, n, rows):
    # Robust LP rows a_i'x + |P_i x| <= b_i over random sparse rows, each of
    # about 20 of the n columns, P_i diagonal over 5 of them: the factor of
    # the conic method's Newton system ends in a block of about as many
    # columns as rows that is nearly dense.
    rng = np.random.default_rng(1)
    x = m.addMVar(n, ub=10.0)
    t = m.addMVar(rows)
    A = sp.csr_matrix((rng.uniform(size=20 * rows), (np.repeat(np.arange(rows), 20), rng.integers(0, n, 20 * rows))),
                      shape=(rows, n))
    m.addConstr(A @ x + t <= n / 4)
    xs, ts = x.tolist(), t.tolist()
    for i in range(rows):
        support = rng.choice(n, size=5, replace=False)
        cone = pm.QuadExpr()
        cone.addTerms(list((0.1 * rng.uniform(size=5)) ** 2) + [-1.0], [xs[j] for j in support] + [ts[i]],
                      [xs[j] for j in support] + [ts[i]])
        m.addQConstr(cone <= 0)
    m.setObjective(-rng.uniform(0.5, 1.5, n) @ x)
    return m


def test_time_limit_is_kept_within_a_long_factorisation(make):
    # The conic method's factorisations took seconds each column by column
    # (the solve ran 8.5 s with a limit of 1 s before the clock was looked
    # at within one); with the dense end, a few tenths, the clock looked at
    # between its panels.
    pace = Pace()
    m = robust_lp(make(), 25000, 2500)
    m.Params.TimeLimit = 1.0
    began = time.perf_counter()
    m.optimize()
    took = time.perf_counter() - began
    assert m.Status == PMR.TIME_LIMIT
    assert took - 1.0 < 4 * pace.seconds(), (took, pace.seconds())


def test_a_factor_that_ends_dense_is_factorised_at_the_dense_pace(make):
    # 11,000 columns and 1,100 rows: the factor ends in a block of 1,200
    # columns, 94% of its work. The conic method took 13 s on it column by
    # column (65 reference solves), 1 s with the block factorised dense (the
    # whole solve 4 to 5 reference solves); on one thread as on several, to
    # the same optimum.
    objectives = []
    for threads in (0, 1):
        pace = Pace()
        m = robust_lp(make(output=1), 11000, 1100)
        m.Params.LogToConsole = 0
        m.Params.Threads = threads
        began = time.perf_counter()
        lines = log_lines(m)
        took = time.perf_counter() - began
        assert m.Status == PMR.OPTIMAL, threads
        assert not any("Ipopt" in line for line in lines), (threads, lines)
        assert took < 10 * pace.seconds(), (threads, took, pace.seconds())
        objectives.append(m.ObjVal)
    assert objectives[1] == pytest.approx(objectives[0], rel=1e-9)


def test_a_norm_whose_result_sits_in_a_row_is_solved_as_a_cone(make):
    # max sum y with t = |y|_2 and the row t <= 1.5: t is lowered onto the norm
    m = make()
    y, t = [m.addVar(lb=-1, ub=1) for _ in range(3)], m.addVar()
    m.addGenConstrNorm(t, y, 2.0)
    m.addConstr(t <= 1.5)
    m.setObjective(pm.quicksum(y), PMR.MAXIMIZE)
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    assert m.ObjVal == pytest.approx(1.5 * np.sqrt(3), rel=1e-8)
    assert t.X == pytest.approx(np.linalg.norm([v.X for v in y]), abs=1e-9)


# Seeded models with closed-form optima at scales 1 to 1e9: W dense and
# positive definite with negative entries off its diagonal.
def dense_w(rng, n):
    B = rng.normal(size=(n, n)) / np.sqrt(n)
    return B.T @ B + 0.2 * np.eye(n) - 0.05 * (np.ones((n, n)) - np.eye(n)) / n


def ball_family(m, rng, scale):
    # min c'x s.t. x'Wx <= R^2: x = -R W^-1 c / sqrt(c'W^-1 c)
    n = 4
    W, c = dense_w(rng, n), rng.uniform(-1, 1, n)
    x = m.addMVar(n, lb=-PMR.INFINITY)
    m.addMQConstr(W, None, "<", scale ** 2, x, x)
    m.setObjective(c @ x)
    return -scale * np.sqrt(c @ np.linalg.solve(W, c))


def with_negative(W, entries):
    """W over x, bordered by the columns of the cone's other side, with
    `entries` ((row, col, value) among those columns) below."""
    n, k = len(W), 1 + max(max(r, c) for r, c, _ in entries)
    Q = np.zeros((n + k, n + k))
    Q[:n, :n] = W
    for r, c, v in entries:
        Q[n + r, n + c] = v
    return Q


def cone_family(m, rng, scale):
    # min t s.t. x'Wx <= t^2, a'x = R: t = R / sqrt(a'W^-1 a)
    n = 4
    W, a = dense_w(rng, n), rng.uniform(0.5, 1.5, n)
    v = m.addMVar(n + 1, lb=[-PMR.INFINITY] * n + [0.0])
    m.addMQConstr(with_negative(W, [(0, 0, -1.0)]), None, "<", 0.0, v, v)
    m.addConstr(a @ v[:n] == scale)
    m.setObjective(v[n].item() + 0.0)
    return scale / np.sqrt(a @ np.linalg.solve(W, a))


def rotated_family(m, rng, scale):
    # min s s.t. x'Wx <= s z, z <= Z, a'x = R: s = R^2 / (Z a'W^-1 a)
    n = 4
    W, a = dense_w(rng, n), rng.uniform(0.5, 1.5, n)
    v = m.addMVar(n + 2, lb=[-PMR.INFINITY] * n + [0.0, 0.0], ub=[PMR.INFINITY] * (n + 1) + [np.sqrt(scale)])
    m.addMQConstr(with_negative(W, [(0, 1, -1.0)]), None, "<", 0.0, v, v)
    m.addConstr(a @ v[:n] == scale)
    m.setObjective(v[n].item() + 0.0)
    return scale ** 2 / (np.sqrt(scale) * (a @ np.linalg.solve(W, a)))


@pytest.mark.parametrize("family", [ball_family, cone_family, rotated_family])
@pytest.mark.parametrize("scale", [1.0, 1e3, 1e6, 1e9])
def test_seeded_family_at_every_scale(make, family, scale):
    # The conic method answers each: its point, a rounding beyond what the
    # quadratic constraint holds to at the larger scales, is brought onto it.
    for seed in range(3):
        m = make(output=1)
        m.Params.LogToConsole = 0
        expected = family(m, np.random.default_rng(seed), scale)
        lines = log_lines(m)
        assert m.Status == PMR.OPTIMAL, seed
        assert m.ObjVal == pytest.approx(expected, rel=1e-7), seed
        assert not any("Ipopt" in line for line in lines), (seed, lines)


@pytest.mark.parametrize("sense", [PMR.MINIMIZE, PMR.MAXIMIZE])
def test_multipliers_are_the_objectives_rates_in_the_sides(make, sense):
    # min/max of a linear objective over a ball, a row and a bound that bind.
    def solve(row_side=3.0, ball_side=5.0, ub=0.5, duals=True):
        m = make()
        m.Params.QCPDual = int(duals)
        x, y, z = m.addVar(lb=-5), m.addVar(lb=-5), m.addVar(ub=ub)
        sign = 1 if sense == PMR.MINIMIZE else -1
        row = m.addConstr(x + y + z <= row_side)
        ball = m.addQConstr(x * x + 2 * y * y <= ball_side)
        m.setObjective(sign * (-x - 3 * y - 2 * z), sense)
        m.optimize()
        assert m.Status == PMR.OPTIMAL
        return m, row, ball, z

    m, row, ball, z = solve()
    step = 1e-4
    assert row.Pi == pytest.approx((solve(row_side=3.0 + step)[0].ObjVal - m.ObjVal) / step, rel=1e-3, abs=1e-6)
    assert ball.QCPi == pytest.approx((solve(ball_side=5.0 + step)[0].ObjVal - m.ObjVal) / step, rel=1e-3)
    assert z.RC == pytest.approx((solve(ub=0.5 + step)[0].ObjVal - m.ObjVal) / step, rel=1e-3, abs=1e-6)
    # without QCPDual, none
    m, row, ball, z = solve(duals=False)
    with pytest.raises(AttributeError, match="Unable to retrieve attribute 'QCPi'"):
        ball.QCPi


def cone_with_side(m, side):
    # min -x - y + 1.3 t over x^2 + y^2 - t^2 <= side (a cone for side <= 0)
    x, y, t = m.addVar(lb=-10, ub=1), m.addVar(lb=-10, ub=1), m.addVar(ub=5)
    return m.addQConstr(x * x + y * y - t * t <= side), -x - y + 1.3 * t


def rotated_cone_with_side(m, side):
    # min -x + 0.7 s over x^2 - s z <= side
    x, s, z = m.addVar(lb=-10, ub=2), m.addVar(ub=3), m.addVar(ub=1)
    return m.addQConstr(x * x - s * z <= side), -x + 0.7 * s


@pytest.mark.parametrize("build", [cone_with_side, rotated_cone_with_side])
@pytest.mark.parametrize("sense", [PMR.MINIMIZE, PMR.MAXIMIZE])
def test_cone_multipliers_are_the_objectives_rates_in_their_sides(make, build, sense):
    def solve(side):
        m = make()
        m.Params.QCPDual = 1
        q, objective = build(m, side)
        m.setObjective(objective if sense == PMR.MINIMIZE else -objective, sense)
        m.optimize()
        assert m.Status == PMR.OPTIMAL
        return m.ObjVal, q.QCPi

    rate = solve(-0.5)[1]
    step = 1e-5
    assert rate == pytest.approx((solve(-0.5 + step)[0] - solve(-0.5 - step)[0]) / (2 * step), rel=1e-4)


def items_in_a_ball(m, seed, radius=1e6, n=10):
    # Items x_i <= u_i z_i switched by binaries, within sum w x^2 <= t^2,
    # t <= R: SCIP solves it first.
    rng = np.random.default_rng(seed)
    w, u = rng.uniform(0.5, 2.0, n), rng.uniform(0.3, 0.8, n) * radius
    c, f = rng.uniform(0.5, 1.5, n), rng.uniform(0.05, 0.2, n) * radius
    x = [m.addVar(ub=u[i]) for i in range(n)]
    z = [m.addVar(vtype=PMR.BINARY) for _ in range(n)]
    t = m.addVar(ub=radius)
    for i in range(n):
        m.addConstr(x[i] <= u[i] * z[i])
    ball = m.addQConstr(pm.quicksum(w[i] * x[i] * x[i] for i in range(n)) <= t * t)
    m.setObjective(pm.quicksum(-c[i] * x[i] + f[i] * z[i] for i in range(n)))
    m.Params.MIPGap = 1e-4
    return ball


@pytest.mark.parametrize("seed", [3, 8])
def test_scip_answers_within_the_gap_are_optimal(make, seed):
    # SCIP's best point leaned on the ball beyond what the model holds it to
    # (1e-12 of t^2): SUBOPTIMAL within 6e-7 of its bound. The continuous
    # rest at its integers, solved by the interior-point solve, keeps it.
    m = make(output=1)
    m.Params.LogToConsole = 0
    ball = items_in_a_ball(m, seed)
    lines = log_lines(m)
    assert any(line.startswith("Solving with SCIP") for line in lines)
    assert m.Status == PMR.OPTIMAL
    assert m.ObjVal - m.ObjBound <= 1e-4 * abs(m.ObjVal)
    assert ball.QCSlack >= -1e-12 * 1e12


# Children forked at random moments while threads solve continuous QCPs
# with Ipopt: a child that may have inherited MUMPS's lock held solves by the
# cutting-plane loop instead, and ends (FORKED_SOLVES's children solve
# semi_model(), here the ball).
BALL = """
def semi_model():
    m = pm.Model()
    m.Params.OutputFlag = 0
    x = m.addVars(3, lb=-10)
    m.addQConstr(x[0] * x[0] + 2 * x[1] * x[1] + 3 * x[2] * x[2] - x[0] * x[1] <= 4)
    m.setObjective(x[0] + x[1] + x[2], pm.PMR.MAXIMIZE)
    return m
"""


def test_children_forked_while_threads_run_ipopt_end_their_solves(tmp_path):
    out = run(BALL, FORKED_SOLVES, CHURNED_FORKS, """
    churned_forks(60, 3, 40)
    """, cwd=tmp_path)
    assert out.splitlines()[0] == "children 60 failed: []"
