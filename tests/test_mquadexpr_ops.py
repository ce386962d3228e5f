"""MQuadExpr arithmetic: sums and differences with every operand kind,
products and quotients with numbers, arrays and sparse matrices, matrix
products on either side, unary signs and the quadratic-function builder.
Values are checked at a solution against numpy; layouts against the rules
of each operator."""
import numpy as np
import pytest
import scipy.sparse as sp

import rivovivir as pm

from mquad_helpers import cells, fixed_model, quadratic

VALUES = np.array([1.5, -2.0, 3.0, 0.5, 4.0, -1.0, 2.0, 1.0])
XV, YV = VALUES[:3], VALUES[3:6]
Q = np.array([[2.0, 1.0, 0.0], [0.0, 1.0, 3.0], [1.0, 0.0, 1.0]])
A = np.array([[1.0, 2.0, 0.0], [0.0, 1.0, -1.0]])
B = np.array([[0.0, 1.0, 1.0], [2.0, 0.0, 1.0]])


@pytest.fixture(scope="module")
def xy():
    model, v = fixed_model(VALUES)
    yield v[:3], v[3:6], v.tolist()
    model.dispose()


def form(x):
    """x' Q x, compact of shape ()."""
    return x @ Q @ x


def product(x, y):
    """x * y, full of shape (3,)."""
    return x * y


FORM = XV @ Q @ XV
PROD = XV * YV


@pytest.mark.parametrize("build, expected", [
    (lambda x, y: x @ Q @ x, FORM),
    (lambda x, y: x * y, PROD),
    (lambda x, y: (A @ x) * (B @ y), (A @ XV) * (B @ YV)),
    (lambda x, y: product(x, y) + x, PROD + XV),
    (lambda x, y: x + product(x, y), PROD + XV),
    (lambda x, y: product(x, y) - x, PROD - XV),
    (lambda x, y: x - product(x, y), XV - PROD),
    (lambda x, y: product(x, y) + 2 * y + 1, PROD + 2 * YV + 1),
    (lambda x, y: product(x, y) + product(y, y), PROD + YV * YV),
    (lambda x, y: product(x, y) - product(x, y), 0 * PROD),
    (lambda x, y: product(x, y) + np.arange(3.0), PROD + np.arange(3.0)),
    (lambda x, y: np.arange(3.0) - product(x, y), np.arange(3.0) - PROD),
    (lambda x, y: product(x, y) + sp.csr_matrix(np.ones((2, 3))), PROD + np.ones((2, 3))),
    (lambda x, y: form(x) + form(y), FORM + YV @ Q @ YV),
    (lambda x, y: form(x) + x, FORM + XV),
    (lambda x, y: form(x) - product(x, y), FORM - PROD),
    (lambda x, y: 2.0 - form(x), 2.0 - FORM),
    (lambda x, y: form(x) + x[0] * y[0] + 1, FORM + XV[0] * YV[0] + 1),
    (lambda x, y: form(x) - x.tolist()[0] * x.tolist()[1], FORM - XV[0] * XV[1]),
    (lambda x, y: 2 * product(x, y), 2 * PROD),
    (lambda x, y: product(x, y) * np.array([1.0, -2.0, 3.0]), PROD * [1.0, -2.0, 3.0]),
    (lambda x, y: product(x, y) / 4, PROD / 4),
    (lambda x, y: product(x, y) / np.array([2.0, 4.0, 8.0]), PROD / [2.0, 4.0, 8.0]),
    (lambda x, y: -form(x), -FORM),
    (lambda x, y: form(x) / 2, FORM / 2),
    (lambda x, y: product(x, y) @ np.array([1.0, 2.0, 3.0]), PROD @ [1.0, 2.0, 3.0]),
    (lambda x, y: A @ product(x, y), A @ PROD),
    (lambda x, y: sp.csr_matrix(A) @ product(x, y), A @ PROD),
    (lambda x, y: product(x, y) @ sp.csr_matrix(B.T), PROD @ B.T),
    (lambda x, y: pm.quicksum(product(x, y)), PROD.sum()),
    (lambda x, y: pm.MQuadExpr._from_quadfun(x, Q, y, np.ones(3), x, 2.0), XV @ Q @ YV + XV.sum() + 2),
    (lambda x, y: pm.MQuadExpr._from_quadfun(x, sp.csr_matrix(A.T), y[:2], d=np.ones(2)),
     XV @ A.T @ YV[:2] + np.ones(2)),
])
def test_values_match_numpy(xy, build, expected):
    x, y, _ = xy
    e = build(x, y)
    assert type(e) is pm.MQuadExpr
    assert e.getValue().shape == np.shape(expected)
    assert np.allclose(e.getValue(), expected)


def test_operands_keep_their_values(xy):
    x, y, _ = xy
    q, p = form(x), product(x, y)
    for result in (q + p, p - q, q * 2, -p, p @ np.ones(3), q + q, np.ones(3) + q):
        assert np.allclose(result.getValue(), result.getValue())
    assert np.isclose(q.getValue(), FORM) and np.allclose(p.getValue(), PROD)


def test_compact_sums(xy):
    x, y, v = xy
    q = form(x)
    spread = q + y
    assert not spread._is_compact and spread.shape == (3,) and q._is_compact
    assert quadratic(spread)[0] == quadratic(spread)[2]
    spread._qearr[0].addTerms(1.0, v[0], v[0])
    assert quadratic(spread)[1] == quadratic(q)[0]
    both = q + form(y)
    assert both._is_compact and len(both._quadparts) == 1
    twice = q + q
    assert twice._is_compact and np.isclose(twice.getValue(), 2 * FORM)
    plain = pm.MQuadExpr.zeros(())
    plain += 1.0
    assert (q + plain)._is_compact and len((q + plain)._quadparts) == 1
    mixed = q + v[0] * v[1]
    assert q._is_compact and not mixed._is_compact
    assert np.allclose((np.ones(3) + q).getValue(), (q + np.ones(3)).getValue())
    assert np.isclose((2.0 - q).getValue(), (-1.0 * q + 2.0).getValue())


def test_compact_sums_without_cells(xy):
    x, _, _ = xy
    q = form(x)
    wide = q + np.zeros((0, 5))
    assert not wide._is_compact and wide.shape == (0, 5)
    narrow = q + np.zeros(0)
    assert narrow._is_compact and narrow.shape == (0,) and narrow._quadparts == []
    nothing = q + pm.MQuadExpr.zeros(0)
    assert nothing._is_compact and nothing._quadparts == []


def test_in_place_products(xy):
    x, y, _ = xy
    q = form(x)
    data = q._quadparts[0][1].data.copy()
    same = q
    q *= 3
    assert q is same and q._is_compact and np.allclose(q._quadparts[0][1].data, 3 * data)
    for factor in (np.array(2.0), np.array([2.0])):
        e = pm.MVar.fromlist(x.tolist()[:1]) * pm.MVar.fromlist(y.tolist()[:1])
        e *= factor
        assert e._is_compact and np.allclose(e.getValue(), 2 * XV[0] * YV[0])
    g = pm.MVar.fromlist([x.tolist()[:2], y.tolist()[:2]]) ** 2
    cell_objects = list(g._qearr.flat)
    g *= 3
    assert list(g._qearr.flat) == cell_objects
    assert np.allclose(g.getValue(), 3 * np.array([XV[:2], YV[:2]]) ** 2)
    wide = pm.MVar.fromlist([x.tolist(), y.tolist()]) * pm.MVar.fromlist(x.tolist())
    wide *= np.arange(3)
    assert np.allclose(wide.getValue(), np.array([XV * XV, YV * XV]) * np.arange(3))
    wide *= np.ones((2, 1))
    one = pm.MVar.fromlist([x.tolist()[:1]]) * pm.MVar.fromlist(y.tolist()[:1])
    one *= sp.csr_matrix(np.array([[5.0]]))
    assert one._is_compact and np.allclose(one.getValue(), 5 * XV[0] * YV[0])
    quarter = product(x, y)
    kept = quarter
    quarter /= 4
    assert quarter is kept and np.allclose(quarter.getValue(), PROD / 4)
    empty = pm.MQuadExpr._zeros_full((0, 2))
    empty *= 2.0
    assert empty.shape == (0, 2)


@pytest.mark.parametrize("make, factor", [
    (lambda x, y: pm.MVar.fromlist(x.tolist()[:1]) * pm.MVar.fromlist(y.tolist()[:1]), np.ones(3)),
    (lambda x, y: pm.MVar.fromlist([x.tolist(), y.tolist()]) * pm.MVar.fromlist(x.tolist()), np.ones(6)),
    (lambda x, y: pm.MVar.fromlist([x.tolist(), y.tolist()]) * pm.MVar.fromlist(x.tolist()),
     np.ones((3, 1))),
])
def test_in_place_products_never_grow(xy, make, factor):
    x, y, _ = xy
    e = make(x, y)
    before = cells(e)
    with pytest.raises(ValueError):
        e *= factor
    assert cells(e) == before


def one_cell(x, y):
    """x0 * y0, compact of shape (1,)."""
    return pm.MVar.fromlist(x.tolist()[:1]) * pm.MVar.fromlist(y.tolist()[:1])


def full_linear(x, y):
    """x * y + x with both parts in the full layout."""
    e = product(x, y) + x
    e._ndle._convert_to_full()
    return e


@pytest.mark.parametrize("make", [one_cell, product, full_linear])
@pytest.mark.parametrize("bad", [np.nan, np.inf, -np.inf])
@pytest.mark.parametrize("op", [
    lambda e, f: e.__imul__(f),
    lambda e, f: e.__imul__(np.full(e.shape, f)),
    lambda e, f: e * f,
    lambda e, f: e * np.full(e.shape, f),
    lambda e, f: e / np.zeros(e.shape) if np.isinf(f) else e / f,
    lambda e, f: e @ np.full(e.shape, f),
    lambda e, f: np.full(e.shape, f) @ e,
])
def test_non_finite_factors_are_refused_in_both_layouts(xy, make, bad, op):
    x, y, _ = xy
    e = make(x, y)
    before = cells(e)
    compact = e._is_compact
    with np.errstate(divide="ignore"), pytest.raises(pm.PelmoraError) as info:
        op(e, bad)
    # Worded as the linear part's multiplication words it for its layout.
    assert info.value.errno == pm.PMR.ERROR_INVALID_ARGUMENT
    assert info.value.message == ("Multiplier is infinite or NaN" if e._ndle._is_compact
                                  else "Multiplier is Nan or Inf")
    assert cells(e) == before and e._is_compact == compact


def test_division(xy):
    x, y, _ = xy
    e = product(x, y)
    before = cells(e)
    for bad in (lambda: e / 0, lambda: e.__itruediv__(0)):
        with pytest.raises(ZeroDivisionError, match="^float division by zero$"):
            bad()
    assert cells(e) == before
    assert cells(e / 2) == cells(e * 0.5)
    for bad in (lambda: e.__imul__(x), lambda: e.__itruediv__(x), lambda: e.__truediv__("abc")):
        assert bad() is NotImplemented
    with pytest.raises(TypeError):
        2 / e
    with pytest.raises(TypeError):
        e /= x


def test_plain_products(xy):
    x, y, v = xy
    e = pm.MVar.fromlist(x.tolist()[:1]) * pm.MVar.fromlist(y.tolist()[:1])
    e += 1.0
    before = cells(e)
    doubled = e * 2
    assert doubled._is_compact and cells(e) == before and e._is_compact
    assert cells(2 * e) == cells(doubled) == cells(e * "2")
    assert cells(np.array([2.0]) * e) == cells(e * np.array([2.0]))
    scaled = e * np.array(3.0)
    assert scaled._is_compact and scaled.shape == (1,)
    spread = e * np.ones(3)
    assert not spread._is_compact and spread.shape == (3,) and not e._is_compact
    assert cells(e) == before and all(c == before[0] for c in cells(spread))
    square = pm.MVar.fromlist([x.tolist()[:1]]) * pm.MVar.fromlist(y.tolist()[:1])
    assert (square * sp.csr_matrix(np.array([[2.0]])))._is_compact
    single = pm.MQuadExpr._from_quad_expr(v[0] * v[1])
    assert (single * np.array(2.0))._qearr.shape == ()
    g = pm.MVar.fromlist([x.tolist(), y.tolist()]) * pm.MVar.fromlist(x.tolist())
    with pytest.raises(ValueError):
        g * np.ones(2)
    for other in (x, v[0], v[0] * v[1], e, 2 * x + 1):
        assert e.__mul__(other) is NotImplemented
    linear_only = pm.MQuadExpr.zeros(1)
    assert (linear_only * np.array([2.0]))._quadparts == []


@pytest.mark.parametrize("make", [
    lambda x: 2 * x + 1,                                 # compact
    lambda x: pm.MLinExpr._from_mvar(x, force_full=True),  # full
    lambda x: x,                                         # through MVar's product
])
def test_products_with_linear_matrix_operands_are_refused(xy, make):
    """Each side declines the product and would hand it back to the other:
    it ends in the interpreter's refusal, on either side, never in a loop."""
    x, y, v = xy
    left, q = make(x), x * y
    for product in (lambda: left * q, lambda: q * left):
        with pytest.raises(TypeError, match="unsupported operand type.*'MLinExpr' and 'MQuadExpr'"):
            product()


def test_matrix_products_layouts(xy):
    x, y, v = xy
    e = pm.MVar.fromlist(x.tolist()[:1]) * pm.MVar.fromlist(y.tolist()[:1])
    scalar = e @ np.array([3.0])
    assert scalar._is_compact and scalar.shape == () and e._is_compact
    assert np.isclose(scalar.getValue(), 3 * XV[0] * YV[0])
    assert (e @ sp.csr_matrix(np.array([[2.0]]))).shape == (1,)
    row = e @ np.array([[1.0, 2.0, 3.0]])
    assert not row._is_compact and row.shape == (3,) and not e._is_compact
    f = pm.MVar.fromlist(x.tolist()[:1]) * pm.MVar.fromlist(y.tolist()[:1])
    column = np.array([[1.0], [2.0]]) @ f
    assert column.shape == (2,) and not f._is_compact
    zeroed = (pm.MVar.fromlist(x.tolist()[:1]) * pm.MVar.fromlist(y.tolist()[:1])) @ np.array([0.0])
    assert zeroed._is_compact and zeroed._quadparts[0][1].data.tolist() == [0.0]
    inner = product(x, y) @ np.ones(3)
    assert inner._qearr.shape == () and not inner._is_compact


@pytest.mark.parametrize("shape, other, result", [
    ((2, 3), np.ones((3, 0)), (2, 0)),
    ((2, 0), np.ones((0, 3)), (2, 3)),
])
def test_matrix_products_over_empty_extents_are_zero(shape, other, result):
    e = pm.MQuadExpr._zeros_full(shape)
    p = e @ other
    assert p.shape == result and cells(p) == [(0.0, [], [])] * int(np.prod(result))


@pytest.mark.parametrize("other, text", [
    (np.ones(4), "Mismatching inner dimensions 3 vs. 4"),
    (np.ones((3, 1, 1)), r"Right operand has too many dimensions \(3\)"),
])
def test_matrix_product_shape_errors(other, text):
    with pytest.raises(ValueError, match="^" + text + "$"):
        pm.MQuadExpr._zeros_full((2, 3)) @ other


def test_matrix_products_decline_other_operands(xy):
    x, y, _ = xy
    q = form(x)
    for other in ([[1.0]], 2.0, q, x):
        with pytest.raises(TypeError):
            q @ other
    assert q._is_compact
    p = product(x, y)
    assert p.__matmul__(2.0) is NotImplemented and p.__rmatmul__([1.0]) is NotImplemented


def test_unary_signs(xy):
    x, y, _ = xy
    for e in (form(x), product(x, y)):
        neg = -e
        assert neg._is_compact == e._is_compact and np.allclose(neg.getValue(), -e.getValue())
        assert cells(-neg) == cells(e) and (+e) is not e and cells(+e) == cells(e)


def test_array_comparison_is_one_constraint(xy):
    x, y, _ = xy
    e = product(x, y)
    c = np.ones(3) <= e
    assert type(c) is pm.TempConstr and c._sense == ">"
    assert np.allclose(c._lhs.getValue(), PROD - 1)
    c2 = e == form(y)
    assert type(c2) is pm.TempConstr and np.allclose(c2._lhs.getValue(), PROD - YV @ Q @ YV)


def test_quadratic_function_builder(xy):
    x, y, v = xy
    q = pm.MQuadExpr._from_quadfun(x, Q, x)
    assert q._is_compact and q.shape == () and len(q._quadparts) == 1
    px, pQ, py = q._quadparts[0]
    assert isinstance(pQ, sp.coo_matrix) and pQ.dtype == np.float64 and px is not x
    assert [a.VarName for a in px.tolist()] == ["x0", "x1", "x2"]
    row = pm.MQuadExpr._from_quadfun(pm.MVar.fromlist([x.tolist()]), Q, x)
    assert row._is_compact and row.shape == (1,) and row._quadparts[0][0].shape == (3,)
    rows = pm.MQuadExpr._from_quadfun(pm.MVar.fromlist([x.tolist(), y.tolist()]), Q, x)
    assert not rows._is_compact and rows.shape == (2,)
    assert np.allclose(rows.getValue(), [XV @ Q @ XV, YV @ Q @ XV])
    spread = pm.MQuadExpr._from_quadfun(x, Q, x, d=np.arange(3.0))
    assert not spread._is_compact and spread.shape == (3,)
    assert len({id(c) for c in spread._qearr.flat}) == 3 and quadratic(spread)[0] == quadratic(spread)[2]
    dense = pm.MQuadExpr._from_quadfun(pm.MVar.fromlist([x.tolist(), y.tolist()]), Q, x)
    sparse = pm.MQuadExpr._from_quadfun(pm.MVar.fromlist([x.tolist(), y.tolist()]), sp.csr_matrix(Q), x)
    assert cells(dense) == cells(sparse)
    with pytest.raises(ValueError, match="Mismatching inner dimensions 3 vs. 2"):
        pm.MQuadExpr._from_quadfun(x, np.ones((2, 2)), x[:2])
    empty = pm.MQuadExpr._from_quadfun(pm.MVar.fromlist(np.empty((0, 3), dtype=object)), Q, x)
    assert empty.shape == (0,) and empty._is_compact and empty._quadparts == []


def test_from_mlinexpr(xy):
    x, _, v = xy
    one = pm.MLinExpr._from_mvar(pm.MVar.fromlist(x.tolist()[:1]))
    e = pm.MQuadExpr._from_mlinexpr(one)
    assert e._is_compact and e.shape == (1,) and e._quadparts == []
    forced = pm.MQuadExpr._from_mlinexpr(one, force_full=True)
    assert not forced._is_compact and cells(forced) == [(0.0, [(1.0, "x0")], [])]
    grid = pm.MLinExpr._from_mvar(pm.MVar.fromlist([x.tolist(), x.tolist()]))
    g = pm.MQuadExpr._from_mlinexpr(grid)
    assert not g._is_compact and g.shape == (2, 3) and all(q == [] for q in quadratic(g))
    assert np.allclose(g.getValue(), np.array([XV, XV]))
