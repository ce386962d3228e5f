"""MLinExpr in-place addition: compact operands become blocks, constants go
to b, full cells are changed in place; shapes never grow; an operand that
shares cells with the target adds its former value."""
import numpy as np
import pytest
import scipy.sparse as sp

import rivovivir as pm
from matrix_helpers import expr_terms, m, named_vars  # noqa: F401


@pytest.fixture
def vs(m):
    return named_vars(m, "abcdef")


def compact(vs):
    """[1 + a, 2 + b, 3 + c], compact with one block."""
    e = pm.MLinExpr._from_mvar(pm.MVar.fromlist(vs[:3]))
    e += np.array([1.0, 2.0, 3.0])
    return e


def full(vs):
    e = compact(vs)
    e._convert_to_full()
    return e


LAYOUTS = [compact, full]


@pytest.mark.parametrize("make", LAYOUTS)
@pytest.mark.parametrize("operand, expected", [
    (lambda vs: 2, [(3.0, ["a"]), (4.0, ["b"]), (5.0, ["c"])]),
    (lambda vs: np.array([1, 0, -1]), [(2.0, ["a"]), (2.0, ["b"]), (2.0, ["c"])]),
    (lambda vs: np.array(True), [(2.0, ["a"]), (3.0, ["b"]), (4.0, ["c"])]),
    (lambda vs: vs[3], [(1.0, ["a", "d"]), (2.0, ["b", "d"]), (3.0, ["c", "d"])]),
    (lambda vs: 2 * vs[4] + 1, [(2.0, ["a", "e"]), (3.0, ["b", "e"]), (4.0, ["c", "e"])]),
    (lambda vs: pm.MVar.fromlist(vs[3:]), [(1.0, ["a", "d"]), (2.0, ["b", "e"]), (3.0, ["c", "f"])]),
    (lambda vs: pm.MLinExpr._from_mvar(pm.MVar.fromlist([vs[5]])),
     [(1.0, ["a", "f"]), (2.0, ["b", "f"]), (3.0, ["c", "f"])]),
    (lambda vs: pm.MLinExpr._from_var(vs[5]), [(1.0, ["a", "f"]), (2.0, ["b", "f"]), (3.0, ["c", "f"])]),
])
def test_in_place_sums(vs, make, operand, expected):
    e = make(vs)
    was_compact = e._is_compact
    result = e.__iadd__(operand(vs))
    assert result is e
    assert [(c, [v for _, v in t]) for c, t in expr_terms(e)] == expected
    full_operand = isinstance(operand(vs), pm.MLinExpr) and not operand(vs)._is_compact
    assert e._is_compact == (was_compact and not full_operand)


@pytest.mark.parametrize("make", LAYOUTS)
def test_sum_with_itself_doubles(vs, make):
    e = make(vs)
    e += e
    if e._is_compact:
        assert len(e._matmulparts) == 2
    assert [(c, [(k, v) for k, v in t]) for c, t in expr_terms(e)] == \
        [(2.0 * (i + 1), [(1.0, v), (1.0, v)]) for i, v in enumerate("abc")]


def test_overlapping_views_add_their_former_value(vs):
    e = pm.MLinExpr._from_mvar(pm.MVar.fromlist(vs[:3]), force_full=True)
    e += e[0]
    assert [[v for _, v in t] for _, t in expr_terms(e)] == [["a", "a"], ["b", "a"], ["c", "a"]]
    e = pm.MLinExpr._from_mvar(pm.MVar.fromlist(vs[:3]), force_full=True)
    view = e[1:]
    view += e[:2]
    assert [[v for _, v in t] for _, t in expr_terms(e)] == [["a"], ["b", "a"], ["c", "b"]]


def test_chained_operand_cells(vs):
    long = pm.LinExpr([1.0] * 200, [vs[0]] * 200) + (vs[1] + 4.0)
    operand = pm.MLinExpr._from_linexpr(long)
    operand._learr[()] = long  # the very chained object
    e = pm.MLinExpr._zeros_full(2)
    e += operand
    assert long._is_nested()
    assert [(c, len(t)) for c, t in expr_terms(e)] == [(4.0, 201), (4.0, 201)]


@pytest.mark.parametrize("make", LAYOUTS)
@pytest.mark.parametrize("operand, error", [
    (lambda vs: np.ones((3, 1)), ValueError),
    (lambda vs: sp.csr_matrix(np.ones((1, 3))), ValueError),
    (lambda vs: np.ones(2), ValueError),
    (lambda vs: np.array([1j, 0, 0]), TypeError),
    (lambda vs: "2", TypeError),
    (lambda vs: pm.MVar.fromlist(vs[:2]), ValueError),
    (lambda vs: pm.MLinExpr._zeros_full((2, 3)), ValueError),
])
def test_refusals_leave_the_value(vs, make, operand, error):
    e = make(vs)
    before = expr_terms(e)
    with pytest.raises(error):
        e += operand(vs)
    assert expr_terms(e) == before


@pytest.mark.parametrize("make", LAYOUTS)
def test_unknown_operands_fall_back(vs, make):
    e = make(vs)
    assert e.__iadd__([1, 2, 3]) is NotImplemented
    assert e.__iadd__(vs[0] * vs[1]) is NotImplemented
    assert e._is_compact == (make is compact)


def test_zero_additions_touch_nothing(vs):
    e = full(vs)
    cells, before = list(e._learr), expr_terms(e)
    for zero in (0, 0.0, -0.0, False, np.float64(0)):
        e += zero
    assert list(e._learr) == cells and expr_terms(e) == before
    e += float("nan")
    assert np.isnan(e.getConstant()).all()


def test_compact_zero_cells(vs):
    e = pm.MLinExpr.zeros(0)
    e += vs[0]
    e += vs[0] + 1
    e += pm.MLinExpr._from_mvar(pm.MVar.fromlist([vs[1]]))
    assert e._is_compact and e._matmulparts == [] and e.shape == (0,)


def test_one_cell_operand_repeats_its_row(vs):
    e = pm.MLinExpr.zeros(4)
    one = pm.MLinExpr._from_compact_affine_expr(A=np.array([2.0, 3.0]),
                                                 x_right=pm.MVar.fromlist(vs[:2]), b=1.0)
    e += one
    (A, x), = e._matmulparts
    assert A.toarray().tolist() == [[2.0, 3.0]] * 4 and e._const.tolist() == [1.0] * 4
    assert x is not one._matmulparts[0][1]
