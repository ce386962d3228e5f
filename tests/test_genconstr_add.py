"""Adding SOS and general constraints from Python: what each adder sends
(read back through the queries after an update), the order of its checks,
the pending handles, and a model left unchanged by every refusal."""
import math

import numpy as np
import pytest

import rivovivir as pm
from model_helpers import model, refused  # noqa: F401
from rivovivir import PMR

INVALID, NOT_IN_MODEL = PMR.ERROR_INVALID_ARGUMENT, PMR.ERROR_NOT_IN_MODEL


@pytest.fixture
def v(model):
    """Five numbered variables a..e (bounds wide enough for any kind)."""
    out = [model.addVar(lb=-10, ub=10, name=n) for n in "abcde"]
    model.update()
    return out


def genconstrs(m):
    return list(m._Model__genconstrs)


def added(m, g):
    """The constraint's handle, numbered by an update."""
    assert g._genconstrno == -1 and genconstrs(m)[-1] is g
    m.update()
    return g


def pending_var(m):
    m.Params.UpdateMode = 0
    m.update()
    return m.addVar(name="late")


# --- SOS -------------------------------------------------------------------------

@pytest.mark.parametrize("args, expected", [
    ((PMR.SOS_TYPE1, "abc"), (1, "abc", [1.0, 2.0, 3.0])),
    ((PMR.SOS_TYPE2, "ab", [3, 1]), (2, "ab", [3.0, 1.0])),
    ((PMR.SOS_TYPE2, "ab", np.array([0.5, 2.5])), (2, "ab", [0.5, 2.5])),
])
def test_addsos(model, v, args, expected):
    names = {x.VarName: x for x in v}
    sostype, members, *wts = args
    s = model.addSOS(sostype, [names[c] for c in members], *wts)
    assert isinstance(s, pm.SOS) and s._sosno == -1 and model._Model__sos[-1] is s
    model.update()
    got = model.getSOS(s)
    assert (got[0], "".join(x.VarName for x in got[1]), got[2]) == expected


def test_addsos_member_from_a_one_element_mvar(model, v):
    s = model.addSOS(PMR.SOS_TYPE1, [pm.MVar.fromlist([v[0]]), v[1]])
    model.update()
    assert model.getSOS(s)[1] == [v[0], v[1]]


@pytest.mark.parametrize("call, error", [
    (lambda m, v: m.addSOS(1, [v[0], v[1]], [1]),
     (0, "Length of weight list differs from length of variable list")),
    (lambda m, v: m.addSOS(1, [], [1]), (0, "Length of weight list differs from length of variable list")),
    (lambda m, v: m.addSOS(1, [v[0], "x"]), (TypeError, "x is not a variable")),
    (lambda m, v: m.addSOS(1, [v[0], pending_var(m)]), (NOT_IN_MODEL, "Variable not in model")),
    (lambda m, v: m.addSOS(1, [v[0], v[1]], [1, "w"]), (TypeError, None)),
    (lambda m, v: m.addSOS(1, pm.MVar.fromlist(v[:2])), (TypeError, None)),
    (lambda m, v: m.addSOS(3, [v[0], v[1]]), (PMR.ERROR_INVALID_ARGUMENT, None)),  # the library's refusal
])
def test_addsos_refusals(model, v, call, error):
    kind, text = error
    before = len(model._Model__sos)
    if isinstance(kind, type):
        with pytest.raises(kind) as info:
            call(model, v)
        assert text is None or str(info.value) == text
    else:
        with pytest.raises(pm.PelmoraError) as info:
            call(model, v)
        assert info.value.errno == kind and (text is None or info.value.message == text)
    assert len(model._Model__sos) == before


def test_addsos_of_another_models_variable(model, v):
    other = pm.Model()
    foreign = other.addVar()
    other.update()
    with refused(NOT_IN_MODEL, "Variable not in model"):
        model.addSOS(1, [v[0], foreign])
    other.dispose()


# --- MAX, MIN, ABS, AND, OR, NORM ------------------------------------------------------

@pytest.mark.parametrize("method, items, constant, operands, stored", [
    ("Max", ["a", 3, 7.5], 5, "a", 7.5),
    ("Max", ["a", 3, 7.5], 9, "a", 9.0),
    ("Max", ["a", "b"], None, "ab", -1e100),
    ("Min", ["a", "b"], None, "ab", 1e100),
    ("Min", [4, "2.5", 3], None, "", 2.5),        # a text that reads as a number counts
    ("Max", [float("nan"), 1], None, "", 1.0),    # NaN never replaces the constant
    ("Max", [], 2, "", 2.0),
])
def test_max_and_min_fold_numbers_into_the_constant(model, v, method, items, constant, operands, stored):
    names = {x.VarName: x for x in v}
    vars = [names[i] if isinstance(i, str) and i in names else i for i in items]
    g = added(model, getattr(model, "addGenConstr" + method)(v[4], vars, constant, "g"))
    resvar, got, value = getattr(model, "getGenConstr" + method)(g)
    assert (resvar, "".join(x.VarName for x in got), value) == (v[4], operands, stored)
    assert g.GenConstrName == "g"


def test_max_constant_is_not_parsed_from_text(model, v):
    with pytest.raises(TypeError):
        model.addGenConstrMax(v[4], [v[0]], "2.5")


@pytest.mark.parametrize("method, extra", [("And", ()), ("Or", ()), ("Norm", (1.0,))])
def test_logic_and_norm_refuse_numbers(model, v, method, extra):
    with refused(INVALID, "Invalid data in vars array"):
        getattr(model, "addGenConstr" + method)(v[4], [v[0], 1], *extra)
    assert genconstrs(model) == []


def test_operands_from_a_tupledict_in_key_order(model, v):
    td = pm.tupledict([((2,), v[2]), ((0,), v[0]), ((1,), v[1])])
    g = added(model, model.addGenConstrAnd(v[4], td))
    assert model.getGenConstrAnd(g) == (v[4], [v[2], v[0], v[1]])


def test_norm_takes_a_one_dimensional_mvar(model, v):
    g = added(model, model.addGenConstrNorm(v[4], pm.MVar.fromlist(v[:3]), PMR.INFINITY))
    assert model.getGenConstrNorm(g) == (v[4], v[:3], math.inf)
    with pytest.raises(TypeError, match="^Applicable only to 1-dim MVar$"):
        model.addGenConstrNorm(v[4], pm.MVar.fromlist([v[:2], v[2:4]]), 1)
    with pytest.raises(TypeError):  # no length: an MVar is no list for MAX
        model.addGenConstrMax(v[4], pm.MVar.fromlist(v[:2]))


@pytest.mark.parametrize("which, stored", [(0, 0.0), (1, 1.0), (2.0, 2.0), (math.inf, math.inf)])
def test_norm_which(model, v, which, stored):
    g = added(model, model.addGenConstrNorm(v[4], [v[0], v[1]], which))
    assert model.getGenConstrNorm(g)[2] == stored


def test_abs_or_and_round_trip_with_names(model, v):
    g1 = model.addGenConstrAbs(v[4], v[0], name=None)
    g2 = model.addGenConstrOr(v[3], [v[0], pm.MVar.fromlist([v[1]])], b"or\xc3\xa9")
    model.update()
    assert model.getGenConstrAbs(g1) == (v[4], v[0])
    assert model.getGenConstrOr(g2) == (v[3], [v[0], v[1]]) and g2.GenConstrName == "oré"


@pytest.mark.parametrize("call, error", [
    (lambda m, v: m.addGenConstrMax("r", [v[0]]), (TypeError, "r is not a variable")),
    (lambda m, v: m.addGenConstrAbs(v[0], pending_var(m)), (NOT_IN_MODEL, "Variable not in model")),
    (lambda m, v: m.addGenConstrAnd(v[0], (x for x in v)), (TypeError, None)),
    (lambda m, v: m.addGenConstrOr(v[0], [v[1]], name=5), (AttributeError, None)),
    (lambda m, v: m.addGenConstrNorm(v[0], [v[1]], "two"), (TypeError, None)),
    (lambda m, v: m.addGenConstrNorm(v[0], [v[1]], 3), (INVALID, "Invalid norm 3 (use 0, 1, 2 or infinity)")),
    (lambda m, v: m.addGenConstrMax(v[0], []), (INVALID, "A MAX constraint needs an operand variable or a constant")),
])
def test_list_adders_refusals(model, v, call, error):
    kind, text = error
    if isinstance(kind, type):
        with pytest.raises(kind) as info:
            call(model, v)
        assert text is None or str(info.value) == text
    else:
        with refused(kind, text):
            call(model, v)
    assert genconstrs(model) == []


def test_handles_are_pending_in_every_update_mode(model, v):
    model.Params.UpdateMode = 1
    g1, g2 = model.addGenConstrAbs(v[4], v[0]), model.addGenConstrAbs(v[3], v[1])
    assert (g1._genconstrno, g2._genconstrno) == (-1, -1) and genconstrs(model) == [g1, g2]
    model.update()
    assert (g1._genconstrno, g2._genconstrno) == (0, 1)


# --- indicators ------------------------------------------------------------------

@pytest.mark.parametrize("args, expected", [
    (lambda v: (v[0], 1, v[1] + 2 * v[2], "<", 5), (1, {"b": 1.0, "c": 2.0}, "<", 5.0)),
    (lambda v: (v[0], True, v[1] + 3, "=", 5), (1, {"b": 1.0}, "=", 2.0)),
    (lambda v: (v[0], 0, 2.0, ">", 1), (0, {}, ">", -1.0)),
    (lambda v: (v[0], 1, v[1] + 2 <= 5), (1, {"b": 1.0}, "<", 3.0)),
    (lambda v: (v[0], 0, v[1] >= v[2] - 1), (0, {"b": 1.0, "c": -1.0}, ">", -1.0)),
    (lambda v: (v[0], 1, pm.MVar.fromlist([v[1]]), "<", 4), (1, {"b": 1.0}, "<", 4.0)),
])
def test_indicator_forms(model, v, args, expected):
    g = added(model, model.addGenConstrIndicator(*args(v), name="ind"))
    binvar, binval, expr, sense, rhs = model.getGenConstrIndicator(g)
    terms = {expr.getVar(i).VarName: expr.getCoeff(i) for i in range(expr.size())}
    assert (binvar, type(binval), expr.getConstant()) == (v[0], int, 0.0)
    assert (binval, terms, sense, rhs) == expected


@pytest.mark.parametrize("call, error", [
    (lambda m, v: m.addGenConstrIndicator(v[0], 1, v[1] <= 1, "<", 1),
     (INVALID, "Additional sense argument provided for general constraint of indicator type")),
    (lambda m, v: m.addGenConstrIndicator(v[0], 1, v[1] <= 1, rhs=1),
     (INVALID, "Additional rhs argument provided for general constraint of indicator type")),
    (lambda m, v: m.addGenConstrIndicator(v[0], 1, v[1], "<=", 1),
     (INVALID, "Invalid sense argument for general constraint of indicator type")),
    (lambda m, v: m.addGenConstrIndicator(v[0], 1, v[1], "<"), (TypeError, None)),  # no rhs: before the sense
    (lambda m, v: m.addGenConstrIndicator(v[0], 1, v[1], "<=", None), (TypeError, None)),
    (lambda m, v: m.addGenConstrIndicator(v[0], 1, v[1], "<", v[2]),
     (INVALID, "Invalid rhs argument for general constraint of indicator type")),
    (lambda m, v: m.addGenConstrIndicator("not a var", 1, v[1] * v[1], "<", 1),
     (INVALID, "Invalid lhs argument for general constraint of indicator type")),
    (lambda m, v: m.addGenConstrIndicator(v[0], 1, v[1] * v[1] <= 1), (TypeError, None)),
    (lambda m, v: m.addGenConstrIndicator(v[0], 1, pm.MVar.fromlist(v[:2]), "<", 1), (ValueError, None)),
    (lambda m, v: m.addGenConstrIndicator(v[0], 2 ** 40, v[1], "<", 1), (OverflowError, None)),
    (lambda m, v: m.addGenConstrIndicator(v[0], 1, pending_var(m), "<", 1), (NOT_IN_MODEL, "Variable not in model")),
    (lambda m, v: m.addGenConstrIndicator(v[0], 2, v[1], "<", 1), (INVALID, "Invalid indicator value 2 (use 0 or 1)")),
])
def test_indicator_refusals(model, v, call, error):
    test_list_adders_refusals(model, v, call, error)


def test_indicator_through_addconstr(model, v):
    g = added(model, model.addConstr((v[0] == 1) >> (v[1] + v[2] <= 4), name="i"))
    binvar, binval, _, sense, rhs = model.getGenConstrIndicator(g)
    assert (binvar, binval, sense, rhs, g.GenConstrName) == (v[0], 1, "<", 4.0, "i")
    g = added(model, model.addConstr((v[0] - 1 == 0) >> (v[1] >= 1)))
    assert model.getGenConstrIndicator(g)[1] == 1


@pytest.mark.parametrize("condition, trigger", [(lambda b: b == 1, 1), (lambda b: b == 0, 0), (lambda b: 1 == b, 1)])
@pytest.mark.parametrize("shape", [(), (1,), (1, 1)])
def test_indicator_on_a_one_cell_matrix_variable(model, v, shape, condition, trigger):
    # The matrix condition holds b - trigger against 0; the trigger comes back from its constant.
    b = model.addMVar(shape, vtype="B", name="b")
    g = added(model, model.addConstr(condition(b) >> (v[1] + v[2] <= 4), name="i"))
    binvar, binval, _, sense, rhs = model.getGenConstrIndicator(g)
    assert (binvar, binval, sense, rhs, g.GenConstrName) == (b.item(), trigger, "<", 4.0, "i")


def test_general_expressions_through_addconstr(model, v):
    a, b, c, d, e = v
    made = [model.addConstr(e == pm.max_(a, [b, 2], constant=1)), model.addConstr(e == pm.min_(a, b)),
            model.addConstr(e == pm.abs_(a)), model.addConstr(e == pm.and_(a, b)),
            model.addConstr(e == pm.or_(c)), model.addConstr(e == pm.norm([a, b], 1))]
    model.update()
    assert model.getGenConstrMax(made[0]) == (e, [a, b], 2.0)
    assert model.getGenConstrMin(made[1]) == (e, [a, b], 1e100)
    assert model.getGenConstrAbs(made[2]) == (e, a)
    assert model.getGenConstrAnd(made[3]) == (e, [a, b]) and model.getGenConstrOr(made[4]) == (e, [c])
    assert model.getGenConstrNorm(made[5]) == (e, [a, b], 1.0)


# --- piecewise-linear and function constraints -----------------------------------------

@pytest.mark.parametrize("xpts, ypts", [([0, 1, 2], [1.5, 0, 3]), ((0, 1), (2, 3)), (np.array([0.0, 1.0]), [2, 3])])
def test_pwl(model, v, xpts, ypts):
    g = added(model, model.addGenConstrPWL(v[0], v[1], xpts, ypts, "pwl"))
    assert model.getGenConstrPWL(g) == (v[0], v[1], [float(t) for t in xpts], [float(t) for t in ypts])


@pytest.mark.parametrize("call, error", [
    (lambda m, v: m.addGenConstrPWL(v[0], v[1], None, None), (INVALID, "xpts is None")),
    (lambda m, v: m.addGenConstrPWL(v[0], v[1], [1, 2], None), (INVALID, "ypts is None")),
    (lambda m, v: m.addGenConstrPWL(v[0], v[1], [1, 2, 3], [1, 2]), (-1, "Arguments xpts and ypts must have the same length")),
    (lambda m, v: m.addGenConstrPWL(v[0], v[1], [1], [1]), (INVALID, "Less than 2 points for PWL constraint")),
    (lambda m, v: m.addGenConstrPWL(v[0], v[1], [], []), (INVALID, "Less than 2 points for PWL constraint")),
    (lambda m, v: m.addGenConstrPWL(v[0], v[1], [1, "2"], [1, 2]), (TypeError, None)),
    (lambda m, v: m.addGenConstrPWL(v[0], pending_var(m), None, None), (NOT_IN_MODEL, "Variable not in model")),
    (lambda m, v: m.addGenConstrPWL(v[0], v[1], [2, 1], [1, 2]),
     (INVALID, "Breakpoints are not in non-decreasing order of x")),
])
def test_pwl_refusals(model, v, call, error):
    test_list_adders_refusals(model, v, call, error)


def test_poly_round_trip(model, v):
    g1 = model.addGenConstrPoly(v[0], v[1], [2, 1.5, 0, 1], "p", "FuncPieces=5")
    g2 = model.addGenConstrPoly(v[0], v[1], np.array([1.0, -1.0]), name=None, options=None)
    model.update()
    assert model.getGenConstrPoly(g1) == (v[0], v[1], [2.0, 1.5, 0.0, 1.0]) and g1.FuncPieces == 5
    assert model.getGenConstrPoly(g2) == (v[0], v[1], [1.0, -1.0]) and g2.FuncPieces == -3


FUNCTIONS = [("Exp", None), ("ExpA", 3), ("Log", None), ("LogA", 10.0), ("Pow", 2), ("Logistic", None),
             ("Sin", None), ("Cos", None), ("Tan", None)]


@pytest.mark.parametrize("kind, a", FUNCTIONS)
def test_functions_round_trip(model, v, kind, a):
    args = (v[0], v[1]) if a is None else (v[0], v[1], a)
    g = added(model, getattr(model, "addGenConstr" + kind)(*args, name="f", options="FuncPieceError=0.01"))
    got = getattr(model, "getGenConstr" + kind)(g)
    assert got == ((v[0], v[1]) if a is None else (v[0], v[1], float(a)))
    assert type(got[-1]) is (pm.Var if a is None else float)
    assert (g.GenConstrName, g.GenConstrType, g.FuncPieceError) == ("f", getattr(PMR, "GENCONSTR_" + kind.upper()),
                                                                     0.01)


@pytest.mark.parametrize("call, error", [
    (lambda m, v: m.addGenConstrPoly(v[0], v[1], []), (-1, "Error: empty polynomial function")),
    (lambda m, v: m.addGenConstrPoly(v[0], v[1], np.array([])), (-1, "Error: empty polynomial function")),
    (lambda m, v: m.addGenConstrPoly("x", "y", []), (TypeError, "x is not a variable")),
    (lambda m, v: m.addGenConstrPoly(v[0], v[1], [1, "2"]), (TypeError, None)),
    (lambda m, v: m.addGenConstrPoly(v[0], v[1], {1, 2}), (TypeError, None)),
    (lambda m, v: m.addGenConstrPow(v[0], v[1], "2"), (TypeError, None)),
    (lambda m, v: m.addGenConstrExp(v[0], v[1], options=5), (AttributeError, None)),
    (lambda m, v: m.addGenConstrLog(v[0], v[1], options="FuncPieces=x"), (INVALID, "Invalid value in option 'FuncPieces=x'")),
    (lambda m, v: m.addGenConstrLogA(v[0], v[1], 1.0), (INVALID, "Invalid base 1")),
])
def test_function_refusals(model, v, call, error):
    test_list_adders_refusals(model, v, call, error)


@pytest.mark.parametrize("call", [
    lambda m, x: m.addSOS(1, [x]), lambda m, x: m.addGenConstrMax(x, [x]),
    lambda m, x: m.addGenConstrIndicator(x, 1, "not an expression"), lambda m, x: m.addGenConstrPWL(x, x, None, None),
    lambda m, x: m.addGenConstrTan(x, x),
])
def test_adders_on_a_disposed_model(call):
    m = pm.Model()
    x = m.addVar()
    m.dispose()
    with refused(0, "Model has already been freed"):
        call(m, x)
