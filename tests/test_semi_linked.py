"""Semi-continuous and semi-integer variables whose range has no end away
from 0, linked by rows to bounded variables: the library's own bound on
them lies beyond every optimum the rows allow, also where the answer within
a smaller bound would not reach it (the part of the model beyond it then
lies apart from the rest). Seeded random models are checked against every
on/off pattern of their semi variables, each solved without any big bound
by scipy (milp where it has integers)."""
import itertools
import math

import numpy as np
import pytest
from scipy.optimize import LinearConstraint, milp

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import make  # noqa: F401
from test_semi_variables import AGREEING, INF, B, C, I, N, S, agrees_with_reference, build, in_domain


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


@pytest.mark.parametrize("sign", [1, -1])
def test_a_cycle_of_two_rows_gives_no_reach(make, sign):
    # x semi on [1e4, inf) at cost 2, x <= 2z and z <= 0.4x + 12300 (issue
    # 71): x <= 0.8x + 24600, so x reaches 123000. Following x's rows comes
    # back to x through z; taken at its near end there, x's reach was 43250
    # and the answer 86500. Without a reach the raising rule finds it.
    m = make()
    x = m.addVar(lb=1e4 if sign > 0 else -INF, ub=INF if sign > 0 else -1e4, vtype=S, obj=2 * sign, name="x")
    z = m.addVar(name="z")
    m.addConstr(sign * x - 2 * z <= 0)
    m.addConstr(z - 0.4 * sign * x <= 12300)
    m.ModelSense = PMR.MAXIMIZE
    m.optimize()
    assert (m.Status, m.ObjVal, x.X, z.X) == (PMR.OPTIMAL, pytest.approx(246000), pytest.approx(sign * 123000),
                                              pytest.approx(61500))


def cycle_model(rng, top=1e10):
    """One or two semi variables (mostly semi-continuous, now and then below
    0), each in a cycle of two rows with a column z >= 0, |x| <= a z and
    z <= b |x| + c (ab < 1: |x| <= t, t from 1e6 to top), so that following
    its rows comes back to it; integer variables beside. Each semi variable
    is pulled out to t by its cost, or needs room that an integer buys, or
    must lie far out (beyond the library's first bound) for a benefit that
    an integer brings, its own cost pulling it to 0. Now and then truly
    infeasible (through the gap of a range, or beyond t), with two
    objectives, or with PoolSearchMode 2."""
    variables, rows, ts = [], [], []
    opens = int(rng.integers(1, 3))
    for _ in range(opens):
        sign = 1 if rng.random() < 0.7 else -1
        vtype = N if rng.random() < 0.2 else S
        near = float(rng.choice([2e3, 1e4, 5e4]))
        ts.append((sign, float(np.exp(rng.uniform(np.log(1e6), np.log(5e8 if vtype == N else top))))))
        variables.append((vtype, near, INF) if sign > 0 else (vtype, -INF, -near))
    cycle = [len(variables) + j for j in range(opens)]
    variables += [(C, 0.0, INF)] * opens
    integers = []
    for _ in range(int(rng.integers(1, 3))):
        integers.append(len(variables))
        variables.append((I, 0.0, 3.0) if rng.random() < 0.6 else (B, 0.0, 1.0))
    n = len(variables)
    cost = np.zeros(n)

    def row(terms, sense, rhs):
        a = np.zeros(n)
        for j, v in terms:
            a[j] = v
        rows.append((a, sense, rhs))

    for j, (sign, t) in enumerate(ts):
        a, ab = float(rng.choice([2.0, 1.0, 0.5])), float(rng.choice([0.4, 0.8, 0.95]))
        z, y = cycle[j], integers[int(rng.integers(0, len(integers)))]
        row([(j, sign), (z, -a)], "<", 0.0)
        row([(z, 1.0), (j, -ab / a * sign)], "<", t * (1 - ab) / a)
        kind = rng.choice(["pull", "pull", "room", "far"])
        if kind == "pull":
            cost[j] = sign * float(rng.integers(1, 4))
        elif kind == "room":  # |x| <= 0.5 t + 0.2 t y
            row([(j, sign), (y, -0.2 * t)], "<", 0.5 * t)
            cost[j], cost[y] = sign * 2.0, -float(rng.uniform(0.05, 0.6)) * t
        else:  # |x| >= a z - 0.01 t and z >= share t / a y: y needs x far out
            share = float(rng.uniform(0.3, 0.9))
            row([(j, sign), (z, -a)], ">", -0.01 * t)
            row([(z, 1.0), (y, -share * t / a)], ">", 0.0)
            cost[j], cost[y] = -sign, float(rng.uniform(1.2, 3.0)) * share * t
    for y in integers:
        if cost[y] == 0:
            cost[y] = float(rng.integers(-5, 6)) * 1e5
    u = rng.random()
    sign, t = ts[0]
    near = variables[0][1] if sign > 0 else -variables[0][2]
    if u < 0.1:  # |x| in [near / 4, near / 2]: in the gap of its range
        row([(0, sign)], ">", 0.25 * near)
        row([(0, sign)], "<", 0.5 * near)
    elif u < 0.15:  # beyond t
        row([(0, sign)], ">", 1.5 * t)
    model = dict(variables=variables, rows=rows, objectives=[cost], maximize=True)
    v = rng.random()
    if v < 0.25:
        second = np.zeros(n)
        for z in cycle:
            second[z] = float(rng.choice([-1.0, 1.0]))
        for y in integers:
            second[y] = float(rng.integers(-3, 4))
        model["objectives"].append(second)
    elif v < 0.5 and all(variables[j][0] == S for j in range(opens)):
        model["pool"] = int(rng.integers(2, 4))
    return model


def best_over_patterns(model, cost, extra=(), fixed=None):
    """The least of cost x over every on/off pattern of the semi variables
    and every value of the integer ones (fixed: some of them set), each
    pattern's model solved by scipy's milp (integral where a semi-integer
    variable is on); None where none has a point. The continuous columns go
    to milp in units of the row sides they meet (powers of 2), so that values
    far out are near 1 where milp's absolute tolerances hold, and rows of
    large numbers in a unit of their own; a pattern milp fails on is an
    error, not one without a point."""
    variables = model["variables"]
    rows = list(model["rows"]) + list(extra)
    a = np.array([r[0] for r in rows])
    rhs = np.array([r[2] for r in rows])
    unit = np.ones(len(variables))
    for j, (t, _, _) in enumerate(variables):
        if t in (S, C):
            sides = [abs(rhs[i] / a[i, j]) for i in range(len(rows)) if a[i, j] and rhs[i]]
            unit[j] = 2.0 ** np.round(np.log2(max(sides + [1.0])))
    a = a * unit
    # And each row with numbers beyond 2^20 in a unit that brings them there:
    # milp's tolerances are absolute, and below the rounding of numbers
    # beyond about 1e10 (each pattern ended in a solve error).
    size = np.maximum(np.abs(a).max(axis=1), np.abs(rhs))
    scale = 2.0 ** np.maximum(np.round(np.log2(np.where(size > 0, size, 1.0))) - 20, 0)
    a, rhs = a / scale[:, None], rhs / scale
    constraints = LinearConstraint(a, [r if s != "<" else -np.inf for (_, s, _), r in zip(rows, rhs)],
                                   [r if s != ">" else np.inf for (_, s, _), r in zip(rows, rhs)])
    semis = [j for j, (t, _, _) in enumerate(variables) if t in (S, N)]
    integers = [j for j, (t, _, _) in enumerate(variables) if t in (I, B) and not (fixed and j in fixed)]
    lo = np.array([lb if abs(lb) < INF else -np.inf for _, lb, _ in variables])
    hi = np.array([ub if abs(ub) < INF else np.inf for _, _, ub in variables])
    for j, value in (fixed or {}).items():
        lo[j] = hi[j] = value
    best = None
    for on in itertools.product([False, True], repeat=len(semis)):
        for values in itertools.product(*[range(int(lo[j]), int(hi[j]) + 1) for j in integers]):
            low, high = lo.copy(), hi.copy()
            for j, o in zip(semis, on):
                if not o:
                    low[j] = high[j] = 0.0
            low[integers], high[integers] = values, values
            integral = np.zeros(len(variables), dtype=bool)
            for j, o in zip(semis, on):
                integral[j] = o and variables[j][0] == N
            found = milp(cost * unit, constraints=constraints, bounds=(low / unit, high / unit),
                         integrality=integral)
            assert found.status in (0, 2), found.message
            if found.status == 0 and (best is None or found.fun < best):
                best = found.fun
    return best


def cycle_reference(model):
    """Status and (the optimum, the pool's values or the second objective's
    value), by every pattern (the first level held within 1e-6 of its
    optimum, as the model's ObjNRelTol says)."""
    first = -model["objectives"][0]
    best = best_over_patterns(model, first)
    if best is None:
        return PMR.INFEASIBLE, None
    if len(model["objectives"]) > 1:
        second = best_over_patterns(model, -model["objectives"][1], extra=[(first, "<", best + 1e-6 * abs(best))])
        return PMR.OPTIMAL, (-best, -second)
    if "pool" in model:
        integers = [j for j, (t, _, _) in enumerate(model["variables"]) if t in (I, B)]
        values = []
        for key in itertools.product(*[range(int(model["variables"][j][2]) + 1) for j in integers]):
            v = best_over_patterns(model, first, fixed=dict(zip(integers, key)))
            if v is not None:
                values.append(-v)
        return PMR.OPTIMAL, (-best, sorted(values, reverse=True)[:model["pool"]])
    return PMR.OPTIMAL, (-best,)


# Optima up to 5e13: beyond about 1e10 HiGHS's final check, absolute, fell
# below the rounding of the values and called its own optimum a solve error.
@pytest.mark.parametrize("seed, top", [(11, 1e10), (12, 1e10), (13, 5e13), (15, 5e13)])
def test_random_cycles_of_rows_agree_with_every_pattern(make, seed, top):
    rng = np.random.default_rng(seed)
    for k in range(24):
        model = cycle_model(rng, top)
        status, reference = cycle_reference(model)
        m = make()
        x = [m.addVar(lb=max(lb, -INF), ub=min(ub, INF), vtype=t) for t, lb, ub in model["variables"]]
        for a, sense, rhs in model["rows"]:
            m.addLConstr(pm.LinExpr(list(a), x), sense, rhs)
        m.ModelSense = PMR.MAXIMIZE
        if len(model["objectives"]) == 1:
            m.setObjective(pm.LinExpr(list(model["objectives"][0]), x), PMR.MAXIMIZE)
        else:
            m.setObjectiveN(pm.LinExpr(list(model["objectives"][0]), x), 0, priority=2, abstol=0, reltol=1e-6)
            m.setObjectiveN(pm.LinExpr(list(model["objectives"][1]), x), 1, priority=1)
        if "pool" in model:
            m.Params.PoolSearchMode, m.Params.PoolSolutions = 2, model["pool"]
        m.optimize()
        where = (k, model)
        assert m.Status in AGREEING.get(status, {status}), where
        if status != PMR.OPTIMAL:
            continue
        assert m.ObjVal == pytest.approx(reference[0], rel=1e-4), where
        assert all(in_domain(t, lb, ub, v.X) for (t, lb, ub), v in zip(model["variables"], x)), where
        if len(model["objectives"]) > 1:
            m.Params.ObjNumber = 1
            assert m.ObjNVal == pytest.approx(reference[1], rel=1e-4), where
        elif "pool" in model:
            pool = []
            for n in range(m.SolCount):
                m.Params.SolutionNumber = n
                pool.append(m.PoolObjVal)
            assert pool == pytest.approx(reference[1], rel=1e-4), where


@pytest.mark.parametrize("vtype", [S, N])
def test_an_optimum_only_beyond_two_bounds_at_once(make, vtype):
    # y (worth 1e9) needs both x1 >= 3e7 and x2 >= 5e7, beyond the library's
    # first bound (1e7) of each; their costs pull them to 0. Each x is in a
    # cycle of two rows (x <= 2z, z <= 0.4x + 1e8: x up to 1e9), so neither
    # has a reach. Within the bounds, y = 0 and the answer 0 reaches neither
    # bound; beyond one alone there is no better point: the part beyond both
    # finds it.
    m = make()
    x1 = m.addVar(lb=1e4, ub=INF, vtype=vtype, obj=-1, name="x1")
    x2 = m.addVar(lb=1e4, ub=INF, vtype=vtype, obj=-2, name="x2")
    y = m.addVar(vtype=B, obj=1e9, name="y")
    for x in (x1, x2):
        z = m.addVar()
        m.addConstr(x - 2 * z <= 0)
        m.addConstr(z - 0.4 * x <= 1e8)
    m.addConstr(x1 >= 3e7 * y)
    m.addConstr(x2 >= 5e7 * y)
    m.ModelSense = PMR.MAXIMIZE
    m.optimize()
    assert (m.Status, m.ObjVal) == (PMR.OPTIMAL, pytest.approx(1e9 - 3e7 - 1e8))
    assert [x1.X, x2.X, y.X] == pytest.approx([3e7, 5e7, 1], rel=1e-6)


# Members of the family above, far out, on which HiGHS's own runs went astray.
def test_a_run_again_at_a_looser_integrality_tolerance_keeps_the_best_point(make):
    # x0 and x1 semi below 0 without a lower end, each in a cycle of two
    # rows; the integer x4 pulls them out to 1.6e13. The run from the point
    # beyond x1's first bound found the optimum, then HiGHS called its answer
    # an error; the run again at a looser tolerance, started afresh,
    # answered 4.9e10 as optimal.
    m = build(make(), [(S, -INF, -1e4), (S, -INF, -1e4), (C, 0, INF), (C, 0, INF), (I, 0, 3), (I, 0, 3)], [
        ((-1, 0, -1, 0, 0, 0), "<", 0.0),
        ((0.4, 0, 1, 0, 0, 0), "<", 29591999502.27232),
        ((-1, 0, 0, 0, -9863999834.090773, 0), "<", 24659999585.226933),
        ((0, -1, 0, -0.5, 0, 0), "<", 0.0),
        ((0, 1.9, 0, 1, 0, 0), "<", 4649672489908.445),
        ((0, -1, 0, -0.5, 0, 0), ">", -464967248990.8442),
        ((0, 0, 0, 1, -78346992142224.36, 0), ">", 0.0),
    ], (-2, 1, 0, 0, 54676087835042.414, 0), maximize=True)
    m.optimize()
    assert (m.Status, m.ObjVal) == (PMR.OPTIMAL, pytest.approx(15957072858977.938, rel=1e-6))


def test_a_level_after_the_first_starts_from_the_solution_before(make):
    # The second level's run missed every point of its model (answering it
    # infeasible), so the solve ended SUBOPTIMAL on the first level's solution.
    m = make()
    x = [m.addVar(lb=lb, ub=ub, vtype=t) for t, lb, ub in
         [(S, 1e4, INF), (S, -INF, -1e4), (C, 0, INF), (C, 0, INF), (I, 0, 3), (I, 0, 3)]]
    for a, sense, rhs in [((1, 0, -0.5, 0, 0, 0), "<", 0.0),
                          ((-1.9, 0, 1, 0, 0, 0), "<", 609332954.7428145),
                          ((1, 0, -0.5, 0, 0, 0), ">", -60933295.4742814),
                          ((0, 0, 1, 0, -3813977656.9837747, 0), ">", 0.0),
                          ((0, -1, 0, -1, 0, 0), "<", 0.0),
                          ((0, 0.8, 0, 1, 0, 0), "<", 86596953376.33403),
                          ((0, -1, 0, 0, 0, -86596953376.33405), "<", 216492383440.8351)]:
        m.addLConstr(pm.LinExpr(list(a), x), sense, rhs)
    m.ModelSense = PMR.MAXIMIZE
    m.setObjectiveN(pm.LinExpr([-1, -2, 0, 0, 4281605274.8817043, -41534989173.21912], x), 0, priority=2,
                    abstol=0, reltol=1e-6)
    m.setObjectiveN(pm.LinExpr([0, 0, -1, -1, 0, -3], x), 1, priority=1)
    m.optimize()
    assert (m.Status, m.ObjVal) == (PMR.OPTIMAL, pytest.approx(748508013638.7449, rel=1e-5))
    m.Params.ObjNumber = 1
    assert m.ObjNVal == pytest.approx(-444426325607.61475, rel=1e-5)


@pytest.mark.parametrize("with_callback", [True, False])
def test_the_run_after_a_grown_bound_finds_the_optimum(make, tmp_path, with_callback):
    # Without presolve, the run after x1's bound grew from 2e6 to 2e9 once
    # answered 5.2e6 as optimal, below the 9.2e6 the run before had found
    # (the optimum is 1.4e8). An optimum worse than a solution found before
    # would be no optimum (the better solution the answer, unproved); the
    # run finds the optimum, with a callback or without.
    m = build(make(), [(S, 5e4, INF), (S, 2000, INF), (C, 0, INF), (C, 0, INF), (B, 0, 1), (B, 0, 1)], [
        ((1, 0, -1, 0, 0, 0), "<", 0.0),
        ((-0.4, 0, 1, 0, 0, 0), "<", 1904578.3451788158),
        ((1, 0, 0, 0, -634859.4483929387, 0), "<", 1587148.6209823466),
        ((0, 1, 0, -0.5, 0, 0), "<", 0.0),
        ((0, -1.9, 0, 1, 0, 0), "<", 4482888.428663412),
    ], (2, 3, 0, 0, -1478365.2537704594, 0), maximize=True)
    m.Params.Presolve = 0
    m.optimize((lambda model, where: None) if with_callback else None)
    assert (m.Status, m.ObjVal) == (PMR.OPTIMAL, pytest.approx(137660950.1018671))
    assert m.ObjBound == pytest.approx(m.ObjVal, rel=1e-4)


# Members of the cycles above, with optima of 3e13, on which HiGHS found the
# optimum and dropped it: its rows missed the run's integrality tolerance
# (1e-10, tightened for the switches) by their rounding alone, and it
# answered a worse point (0, or 6.7e10) as optimal. The run goes again from
# the best point found at a tolerance ten times looser.
DROPPED_OPTIMA = {
    "one switch": ([(S, 2000.0, INF), (C, 0.0, INF), (B, 0.0, 1.0)], [
        ((1.0, -0.5, 0.0), "<", 0.0),
        ((-1.9, 1.0, 0.0), "<", 4761498164316.483),
        ((1.0, -0.5, 0.0), ">", -476149816431.6479),
        ((0.0, 1.0, -41158577336910.03), ">", 0.0),
    ], (-1.0, 0.0, 48174250544271.39), 28071111692248.023),
    "two switches": ([(S, -INF, -1e4), (S, 1e4, INF), (C, 0.0, INF), (C, 0.0, INF), (B, 0.0, 1.0), (I, 0.0, 3.0)], [
        ((-1.0, 0.0, -1.0, 0.0, 0.0, 0.0), "<", 0.0),
        ((0.8, 0.0, 1.0, 0.0, 0.0, 0.0), "<", 6579335170867.244),
        ((-1.0, 0.0, -1.0, 0.0, 0.0, 0.0), ">", -328966758543.36224),
        ((0.0, 0.0, 1.0, 0.0, 0.0, -24480949246608.66), ">", 0.0),
        ((0.0, 1.0, 0.0, -1.0, 0.0, 0.0), "<", 0.0),
        ((0.0, -0.8, 0.0, 1.0, 0.0, 0.0), "<", 21982207758.3453),
        ((0.0, 1.0, 0.0, -1.0, 0.0, 0.0), ">", -1099110387.9172652),
        ((0.0, 0.0, 0.0, 1.0, -51894245588.0996, 0.0), ">", 0.0),
    ], (1.0, -1.0, 0.0, 0.0, 117335159400.34763, 60746343870086.09), 36660901406220.96),
}


@pytest.mark.parametrize("name", DROPPED_OPTIMA)
@pytest.mark.parametrize("presolve", [0, -1])
def test_an_optimum_that_highs_dropped_is_found_again(make, tmp_path, name, presolve):
    variables, rows, objective, optimum = DROPPED_OPTIMA[name]
    m = build(make(output=1), variables, rows, objective, maximize=True)
    log = tmp_path / "solve.log"
    m.Params.Presolve, m.Params.LogToConsole, m.Params.LogFile = presolve, 0, str(log)
    m.optimize(lambda model, where: None)
    assert (m.Status, m.ObjVal) == (PMR.OPTIMAL, pytest.approx(optimum, rel=1e-6))
    assert all(in_domain(t, lb, ub, v.X) for (t, lb, ub), v in zip(variables, m.getVars()))
    assert "HiGHS dropped a solution of objective " in log.read_text()
