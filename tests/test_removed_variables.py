"""Removing a variable that other elements use. Where the variable is one
entry of a list (an operand of MAX, MIN, AND, OR or NORM, a term of an
indicator's row or of a quadratic constraint, a member of an SOS) the update
drops the entry, as rows lose their terms; a general constraint that names it
in a role of its own (a result, the argument of ABS, the binary of an
indicator, x or y) goes in the same update, and so does a MAX or MIN left
with neither an operand nor a constant."""
import pytest

import rivovivir as pm
from model_helpers import model, refused  # noqa: F401
from rivovivir import PMR
from test_former_crashes import run

GONE = "gone"


def variables(m):
    """r, a, b in [0, 4] and binaries z, p, q, numbered."""
    v = {n: m.addVar(ub=4, name=n) for n in "rab"}
    v.update({n: m.addVar(vtype=PMR.BINARY, name=n) for n in "zpq"})
    m.update()
    return v


def plain(value):
    """A query's answer with variables as their names and expressions as
    {names: coefficient}."""
    if isinstance(value, pm.Var):
        return value.VarName
    if isinstance(value, (list, tuple)):
        return type(value)(plain(x) for x in value)
    if isinstance(value, pm.LinExpr):
        return {value.getVar(i).VarName: value.getCoeff(i) for i in range(value.size())}
    if isinstance(value, pm.QuadExpr):
        terms = plain(value.getLinExpr())
        terms.update({(value.getVar1(i).VarName, value.getVar2(i).VarName): value.getCoeff(i)
                      for i in range(value.size())})
        return terms
    return value


def function_cases():
    for kind, args in [("Exp", ()), ("ExpA", (2,)), ("Log", ()), ("LogA", (10,)), ("Pow", (2,)),
                       ("Logistic", ()), ("Sin", ()), ("Cos", ()), ("Tan", ())]:
        for role, name in (("x", "a"), ("y", "b")):
            yield pytest.param(lambda m, v, kind=kind, args=args: getattr(m, "addGenConstr" + kind)(v["a"], v["b"], *args),
                               name, "getGenConstr" + kind, GONE, id=f"{kind.lower()} {role}")


# (add the element, name of the variable removed, query, its answer afterwards or GONE)
CASES = [
    pytest.param(lambda m, v: m.addGenConstrMax(v["r"], [v["a"], v["b"]], 1), "r", "getGenConstrMax", GONE,
                 id="max result"),
    pytest.param(lambda m, v: m.addGenConstrMax(v["r"], [v["a"], v["b"]], 1), "a", "getGenConstrMax",
                 ("r", ["b"], 1.0), id="max operand"),
    pytest.param(lambda m, v: m.addGenConstrMax(v["r"], [v["a"]], 2), "a", "getGenConstrMax", ("r", [], 2.0),
                 id="max last operand beside a constant"),
    pytest.param(lambda m, v: m.addGenConstrMax(v["r"], [v["a"]]), "a", "getGenConstrMax", GONE,
                 id="max last operand"),
    pytest.param(lambda m, v: m.addGenConstrMin(v["r"], [v["a"], v["b"]]), "r", "getGenConstrMin", GONE,
                 id="min result"),
    pytest.param(lambda m, v: m.addGenConstrMin(v["r"], [v["a"], v["b"]]), "b", "getGenConstrMin",
                 ("r", ["a"], 1e100), id="min operand"),
    pytest.param(lambda m, v: m.addGenConstrMin(v["r"], [v["a"]]), "a", "getGenConstrMin", GONE,
                 id="min last operand"),
    pytest.param(lambda m, v: m.addGenConstrAbs(v["r"], v["a"]), "r", "getGenConstrAbs", GONE, id="abs result"),
    pytest.param(lambda m, v: m.addGenConstrAbs(v["r"], v["a"]), "a", "getGenConstrAbs", GONE, id="abs argument"),
    pytest.param(lambda m, v: m.addGenConstrAnd(v["z"], [v["p"], v["q"]]), "z", "getGenConstrAnd", GONE,
                 id="and result"),
    pytest.param(lambda m, v: m.addGenConstrAnd(v["z"], [v["p"], v["q"]]), "p", "getGenConstrAnd", ("z", ["q"]),
                 id="and operand"),
    pytest.param(lambda m, v: m.addGenConstrOr(v["z"], [v["p"], v["q"]]), "z", "getGenConstrOr", GONE,
                 id="or result"),
    pytest.param(lambda m, v: m.addGenConstrOr(v["z"], [v["p"]]), "p", "getGenConstrOr", ("z", []),
                 id="or last operand"),
    pytest.param(lambda m, v: m.addGenConstrNorm(v["r"], [v["a"], v["b"]], 2), "r", "getGenConstrNorm", GONE,
                 id="norm result"),
    pytest.param(lambda m, v: m.addGenConstrNorm(v["r"], [v["a"], v["b"]], 2), "a", "getGenConstrNorm",
                 ("r", ["b"], 2.0), id="norm operand"),
    pytest.param(lambda m, v: m.addGenConstrIndicator(v["z"], 1, v["a"] + 2 * v["b"] <= 3), "z",
                 "getGenConstrIndicator", GONE, id="indicator binary"),
    pytest.param(lambda m, v: m.addGenConstrIndicator(v["z"], 1, v["a"] + 2 * v["b"] <= 3), "a",
                 "getGenConstrIndicator", ("z", 1, {"b": 2.0}, "<", 3.0), id="indicator term"),
    pytest.param(lambda m, v: m.addGenConstrPWL(v["a"], v["b"], [0, 4], [1, 3]), "a", "getGenConstrPWL", GONE,
                 id="pwl x"),
    pytest.param(lambda m, v: m.addGenConstrPWL(v["a"], v["b"], [0, 4], [1, 3]), "b", "getGenConstrPWL", GONE,
                 id="pwl y"),
    pytest.param(lambda m, v: m.addGenConstrPoly(v["a"], v["b"], [1, 0, 2]), "a", "getGenConstrPoly", GONE,
                 id="poly x"),
    pytest.param(lambda m, v: m.addGenConstrPoly(v["a"], v["b"], [1, 0, 2]), "b", "getGenConstrPoly", GONE,
                 id="poly y"),
    *function_cases(),
    pytest.param(lambda m, v: m.addSOS(PMR.SOS_TYPE1, [v["a"], v["b"]], [1, 2]), "a", "getSOS",
                 (1, ["b"], [2.0]), id="sos member"),
    pytest.param(lambda m, v: m.addSOS(PMR.SOS_TYPE2, [v["a"]], [1]), "a", "getSOS", (2, [], []),
                 id="sos last member"),
    pytest.param(lambda m, v: m.addQConstr(v["a"] * v["a"] + v["a"] * v["b"] + v["b"] <= 4), "a", "getQCRow",
                 {"b": 1.0}, id="quadratic constraint terms"),
]

LISTS = {"getSOS": "getSOSs", "getQCRow": "getQConstrs"}


@pytest.mark.parametrize("add, removed, query, expected", CASES)
def test_the_update_drops_the_entry_or_the_constraint(model, add, removed, query, expected):
    v = variables(model)
    element = add(model, v)
    model.update()
    model.remove(v[removed])
    model.update()
    listed = getattr(model, LISTS.get(query, "getGenConstrs"))()
    if expected is GONE:
        assert (listed, model.NumGenConstrs) == ([], 0)
        with refused(PMR.ERROR_NOT_IN_MODEL, "general constraint not in model"):
            getattr(model, query)(element)
    else:
        assert listed == [element]
        assert plain(getattr(model, query)(element)) == expected


SOLVE_EACH_CASE = """
    import test_removed_variables as t
    path = "removed.lp"
    for case in t.CASES:
        add, removed = case.values[:2]
        def solve():
            with pm.Model(env=env) as m:
                v = t.variables(m)
                add(m, v)
                m.update()
                m.remove(v[removed])
                m.optimize()
                m.write(path)
                count = lambda m: m.NumGenConstrs + m.NumSOS + m.NumQConstrs
                with pm.read(path, env) as back:
                    return m.Status, count(m), count(back)
        print(case.id, end=": ")
        attempt(solve)
"""


@pytest.fixture(scope="module")
def solved_cases(tmp_path_factory):
    """Each case of the table solved and written in one child interpreter:
    {case id: what it printed}."""
    out = run("env = pm.Env(params={'OutputFlag': 0})\n", SOLVE_EACH_CASE, cwd=tmp_path_factory.mktemp("solved"))
    return dict(line.split(": ", 1) for line in out.splitlines() if ": " in line)


@pytest.mark.parametrize("add, removed, query, expected", CASES)
def test_the_model_left_solves_and_round_trips(request, solved_cases, add, removed, query, expected):
    left = 0 if expected is GONE else 1
    assert solved_cases[request.node.callspec.id] == f"ok: ({PMR.OPTIMAL}, {left}, {left})"


def test_a_constraint_added_since_the_update_goes_with_its_variable(model):
    v = variables(model)
    gone = model.addGenConstrAbs(v["r"], v["a"])  # numbered by the update below
    kept = model.addGenConstrMax(v["r"], [v["a"], v["b"]])
    model.remove(v["a"])
    model.update()
    assert model.getGenConstrs() == [kept] and model.NumGenConstrs == 1
    assert plain(model.getGenConstrMax(kept))[:2] == ("r", ["b"])
    with refused(PMR.ERROR_NOT_IN_MODEL, "general constraint not in model"):
        model.getGenConstrAbs(gone)


def test_survivors_are_renumbered_around_the_constraints_that_go(model):
    v = variables(model)
    first = model.addGenConstrAbs(v["r"], v["b"])
    gone = [model.addGenConstrPWL(v["a"], v["b"], [0, 1], [0, 1]), model.addGenConstrIndicator(v["p"], 0, v["a"] >= 1)]
    last = model.addGenConstrIndicator(v["z"], 0, v["a"] + v["b"] >= 1)
    model.update()
    model.remove([v["a"], v["p"], gone[0]])  # one of them removed explicitly as well
    model.update()
    assert model.getGenConstrs() == [first, last]
    assert plain(model.getGenConstrAbs(first)) == ("r", "b")
    assert plain(model.getGenConstrIndicator(last)) == ("z", 0, {"b": 1.0}, ">", 1.0)
    for g in gone:
        with refused(PMR.ERROR_NOT_IN_MODEL, "general constraint not in model"):
            model.getGenConstrIndicator(g)
