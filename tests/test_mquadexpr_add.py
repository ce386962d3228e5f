"""MQuadExpr addition: linear operands go to the linear part, quadratic
ones combine sparse parts or cells; in place the shape never grows, a
failure changes nothing, and an operand sharing cells adds its former value."""
import numpy as np
import pytest
import scipy.sparse as sp

import rivovivir as pm

from matrix_helpers import m, named_vars  # noqa: F401
from mquad_helpers import cells, quadratic


@pytest.fixture
def vs(m):
    return named_vars(m, "abcdefgh")


def mv(vs, names):
    return pm.MVar.fromlist([v for v in vs if v.VarName in names])


def compact(vs):
    """a * b, one cell of shape (1,)."""
    return mv(vs, "a") * mv(vs, "b")


def full(vs):
    """[a*e, b*f, c*g]."""
    return mv(vs, "abc") * mv(vs, "efg")


@pytest.mark.parametrize("make", [compact, full])
@pytest.mark.parametrize("operand, linear", [
    (lambda vs: 2, (2.0, [])),
    (lambda vs: "2.5", (2.5, [])),
    (lambda vs: np.float64(1.5), (1.5, [])),
    (lambda vs: vs[7], (0.0, [(1.0, "h")])),
    (lambda vs: 2 * vs[7] + 1, (1.0, [(2.0, "h")])),
    (lambda vs: np.array([3.0]), (3.0, [])),
    (lambda vs: pm.MLinExpr._from_var(vs[7]), (0.0, [(1.0, "h")])),
])
def test_in_place_linear_operands(vs, make, operand, linear):
    e = make(vs)
    before = quadratic(e)
    was_compact = e._is_compact
    result = e.__iadd__(operand(vs))
    assert result is e and e._is_compact == was_compact
    assert quadratic(e) == before
    assert all((c, lin) == linear for c, lin, _ in cells(e))


def test_in_place_sparse_operand(vs):
    e = pm.MVar.fromlist([vs[:2]]) * pm.MVar.fromlist(vs[2:4])
    e += sp.csr_matrix(np.array([[1.0, 2.0]]))
    assert [c for c, _, _ in cells(e)] == [1.0, 2.0]


def test_in_place_quadexpr_makes_a_compact_expression_full(vs):
    q = compact(vs)
    q += 2 * vs[2] * vs[3] + vs[4] + 1
    assert not q._is_compact and q.shape == (1,)
    assert cells(q) == [(1.0, [(1.0, "e")], [(1.0, "a", "b"), (2.0, "c", "d")])]
    empty = pm.MQuadExpr.zeros(0)
    empty += vs[0] * vs[1]
    assert not empty._is_compact and empty.shape == (0,)


def test_in_place_compact_operands_become_parts(vs):
    q = compact(vs)
    p = mv(vs, "c") * mv(vs, "d")
    p += mv(vs, "e") * mv(vs, "f")
    q += p
    assert q._is_compact and len(q._quadparts) == 2 and len(p._quadparts) == 1
    assert quadratic(q) == [[(1.0, "a", "b"), (1.0, "c", "d"), (1.0, "e", "f")]]
    p._quadparts[0][1].data[:] = 9.0
    assert quadratic(q) == [[(1.0, "a", "b"), (1.0, "c", "d"), (1.0, "e", "f")]]
    linear_only = pm.MQuadExpr.zeros(1)
    linear_only += 3.0
    q += linear_only
    assert len(q._quadparts) == 1 and cells(q)[0][0] == 3.0
    q += q
    assert len(q._quadparts) == 2
    assert len(quadratic(q)[0]) == 6 and cells(q)[0][0] == 6.0
    nothing = pm.MQuadExpr.zeros(0)
    nothing += pm.MVar.fromlist(vs[:1])[0] * pm.MVar.fromlist(vs[1:2])[0]
    assert nothing._is_compact and nothing._quadparts == []


def test_in_place_full_operand(vs):
    q = compact(vs)
    q += full(vs)[0:1]
    assert not q._is_compact and quadratic(q) == [[(1.0, "a", "b"), (1.0, "a", "e")]]
    grid = pm.MVar.fromlist([vs[:4], vs[4:8]]) * pm.MVar.fromlist(vs[:1])
    row = mv(vs, "efgh") * mv(vs, "h")
    grid += row
    assert grid.shape == (2, 4)
    assert quadratic(grid)[5] == [(1.0, "f", "a"), (1.0, "f", "h")]
    column = pm.MVar.fromlist([vs[:1], vs[1:2], vs[2:3]]) * pm.MVar.fromlist(vs[:1])
    before = cells(column)
    with pytest.raises(ValueError):
        column += pm.MVar.fromlist([vs[:4]]) * pm.MVar.fromlist(vs[:1])
    with pytest.raises(ValueError):
        column += np.ones((3, 4))
    assert cells(column) == before


def test_in_place_operand_sharing_cells_adds_its_former_value(vs):
    e = full(vs)
    e += e
    assert quadratic(e) == [[(1.0, "a", "e")] * 2, [(1.0, "b", "f")] * 2, [(1.0, "c", "g")] * 2]
    f = full(vs)
    tail = f[1:3]
    tail += f[0:2]
    assert quadratic(f) == [[(1.0, "a", "e")], [(1.0, "b", "f"), (1.0, "a", "e")],
                            [(1.0, "c", "g"), (1.0, "b", "f")]]


@pytest.mark.parametrize("make", [compact, full])
def test_plain_sums_with_scalar_like_operands(vs, make):
    e = make(vs)
    before = cells(e)
    for total, const, lin in [(e + 2.0, 2.0, []), (2.0 + e, 2.0, []), (e + vs[7], 0.0, [(1.0, "h")]),
                              (e - 1.5, -1.5, [])]:
        assert type(total) is pm.MQuadExpr and total._is_compact == e._is_compact
        assert all((c, l) == (const, lin) for c, l, _ in cells(total))
    assert cells(e) == before
    with_quad = e + vs[6] * vs[7]
    assert not with_quad._is_compact
    assert quadratic(with_quad)[0] == quadratic(e)[0] + [(1.0, "g", "h")]
    assert e._is_compact == (make is compact) and cells(e) == before


def test_in_place_mvar_falls_back_to_the_plain_sum(vs):
    q = compact(vs)
    old = q
    q += mv(vs, "c")
    assert q is not old and cells(old) == [(0.0, [], [(1.0, "a", "b")])]
    assert cells(q) == [(0.0, [(1.0, "c")], [(1.0, "a", "b")])]
    q -= mv(vs, "c")
    assert cells(q) == [(0.0, [(1.0, "c"), (-1.0, "c")], [(1.0, "a", "b")])]
    p = q
    q -= mv(vs, "d")
    assert q is p


def test_unsupported_operands(vs):
    e = full(vs)
    for bad in ("abc", [1.0], None):
        with pytest.raises(TypeError):
            e + bad
        assert e.__add__(bad) is NotImplemented and e.__iadd__(bad) is NotImplemented


@pytest.mark.parametrize("op, sense", [
    (lambda e: e <= 0, "<"), (lambda e: e >= 0, ">"), (lambda e: e == 0, "="),
    (lambda e: 0 >= e, "<"), (lambda e: 0 <= e, ">"),
])
def test_comparisons_build_constraints(vs, op, sense):
    e = full(vs)
    e += 1.0
    before = cells(e)
    c = op(e)
    assert type(c) is pm.TempConstr and c._sense == sense and c._rhs == 0.0
    assert type(c._lhs) is pm.MQuadExpr and c._lhs is not e and c._lhs.shape == (3,)
    assert cells(c._lhs) == before and cells(e) == before


def test_disequality_and_hash_are_refused(vs):
    e = full(vs)
    for other in (e, 0, None):
        with pytest.raises(pm.PelmoraError) as info:
            e != other
        assert info.value.errno == 0 and info.value.message == "Inequality constraints not supported"
    with pytest.raises(TypeError):
        hash(e)
