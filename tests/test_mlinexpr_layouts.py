"""MLinExpr layouts: the constructor and its layout checks, the zero
expressions, the merging of compact blocks, the block handed to the model
builders, and the conversion from the compact to the full layout."""
import numpy as np
import pytest
import scipy.sparse as sp

import rivovivir as pm

from matrix_helpers import (expr_terms, m, named_vars,  # noqa: F401
                            same_output_with_and_without_assertions)


@pytest.fixture
def vs(m):
    return named_vars(m, "abcde")


@pytest.fixture
def x(vs):
    return pm.MVar.fromlist(vs[:4])


@pytest.mark.parametrize("shape, allowed", [
    ((), True), ((7,), True), ((1, 7), True), ((7, 1), True), ((0, 9), True), ((1, 1), True),
    ((2, 3), False), ((1, 1, 1), False), ((0,), True),
])
def test_allows_compact(shape, allowed):
    assert pm.MLinExpr._allows_compact(shape) is allowed


def test_zero_expressions():
    z = pm.MLinExpr.zeros(3)
    assert z._is_compact and z.shape == (3,) and z._matmulparts == []
    assert z._const.dtype == np.float64 and z._const.tolist() == [0.0] * 3
    assert pm.MLinExpr.zeros(())._is_compact and pm.MLinExpr.zeros(()).shape == ()
    empty = pm.MLinExpr.zeros((0,))
    assert empty._is_compact and empty._const.size == 0 and empty._matmulparts == []
    full = pm.MLinExpr.zeros((2, 3))
    assert not full._is_compact and full.shape == (2, 3)
    cells = list(full._learr.flat)
    assert len({id(c) for c in cells}) == 6
    assert all(type(c) is pm.LinExpr and c.size() == 0 and c.getConstant() == 0.0 for c in cells)
    assert pm.MLinExpr._zeros_full((2, 0)).size == 0


def part(rows, x, fmt="csr"):
    A = sp.random(rows, x.shape[0], density=1.0, format=fmt, random_state=0)
    return (A, x)


@pytest.mark.parametrize("make, error, text", [
    (lambda x: pm.MLinExpr(matmulparts=[part(0, x)], b=np.zeros(0)),
     ValueError, "an MLinExpr without cells holds no matmul part"),
    (lambda x: pm.MLinExpr(matmulparts=[part(3, x, "coo")], b=np.zeros(3)),
     TypeError, "a matmul part's matrix must be a scipy.sparse csr_matrix, not coo_matrix"),
    (lambda x: pm.MLinExpr(matmulparts=[(sp.csr_matrix(np.ones((3, 5))), x)], b=np.zeros(3)),
     ValueError, "a matmul part's matrix of shape (3, 5) does not match its variables of shape (4,)"),
    (lambda x: pm.MLinExpr(matmulparts=[(sp.csr_matrix(np.ones((3, 4), dtype=int)), x)],
                           b=np.zeros(3)),
     TypeError, "a matmul part's matrix must hold float64 values"),
    (lambda x: pm.MLinExpr(matmulparts=[(sp.csr_matrix(np.ones((3, 4))), x.tolist())], b=np.zeros(3)),
     TypeError, "a matmul part's variables must be an MVar, not list"),
    (lambda x: pm.MLinExpr(matmulparts=[part(3, x)], b=[0.0, 0.0, 0.0]),
     TypeError, "the constants of an MLinExpr must be a numpy ndarray, not list"),
    (lambda x: pm.MLinExpr(matmulparts=[part(3, x)]),
     TypeError, "MLinExpr() needs wraponly, or matmulparts and b"),
    (lambda x: pm.MLinExpr([pm.LinExpr()]),
     TypeError, "the cells of an MLinExpr must be a numpy ndarray, not list"),
    (lambda x: pm.MLinExpr(np.empty(2, dtype=object), matmulparts=[]),
     TypeError, "MLinExpr() takes wraponly, or matmulparts and b, not both"),
])
def test_constructor_refuses_broken_layouts(x, make, error, text):
    with pytest.raises(error) as info:
        make(x)
    assert str(info.value) == text


def test_constructor_stores_what_it_is_given(x):
    parts, b = [part(3, x)], np.zeros(3)
    e = pm.MLinExpr(matmulparts=parts, b=b)
    assert e._matmulparts is parts and e._const is b and e._learr is None and e._is_compact
    cells = np.empty(2, dtype=object)
    f = pm.MLinExpr(cells)
    assert f._learr is cells and f._matmulparts is None and f._const is None
    assert not f._is_compact


def test_layout_checks_hold_without_assertions():
    # The checks are no assertions: with -O the constructor, the layout test
    # and the cell readers refuse the same as without it.
    code = """
import numpy as np, scipy.sparse as sp, rivovivir as pm
m = pm.Model()
x = pm.MVar.fromlist([m.addVar() for i in range(2)])
def attempt(f):
    try:
        f()
        print("ok")
    except (ValueError, TypeError) as e:
        print(type(e).__name__, e)
attempt(lambda: pm.MLinExpr(matmulparts=[], b=np.zeros(0)))
attempt(lambda: pm.MLinExpr(matmulparts=[(np.ones((1, 2)), x)], b=np.zeros(1)))
for parts in ([(1, 2, 3)], [(np.ones(3), 2)]):
    attempt(lambda: pm.MLinExpr(matmulparts=parts, b=np.zeros(1)))
attempt(lambda: pm.MLinExpr(matmulparts=[(sp.csr_matrix(np.ones((1, 3))), x)], b=np.zeros(1)))
e = pm.MLinExpr.zeros(2)
e._learr = np.empty(2, dtype=object)
attempt(lambda: e._is_compact)
attempt(lambda: e + 1)
e = pm.MLinExpr.zeros(2)
e._const = np.asmatrix(np.zeros(2))
attempt(lambda: e.shape)
bad = pm.MLinExpr(np.array([pm.LinExpr(), 5], dtype=object))
for op in (bad.sum, bad.getValue, bad.getConstant, bad.copy):
    attempt(op)
"""
    assert same_output_with_and_without_assertions(code) == [
        "ok",
        "TypeError a matmul part's matrix must be a scipy.sparse csr_matrix, not numpy.ndarray",
        "ValueError too many values to unpack (expected 2)",
        "TypeError a matmul part's matrix must be a scipy.sparse csr_matrix, not numpy.ndarray",
        "ValueError a matmul part's matrix of shape (1, 3) does not match its variables of shape (2,)",
        "TypeError a compact MLinExpr has constants (_const) and no cells (_learr)",
        "TypeError a compact MLinExpr has constants (_const) and no cells (_learr)",
        "TypeError the constants of an MLinExpr must not be a numpy.matrix",
    ] + ["TypeError Cannot convert int to rivovivir.LinExpr"] * 4


def compact(vs, *blocks, b=(0.0, 0.0)):
    """A compact expression of two cells from (rows, variables) blocks."""
    parts = [(sp.csr_matrix(np.array(rows, dtype=float)), pm.MVar.fromlist(list(vars_)))
             for rows, vars_ in blocks]
    return pm.MLinExpr(matmulparts=parts, b=np.array(b))


def test_concat_matmulparts(vs):
    e = compact(vs, ([[1, 2], [3, 4]], vs[:2]))
    before = e._matmulparts
    e._concat_matmulparts()
    assert e._matmulparts is before
    e = compact(vs, ([[1, 2], [3, 4]], vs[:2]), ([[5, 0, 6], [0, 7, 0]], vs[2:]))
    e._concat_matmulparts()
    (A, x), = e._matmulparts
    assert A.shape == (2, 5) and sp.isspmatrix_csr(A) and A.dtype == np.float64
    assert [v.VarName for v in x.tolist()] == ["a", "b", "c", "d", "e"]
    assert A.toarray().tolist() == [[1, 2, 5, 0, 6], [3, 4, 0, 7, 0]]


def test_extract_Axb(vs):
    z = pm.MLinExpr.zeros(4)
    A, x, b = z._extract_Axb()
    assert A is None and x is None and b is z._const
    e = compact(vs, ([[1, 2], [3, 4]], vs[:2]), ([[5], [6]], vs[2:3]), b=(1.0, 2.0))
    A, x, b = e._extract_Axb()
    assert A.shape == (2, 3) and x.shape == (3,) and b is e._const and len(e._matmulparts) == 1
    with pytest.raises(ValueError, match="^only a compact MLinExpr has a single block$"):
        pm.MLinExpr.zeros((2, 2))._extract_Axb()


def test_to_full_keeps_every_stored_term(vs):
    # A stored 0.0 stays a term; the same variable in two parts gives two terms.
    A = sp.csr_matrix((np.array([0.0, 2.0, 3.0]), np.array([0, 1, 1]), np.array([0, 2, 3])),
                      shape=(2, 2))
    e = pm.MLinExpr(matmulparts=[(A, pm.MVar.fromlist(vs[:2]))], b=np.array([1.0, -1.0]))
    e._add_matmul_part(np.array([[4.0], [0.0]]), pm.MVar.fromlist([vs[0]]))
    expected = [(1.0, [(0.0, "a"), (2.0, "b"), (4.0, "a")]), (-1.0, [(3.0, "b")])]
    assert expr_terms(e) == expected
    assert e._is_compact and len(e._matmulparts) == 1
    e._convert_to_full()
    assert not e._is_compact and e._matmulparts is None and e._const is None
    assert expr_terms(e) == expected
    cells = e._learr
    e._convert_to_full()
    assert e._learr is cells


def test_broken_blocks_are_refused_not_read():
    # Row pointers that run past the stored values, or a block with fewer
    # rows than the expression has cells, are refused before any cell is
    # read from them.
    code = """
import numpy as np, scipy.sparse as sp, rivovivir as pm
m = pm.Model()
x = pm.MVar.fromlist([m.addVar() for i in range(3)])
A = sp.csr_matrix(np.ones((3, 3)))
A.indptr[3] = 10 ** 6
for part, b in (((A, x), np.zeros(3)), ((sp.csr_matrix(np.ones((2, 3))), x), np.zeros(3))):
    for op in (lambda e: e._to_full(), lambda e: e.__imul__(np.ones(3))):
        try:
            op(pm.MLinExpr(matmulparts=[part], b=b))
        except ValueError as e:
            print(e)
"""
    assert same_output_with_and_without_assertions(code) == \
        ["The sparse matrix is malformed: its index pointers are out of order or beyond its entries"] * 2 + \
        ["a sparse block has not one row per cell of the expression"] * 2
