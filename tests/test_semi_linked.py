"""Semi-continuous and semi-integer variables whose range has no end away
from 0, linked by rows to bounded variables: the library's own bound on
them lies beyond every optimum the rows allow, also where the answer within
a smaller bound would not reach it (the part of the model beyond it then
lies apart from the rest). Seeded random models are checked against every
on/off pattern of their semi variables, each solved without any big bound
by scipy (milp where it has integers)."""
import itertools

import numpy as np
import pytest
from scipy.optimize import LinearConstraint, milp

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import make  # noqa: F401
from test_semi_variables import INF, C, I, N, S, agrees_with_reference, build


def linked_model(rng):
    """One or two semi variables with an open end, each linked by a row to
    bounded ones (far semi ranges, plain and integer variables) that asks it
    to lie beyond their values, its own cost pulling it towards 0; now and
    then a row over all variables."""
    variables, objective, rows = [], [], []
    opens = int(rng.integers(1, 3))
    for _ in range(opens):
        near = float(rng.choice([3.0, 40.0, 2e3]))
        vtype = N if rng.random() < 0.25 else S
        up = rng.random() < 0.7
        variables.append((vtype, near, INF) if up else (vtype, -INF, -near))
        objective.append(float(rng.integers(1, 3)) * (1 if up else -1))
    for _ in range(int(rng.integers(1, 3))):
        lo = float(rng.choice([1e5, 1e6, 3e6]))
        hi = lo * float(rng.choice([2, 5, 10]))
        kind = rng.choice(["far", "far", "far below", "plain", "integer"])
        variables.append({"far": (S, lo, hi), "far below": (S, -hi, -lo), "plain": (C, -hi, hi),
                          "integer": (I, 0, 3)}[kind])
        objective.append(float(rng.integers(-12, 5)))
    n = len(variables)
    for j in range(opens):
        a = np.zeros(n)
        a[j] = float(rng.choice([1, 1, 2, 0.5]))
        for k in rng.choice(range(opens, n), size=int(rng.integers(1, n - opens + 1)), replace=False):
            a[k] = float(rng.choice([-1, 1, -3, 3, 10, -10]))
        # And to the other open one, where both are semi-continuous (a
        # semi-integer one is no vertex's: its reach needs rows of bounded
        # variables alone).
        if opens > 1 and variables[0][0] == variables[1][0] == S and rng.random() < 0.3:
            a[1 - j] = float(rng.choice([-1, 1]))
        rows.append((a if variables[j][2] == INF else -a, ">", float(rng.choice([7, -20, 0, 1e3]))))
    if rng.random() < 0.3:  # a row over all of them
        rows.append((rng.integers(-2, 3, n).astype(float), rng.choice(["<", ">"]), float(rng.integers(-5, 6)) * 1e6))
    maximize = bool(rng.integers(0, 2))
    return dict(variables=variables, rows=rows, maximize=maximize,
                objective=np.array(objective) * (-1 if maximize else 1))


def reference(model):
    """Status and optimum over every on/off pattern of the semi variables:
    each pattern's model, without big bounds, solved by scipy (unbounded
    where it has a point and its LP relaxation is unbounded)."""
    sign = -1 if model["maximize"] else 1
    cost = sign * model["objective"]
    a = np.array([row[0] for row in model["rows"]])
    lower = [rhs if sense != "<" else -np.inf for _, sense, rhs in model["rows"]]
    upper = [rhs if sense != ">" else np.inf for _, sense, rhs in model["rows"]]
    rows = LinearConstraint(a, lower, upper)
    integral = np.array([t in (I, N) for t, _, _ in model["variables"]])
    patterns = [[(0.0, 0.0), (lb, ub)] if t in (S, N) else [(lb, ub)] for t, lb, ub in model["variables"]]
    best = None
    for bounds in itertools.product(*patterns):
        lo = np.array([b[0] if abs(b[0]) < INF else -np.inf for b in bounds])
        hi = np.array([b[1] if abs(b[1]) < INF else np.inf for b in bounds])
        point = milp(np.zeros(len(cost)), constraints=rows, bounds=(lo, hi), integrality=integral)
        if point.status == 2:
            continue
        if milp(cost, constraints=rows, bounds=(lo, hi)).status == 3:
            return PMR.UNBOUNDED, None
        found = milp(cost, constraints=rows, bounds=(lo, hi), integrality=integral)
        assert found.status == 0, found.message
        best = found.fun if best is None else min(best, found.fun)
    return (PMR.INFEASIBLE, None) if best is None else (PMR.OPTIMAL, sign * best)


@pytest.mark.parametrize("vtype, sign", [(S, 1), (S, -1), (N, 1)])
def test_an_optimum_apart_from_the_points_within_a_small_bound(make, vtype, sign):
    # x semi on [3, inf) at cost 1, y semi on [1e6, 5e6] at cost -2, and
    # x - y >= 7: with y on, x lies beyond 1e6 + 7. Mirrored below 0 too.
    m = make()
    x = m.addVar(lb=3 if sign > 0 else -INF, ub=INF if sign > 0 else -3, vtype=vtype, obj=sign)
    y = m.addVar(lb=1e6 if sign > 0 else -5e6, ub=5e6 if sign > 0 else -1e6, vtype=S, obj=-2 * sign)
    m.addConstr(sign * (x - y) >= 7)
    m.optimize()
    assert (m.Status, m.ObjVal) == (PMR.OPTIMAL, pytest.approx(-4999993))
    assert [x.X, y.X] == pytest.approx([sign * 5000007, sign * 5e6])


@pytest.mark.parametrize("far", [-4e7, -1e8, -INF])
def test_a_far_end_times_the_integrality_tolerance_beyond_the_near_end(make, far):
    # x semi on [far, -40]: a switch of 1e-6 would let x reach -40 (or,
    # with the library's bound on the open range, -20), and HiGHS's presolve
    # answered the part with y off infeasible, leaving y on at 900 000.
    m = make()
    x = m.addVar(lb=far, ub=-40, vtype=S, obj=-2)
    y = m.addVar(lb=-1e6, ub=-1e5, vtype=S, obj=-9)
    m.addConstr(-0.5 * x - 10 * y >= 7)
    m.optimize()
    assert (m.Status, m.ObjVal, x.X, y.X) == (PMR.OPTIMAL, pytest.approx(80), pytest.approx(-40), 0)


@pytest.mark.parametrize("seed", [0, 2, 5])
def test_random_linked_models_agree_with_every_pattern(make, seed):
    rng = np.random.default_rng(seed)
    for k in range(40):
        model = linked_model(rng)
        status, optimum = reference(model)
        m = build(make(), model["variables"], model["rows"], model["objective"], model["maximize"])
        m.optimize()
        if agrees_with_reference(m, model["variables"], status, optimum, (k, model)):
            assert m.ObjVal == pytest.approx(optimum, rel=1e-4, abs=1e-6), (k, model)
