"""Matrix objectives: setMObjective and its two-argument form, and
setObjective with matrix expressions (compact ones handed over as sparse
blocks, one-cell full ones read as scalar expressions)."""
import numpy as np
import pytest
import scipy.sparse as sp

import rivovivir as pm
from matrix_helpers import m, other  # noqa: F401
from model_helpers import fails, refused

PMR = pm.PMR


@pytest.fixture
def x(m):
    return m.addMVar(3, lb=-10, name="x")


def objective(m):
    """(constant, {name: linear coefficient}, {(name, name): quadratic coefficient})."""
    m.update()
    e = m.getObjective()
    lin = e.getLinExpr() if isinstance(e, pm.QuadExpr) else e
    linear = {lin.getVar(i).VarName: lin.getCoeff(i) for i in range(lin.size())}
    quad = {}
    if isinstance(e, pm.QuadExpr):
        for i in range(e.size()):
            key = (e.getVar1(i).VarName, e.getVar2(i).VarName)
            quad[key] = quad.get(key, 0.0) + e.getCoeff(i)
    return lin.getConstant(), linear, quad


def test_the_whole_objective_is_replaced(m, x):
    m.setMObjective(sp.diags([1.0, 2.0, 3.0]), np.array([1.0, 0.0, -2.0]), 4.0, x, x, x, PMR.MAXIMIZE)
    assert objective(m) == (4.0, {"x[0]": 1.0, "x[2]": -2.0},
                            {("x[0]", "x[0]"): 1.0, ("x[1]", "x[1]"): 2.0, ("x[2]", "x[2]"): 3.0})
    assert m.ModelSense == PMR.MAXIMIZE
    m.setMObjective(None, None, 5.0)
    assert objective(m) == (5.0, {}, {}) and m.ModelSense == PMR.MAXIMIZE
    m.setMObjective(None, None, 0, sense=1.0)
    m.update()
    assert m.ModelSense == PMR.MINIMIZE


def test_two_argument_form_uses_every_variable(m, x):
    m.setObjective(x[0] + 7)
    m._v811_setMObjective(np.eye(3), np.arange(3.0))
    assert objective(m) == (0.0, {"x[1]": 1.0, "x[2]": 2.0},
                            {("x[0]", "x[0]"): 1.0, ("x[1]", "x[1]"): 1.0, ("x[2]", "x[2]"): 1.0})


def test_rectangular_q_over_two_vectors(m, x):
    y = m.addMVar(2, name="y")
    m.setMObjective(np.array([[1.0, 0.0], [0.0, 2.0], [3.0, 0.0]]), None, 0.0, x, y)
    assert objective(m)[2] == {("x[0]", "y[0]"): 1.0, ("x[1]", "y[1]"): 2.0, ("x[2]", "y[0]"): 3.0}
    m.setMObjective(np.zeros((3, 2)), None, 1.0, x, y)
    assert objective(m) == (1.0, {}, {})
    with refused(-1, "Q and x dimensions do not match"):
        m.setMObjective(np.zeros((3, 2)), None, 1.0, y, x)


@pytest.mark.parametrize("vector, entries", [
    (lambda x: x, 2),           # columns increasing: the entries go as given
    (lambda x: x[::-1], 1),     # otherwise the pairs are ordered and merged first
])
def test_pairs_merged_only_for_vectors_out_of_order(m, x, vector, entries):
    Q = sp.coo_matrix(([1.0, 1.0], ([0, 1], [1, 0])), shape=(3, 3))
    m.setMObjective(Q, None, 0.0, vector(x), vector(x))
    m.update()
    assert m.getQ().nnz == entries


@pytest.mark.parametrize("call, error, errno, text", [
    (lambda m, x: m.setMObjective(None, np.ones((1, 3)), 0.0, xc=x), pm.PelmoraError, -1,
     "'c' argument must be a 1-D array"),
    (lambda m, x: m.setMObjective(None, np.ones(2), 0.0, xc=x), pm.PelmoraError, -1,
     "Incompatible 'c' argument length"),
    (lambda m, x: m.setMObjective(None, np.ones(4), 0.0), pm.PelmoraError, -1, "Incompatible 'c' argument length"),
    (lambda m, x: m.setMObjective(None, [1.0, 2.0, 3.0], 0.0, xc=x), AttributeError, None, None),
    (lambda m, x: m.setMObjective(np.eye(2), None, 0.0, x, x), pm.PelmoraError, -1, "Q and x dimensions do not match"),
    (lambda m, x: m.setMObjective(None, np.ones(3), "a", xc=x), TypeError, None, None),
    (lambda m, x: m.setMObjective(None, None, 0.0, sense="max"), ValueError, None, None),
    (lambda m, x: m.setMObjective(None, np.ones(3), 0.0, xc=[1, 2, 3]), ValueError, None, None),
    (lambda m, x: m.setMObjective(None, np.ones(1), 0.0, xc=m.addMVar((1, 1))), ValueError, None, None),
    (lambda m, x: m.setMObjective(None, np.array([1.0, np.nan, 0.0]), 0.0, xc=x), pm.PelmoraError, 10003, None),
    (lambda m, x: m.setMObjective(None, None, 0.0, sense=2), pm.PelmoraError, 10003, "Invalid objective sense 2"),
])
def test_refusals_keep_the_objective(m, x, call, error, errno, text):
    m.setObjective(x[0] + 7)
    with fails(error, errno, text):
        call(m, x)
    assert objective(m) == (7.0, {"x[0]": 1.0}, {})


def test_unused_vectors_are_not_examined(m, x):
    m.setMObjective(None, np.ones(3), 0.0, xQ_L="junk", xQ_R="junk", xc=x)
    m.setMObjective(np.eye(3), None, 0.0, x, x, xc="junk")
    assert objective(m)[1] == {}


def test_variables_not_in_the_model_are_refused(m, other, x):
    foreign = other.addMVar(3)
    m.Params.UpdateMode = 0
    m.update()
    pending = m.addMVar(3)
    for args in [(None, np.ones(3), 0.0, None, None, foreign), (np.eye(3), None, 0.0, x, pending)]:
        with refused(PMR.ERROR_NOT_IN_MODEL, "Variable not in model"):
            m.setMObjective(*args)
    m.dispose()
    with refused(0, "Model has already been freed"):
        m.setMObjective(None, None, 1.0)


class _HugeCoordinates:
    """A coordinate matrix that claims more entries than a 32-bit count holds."""
    shape, nnz = (3, 3), 2 ** 31
    row = col = np.zeros(1, dtype=np.int32)
    data = np.zeros(1)


@pytest.mark.parametrize("call", [
    lambda m, x: m.setMObjective(np.eye(3), None, 0.0, x, x),
    lambda m, x: m.addMQConstr(np.eye(3), None, "<", 1.0, x, x),
])
def test_an_entry_count_beyond_32_bits_is_refused(m, x, monkeypatch, call):
    m.setObjective(x[0] + 7)
    monkeypatch.setattr(sp, "coo_matrix", lambda *args, **kwargs: _HugeCoordinates())
    with fails(OverflowError, None, "'Q' holds more entries than a 32-bit count can hold"):
        call(m, x)
    monkeypatch.undo()
    assert objective(m) == (7.0, {"x[0]": 1.0}, {}) and m.NumQConstrs == 0


# setObjective with matrix expressions

def test_compact_linear_expression(m, x):
    m.setObjective(np.array([1.0, 2.0, 0.0]) @ x + 3.0, PMR.MAXIMIZE)
    assert objective(m) == (3.0, {"x[0]": 1.0, "x[1]": 2.0}, {}) and m.ModelSense == PMR.MAXIMIZE
    m.setObjective(pm.MLinExpr.zeros(()) + 4.0)
    assert objective(m) == (4.0, {}, {})


def test_compact_quadratic_expression(m, x):
    e = x @ sp.diags([1.0, 2.0, 3.0]) @ x - np.array([1.0, 0.0, 0.0]) @ x + 2.0
    assert e._is_compact
    m.setObjective(e)
    assert objective(m) == (2.0, {"x[0]": -1.0},
                            {("x[0]", "x[0]"): 1.0, ("x[1]", "x[1]"): 2.0, ("x[2]", "x[2]"): 3.0})
    e = x @ x + pm.MLinExpr._from_linexpr(x[0].item() + x[0].item())
    assert e._is_compact and not e._ndle._is_compact
    m.setObjective(e)
    assert objective(m)[1] == {"x[0]": 2.0}


def test_one_cell_full_expressions(m, x):
    y = m.addMVar((2, 2), name="y")
    m.setObjective((y * y)[0, 0] + 2 * y[1, 1] + 1)
    assert objective(m) == (1.0, {"y[1,1]": 2.0}, {("y[0,0]", "y[0,0]"): 1.0})
    m.setObjective((y + 1)[1:, 1:])
    assert objective(m) == (1.0, {"y[1,1]": 1.0}, {})
    m.setObjective(x[2])
    assert objective(m) == (0.0, {"x[2]": 1.0}, {})
    m.setObjectiveN(x[1:2] * 3, 0)
    assert objective(m) == (0.0, {"x[1]": 3.0}, {})


def test_a_subclass_receives_compact_expressions_through_its_own_set_m_objective():
    calls = []

    class Recording(pm.Model):
        def setMObjective(self, *args, **kwargs):
            calls.append((args, kwargs))
            return super().setMObjective(*args, **kwargs)

    m = Recording()
    x = m.addMVar(2, name="x")
    m.setObjective(np.array([1.0, 2.0]) @ x + 3.0, PMR.MAXIMIZE)
    m.setObjective(x @ x + 1.0)
    (linear_args, linear_kwargs), (quad_args, quad_kwargs) = calls
    assert linear_args[0] is None and list(linear_args[1]) == [1.0, 2.0] and linear_args[2] == 3.0
    assert len(linear_args) == 3 and sorted(linear_kwargs) == ["sense", "xc"]
    assert linear_kwargs["sense"] == PMR.MAXIMIZE and linear_kwargs["xc"].tolist() == x.tolist()
    assert len(quad_args) == 7 and quad_kwargs == {} and quad_args[2] == 1.0
    assert objective(m) == (1.0, {}, {("x[0]", "x[0]"): 1.0, ("x[1]", "x[1]"): 1.0})


@pytest.mark.parametrize("expr", [lambda x, y: x + 1, lambda x, y: y * y, lambda x, y: y + 1, lambda x, y: x])
def test_more_than_one_cell_is_refused(m, x, expr):
    y = m.addMVar((2, 2))
    with pytest.raises(ValueError):
        m.setObjective(expr(x, y))


def test_foreign_variables_in_a_compact_expression(m, other, x):
    z = other.addMVar(3)
    with refused(PMR.ERROR_NOT_IN_MODEL, "Variable not in model"):
        m.setObjective(np.ones(3) @ z)
    with refused(PMR.ERROR_NOT_IN_MODEL, "Variable not in model"):
        m.setObjective(z @ z)
