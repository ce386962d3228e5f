"""Callbacks, lazy constraints and terminate on models that SCIP answers: a
quadratic constraint that is convex only by a raised PSDTol sends a model
to SCIP (its variables fixed at 0, it changes nothing else), and every
callback then comes as it does on HiGHS's side."""
import itertools
import math

import numpy as np
import pytest

import rivovivir as pm
from rivovivir import PMR
from scip_helpers import pool, solve, to_scip
from solve_helpers import hard_mip, make, multi_objective  # noqa: F401

CB = PMR.Callback


def test_every_where_code_and_its_values(make):
    m = to_scip(make(hard_mip, n=30, k=5))
    m.update()
    x = m.getVars()[:30]
    obj = [v.Obj for v in x]
    seen = {w: [] for w in (CB.POLLING, CB.MIP, CB.MIPSOL, CB.MIPNODE)}

    def body(model, where):
        if where == CB.MIPSOL:
            point = model.cbGetSolution(x)
            seen[where].append((point, model.cbGet(CB.MIPSOL_OBJ), model.cbGet(CB.MIPSOL_OBJBST),
                                model.cbGet(CB.MIPSOL_OBJBND), model.cbGet(CB.MIPSOL_SOLCNT)))
        elif where == CB.MIPNODE:
            seen[where].append((model.cbGetNodeRel(x), model.cbGet(CB.MIPNODE_STATUS), model.cbGet(CB.MIPNODE_OBJBND),
                                model.cbGet(CB.MIPNODE_NODCNT)))
        elif where == CB.MIP:
            seen[where].append([model.cbGet(w) for w in (CB.MIP_OBJBST, CB.MIP_OBJBND, CB.MIP_SOLCNT, CB.MIP_NODCNT,
                                                         CB.MIP_ITRCNT)])
        elif where == CB.POLLING:
            seen[where].append(where)

    lines = solve(m, body)
    assert m.Status == PMR.OPTIMAL and m.ObjVal == pytest.approx(589.0)
    assert all(seen.values()) and any("SCIP Status" in line for line in lines)
    # MIPSOL: each solution once, counted, with its value, the best so far and a valid bound.
    best = -math.inf
    for k, (point, value, shown_best, bound, count) in enumerate(seen[CB.MIPSOL]):
        best = max(best, value)
        assert value == pytest.approx(sum(c * p for c, p in zip(obj, point)))
        assert count == k + 1 and shown_best == pytest.approx(best) and bound >= 589.0 - 1e-6
    assert best == pytest.approx(589.0)
    for relaxation, status, bound, nodes in seen[CB.MIPNODE]:
        assert status == PMR.OPTIMAL and nodes >= 0 and bound >= 589.0 - 1e-6
        assert all(-1e-9 <= r <= 1 + 1e-9 for r in relaxation)
    for shown_best, bound, count, nodes, iterations in seen[CB.MIP]:
        assert shown_best <= bound + 1e-6 and bound >= 589.0 - 1e-6
        assert type(count) is int and 0 <= count <= len(seen[CB.MIPSOL]) and nodes >= 0 and iterations >= 0


def test_the_scenarios_still_open(make):
    m = to_scip(make())
    x = [m.addVar(vtype=PMR.BINARY, obj=o) for o in (3, 1, 4, 2)]
    m.addConstr(pm.quicksum(x) <= 2)
    m.ModelSense = PMR.MAXIMIZE
    m.NumScenarios = 2
    m.Params.ScenarioNumber = 1
    x[0].ScenNObj = -5
    seen = set()
    solve(m, lambda model, where: seen.add((where, model.cbGet(CB.MIP_OPENSCENARIOS) if where == CB.MIP else
                                                  model.cbGet(CB.MIPSOL_OPENSCENARIOS)))
          if where in (CB.MIP, CB.MIPSOL) else None)
    assert seen == {(w, n) for w in (CB.MIP, CB.MIPSOL) for n in (2, 1)}


@pytest.mark.parametrize("norm", [False, True])
def test_the_lazy_constraint_of_three_binaries(make, norm):
    # x_i <= z_i, |x| <= sqrt(2): all z at 1 unless z0 + z1 + z2 <= 1 comes
    # as a lazy constraint at MIPSOL (the truth, -1.9, then).
    m = to_scip(make())
    x = [m.addVar(ub=1) for _ in range(3)]
    z = [m.addVar(vtype=PMR.BINARY) for _ in range(3)]
    for xi, zi in zip(x, z):
        m.addConstr(xi <= zi)
    if norm:
        m.addGenConstrNorm(m.addVar(ub=math.sqrt(2)), x, 2.0)
    else:
        m.addQConstr(pm.quicksum(xi * xi for xi in x) <= 2)
    m.setObjective(-pm.quicksum(x) - 0.9 * pm.quicksum(z))
    m.Params.LazyConstraints = 1
    shown = set()

    def body(model, where):
        if where == CB.MIPSOL:
            point = tuple(round(v) for v in model.cbGetSolution(z))
            shown.add(point)
            if sum(point) > 1:
                model.cbLazy(z[0] + z[1] + z[2] <= 1)

    solve(m, body)
    assert m.Status == PMR.OPTIMAL and m.ObjVal == pytest.approx(-1.9, abs=1e-6)
    assert (1, 1, 1) in shown
    assert all(sum(p) <= 1 and p in shown for _, p in pool(m, z))


def knapsack_optimum(weights, capacity, values):
    """By enumeration."""
    return max(sum(v for v, c in zip(values, choice) if c)
               for choice in itertools.product((0, 1), repeat=len(values))
               if sum(w for w, c in zip(weights, choice) if c) <= capacity)


@pytest.mark.parametrize("weights, capacity, values", [
    ((7, 3, 9, 4, 6, 8, 2, 5, 7, 3), 20, (4, 2, 7, 3, 5, 6, 1, 4, 5, 2)),
    ((5, 5, 5, 5, 5, 5), 14, (3, 3, 3, 3, 3, 3)),
    ((12, 7, 11, 8, 9), 26, (24, 13, 23, 15, 16)),
])
def test_a_capacity_given_only_as_lazy_cover_cuts(make, weights, capacity, values):
    # A point over the capacity gets a lazy row: its items, less one.
    m = to_scip(make())
    x = [m.addVar(vtype=PMR.BINARY) for _ in weights]
    m.setObjective(pm.quicksum(v * xi for v, xi in zip(values, x)), PMR.MAXIMIZE)
    m.Params.LazyConstraints = 1
    shown = set()

    def body(model, where):
        if where == CB.MIPSOL:
            point = tuple(round(v) for v in model.cbGetSolution(x))
            shown.add(point)
            chosen = [j for j in range(len(x)) if point[j]]
            if sum(weights[j] for j in chosen) > capacity:
                model.cbLazy(pm.quicksum(x[j] for j in chosen) <= len(chosen) - 1)

    solve(m, body)
    assert m.Status == PMR.OPTIMAL and m.ObjVal == pytest.approx(knapsack_optimum(weights, capacity, values))
    assert all(sum(w * p for w, p in zip(weights, point)) <= capacity and point in shown for _, point in pool(m, x))


@pytest.mark.parametrize("params, start, stop_at, status", [
    ((), False, 1, PMR.INTERRUPTED),  # terminate() at the first solution shown
    ((("SolutionLimit", 1),), False, None, PMR.SOLUTION_LIMIT),
    ((("SolutionLimit", 1),), True, None, PMR.SOLUTION_LIMIT),  # a MIP start that the lazy row cuts off
])
def test_a_stop_keeps_only_solutions_shown_that_keep_the_lazy_rows(make, params, start, stop_at, status):
    m = to_scip(make())
    m.Params.LazyConstraints = 1
    for name, value in params:
        m.setParam(name, value)
    x = [m.addVar(vtype=PMR.BINARY) for _ in range(3)]
    m.setObjective(pm.quicksum(x), PMR.MAXIMIZE)
    if start:
        m.setAttr("Start", x, [1.0] * 3)
    shown = []

    def body(model, where):
        if where == CB.MIPSOL:
            point = tuple(round(v) for v in model.cbGetSolution(x))
            shown.append(point)
            if sum(point) > 1:
                model.cbLazy(x[0] + x[1] + x[2] <= 1)
            if len(shown) == stop_at:
                model.terminate()

    solve(m, body)
    assert m.Status == status and m.SolCount <= len(shown)
    if status == PMR.SOLUTION_LIMIT:
        assert m.SolCount == 1
    assert all(sum(p) <= 1 and p in shown for _, p in pool(m, x))


def integer_least_squares(m):
    """min |A x - b|^2 over integers in [-3, 3]."""
    a = [(1.0, 2.0, -1.0), (0.5, -1.0, 2.0), (2.0, 1.0, 1.0), (-1.0, 0.5, 1.5)]
    b = (1.3, -2.2, 3.7, 0.4)
    x = [m.addVar(lb=-3, ub=3, vtype=PMR.INTEGER) for _ in range(3)]
    m.setObjective(pm.quicksum((pm.quicksum(aij * xj for aij, xj in zip(row, x)) - bi) *
                               (pm.quicksum(aij * xj for aij, xj in zip(row, x)) - bi) for row, bi in zip(a, b)))
    return m, x


@pytest.mark.parametrize("where", [CB.MIPSOL, CB.MIP])
def test_terminate_keeps_the_solution_shown(make, where):
    m, x = integer_least_squares(to_scip(make()))
    shown = []

    def body(model, w):
        if w == CB.MIPSOL:
            shown.append((model.cbGetSolution(x), model.cbGet(CB.MIPSOL_OBJ)))
        if w == where and shown:
            model.terminate()

    solve(m, body)
    assert m.Status == PMR.INTERRUPTED and m.SolCount >= 1
    best = min(value for _, value in shown)
    assert m.ObjVal == pytest.approx(best)
    assert [v.X for v in x] in [point for point, value in shown if value == best]


def test_cuts_join_the_relaxation(make):
    # 591 bounds the objective (the optimum is 589) below the root
    # relaxation's 592.7: the relaxations after the cut keep it.
    m = to_scip(make(hard_mip, n=30, k=5))
    m.update()
    x = m.getVars()[:30]
    obj = [v.Obj for v in x]
    relaxations = []

    def body(model, where):
        if where == CB.MIPNODE:
            relaxations.append(sum(c * r for c, r in zip(obj, model.cbGetNodeRel(x))))
            if len(relaxations) == 1:
                model.cbCut(pm.quicksum(c * xi for c, xi in zip(obj, x)) <= 591)

    solve(m, body)
    assert m.ObjVal == pytest.approx(589.0)
    assert relaxations[0] > 591 + 1e-3 and len(relaxations) > 1
    assert all(r <= 591 + 1e-6 for r in relaxations[1:])


def test_a_solution_given_at_mipnode(make):
    # The first item alone: a solution SCIP's own search has no reason to find.
    m = to_scip(make(hard_mip, n=30, k=5))
    m.Params.PoolSolutions = 100
    m.update()
    x = m.getVars()[:30]
    given = [1.0] + [0.0] * 29
    used, shown = [], []

    def body(model, where):
        if where == CB.MIPNODE and not used:
            model.cbSetSolution(model.getVars(), given + [0.0, 0.0])
            used.append(model.cbUseSolution())
        elif where == CB.MIPSOL:
            shown.append(model.cbGetSolution(x))

    solve(m, body)
    assert used == [pytest.approx(x[0].Obj)] and given in shown
    assert m.ObjVal == pytest.approx(589.0)
    assert (x[0].Obj, tuple(given)) in pool(m, x)


def test_a_partial_solution_is_completed_from_the_node_relaxation(make):
    # Every weight is positive: the relaxation's point with its fractional
    # values set to 0 keeps the rows; only those are given.
    m = to_scip(make(hard_mip, n=30, k=5))
    m.update()
    x = m.getVars()[:30]
    completed, shown = [], []

    def body(model, where):
        if where == CB.MIPNODE and not completed:
            relaxation = model.cbGetNodeRel(x)
            fractional = [j for j, r in enumerate(relaxation) if abs(r - round(r)) > 1e-6]
            completed.append([0.0 if j in fractional else float(round(r)) for j, r in enumerate(relaxation)])
            model.cbSetSolution([x[j] for j in fractional], [0.0] * len(fractional))
        elif where == CB.MIPSOL:
            shown.append([float(round(v)) for v in model.cbGetSolution(x)])

    solve(m, body)
    assert completed and completed[0] in shown and m.ObjVal == pytest.approx(589.0)


@pytest.mark.parametrize("stop", [None, 1])
def test_stopping_the_next_objective(make, stop):
    m = to_scip(make(multi_objective))
    m.update()
    x = m.getVars()[:2]
    seen = []

    def body(model, where):
        if where == CB.MULTIOBJ:
            seen.append((model.cbGet(CB.MULTIOBJ_OBJCNT), model.cbGetSolution(x)))
            if stop is not None:
                model.cbStopOneMultiObj(stop)

    solve(m, body)
    assert len(seen) == 1 and seen[0][0] == 1 and seen[0][1][0] == pytest.approx(4.0)
    # Stopped, the second objective keeps the first one's solution.
    assert [v.X for v in x] == pytest.approx(seen[0][1] if stop else [4.0, 1.0], abs=1e-5)


@pytest.fixture
def lazy_cases_on_scip(monkeypatch):
    """The random cases of test_lazy_constraints, their models sent to SCIP."""
    import test_lazy_constraints as cases
    built = cases.binary_model

    def binary_model(*args, **kwargs):
        m, x = built(*args, **kwargs)
        return to_scip(m), x

    monkeypatch.setattr(cases, "binary_model", binary_model)
    return cases


@pytest.mark.parametrize("variant", ["rows", "cuts of the point", "PoolSearchMode 1", "PoolSearchMode 2",
                                     "SolutionLimit 2", "terminate at the second MIPSOL"])
def test_random_lazy_cases_against_enumeration(make, lazy_cases_on_scip, variant):
    lazy_cases_on_scip.test_random_binary_models_against_enumeration(make, variant)


@pytest.mark.parametrize("lazy", [True, False])
def test_random_knapsacks_stopped_at_mipsol(make, lazy_cases_on_scip, lazy):
    lazy_cases_on_scip.test_random_knapsacks_stopped_by_terminate_at_mipsol(make, lazy)


def cone_selection(m, scale=1e4, seed=1, start=True):
    """Items bought with a fixed cost or not, their quantities within a cone
    of a variable radius. The start (nothing bought) is a solution."""
    from test_cutting_planes_at_scale import best_selection
    rng = np.random.default_rng(seed)
    v, f, u = rng.uniform(1, 10, 6), rng.uniform(1, 10, 6) * scale, rng.uniform(1, 3, 6) * scale
    r = 0.5 * np.sqrt(u @ u)
    z, x, radius = m.addMVar(6, vtype=PMR.BINARY), m.addMVar(6), m.addVar(ub=r)
    m.addConstr(x <= u * z)
    m.addConstr(x @ x <= radius * radius)
    m.setObjective(v @ x - f @ z, PMR.MAXIMIZE)
    if start:
        m.update()
        m.setAttr("Start", m.getVars(), [0.0] * m.NumVars)
    return best_selection(v, f, u, r)


def stalling_unit(m):
    """A unit switched on at a fixed cost, its squares in perspective form
    with s near 1e7: HiGHS's answers to the cutting-plane loop's runs break
    its tolerance however its rows are scaled, and SCIP takes over. The
    start (the unit off) is the loop's solution."""
    from test_cutting_planes_cones import perspective_case
    build, optimum = perspective_case(12, 1e4)
    build(m)
    m.update()
    m.setAttr("Start", m.getVars(), [0.0] * m.NumVars)
    return optimum


def search_across_the_loop_and_scip(make, limit):
    """Solves stalling_unit with SolutionLimit `limit` (None: none); returns
    the model, its optimum, the MIPSOL points shown (count, objective, best,
    point), the node counts seen, and how many points were shown when the
    loop handed over (one entry per hand-over)."""
    m = make()
    truth = stalling_unit(m)
    if limit:
        m.Params.SolutionLimit = limit
    columns = m.getVars()
    shown, nodes, handed_over = [], [], []

    def body(model, where):
        if where == CB.MESSAGE and model.cbGet(CB.MSG_STRING).startswith("Solving with SCIP: the cutting-plane"):
            handed_over.append(len(shown))
        elif where == CB.MIPSOL:
            shown.append((model.cbGet(CB.MIPSOL_SOLCNT), model.cbGet(CB.MIPSOL_OBJ), model.cbGet(CB.MIPSOL_OBJBST),
                          tuple(model.cbGetSolution(columns))))
            nodes.append(model.cbGet(CB.MIPSOL_NODCNT))
        elif where == CB.MIP:
            nodes.append(model.cbGet(CB.MIP_NODCNT))

    solve(m, body)
    return m, truth, shown, nodes, handed_over


# The loop's points count for SolutionLimit: with a limit one past those it
# showed before the hand-over, the solve ends at the limit, no more points
# shown than it allows.
@pytest.mark.parametrize("past_the_loop", [False, True], ids=["no limit", "limit one past the loop's"])
def test_the_callback_sees_one_search_across_the_loop_and_scip(make, past_the_loop):
    m, truth, shown, nodes, handed_over = search_across_the_loop_and_scip(make, None)
    limit = None
    if past_the_loop:
        limit = handed_over[0] + 1
        m, truth, shown, nodes, handed_over = search_across_the_loop_and_scip(make, limit)
    # The loop showed its start first; SCIP counts on from the loop's points
    # and never shows them again.
    assert len(handed_over) == 1 and handed_over[0] >= 1 and shown[0][1] == 0.0
    assert [count for count, _, _, _ in shown] == list(range(1, len(shown) + 1))
    assert len({point for _, _, _, point in shown}) == len(shown)
    assert all(best == pytest.approx(min(value for _, value, _, _ in shown[:k + 1]))
               for k, (_, _, best, _) in enumerate(shown))
    assert nodes == sorted(nodes) and nodes[-1] > nodes[0]
    if limit:
        assert m.Status == PMR.SOLUTION_LIMIT and 1 <= m.SolCount <= limit and len(shown) <= limit
    else:
        assert m.Status == PMR.OPTIMAL and m.ObjVal == pytest.approx(truth, rel=1e-6)


@pytest.mark.parametrize("limit", [1, 2, 3])
def test_solution_limit_ends_with_the_solutions_counted(make, limit):
    # SCIP stores several solutions in one step here: those past the limit
    # are neither shown nor kept (the pool keeps one per assignment).
    m = to_scip(make())
    cone_selection(m, start=False)
    m.Params.SolutionLimit, m.Params.PoolSolutions = limit, 10
    shown = []
    solve(m, lambda model, where: shown.append(model.cbGet(CB.MIPSOL_SOLCNT)) if where == CB.MIPSOL else None)
    assert m.Status == PMR.SOLUTION_LIMIT and 1 <= m.SolCount <= limit
    assert shown == list(range(1, len(shown) + 1)) and len(shown) <= limit
