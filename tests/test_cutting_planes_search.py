"""The cutting-plane loop's search of models with integers and quadratic
parts keeps the word of a MIP's: each solution it counts, its own included,
is shown at MIPSOL and offered to the lazy constraints first; SolutionLimit,
terminate, Ctrl-C and the other limits end it with their status and the best
solution shown; PoolSearchMode 2 finds the best solutions; OPTIMAL stands
within MIPGap whatever the size of the objective. Answers are checked
against enumeration of the integer assignments."""
import itertools

import numpy as np
import pytest

import rivovivir as pm
from convex_qp_reference import qp_minimum
from rivovivir import PMR
from pace_helpers import Pace
from solve_helpers import make  # noqa: F401 (fixture)
from test_former_crashes import run


# Within this many reference solves (pace_helpers): a search whose cuts
# stall goes on to SCIP at once (up to about 0.3 here), not after a
# thousand rounds; MIPGap 0 ends soon (up to about 3).
HANDED_OVER_WITHIN = 10
SOON = 20

B, I = PMR.BINARY, PMR.INTEGER


def simplex_minimum(h, g, constant=0.0, total=1.0):
    """min 1/2 w'Hw + g'w + constant over w >= 0 with sum w = total."""
    n = len(g)
    a = np.vstack([np.ones(n), -np.ones(n), -np.eye(n)])
    return qp_minimum(h, g, constant, a, np.r_[total, -total, np.zeros(n)])


def assignments(n, most):
    """The 0-1 vectors of n entries with 1 to `most` ones."""
    return [z for z in itertools.product((0, 1), repeat=n) if 1 <= sum(z) <= most]


# Four assets, at most two held, all of the budget invested.
_rng = np.random.default_rng(4)
_F = _rng.normal(size=(4, 4))
SIGMA = 0.1 * (_F @ _F.T / 4 + 0.05 * np.eye(4))
MU = _rng.uniform(0.05, 0.2, 4)


def portfolio_optimum(scale):
    best = min(simplex_minimum(2 * SIGMA[np.ix_(s, s)], -MU[s])
               for s in ([i for i in range(4) if z[i]] for z in assignments(4, 2)))
    return scale * best


def portfolio(scale):
    """min scale (x'Sx - mu'x); returns the optimum."""
    def build(m):
        x, z = m.addMVar(4, ub=1), m.addMVar(4, vtype=B)
        m.addConstr(x.sum() == 1)
        m.addConstr(x <= z)
        m.addConstr(z.sum() <= 2)
        m.setObjective(scale * (x @ SIGMA @ x - MU @ x))
        return portfolio_optimum(scale)
    return build


def tracking_data(budget):
    """Six assets' returns over twelve periods and an index that holds some of
    each, in dollars of a budget."""
    rng = np.random.default_rng(5)
    returns = rng.normal(0.01, 0.05, (12, 6))
    index = returns @ rng.dirichlet(np.ones(6)) + rng.normal(0, 0.005, 12)
    return returns, index * budget


def index_tracking(m, budget, held=2):
    """min |R w - index|^2 over w >= 0 with sum w = budget, at most `held`
    assets held; returns the holding binaries and, per assignment of them,
    its optimum."""
    returns, index = tracking_data(budget)
    n = returns.shape[1]
    w, z = m.addMVar(n, ub=budget), m.addMVar(n, vtype=B)
    m.addConstr(w.sum() == budget)
    m.addConstr(w <= budget * z)
    m.addConstr(z.sum() <= held)
    residual = returns @ w - index
    m.setObjective(residual @ residual)
    optima = {}
    for a in assignments(n, held):
        r = returns[:, [i for i in range(n) if a[i]]]
        optima[a] = simplex_minimum(2 * r.T @ r, -2 * r.T @ index, index @ index, budget)
    return z, optima


def least_squares(seed):
    """Integer least squares: min |A x - b|^2 over integers in [-6, 6]; the
    search shows several solutions before its optimum."""
    def build(m):
        rng = np.random.default_rng(seed)
        a, b = rng.integers(-4, 5, (7, 5)).astype(float), rng.normal(0, 6, 7)
        x = [m.addVar(lb=-6, ub=6, vtype=I) for _ in range(5)]
        residuals = [pm.LinExpr(list(row), x) - side for row, side in zip(a, b)]
        m.setObjective(pm.quicksum(r * r for r in residuals))
    return build


def selection(m):
    """max v'x - f'z with 0 <= x <= u z and |x| within a ball (an MIQCP)."""
    rng = np.random.default_rng(1)
    v, f, u = rng.uniform(1, 10, 10), rng.uniform(1, 10, 10), rng.uniform(1, 3, 10)
    z, x = m.addMVar(10, vtype=B), m.addMVar(10)
    m.addConstr(x <= u * z)
    m.addConstr(x @ x <= 0.25 * (u @ u))
    m.setObjective(v @ x - f @ z, PMR.MAXIMIZE)


def lazy_pick(norm):
    """Three binaries, x_i <= z_i, x within the ball |x|^2 <= 2 (as a
    quadratic constraint, or as a norm 2 constraint); the callback allows one
    z lazily. Returns the optimum with that row."""
    def build(m):
        z = [m.addVar(vtype=B, name=f"z{i}") for i in range(3)]
        x = [m.addVar(ub=1) for _ in range(3)]
        for xi, zi in zip(x, z):
            m.addConstr(xi <= zi)
        if norm:
            m.addGenConstrNorm(m.addVar(ub=2 ** 0.5), x, 2.0)
            m.setObjective(-pm.quicksum(x) - 0.9 * pm.quicksum(z))
            return -1.9  # one item: x = 1
        m.addQConstr(pm.quicksum(xi * xi for xi in x) <= 2)
        m.setObjective(pm.quicksum(xi * xi - 1.9 * xi for xi in x) - pm.quicksum(z))
        return -1.9025  # one item: x = 0.95
    return build


def integer_squares(m):
    x, y = m.addVar(lb=-3, ub=3, vtype=I), m.addVar(lb=-3, ub=3, vtype=I)
    m.setObjective((x - 0.4) * (x - 0.4) + (y - 0.3) * (y - 0.3))


def solve_watching(m, stop_at=None, lazy=False):
    """Solves m with a callback that keeps the value of every solution shown at
    MIPSOL, terminates at the stop_at-th, and with `lazy` allows one of the
    binaries named z* by a lazy row."""
    shown = []
    m.update()
    z = [v for v in m.getVars() if v.VarName.startswith("z")]
    if lazy:
        m.Params.LazyConstraints = 1

    def callback(model, where):
        if where != PMR.Callback.MIPSOL:
            return
        shown.append(model.cbGet(PMR.Callback.MIPSOL_OBJ))
        if lazy and sum(model.cbGetSolution(z)) > 1.5:
            model.cbLazy(pm.quicksum(z) <= 1)
        if len(shown) == stop_at:
            model.terminate()

    m.optimize(callback)
    return shown


# The rows of the faults found: the optimum (a number), or the best solution
# shown ("shown"), with the status.
@pytest.mark.parametrize("build, params, stop_at, lazy, status, answer", [
    (lazy_pick(False), {}, None, True, PMR.OPTIMAL, None),
    (lazy_pick(True), {}, None, True, PMR.OPTIMAL, None),
    (integer_squares, {"SolutionLimit": 1}, None, False, PMR.SOLUTION_LIMIT, "shown"),
    (least_squares(5), {}, 1, False, PMR.INTERRUPTED, "shown"),
    (least_squares(5), {}, 3, False, PMR.INTERRUPTED, "shown"),
    (selection, {}, 2, False, PMR.INTERRUPTED, "shown"),
    (portfolio(1.0), {"MIPGap": 1e-7}, None, False, PMR.OPTIMAL, None),
    (portfolio(1e-3), {}, None, False, PMR.OPTIMAL, None),
    (portfolio(1e-4), {}, None, False, PMR.OPTIMAL, None),
    (portfolio(1e-6), {}, None, False, PMR.OPTIMAL, None),
], ids=["lazy row with a ball", "lazy row with a norm", "SolutionLimit 1", "terminate at the first MIPSOL",
        "terminate at the third MIPSOL", "terminate an MIQCP at the second MIPSOL", "MIPGap 1e-7",
        "objective x1e-3", "objective x1e-4", "objective x1e-6"])
def test_the_search_keeps_its_word(make, build, params, stop_at, lazy, status, answer):
    pace = Pace()
    m = make()
    optimum = build(m)
    for name, value in params.items():
        m.setParam(name, value)
    shown = solve_watching(m, stop_at, lazy)
    assert m.Status == status and m.SolCount >= 1
    if answer == "shown":
        # The best of the solutions shown (every solution counted was shown).
        best = min(shown) if m.ModelSense == PMR.MINIMIZE else max(shown)
        assert m.ObjVal == pytest.approx(best, rel=1e-12)
        assert len(shown) >= (stop_at or 1)
    else:
        assert shown and abs(m.ObjVal - optimum) <= m.Params.MIPGap * abs(optimum) + 1e-12
        # OPTIMAL within MIPGap of a bound that the optimum does not beat
        # (but by HiGHS's optimality tolerance, relative to the objective).
        assert m.MIPGap <= m.Params.MIPGap
        assert m.ObjBound <= optimum + 1e-6 * abs(optimum)
        # Where the cuts stall, the model goes on to SCIP at once, not after
        # a thousand rounds.
        assert m.Runtime < HANDED_OVER_WITHIN * pace.seconds(), (m.Runtime, pace.seconds())
    for q in m.getQConstrs():
        assert q.QCSlack >= -1e-6
    if lazy:
        assert sum(v.X for v in m.getVars() if v.VarName.startswith("z")) <= 1 + 1e-6


def assert_four_best(m, z, optima):
    """Solves m with PoolSearchMode 2 for four solutions and checks the pool
    against the optimum of each assignment of z."""
    m.Params.PoolSearchMode = 2
    m.Params.PoolSolutions = 4
    m.optimize()
    assert m.Status == PMR.OPTIMAL and m.SolCount == 4
    best = sorted(optima.values())[:4]
    gap = m.Params.MIPGap
    for k in range(4):
        m.Params.SolutionNumber = k
        value, chosen = m.PoolObjVal, tuple(round(v) for v in z.Xn)
        # Each the optimum of its assignment and the next best, to MIPGap.
        assert optima[chosen] - 1e-9 * best[0] <= value <= optima[chosen] + gap * abs(optima[chosen])
        assert value == pytest.approx(best[k], rel=2 * gap)


@pytest.mark.parametrize("budget", [1.0, 1e6])
def test_pool_search_mode_2_finds_the_best_assignments(make, budget):
    m = make()
    z, optima = index_tracking(m, budget)
    assert_four_best(m, z, optima)


def lot_tracking(m, seed):
    """Index tracking in dollars of a fund of 3e5: seven assets, at most four
    held, each at least a minimum lot, six periods that the index follows
    exactly (its weights hold all seven); returns the holding binaries and,
    per assignment of them, its optimum."""
    rng = np.random.default_rng(seed)
    fund, n = 3e5, 7
    returns = rng.normal(0.01, 0.05, (6, n))
    index = returns @ rng.dirichlet(np.ones(n)) * fund
    lots = rng.uniform(0.05, 0.1, n) * fund
    w, z = m.addMVar(n, ub=fund), m.addMVar(n, vtype=B)
    m.addConstr(w.sum() == fund)
    m.addConstr(w <= fund * z)
    m.addConstr(w >= lots * z)
    m.addConstr(z.sum() <= 4)
    residual = returns @ w - index
    m.setObjective(residual @ residual)
    optima = {}
    for a in assignments(n, 4):
        held = [i for i in range(n) if a[i]]
        r, k = returns[:, held], len(held)
        rows = np.vstack([np.ones(k), -np.ones(k), -np.eye(k), np.eye(k)])
        optimum = qp_minimum(2 * r.T @ r, -2 * r.T @ index, index @ index, rows,
                             np.r_[fund, -fund, -lots[held], np.full(k, fund)])
        if optimum is not None:
            optima[a] = optimum
    return z, optima


# A step of the loop's search that ends without an answer hands the model
# to SCIP, whose search finds the four best all the same.
@pytest.mark.parametrize("seed", [3, 11])
def test_pool_search_mode_2_finds_the_best_lots(make, seed):
    m = make()
    z, optima = lot_tracking(m, seed)
    assert_four_best(m, z, optima)


def test_pool_gap_keeps_the_solutions_within_it(make):
    m = make()
    z, optima = index_tracking(m, 1.0)
    m.Params.PoolSearchMode = 2
    m.Params.PoolSolutions = 10
    m.Params.PoolGap = 0.7
    m.optimize()
    within = sorted(v for v in optima.values() if v <= 1.7 * min(optima.values()))
    assert m.Status == PMR.OPTIMAL and m.SolCount == len(within) < 10
    assert m.PoolObjBound >= 1.7 * m.ObjVal * (1 - 1e-9)


def test_callbacks_see_the_search_as_one(make):
    """MIPSOL numbers the solutions counted, with the best of them and a bound
    the optimum does not beat; the MIP progress callback and MIPNODE agree."""
    m = make()
    least_squares(5)(m)
    m.Params.PoolSolutions = 100
    sols, progress, nodes = [], [], []

    def callback(model, where):
        if where == PMR.Callback.MIPSOL:
            sols.append([model.cbGet(getattr(PMR.Callback, "MIPSOL_" + k)) for k in ("OBJ", "OBJBST", "OBJBND",
                                                                                       "SOLCNT")])
        elif where == PMR.Callback.MIP:
            progress.append([model.cbGet(getattr(PMR.Callback, "MIP_" + k)) for k in ("OBJBST", "OBJBND")])
        elif where == PMR.Callback.MIPNODE:
            nodes.append(len(model.cbGetNodeRel(model.getVars())))

    m.optimize(callback)
    assert m.Status == PMR.OPTIMAL and nodes and set(nodes) == {5}
    optimum = m.ObjVal
    assert [s[3] for s in sols] == list(range(1, len(sols) + 1)) and len(sols) == m.SolCount >= 3
    assert [s[1] for s in sols] == list(itertools.accumulate((s[0] for s in sols), min))
    assert sols[-1][1] == pytest.approx(optimum)
    for best, bound in progress:
        assert best >= optimum - 1e-9 and bound <= optimum + 1e-9
    assert all(s[2] <= optimum + 1e-9 for s in sols)


# Each limit on an integer least squares (optimum 64.48, several solutions
# shown before it): its status, and the best solution shown where it has one.
@pytest.mark.parametrize("name, value, status", [
    ("TimeLimit", 0.0, PMR.TIME_LIMIT),
    ("SolutionLimit", 2, PMR.SOLUTION_LIMIT),
    ("NodeLimit", 0, PMR.NODE_LIMIT),
    ("IterationLimit", 1, PMR.ITERATION_LIMIT),
    ("BestObjStop", 1000.0, PMR.USER_OBJ_LIMIT),
    ("BestBdStop", 1.0, PMR.USER_OBJ_LIMIT),
    ("Cutoff", 10.0, PMR.CUTOFF),
])
def test_limits_end_the_search_with_their_status(make, name, value, status):
    m = make()
    least_squares(5)(m)
    m.setParam(name, value)
    shown = solve_watching(m)
    assert m.Status == status
    if m.SolCount:
        assert m.ObjVal == pytest.approx(min(shown), rel=1e-12)
    if name in ("SolutionLimit", "BestObjStop"):
        assert m.SolCount >= 1 and (name != "BestObjStop" or m.ObjVal <= value)


def test_a_start_is_the_first_solution(make):
    m = make()
    least_squares(5)(m)
    m.update()
    for v in m.getVars():
        v.Start = 0.0
    m.Params.SolutionLimit = 1
    shown = solve_watching(m)
    start = m.ObjVal
    assert m.Status == PMR.SOLUTION_LIMIT and m.SolCount == 1 and [v.X for v in m.getVars()] == [0.0] * 5
    assert shown in ([], [start])
    m.Params.SolutionLimit = 2000000000
    m.reset()
    m.optimize()
    assert m.Status == PMR.OPTIMAL and m.ObjVal < start


CTRL_C_AT_THIRD_MIPSOL = """
    import os, signal
    from test_cutting_planes_search import least_squares
    env = pm.Env(empty=True)
    env.setParam("OutputFlag", 0)
    env.start()
    m = pm.Model(env=env)
    least_squares(5)(m)
    shown = []

    def callback(model, where):
        if where == pm.PMR.Callback.MIPSOL:
            shown.append(model.cbGet(pm.PMR.Callback.MIPSOL_OBJ))
            if len(shown) == 3:
                os.kill(os.getpid(), signal.SIGINT)

    m.optimize(callback)
    print(m.Status, m.SolCount > 0 and m.ObjVal == min(shown), len(shown) >= 3)
    """


def test_ctrl_c_keeps_the_best_solution_shown(tmp_path):
    assert run(CTRL_C_AT_THIRD_MIPSOL, cwd=tmp_path).split() == [str(PMR.INTERRUPTED), "True", "True"]


# MIPGap 0 asks for more than the cuts resolve on these: OPTIMAL only where
# the gap closed within MIPGapAbs, else SUBOPTIMAL with the best solution,
# soon.
@pytest.mark.parametrize("build", [selection, portfolio(1.0), least_squares(5)],
                         ids=["ball selection", "portfolio", "least squares"])
def test_optimal_only_within_mipgap(make, build):
    pace = Pace()
    m = make()
    build(m)
    m.Params.MIPGap = 0.0
    m.optimize()
    assert m.Status in (PMR.OPTIMAL, PMR.SUBOPTIMAL) and m.Runtime < SOON * pace.seconds(), (m.Runtime, pace.seconds())
    gap = abs(m.ObjVal - m.ObjBound)
    assert (gap <= m.Params.MIPGapAbs) == (m.Status == PMR.OPTIMAL)
    assert gap <= 1e-6 * abs(m.ObjVal)


def ellipsoid_integers(m, seed):
    """Four integers in [-5, 5], a convex quadratic objective, one row and
    one ellipsoid; returns the variables and the optimum with x0 <= -2, by
    enumeration."""
    rng = np.random.default_rng(seed)
    f, e = rng.normal(size=(4, 4)), rng.normal(size=(4, 4))
    q, c = f @ f.T / 4 + 0.2 * np.eye(4), rng.uniform(-8, 8, 4)
    a, side = rng.integers(-3, 4, 4).astype(float), float(rng.integers(0, 6))
    ellipsoid, radius = e @ e.T / 4 + 0.5 * np.eye(4), rng.uniform(20, 60)
    x = m.addMVar(4, lb=-5, ub=5, vtype=I)
    m.addConstr(a @ x <= side)
    m.addConstr(x @ ellipsoid @ x <= radius)
    m.setObjective(x @ q @ x + c @ x)
    points = np.array(list(itertools.product(range(-5, 6), repeat=4)), dtype=float)
    kept = ((points @ a <= side) & (np.einsum("ij,jk,ik->i", points, ellipsoid, points) <= radius)
            & (points[:, 0] <= -2))
    values = np.einsum("ij,jk,ik->i", points, q, points) + points @ c
    return x, values[kept].min()


# Models whose rejected points HiGHS reported more than once in a run.
@pytest.mark.parametrize("seed", [8, 30, 43])
def test_each_candidate_is_shown_once(make, seed):
    m = make()
    x, optimum = ellipsoid_integers(m, seed)
    m.Params.LazyConstraints = 1
    shown = []

    def callback(model, where):
        if where == PMR.Callback.MIPSOL:
            point = tuple(round(v) for v in model.cbGetSolution(x.tolist()))
            shown.append(point)
            if point[0] > -2:
                model.cbLazy(x[0].item() <= -2)

    m.optimize(callback)
    assert len(shown) == len(set(shown))
    assert m.Status == PMR.OPTIMAL and m.ObjVal == pytest.approx(optimum, abs=1e-6)
