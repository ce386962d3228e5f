"""MLinExpr products: scaling in place (*=, /=), element-wise products with
numbers and arrays, products with variables and expressions handed over as
quadratic expressions, and the split of cell products into their quadratic
and linear parts."""
import numpy as np
import pytest
import scipy.sparse as sp

import rivovivir as pm
from matrix_helpers import cell_terms, expr_terms, m, named_vars  # noqa: F401
from mquad_helpers import cells


@pytest.fixture
def vs(m):
    return named_vars(m, "abcdef")


def compact(vs, parts=1, shape=(3,)):
    """1 + a, 2 + b, 3 + c (shaped), with `parts` identity blocks."""
    e = pm.MLinExpr._from_compact_affine_expr(b=np.array([1.0, 2.0, 3.0]).reshape(shape))
    for _ in range(parts):
        e._add_matmul_part(np.eye(3), pm.MVar.fromlist(vs[:3]))
    return e


def full(vs, shape=(3,)):
    e = compact(vs, shape=shape)
    e._convert_to_full()
    return e


LAYOUTS = [compact, full]


def coefficients(e):
    return [[k for k, _ in terms] for _, terms in expr_terms(e)]


# --- in place ----------------------------------------------------------------------

@pytest.mark.parametrize("make", LAYOUTS)
def test_scaling_in_place(vs, make):
    e = make(vs)
    alias = e
    e *= 2
    assert e is alias and e._is_compact == (make is compact)
    assert expr_terms(e) == [(2.0 * (i + 1), [(2.0, v)]) for i, v in enumerate("abc")]
    e /= 4
    assert e is alias and expr_terms(e) == [(0.5 * (i + 1), [(0.5, v)]) for i, v in enumerate("abc")]
    e *= 0
    assert expr_terms(e) == [(0.0, [(0.0, v)]) for v in "abc"]


def test_unit_factors_touch_nothing(vs):
    e = compact(vs, parts=2)
    parts = list(e._matmulparts)
    for one in (1, 1.0, True):
        e *= one
    e /= 1
    assert e._matmulparts == parts
    f = full(vs)
    f[0] = pm.LinExpr([1.0] * 200, [vs[0]] * 200) + vs[1]
    f *= 1
    assert f._learr[0]._is_nested()


def test_per_cell_factors(vs):
    row = compact(vs, shape=(1, 3))
    row *= np.array([2.0, 3.0, 4.0])
    assert coefficients(row) == [[2.0], [3.0], [4.0]] and row.getConstant().tolist() == [[2.0, 6.0, 12.0]]
    three = compact(vs, parts=3)
    three *= np.array([1.0, 2.0, 3.0])
    (A, x), = three._matmulparts
    assert A.shape == (3, 9) and x.shape == (9,) and coefficients(three)[2] == [3.0, 3.0, 3.0]
    single = compact(vs)
    single *= np.array(5.0)
    assert coefficients(single) == [[5.0], [5.0], [5.0]]
    wide = compact(vs)
    wide._matmulparts[0][0].indptr = wide._matmulparts[0][0].indptr.astype(np.int64)
    wide *= np.array([1.0, -1.0, 2.0])
    assert coefficients(wide) == [[1.0], [-1.0], [2.0]]
    read_only = np.array([2.0, 2.0, 2.0])
    read_only.flags.writeable = False
    wide *= read_only
    assert coefficients(wide) == [[2.0], [-2.0], [4.0]]
    grid = full(vs, shape=(1, 3))
    r = grid[0]
    r *= 2
    assert coefficients(grid) == [[2.0]] * 3


def test_sparse_factors(vs):
    row = compact(vs, shape=(1, 3))
    row *= sp.csr_matrix(np.array([[2.0, 0.0, 1.0]]))
    assert coefficients(row) == [[2.0], [0.0], [1.0]]
    with pytest.raises(ValueError):
        e = compact(vs)
        e *= sp.csr_matrix(np.ones((1, 3)))


@pytest.mark.parametrize("make", LAYOUTS)
@pytest.mark.parametrize("factor, error, text", [
    (np.array([1.0, np.nan, 1.0]), pm.PelmoraError, {compact: "Multiplier is infinite or NaN",
                                                     full: "Multiplier is Nan or Inf"}),
    (float("inf"), pm.PelmoraError, {compact: "Multiplier is infinite or NaN",
                                     full: "Multiplier is Nan or Inf"}),
    (np.ones((3, 3)), ValueError, None),
    (np.ones(2), ValueError, None),
    (np.array([1j, 1, 1]), TypeError, None),
    ("2", TypeError, None),
])
def test_refused_factors_change_nothing(vs, make, factor, error, text):
    e = make(vs)
    before = expr_terms(e)
    with pytest.raises(error) as info:
        e *= factor
    if text:
        assert (info.value.errno, str(info.value)) == (10003, text[make])
    assert expr_terms(e) == before and e._is_compact == (make is compact)


def test_variable_factors_rebind(vs):
    e = compact(vs)
    before = e
    e *= pm.MVar.fromlist(vs[3:])
    assert isinstance(e, pm.MQuadExpr) and expr_terms(before)[0] == (1.0, [(1.0, "a")])
    assert cells(e) == [(0.0, [(k, y)], [(1.0, x, y)]) for k, x, y in
                        ((1.0, "a", "d"), (2.0, "b", "e"), (3.0, "c", "f"))]


def test_empty_expressions_accept_factors():
    e = pm.MLinExpr._zeros_full((2, 0))
    e *= 3.0
    e *= np.ones((2, 0))
    assert e.shape == (2, 0)
    assert (e * np.ones(0)).shape == (2, 0)
    c = pm.MLinExpr.zeros(0)
    c *= np.ones(0)
    assert c.shape == (0,)
    # Factors that broadcast over an expression without cells, whatever their count.
    for make in (pm.MLinExpr.zeros, pm.MLinExpr._zeros_full):
        e = make((0, 3))
        for product in (e * np.ones(3), np.ones(3) * e, e * sp.csr_matrix(np.ones((1, 3)))):
            assert product.shape == (0, 3) and product._is_compact == e._is_compact
        e *= np.full(3, 2.0)
        assert e.shape == (0, 3)


# --- division ----------------------------------------------------------------------

@pytest.mark.parametrize("make", LAYOUTS)
def test_division(vs, make):
    e = make(vs)
    assert expr_terms(e / 4) == expr_terms(e * 0.25)
    assert expr_terms(e / np.array(2.0)) == expr_terms(e * 0.5)
    assert coefficients(e / np.array([1, 2, 4])) == [[1.0], [0.5], [0.25]]
    assert (e / np.ones((2, 3))).shape == (2, 3)
    for zero in (0, 0.0, -0.0, False):
        with pytest.raises(ZeroDivisionError, match="float division by zero"):
            e / zero
    for divisor in ("2", "a", vs[0], pm.MVar.fromlist(vs[:3])):
        with pytest.raises(TypeError):
            e / divisor
    before = expr_terms(e)
    with pytest.raises(pm.PelmoraError) as info, np.errstate(divide="ignore"):
        e /= np.array([1.0, 0.0, 1.0])
    assert info.value.errno == 10003 and expr_terms(e) == before
    with pytest.raises(ValueError):
        e /= np.ones((2, 3))


def test_sparse_divisors(vs):
    row = compact(vs, shape=(1, 3))
    with pytest.raises(pm.PelmoraError, match="Multiplier is infinite or NaN"), \
            np.errstate(divide="ignore"):
        row /= sp.csr_matrix(np.array([[1.0, 0.0, 2.0]]))
    row /= sp.csr_matrix(np.array([[1.0, 4.0, 2.0]]))
    assert coefficients(row) == [[1.0], [0.25], [0.5]]


# --- products --------------------------------------------------------------------------

@pytest.mark.parametrize("make", LAYOUTS)
def test_products_with_numbers(vs, make):
    e = make(vs)
    for p in (e * 2, 2 * e, e * 2.0, e * np.float64(2)):
        assert p._is_compact == (make is compact) and coefficients(p) == [[2.0]] * 3
    assert expr_terms(e * True) == expr_terms(e)
    for bad in ("2", "x", [1, 2, 3], None):
        with pytest.raises(TypeError):
            e * bad
    assert coefficients(e) == [[1.0]] * 3


def test_nonfinite_numbers_are_refused(vs):
    for make in LAYOUTS:
        with pytest.raises(pm.PelmoraError) as info:
            make(vs) * float("nan")
        assert info.value.errno == 10003


def test_compact_products_with_arrays(vs):
    e = compact(vs, parts=2)
    p = e * np.array([2.0, 3, 4])
    assert p._is_compact and coefficients(p) == [[2.0, 2.0], [3.0, 3.0], [4.0, 4.0]]
    assert len(e._matmulparts) == 1 and coefficients(e) == [[1.0, 1.0]] * 3
    one = pm.MLinExpr._from_compact_affine_expr(A=np.array([2.0, 3.0]), x_right=pm.MVar.fromlist(vs[:2]))
    p = one * np.array([1.0, 2.0, 3.0, 4.0])
    assert p._is_compact and p.shape == (4,) and p._matmulparts[0][0].shape == (4, 2)
    assert coefficients(p)[3] == [8.0, 12.0]
    p = e * np.arange(6).reshape(2, 3)
    assert not p._is_compact and p.shape == (2, 3) and e._is_compact
    constant = pm.MLinExpr._from_compact_affine_expr(b=np.ones(3)) * np.array([1.0, 2.0, 3.0])
    assert constant._is_compact and constant._matmulparts == [] and constant.getConstant().tolist() == [1, 2, 3]
    with pytest.raises(pm.PelmoraError, match="Multiplier is infinite or NaN"):
        e * np.array([1.0, np.inf, 1.0])


def test_full_products_with_arrays(vs):
    e = full(vs, shape=(3, 1))[0:2]
    p = e * np.array([1, 2, 3])
    assert p.shape == (2, 3) and not p._is_compact
    assert expr_terms(p)[5] == (6.0, [(3.0, "b")])
    assert not {id(c) for c in p._learr.flat} & {id(c) for c in e._learr.flat}
    ones = full(vs) * np.ones(3)
    assert expr_terms(ones) == expr_terms(full(vs))
    assert coefficients(full(vs) * np.zeros(3)) == [[0.0]] * 3
    with pytest.raises(pm.PelmoraError, match="Multiplier is Nan or Inf"):
        full(vs) * np.array([1.0, np.nan, 1.0])
    with pytest.raises(TypeError):
        full(vs) * np.array([1j, 1, 1])
    assert expr_terms(full(vs) * sp.csr_matrix(np.ones((2, 3)))) == expr_terms(full(vs) * np.ones((2, 3)))


@pytest.mark.parametrize("make", LAYOUTS)
def test_products_with_variables(vs, make):
    e = make(vs)
    d = [(1.0, "a", "d"), (1.0, "b", "d"), (1.0, "c", "d")]
    expected = {  # the cells of (1 + a, 2 + b, 3 + c) times each factor
        "var": [(0.0, [(k, "d")], [q]) for k, q in zip((1.0, 2.0, 3.0), d)],
        "mvar": [(0.0, [(k, y)], [(1.0, x, y)]) for k, x, y in
                 ((1.0, "a", "d"), (2.0, "b", "e"), (3.0, "c", "f"))],
        "self": [(k * k, [(2 * k, x)], [(1.0, x, x)]) for k, x in ((1.0, "a"), (2.0, "b"), (3.0, "c"))],
    }
    for other, key in ((vs[3], "var"), (vs[3] + 0.0, "var"), (pm.MVar.fromlist(vs[3:]), "mvar"),
                       (compact(vs), "self"), (full(vs), "self")):
        p = e * other
        assert isinstance(p, pm.MQuadExpr) and not p._is_compact and p.shape == (3,)
        assert cells(p) == expected[key]
    assert e._is_compact == (make is compact)
    p = e * pm.MVar.fromlist([vs[3:], vs[3:]])
    assert p.shape == (2, 3) and cells(p)[3:] == expected["mvar"]
    with pytest.raises(ValueError):
        e * pm.MVar.fromlist(vs[3:5])
    with pytest.raises(TypeError):
        e * (vs[0] * vs[1])


def quad_terms(q):
    return [(q.getCoeff(i), q.getVar1(i).VarName, q.getVar2(i).VarName) for i in range(q.size())]


def test_products_split_into_quadratic_and_linear_parts(vs):
    a, b, x0, x1 = vs[0], vs[1], vs[3], vs[4]
    e = pm.MLinExpr._from_linexprs([1 + 2 * a, 3 * b])
    p = e * pm.MVar.fromlist([x0, x1])
    assert [quad_terms(q) for q in p._qearr] == [[(2.0, "a", "d")], [(3.0, "b", "e")]]
    assert expr_terms(p._ndle) == [(0.0, [(1.0, "d")]), (0.0, [])]
    p = pm.MLinExpr._from_linexprs([pm.LinExpr(5.0)]) * x0
    assert quad_terms(p._qearr[0]) == [] and expr_terms(p._ndle) == [(0.0, [(5.0, "d")])]
    p = pm.MLinExpr._from_linexprs([1 + a]) * pm.MLinExpr._from_linexprs([1 + b])
    assert quad_terms(p._qearr[0]) == [(1.0, "a", "b")]
    assert sorted(expr_terms(p._ndle)[0][1]) == [(1.0, "a"), (1.0, "b")] and expr_terms(p._ndle)[0][0] == 1.0
    p = pm.MLinExpr._from_linexprs([a + a]) * a
    assert quad_terms(p._qearr[0]) == [(2.0, "a", "a")]
    zero_d = (pm.MLinExpr.zeros(()) + 3) * pm.MVar.fromvar(x0)
    assert zero_d.shape == () and expr_terms(zero_d._ndle) == [(0.0, [(3.0, "d")])]
    assert quad_terms(zero_d._qearr.item()) == []
    q = pm.MLinExpr._from_var(a) * pm.MVar.fromvar(x0)
    assert q.shape == () and quad_terms(q._qearr.item()) == [(1.0, "a", "d")]


def test_split_lin_quad(vs):
    a, b = vs[0], vs[1]
    mixed = np.array([2 * a * b + a + 1, 3 * b + 2], dtype=object)
    first = mixed[0]
    linear = pm.MLinExpr._split_lin_quad(mixed)
    assert mixed[0] is first and isinstance(mixed[1], pm.QuadExpr) and mixed[1].size() == 0
    assert cell_terms(mixed[0].getLinExpr()) == (0.0, [])
    assert [cell_terms(le) for le in linear] == [(1.0, [(1.0, "a")]), (2.0, [(3.0, "b")])]
    for bad, error in ((np.array([a + 1, 5], dtype=object), TypeError),
                       (np.array([a + 1, None], dtype=object), AttributeError)):
        cells = list(bad)
        with pytest.raises(error):
            pm.MLinExpr._split_lin_quad(bad)
        assert list(bad) == cells
    assert pm.MLinExpr._split_lin_quad(np.empty((2, 0), dtype=object)).shape == (2, 0)


def test_empty_products(vs):
    e = pm.MLinExpr._zeros_full((0, 3))
    assert (e * np.ones(3)).shape == (0, 3)
    q = e * pm.MVar.fromlist(vs[:3])
    assert isinstance(q, pm.MQuadExpr) and q.shape == (0, 3) and cells(q) == []
    assert (compact(vs, shape=(3, 1)) * np.ones(0)).shape == (3, 0)
