"""MLinExpr builders: the compact affine builder and the appending of
blocks, matrix products of coefficient matrices with MVar in either order
(zero, compact and full results), and expressions from variables and
scalar expressions."""
import numpy as np
import pytest
import scipy.sparse as sp

import rivovivir as pm

from matrix_helpers import cell_terms, expr_terms, m, named_vars  # noqa: F401


@pytest.fixture
def vs(m):
    return named_vars(m, "abcdefgh")


def mvar(vs, shape):
    n = int(np.prod(shape)) if shape else 1
    x = pm.MVar.fromlist(vs[:n])
    return x.reshape(shape) if shape else pm.MVar.fromvar(vs[0])


def block(e):
    """The single part of a compact expression as (dense A, variable names)."""
    (A, x), = e._matmulparts
    return A.toarray().tolist(), [v.VarName for v in x.tolist()]


# --- the compact affine builder ------------------------------------------------

def test_constant_forms():
    e = pm.MLinExpr._from_compact_affine_expr()
    assert e._is_compact and e.shape == () and e._const == 0.0 and e._matmulparts == []
    assert pm.MLinExpr._from_compact_affine_expr(b=5)._const == 5.0
    b = np.ones((2, 3))
    e = pm.MLinExpr._from_compact_affine_expr(b=b)
    assert e.shape == (2, 3) and e._const is not b and e._matmulparts == []


@pytest.mark.parametrize("kwargs, text", [
    (lambda x: dict(A=np.eye(2)), "Matmul expression has no variables"),
    (lambda x: dict(A=np.eye(4), x_left=x, x_right=x), "Matmul expression has too many variables"),
    (lambda x: dict(A=np.ones((4, 2)), x_right=x.reshape(2, 2)),
     "Right variable's shape (2, 2) is not compact"),
    (lambda x: dict(x_left=x.reshape(2, 2), A=np.ones((2, 4))),
     "Left variable's shape (2, 2) is not compact"),
    (lambda x: dict(A=np.ones((3, 4)), x_right=x, b=np.ones((2, 3))),
     "Compact state cannot have shape (2, 3)"),
    (lambda x: dict(A=np.ones((3, 5)), x_right=x), "Mismatching inner dimensions 5 vs. 4"),
])
def test_affine_refusals(vs, kwargs, text):
    with pytest.raises(ValueError) as info:
        pm.MLinExpr._from_compact_affine_expr(**kwargs(mvar(vs, (4,))))
    assert str(info.value) == text


def test_affine_products(vs):
    x = mvar(vs, (4,))
    A = np.arange(12.0).reshape(3, 4)
    e = pm.MLinExpr._from_compact_affine_expr(A=A, x_right=x, b=2.0)
    assert e.shape == (3,) and e._const.tolist() == [2.0] * 3
    assert block(e) == (A.tolist(), list("abcd"))
    A[0, 0] = 99.0  # the expression owns its copy
    assert block(e)[0][0][0] == 0.0
    (stored, _), = e._matmulparts
    assert type(stored) is sp.csr_matrix and stored.dtype == np.float64

    B = sp.csr_matrix(np.array([[0.0, 1.0, 2.0], [3.0, 0.0, 4.0], [5.0, 6.0, 0.0], [7.0, 0.0, 0.0]]))
    e = pm.MLinExpr._from_compact_affine_expr(x_left=x, A=B)
    (stored, _), = e._matmulparts
    assert e.shape == (3,) and stored.has_sorted_indices
    assert block(e) == (B.toarray().T.tolist(), list("abcd"))


@pytest.mark.parametrize("side, shape", [("x_right", (1, 5)), ("x_left", (5, 1))])
def test_single_coefficient_meets_a_row_or_column(vs, side, shape):
    e = pm.MLinExpr._from_compact_affine_expr(A=np.array([[2.5]]), **{side: mvar(vs, shape)})
    assert e.shape == shape
    assert block(e) == ((np.eye(5) * 2.5).tolist(), list("abcde"))


@pytest.mark.parametrize("A", [np.array([[1.0, np.nan]]), sp.csr_matrix(np.array([[np.inf, 1.0]]))])
def test_nonfinite_coefficients_are_refused(vs, A):
    with pytest.raises(pm.PelmoraError) as info:
        pm.MLinExpr._from_compact_affine_expr(A=A, x_right=mvar(vs, (2,)))
    assert (info.value.errno, str(info.value)) == (10003, "Coefficient is Nan or Inf")
    e = pm.MLinExpr.zeros(1)
    with pytest.raises(pm.PelmoraError):
        e._add_matmul_part(A, mvar(vs, (2,)))
    assert e._matmulparts == []


def test_add_matmul_part(vs):
    e = pm.MLinExpr.zeros(3)
    A = sp.csr_matrix(np.ones((3, 2)))
    e._add_matmul_part(A, mvar(vs, (2,)))
    stored, x = e._matmulparts[0]
    assert stored is not A and not np.shares_memory(stored.data, A.data)
    A.data[:] = 7.0
    assert stored.toarray().tolist() == [[1.0, 1.0]] * 3
    e._add_matmul_part(np.ones((3, 1)), pm.MVar.fromlist([vs[2]]))
    stored, _ = e._matmulparts[1]
    assert type(stored) is sp.csr_matrix and stored.shape == (3, 1)
    with pytest.raises(ValueError, match=r"^a matmul part's matrix of shape \(2, 1\) has not one row "
                                         r"for each of the 3 cells$"):
        e._add_matmul_part(np.ones((2, 1)), pm.MVar.fromlist([vs[2]]))
    assert len(e._matmulparts) == 2
    # An expression without cells takes no part.
    empty = pm.MLinExpr.zeros(0)
    empty._add_matmul_part(np.ones((0, 1)), pm.MVar.fromlist([vs[2]]))
    assert empty._matmulparts == []


# --- matrix products -------------------------------------------------------------

@pytest.mark.parametrize("a_shape, x_shape, layout, shape", [
    ((3, 4), (4,), "compact", (3,)),
    ((4,), (4,), "compact", ()),
    ((1,), (1, 2), "compact", (2,)),
    ((2,), (2, 3), "full", (3,)),
    ((3, 2), (2, 1), "compact", (3, 1)),
    ((1, 1), (1, 4), "compact", (1, 4)),
    ((3, 1), (1, 2), "full", (3, 2)),
    ((3, 2), (2, 3), "full", (3, 3)),
    ((0, 4), (4,), "compact", (0,)),
    ((3, 0), (0, 2), "full", (3, 2)),
    ((1, 0), (0, 3), "compact", (1, 3)),
])
@pytest.mark.parametrize("sparse", [False, True])
def test_product_layouts(vs, a_shape, x_shape, layout, shape, sparse):
    A = np.arange(1.0, 1.0 + np.prod(a_shape)).reshape(a_shape)
    if sparse and A.ndim == 1:
        return
    x = mvar(vs, x_shape)
    M = sp.csr_matrix(A) if sparse else A
    e = M @ x
    assert type(e) is pm.MLinExpr and e.shape == shape
    assert e._is_compact == (layout == "compact")
    expected = np.empty(shape, dtype=object)
    vars_ = np.array(x.tolist() if x.shape else [x.item()], dtype=object).reshape(x_shape)
    product = A @ vars_ if A.size and vars_.size else None
    # Compare with numpy's own object product, term by term.
    if product is not None:
        got = {(c, tuple(sorted((t for t in terms if t[0])))) for c, terms in expr_terms(e)}
        want = {(0.0, tuple(sorted((cf, v) for cf, v in cell_terms(le)[1] if cf)))
                for le in np.ravel(np.asarray(product, dtype=object))}
        assert got == want
    else:
        assert all(terms == (0.0, []) for terms in expr_terms(e))


def test_dense_full_products_keep_every_term(vs):
    A = np.array([[1.0, 0.0, 2.0, 3.0], [4.0, 5.0, 6.0, 7.0], [0.0, 0.0, 0.0, 1.0]])
    x = mvar(vs, (4, 2))  # a b / c d / e f / g h
    e = A @ x
    assert not e._is_compact and e.shape == (3, 2)
    assert expr_terms(e)[0] == (0.0, [(1.0, "a"), (0.0, "c"), (2.0, "e"), (3.0, "g")])
    assert expr_terms(e)[1] == (0.0, [(1.0, "b"), (0.0, "d"), (2.0, "f"), (3.0, "h")])
    e = np.array([1.0, 2.0, 3.0, 4.0]) @ mvar(vs, (4, 2))
    assert e.shape == (2,) and expr_terms(e)[1][1] == [(1.0, "b"), (2.0, "d"), (3.0, "f"), (4.0, "h")]
    e = mvar(vs, (2, 3)) @ np.array([1.0, 0.0, 2.0])
    assert expr_terms(e) == [(0.0, [(1.0, "a"), (0.0, "b"), (2.0, "c")]),
                             (0.0, [(1.0, "d"), (0.0, "e"), (2.0, "f")])]


def test_sparse_full_products_follow_storage(vs):
    # Row 0 stores column 2 before column 0 and a 0.0; row 1 stores nothing.
    A = sp.csr_matrix((np.array([5.0, 6.0, 0.0]), np.array([2, 0, 1]), np.array([0, 3, 3])),
                      shape=(2, 3))
    e = A @ mvar(vs, (3, 2))  # a b / c d / e f
    assert expr_terms(e) == [(0.0, [(5.0, "e"), (6.0, "a"), (0.0, "c")]),
                             (0.0, [(5.0, "f"), (6.0, "b"), (0.0, "d")]), (0.0, []), (0.0, [])]
    # Columns stored out of order come out by increasing row; the caller's
    # matrix keeps its order.
    C = sp.csc_matrix((np.array([1.0, 2.0, 3.0]), np.array([2, 0, 1]), np.array([0, 2, 3])),
                      shape=(3, 2))
    e = mvar(vs, (2, 3)) @ C
    assert expr_terms(e)[0] == (0.0, [(2.0, "a"), (1.0, "c")])
    assert expr_terms(e)[3] == (0.0, [(3.0, "e")])
    assert C.indices.tolist() == [2, 0, 1]


def test_wide_index_arrays_are_accepted(vs):
    A = sp.csr_matrix(np.array([[1.0, 2.0], [0.0, 3.0], [4.0, 0.0]]))
    A.indptr, A.indices = A.indptr.astype(np.int64), A.indices.astype(np.int64)
    full = A @ mvar(vs, (2, 2))
    assert expr_terms(full)[0] == (0.0, [(1.0, "a"), (2.0, "c")])
    assert expr_terms(A @ mvar(vs, (2,)))[2] == (0.0, [(4.0, "a")])


@pytest.mark.parametrize("build, error, text", [
    (lambda vs: pm.MLinExpr._from_matmul_right(np.ones(2), vs[0]),
     ValueError, "Cannot construct MLinExpr from <pelmora.Var a>"),
    (lambda vs: pm.MLinExpr._from_matmul_right(np.ones((2, 2)), np.ones(2)),
     ValueError, "Cannot construct MLinExpr from [1. 1.]"),
    (lambda vs: pm.MLinExpr._from_matmul_left(mvar(vs, (2,)), [[1.0], [2.0]]),
     ValueError, "Cannot construct MLinExpr from [[1.0], [2.0]]"),
    (lambda vs: np.ones((2, 2, 2)) @ mvar(vs, (2,)),
     ValueError, "Left operand has too many dimensions (3)"),
    (lambda vs: np.ones((3, 4)) @ mvar(vs, (5,)),
     ValueError, "Mismatching inner dimensions 4 vs. 5"),
    (lambda vs: np.array([[np.nan, 1.0]]) @ mvar(vs, (2, 2)),
     pm.PelmoraError, "Coefficient is Nan or Inf"),
    (lambda vs: sp.csr_matrix(np.array([[np.inf, 1.0]])) @ mvar(vs, (2, 2)),
     pm.PelmoraError, "Coefficient is Nan or Inf"),
])
def test_product_refusals(vs, build, error, text):
    with pytest.raises(error) as info:
        build(vs)
    assert str(info.value) == text


# --- expressions from variables -------------------------------------------------

@pytest.mark.parametrize("shape, A, side", [
    ((3,), np.eye(3), "right"),
    ((1, 4), np.eye(4), "left"),
    ((4, 1), np.eye(4), "right"),
    ((1, 1), np.eye(1), "left"),
    ((), np.eye(1), "right"),
])
def test_identity_expressions_are_compact(vs, shape, A, side):
    x = mvar(vs, shape)
    e = pm.MLinExpr._from_mvar(x)
    assert e._is_compact and e.shape == shape and x.shape == shape
    assert block(e) == (A.tolist(), list("abcd"[:A.shape[0]]))
    assert e._const.tolist() == np.zeros(shape).tolist()
    full = pm.MLinExpr._from_mvar(x, force_full=True)
    assert not full._is_compact and full.shape == shape
    assert expr_terms(full) == [(0.0, [(1.0, v)]) for v in "abcd"[:A.shape[0]]]


def test_identity_expressions_of_other_shapes(vs):
    e = pm.MLinExpr._from_mvar(mvar(vs, (2, 3)))
    assert not e._is_compact and expr_terms(e)[5] == (0.0, [(1.0, "f")])
    with pytest.raises(ValueError, match=r"^Compact state cannot have shape \(2, 3\)$"):
        pm.MLinExpr._from_mvar_compact(mvar(vs, (2, 3)))
    for shape in ((0,), (0, 5)):
        e = pm.MLinExpr._from_mvar(pm.MVar.fromlist([]).reshape(shape))
        assert e._is_compact and e.shape == shape and e._matmulparts == []
    e = pm.MLinExpr._from_mvar(pm.MVar.fromlist([]).reshape(0, 2, 2))
    assert not e._is_compact and e.shape == (0, 2, 2)


def test_single_variables_and_expressions(vs):
    e = pm.MLinExpr._from_var(vs[0])
    assert not e._is_compact and e.shape == () and expr_terms(e) == [(0.0, [(1.0, "a")])]
    le = 2 * vs[1] + 1
    e = pm.MLinExpr._from_linexpr(le)
    assert e._learr.item() is not le
    e += 5.0
    assert cell_terms(le) == (1.0, [(2.0, "b")])
    for call, arg in ((pm.MLinExpr._from_var, 2.0), (pm.MLinExpr._from_linexpr, vs[0])):
        with pytest.raises(Exception) as info:
            call(arg)
        assert type(info.value) is Exception and str(info.value) == "Wrong type"


def test_from_linexprs(vs):
    le = vs[2] + 3
    e = pm.MLinExpr._from_linexprs([[vs[0], 2.0], [le, pm.MLinExpr._from_var(vs[1])]])
    assert e.shape == (2, 2) and not e._is_compact
    assert expr_terms(e) == [(0.0, [(1.0, "a")]), (2.0, []), (3.0, [(1.0, "c")]),
                             (0.0, [(1.0, "b")])]
    assert e._learr[1, 0] is not le
    with pytest.raises(ValueError):
        pm.MLinExpr._from_linexprs([])
