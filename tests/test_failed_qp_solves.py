"""Convex QPs with an optimum that HiGHS's QP solver fails on end OPTIMAL:
solved by ProxQP, or again with a slack variable per constraint and a
proximal term, the answer standing where the QP's optimality conditions
hold at it. One model for each way the solver fails (some of them only in
the units they are stated in: HiGHS gets the QP scaled), and seeded random
convex QPs checked against scipy."""
import numpy as np
import pytest
from scipy.optimize import Bounds, LinearConstraint, linprog, minimize

import rivovivir as pm
from rivovivir import PMR
from pace_helpers import Pace
from solve_helpers import make, new_env, solved_with_log  # noqa: F401
from test_unbounded_optima import AGREEING, build, scipy_answer


# A QP solved again ends within this many reference solves (pace_helpers;
# up to about 0.35 here), not at its TimeLimit of 5 s.
AGAIN_WITHIN = 3

INF = np.inf
AGAIN_LINE = "Solving the QP again with a slack column per row and a proximal term"
SECOND_SOLVER_LINE = "Solving the QP with PIQP's dense back end"


def solved_another_way(lines):
    """Whether PIQP's or ProxQP's answer stood, or the second form's runs ran."""
    return AGAIN_LINE in lines or any(line.startswith(("PIQP solved the QP in ", "ProxQP solved the QP in "))
                                      for line in lines)


def answered_unbounded(m):
    """Stated so, HiGHS's QP solver answers unbounded (objective nan); scaled,
    it solves it: x0 in [-1, 5], x1 <= 5, x2 in [-2, 3], x3 >= 0, x4 <= 5;
    the optimum is -2441/610."""
    x0 = m.addVar(lb=-1, ub=5, name="x0")
    x1 = m.addVar(lb=-INF, ub=5, name="x1")
    x2 = m.addVar(lb=-2, ub=3, name="x2")
    x3 = m.addVar(name="x3")
    x4 = m.addVar(lb=-INF, ub=5, name="x4")
    m.addConstr(-2 * x3 - 3 * x0 - 3 * x2 + x1 + 3 * x4 == -5)
    m.addConstr(-2 * x3 - x0 - 2 * x1 <= -11)
    m.setObjective(-x0 + x3 + 2 * x4 - 0.5 * (x1 * x1 + x2 * x2 + x3 * x3) - 2 * x4 * x4, PMR.MAXIMIZE)
    return m


def from_data(c, rows, lb, ub, q):
    return lambda m: build(m, c, rows, lb, ub, q=q)


# HiGHS's QP solver takes this positive semidefinite Q for non-convex and
# answers no optimum: min 2x - y + (x + y)^2 over 3x + 2y <= 1 and
# x + 4y <= 2; with s = x + y the optimum is at s = -3/2, x = -8/3.
TAKEN_NONCONVEX = from_data([2, -1], [([-3, -2], ">", -1), ([1, 4], "<", 2)], [-INF, -INF], [INF, INF], [[1, 1], [1, 1]])
# Stated so, optimal with NaN row activities and duals; scaled, solved.
NAN_ROWS = from_data([0, 0, 3, -2, 5], [([-1, 0, -3, 3, 2], ">", 0), ([3, 4, -4, -1, -2], "<", 6),
                                        ([0, 1, -2, -3, 3], "<", 5), ([-1, -1, -2, 0, -3], "<", 5)],
                     [-INF, -3, -3, -INF, -INF], [10, 10, 10, INF, 4],
                     [[11, 0, 2, -8, -5], [0, 0, 0, 0, 0], [2, 0, 2, 0, 2], [-8, 0, 0, 17, 14], [-5, 0, 2, 14, 15]])
# Stated in thousandths, HiGHS's QP solver calls optimal a point at -3.43,
# far from the optimum: with y = 1000x, min -3y0 - 3y1 + 9(y0 - y1)^2 over
# 3y0 + 4y1 >= 4 and y0 <= 4, the optimum -97/4 at y0 = 4, y0 - y1 = -1/6.
WRONG_OPTIMUM = from_data([-3000, -3000], [([-3000, -4000], "<", -4)], [-INF, -INF], [0.004, INF],
                          [[9e6, -9e6], [-9e6, 9e6]])
# Stated so, HiGHS's QP solver cycles at -1.4 without end but for a limit;
# scaled, it solves it.
SINGULAR = from_data([0, 1, -2], [([2, -1, -1], ">", -3)], [-INF, -2, -INF], [5, INF, INF],
                     [[5, 6, 1], [6, 8, 2], [1, 2, 1]])


def cycling(m):
    """Stated in thousandths, HiGHS's QP solver cycles on this one to its
    cap of iterations, or (some runs, more often beside other work) stops
    after a few at a point it calls optimal that is not: with y = 1000x,
    min 4y0^2 - y1 over y0 <= 4y1 - 6, y0 >= 0 and y1 in [-3, 4]; the
    optimum -4 at y0 = 0, y1 = 4."""
    return build(m, [0, -1000], [([-1000, 4000], ">", 6)], [0, -0.003], [INF, 0.004], q=[[4e6, 0], [0, 0]])


MISSES = "HiGHS's QP solver called optimal a point that misses the optimality conditions"
CAPPED = "HiGHS's QP solver reached its cap of iterations without an answer"


@pytest.mark.parametrize("presolve", [-1, 0])
@pytest.mark.parametrize("model, optimum, failure", [
    pytest.param(answered_unbounded, -2441 / 610, None, id="unbounded"),
    pytest.param(TAKEN_NONCONVEX, -17 / 4, "HiGHS's QP solver failed", id="non-convex"),
    pytest.param(NAN_ROWS, -1977 / 512, None, id="nan"),
    pytest.param(WRONG_OPTIMUM, -97 / 4, MISSES, id="wrong-optimum"),
    pytest.param(SINGULAR, -29 / 4, None, id="singular"),
    pytest.param(cycling, -4, (CAPPED, MISSES), id="cycling"),
])
def test_a_qp_the_qp_solver_fails_on_is_solved_again(make, model, optimum, failure, presolve):
    pace = Pace()
    m = make(model)
    m.Params.Presolve, m.Params.TimeLimit = presolve, 5
    lines = solved_with_log(m)
    assert (m.Status, m.SolCount) == (PMR.OPTIMAL, 1)
    assert m.ObjVal == pytest.approx(optimum, rel=1e-9)
    failures = (failure,) if isinstance(failure, str) else failure or ()
    if failures:
        assert any(f in lines for f in failures) and solved_another_way(lines), lines
    else:
        assert not solved_another_way(lines), lines
    assert m.Runtime < AGAIN_WITHIN * pace.seconds() and m.MaxVio <= 1e-6, (m.Runtime, pace.seconds())
    # The rows of the run's own form do not show: slacks come from X.
    x = np.array(m.getAttr("X", m.getVars()))
    for row in m.getConstrs():
        terms = m.getRow(row)
        activity = sum(terms.getCoeff(k) * terms.getVar(k).X for k in range(terms.size()))
        assert row.Slack == pytest.approx(row.RHS - activity, abs=1e-9)
    # Pi and RC keep the optimality conditions to OptimalityTol.
    assert m.DualResidual <= 0.1 * m.Params.OptimalityTol and m.DualVio <= 1e-6
    assert m.getObjective().getValue() == pytest.approx(m.ObjVal) and np.isfinite(x).all()


def test_a_limit_that_stops_the_other_way_ends_the_solve_there(make):
    # HiGHS's QP solver calls a point optimal after 2 iterations (with and
    # without presolve); PIQP after it (which solves the QP in 8) is stopped
    # at the limit, the solve then ending at most a few iterations beyond it.
    m = make(WRONG_OPTIMUM)
    m.Params.IterationLimit = 10
    lines = solved_with_log(m)
    assert m.Status == PMR.ITERATION_LIMIT and MISSES in lines and SECOND_SOLVER_LINE in lines
    assert not solved_another_way(lines)
    assert 10 <= m.IterCount <= 14


def random_qp(rng):
    """2 to 8 variables, 1 to 5 constraints of small integers; free,
    half-bounded and bounded variables; Q = RR' with R of 1 to n columns
    (singular or not), minimised, or -Q maximised."""
    n, rows = int(rng.integers(2, 9)), int(rng.integers(1, 6))
    root = rng.integers(-3, 4, (n, int(rng.integers(1, n + 1))))
    maximize = bool(rng.integers(0, 2))
    return dict(c=rng.integers(-5, 6, n).astype(float), a=rng.integers(-4, 5, (rows, n)).astype(float),
                b=rng.integers(-6, 7, rows).astype(float), senses=rng.choice(["<", ">", "="], rows, p=[0.4, 0.4, 0.2]),
                lb=rng.choice([0, -3, -INF, -INF], n).astype(float), ub=rng.choice([INF, 4, INF, 10], n).astype(float),
                q=(-1 if maximize else 1) * (root @ root.T).astype(float), integer=np.zeros(n, bool),
                maximize=maximize)


def scipy_optimum(model):
    """SLSQP from a point of the constraints that linprog finds."""
    a, b, senses = model["a"], model["b"], model["senses"]
    lower, upper = np.where(senses == "<", -INF, b), np.where(senses == ">", INF, b)
    sign = -1 if model["maximize"] else 1
    c, hessian = sign * model["c"], sign * (model["q"] + model["q"].T)
    has_upper, has_lower = np.isfinite(upper), np.isfinite(lower)
    start = linprog(np.zeros(len(c)), A_ub=np.vstack([a[has_upper], -a[has_lower]]),
                    b_ub=np.concatenate([upper[has_upper], -lower[has_lower]]),
                    bounds=[(lo if np.isfinite(lo) else None, hi if np.isfinite(hi) else None)
                            for lo, hi in zip(model["lb"], model["ub"])]).x
    equal = senses == "="
    rows = [LinearConstraint(a[part], lower[part], upper[part]) for part in (equal, ~equal) if part.any()]
    found = minimize(lambda x: c @ x + x @ hessian @ x / 2, start, jac=lambda x: c + hessian @ x, method="SLSQP",
                     bounds=Bounds(model["lb"], model["ub"]), constraints=rows, options={"ftol": 1e-12, "maxiter": 500})
    return sign * found.fun


def test_random_convex_qps_agree_with_scipy():
    rng = np.random.default_rng(5)
    env = new_env(0)
    for k in range(300):
        model = random_qp(rng)
        status, _ = scipy_answer(model)
        m = build(pm.Model(env=env), model["c"], zip(model["a"], model["senses"], model["b"]), model["lb"],
                  model["ub"], q=model["q"], maximize=model["maximize"])
        try:
            m.Params.Presolve, m.Params.TimeLimit = k % 2 - 1, 1
            m.optimize()
            if status != PMR.OPTIMAL:
                assert m.Status in AGREEING[status], k
                continue
            assert (k, m.Status) == (k, PMR.OPTIMAL)
            assert m.ObjVal == pytest.approx(scipy_optimum(model), rel=1e-6, abs=1e-6), k
            assert m.MaxVio <= 1e-6
        finally:
            m.dispose()
    env.dispose()


def scaled(model, objective, columns):
    """The model with its objective times `objective` and its variables
    measured in units `columns` times larger (x = columns * y)."""
    return dict(model, c=model["c"] * columns * objective, q=model["q"] * columns ** 2 * objective,
                a=model["a"] * columns, lb=model["lb"] / columns, ub=model["ub"] / columns)


# HiGHS's QP solver keeps absolute tolerances and adds 1e-7 to Q's diagonal:
# in these units it called optimal points far from the optimum (by half of
# it on some), and answered NUMERIC or ran to the time limit on others. In
# thousandths it fails on about a third of them (solved again: at least
# `fewest_again`), where in the units they are drawn in it fails on hardly any.
@pytest.mark.parametrize("objective, columns, fewest_again", [(1e-3, 1, 0), (1, 1e3, 10), (1, 1e-3, 0)])
def test_random_convex_qps_in_other_units_agree_with_scipy(objective, columns, fewest_again):
    rng = np.random.default_rng(11)
    env = new_env(0)
    solved_again = 0
    for k in range(100):
        model = random_qp(rng)
        status, _ = scipy_answer(model)
        other = scaled(model, objective, columns)
        m = build(pm.Model(env=env), other["c"], zip(other["a"], other["senses"], other["b"]), other["lb"],
                  other["ub"], q=other["q"], maximize=other["maximize"])
        try:
            m.Params.TimeLimit = 5
            solved_again += solved_another_way(solved_with_log(m))
            if status != PMR.OPTIMAL:
                assert m.Status in AGREEING[status], k
                continue
            assert (k, m.Status) == (k, PMR.OPTIMAL)
            optimum = objective * scipy_optimum(model)
            assert m.ObjVal == pytest.approx(optimum, rel=1e-6, abs=1e-6 * objective), k
        finally:
            m.dispose()
    env.dispose()
    assert solved_again >= fewest_again
