"""MIP starts are hints: a value that HiGHS cannot take into a start is left
to its completion of the start, the rest of the start still leads, the solve
never fails for it, and only points of the model become solutions."""
import itertools
import random

import pytest

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import make  # noqa: F401

CB = PMR.Callback
U = PMR.UNDEFINED
TOL, INT_TOL = 1e-6, 1e-5  # FeasibilityTol and IntFeasTol


def first_solution_and_answer(m):
    """Solves m; the first solution shown at MIPSOL, the status and ObjVal."""
    seen = []

    def callback(model, where):
        if where == CB.MIPSOL:
            seen.append(model.cbGetSolution(model.getVars()))

    m.optimize(callback)
    return seen[0], m.Status, m.ObjVal


@pytest.mark.parametrize("vtype, value", [
    (PMR.SEMICONT, 0.0),   # 0 is in its domain, outside [lb, ub]
    (PMR.SEMIINT, 0.0),
    (PMR.INTEGER, 0.0),    # outside its bounds: a poor hint, still no failure
    (PMR.CONTINUOUS, 7.0),
])
def test_a_value_outside_the_bounds_leaves_the_rest_of_a_partial_start_in_use(make, vtype, value):
    m = make()
    x = m.addVar(lb=2, ub=4, vtype=vtype, name="x")
    y = m.addVar(ub=10, vtype=PMR.INTEGER, name="y")
    m.addVar(lb=2, ub=4, vtype=PMR.SEMICONT, name="z")  # not in the start
    m.addConstr(x + y >= 3)
    m.setObjective(x + 2 * y, PMR.MINIMIZE)
    m.update()
    x.Start, y.Start = value, 5
    first, status, objective = first_solution_and_answer(m)
    assert first[1] == 5  # HiGHS completed the start around y = 5
    assert (status, objective) == (PMR.OPTIMAL, 3.0)


@pytest.mark.parametrize("vtype", [PMR.SEMICONT, PMR.SEMIINT])
def test_a_re_solve_for_lazy_constraints_starts_from_a_point_with_a_semi_variable_at_0(make, vtype):
    # The first solutions have x = 0 and keep the lazy row; the first answer
    # (b = c = 1) breaks it, and the solve starts again from the best of them,
    # a point of the user's columns only (the maximum adds columns of its own).
    m = make()
    m.Params.LazyConstraints = 1
    x = m.addVar(lb=2, ub=4, vtype=vtype, name="x")
    b, c = m.addVar(vtype=PMR.BINARY, name="b"), m.addVar(vtype=PMR.BINARY, name="c")
    r = m.addVar(ub=1, name="r")
    m.addGenConstrMax(r, [b, c])
    m.setObjective(b + c + r - 0.1 * x, PMR.MAXIMIZE)
    broken = []

    def callback(model, where):
        if where == CB.MIPSOL and sum(model.cbGetSolution([b, c])) > 1.5:
            broken.append(True)
            model.cbLazy(b + c <= 1)

    m.optimize(callback)
    assert broken
    assert (m.Status, m.ObjVal, x.X, b.X + c.X) == (PMR.OPTIMAL, 2.0, 0.0, 1.0)


def solve_seeing_mipsol(m, variables):
    """Solves m; the points shown at MIPSOL, and the pool's (PoolObjVal, Xn)."""
    seen = []

    def callback(model, where):
        if where == CB.MIPSOL:
            seen.append(model.cbGetSolution(variables))

    m.optimize(callback)
    pool = []
    for k in range(m.SolCount):
        m.Params.SolutionNumber = k
        pool.append((m.PoolObjVal, m.getAttr("Xn", variables)))
    return seen, pool


@pytest.mark.parametrize("limit, status", [(None, PMR.OPTIMAL), (1, PMR.SOLUTION_LIMIT)])
def test_a_complete_start_outside_the_bounds_never_becomes_a_solution(make, limit, status):
    # HiGHS took b = -3 as it was and reported b = -3, z = 0 (objective -3).
    m = make()
    b = m.addVar(vtype=PMR.BINARY, obj=1, name="b")
    z = m.addVar(ub=2, vtype=PMR.INTEGER, obj=1, name="z")
    m.addConstr(b + z >= -5)
    m.update()
    b.Start, z.Start = -3, 0.5
    if limit:
        m.Params.SolutionLimit = limit
    seen, pool = solve_seeing_mipsol(m, [b, z])
    assert (m.Status, m.ObjVal, b.X, z.X, m.MaxVio) == (status, 0.0, 0.0, 0.0, 0.0)
    assert pool and all(value == 0.0 and point == [0.0, 0.0] for value, point in pool)
    assert all(point == [0.0, 0.0] for point in seen)


class SmallMip:
    """A seeded random model of two to four binary, integer and semi-integer
    variables with small bounds, one to three rows and several start sets,
    complete and partial, whose values may lie outside their bounds, be
    fractional, or break rows."""

    def __init__(self, seed):
        r = random.Random(seed)
        self.columns = []
        for _ in range(r.randint(2, 4)):
            vtype = r.choice([PMR.BINARY, PMR.INTEGER, PMR.INTEGER, PMR.SEMIINT])
            lb = 0 if vtype == PMR.BINARY else r.randint(1, 2) if vtype == PMR.SEMIINT else r.randint(-2, 1)
            ub = 1 if vtype == PMR.BINARY else lb + r.randint(0, 3)
            self.columns.append((vtype, lb, ub))
        n = len(self.columns)
        self.rows = [([r.randint(-3, 3) for _ in range(n)], r.choice("<>="), r.randint(-3, 4))
                     for _ in range(r.randint(1, 3))]
        self.cost = [r.randint(-4, 4) for _ in range(n)]
        self.sense = r.choice([PMR.MINIMIZE, PMR.MAXIMIZE])
        self.starts = [[self.start_value(r, column, partial) for column in self.columns]
                       for partial in (r.random() < 0.5 for _ in range(r.randint(1, 3)))]
        self.limit = 1 if r.random() < 0.3 else None

    @staticmethod
    def start_value(r, column, partial):
        vtype, lb, ub = column
        roll = r.random()
        if partial and roll < 0.3:
            return U
        if roll < 0.55:
            return float(r.choice([lb - r.randint(1, 4), ub + r.randint(1, 4)]))
        if roll < 0.7:
            return r.randint(lb, ub) + 0.5
        if roll < 0.75 and vtype == PMR.SEMIINT:
            return 0.0
        return float(r.randint(lb, ub))

    def build(self, m):
        x = [m.addVar(lb=lb, ub=ub, vtype=vtype, obj=c) for (vtype, lb, ub), c in zip(self.columns, self.cost)]
        for a, sense, rhs in self.rows:
            m.addLConstr(pm.quicksum(ai * v for ai, v in zip(a, x)), sense, rhs)
        m.ModelSense = self.sense
        m.update()
        m.NumStart = len(self.starts)
        for k, start in enumerate(self.starts):
            m.Params.StartNumber = k
            m.setAttr("Start", x, start)
        if self.limit:
            m.Params.SolutionLimit = self.limit
        return x

    def keeps(self, point):
        for (vtype, lb, ub), v in zip(self.columns, point):
            in_domain = lb - TOL <= v <= ub + TOL or (vtype == PMR.SEMIINT and abs(v) <= TOL)
            if not in_domain or abs(v - round(v)) > INT_TOL:
                return False
        for a, sense, rhs in self.rows:
            activity = sum(ai * v for ai, v in zip(a, point))
            if {"<": activity > rhs + TOL, ">": activity < rhs - TOL, "=": abs(activity - rhs) > TOL}[sense]:
                return False
        return True

    def optimum(self):
        """The best objective over every assignment; None when none is feasible."""
        domains = [([0] if vtype == PMR.SEMIINT else []) + list(range(lb, ub + 1)) for vtype, lb, ub in self.columns]
        values = [sum(c * v for c, v in zip(self.cost, p)) for p in itertools.product(*domains) if self.keeps(p)]
        if not values:
            return None
        return min(values) if self.sense == PMR.MINIMIZE else max(values)


def test_random_starts_leave_only_points_of_the_model(make):
    for seed in range(200):
        program = SmallMip(seed)
        m = make()
        x = program.build(m)
        seen, pool = solve_seeing_mipsol(m, x)
        optimum = program.optimum()
        case = f"seed {seed}: status {m.Status}, pool {pool}, MIPSOL {seen}, optimum {optimum}"
        assert all(program.keeps(point) for point in seen), case
        assert all(program.keeps(point) for _, point in pool), case
        if optimum is None:
            assert m.Status == PMR.INFEASIBLE, case
            continue
        assert m.Status in (PMR.OPTIMAL, PMR.SOLUTION_LIMIT if program.limit else PMR.OPTIMAL), case
        assert program.keeps([v.X for v in x]) and pool[0][1] == [v.X for v in x], case
        if m.Status == PMR.OPTIMAL:
            assert m.ObjVal == pytest.approx(optimum), case


def test_a_solve_again_from_the_last_solution_ends_optimal_on_a_tie_in_the_last_bits(make):
    # Plants of 1e5 units, n of them at a fixed cost each, MIPGap 0: solved
    # again with another seed from the last solution, HiGHS's optimum is that
    # point, its value summed in another order (its last bit differed). That
    # is no better solution found before: the answer stays optimal.
    scale, demand = 1e5, 37784364.37251968
    a = [2.866882, 0.973301, 0.948229, 1.374723, 1.076353, 2.176114, 0.787698, 2.740773]
    c = [4.432522, 1.011308, 3.165865, 1.427405, 2.03182, 2.667584, 2.814464, 2.872586]
    d = [74.926169, 28.113976, 23.152315, 56.935733, 76.263309, 74.596761, 71.6175, 14.504899]
    m = make()
    n = m.addVars(8, ub=50, vtype=PMR.INTEGER)
    y = m.addVars(8, ub=100 * scale)
    m.addConstrs(y[j] <= scale * a[j] * n[j] for j in range(8))
    m.addConstr(y.sum() >= demand)
    m.setObjective(pm.quicksum(c[j] * y[j] for j in range(8)) + scale * pm.quicksum(d[j] * n[j] for j in range(8)))
    m.Params.MIPGap = 0
    m.optimize()
    first = m.ObjVal
    for seed in (1, 2):
        m.Params.Seed = seed
        m.optimize()
        assert (m.Status, m.ObjVal, m.ObjBound) == (PMR.OPTIMAL, pytest.approx(first, rel=1e-12),
                                                    pytest.approx(first, rel=1e-9))
