"""Semi-continuous variables in models with a quadratic objective, solved by
cutting planes over a binary switch where HiGHS cannot take the variable as
it is (a range beyond 1e5, below 0, or with an infinite end). The answer is
the optimum within MIPGap, its bound a true one, and every semi variable at
0 or in its range; random models are checked against enumeration of the
on/off choices, each a convex QP solved exactly."""
import itertools

import numpy as np
import pytest

from convex_qp_reference import box_rows, build_quadratic_model, objective_terms, qp_minimum
from rivovivir import PMR
from solve_helpers import make  # noqa: F401

INF = PMR.INFINITY
S, I, C = PMR.SEMICONT, PMR.INTEGER, PMR.CONTINUOUS


def in_domain(v, lb, ub, tol=1e-6):
    return abs(v) <= tol or lb - tol * max(1.0, abs(lb)) <= v <= ub + tol * max(1.0, abs(ub))


def check_answer(m, value, precision):
    """OPTIMAL within MIPGap of `value`, with a bound that `value` does not
    beat (but by the tolerances HiGHS solves to, relative to the objective)
    and that meets the solution within MIPGap."""
    assert m.Status == PMR.OPTIMAL
    gap = m.Params.MIPGap * abs(value) + precision
    assert value - precision <= m.ObjVal <= value + gap
    assert m.ObjBound <= value + 1e-7 * abs(value) + precision
    assert m.ObjVal - m.ObjBound <= gap
    for v in m.getVars():
        if v.VType == S:
            assert in_domain(v.X, v.LB, v.UB), (v.VarName, v.X)


def shifted(m, lb, ub, centre, other=(I, -5, 5)):
    x = m.addVar(lb=lb, ub=ub, vtype=S, name="x")
    y = m.addVar(lb=other[1], ub=other[2], vtype=other[0], name="y")
    m.setObjective((x - centre) * (x - centre) + (y - 0.4) * (y - 0.4))
    return x, y


def open_range_with_far_row(m):
    x = m.addVar(lb=5, ub=INF, vtype=S, name="x")
    y = m.addVar(lb=-INF, vtype=I, name="y")
    m.addConstr(x + y <= 1e11)
    m.setObjective((x - 100) * (x - 100) + (y - 0.4) * (y - 0.4))
    return x, y


def four_variables(m):
    x0 = m.addVar(lb=-INF)
    x1 = m.addVar(lb=-12, ub=-5, vtype=S)
    x2 = m.addVar(lb=2e5, ub=2e5, vtype=S)
    x3 = m.addVar(lb=4, ub=INF, vtype=S)
    m.addConstr(x3 - x0 <= 3)
    m.setObjective(x0 * x0 + 2 * x1 * x1 + 2 * x2 * x2 + x3 * x3 + 23.5859121100355 * x1
                   - 22.181360767525703 * x2 - 11.9426876361243 * x3)
    return x0, x1, x2, x3


def gap_below_one(m):
    x = m.addVar(lb=1, ub=INF, vtype=S)
    y = m.addVar(lb=-1, ub=1, vtype=I)
    m.setObjective(0.5 * x * x - x + y * y)
    return x, y


# The four-variable model's optimum in closed form: x1 on, at its own
# minimum -a/4; x2 off; x3 on, with x3 - x0 <= 3 binding.
A, B = 23.5859121100355, 11.9426876361243
X0 = (B - 6) / 4
FOUR_VALUE = -A * A / 8 + X0 * X0 + (X0 + 3) ** 2 - B * (X0 + 3)


# Where y's share of the objective is within MIPGap, only x's value is the
# optimum's.
@pytest.mark.parametrize("build, value, point", [
    (lambda m: shifted(m, 1.1e5, 2e5, 1e5), 1e8 + 0.16, [1.1e5]),
    (lambda m: shifted(m, 2e5, 3e5, 1.5e5), 2.5e9 + 0.16, [2e5]),
    (lambda m: shifted(m, -3e5, -2e5, -1.5e5), 2.5e9 + 0.16, [-2e5]),
    (lambda m: shifted(m, 2e5, 3e5, 1.5e5, (C, -5, 5)), 2.5e9, [2e5]),
    (open_range_with_far_row, 0.16, [100, 0]),
    (four_variables, FOUR_VALUE, [X0, -A / 4, 0, X0 + 3]),
    (gap_below_one, -0.5, [1, 0]),
])
def test_semi_variables_with_switches_in_quadratic_models(make, build, value, point):
    m = make()
    x = build(m)
    m.optimize()
    check_answer(m, value, 1e-6)
    assert [v.X for v in x[:len(point)]] == pytest.approx(point, rel=1e-4, abs=1e-3)


def random_model(seed):
    """Up to three semi variables, each on a range of one kind (within
    (0, 1e5], beyond it, below 0, open above or below), a continuous rest,
    rows, and a convex objective centred near the ranges' sizes."""
    rng = np.random.default_rng(seed)
    semis, rest = int(rng.integers(1, 4)), int(rng.integers(0, 2))
    size = 10.0 ** rng.integers(0, 6)
    lower, upper = [], []
    for kind in rng.choice(["native", "wide", "below", "open above", "open below"], semis):
        lo = float(rng.integers(1, 10)) * size / 10
        hi = lo * float(rng.integers(2, 5))
        lo, hi = {"native": (min(lo, 5e4), min(hi, 1e5)), "wide": (max(lo, 2e5), max(hi, 3e5)),
                  "below": (-hi, -lo), "open above": (lo, np.inf), "open below": (-np.inf, -lo)}[kind]
        lower.append(lo)
        upper.append(hi)
    lower += [-10 * size] * rest
    upper += [10 * size] * rest
    n = semis + rest
    spread = rng.normal(0, 0.3, (n, n))
    q = np.diag(rng.uniform(0.5, 2, n)) + spread.T @ spread
    centre = rng.normal(0, 1.5, n) * size
    # A constant beside the fitted squares, so that the optimum is not 0.
    c, constant = -2 * q @ centre, centre @ q @ centre + size * size
    rows = rng.integers(-2, 3, (int(rng.integers(0, 3)), n)).astype(float)
    sides = rng.integers(0, 6, len(rows)).astype(float) * size
    return semis, np.array(lower), np.array(upper), q, c, constant, rows, sides


def enumerated_optimum(semis, lower, upper, q, c, constant, rows, sides):
    best = None
    for on in itertools.product((1, 0), repeat=semis):
        off = np.r_[np.array(on) == 0, np.zeros(len(lower) - semis, bool)]
        a, b = box_rows(np.where(off, 0.0, lower), np.where(off, 0.0, upper))
        value = qp_minimum(2 * q, c, constant, np.vstack([rows, a]), np.r_[sides, b])
        if value is not None and (best is None or value < best):
            best = value
    return best


@pytest.mark.parametrize("seeds", [range(0, 20), range(20, 40)])
def test_random_quadratic_models_with_semi_variables_against_enumeration(make, seeds):
    for seed in seeds:
        semis, lower, upper, q, c, constant, rows, sides = model = random_model(seed)
        value = enumerated_optimum(*model)
        m = make()
        x = build_quadratic_model(m, [S] * semis + [C] * (len(lower) - semis), lower, upper, q, c, constant, rows,
                                  sides)
        m.optimize()
        precision = 1e-10 * objective_terms(q, c, constant, np.array([v.X for v in x])) + 1e-9
        check_answer(m, value, precision)


# Four semi-continuous lots x_i in {0} u [l_i s, inf) under a strictly convex
# objective x'(Q/s^2)x + (c/s)'x, whatever the unit s (issue 70): the lots
# have no finite far end, so SCIP holds each by an indicator; its relaxation
# of the objective was unbounded and at s = 1e5 its bound stayed infinite
# (SUBOPTIMAL -11.39 after 20000 nodes). The objective's growth bounds each
# lot once SCIP has a solution (scip/semi_ends.h). The budget of at least
# 22.77 s is stated three ways, none of which bounds the lots: >=, = with a
# surplus, and <= negated. The unconstrained optimum (sum 154.4 s) keeps it.
LOT_NEAR = np.array([5.94, 4.52, 3.54, 6.71])
LOT_Q = np.array([[.0086, .0053, -.0024, .0089], [.0053, .0203, -.023, -.0011],
                  [-.0024, -.023, .0376, .0028], [.0089, -.0011, .0028, .0329]])
LOT_COST = np.array([-.9559, -.7529, -.5974, -.7203])


@pytest.mark.parametrize("budget", [">=", "= with a surplus", "<= negated"])
@pytest.mark.parametrize("unit", [1.0, 1e3, 1e5])
def test_open_lots_under_a_strictly_convex_objective_at_any_unit(make, budget, unit):
    m = make()
    x = m.addMVar(4, lb=LOT_NEAR * unit, ub=INF, vtype=S)
    m.setObjective(x @ (LOT_Q / unit ** 2) @ x + (LOT_COST / unit) @ x)
    total, least = x.sum(), 22.77 * unit
    if budget == ">=":
        m.addConstr(total >= least)
    elif budget == "= with a surplus":
        m.addConstr(total - m.addVar() == least)
    else:
        m.addConstr(-total <= -least)
    m.Params.TimeLimit = 20
    m.optimize()
    assert (m.Status, m.ObjVal) == (PMR.OPTIMAL, pytest.approx(-56.4036818, rel=1e-6))
    assert m.ObjBound == pytest.approx(-56.4036818, rel=1e-4)
    assert x.X / unit == pytest.approx([25.1443, 74.2779, 54.9850, 0.0], abs=2e-3)
