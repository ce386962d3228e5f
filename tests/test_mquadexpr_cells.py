"""MQuadExpr cell-wise services: copies, normalising and folding, sums over
axes, values at a solution, constants and clearing."""
import numpy as np
import pytest

import rivovivir as pm

from matrix_helpers import m, named_vars  # noqa: F401
from mquad_helpers import cells, fixed_model, quadratic


@pytest.fixture
def vs(m):
    return named_vars(m, "abcdefgh")


def mv(vs, names):
    return pm.MVar.fromlist([v for v in vs if v.VarName in names])


def grid(vs):
    """(2, 3): cell (i, j) is v[3i + j] * h + 10i + j."""
    e = pm.MVar.fromlist([vs[:3], vs[3:6]]) * pm.MVar.fromlist(vs[7:8])
    e += np.array([[0.0, 1.0, 2.0], [10.0, 11.0, 12.0]])
    return e


def test_copy_of_compact_expression_merges_and_is_independent(vs):
    e = mv(vs, "a") * mv(vs, "b")
    e += mv(vs, "c") * mv(vs, "d")
    e += 2.0
    dup = e.copy()
    assert dup._is_compact and len(dup._quadparts) == 1 and len(e._quadparts) == 1
    assert cells(dup) == cells(e)
    dup._quadparts[0][1].data[:] = 5.0
    dup += 1.0
    assert cells(e) == [(2.0, [], [(1.0, "a", "b"), (1.0, "c", "d")])]
    bare = pm.MQuadExpr.zeros(())
    assert bare.copy()._quadparts == [] and bare.copy()._ndle is not bare._ndle


def test_copy_of_full_expression(vs):
    e = grid(vs)
    dup = e.copy()
    assert not dup._is_compact and cells(dup) == cells(e)
    assert all(p is not q for p, q in zip(dup._qearr.flat, e._qearr.flat))
    dup += 2.0
    dup._qearr[0, 0].addTerms(1.0, vs[0], vs[0])
    assert cells(e) == cells(grid(vs))
    empty = pm.MQuadExpr._zeros_full((0, 3)).copy()
    assert empty.shape == (0, 3) and not empty._is_compact
    assert (+e) is not e and cells(+e) == cells(e)


def test_normalize_merges_pairs_and_drops_zeros(vs):
    a, b = vs[0], vs[1]
    qe = a * b + b * a + 0.0 * a * a + a + a
    e = pm.MQuadExpr._from_quad_expr(qe)
    e._normalize()
    assert cells(e) == [(0.0, [(2.0, "a")], [(2.0, "a", "b")])]
    compact = mv(vs, "a") * mv(vs, "a")
    compact += mv(vs, "a") * mv(vs, "a")
    compact._normalize()
    assert compact._is_compact and quadratic(compact) == [[(1.0, "a", "a")] * 2]


def test_flatten_folds_deferred_terms(vs):
    chained = pm.QuadExpr()
    for _ in range(250):
        chained = chained + vs[0] * vs[1]
    e = pm.MQuadExpr._from_quad_expr(pm.QuadExpr())
    e._qearr[()] = chained
    # The pickled state holds the fields: linear part, coefficients, tail, ...
    assert chained.__reduce__()[2][2] is not None
    e._flatten()
    state = chained.__reduce__()[2]
    assert e._qearr.item() is chained and state[1] == [1.0] * 250 and state[2] is None
    compact = mv(vs, "a") * mv(vs, "b")
    assert compact._flatten() is None and compact._is_compact


@pytest.mark.parametrize("axis, shape, picks", [
    (None, (), [[0, 1, 2, 3, 4, 5]]),
    ((0, 1), (), [[0, 1, 2, 3, 4, 5]]),
    (0, (3,), [[0, 3], [1, 4], [2, 5]]),
    ((0, 0), (3,), [[0, 3], [1, 4], [2, 5]]),
    (1, (2,), [[0, 1, 2], [3, 4, 5]]),
    (-1, (2,), [[0, 1, 2], [3, 4, 5]]),
])
def test_sum(vs, axis, shape, picks):
    e = grid(vs)
    total = e.sum(axis)
    assert total.shape == shape and not total._is_compact
    names = "abcdef"
    consts = [0.0, 1.0, 2.0, 10.0, 11.0, 12.0]
    assert cells(total) == [(sum(consts[i] for i in pick), [], [(1.0, names[i], "h") for i in pick])
                            for pick in picks]
    total._qearr.flat[0].addTerms(1.0, vs[0], vs[0])
    assert cells(e) == cells(grid(vs))


@pytest.mark.parametrize("axis, text", [(2, "2"), ((0, 5), "(0, 5)")])
def test_sum_refuses_axes_out_of_range(vs, axis, text):
    with pytest.raises(pm.PelmoraError) as info:
        grid(vs).sum(axis)
    assert info.value.errno == -1 and info.value.message == "Invalid axis specifications: " + text


def test_sum_keeps_repeated_terms_and_deferred_chains(vs):
    e = pm.MVar.fromlist(vs[:1]) * pm.MVar.fromlist([vs[1], vs[1]])
    total = e.sum()
    assert quadratic(total) == [[(1.0, "a", "b"), (1.0, "a", "b")]]
    compact = mv(vs, "a") * mv(vs, "b")
    compact += 3.0
    s = compact.sum()
    assert s.shape == () and not s._is_compact and not compact._is_compact
    assert cells(s) == cells(compact)
    chained = pm.QuadExpr()
    for _ in range(250):
        chained = chained + vs[0] * vs[1]
    long = pm.MQuadExpr._zeros_full(2)
    long[0] = chained
    assert len(quadratic(long.sum())[0]) == 250
    with pytest.raises(ValueError):
        pm.MQuadExpr._zeros_full((2, 0)).sum()


@pytest.fixture
def solved():
    values = np.array([1.5, -2.0, 3.0, 0.5, 4.0, -1.0])
    model, x = fixed_model(values)
    yield values, x
    model.dispose()


def test_values_at_a_solution(solved):
    values, x = solved
    a, b = x[:3], x[3:]
    e = a * b
    e += np.array([1.0, 2.0, 3.0])
    assert e.getValue().dtype == np.float64
    assert np.allclose(e.getValue(), values[:3] * values[3:] + [1.0, 2.0, 3.0])
    square = pm.MVar.fromlist([x.tolist()[:2], x.tolist()[2:4]]) ** 2
    assert square.getValue().shape == (2, 2)
    assert np.allclose(square.getValue(), (values[:4] ** 2).reshape(2, 2))
    Q = np.arange(9.0).reshape(3, 3)
    form = pm.MQuadExpr._from_quadfun_compact(a, Q, a, pm.MLinExpr.zeros(()))
    form += 2.5
    value = form.getValue()
    assert value.shape == () and np.isclose(value, values[:3] @ Q @ values[:3] + 2.5)
    linear_only = pm.MQuadExpr.zeros(())
    linear_only += x[0]
    assert linear_only.getValue() == values[0]
    assert pm.MQuadExpr._zeros_full((0, 5)).getValue().shape == (0, 5)


def test_clear_keeps_layout_and_cells(solved):
    values, x = solved
    e = x[:3] ** 2
    e += 1.0
    cell_objects = list(e._qearr.flat)
    assert e.clear() is None
    assert not e._is_compact and list(e._qearr.flat) == cell_objects
    assert cells(e) == [(0.0, [], [])] * 3
    compact = x[:1] * x[1:2]
    compact += 4.0
    compact.clear()
    assert compact._is_compact and compact._quadparts == [] and compact.getValue().tolist() == [0.0]


def test_constants(vs):
    e = mv(vs, "a") * mv(vs, "b")
    e += 5.0
    assert e._getConstant().tolist() == [5.0]
    assert grid(vs)._getConstant().tolist() == [[0.0, 1.0, 2.0], [10.0, 11.0, 12.0]]


def test_clear_quad_array_checks_every_cell():
    arr = np.array([pm.QuadExpr(), 5], dtype=object)
    with pytest.raises(TypeError, match="Cannot convert int to rivovivir.QuadExpr"):
        pm.MQuadExpr._clear_quad_array(arr)
    with pytest.raises(AttributeError):
        pm.MQuadExpr._clear_quad_array(np.array([pm.QuadExpr(), None], dtype=object))
    with pytest.raises(ValueError):
        pm.MQuadExpr._clear_quad_array(np.empty(0, dtype=object))
