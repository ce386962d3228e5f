"""Sums of variables and compact expressions of one shape, and merged
blocks: the operators build them from the operands' blocks directly, with
the very result of the general road (the expression of each variable
operand, the negated copy of a subtracted one, then the compact sum)."""
import numpy as np
import pytest
import scipy.sparse as sp

import rivovivir as pm
from matrix_helpers import m  # noqa: F401


@pytest.fixture
def mv(m):
    """Three MVars of three variables each."""
    return [m.addMVar(3) for _ in range(3)]


def two_parts(mv, shape=(3,)):
    """A compact expression with two parts: an explicit zero, unsorted
    column indices, an empty row and a constant with a negative zero."""
    A = sp.csr_matrix((np.array([2.0, 0.0, -1.5, 4.0]), np.array([2, 0, 1, 1]), np.array([0, 3, 3, 4])),
                      shape=(3, 3))
    e = pm.MLinExpr._from_compact_affine_expr(A=A, x_right=mv[1], b=np.array([-0.0, 1.0, -2.5]))
    e._add_matmul_part(sp.csr_matrix(np.diag([3.0, 0.5, -1.0])), mv[2])
    if shape != (3,):
        e._const = e._const.reshape(shape)
    return e


def variables(mv, shape=(3,)):
    return mv[0].reshape(shape) if shape != (3,) else mv[0]


OPERANDS = {
    "x, y": lambda mv: (mv[0], mv[1]),
    "row x, row y": lambda mv: (mv[0].reshape((1, 3)), mv[1].reshape((1, 3))),
    "column x, column y": lambda mv: (mv[0].reshape((3, 1)), mv[1].reshape((3, 1))),
    "x, expression": lambda mv: (mv[0], two_parts(mv)),
    "expression, x": lambda mv: (two_parts(mv), mv[0]),
    "expression, expression": lambda mv: (two_parts(mv), two_parts(mv[::-1])),
    "row expression, row x": lambda mv: (two_parts(mv, (1, 3)), mv[0].reshape((1, 3))),
}


def general_road(left, right, subtract):
    def expr(o):
        return pm.MLinExpr._from_mvar(o) if isinstance(o, pm.MVar) else o
    right = expr(right)
    if subtract:
        right = -1.0 * right
    return expr(left)._add_compact_mlinexpr_compact(right)


def layout(e):
    """Everything the compact layout shows, zeros' signs included."""
    (A, x), = e._matmulparts
    return (type(e), type(A), A.shape, A.indices.dtype, A.indices.tolist(), A.indptr.tolist(),
            A.data.tolist(), np.signbit(A.data).tolist(), [id(v) for v in x._vararr],
            e._const.shape, e._const.tolist(), np.signbit(e._const).tolist())


@pytest.mark.parametrize("subtract", [False, True])
@pytest.mark.parametrize("operands", OPERANDS.values(), ids=OPERANDS.keys())
def test_direct_sums_match_the_general_road(mv, operands, subtract):
    left, right = operands(mv)
    got = left - right if subtract else left + right
    expected = general_road(*operands(mv), subtract)
    assert layout(got) == layout(expected)
    # Expression operands have their parts merged, as the general road does.
    for o in (left, right):
        if isinstance(o, pm.MLinExpr):
            assert len(o._matmulparts) == 1


def test_merged_blocks_lay_out_as_scipy_stacks_them(mv):
    A = sp.csr_matrix((np.array([2.0, 0.0, -1.5]), np.array([2, 0, 1]), np.array([0, 2, 2, 3])), shape=(3, 3))
    B = sp.csr_matrix(np.array([[0.0, 1.0], [0.0, 0.0], [-0.0, 7.0]]))
    C = sp.csr_matrix((3, 4))
    e = pm.MLinExpr.zeros(3)
    for block, x in ((A, mv[0]), (B, mv[1][:2]), (C, pm.MVar.fromlist(mv[2].tolist() + [mv[0][0].item()]))):
        e._add_matmul_part(block, x)
    e._concat_matmulparts()
    (got, x), = e._matmulparts
    expected = sp.hstack([A, B, C], format="csr")
    assert (got.shape, got.indices.dtype, got.indptr.dtype) == (expected.shape, expected.indices.dtype,
                                                              expected.indptr.dtype)
    for field in ("data", "indices", "indptr"):
        assert getattr(got, field).tolist() == getattr(expected, field).tolist()
    assert np.signbit(got.data).tolist() == np.signbit(expected.data).tolist()
    assert x.shape == (9,)


@pytest.mark.parametrize("A", [
    np.array([2.0, 0.0, -0.0, 1e-300, -3.5]),
    np.array([[0.0, 1.5, 0.0], [0.0, 0.0, 0.0], [-2.0, 0.0, 4.0]]),
    np.arange(12.0).reshape(3, 4)[:, 1:].T,  # not contiguous
    np.zeros((2, 0)),
], ids=["vector", "matrix", "strided", "no columns"])
def test_dense_coefficients_become_the_matrix_scipy_makes(m, A):
    x = m.addMVar(A.shape[-1])
    e = pm.MLinExpr._from_compact_affine_expr(A=A, x_right=x)
    expected = sp.csr_matrix(A, dtype=np.float64, copy=True)
    (got, _), = e._matmulparts
    assert (type(got), got.shape, got.indices.dtype, got.indptr.dtype) == (
        type(expected), expected.shape, expected.indices.dtype, expected.indptr.dtype)
    for field in ("data", "indices", "indptr"):
        assert getattr(got, field).tolist() == getattr(expected, field).tolist()
    assert not np.shares_memory(got.data, A)


def test_dense_coefficients_that_are_not_finite_are_refused(m):
    with pytest.raises(pm.PelmoraError, match="Coefficient is Nan or Inf"):
        pm.MLinExpr._from_compact_affine_expr(A=np.array([[0.0, 1.5, np.nan]]), x_right=m.addMVar(3))
