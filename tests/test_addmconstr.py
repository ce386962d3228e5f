"""Model.addMConstr: the rows of A x (sense) b from dense and sparse
matrices in one library call, their senses, right-hand sides and names,
the variable vectors it takes, and what it refuses before any row exists."""
import numpy as np
import pytest
import scipy.sparse as sp

import rivovivir as pm
from matrix_helpers import m, other  # noqa: F401
from model_helpers import fails, handle_counts, refused, row


@pytest.fixture
def x(m):
    return m.addMVar(3, name="x")


def rows(m, mc):
    return [row(m, c) for c in mc.tolist()]


def test_docstring_example(m, x):
    c = m.addMConstr(np.full((2, 3), 1.0), x, pm.PMR.LESS_EQUAL, np.full(2, 1.0))
    assert isinstance(c, pm.MConstr) and c.shape == (2,)
    assert rows(m, c) == [({"x[0]": 1.0, "x[1]": 1.0, "x[2]": 1.0}, "<", 1.0)] * 2
    assert [k.ConstrName for k in c.tolist()] == ["R0", "R1"]


@pytest.mark.parametrize("convert", [np.asarray, sp.csr_matrix, sp.csc_matrix, sp.coo_matrix,
                                     lambda a: sp.csr_matrix(a, dtype=np.int64)])
def test_dense_and_sparse_matrices_give_the_same_rows(m, x, convert):
    A = np.array([[1.0, 0.0, 2.0], [0.0, 0.0, 0.0], [0.0, -3.0, 0.0]])
    c = m.addMConstr(convert(A), x, ["<", ">", "="], [1, 2.5, np.float32(3)], name="c")
    assert rows(m, c) == [({"x[0]": 1.0, "x[2]": 2.0}, "<", 1.0), ({}, ">", 2.5), ({"x[1]": -3.0}, "=", 3.0)]
    assert [k.ConstrName for k in c.tolist()] == ["c[0]", "c[1]", "c[2]"]


@pytest.mark.parametrize("sense", ["<=", np.array(["<", "<"]), np.array([b"<", b"<"]), [b"<", "<"], ("<", "<")])
def test_sense_forms(m, x, sense):
    c = m.addMConstr(np.ones((2, 3)), x, sense, [1, 2])
    assert [s for _, s, _ in rows(m, c)] == ["<", "<"]


@pytest.mark.parametrize("name, expected", [
    (["r1", "r2", "unused"], ["r1", "r2"]),
    ((b"r1", "é"), ["r1", "é"]),
    (np.array(["a", "b"]), ["a", "b"]),
])
def test_names_per_row(m, x, name, expected):
    c = m.addMConstr(np.ones((2, 3)), x, "<", [1, 2], name)
    m.update()
    assert [k.ConstrName for k in c.tolist()] == expected


def test_variable_vectors(m, x):
    A = np.array([[1.0, 2.0, 3.0]])
    by_list = m.addMConstr(A, x.tolist()[::-1], "<", [0])
    reversed_ = m.addMConstr(A, x[::-1], "<", [0])
    every = m.addMConstr(A, None, "<", [0])
    assert rows(m, by_list) == rows(m, reversed_) == [({"x[2]": 1.0, "x[1]": 2.0, "x[0]": 3.0}, "<", 0.0)]
    assert rows(m, every) == [({"x[0]": 1.0, "x[1]": 2.0, "x[2]": 3.0}, "<", 0.0)]


def test_repeated_variables_and_repeated_columns_are_merged(m, x):
    # A row may repeat a column position: it then holds more entries than x has variables.
    A = sp.csr_matrix((np.array([1.0, 2.0, 3.0, 4.0, -1.0]), np.array([0, 0, 0, 0, 1]), np.array([0, 5])),
                      shape=(1, 3))
    c = m.addMConstr(A, x, "<", [1])
    same = m.addMConstr(np.array([[1.0, -1.0, 2.0]]), [x[0].item(), x[0].item(), x[1].item()], ">", [0])
    assert rows(m, c) == [({"x[0]": 10.0, "x[1]": -1.0}, "<", 1.0)]
    assert rows(m, same) == [({"x[1]": 2.0}, ">", 0.0)]


def test_no_rows(m, x):
    c = m.addMConstr(np.zeros((0, 3)), x, "", [])
    assert c.shape == (0,) and handle_counts(m)[1] == 0


@pytest.mark.parametrize("mode, indices", [(1, [10, 11, 12]), (0, [-1, -1, -1])])
def test_handles_follow_the_update_mode(m, x, mode, indices):
    m.addMConstr(np.ones((10, 3)), x, "<", np.ones(10))
    m.update()
    m.Params.UpdateMode = mode
    c = m.addMConstr(np.ones((3, 3)), x, "<", np.ones(3))
    assert [k._rowno for k in c.tolist()] == indices
    assert m._Model__constrs[10:] == c.tolist()
    m.update()
    assert [k.index for k in c.tolist()] == [10, 11, 12]


def _bad_columns(column=3):
    return sp.csr_matrix((np.array([1.0, 1.0]), np.array([0, column]), np.array([0, 1, 2])), shape=(2, 3))


@pytest.mark.parametrize("A, xs, sense, b, name, error, errno, text", [
    (np.ones(3), None, "<", [1, 1], "", ValueError, None, "need more than 1 value to unpack"),
    (np.ones((2, 3, 1)), None, "<", [1, 1], "", ValueError, None, "too many values to unpack (expected 2)"),
    ([[1.0]], None, "<", [1, 1], "", AttributeError, None, None),
    (np.ones((2, 4)), None, "<", [1, 1], "", pm.PelmoraError, -1, "Incompatible no. columns in argument 'A'"),
    (np.ones((2, 3)), None, b"<", [1, 1], "", pm.PelmoraError, -1, "Incompatible 'sense' argument length"),
    (np.ones((2, 3)), None, "<", [1], "", pm.PelmoraError, -1, "Incompatible 'rhs' argument length"),
    (np.ones((2, 3)), None, ["<=", ">"], [1, 1], "", ValueError, None,
     "only single character unicode strings can be converted to Py_UCS4, got length 2"),
    (np.ones((2, 3)), None, "<", [1, 1], None, TypeError, None, "'NoneType' object is not subscriptable"),
    (np.ones((2, 3)), None, "<", [1, 1], ["a"], IndexError, None, None),
    (np.ones((2, 3)), None, "<", [1, "2"], "", TypeError, None, "must be real number, not str"),
    (np.ones((2, 3)), None, "≤", [1, 1], "", pm.PelmoraError, 10003, "Invalid sense '≤'"),
    (np.ones((2, 3)), None, ["<", b"\xbc"], [1, 1], "", pm.PelmoraError, 10003, "Invalid sense '¼'"),
    (np.ones((2, 3)), None, " ", [1, 1], "", TypeError, None, "ord() expected a character, but string of length 0 found"),
    (_bad_columns(), None, "<", [1, 1], "", IndexError, None, "column index 3 of 'A' is out of range for 3 variables"),
    (_bad_columns(-1), None, "<", [1, 1], "", IndexError, None, "column index -1 of 'A' is out of range for 3 variables"),
    (_bad_columns(-1), "reversed", "<", [1, 1], "", IndexError, None,
     "column index -1 of 'A' is out of range for 3 variables"),
    (np.ones((2, 3)), "2d", "<", [1, 1], "", ValueError, None,
     "Buffer has wrong number of dimensions (expected 1, got 2)"),
    (np.ones((2, 3)), None, "!", [1, 1], "", pm.PelmoraError, 10003, "Invalid sense '!'"),
    (np.ones((2, 3)), None, "<", [1, 1], ["ok", "n" * 300], pm.PelmoraError, 10003, None),
])
def test_refusals_add_no_row(m, x, A, xs, sense, b, name, error, errno, text):
    if xs == "2d":
        xs = m.addMVar((3, 1))
    elif xs == "reversed":
        xs = x[::-1]
    m.addMConstr(np.ones((1, 3)), x, "<", [0])
    before = handle_counts(m)
    with fails(error, errno, text):
        m.addMConstr(A, xs if xs is not None else x, sense, b, name)
    assert handle_counts(m) == before
    m.update()
    assert m.NumConstrs == 1


def test_variables_not_in_the_model_are_refused(m, other, x):
    foreign = other.addMVar(3)
    removed = m.addMVar(3)
    m.remove(removed[0].item())
    m.update()
    m.Params.UpdateMode = 0
    pending = m.addMVar(3)
    for xs in (foreign, pending, removed, [x[0].item(), x[1].item(), pending[2].item()]):
        with refused(pm.PMR.ERROR_NOT_IN_MODEL, "Variable not in model"):
            m.addMConstr(np.ones((1, 3)), xs, "<", [1])
    assert handle_counts(m)[1] == 0


def test_disposed_model_is_refused(m, x):
    m.dispose()
    with refused(0, "Model has already been freed"):
        m.addMConstr(np.ones((1, 3)), x, "<", [1])
