"""An optimum stands only for a model that has one. HiGHS's MIP search and
QP solver may call a model without an optimum optimal (at a point far out,
such as 1e7) or, the QP solver, not end on it: a direction of the model
along which the objective improves without end, from a point that keeps the
model, makes the answer UNBOUNDED. Seeded random QPs and MIPs are checked
against scipy: a point of the rows from milp, a direction from linprog."""
import numpy as np
import pytest
from scipy.optimize import Bounds, LinearConstraint, linprog, milp

import rivovivir as pm
from rivovivir import PMR
from pace_helpers import Pace
import qp_conditions
from solve_helpers import make  # noqa: F401


# A model without optimum ends within this many reference solves
# (pace_helpers; up to about 0.15 here), not at its TimeLimit of 3 s.
UNBOUNDED_WITHIN = 3

INF = PMR.INFINITY
DIRECTION_LINE = "Solving for a direction along which the objective improves without end"


def build(m, c, rows, lb, ub, integer=(), q=None, maximize=False):
    """rows: (coefficients, sense, rhs); q: the matrix of x'Qx, or None."""
    x = [m.addVar(lb=max(lo, -INF), ub=min(hi, INF), vtype=PMR.INTEGER if j in integer else PMR.CONTINUOUS)
         for j, (lo, hi) in enumerate(zip(lb, ub))]
    for coefficients, sense, rhs in rows:
        m.addLConstr(pm.LinExpr(list(coefficients), x), sense, rhs)
    objective = pm.QuadExpr(pm.LinExpr(list(c), x))
    for (i, j), v in np.ndenumerate(np.zeros((0, 0)) if q is None else np.asarray(q)):
        if v:
            objective.add(v * x[i] * x[j])
    m.setObjective(objective, PMR.MAXIMIZE if maximize else PMR.MINIMIZE)
    return m


# x0 - x1 <= 1, minimise x0^2 - x1: x1 grows without end, x0 free or not.
QP_FREE = dict(c=[0, -1], rows=[([1, -1], "<", 1)], lb=[-INF, -INF], ub=[INF, INF], q=[[1, 0], [0, 0]])
QP_NONNEGATIVE = dict(QP_FREE, lb=[0, 0])
# HiGHS's QP solver runs on this one until the time limit; along (-2, 1, -1, -1)
# the rows and x3 <= 3 stay kept, Q d = 0 and the objective falls by 4.
QP_SPINNING = dict(c=[1, -1, 0, 1], rows=[([-2, -1, 1, 2], "<", -2)], lb=[-INF] * 4, ub=[INF, INF, INF, 3],
                   q=[[0, 0, 0, 0], [0, 1, -1, 2], [0, -1, 1, -2], [0, 2, -2, 4]])
# x = (0, 1, 0, 1) keeps the rows, and so does x + k (3, 1, 0, 0) for k >= 0,
# where the objective falls by 7k. HiGHS's search answers optimal at -57.
MIP_A = dict(c=[-2, -1, 0, 0], rows=[([1, -3, 0, 1], "<", 2), ([-1, -1, -1, 2], "<", 2), ([2, -1, -1, 2], ">", -3)],
             lb=[-INF, 0, -2, 0], ub=[INF, INF, 3, 5], integer=(0, 1, 2))
# x = (-7, 4, 3, 3) is feasible, and so is x + k (-1, -1, 0, 0) for k >= 0,
# where the objective rises by k. HiGHS's search without presolve answers
# optimal.
MIP_B = dict(c=[0, -1, 1, -1], rows=[([1, -2, 3, 1], ">", -3), ([-3, 1, 2, -3], ">", 3), ([3, 3, 3, -1], "<", -2)],
             lb=[-INF, -INF, -2, 0], ub=[INF, 5, 3, 3], integer=(1, 3), maximize=True)


@pytest.mark.parametrize("model, presolve", [
    (QP_FREE, -1), (QP_FREE, 0), (QP_NONNEGATIVE, -1), (QP_SPINNING, -1),
    (MIP_A, -1), (MIP_A, 0), (MIP_B, 0),
])
def test_a_model_without_optimum_is_unbounded(make, model, presolve):
    pace = Pace()
    m = build(make(), **model)
    m.Params.Presolve, m.Params.TimeLimit = presolve, 3
    m.optimize()
    assert m.Status == PMR.UNBOUNDED
    assert m.Runtime < UNBOUNDED_WITHIN * pace.seconds(), (m.Runtime, pace.seconds())
    assert m.SolCount == 0
    for read in (lambda: m.ObjVal, lambda: m.getVars()[0].X, lambda: m.ObjBound):
        with pytest.raises(AttributeError):
            read()


def with_second_objective(m, priority):
    """A bounded objective on a variable of its own, at `priority` (the model's is 0)."""
    y = m.addVar(ub=1)
    m.setObjectiveN(pm.LinExpr(1, y), 1, priority)
    return m


# The quadratic objective can only be of the lowest priority.
@pytest.mark.parametrize("model, priority", [(QP_FREE, 1), (MIP_A, -1), (MIP_A, 1)])
def test_an_unbounded_level_of_several_objectives(make, model, priority):
    # Unbounded on the first level or after a bounded one.
    m = with_second_objective(build(make(), **model), priority)
    m.optimize()
    assert (m.Status, m.SolCount) == (PMR.UNBOUNDED, 0)


def lazy_callback(seen):
    def callback(model, where):
        if where == PMR.Callback.MIPSOL:
            seen.append(model.cbGetSolution(model.getVars()))
    return callback


def test_lazy_constraints_still_to_come_leave_the_optimum_unknown(make):
    # Rows from the callback might bound the model: no proof either way,
    # so the answer is a solution, not an optimum.
    m = build(make(), **MIP_A)
    m.Params.LazyConstraints = 1
    seen = []
    m.optimize(lazy_callback(seen))
    assert m.Status == PMR.SUBOPTIMAL
    assert m.SolCount >= 1 and m.MaxVio <= 1e-6
    assert list(m.getAttr("X", m.getVars())) in seen


def log_of(m, tmp_path):
    m.Params.OutputFlag, m.Params.LogToConsole = 1, 0
    m.Params.LogFile = str(tmp_path / "solve.log")
    m.optimize()
    m.Params.LogFile = ""
    return (tmp_path / "solve.log").read_text()


# Bounded MIPs and a QP: min x - z over x >= 2 - z0 - z1 - z2, z binary.
COVER = dict(c=[1, -1, -1, -1], rows=[([1, 1, 1, 1], ">", 2)], lb=[-INF, 0, 0, 0], ub=[INF, 1, 1, 1],
             integer=(1, 2, 3))


@pytest.mark.parametrize("model, directions", [
    # Every column bounded, or none free on the side the objective improves towards: nothing to solve.
    (dict(COVER, lb=[-5, 0, 0, 0], ub=[5, 1, 1, 1]), 0),
    (dict(COVER, c=[-1, -1, -1, -1], ub=[0, 1, 1, 1]), 0),
    (dict(COVER, q=np.diag([1, 0, 0, 0]), lb=[-5, -1, -1, -1], integer=()), 0),
    # Q among the columns that may move outweighed by its diagonal (positive definite): Q d = 0 holds them.
    (dict(COVER, c=[1, -1, -1, -1], q=[[2, 1, 0, 0], [0, 2, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]],
          lb=[-INF] * 4, ub=[INF] * 4, integer=()), 0),
    # A free column the objective drives down: one direction solve, not one per pool step.
    (COVER, 1),
])
def test_the_direction_is_solved_for_only_where_one_can_exist(make, tmp_path, model, directions):
    m = build(make(), **model)
    m.Params.PoolSearchMode, m.Params.PoolSolutions = 2, 4
    log = log_of(m, tmp_path)
    assert m.Status == PMR.OPTIMAL
    assert log.count(DIRECTION_LINE) == directions
    if m.IsMIP:
        assert m.SolCount == 4


def test_a_limit_that_stops_the_check_leaves_the_optimum_unproved(make):
    # HiGHS's presolve solves the MIP without an iteration; the direction's
    # linear model needs one, which the limit of 1 stops.
    m = build(make(), **COVER)
    m.Params.IterationLimit = 1
    m.optimize()
    assert (m.Status, m.SolCount, m.ObjVal) == (PMR.ITERATION_LIMIT, 1, -4)
    m.Params.IterationLimit = 2
    m.optimize()
    assert (m.Status, m.ObjVal) == (PMR.OPTIMAL, -4)


# Bounded (the minimum is -1.25), but x1 and x2 may rise together where Q
# alone is concerned: the direction is solved for before HiGHS's QP solver.
QP_BOUNDED = dict(c=[0, -1, -1, 0], rows=[([-1, 1, 1, 0], "<", 1), ([1, 1, -1, 1], "<", 4), ([0, 1, -1, 2], ">", -3)],
                  lb=[-INF] * 4, ub=[INF] * 4, q=[[1, 0, 0, 0], [0, 1, -2, 0], [0, 0, 1, 0], [0, 0, 0, 1]])


@pytest.mark.parametrize("limit", [2, 4])
def test_the_check_before_a_qp_counts_within_its_iteration_limit(make, tmp_path, limit):
    m = build(make(), **QP_BOUNDED)
    assert DIRECTION_LINE in log_of(m, tmp_path)
    assert (m.Status, m.ObjVal) == (PMR.OPTIMAL, pytest.approx(-1.25))
    assert m.IterCount > 2 * limit
    m.Params.IterationLimit = limit
    m.optimize()
    assert m.Status == PMR.ITERATION_LIMIT
    assert m.IterCount <= limit + 1


@pytest.mark.parametrize("side, status", [(1, PMR.OPTIMAL), (-1, PMR.UNBOUNDED)], ids=["bounded", "unbounded"])
def test_the_direction_is_solved_for_over_the_columns_q_does_not_hold(make, side, status):
    # min 1/2 |x|^2 + c'x - t over 80 dense rows G x + side * s t <= h, x
    # free, t >= 0 (PRIMAL1 to PRIMAL4 of the standard test set): Q holds
    # every x still, so a direction moves t alone. Its linear model over all
    # the columns, Q d = 0 among its rows, took over 400 simplex iterations
    # (counted in IterCount), 30 times PIQP's run on the QP.
    rng = np.random.default_rng(0)
    n, rows = 300, 80
    g = np.hstack([rng.uniform(-1, 1, (rows, n)), side * rng.uniform(0.5, 1.5, (rows, 1))])
    model = qp_conditions.qp(0.5 * np.diag(np.r_[np.ones(n), 0.0]), np.r_[rng.standard_normal(n), -1.0], g, "<" * rows,
               rng.uniform(0, 1, rows), lb=np.r_[np.full(n, -np.inf), 0.0])
    m = qp_conditions.solved(make, model)
    assert m.IterCount < 50
    if status == PMR.OPTIMAL:
        qp_conditions.assert_optimal(m, model)
    else:
        assert m.Status == status


def random_model(rng, kind):
    """2 to 4 columns, 1 to 3 rows of small integers; free, half-bounded and
    bounded columns; a QP's objective x'LL'x + c'x with L of fewer columns
    than x (so that Q d = 0 has solutions), a MIP's integers on about 60% of
    its columns and either sense."""
    n, rows = int(rng.integers(2, 5)), int(rng.integers(1, 4))
    model = dict(c=rng.integers(-3, 4, n).astype(float), a=rng.integers(-3, 4, (rows, n)).astype(float),
                 b=rng.integers(-3, 4, rows).astype(float), senses=rng.choice(["<", ">", "="], rows, p=[0.45, 0.45, 0.1]),
                 lb=rng.choice([0, -2, -np.inf, -np.inf], n).astype(float),
                 ub=rng.choice([np.inf, 3, np.inf, 5], n).astype(float), q=np.zeros((n, n)), integer=np.zeros(n, bool),
                 maximize=False)
    if kind == "qp":
        root = rng.integers(-2, 3, (n, int(rng.integers(1, n))))
        model["q"] = (root @ root.T).astype(float)
    else:
        model["integer"] = rng.random(n) < 0.6
        model["maximize"] = bool(rng.integers(0, 2))
    return model


def scipy_answer(model):
    """Status (and a MIP's optimum) from scipy: milp for a point of the rows
    (and the optimum), linprog for a direction of the continuous relaxation
    within [-1, 1] (rows and bounds at 0 where finite, Q d = 0)."""
    n, a, senses = len(model["c"]), model["a"], model["senses"]
    lower, upper = np.where(senses == "<", -np.inf, model["b"]), np.where(senses == ">", np.inf, model["b"])
    integrality, bounds = model["integer"].astype(int), Bounds(model["lb"], model["ub"])
    rows = [LinearConstraint(a, lower, upper)]
    point = milp(np.zeros(n), constraints=rows, integrality=integrality, bounds=bounds)
    if point.status == 4:  # scipy's HiGHS fails now and then with presolve
        point = milp(np.zeros(n), constraints=rows, integrality=integrality, bounds=bounds, options={"presolve": False})
    if point.status == 2:
        return PMR.INFEASIBLE, None
    sign = -1 if model["maximize"] else 1
    d_upper = [a[i] for i in range(len(a)) if np.isfinite(upper[i])] + [-a[i] for i in range(len(a)) if np.isfinite(lower[i])]
    d_equal = list(model["q"]) if model["q"].any() else []
    direction = linprog(sign * model["c"], A_ub=d_upper or None, b_ub=[0] * len(d_upper) or None,
                        A_eq=d_equal or None, b_eq=[0] * len(d_equal) or None,
                        bounds=[(0 if np.isfinite(lo) else -1, 0 if np.isfinite(hi) else 1)
                                for lo, hi in zip(model["lb"], model["ub"])])
    if direction.fun < -1e-9:
        return PMR.UNBOUNDED, None
    if model["q"].any():
        return PMR.OPTIMAL, None
    optimum = milp(sign * model["c"], constraints=rows, integrality=integrality, bounds=bounds)
    return PMR.OPTIMAL, sign * optimum.fun


def solved(make, model, presolve):
    m = build(make(), model["c"], zip(model["a"], model["senses"], model["b"]), model["lb"], model["ub"],
              np.flatnonzero(model["integer"]), model["q"], model["maximize"])
    m.Params.Presolve, m.Params.TimeLimit = presolve, 1
    m.optimize()
    return m


# What a proof-checked answer may be for each of scipy's: INF_OR_UNBD is true of either kind.
AGREEING = {PMR.UNBOUNDED: {PMR.UNBOUNDED, PMR.INF_OR_UNBD}, PMR.INFEASIBLE: {PMR.INFEASIBLE, PMR.INF_OR_UNBD}}


@pytest.mark.parametrize("kind, seed, count, presolve", [("qp", 0, 100, -1), ("mip", 2, 160, 0), ("mip", 3, 120, -1)])
def test_random_models_agree_with_scipy(make, kind, seed, count, presolve):
    rng = np.random.default_rng(seed)
    for k in range(count):
        model = random_model(rng, kind)
        status, optimum = scipy_answer(model)
        m = solved(make, model, presolve)
        if status != PMR.OPTIMAL:
            assert m.Status in AGREEING[status], k
        elif kind == "qp":
            # Bounded QPs that HiGHS's QP solver fails on are solved again (test_failed_qp_solves.py).
            assert (k, m.Status) == (k, PMR.OPTIMAL)
        else:
            assert (k, m.Status) == (k, PMR.OPTIMAL)
            assert m.ObjVal == pytest.approx(optimum, abs=1e-5)
        if m.SolCount:
            assert m.MaxVio <= 1e-6
