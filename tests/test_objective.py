"""Objectives: setObjective, setObjectiveN and getObjective. The library
applies an objective at the next update, so each test updates before it
reads the objective back."""
import pytest


@pytest.fixture
def m(pm):
    model = pm.Model("obj")
    model.addVar(ub=3.0, name="x")
    model.addVar(ub=5.0, name="y")
    model.update()
    yield model
    model.dispose()


def terms(expr):
    """The linear terms of a LinExpr as (name, coeff) pairs, with the constant."""
    return [(expr.getVar(i).VarName, expr.getCoeff(i)) for i in range(expr.size())], expr.getConstant()


def quad_terms(expr):
    return [(expr.getVar1(i).VarName, expr.getVar2(i).VarName, expr.getCoeff(i)) for i in range(expr.size())]


@pytest.mark.parametrize("make, sense, expected_terms, constant, modelsense", [
    (lambda x, y: 5, None, [], 5.0, 1),
    (lambda x, y: "2.5", None, [], 2.5, 1),               # anything float() accepts is a number
    (lambda x, y: y, -1, [("y", 1.0)], 0.0, -1),
    (lambda x, y: x + 2 * y + 3, 1, [("x", 1.0), ("y", 2.0)], 3.0, 1),
    (lambda x, y: 2 * y + x - 1, True, [("x", 1.0), ("y", 2.0)], -1.0, 1),  # int(True) is 1
    (lambda x, y: x + x, -1.7, [("x", 2.0)], 0.0, -1),    # int(-1.7) is -1; x + x is summed by the library
    (lambda x, y: 0 * x + y, -1.0, [("y", 1.0)], 0.0, -1),  # zero coefficients are not read back
])
def test_linear_objectives(m, make, sense, expected_terms, constant, modelsense):
    x, y = m.getVars()
    assert m.setObjective(make(x, y), sense) is None
    m.update()
    obj = m.getObjective()
    assert type(obj).__name__ == "LinExpr"
    assert terms(obj) == (expected_terms, constant)
    assert m.ModelSense == modelsense


def test_objective_is_replaced_and_sense_none_keeps_it(pm, m):
    x, y = m.getVars()
    m.setObjective(x * x + y + 4, pm.PMR.MAXIMIZE)
    m.setObjective(2 * x)  # replaces terms, quadratic part and constant; sense stays
    m.update()
    assert (m.NumQNZs, m.ObjCon, m.ModelSense) == (0, 0.0, -1)
    assert terms(m.getObjective()) == ([("x", 2.0)], 0.0)
    assert m.getAttr("Obj") == [2.0, 0.0]


@pytest.mark.parametrize("set_objective", [
    lambda m, x: m.setObjective(x, -1),
    lambda m, x: m.setObjectiveN(x, 0),
], ids=["setObjective", "setObjectiveN"])
def test_variables_added_after_the_objective_keep_their_coefficients(pm, m, set_objective):
    x, y = m.getVars()
    pending = m.addVar(ub=1.0, obj=9.0, name="early")  # added before: the objective replaces its coefficient
    set_objective(m, x)
    late = m.addVar(ub=1.0, obj=4.0, name="late")
    m.update()
    assert m.getAttr("Obj") == [1.0, 0.0, 0.0, 4.0]
    m.Params.OutputFlag = 0
    m.ModelSense = -1
    m.optimize()
    assert (m.ObjVal, late.X, pending.Obj) == (7.0, 1.0, 0.0)


def test_quadratic_objective_merges_pairs_but_not_the_caller(m):
    x, y = m.getVars()
    expr = x * y + 2 * y * x + x * x + 3 * x + 1
    m.setObjective(expr)
    m.update()
    assert expr.size() == 3  # both products are still in the caller's expression
    obj = m.getObjective()
    assert type(obj).__name__ == "QuadExpr"
    assert m.NumQNZs == 2
    assert sorted(quad_terms(obj)) == [("x", "x", 1.0), ("x", "y", 3.0)]
    assert terms(obj.getLinExpr()) == ([("x", 3.0)], 1.0)


def test_quadratic_terms_that_cancel_pass_none(m):
    x, y = m.getVars()
    m.setObjective(x * y - y * x + 0 * x * x + y + 2)
    m.update()
    assert m.NumQNZs == 0
    obj = m.getObjective()
    assert type(obj).__name__ == "LinExpr"
    assert terms(obj) == ([("y", 1.0)], 2.0)


def test_round_trip_of_a_chained_expression(pm, m):
    x, y = m.getVars()
    expr = pm.LinExpr()
    for k in range(1, 4):
        expr += k * x  # in-place additions build a chain
    expr += y
    m.setObjective(expr)
    m.update()
    assert terms(m.getObjective()) == ([("x", 6.0), ("y", 1.0)], 0.0)


@pytest.mark.parametrize("bad", [None, "x", object(), [1, 2]])
def test_unconvertible_objectives(pm, m, bad):
    with pytest.raises(pm.PelmoraError) as info:
        m.setObjective(bad)
    assert (info.value.errno, str(info.value)) == (-1, "Unable to convert argument to an expression")


def test_temp_constr_is_no_objective(pm, m):
    x, _ = m.getVars()
    with pytest.raises(pm.PelmoraError, match="^Unable to convert argument to an expression$"):
        m.setObjective(x <= 1)


def test_variables_not_in_the_model(pm, m):
    x, y = m.getVars()
    m.setObjective(x + y)
    other = pm.Model()
    foreign = other.addVar()
    other.update()  # index 0, valid in m as well
    m.Params.UpdateMode = 0
    m.update()
    pending = m.addVar()
    for expr in (x + foreign, 2 * x + pending, x * pending, foreign * x + y):
        with pytest.raises(pm.PelmoraError) as info:
            m.setObjective(expr)
        assert (info.value.errno, str(info.value)) == (pm.PMR.ERROR_NOT_IN_MODEL, "Variable not in model")
        with pytest.raises(pm.PelmoraError, match="^Variable not in model$"):
            m.setObjectiveN(expr if type(expr).__name__ == "LinExpr" else x + foreign, 0)
    m.update()
    assert terms(m.getObjective()) == ([("x", 1.0), ("y", 1.0)], 0.0)  # untouched
    m.setObjective(pending)  # numbered by the update
    m.update()
    assert m.getObjective().getVar(0).sameAs(pending)
    other.dispose()


def test_variable_with_pending_removal_keeps_its_index(m):
    x, y = m.getVars()
    m.remove(x)
    m.setObjective(x + 2 * y)  # before the update x still stands at index 0
    m.update()
    assert terms(m.getObjective()) == ([("y", 2.0)], 0.0)


def test_bad_sense(pm, m):
    x, _ = m.getVars()
    with pytest.raises(pm.PelmoraError, match="^Invalid objective sense 2$") as info:
        m.setObjective(x, 2.7)  # int(2.7), refused by the library
    assert info.value.errno == pm.PMR.ERROR_INVALID_ARGUMENT
    with pytest.raises(ValueError):
        m.setObjective(x, "max")
    with pytest.raises(TypeError):
        m.setObjective(x, [1])


def test_multi_objective_settings(pm, m):
    x, y = m.getVars()
    m.setObjectiveN(x + 2 * y + 3, 1)
    m.setObjectiveN(-y, index=0, priority=2, weight=0.5, abstol=0.1, reltol=0.01, name="first")
    m.update()
    assert m.NumObj == 2
    m.Params.ObjNumber = 1
    assert (m.ObjNPriority, m.ObjNWeight, m.ObjNAbsTol, m.ObjNRelTol, m.ObjNName, m.ObjNCon) == \
        (0, 1.0, 1e-06, 0.0, "", 3.0)
    assert m.getAttr("ObjN") == [1.0, 2.0]
    m.Params.ObjNumber = 0
    assert (m.ObjNPriority, m.ObjNWeight, m.ObjNAbsTol, m.ObjNRelTol, m.ObjNName) == \
        (2, 0.5, 0.1, 0.01, "first")
    assert m.getAttr("ObjN", [y, x]) == [-1.0, 0.0]


def test_get_objective_by_index_restores_objnumber(pm, m):
    x, y = m.getVars()
    m.setObjective(x * x + y)
    m.setObjectiveN(5.0, 0)           # a number: constant only
    m.setObjectiveN(x - y + 1, 1)
    m.setObjectiveN(y, 2)
    m.update()
    m.Params.ObjNumber = 2
    assert terms(m.getObjective(1)) == ([("x", 1.0), ("y", -1.0)], 1.0)
    assert m.Params.ObjNumber == 2
    first = m.getObjective(0)  # objective 0 takes the quadratic terms too
    assert type(first).__name__ == "QuadExpr"
    assert terms(first.getLinExpr()) == ([], 5.0) and quad_terms(first) == [("x", "x", 1.0)]
    assert type(m.getObjective(2)).__name__ == "LinExpr"
    with pytest.raises(AttributeError, match=r"^Objective 7 does not exist \(NumObj is 3\)$"):
        m.getObjective(7)  # the read of ObjNCon fails; ObjNumber is put back first
    assert m.Params.ObjNumber == 2
    with pytest.raises(TypeError):
        m.getObjective("one")
    assert m.Params.ObjNumber == 2


@pytest.mark.parametrize("expr", [
    lambda x, y: x * y,
    lambda x, y: x * x - x * x,  # quadratic in type, even without terms
])
def test_multi_objective_must_be_linear(pm, m, expr):
    x, y = m.getVars()
    with pytest.raises(pm.PelmoraError) as info:
        m.setObjectiveN(expr(x, y), 0)
    assert (info.value.errno, str(info.value)) == (-1, "Objective must be linear for multi-objective model")


@pytest.mark.parametrize("kwargs, exc", [
    ({"name": None}, AttributeError),
    ({"priority": "high"}, TypeError),
    ({"weight": "heavy"}, TypeError),
    ({"index": None}, TypeError),
])
def test_multi_objective_argument_types(pm, m, kwargs, exc):
    x, _ = m.getVars()
    args = {"index": 1}
    args.update(kwargs)
    with pytest.raises(exc):
        m.setObjectiveN(x, **args)
    m.update()
    assert m.NumObj == 1  # the model's own objective only


def test_objective_of_an_empty_model(pm):
    m = pm.Model()
    m.setObjective(4)
    m.update()
    obj = m.getObjective()
    assert terms(obj) == ([], 4.0)
    m.dispose()


def test_disposed_model(pm, m):
    x, _ = m.getVars()
    m.dispose()
    for call in (lambda: m.setObjective(1), lambda: m.setObjectiveN(1, 0), lambda: m.getObjective(),
                 lambda: m.getObjective(1)):
        with pytest.raises(pm.PelmoraError) as info:
            call()
        assert (info.value.errno, str(info.value)) == (0, "Model has already been freed")


def test_large_objective_in_one_call(pm):
    m = pm.Model()
    n = 100_000
    xs = m.addVars(n).values()
    m.update()
    m.setObjective(pm.quicksum(xs) + 7)
    m.update()
    obj = m.getObjective()
    assert obj.size() == n and obj.getConstant() == 7.0
    m.dispose()


@pytest.fixture
def two_objectives(pm):
    """max x + y, then x - y (or both blended), over x + y <= 10, x <= 6, y <= 10."""
    def make(priorities, weights=(1.0, 1.0), abstol=1e-06):
        m = pm.Model("multi")
        x = m.addVar(ub=6.0, name="x")
        y = m.addVar(ub=10.0, name="y")
        m.addConstr(x + y <= 10)
        m.ModelSense = pm.PMR.MAXIMIZE
        m.update()
        m.setObjectiveN(x + y, 0, priority=priorities[0], weight=weights[0], abstol=abstol, name="total")
        m.setObjectiveN(x - y, 1, priority=priorities[1], weight=weights[1], name="gap")
        m.optimize()
        return m
    return make


def objective_values(m):
    values = []
    for k in range(m.NumObj):
        m.setParam("ObjNumber", k)
        values.append(m.ObjNVal)
    return values


@pytest.mark.parametrize("abstol, solution, values", [
    (1e-06, [6.0, 4.0], [10.0, 2.0]),  # x + y = 10 first, then the best x - y
    (2.0, [6.0, 2.0], [8.0, 4.0]),     # x + y may give up 2 for x - y
])
def test_hierarchical_objectives_solved(pm, two_objectives, abstol, solution, values):
    m = two_objectives((2, 1), abstol=abstol)
    assert m.Status == pm.PMR.OPTIMAL
    assert m.getAttr("X") == pytest.approx(solution, abs=1e-5)
    assert objective_values(m) == pytest.approx(values, abs=1e-5)
    assert m.ObjVal == pytest.approx(values[0], abs=1e-5)
    assert terms(m.getObjective(1)) == ([("x", 1.0), ("y", -1.0)], 0.0)
    m.dispose()


@pytest.mark.parametrize("weights, solution", [
    ((1.0, 2.0), [6.0, 0.0]),    # max (x + y) + 2 (x - y) = 3x - y
    ((1.0, -1.0), [0.0, 10.0]),  # max 2y
])
def test_blended_objectives_solved(pm, two_objectives, weights, solution):
    m = two_objectives((1, 1), weights)
    assert m.Status == pm.PMR.OPTIMAL
    assert m.getAttr("X") == pytest.approx(solution, abs=1e-5)
    x, y = solution
    assert objective_values(m) == pytest.approx([x + y, x - y], abs=1e-5)
    m.dispose()


def test_single_objective_solved(pm, m):
    x, y = m.getVars()
    m.addConstr(x + y <= 6)
    m.setObjective(3 * x + 2 * y + 1, pm.PMR.MAXIMIZE)
    m.optimize()
    assert m.Status == pm.PMR.OPTIMAL
    assert m.ObjVal == pytest.approx(3 * 3 + 2 * 3 + 1)
    assert m.getAttr("X", [x, y]) == pytest.approx([3.0, 3.0])
