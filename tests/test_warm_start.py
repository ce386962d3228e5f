"""Warm starts: a model keeps the basis of its last LP solve and the solution
of its last MIP solve through additions, removals and changes, so that
column generation, row generation and parametric loops re-solve in a few
iterations."""
import random

import pytest

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import make  # noqa: F401


def production(m, products=60, resources=80, seed=2):
    """max profit over products sharing resources: an LP with many binding rows."""
    rnd = random.Random(seed)
    x = [m.addVar(obj=rnd.uniform(1, 10), ub=rnd.uniform(20, 80)) for _ in range(products)]
    for _ in range(resources):
        used = rnd.sample(range(products), 15)
        m.addConstr(pm.quicksum(rnd.uniform(0.5, 5) * x[j] for j in used) <= rnd.uniform(100, 1000))
    m.ModelSense = PMR.MAXIMIZE
    return m


def cold_solve(m):
    """IterCount and ObjVal of m solved from nothing."""
    c = m.copy()
    c.optimize()
    result = c.IterCount, c.ObjVal
    c.dispose()
    return result


def best_pattern(width, sizes, prices):
    """The most valuable pattern of a roll (an unbounded knapsack)."""
    value, last = [0.0] * (width + 1), [-1] * (width + 1)
    for cap in range(1, width + 1):
        value[cap], last[cap] = value[cap - 1], -1
        for i, size in enumerate(sizes):
            if size <= cap and value[cap - size] + prices[i] > value[cap] + 1e-9:
                value[cap], last[cap] = value[cap - size] + prices[i], i
    counts, cap = [0] * len(sizes), width
    while cap > 0:
        if last[cap] < 0:
            cap -= 1
        else:
            counts[last[cap]] += 1
            cap -= sizes[last[cap]]
    return value[width], counts


def test_column_generation_on_a_cutting_stock_master(make):
    rnd = random.Random(1)
    width, sizes = 1000, [rnd.randint(50, 400) for _ in range(25)]
    demand = [rnd.randint(5, 60) for _ in sizes]
    m = make()
    rolls = [m.addVar(obj=1.0) for _ in sizes]  # one item kind per roll to begin with
    rows = [m.addConstr((width // s) * r >= d) for s, r, d in zip(sizes, rolls, demand)]
    m.optimize()
    resolves = []
    while True:
        value, counts = best_pattern(width, sizes, [r.Pi for r in rows])
        if value <= 1 + 1e-9:
            break
        used = [i for i, k in enumerate(counts) if k]
        m.addVar(obj=1.0, column=pm.Column([float(counts[i]) for i in used], [rows[i] for i in used]))
        m.optimize()
        resolves.append(m.IterCount)
    cold_iterations, cold_objective = cold_solve(m)
    assert len(resolves) > 20 and m.ObjVal == pytest.approx(cold_objective)
    assert max(resolves) <= cold_iterations / 3
    assert sum(resolves) / len(resolves) <= cold_iterations / 10


def test_a_right_hand_side_sweep(make):
    m = make(production)
    m.optimize()
    cold = m.IterCount
    m.optimize()
    assert m.IterCount == 0  # nothing changed: the kept basis is optimal
    binding = [c for c in m.getConstrs() if abs(c.Slack) < 1e-9]
    for step in range(10):
        row = binding[step % len(binding)]
        row.RHS *= 0.9 if step % 2 == 0 else 1.1
        m.optimize()
        assert m.IterCount <= cold / 5
        assert m.ObjVal == pytest.approx(cold_solve(m)[1])


def remove_basic_column(m, rnd):
    m.remove(next(v for v in m.getVars() if v.VBasis == PMR.BASIC))


def remove_binding_row(m, rnd):
    m.remove(next(c for c in m.getConstrs() if c.CBasis != PMR.BASIC))


def add_rows(m, rnd):
    for _ in range(5):
        m.addConstr(pm.quicksum(rnd.uniform(0.5, 5) * v for v in rnd.sample(m.getVars(), 10)) <= 150)


def add_columns(m, rnd):
    rows = m.getConstrs()
    for _ in range(5):
        used = rnd.sample(rows, 8)
        m.addVar(obj=rnd.uniform(5, 15), ub=50, column=pm.Column([rnd.uniform(0.5, 5) for _ in used], used))


def tighten_a_basic_column(m, rnd):
    v = next(v for v in m.getVars() if v.VBasis == PMR.BASIC)
    v.UB = v.X / 2


@pytest.mark.parametrize("change", [remove_basic_column, remove_binding_row, add_rows, add_columns,
                                    tighten_a_basic_column])
def test_the_basis_is_carried_through_changes(make, change):
    m = make(production)
    m.optimize()
    rnd = random.Random(7)
    for _ in range(3):
        change(m, rnd)
        m.optimize()
        cold_iterations, cold_objective = cold_solve(m)
        assert m.Status == PMR.OPTIMAL and m.ObjVal == pytest.approx(cold_objective)
        assert m.IterCount < cold_iterations * 2 / 3


@pytest.mark.parametrize("turn_off", [
    lambda m: setattr(m.Params, "LPWarmStart", 0),
    lambda m: m.reset(),
])
def test_lp_warm_start_0_and_reset_solve_from_nothing(make, turn_off):
    m = make(production)
    m.optimize()
    cold = m.IterCount
    turn_off(m)
    m.optimize()
    assert m.IterCount == cold > 0


def knapsack(m, capacity=60):
    """max value within one capacity: the optimum takes items 0, 2 and 4 (value 36);
    within 45 it takes items 2 and 4 (value 26)."""
    values, weights = [10, 7, 12, 6, 14, 3], [20, 25, 22, 18, 18, 9]
    m._x = [m.addVar(vtype=PMR.BINARY, obj=v) for v in values]
    m._weight = m.addConstr(pm.quicksum(w * x for w, x in zip(weights, m._x)) <= capacity)
    m.ModelSense = PMR.MAXIMIZE
    return m


def test_a_mip_re_solve_starts_from_the_last_solution_while_it_is_feasible(make):
    m = make(knapsack)
    m.optimize()
    assert m.ObjVal == 36
    # A new item leaves the last solution feasible: it is the first solution found.
    m.addVar(vtype=PMR.BINARY, obj=1.0, column=pm.Column([30.0], [m._weight]))
    m.Params.SolutionLimit = 1
    m.optimize()
    assert (m.Status, m.SolCount, m.ObjVal) == (PMR.SOLUTION_LIMIT, 1, 36)
    # Less capacity cuts it off: it is not offered again.
    m._weight.RHS = 45
    m.optimize()
    assert sum(w * x.X for w, x in zip([20, 25, 22, 18, 18, 9], m._x)) <= 45
    m.Params.SolutionLimit = 2000000000
    m.optimize()
    assert (m.Status, m.ObjVal) == (PMR.OPTIMAL, 26)


def unbounded_lp(make, seed, cols=21, rows=5):
    """A small LP, nearly always unbounded: free and one-sided columns, a few
    rows of small integer coefficients."""
    rng = random.Random(seed)
    m = make()
    x = [m.addVar(lb=rng.choice([0.0, 0.0, 0.0, -5.0, -PMR.INFINITY]), ub=rng.choice([PMR.INFINITY] * 3 + [10.0]))
         for _ in range(cols)]
    for _ in range(rows):
        expr = pm.quicksum(rng.randint(-5, 5) * v for v in x if rng.random() < 0.5)
        rhs = rng.randint(-20, 20)
        sense = rng.choice("<>=")
        m.addConstr(expr <= rhs if sense == "<" else expr >= rhs if sense == ">" else expr == rhs)
    m.setObjective(pm.quicksum(rng.randint(-9, 9) * v for v in x))
    return m


# 983, 2100, 2681 and 2734: HiGHS's dual simplex from the kept basis ends
# "unknown" with a feasible point.
@pytest.mark.parametrize("seeds", [[983, 2100, 2681, 2734], range(12)], ids=["unknown-when-warm", "more"])
def test_an_lp_without_optimum_keeps_its_status_warm(make, seeds):
    for seed in seeds:
        m = unbounded_lp(make, seed)
        m.optimize()
        cold = m.Status
        assert cold in (PMR.UNBOUNDED, PMR.INFEASIBLE, PMR.OPTIMAL), seed
        m.optimize()
        assert m.Status == cold, seed
        m.reset()
        m.optimize()
        assert m.Status == cold, seed
