"""PoolSearchMode 1 on a model with several objectives: the search fills the
pool as with one objective (PoolSolutions solutions, or every one within the
pool's limit when there are fewer), each entry a distinct feasible point with
its own ObjNVal values, the first the hierarchy's optimum and the others in
the order in which the hierarchy ranks them. Small random models are checked
against an enumeration of every assignment."""
import itertools
import random

import pytest

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import make  # noqa: F401

INF = float("inf")
TIE = 1e-6  # objective values here are sums of integers, halves and tenths


class Hierarchy:
    """Binaries under <= rows, with objectives given as (coefficients,
    priority, weight, abstol, reltol); enumerated point by point and ranked as
    the hierarchy of priorities ranks them."""

    def __init__(self, n, rows, objectives, sense):
        self.n, self.rows, self.objectives, self.sense = n, rows, objectives, sense
        order = sorted(range(len(objectives)), key=lambda k: -objectives[k][1])
        self.levels = [[k for k in order if objectives[k][1] == p]
                       for p in sorted({o[1] for o in objectives}, reverse=True)]

    def build(self, m):
        x = m.addVars(self.n, vtype=PMR.BINARY)
        for a, rhs in self.rows:
            m.addConstr(pm.quicksum(c * x[j] for j, c in enumerate(a)) <= rhs)
        m.ModelSense = self.sense
        for k, (c, priority, weight, abstol, reltol) in enumerate(self.objectives):
            m.setObjectiveN(pm.quicksum(cj * x[j] for j, cj in enumerate(c)), k, priority=priority, weight=weight,
                            abstol=abstol, reltol=reltol)
        return [x[j] for j in range(self.n)]

    def points(self):
        return [p for p in itertools.product((0, 1), repeat=self.n)
                if all(sum(c * v for c, v in zip(a, p)) <= rhs for a, rhs in self.rows)]

    def value(self, k, p):
        return sum(c * v for c, v in zip(self.objectives[k][0], p))

    def level_value(self, level, p):
        """In the model's sense: smaller is better."""
        return self.sense * sum(self.objectives[k][2] * self.value(k, p) for k in level)

    def allowance(self, level, p):
        return max(abs(w) * max(abstol, reltol * abs(self.value(k, p)))
                   for k, (_, _, w, abstol, reltol) in ((k, self.objectives[k]) for k in level))

    def best(self, points):
        """The points the hierarchy may answer with, of `points` (in order):
        level by level those within the allowance of the best value, then
        those of the last level's best value."""
        within = list(points)
        for level in self.levels:
            top = min(self.level_value(level, p) for p in within)
            first = next(p for p in within if self.level_value(level, p) <= top + TIE)
            slack = TIE if level is self.levels[-1] else self.allowance(level, first) + TIE
            within = [p for p in within if self.level_value(level, p) <= top + slack]
        return within


def solve(make, program, size, params):
    """Solves `program` with PoolSearchMode 1 and returns (model, entries):
    the assignment, PoolObjVal and ObjNVal of each objective of every entry."""
    m = make()
    x = program.build(m)
    m.Params.PoolSearchMode = 1
    m.Params.PoolSolutions = size
    for name, value in params.items():
        m.setParam(name, value)
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    entries = []
    for k in range(m.SolCount):
        m.Params.SolutionNumber = k
        values = []
        for j in range(len(program.objectives)):
            m.Params.ObjNumber = j
            values.append(m.ObjNVal)
        entries.append((tuple(round(v.Xn) for v in x), m.PoolObjVal, values))
    return m, entries


def check_pool(program, entries, size, within, hierarchy_within=None):
    """Distinct feasible entries with their own objective values, the first an
    optimum of the hierarchy (over `hierarchy_within`, default `within`), the
    others as the hierarchy ranks them; PoolSolutions of them, or all those
    `within` the pool's limit when there are fewer. Returns the assignments."""
    found = [p for p, _, _ in entries]
    assert found[0] in program.best(hierarchy_within or within)
    assert len(set(found)) == len(found) and set(found) <= set(within)
    for p, v, values in entries:
        assert v == pytest.approx(program.value(0, p))
        assert values == pytest.approx([program.value(k, p) for k in range(len(values))])
    for i in range(1, len(found)):
        assert program.best(found[i:])[0] == found[i]
    assert len(found) == min(size, len(within))
    return found


# Four binaries, at most two of them 1: 11 assignments. Objective 0 decides
# first, objective 1 between assignments of equal objective 0; or their sum
# (one priority) decides, kept at least 2.5 by Cutoff: 5 assignments.
FOUR = Hierarchy(4, [([1, 1, 1, 1], 2)], [([3, 2, 1, 1], 2, 1.0, 1e-6, 0.0), ([1, -1, 1, -1], 1, 1.0, 1e-6, 0.0)],
                 PMR.MAXIMIZE)
FOUR_RANKED = [(1, 1, 0, 0), (1, 0, 1, 0), (1, 0, 0, 1), (1, 0, 0, 0), (0, 1, 1, 0), (0, 1, 0, 1), (0, 0, 1, 1),
               (0, 1, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1), (0, 0, 0, 0)]
BLENDED = Hierarchy(4, FOUR.rows, [(c, 1, 1.0, 1e-6, 0.0) for c, _, _, _, _ in FOUR.objectives], PMR.MAXIMIZE)


@pytest.mark.parametrize("program, size, params", [
    (FOUR, 5, {}), (FOUR, 11, {}), (FOUR, 20, {}), (BLENDED, 10, {"Cutoff": 2.5}), (BLENDED, 3, {"Cutoff": 2.5})])
def test_mode_1_fills_the_pool_of_four_binaries(make, program, size, params):
    m, entries = solve(make, program, size, params)
    cutoff = params.get("Cutoff", -INF)
    within = [p for p in program.points() if -program.level_value(program.levels[0], p) >= cutoff]
    found = check_pool(program, entries, size, within)
    if program is FOUR:
        assert entries[0] == ((1, 1, 0, 0), 5.0, [5.0, 0.0])
        assert found == (FOUR_RANKED if size >= 11 else sorted(found, key=FOUR_RANKED.index))
    m.Params.SolutionNumber = m.SolCount
    with pytest.raises(AttributeError):
        m.ObjNVal


def random_hierarchy(seed):
    r = random.Random(seed)
    n = r.randint(5, 8)
    count = r.choice([2, 3])
    priorities = r.choice([[3, 2, 1], [2, 1, 2], [1, 1, 2], [2, 3, 1]])[:count]
    objectives = []
    for k in range(count):
        alone = priorities.count(priorities[k]) == 1
        # A relative tolerance only where the level's allowance does not depend on which optimum HiGHS reaches.
        reltol = r.choice([0.0, 0.1]) if alone else 0.0
        objectives.append(([r.randint(-4, 5) for _ in range(n)], priorities[k], r.choice([1.0, 1.0, 2.0, 0.5, -1.0]),
                           r.choice([1e-6, 1.0, 2.0]), reltol))
    rows = [([r.randint(-2, 5) for _ in range(n)], r.randint(2, 9)) for _ in range(r.randint(1, 2))]
    return Hierarchy(n, rows, objectives, r.choice([PMR.MINIMIZE, PMR.MAXIMIZE])), r.randint(3, 12)


LIMITS = [None, "Cutoff", "PoolGapAbs", "PoolGap"]


@pytest.mark.parametrize("limit", LIMITS)
@pytest.mark.parametrize("seed", range(8))
def test_random_hierarchies_against_enumeration(make, seed, limit):
    program, size = random_hierarchy(4 * seed + LIMITS.index(limit))
    points, sense = program.points(), program.sense
    within, params = points, {}
    if limit == "Cutoff":
        # Between the third and the fourth best values of the first level (in
        # the model's sense), which keeps the first level from going past it.
        first = program.levels[0]
        ranked = sorted({program.level_value(first, p) for p in points})
        between = (ranked[min(2, len(ranked) - 2)] + ranked[min(3, len(ranked) - 1)]) / 2
        params["Cutoff"] = sense * between
        within = [p for p in points if program.level_value(first, p) <= between]
    elif limit:
        params[limit] = 0.5 if limit == "PoolGap" else 3.0
    m, entries = solve(make, program, size, params)
    if limit in ("PoolGap", "PoolGapAbs"):
        # They measure objective 0 from the answer's value.
        best = program.value(0, entries[0][0])
        allowed = 0.5 * abs(best) if limit == "PoolGap" else 3.0
        within = [p for p in points if sense * (program.value(0, p) - best) <= allowed + TIE]
    check_pool(program, entries, size, within, points if limit != "Cutoff" else within)
