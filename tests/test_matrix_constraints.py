"""Constraints given to addConstr as matrix expressions: compact linear
ones as one block of rows, full ones cell by cell, quadratic ones through
addMQConstr or one row per cell; names generated from the cell indices."""
import numpy as np
import pytest
import scipy.sparse as sp

import rivovivir as pm
from matrix_helpers import m, other  # noqa: F401
from model_helpers import handle_counts, refused, row

PMR = pm.PMR


@pytest.fixture
def x(m):
    return m.addMVar(3, name="x")


@pytest.fixture
def y(m):
    return m.addMVar((2, 2), name="y")


def rows(m, mc):
    return [row(m, c) for c in np.ravel(mc._constrarr)]


def names(m, mc, field="ConstrName"):
    m.update()
    return [getattr(c, field) for c in np.ravel(mc._constrarr)]


def test_compact_expression_is_one_block(m, x):
    A = sp.csr_matrix([[1.0, 2.0, 0.0], [0.0, 1.0, 1.0], [1.0, 0.0, 0.0]])
    c = m.addConstr(A @ x <= 5, name="c")
    assert isinstance(c, pm.MConstr) and c.shape == (3,)
    assert rows(m, c) == [({"x[0]": 1.0, "x[1]": 2.0}, "<", 5.0), ({"x[1]": 1.0, "x[2]": 1.0}, "<", 5.0),
                          ({"x[0]": 1.0}, "<", 5.0)]
    assert names(m, c) == ["c[0]", "c[1]", "c[2]"]


def test_full_expression_moves_each_constant_to_the_right(m, y):
    c = m.addConstr(y + np.array([[1.0, 2.0], [3.0, 4.0]]) >= 0, name="d")
    assert c.shape == (2, 2)
    assert rows(m, c) == [({"y[%d,%d]" % divmod(k, 2): 1.0}, ">", -1.0 - k) for k in range(4)]
    assert names(m, c) == ["d[0,0]", "d[0,1]", "d[1,0]", "d[1,1]"]


def test_each_cell_meets_its_own_constraint_in_any_memory_order(m):
    y = m.addMVar((2, 3), name="y")
    view = (y + np.zeros((2, 3)))[::-1, ::-2]
    assert not view._learr.flags["C_CONTIGUOUS"]
    c = m.addConstr(view <= 0, name="t")
    cells = np.asarray(c._constrarr)
    assert [[row(m, k)[0] for k in line] for line in cells] == [[{"y[1,2]": 1.0}, {"y[1,0]": 1.0}],
                                                               [{"y[0,2]": 1.0}, {"y[0,0]": 1.0}]]
    assert [k.ConstrName for k in cells.flat] == ["t[0,0]", "t[0,1]", "t[1,0]", "t[1,1]"]


@pytest.mark.parametrize("name", ["", None, 0])
def test_false_names_give_unnamed_rows(m, x, y, name):
    c = m.addConstr(x[:2] @ np.ones((2, 2)) <= 1, name=name)
    d = m.addConstr(y <= 1, name=name)
    assert names(m, c) == ["R0", "R1"] and names(m, d) == ["R2", "R3", "R4", "R5"]


def test_second_argument_names_no_matrix_row(m, x):
    c = m.addConstr(x <= 1, "c")
    assert names(m, c) == ["R0", "R1", "R2"]


def test_constant_expression_is_posted_cell_by_cell(m):
    c = m.addConstr(pm.MLinExpr.zeros(2) + np.array([1.0, -1.0]) <= 0, name="k")
    assert rows(m, c) == [({}, "<", -1.0), ({}, "<", 1.0)]


@pytest.mark.parametrize("make, shape", [
    (lambda x, y: x[:0] <= 1, (0,)),
    (lambda x, y: y[:, :0] + np.zeros((2, 0)) <= 1, (2, 0)),
    (lambda x, y: x[0] <= 1, ()),
])
def test_shapes_without_rows_and_without_dimensions(m, x, y, make, shape):
    c = m.addConstr(make(x, y), name="z")
    assert c.shape == shape
    assert names(m, c) == (["z"] if shape == () else [])


@pytest.mark.parametrize("make", [lambda v: np.ones((2, 3)) @ v <= 1, lambda v: v.reshape(3, 1) @ np.ones((1, 2)) <= 1])
def test_variables_not_in_the_model_are_refused(m, other, x, make):
    foreign = other.addMVar(3)
    with refused(PMR.ERROR_NOT_IN_MODEL, "Variable not in model"):
        m.addConstr(make(foreign))
    assert handle_counts(m)[1] == 0


def test_a_library_failure_adds_no_row(m, y):
    with pytest.raises(pm.PelmoraError) as info:
        m.addConstr(y <= 1, name="n" * 300)
    assert info.value.errno == PMR.ERROR_INVALID_ARGUMENT
    assert handle_counts(m)[1] == 0
    m.update()
    assert m.NumConstrs == 0


# quadratic expressions

def qc_rows(m, mq):
    m.update()
    out = []
    for qc in np.ravel(mq._qconstrarr):
        e = m.getQCRow(qc)
        lin = e.getLinExpr()
        out.append(({lin.getVar(i).VarName: lin.getCoeff(i) for i in range(lin.size())},
                    {(e.getVar1(i).VarName, e.getVar2(i).VarName): e.getCoeff(i) for i in range(e.size())},
                    qc.QCSense, qc.QCRHS, qc.QCName))
    return out


def test_compact_quadratic_expression(m, x):
    c = m.addConstr(x @ x - 2 <= x[0] * 0 + np.array([0.0, 1.0, 0.0]) @ x, name="q")
    assert isinstance(c, pm.MQConstr) and c.shape == ()
    assert qc_rows(m, c) == [({"x[1]": -1.0}, {("x[0]", "x[0]"): 1.0, ("x[1]", "x[1]"): 1.0, ("x[2]", "x[2]"): 1.0},
                              "<", 2.0, "q")]


def test_compact_quadratic_expression_of_one_cell_in_two_dimensions(m, x):
    e = x[:1].reshape(1, 1) * x[:1].reshape(1, 1)
    c = m.addConstr(e >= 1, name="q")
    assert c.shape == (1, 1)
    assert qc_rows(m, c) == [({}, {("x[0]", "x[0]"): 1.0}, ">", 1.0, "q[0,0]")]


def test_full_quadratic_expression_cell_by_cell(m, y):
    c = m.addConstr(y * y + np.array([[1.0, 2.0], [3.0, 4.0]]) <= y, name="f")
    assert c.shape == (2, 2)
    got = qc_rows(m, c)
    for k, (lin, quad, sense, rhs, name) in enumerate(got):
        cell = "y[%d,%d]" % divmod(k, 2)
        assert (lin, quad, sense, rhs, name) == ({cell: -1.0}, {(cell, cell): 1.0}, "<", -1.0 - k,
                                                 "f[%d,%d]" % divmod(k, 2))


def test_quadratic_expression_without_cells(m, y):
    c = m.addConstr(y[:, :0] * y[:, :0] <= 1)
    assert c.shape == (2, 0) and handle_counts(m)[2] == 0
