"""The cutting-plane loop hands a model with integers over to SCIP as soon
as its runs stop paying; where the time runs out as the loop stops short,
the solve ends at the time limit with the loop's best point, and after a
handover ObjBound is the best bound that either way proved.

The models: at most three of seven items, each bought at a fixed cost, their
quantities within a cone whose radius is paid for linearly and by its
square; and a unit switched on at a fixed cost whose squares are bounded in
perspective form, x'Wx <= s z. Where the cone's square or s z reaches 1e6
to 1e7, the constraint as written holds to 1e-12 of that size, finer than
the cuts at the MIP runs' answers can move them: those seeded below stall
short of it, so the loop cannot finish them alone. With eight items or more
such a selection goes to SCIP first."""
import itertools
import time

import numpy as np
import pytest

from rivovivir import PMR
from solve_helpers import make  # noqa: F401 (fixture)
from test_cutting_planes_cones import perspective_case

CB = PMR.Callback
R = 1e4


def cone_selection(m, seed, items=7, most=3, R=R):
    """min f'z - v'x + c t + a t^2 over binaries z (at most `most` of
    `items`), 0 <= x <= R z and |x| <= t <= R; returns the optimum, from a
    closed form per choice of items: at radius t the best x is t v_S / |v_S|."""
    rng = np.random.default_rng(seed)
    f, v = rng.uniform(0.2, 1.2, items) * R, rng.uniform(0.5, 2, items)
    c, a = rng.uniform(0, 0.6), rng.uniform(0.2, 0.6) / R
    z, x = m.addMVar(items, vtype=PMR.BINARY), m.addMVar(items, ub=R)
    t = m.addVar(ub=R)
    m.addConstr(x <= R * z)
    m.addConstr(z.sum() <= most)
    m.addConstr(x @ x <= t * t)
    m.setObjective(f @ z - v @ x + c * t + a * t * t)
    best = 0.0
    for k in range(1, most + 1):
        for chosen in itertools.combinations(range(items), k):
            norm = np.linalg.norm(v[list(chosen)])
            radius = np.clip((norm - c) / (2 * a), 0.0, R)
            best = min(best, f[list(chosen)].sum() - norm * radius + c * radius + a * radius * radius)
    return best


def solve_logged(m, at_line=None):
    """Optimizes m, running at_line(model, line) at each log line; returns the lines."""
    lines = []

    def callback(model, where):
        if where == CB.MESSAGE:
            line = model.cbGet(CB.MSG_STRING)
            lines.append(line)
            if at_line:
                at_line(model, line)

    m.Params.OutputFlag, m.Params.LogToConsole = 1, 0
    m.optimize(callback)
    return lines


def perspective_unit(m, seed):
    build, optimum = perspective_case(seed, 1e4)
    build(m)
    return optimum


# The loop's MIP runs on each of these stalled and it handed them over: the
# runs' answers break the constraint as written by 1.3 to 1.6 times its
# tolerance (below 1e-9 in the norm), and the cuts at them no longer moved
# them. The best point for each answer's integers, solved exactly, and the
# cuts through it close them in the loop, in a few MIP runs.
STALLING = [
    pytest.param(lambda m: cone_selection(m, 4, R=1e3), id="cone-selection-1e3"),
    pytest.param(lambda m: perspective_unit(m, 5), id="perspective-1e4-5"),
    pytest.param(lambda m: perspective_unit(m, 8), id="perspective-1e4-8"),
    pytest.param(lambda m: perspective_unit(m, 11), id="perspective-1e4-11"),
]


@pytest.mark.parametrize("build", STALLING)
def test_exact_steps_close_what_the_runs_left_open(make, build):
    m = make()
    optimum = build(m)
    lines = solve_logged(m)
    assert m.Status == PMR.OPTIMAL
    assert abs(m.ObjVal - optimum) <= m.Params.MIPGap * abs(optimum)
    assert m.ObjBound <= optimum + 1e-9 * abs(optimum)
    assert not any(line.startswith("Solving with SCIP") for line in lines)
    # HiGHS's log shows each MIP run: a run whose answer the cuts do not
    # move is not run again and again (it was ten times).
    assert sum(line.startswith("Solving MIP model") for line in lines) <= 8


# The round limit stops the loop short, in its relaxation's rounds or after
# its first MIP runs (with a bound), and hands the model over. The time runs
# out at the log line named.
@pytest.mark.parametrize("build, rounds, at, handed_over", [
    (lambda m: cone_selection(m, 0), 10, "Cutting planes stopped before converging: the round limit", False),
    (lambda m: cone_selection(m, 4, R=1e3), 28, "Solving with SCIP", True),
], ids=["as the loop stops short", "as SCIP begins"])
def test_time_running_out_ends_at_the_limit_with_the_best_bound(make, build, rounds, at, handed_over):
    m = make()
    optimum = build(m)
    m.Params.BarIterLimit = rounds
    m.Params.TimeLimit = 2.0
    start = time.perf_counter()

    def at_line(model, line):
        if line.startswith(at):
            time.sleep(max(0.0, m.Params.TimeLimit - (time.perf_counter() - start)) + 0.05)

    lines = solve_logged(m, at_line)
    assert m.Status == PMR.TIME_LIMIT
    assert any(line.startswith("Solving with SCIP") for line in lines) == handed_over
    assert m.ObjBound <= optimum + 1e-6 * abs(optimum)
    if handed_over:  # SCIP, stopped at once, proved less than the loop: its bound stands
        assert -PMR.INFINITY < m.ObjBound
    if m.SolCount:
        assert m.ObjVal >= optimum - 1e-6 * abs(optimum)


# With eight items or more SCIP answers first (the loop's runs would stall
# as above, then hand over): at the optimum, in about SCIP's own time.
@pytest.mark.parametrize("seed", [1, 4])
def test_a_cone_of_many_switched_items_goes_to_scip_first(make, seed):
    m = make()
    optimum = cone_selection(m, seed, items=10, most=4)
    lines = solve_logged(m)
    assert m.Status == PMR.OPTIMAL
    assert abs(m.ObjVal - optimum) <= m.Params.MIPGap * abs(optimum)
    assert "Solving with SCIP: columns switched by binaries within a ball or a cone\n" in lines
    assert not any(line.startswith(("Round ", "Solving MIP model")) for line in lines)


# A sum of squares of free integers near 0 at a round limit of 1: the loop
# stops at it (also where its MIP runs are answered unbounded, with no round
# left to follow their rays) and hands the model over, whose objective is
# bounded.
def test_free_integers_at_a_round_limit_of_one_are_handed_over(make):
    m = make()
    target = np.array([1.00003, -2.00004, 3.00004])
    x = m.addMVar(3, lb=-PMR.INFINITY, vtype=PMR.INTEGER)
    m.setObjective((x - target) @ (x - target))
    m.Params.BarIterLimit = 1
    lines = solve_logged(m)
    assert "Cutting planes stopped before converging: the round limit (BarIterLimit 1) was reached\n" in lines
    assert any(line.startswith("Solving with SCIP") for line in lines)
    assert m.Status == PMR.OPTIMAL
    assert x.X.tolist() == [1.0, -2.0, 3.0]
    assert m.ObjVal == pytest.approx(((target - np.round(target)) ** 2).sum(), rel=1e-6)


def least_squares_over_free_integers(m, seed, scale, rows, spread, row):
    """min |Ax - b|^2 over 7 free integers, A of full column rank (its
    columns scaled by up to 10^spread either way) and one linear row."""
    rng = np.random.default_rng(seed)
    a = rng.normal(size=(rows, 7)) * scale
    b = rng.normal(size=rows) * scale * 10 * (100 if row == "sum" else 1)
    a = a * 10.0 ** rng.uniform(-spread, spread, 7)
    c = rng.normal(size=7)
    x = m.addMVar(7, lb=-PMR.INFINITY, vtype=PMR.INTEGER)
    r = a @ x - b
    m.setObjective(r @ r)
    m.addConstr(c @ x <= abs(c).sum() * 3 if row == "le" else x.sum() <= 0)
    return x


# The objective is strictly convex, and no ray of the relaxation escapes the
# cuts; HiGHS still answered the loop's MIP runs unbounded three times (its
# rays those of the cuts so far), and the loop ended UNBOUNDED. The columns
# of 1e-3 beside those of 1e3 keep squares of their own now, and the loop
# solves them. The optima: SCIP's points, their objectives in numpy.
@pytest.mark.parametrize("seed, scale, rows, row, optimum", [
    (18, 10.0, 10, "le", 5718.552620571813),
    (32, 1.0, 7, "sum", 291.271142737657),
])
def test_mip_runs_answered_unbounded_prove_nothing_of_a_convex_objective(make, seed, scale, rows, row, optimum):
    m = make()
    least_squares_over_free_integers(m, seed, scale, rows, 3.0, row)
    lines = solve_logged(m)
    assert m.Status == PMR.OPTIMAL, lines[-20:]
    assert optimum - 1e-9 * optimum <= m.ObjVal <= optimum + m.Params.MIPGap * optimum
    assert m.ObjBound <= optimum + 1e-9 * optimum


# Units whose fuel cost a s + a x^2 / 2 + b x + f z is in perspective form,
# x^2 <= s z (s without an upper bound), demand D met.
LOW = [5250.0, 2350.0, 5290.0, 5710.0, 3100.0]
HIGH = [24450.0, 10280.0, 23560.0, 20800.0, 15200.0]
QUAD = [2.005e-06, 2.726e-06, 5.029e-07, 2.032e-06, 1.41e-06]
LINEAR = [0.1254, 0.2295, 0.09895, 0.09213, 0.1102]
FIXED = [403.3, 53.92, 243.8, 275.3, 188.6]
DEMAND = 47948.5


def unit_data(units, scale, seed=0):
    """Bounds and costs of the first `units` units, the outputs in units
    `scale` times smaller (x = scale x_0, s = scale^2 s_0: the same costs);
    a seed other than 0 draws the costs within a quarter and the bounds
    within a tenth of them."""
    low, high = np.array(LOW[:units]), np.array(HIGH[:units])
    a, b, f = np.array(QUAD[:units]), np.array(LINEAR[:units]), np.array(FIXED[:units])
    if seed:
        rng = np.random.default_rng(seed)
        a, b, f = (v * rng.uniform(0.8, 1.25, units) for v in (a, b, f))
        low, high = (v * rng.uniform(0.9, 1.1, units) for v in (low, high))
    return low * scale, high * scale, a / scale**2, b / scale, f


def cheapest(units, scale, on=None, seed=0):
    """The optimum over the choices of units on (only `on` where given): with
    s = x^2 the outputs meet at an equal marginal cost, found by bisection."""
    low, high, a, b, f = unit_data(units, scale, seed)
    best = np.inf
    for choice in itertools.product([0, 1], repeat=units):
        if on is not None and list(choice) != list(on):
            continue
        c = np.array(choice, dtype=bool)
        if not low[c].sum() <= DEMAND * scale <= high[c].sum():
            continue
        outputs = lambda price: np.clip((price - b[c]) / (3 * a[c]), low[c], high[c])
        cheap, dear = -1e3, 1e3
        for _ in range(200):
            price = (cheap + dear) / 2
            cheap, dear = (price, dear) if outputs(price).sum() < DEMAND * scale else (cheap, price)
        o = outputs(price)
        best = min(best, (1.5 * a[c] * o * o + b[c] * o + f[c]).sum())
    return best


def perspective_units(m, units, scale, on=None, seed=0):
    """The model, its switches fixed at `on` where given."""
    low, high, a, b, f = unit_data(units, scale, seed)
    z, x, s = m.addMVar(units, vtype=PMR.BINARY), m.addMVar(units, ub=high), m.addMVar(units)
    m.addConstr(x.sum() == DEMAND * scale)
    m.addConstr(x <= high * z)
    m.addConstr(x >= low * z)
    for i in range(units):
        m.addConstr(x[i] * x[i] <= s[i] * z[i])
    if on is not None:
        z.LB = z.UB = on
    m.setObjective(a @ s + 0.5 * (a * x) @ x + b @ x + f @ z)
    return cheapest(units, scale, on, seed)


def perspective_outputs(m, units, scale, on):
    """The units switched on alone, as a continuous QCP: x^2 <= s."""
    low, high, a, b, f = (v[np.array(on, dtype=bool)] for v in unit_data(units, scale))
    x, s = m.addMVar(len(low), lb=low, ub=high), m.addMVar(len(low))
    m.addConstr(x.sum() == DEMAND * scale)
    for i in range(len(low)):
        m.addConstr(x[i] * x[i] <= s[i])
    m.setObjective(a @ s + 0.5 * (a * x) @ x + b @ x + f.sum())
    return cheapest(units, scale, on)


# Outputs near 1e6 beside a square's bound s near 1e12 without bounds of its
# own: handed to SCIP in a unit of 1, s was 1e-13 beside x in SCIP's rows
# and its LP dropped it (its bound 15 % below the optimum, a worse point).
@pytest.mark.parametrize("build, units, scale, on", [
    (perspective_outputs, 4, 100.0, (1, 0, 1, 1)),
    (perspective_units, 4, 100.0, (1, 0, 1, 1)),
    (perspective_units, 4, 100.0, None),
    (perspective_units, 5, 100.0, None),
    (perspective_units, 5, 10.0, None),
], ids=["qcp-1e6", "fixed-1e6", "4-units-1e6", "5-units-1e6", "5-units-1e5"])
def test_squares_in_perspective_form_end_at_the_optimum(make, build, units, scale, on):
    m = make()
    optimum = build(m, units, scale, on)
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    assert m.ObjVal == pytest.approx(optimum, rel=m.Params.MIPGap)
    assert m.ObjBound <= optimum + 1e-9 * optimum
