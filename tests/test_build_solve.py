"""Scalar models built with addVars, addConstrs and the constraint adders and
solved by the library, with known optimal objective values."""
import importlib.util
import itertools
import pathlib

import pytest

import rivovivir as pm
from rivovivir import PMR


@pytest.fixture
def env():
    e = pm.Env(empty=True)
    e.setParam("OutputFlag", 0)
    e.start()
    yield e
    e.dispose()


def test_diet_example_of_the_readme():
    path = pathlib.Path(__file__).resolve().parent.parent / "examples" / "diet.py"
    spec = importlib.util.spec_from_file_location("diet_example", path)
    diet = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(diet)
    m, buy = diet.solve()
    try:
        assert m.Status == PMR.OPTIMAL
        assert m.ObjVal == pytest.approx(11.8289, abs=1e-4)
        bought = {f: v.X for f, v in buy.items() if v.X > 1e-6}
        assert bought == pytest.approx({"hamburger": 0.604514, "milk": 6.97014, "ice cream": 2.59132}, abs=1e-5)
        # The protein row has no upper bound: no slack column, three range slacks.
        assert len(m.getVars()) == len(buy) + 3
    finally:
        m.dispose()


def test_transportation(env):
    # Dantzig's plants and markets; distances in thousands of miles, freight
    # $90 per case and thousand miles, costs in thousands of dollars.
    supply = {"seattle": 350, "san-diego": 600}
    demand = {"new-york": 325, "chicago": 300, "topeka": 275}
    distance = {("seattle", "new-york"): 2.5, ("seattle", "chicago"): 1.7, ("seattle", "topeka"): 1.8,
                ("san-diego", "new-york"): 2.5, ("san-diego", "chicago"): 1.8, ("san-diego", "topeka"): 1.4}
    cost = {k: 90 * d / 1000 for k, d in distance.items()}
    m = pm.Model("transport", env=env)
    try:
        ship = m.addVars(supply, demand, obj=cost, name="ship")
        cap = m.addConstrs((ship.sum(p, "*") <= supply[p] for p in supply), name="supply")
        need = m.addConstrs((ship.sum("*", k) >= demand[k] for k in demand), name="demand")
        m.optimize()
        assert m.Status == PMR.OPTIMAL
        assert m.ObjVal == pytest.approx(153.675, abs=1e-6)
        assert sum(ship.select("*", "new-york")[i].X for i in range(2)) == pytest.approx(325)
        assert cap["seattle"].ConstrName == "supply[seattle]"
        assert need["topeka"].Slack == pytest.approx(0.0, abs=1e-9)
        assert m.getRow(cap["seattle"]).size() == 3
    finally:
        m.dispose()


def best_knapsack(values, weights, capacity):
    """The optimum by enumeration."""
    best = 0
    for pick in itertools.product((0, 1), repeat=len(values)):
        if sum(w * p for w, p in zip(weights, pick)) <= capacity:
            best = max(best, sum(v * p for v, p in zip(values, pick)))
    return best


@pytest.mark.parametrize(
    "values, weights, capacity",
    [([4, 2, 2, 1, 10], [12, 2, 1, 1, 4], 15),
     ([60, 100, 120, 30, 75, 40, 55, 95, 80, 10, 65, 45], [10, 20, 30, 8, 17, 9, 14, 25, 21, 3, 16, 12], 70)],
)
def test_knapsack(env, values, weights, capacity):
    m = pm.Model("knapsack", env=env)
    try:
        n = len(values)
        take = m.addVars(n, vtype=PMR.BINARY, name="take")
        m.setObjective(take.prod(dict(enumerate(values))), PMR.MAXIMIZE)
        m.addLConstr(pm.quicksum(weights[i] * take[i] for i in range(n)), PMR.LESS_EQUAL, capacity, "cap")
        m.optimize()
        assert m.Status == PMR.OPTIMAL
        assert m.ObjVal == pytest.approx(best_knapsack(values, weights, capacity))
        chosen = [i for i in range(n) if take[i].X > 0.5]
        assert sum(weights[i] for i in chosen) <= capacity
        assert sum(values[i] for i in chosen) == pytest.approx(m.ObjVal)
    finally:
        m.dispose()


def test_convex_qp(env):
    # The nearest point of {x + y <= 1, x, y >= 0, x - y == [-1, 1]} to (1, 2)
    # is (0, 1), at squared distance 2.
    m = pm.Model("qp", env=env)
    try:
        x = m.addVar(name="x")
        y = m.addVar(name="y")
        m.setObjective((x - 1) * (x - 1) + (y - 2) * (y - 2))
        m.addConstr(x + y <= 1, "sum")
        m.addConstr(x - y == [-1, 1], "band")
        m.optimize()
        assert m.Status == PMR.OPTIMAL
        assert m.ObjVal == pytest.approx(2.0, abs=1e-6)
        assert (x.X, y.X) == pytest.approx((0.0, 1.0), abs=1e-5)
    finally:
        m.dispose()


def test_columns_and_pending_variables_in_update_mode_0(env):
    # max 3a + 2b + 4c with c added later by its column: a + b + c <= 4,
    # a + 3c <= 6, c <= 1 by bound; optimum a = 3, b = 0, c = 1 gives 13.
    m = pm.Model("columns", env=env)
    try:
        m.Params.UpdateMode = 0
        m.ModelSense = PMR.MAXIMIZE
        a = m.addVar(obj=3, name="a")
        b = m.addVar(obj=2, name="b")
        m.update()
        c1 = m.addLConstr(a + b <= 4, "c1")
        c2 = m.addRange(a, -PMR.INFINITY, 6, "c2")
        m.update()
        c = m.addVar(ub=1, obj=4, column=pm.Column([1.0, 3.0], [c1, c2]), name="c")
        assert c._colno == -1
        m.optimize()
        assert m.ObjVal == pytest.approx(13.0)
        assert [v.X for v in (a, b, c)] == pytest.approx([3.0, 0.0, 1.0])
        assert m.getCoeff(c2, c) == 3.0
    finally:
        m.dispose()
