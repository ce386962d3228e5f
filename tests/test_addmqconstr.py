"""Model.addMQConstr: one quadratic constraint xQ_L' Q xQ_R + c' xc (sense)
rhs in one library call, and what it refuses before the constraint exists."""
import numpy as np
import pytest
import scipy.sparse as sp

import rivovivir as pm
from matrix_helpers import m, other  # noqa: F401
from model_helpers import fails, handle_counts, refused

PMR = pm.PMR


@pytest.fixture
def x(m):
    return m.addMVar(3, name="x")


def qc_row(m, qc):
    """({name: linear coefficient}, {(name, name): quadratic coefficient}, sense, rhs, name)."""
    m.update()
    e = m.getQCRow(qc)
    lin = e.getLinExpr()
    linear = {lin.getVar(i).VarName: lin.getCoeff(i) for i in range(lin.size())}
    quad = {(e.getVar1(i).VarName, e.getVar2(i).VarName): e.getCoeff(i) for i in range(e.size())}
    return linear, quad, qc.QCSense, qc.QCRHS, qc.QCName


def test_quadratic_part_over_two_vectors(m, x):
    y = m.addMVar(2, name="y")
    qc = m.addMQConstr(np.array([[1.0, 0.0, 2.0], [0.0, 0.0, 0.0]]), None, PMR.LESS_EQUAL, 1.0, y, x)
    assert isinstance(qc, pm.QConstr) and qc._qconstrno == -1 and m._Model__qconstrs == [qc]
    # The library's clean-up orders each pair by column.
    assert qc_row(m, qc) == ({}, {("x[0]", "y[0]"): 1.0, ("x[2]", "y[0]"): 2.0}, "<", 1.0, "QC0")
    assert qc._qconstrno == 0


def test_linear_part_alone_is_still_a_quadratic_constraint(m, x):
    qc = m.addMQConstr(None, np.array([1.0, 0.0, 3.0]), ">", np.array([2.5]), xc=x, name="é")
    assert qc_row(m, qc) == ({"x[0]": 1.0, "x[2]": 3.0}, {}, ">", 2.5, "é")
    assert (m.NumQConstrs, m.NumConstrs) == (1, 0)


def test_repeated_entries_are_merged(m, x):
    Q = sp.coo_matrix(([1.0, 2.0, 4.0], ([0, 1, 0], [1, 0, 1])), shape=(3, 3))
    qc = m.addMQConstr(Q, np.ones(2), "=", 0.0, x, x, [x[1].item(), x[1].item()], b"q")
    assert qc_row(m, qc) == ({"x[1]": 2.0}, {("x[0]", "x[1]"): 7.0}, "=", 0.0, "q")


@pytest.mark.parametrize("args, kwargs, error, errno, text", [
    ((np.eye(3), None, "<", np.array([1.0, 2.0])), {}, ValueError, None, None),
    ((np.eye(3), None, "<=", 1.0), {}, ValueError, None,
     "only single character unicode strings can be converted to Py_UCS4, got length 2"),
    ((np.eye(3), None, b"<<", 1.0), {}, TypeError, None, None),
    ((np.eye(3), None, "≤", 1.0), {}, pm.PelmoraError, 10003, "Invalid sense '≤'"),
    ((np.eye(3), None, "<", 1.0), {"name": None}, AttributeError, None, None),
    ((None, np.ones(3), "<", 1.0), {"xc": "4 vars"}, pm.PelmoraError, -1, "Incompatible 'c' argument length"),
    ((None, np.ones((3, 1)), "<", 1.0), {}, pm.PelmoraError, -1, "'c' argument must be a 1-D array"),
    ((np.ones((3, 2)), None, "<", 1.0), {"xQ_R": "4 vars"}, pm.PelmoraError, -1, "Q and x dimensions do not match"),
    ((np.eye(3), None, "!", 1.0), {}, pm.PelmoraError, 10003, "Invalid sense '!'"),
])
def test_refusals_add_nothing(m, x, args, kwargs, error, errno, text):
    kwargs = {k: (m.addMVar(4) if v == "4 vars" else v) for k, v in kwargs.items()}
    m.addMQConstr(np.eye(len(m._Model__vars)), None, "<", 1.0)
    before = handle_counts(m)
    with fails(error, errno, text):
        m.addMQConstr(*args, **{"xQ_L": x, "xQ_R": x, "xc": x, **kwargs})
    assert handle_counts(m) == before
    m.update()
    assert m.NumQConstrs == 1


def test_variables_not_in_the_model_are_refused(m, other, x):
    foreign = other.addMVar(3)
    with refused(PMR.ERROR_NOT_IN_MODEL, "Variable not in model"):
        m.addMQConstr(np.eye(3), None, "<", 1.0, x, foreign)
    with refused(PMR.ERROR_NOT_IN_MODEL, "Variable not in model"):
        m.addMQConstr(None, np.ones(3), "<", 1.0, xc=foreign)
    m.dispose()
    with refused(0, "Model has already been freed"):
        m.addMQConstr(None, None, "<", 1.0)
