"""MLinExpr matrix products in both orders: how compact products are built
from the merged block, when they fall back to the full layout, the size
warning of the cell-by-cell products, empty products and shape refusals."""
import warnings

import numpy as np
import pytest
import scipy.sparse as sp

import rivovivir as pm
from matrix_helpers import cell_terms, expr_terms, m, named_vars  # noqa: F401
from mquad_helpers import cells

WARNING = ("Chained matrix multiplications of MVars is inefficient, collect numeric terms first "
           "when building expressions")


@pytest.fixture
def vs(m):
    return named_vars(m, ["x%d" % i for i in range(40)])


def compact(vs, b, shape=None, n=None):
    """b + the identity block over the first variables, shaped."""
    b = np.asarray(b, dtype=float)
    x = pm.MVar.fromlist(vs[:b.size])
    e = pm.MLinExpr._from_mvar(x.reshape(shape) if shape else x)
    e += b.reshape(shape) if shape else b
    return e


def full(vs, n, shape=None):
    e = pm.MLinExpr._from_mvar(pm.MVar.fromlist(vs[:n]), force_full=True)
    return e if shape is None else pm.MLinExpr(e._learr.reshape(shape))


def block(e):
    (A, x), = e._matmulparts
    return A.toarray().tolist(), [v.VarName for v in x.tolist()]


def test_compact_products_with_constant_matrices(vs):
    e = compact(vs, [1.0, 2.0])
    p = e @ np.array([[1.0, 0.0], [2.0, 3.0]])
    assert p._is_compact and p._const.tolist() == [5.0, 6.0]
    assert block(p) == ([[1.0, 2.0], [0.0, 3.0]], ["x0", "x1"])
    assert p._matmulparts[0][1] is not e._matmulparts[0][1] and e._is_compact
    p = np.array([[1.0, 2.0]]) @ compact(vs, [1.0, 1.0])
    assert p.shape == (1,) and p._const.tolist() == [3.0] and block(p)[0] == [[1.0, 2.0]]
    column = compact(vs, [1.0, 2.0, 3.0], shape=(3, 1))
    p = column @ np.array([[2.0]])
    assert p.shape == (3, 1) and p._is_compact and block(p)[0] == (2 * np.eye(3)).tolist()
    row = compact(vs, [1.0, 2.0, 3.0], shape=(1, 3))
    p = np.array([[2.0]]) @ row
    assert p._is_compact and p.shape == (1, 3) and block(p)[0] == (2 * np.eye(3)).tolist()
    assert (compact(vs, [1.0, 2.0, 3.0]) @ np.ones(3)).shape == ()
    constant = pm.MLinExpr._from_compact_affine_expr(b=np.ones(3)) @ np.ones((3, 2))
    assert constant._is_compact and constant._matmulparts == [] and constant._const.tolist() == [3, 3]


def test_compact_products_that_need_the_full_layout(vs):
    column = compact(vs, [1.0, 2.0, 3.0], shape=(3, 1))
    p = column @ np.array([[1.0, 2.0]])
    assert not p._is_compact and p.shape == (3, 2) and column._is_compact
    assert cell_terms(p._learr[2, 1]) == (6.0, [(2.0, "x2")])
    row = compact(vs, [1.0, 2.0, 3.0], shape=(1, 3))
    p = np.array([[1.0], [2.0]]) @ row
    assert not p._is_compact and p.shape == (2, 3) and row._is_compact
    two_parts = compact(vs, [1.0, 2.0])
    two_parts += compact(vs, [0.0, 0.0])
    two_parts @ np.ones((2, 2))
    assert len(two_parts._matmulparts) == 1


@pytest.mark.parametrize("M", [np.array([[1.0, np.nan]]), sp.csr_matrix(np.array([[np.inf, 1.0]]))])
def test_nonfinite_constant_matrices_are_refused(vs, M):
    for e in (compact(vs, [1.0]), full(vs, 1)):
        with pytest.raises(pm.PelmoraError) as info:
            e @ M
        assert info.value.errno == 10003


def test_full_products_with_constant_matrices(vs):
    e = full(vs, 6, shape=(2, 3))
    p = e @ sp.csr_matrix(np.array([[1.0, 0.0, 0, 0], [1.0, 1.0, 0, 0], [0, 0, 0, 0]]))
    assert not p._is_compact and p.shape == (2, 4)
    assert expr_terms(p)[0] == (0.0, [(1.0, "x0"), (1.0, "x1")]) and expr_terms(p)[2] == (0.0, [])
    p = np.array([[2.0, 0.0], [0.0, 0.0]]) @ full(vs, 4, shape=(2, 2))
    assert expr_terms(p) == [(0.0, [(2.0, "x0")]), (0.0, [(2.0, "x1")]), (0.0, []), (0.0, [])]


@pytest.mark.parametrize("build, warns, result", [
    (lambda vs: full(vs, 30) @ np.ones(30), True, ()),
    (lambda vs: full(vs, 25) @ np.ones(25), False, ()),
    (lambda vs: np.ones(26) @ full(vs, 26), True, ()),
    (lambda vs: np.ones(25) @ full(vs, 25), False, ()),
    (lambda vs: full(vs, 30) @ np.ones((29, 2)), True, ValueError),
    (lambda vs: compact(vs, np.ones(30), shape=(30, 1)) @ np.ones((1, 2)), True, (30, 2)),
    (lambda vs: full(vs, 30) @ full(vs, 30), True, ()),
    (lambda vs: full(vs, 30) @ full(vs, 29), False, ValueError),
    (lambda vs: full(vs, 40) @ pm.MVar.fromlist(vs[:40]), False, ()),
    (lambda vs: pm.MLinExpr._zeros_full((2, 0)) @ full(vs, 40, shape=(1, 40))[0:0], False, (2, 40)),
    (lambda vs: np.ones((30, 0)) @ pm.MLinExpr._zeros_full(0), False, (30,)),
])
def test_size_warning(vs, build, warns, result):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        if isinstance(result, type):
            with pytest.raises(result):
                build(vs)
        else:
            assert build(vs).shape == result
    messages = [str(w.message) for w in caught if w.category is RuntimeWarning]
    assert messages == ([WARNING] if warns else [])


@pytest.mark.parametrize("left, right, shape, compact_result", [
    (lambda vs: pm.MLinExpr._zeros_full((2, 0)), lambda vs: np.ones((0, 3)), (2, 3), False),
    (lambda vs: full(vs, 6, shape=(2, 3)), lambda vs: np.ones((3, 0)), (2, 0), True),
    (lambda vs: np.ones((3, 0)), lambda vs: pm.MLinExpr._zeros_full(0), (3,), True),
])
def test_empty_products_are_zero(vs, left, right, shape, compact_result):
    p = left(vs) @ right(vs)
    assert p.shape == shape and p._is_compact == compact_result
    assert all(t == (0.0, []) for t in expr_terms(p))


@pytest.mark.parametrize("build, text", [
    (lambda vs: full(vs, 6, shape=(2, 3)) @ np.ones((4, 5)), "Mismatching inner dimensions 3 vs. 4"),
    (lambda vs: full(vs, 3) @ np.ones((3, 3, 3)), "Right operand has too many dimensions (3)"),
    (lambda vs: pm.MLinExpr._from_var(vs[0]) @ np.array(2.0), "Left operand has not enough dimensions (0)"),
    (lambda vs: np.ones((2, 2)) @ pm.MLinExpr._from_var(vs[0]), "Right operand has not enough dimensions (0)"),
    (lambda vs: compact(vs, np.ones(3)) @ np.ones((2, 2)), "Mismatching inner dimensions 3 vs. 2"),
])
def test_shape_refusals(vs, build, text):
    with pytest.raises(ValueError) as info:
        build(vs)
    assert str(info.value) == text


@pytest.mark.parametrize("other", [2.0, [1.0, 2.0], "v", "le"])
def test_operands_of_no_kind(vs, other):
    e = compact(vs, [1.0, 2.0])
    operand = vs[0] if other == "v" else vs[0] + 1 if other == "le" else other
    with pytest.raises(TypeError):
        e @ operand
    with pytest.raises(TypeError):
        operand @ e
    assert e._is_compact


@pytest.mark.filterwarnings("ignore::PendingDeprecationWarning")
def test_a_numpy_matrix_on_the_left(vs):
    p = np.matrix([[1.0, 2.0]]) @ compact(vs, [1.0, 1.0])
    assert type(p) is pm.MLinExpr and p._is_compact and type(p._const) is np.ndarray


# --- products with variables and expressions --------------------------------------

OPERANDS = {
    "MVar": lambda x: x,
    "compact": lambda x: 2 * x + 1,
    "MQuadExpr": lambda x: x * x + x,
}


def same_product(sparse, dense):
    """The same cells, each term once, whatever their order in the cell."""
    assert type(sparse) is type(dense) and sparse.shape == dense.shape
    read = cells if isinstance(dense, pm.MQuadExpr) else expr_terms
    def unordered(cell):
        return (cell[0],) + tuple(sorted(terms) for terms in cell[1:])
    assert [unordered(c) for c in read(sparse)] == [unordered(c) for c in read(dense)]


@pytest.mark.parametrize("make", [sp.lil_matrix, sp.dok_matrix, sp.lil_array, sp.dok_array])
@pytest.mark.parametrize("operand", ["compact", "MQuadExpr"])
def test_sparse_formats_without_a_value_array(vs, make, operand):
    # These formats keep their values per row or per key: a product reads
    # them as the dense matrix they stand for.
    x, D = pm.MVar.fromlist(vs[:3]), np.array([[1.0, 0.0, 2.0], [0.0, 3.0, 0.0]])
    build = OPERANDS[operand]
    same_product(make(D) @ build(x), D @ build(x))
    same_product(build(x) @ make(D).T, build(x) @ D.T)


@pytest.mark.parametrize("make", [sp.coo_array, sp.csr_array, sp.dok_array])
@pytest.mark.parametrize("operand", ["MVar", "compact"])
def test_one_dimensional_sparse_arrays(vs, make, operand):
    x, v = pm.MVar.fromlist(vs[:3]), np.array([1.0, 0.0, 2.0])
    build = OPERANDS[operand]
    same_product(make(v) @ build(x), v @ build(x))
    same_product(build(x) @ make(v), build(x) @ v)


def quad_terms(q):
    return [(q.getCoeff(i), q.getVar1(i).VarName, q.getVar2(i).VarName) for i in range(q.size())]


def triples(p):
    return [(x.shape, Q.toarray().tolist(), y.shape) for x, Q, y in p._quadparts]


def test_compact_products_with_variables(vs):
    e = compact(vs, [1.0, 0.0])  # 1 + x0, x1
    y = pm.MVar.fromlist(vs[2:4])
    p = e @ y
    assert p._is_compact and p.shape == () and expr_terms(p._ndle) == [(0.0, [(1.0, "x2")])]
    (left, Q, right), = p._quadparts
    assert [v.VarName for v in left.tolist()] == ["x2", "x3"] and Q.format == "coo"
    assert Q.toarray().tolist() == np.eye(2).tolist() and right.shape == (2,)
    assert right is not e._matmulparts[0][1]
    p = y @ e
    assert p._is_compact and triples(p) == [((2,), np.eye(2).tolist(), (2,))]
    p = compact(vs, [1.0, 2.0, 3.0], shape=(1, 3)) @ pm.MVar.fromlist(vs[3:6]).reshape(3, 1)
    assert p._is_compact and p.shape == (1, 1)
    constant = pm.MLinExpr._from_compact_affine_expr(b=np.array([1.0, 2.0])) @ y
    assert constant._quadparts == [] and expr_terms(constant._ndle) == [(0.0, [(1.0, "x2"), (2.0, "x3")])]
    e = compact(vs, [1.0, 0.0, 2.0])
    p = e @ pm.MVar.fromlist(vs[3:9]).reshape(3, 2)
    assert not p._is_compact and p.shape == (2,) and e._is_compact
    p = pm.MVar.fromlist(vs[3:9]).reshape(2, 3) @ e
    assert not p._is_compact and p.shape == (2,) and e._is_compact


def test_full_products_with_variables(vs):
    e = full(vs, 6, shape=(2, 3)) + 1.0
    p = e @ pm.MVar.fromlist(vs[6:12]).reshape(3, 2)
    assert not p._is_compact and p.shape == (2, 2)
    assert quad_terms(p._qearr[0, 0]) == [(1.0, "x0", "x6"), (1.0, "x1", "x8"), (1.0, "x2", "x10")]
    assert expr_terms(p._ndle)[0] == (0.0, [(1.0, "x6"), (1.0, "x8"), (1.0, "x10")])
    p = pm.MVar.fromlist(vs[6:12]).reshape(2, 3) @ pm.MLinExpr(e._learr.T.copy())
    assert p.shape == (2, 2) and quad_terms(p._qearr[0, 0])[0] == (1.0, "x0", "x6")
    zero = pm.MLinExpr._zeros_full((2, 0)) @ pm.MVar.fromlist([]).reshape(0, 2)
    assert isinstance(zero, pm.MQuadExpr) and zero.shape == (2, 2)


def test_compact_products_of_expressions(vs):
    e = compact(vs, [1.0, 0.0])  # 1 + x0, x1
    f = pm.MLinExpr._from_compact_affine_expr(A=np.array([[0.0], [1.0]]),
                                               x_right=pm.MVar.fromlist([vs[5]]), b=[2.0, 0.0])
    p = e @ f  # 2 + 2 x0 + x1 x5
    assert p._is_compact and e._is_compact and f._is_compact
    assert p._ndle._const == 2.0
    assert [(A.toarray().tolist(), [v.VarName for v in x.tolist()]) for A, x in p._ndle._matmulparts] \
        == [([[0.0]], ["x5"]), ([[2.0, 0.0]], ["x0", "x1"])]
    assert triples(p) == [((2,), [[0.0], [1.0]], (1,))]
    assert p._quadparts[0][0] is e._matmulparts[0][1] and p._quadparts[0][2] is f._matmulparts[0][1]
    only_right = pm.MLinExpr._from_compact_affine_expr(b=np.ones(2)) @ f
    assert len(only_right._ndle._matmulparts) == 1 and only_right._quadparts == []
    constants = pm.MLinExpr.zeros(2) @ pm.MLinExpr._from_compact_affine_expr(b=np.ones(2))
    assert constants._ndle._matmulparts == [] and constants._quadparts == []


def test_expression_products_in_the_full_layout(vs):
    column, row = compact(vs, [1.0, 2.0, 3.0], shape=(3, 1)), compact(vs, [1.0, 2.0, 3.0], shape=(1, 3))
    p = column @ row
    assert not p._is_compact and p.shape == (3, 3) and not column._is_compact and not row._is_compact
    e, f = compact(vs, [1.0, 2.0]), full(vs, 2)
    p = e @ f
    assert not p._is_compact and not e._is_compact and p.shape == ()
    e = full(vs, 2)
    g = compact(vs, [1.0, 2.0])
    e @ g
    assert not g._is_compact
