"""MLinExpr layouts: the constructor and its invariants, the zero
expressions, the merging of compact blocks, the block handed to the model
builders, and the conversion from the compact to the full layout."""
import subprocess
import sys

import numpy as np
import pytest
import scipy.sparse as sp

import rivovivir as pm

from matrix_helpers import expr_terms, m, named_vars  # noqa: F401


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


@pytest.mark.parametrize("make", [
    lambda x: pm.MLinExpr(matmulparts=[part(0, x)], b=np.zeros(0)),
    lambda x: pm.MLinExpr(matmulparts=[part(3, x, "coo")], b=np.zeros(3)),
    lambda x: pm.MLinExpr(matmulparts=[(sp.csr_matrix(np.ones((3, 5))), x)], b=np.zeros(3)),
    lambda x: pm.MLinExpr(matmulparts=[(sp.csr_matrix(np.ones((3, 4), dtype=int)), x)],
                              b=np.zeros(3)),
    lambda x: pm.MLinExpr(matmulparts=[part(3, x)], b=[0.0, 0.0, 0.0]),
    lambda x: pm.MLinExpr(matmulparts=[part(3, x)]),
    lambda x: pm.MLinExpr([pm.LinExpr()]),
    lambda x: pm.MLinExpr(np.empty(2, dtype=object), matmulparts=[]),
])
def test_constructor_invariants(x, make):
    with pytest.raises(AssertionError):
        make(x)


def test_constructor_stores_what_it_is_given(x):
    parts, b = [part(3, x)], np.zeros(3)
    e = pm.MLinExpr(matmulparts=parts, b=b)
    assert e._matmulparts is parts and e._const is b and e._learr is None and e._is_compact
    cells = np.empty(2, dtype=object)
    f = pm.MLinExpr(cells)
    assert f._learr is cells and f._matmulparts is None and f._const is None
    assert not f._is_compact


def test_without_assertions_only_unpacking_fails():
    # With -O the invariants go unchecked, but the parts are still unpacked;
    # a cell that is no LinExpr is still refused before it is used.
    code = """
import numpy as np, rivovivir as pm
pm.MLinExpr(matmulparts=[], b=np.zeros(0))
pm.MLinExpr(matmulparts=[(np.ones((1, 2)), 2)], b=[1.0])
for parts in ([(1, 2, 3)], [(np.ones(3), 2)]):
    try:
        pm.MLinExpr(matmulparts=parts, b=np.zeros(1))
    except ValueError as e:
        print(e)
bad = pm.MLinExpr(np.array([pm.LinExpr(), 5], dtype=object))
for op in (bad.sum, bad.getValue, bad.getConstant, bad.copy):
    try:
        op()
    except TypeError as e:
        print(e)
"""
    out = subprocess.run([sys.executable, "-O", "-c", code], capture_output=True, text=True,
                         check=True).stdout.splitlines()
    assert out == ["too many values to unpack (expected 2)",
                   "not enough values to unpack (expected 2, got 1)"] + \
        ["Cannot convert int to rivovivir.LinExpr"] * 4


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
    with pytest.raises(AssertionError):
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
        except (ValueError, AssertionError) as e:
            print(type(e).__name__)
"""
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    assert out.stdout.split() == ["ValueError", "ValueError", "AssertionError", "AssertionError"]
