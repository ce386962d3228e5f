"""MLinExpr cell-wise utilities (clear, getConstant, copy, folding and
normalising), sums over axes, and values at a solution."""
import numpy as np
import pytest
import scipy.sparse as sp

import rivovivir as pm
from matrix_helpers import expr_terms, m, named_vars  # noqa: F401


@pytest.fixture
def vs(m):
    return named_vars(m, "abcdef")


def three_parts(vs):
    e = pm.MLinExpr._from_compact_affine_expr(b=np.array([1.0, 2.0]))
    for k in range(3):
        e._add_matmul_part(np.array([[1.0, k], [k, 1.0]]), pm.MVar.fromlist(vs[2 * k:2 * k + 2]))
    return e


def grid(vs):
    e = pm.MLinExpr._from_mvar(pm.MVar.fromlist([vs[:3], vs[3:]]))
    e += np.arange(6.0).reshape(2, 3)
    return e


def test_copy_of_a_compact_expression(vs):
    e = three_parts(vs)
    value = expr_terms(e)
    c = e.copy()
    (A, x), = e._matmulparts
    (Ac, xc), = c._matmulparts
    assert A.shape == (2, 6) and [v.VarName for v in x.tolist()] == list("abcdef")
    assert c._is_compact and Ac is not A and xc is not x and c._const is not e._const
    assert expr_terms(c) == value
    c += 5.0
    c.clear()
    assert expr_terms(e) == value
    constant = pm.MLinExpr._from_compact_affine_expr(b=np.ones(2)).copy()
    assert constant._is_compact and constant._matmulparts == []


def test_copy_of_a_full_expression(vs):
    e = grid(vs)
    c = e.copy()
    assert not c._is_compact and all(a is not b for a, b in zip(c._learr.flat, e._learr.flat))
    c += 1.0
    assert expr_terms(e)[5] == (5.0, [(1.0, "f")])
    assert pm.MLinExpr._from_var(vs[0]).copy().shape == ()
    empty = pm.MLinExpr._zeros_full((2, 0)).copy()
    assert empty.shape == (2, 0) and not empty._is_compact


def test_clear_keeps_the_layout_and_the_cells(vs):
    e = pm.MLinExpr._from_compact_affine_expr(A=np.eye(3), x_right=pm.MVar.fromlist(vs[:3]),
                                               b=None)
    e += np.array([1.0, 2.0, 3.0])
    b = e._const
    constants = e.getConstant()
    e.clear()
    assert e._is_compact and e._const is b and b.tolist() == [0.0] * 3 and e._matmulparts == []
    assert constants.tolist() == [1.0, 2.0, 3.0]
    f = grid(vs)
    view = f[0:1]
    f.clear()
    assert expr_terms(view) == [(0.0, [])] * 3


def test_constants(vs):
    assert grid(vs).getConstant().tolist() == [[0.0, 1.0, 2.0], [3.0, 4.0, 5.0]]
    zero_d = pm.MLinExpr._from_linexpr(vs[0] + 2.5).getConstant()
    assert zero_d.shape == () and zero_d.dtype == np.float64 and zero_d == 2.5


def test_deferred_terms_are_folded(vs):
    long = pm.LinExpr([1.0] * 200, [vs[0]] * 200) + (vs[1] + 4.0)
    e = pm.MLinExpr._zeros_full(2)
    e[0] = long
    assert e._learr[0]._is_nested()
    assert e.getConstant().tolist() == [4.0, 0.0]
    e[1] = long
    e._flatten()
    assert not any(le._is_nested() for le in e._learr)
    compact = pm.MLinExpr.zeros(2)
    assert compact._flatten() is None and compact._normalize() is None and compact._is_compact


def test_normalize_merges_and_drops(vs):
    e = pm.MLinExpr._zeros_full(1)
    e[0] = pm.LinExpr([1.0, 2.0, -3.0], [vs[0], vs[1], vs[0]]) + pm.LinExpr(0.0, vs[2])
    e._normalize()
    assert expr_terms(e) == [(0.0, [(-2.0, "a"), (2.0, "b")])]


@pytest.mark.parametrize("op", ["clear", "_flatten", "_normalize", "getConstant"])
def test_cell_loops_refuse_empty_expressions(op):
    with pytest.raises(ValueError):
        getattr(pm.MLinExpr._zeros_full((2, 0)), op)()


# --- sums ------------------------------------------------------------------------

@pytest.mark.parametrize("axis, shape, expected", [
    (None, (), [(15.0, list("abcdef"))]),
    ((0, 1), (), [(15.0, list("abcdef"))]),
    (0, (3,), [(3.0, ["a", "d"]), (5.0, ["b", "e"]), (7.0, ["c", "f"])]),
    (1, (2,), [(3.0, ["a", "b", "c"]), (12.0, ["d", "e", "f"])]),
    (-1, (2,), [(3.0, ["a", "b", "c"]), (12.0, ["d", "e", "f"])]),
    ((), (2, 3), [(float(k), [v]) for k, v in enumerate("abcdef")]),
])
def test_sum_over_axes(vs, axis, shape, expected):
    e = grid(vs)
    s = e.sum() if axis is None else e.sum(axis=axis)
    assert not s._is_compact and s.shape == shape
    assert [(c, [v for _, v in terms]) for c, terms in expr_terms(s)] == expected
    s += 1.0
    assert expr_terms(e)[0] == (0.0, [(1.0, "a")])


@pytest.mark.parametrize("make, axis, text", [
    (grid, 2, "2"), (grid, (0, 3), "(0, 3)"), (lambda vs: pm.MLinExpr._from_var(vs[0]), 0, "0"),
])
def test_sum_refuses_axes_out_of_range(vs, make, axis, text):
    with pytest.raises(pm.PelmoraError) as info:
        make(vs).sum(axis=axis)
    assert (info.value.errno, str(info.value)) == (-1, "Invalid axis specifications: " + text)


def test_sum_edge_cases(vs):
    for axis in (1.0, [0, 1]):
        with pytest.raises(TypeError):
            grid(vs).sum(axis=axis)
    e = pm.MLinExpr._from_compact_affine_expr(A=np.array([[2.0, 0.0], [1.0, 1.0]]),
                                               x_right=pm.MVar.fromlist(vs[:2]), b=[1.0, 1.0])
    assert expr_terms(e.sum()) == [(2.0, [(2.0, "a"), (1.0, "a"), (1.0, "b")])]
    assert not e._is_compact
    one = pm.MLinExpr._from_linexpr(2 * vs[0] + 1)
    assert expr_terms(one.sum()) == expr_terms(one)
    with pytest.raises(ValueError):
        pm.MLinExpr._zeros_full((2, 0)).sum()


# --- values at a solution ---------------------------------------------------------

@pytest.fixture
def solved(m):
    """Four variables fixed at 1, 2, 3, 4 and the model solved."""
    fixed = [m.addVar(lb=v, ub=v, name="v%d" % v) for v in (1.0, 2.0, 3.0, 4.0)]
    m.setParam("OutputFlag", 0)
    m.optimize()
    return pm.MVar.fromlist(fixed), np.array([1.0, 2.0, 3.0, 4.0])


def test_values_of_compact_expressions(solved):
    x, xval = solved
    A = sp.random(3, 4, density=0.6, random_state=2, format="csr")
    b = np.array([1.0, -2.0, 0.5])
    e = pm.MLinExpr._from_compact_affine_expr(A=A, x_right=x, b=b)
    e._add_matmul_part(np.ones((3, 2)), x[1:3])
    value = e.getValue()
    assert np.allclose(value, A @ xval + b + xval[1:3].sum()) and value.shape == (3,)
    assert len(e._matmulparts) == 1
    value[:] = 0.0
    assert e._const.tolist() == b.tolist()
    zero_d = pm.MLinExpr._from_mvar(x[0])
    assert zero_d._is_compact and zero_d.getValue().shape == () and zero_d.getValue() == 1.0


def test_values_of_full_expressions(solved):
    x, xval = solved
    e = pm.MLinExpr._from_mvar(x.reshape(2, 2))
    e += np.array([[0.5, 0.0], [0.0, -1.0]])
    value = e.getValue()
    assert value.dtype == np.float64 and value.tolist() == [[1.5, 2.0], [3.0, 3.0]]
    assert pm.MLinExpr._from_var(x[3].item()).getValue().shape == ()
    empty = pm.MLinExpr._zeros_full((0, 3)).getValue()
    assert empty.shape == (0, 3) and empty.dtype == np.float64


def test_values_without_a_solution(m, vs):
    constant = pm.MLinExpr._from_compact_affine_expr(b=np.array([1.0, 2.0]))
    assert constant.getValue().tolist() == [1.0, 2.0]
    with pytest.raises(pm.PelmoraError, match="Unable to retrieve attribute 'X'"):
        pm.MLinExpr._from_mvar(pm.MVar.fromlist(vs[:2])).getValue()
