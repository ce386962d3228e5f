"""Scalar constraints: the row building core Model.__addConstr, the
dispatcher addConstr, addQConstr, addRange and addLConstr."""
import warnings

import pytest

import rivovivir as pm
from expr_helpers import chained, state
from model_helpers import handle_counts, model, refused, row, xyz  # noqa: F401
from rivovivir import PMR

INF = 1e100


# --- the row building core -------------------------------------------------

@pytest.mark.parametrize(
    "make, sense, lower, upper, expected",
    [
        (lambda x, y: 5, "<", -INF, 0.0, ({}, "<", -5.0)),
        (lambda x, y: x, "=", -INF, 3.0, ({"x": 1.0}, "=", 3.0)),
        (lambda x, y: x + 2, ">=", -INF, 0.0, ({"x": 1.0}, ">", -2.0)),
        (lambda x, y: x + x - y, "<", -INF, 1.0, ({"x": 2.0, "y": -1.0}, "<", 1.0)),
        (lambda x, y: 2 * x - 3 * y + 1, ">", -1e101, 4.0, ({"x": 2.0, "y": -3.0}, ">", 3.0)),
    ],
)
def test_core_one_sided_rows(model, xyz, make, sense, lower, upper, expected):
    x, y, _ = xyz
    c = model._Model__addConstr(make(x, y), sense, lower, upper, "")
    assert isinstance(c, pm.Constr)
    assert row(model, c) == expected


def test_core_range_row_moves_the_constant_into_both_bounds(model, xyz):
    x, y, _ = xyz
    model._Model__newranges += 1  # the slack's handle, as addRange counts it
    c = model._Model__addConstr(x + 2, "<", 1.0, 4.0, "r")
    terms, sense, rhs = row(model, c)
    slack = [v for v in model.getVars() if v.VarName not in "xyz"]
    assert len(slack) == 1 and terms.pop(slack[0].VarName) == -1.0
    assert (terms, sense, rhs) == ({"x": 1.0}, "=", 0.0)
    assert (slack[0].LB, slack[0].UB) == (-1.0, 2.0)


def test_core_reads_a_chained_expression_in_place(model, xyz):
    x, y, z = xyz
    e = chained((1.0, [2.0], [x]), (0.5, [3.0, 1.0], [y, x]))
    c = model._Model__addConstr(e, "<", -INF, 10.0, "c")
    assert state(e) == ([3.0, 1.0, 2.0], 1.5, None, [y, x, x])
    assert row(model, c) == ({"x": 3.0, "y": 3.0}, "<", 8.5)


def test_core_quadratic_row(model, xyz):
    x, y, _ = xyz
    q = model._Model__addConstr(x * x + 2 * x * y + 3 * x + 4, ">", 1.0, 5.0, "q")
    assert isinstance(q, pm.QConstr) and q._qconstrno == -1
    model.update()
    assert (q.QCSense, q.QCRHS, q.QCName) == (">", 1.0, "q")  # the lower bound is not sent
    assert str(model.getQCRow(q)) == str(3.0 * x + (x * x + 2 * x * y))


@pytest.mark.parametrize("mode", [0, 1])
def test_core_numbering(model, xyz, mode):
    x = xyz[0]
    model._Model__addConstr(x, "<", -INF, 1.0, "")
    model.Params.UpdateMode = mode
    model.update()
    c = model._Model__addConstr(x, "<", -INF, 1.0, "")
    q = model._Model__addConstr(x * x, "<", -INF, 1.0, "")
    assert (c._rowno, q._qconstrno) == ((1 if mode == 1 else -1), -1)
    model.update()
    assert (c._rowno, q._qconstrno) == (1, 0)


def test_core_refuses_variables_not_in_the_model(model, xyz):
    other = pm.Model()
    try:
        foreign = other.addVar()
        other.update()
        model.Params.UpdateMode = 0
        model.update()
        pending = model.addVar()
        x = xyz[0]
        before = handle_counts(model)
        for expr in (x + foreign, pending, x * pending, pending * x + x):
            with refused(PMR.ERROR_NOT_IN_MODEL, "Variable not in model"):
                model._Model__addConstr(expr, "<", -INF, 0.0, "")
        assert handle_counts(model) == before
    finally:
        other.dispose()


def test_core_takes_a_variable_whose_removal_is_pending(model, xyz):
    x, y, _ = xyz
    model.update()
    model.remove(y)
    c = model._Model__addConstr(x + y, "<", -INF, 1.0, "")
    model.update()
    assert row(model, c) == ({"x": 1.0}, "<", 1.0)


@pytest.mark.parametrize("expr", [None, "a", pm.TempConstr(1, "<", 2)])
def test_core_refuses_other_expressions(model, expr):
    with refused(0, "Invalid argument to Model.addConstr"):
        model._Model__addConstr(expr, "<", -INF, 0.0, "")
    assert handle_counts(model) == (0, 0, 0)


@pytest.mark.parametrize(
    "sense, lower, upper, name, error",
    [("", -INF, 0.0, "", IndexError), (None, -INF, 0.0, "", TypeError), ("<", -INF, "1", "", TypeError),
     ("<", None, 0.0, "", TypeError), ("<", -INF, 0.0, None, AttributeError)],
)
def test_core_argument_errors(model, xyz, sense, lower, upper, name, error):
    with pytest.raises(error):
        model._Model__addConstr(xyz[0], sense, lower, upper, name)
    assert handle_counts(model)[1:] == (0, 0)


def test_core_library_refusal_leaves_no_handle(model, xyz):
    with pytest.raises(pm.PelmoraError) as e:
        model._Model__addConstr(xyz[0], "Q", -INF, 0.0, "")
    assert e.value.errno == PMR.ERROR_INVALID_ARGUMENT
    assert handle_counts(model) == (3, 0, 0)


# --- addConstr -------------------------------------------------------------

def test_addconstr_linear_and_quadratic(model, xyz):
    x, y, _ = xyz
    c = model.addConstr(x + y <= 1)
    q = model.addConstr(x * x + y * y <= 1)
    assert isinstance(c, pm.Constr) and isinstance(q, pm.QConstr)
    assert row(model, c) == ({"x": 1.0, "y": 1.0}, "<", 1.0)
    assert row(model, model.addConstr(2 <= x - y)) == ({"x": 1.0, "y": -1.0}, ">", 2.0)
    assert row(model, model.addConstr(x == y + 3)) == ({"x": 1.0, "y": -1.0}, "=", 3.0)


@pytest.mark.parametrize(
    "make, expected",
    [
        (lambda x, y, z: x + y <= z, ({"x": 1.0, "y": 1.0, "z": -1.0}, "<", 0.0)),
        (lambda x, y, z: x + 1 >= y + 2 * z - 3, ({"x": 1.0, "y": -1.0, "z": -2.0}, ">", -4.0)),
        (lambda x, y, z: x - y == 2 ** 70, ({"x": 1.0, "y": -1.0}, "=", 2.0 ** 70)),
        (lambda x, y, z: x + y <= 2.5, ({"x": 1.0, "y": 1.0}, "<", 2.5)),
        (lambda x, y, z: x * y + z <= 1, None),
        (lambda x, y, z: x + y <= x * z, None),
    ],
)
def test_addconstr_sides(model, xyz, make, expected):
    c = model.addConstr(make(*xyz))
    if expected is None:
        assert isinstance(c, pm.QConstr)
    else:
        assert row(model, c) == expected


def test_addconstr_refuses_a_nan_right_side(model, xyz):
    with refused(PMR.ERROR_INVALID_ARGUMENT, "Constant is Nan"):
        model.addConstr(xyz[0] + xyz[1] <= float("nan"))
    assert handle_counts(model)[1:] == (0, 0)


@pytest.mark.parametrize(
    "args, kwargs, name",
    [(("c1",), {}, "c1"), (("c1",), {"name": "c2"}, "c1"), ((), {"name": "c2"}, "c2"), ((None, 5), {}, None)],
)
def test_addconstr_names(model, xyz, args, kwargs, name):
    c = model.addConstr(xyz[0] <= 1, *args, **kwargs)
    assert row(model, c) == ({"x": 1.0}, "<", 1.0)  # rhs=5 is ignored
    if name is not None:
        assert c.ConstrName == name


def test_addconstr_range(model, xyz):
    x, y, _ = xyz
    c = model.addConstr(x + y == [1, 2])
    assert model._Model__newranges == 1
    terms, sense, rhs = row(model, c)
    slack = model.getVars()[3]
    assert terms == {"x": 1.0, "y": 1.0, slack.VarName: -1.0}
    assert (slack.LB, slack.UB) == (1.0, 2.0)


@pytest.mark.parametrize(
    "rhs, text",
    [((1, 2), "Range constraint requires a list [lb,ub]"), ([1, 2, 3], "Range constraint requires two values"),
     ([1, "a"], "Range constraint requires numeric values"), ([None, 2], "Range constraint requires numeric values"),
     ((1, 2, 3), "Range constraint requires a list [lb,ub]")],
)
def test_addconstr_range_refusals(model, xyz, rhs, text):
    with refused(PMR.ERROR_INVALID_ARGUMENT, text):
        model.addConstr(pm.TempConstr(pm.LinExpr(xyz[0]), PMR.EQUAL, rhs))
    assert handle_counts(model)[1:] == (0, 0)


def test_addconstr_bool(model):
    t = model.addConstr(True, "t")
    f = model.addConstr(False)
    assert row(model, t) == ({}, "<", 0.0) and t.ConstrName == "t"
    assert row(model, f) == ({}, "<", -1.0)
    for args, kwargs in (((True,), {"rhs": 1}), ((True, "c"), {"name": "d"})):
        with refused(0, "Invalid argument to Model.addConstr"):
            model.addConstr(*args, **kwargs)


def test_addconstr_older_form_warns(model, xyz):
    x, y, _ = xyz
    with pytest.warns(DeprecationWarning, match="^Deprecated, pass a TempConstr or use Model.addLConstr$"):
        c = model.addConstr(x + y, "<", 1, "old")
    assert row(model, c) == ({"x": 1.0, "y": 1.0}, "<", 1.0) and c.ConstrName == "old"
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with refused(PMR.ERROR_INVALID_ARGUMENT, "Invalid None value for lhs when calling Model.addConstr"):
            model.addConstr(None, "<", 1)


class RecordingModel(pm.Model):
    """Records what the dispatcher hands to the general-constraint adders."""

    calls = []

    def addGenConstrMax(self, resvar, vars, constant=None, name=""):
        RecordingModel.calls.append(("max", resvar, list(vars), constant, name))
        return "max-handle"

    def addGenConstrIndicator(self, binvar, binval, lhs, sense=None, rhs=None, name=""):
        RecordingModel.calls.append(("indicator", binvar, binval, lhs, name))
        return "indicator-handle"

    def _addNDConstr(self, ndle, sense, name):
        RecordingModel.calls.append(("matrix", ndle, sense, name))
        return "mconstr"

    def _addNDQConstr(self, ndqe, sense, name):
        RecordingModel.calls.append(("matrix quadratic", ndqe, sense, name))
        return "mqconstr"


def temp_constr(lhs, sense, rhs):
    """A TempConstr with the given fields, as a matrix comparison leaves them."""
    t = object.__new__(pm.TempConstr)
    t.__dict__.update(_lhs=lhs, _sense=sense, _rhs=rhs)
    return t


@pytest.fixture
def recording():
    RecordingModel.calls = []
    m = RecordingModel()
    yield m, [m.addVar(name=n) for n in "xyzb"]
    m.dispose()


def test_addconstr_matrix_constraints_take_no_positional_name(recording):
    m, _ = recording
    mle = object.__new__(pm.MLinExpr)
    mqe = object.__new__(pm.MQuadExpr)
    assert m.addConstr(temp_constr(mle, "<", 0.0), "ignored") == "mconstr"
    assert m.addConstr(temp_constr(mqe, "=", 0.0), name="q") == "mqconstr"
    assert [c[1:] for c in RecordingModel.calls] == [(mle, "<", ""), (mqe, "=", "q")]


def test_addconstr_indicator_on_a_one_cell_matrix_condition(recording):
    m, (x, _, _, b) = recording

    class OneCell(pm.MLinExpr):
        def item(self):
            return b - 1  # the matrix condition holds b - 1 == 0

    consequence = x <= 1
    assert m.addConstr(temp_constr(temp_constr(object.__new__(OneCell), "=", 0.0), "I", consequence)) == (
        "indicator-handle")
    assert RecordingModel.calls[0][1:] == (b, 1, consequence, "")


def test_addconstr_general_expression(recording):
    m, (x, y, z, b) = recording
    assert m.addConstr(z == pm.max_(x, y), name="g") == "max-handle"
    assert m.addConstr(1.0000001 * z == pm.max_(x, y, constant=2)) == "max-handle"
    assert [c[1:] for c in RecordingModel.calls] == [(z, [x, y], None, "g"), (z, [x, y], 2, "")]


@pytest.mark.parametrize(
    "make",
    [lambda x, y, z: 2 * z == pm.max_(x, y), lambda x, y, z: z + y == pm.max_(x, y),
     lambda x, y, z: z <= pm.max_(x, y), lambda x, y, z: 1.00001 * z == pm.max_(x, y),
     lambda x, y, z: z + 1 == pm.max_(x, y)],
)
def test_addconstr_general_expression_refusals(recording, make):
    m, (x, y, z, _) = recording
    with refused(PMR.ERROR_INVALID_ARGUMENT, "General expressions can only be equal to a single var"):
        m.addConstr(make(x, y, z))
    assert RecordingModel.calls == []


def test_addconstr_general_expression_on_the_left(recording):
    m, (x, y, z, _) = recording
    with refused(PMR.ERROR_INVALID_ARGUMENT,
                 "General expressions can only appear on the right hand side of a constraint"):
        m.addConstr(pm.TempConstr(pm.max_(x, y), PMR.EQUAL, z))


@pytest.mark.parametrize(
    "make, binval",
    [(lambda b: b == 1, 1), (lambda b: b == 0, 0), (lambda b: b - 1 == 0, 1), (lambda b: b + 1 == 1, 0),
     (lambda b: 1 == b, 1), (lambda b: b == 0.5, 0.5), (lambda b: b - 0.5 == 0, 0.5)],
)
def test_addconstr_indicator(recording, make, binval):
    m, (x, y, _, b) = recording
    consequence = x + y <= 1
    assert m.addConstr(make(b) >> consequence, name="i") == "indicator-handle"
    (call,) = RecordingModel.calls
    assert call[1:] == (b, binval, consequence, "i")
    assert type(call[2]) is type(binval)


@pytest.mark.parametrize(
    "make",
    [lambda b, x: b >= 1, lambda b, x: 2 * b == 1, lambda b, x: b + x == 1, lambda b, x: b == x,
     lambda b, x: b * b == 1],
)
def test_addconstr_indicator_refusals(recording, make):
    m, (x, _, _, b) = recording
    with pytest.raises((pm.PelmoraError, AttributeError)) as e:
        m.addConstr(make(b, x) >> (x <= 1))
    if isinstance(e.value, pm.PelmoraError):
        assert (e.value.errno, str(e.value)) == (
            PMR.ERROR_INVALID_ARGUMENT,
            "Indicator constraints can only be triggered by a single binary variable at a given value")
    assert RecordingModel.calls == []


@pytest.mark.parametrize("make, value", [(lambda b: b == 2, 2), (lambda b: b - 1 == 1, 2), (lambda b: b == -1, -1)])
def test_addconstr_indicator_value_judged_by_the_library(model, make, value):
    # A whole trigger value other than 0 or 1 reaches the library, whose
    # refusal comes back with its own message; nothing is added.
    b = model.addVar(vtype=PMR.BINARY, name="b")
    x = model.addVar(name="x")
    model.update()
    with refused(PMR.ERROR_INVALID_ARGUMENT, "Invalid indicator value %d (use 0 or 1)" % value):
        model.addConstr(make(b) >> (x <= 1))
    assert model._Model__genconstrs == []


def test_addconstr_indicator_value_not_whole(model):
    # A trigger that is no whole number fails in the indicator adder's
    # integer conversion; nothing is added.
    b = model.addVar(vtype=PMR.BINARY, name="b")
    x = model.addVar(name="x")
    model.update()
    with pytest.raises(TypeError, match="'float' object cannot be interpreted as an integer"):
        model.addConstr((b == 0.5) >> (x <= 1))
    assert model._Model__genconstrs == []


# --- addQConstr ------------------------------------------------------------

def test_addqconstr(model, xyz):
    x, y, _ = xyz
    q1 = model.addQConstr(x * x + y * y <= 1, "c1")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        q2 = model.addQConstr(x * y, ">", 2, name="c2")
    c = model.addQConstr(x + y <= 1)
    t = model.addQConstr(True, "ignored", 5, name="t")
    assert isinstance(q1, pm.QConstr) and isinstance(q2, pm.QConstr) and isinstance(c, pm.Constr)
    model.update()
    assert (q1.QCName, q1.QCSense, q1.QCRHS) == ("c1", "<", 1.0)
    assert (q2.QCName, q2.QCSense, q2.QCRHS) == ("c2", ">", 2.0)
    assert row(model, t) == ({}, "<", 0.0) and t.ConstrName == "t"
    with refused(PMR.ERROR_INVALID_ARGUMENT, "Invalid None value for lhs when calling Model.addQConstr"):
        model.addQConstr(None, "<", 1)


# --- addRange --------------------------------------------------------------

@pytest.mark.parametrize(
    "lower, upper, bounds, counted",
    [(1, 2, (-2.0, -1.0), True), (-1e30, 1e30, (-1e25 - 3, 1e25 - 3), True),
     (-1e25, 1e25, (-1e25 - 3, 1e25 - 3), True), (-1e30, 5, None, False), (0, 1e26, None, False)],
)
def test_addrange_bounds_and_slack_count(model, xyz, lower, upper, bounds, counted):
    x, y, _ = xyz
    c = model.addRange(x + y + 3, lower, upper, "r")
    assert model._Model__newranges == int(counted)
    model.update()
    assert len(model.getVars()) == 3 + counted
    if bounds is not None:
        slack = model.getVars()[3]
        assert (slack.LB, slack.UB) == bounds
        assert row(model, c)[0] == {"x": 1.0, "y": 1.0, slack.VarName: -1.0}


def test_addrange_does_not_count_in_update_mode_0(model, xyz):
    model.Params.UpdateMode = 0
    model.update()
    c = model.addRange(xyz[0], 1, 2)
    assert (c._rowno, model._Model__newranges) == (-1, 0)


def test_addrange_refusals_count_nothing(model, xyz):
    x = xyz[0]
    pending = pm.Var(model._cmodel, -1)
    with refused(PMR.ERROR_NOT_IN_MODEL, "Variable not in model"):
        model.addRange(x + pending, 1, 2)
    with pytest.raises(pm.PelmoraError) as e:
        model.addRange(x * x, 1, 2)
    assert e.value.errno == PMR.ERROR_INVALID_ARGUMENT
    with pytest.raises(TypeError):
        model.addRange(x, "a", 2)
    assert model._Model__newranges == 0
    assert handle_counts(model) == (3, 0, 0)


# --- addLConstr ------------------------------------------------------------

@pytest.mark.parametrize(
    "make, expected",
    [
        (lambda x, y: ((x + y <= 1,), {}), ({"x": 1.0, "y": 1.0}, "<", 1.0)),
        (lambda x, y: ((2 * x + 3, ">", y - 1), {}), ({"x": 2.0, "y": -1.0}, ">", -4.0)),
        (lambda x, y: ((x, "=", y), {}), ({"x": 1.0, "y": -1.0}, "=", 0.0)),
        (lambda x, y: ((x, "=", x), {}), ({"x": 0.0}, "=", 0.0)),
        (lambda x, y: ((x + y, "<=", 1), {}), ({"x": 1.0, "y": 1.0}, "<", 1.0)),
        (lambda x, y: ((True,), {}), ({}, "<", 0.0)),
        (lambda x, y: ((False,), {}), ({}, "<", -1.0)),
        (lambda x, y: ((5, "<", 3), {}), ({}, "<", -2.0)),
        (lambda x, y: ((x >= "2",), {}), ({"x": 1.0}, ">", 2.0)),
        (lambda x, y: ((), {"lhs": 5 * x + y, "sense": "<", "rhs": 3 * y, "name": "C1"}),
         ({"x": 5.0, "y": -2.0}, "<", 0.0)),
    ],
)
def test_addlconstr_rows(model, xyz, make, expected):
    x, y, _ = xyz
    args, kwargs = make(x, y)
    c = model.addLConstr(*args, **kwargs)
    terms, sense, rhs = row(model, c)
    assert ({k: v for k, v in terms.items() if v}, sense, rhs) == (
        {k: v for k, v in expected[0].items() if v}, expected[1], expected[2])


def test_addlconstr_names_and_numbering(model, xyz):
    x, y, _ = xyz
    c1 = model.addLConstr(x + y <= 1, "c1")
    c2 = model.addLConstr(x, "<", 1, "c2")
    assert (c1._rowno, c2._rowno) == (0, 1)
    model.update()
    assert (c1.ConstrName, c2.ConstrName) == ("c1", "c2")
    model.Params.UpdateMode = 0
    model.update()
    assert model.addLConstr(x <= 2)._rowno == -1


def invalid(model, *args, **kwargs):
    """The error of addLConstr, and its context."""
    with refused(0, "Invalid argument to Model.addLConstr") as info:
        model.addLConstr(*args, **kwargs)
    return info.value.__context__


@pytest.mark.parametrize(
    "make, context",
    [
        (lambda x, y: ((x + y <= 1, "c1"), {"name": "c2"}),
         (pm.PelmoraError, "Invalid sense or name to Model.addLConstr")),
        (lambda x, y: ((x + y <= 1,), {"rhs": 2}), (pm.PelmoraError, "Invalid argument to Model.addLConstr")),
        (lambda x, y: ((x + y, "<"), {}), (pm.PelmoraError, "Invalid argument to Model.addLConstr")),
        (lambda x, y: ((x + y,), {}), (TypeError, None)),
        (lambda x, y: ((x + y, ""), {"rhs": 1}), (IndexError, None)),
        (lambda x, y: ((1,), {}), (pm.PelmoraError, "Invalid argument to Model.addLConstr")),
        (lambda x, y: ((x + y == [1, 2],), {}), (AttributeError, None)),
        (lambda x, y: ((x * x <= 1,), {}), (TypeError, None)),
        (lambda x, y: ((x <= y * y,), {}), (AttributeError, None)),
        (lambda x, y: ((x, "<", 1), {"name": None}), (AttributeError, None)),
        (lambda x, y: ((x, "Q", 1), {}), (pm.PelmoraError, None)),
    ],
)
def test_addlconstr_failures_are_wrapped(model, xyz, make, context):
    x, y, _ = xyz
    args, kwargs = make(x, y)
    cause = invalid(model, *args, **kwargs)
    assert isinstance(cause, context[0])
    if context[1] is not None:
        assert str(cause) == context[1]
    assert handle_counts(model) == (3, 0, 0)


def test_addlconstr_refuses_variables_not_in_the_model(model, xyz):
    other = pm.Model()
    try:
        foreign = other.addVar()
        other.update()
        for pending in (foreign, pm.Var(model._cmodel, -1), pm.Var(model._cmodel, -2)):
            cause = invalid(model, xyz[0] + pending <= 1)
            assert (cause.errno, str(cause)) == (PMR.ERROR_NOT_IN_MODEL, "Variable not in model")
    finally:
        other.dispose()


def test_addlconstr_lets_interrupts_through(model, xyz):
    class Interrupting:
        def __float__(self):
            raise KeyboardInterrupt

    with pytest.raises(KeyboardInterrupt):
        model.addLConstr(Interrupting(), "<", 1)


def test_addlconstr_keeps_the_callers_cause_not_an_exception_being_handled(model, xyz):
    try:
        raise RuntimeError("unrelated")
    except RuntimeError:
        cause = invalid(model, xyz[0] + xyz[1])
    assert isinstance(cause, TypeError)
