"""MLinExpr sums and differences (how compact sums join their blocks, when
they fall back to the full layout), unary operators and comparisons."""
import numpy as np
import pytest
import scipy.sparse as sp

import rivovivir as pm
from matrix_helpers import cell_terms, expr_terms, m, named_vars  # noqa: F401
from mquad_helpers import cells


@pytest.fixture
def vs(m):
    return named_vars(m, "abcdef")


def vector(vs, names, b=0.0, shape=None):
    """The compact identity expression of the named variables plus b."""
    chosen = [vs["abcdef".index(n)] for n in names]
    x = pm.MVar.fromlist(chosen)
    e = pm.MLinExpr._from_mvar(x.reshape(shape) if shape else x)
    e += b
    return e


def block(e):
    (A, x), = e._matmulparts
    return A.toarray().tolist(), [v.VarName for v in x.tolist()]


def test_compact_sums_join_blocks(vs):
    s = vector(vs, "abc", b=np.array([1.0, 2.0, 3.0])) + vector(vs, "def", b=1.0)
    assert s._is_compact and s._const.tolist() == [2.0, 3.0, 4.0]
    assert block(s) == (np.hstack([np.eye(3), np.eye(3)]).tolist(), list("abcdef"))
    s = vector(vs, "abc") + (pm.MLinExpr._from_compact_affine_expr(
        A=np.array([2.0, 5.0]), x_right=pm.MVar.fromlist(vs[4:])) + 1.0)
    assert s.shape == (3,) and block(s)[0] == [[1, 0, 0, 2, 5], [0, 1, 0, 2, 5], [0, 0, 1, 2, 5]]
    constant = pm.MLinExpr.zeros(3) + pm.MLinExpr.zeros(())
    assert constant._is_compact and constant._matmulparts == []
    row = vector(vs, "abc", shape=(1, 3)) + vector(vs, "def")
    assert row.shape == (1, 3) and block(row)[0][0] == [1, 0, 0, 1, 0, 0]
    empty = pm.MLinExpr.zeros(0) + vector(vs, "a", shape=())
    assert empty._is_compact and empty.shape == (0,) and empty._matmulparts == []


def test_sums_that_cannot_stay_compact(vs):
    left, right = vector(vs, "abc", shape=(3, 1)), vector(vs, "def", shape=(1, 3))
    s = left + right
    assert not s._is_compact and s.shape == (3, 3) and left._is_compact and right._is_compact
    assert cell_terms(s._learr[2, 0]) == (0.0, [(1.0, "c"), (1.0, "d")])
    full = vector(vs, "de")
    full._convert_to_full()
    s = vector(vs, "ab") + full
    assert not s._is_compact and expr_terms(s)[1] == (0.0, [(1.0, "b"), (1.0, "e")])
    assert full._learr[0] is not s._learr[0]
    wide = pm.MLinExpr._zeros_full((2, 2))
    assert (vector(vs, "ab") + wide).shape == (2, 2)
    assert (vector(vs, "abc") + np.ones((3, 3))).shape == (3, 3)


def test_shapes_that_do_not_broadcast_change_nothing(vs):
    two = vector(vs, "ab")
    two += vector(vs, "cd")
    assert len(two._matmulparts) == 2
    with pytest.raises(ValueError):
        two + vector(vs, "abc")
    assert len(two._matmulparts) == 2
    two + two
    assert len(two._matmulparts) == 1


def test_full_sums(vs):
    a, b = pm.MLinExpr._from_var(vs[0]), pm.MLinExpr._from_var(vs[1])
    s = a + b
    assert type(s) is pm.MLinExpr and s.shape == () and expr_terms(s) == [(0.0, [(1.0, "a"), (1.0, "b")])]
    full = vector(vs, "abc")
    full._convert_to_full()
    s = full + np.arange(6.0).reshape(2, 3)
    assert s.shape == (2, 3) and expr_terms(s)[4] == (4.0, [(1.0, "b")])
    assert expr_terms(full - full)[0] == (0.0, [(1.0, "a"), (-1.0, "a")])


@pytest.mark.parametrize("operand", [2, 2.0, np.float64(2), np.array(2.0)])
@pytest.mark.parametrize("layout", ["compact", "full"])
def test_numbers_meet_every_cell(vs, operand, layout):
    e = vector(vs, "abc")
    if layout == "full":
        e._convert_to_full()
    before = expr_terms(e)
    for s in (e + operand, operand + e):
        assert s._is_compact == (layout == "compact") and s.shape == (3,)
        assert [c for c, _ in expr_terms(s)] == [2.0] * 3
    assert expr_terms(e) == before and (e + True).getConstant().tolist() == [1.0] * 3


@pytest.mark.parametrize("build", [
    lambda e: e + "2", lambda e: e - "2", lambda e: "2" + e, lambda e: e + "x",
    lambda e: e + None, lambda e: e + [1, 2, 3], lambda e: e - [1, 2, 3],
])
def test_operands_of_no_kind_are_refused(vs, build):
    with pytest.raises(TypeError):
        build(vector(vs, "abc"))


def test_arrays_of_variables(vs):
    handles = np.array(vs[3:], dtype=object)
    with pytest.raises(TypeError):
        vector(vs, "abc") + handles
    full = vector(vs, "abc")
    full._convert_to_full()
    assert expr_terms(full + handles)[2] == (0.0, [(1.0, "c"), (1.0, "f")])
    with pytest.raises(TypeError):
        full + np.array([vs[0] * vs[1]] * 3, dtype=object)


def test_sparse_operands_are_dense(vs):
    M = np.array([[1.0, 0.0, 2.0]])
    for e in (vector(vs, "abc"), pm.MLinExpr._from_mvar(pm.MVar.fromlist(vs[:3]), force_full=True)):
        assert expr_terms(e + sp.csr_matrix(M)) == expr_terms(e + M)


@pytest.mark.parametrize("layout", ["compact", "full"])
def test_quadratic_operands(vs, layout):
    """A QuadExpr is added to every cell; an MQuadExpr is left to its own
    reflected addition. Either way the result is a quadratic expression
    holding each cell's linear terms and the quadratic ones."""
    def make(b=0.0):
        e = vector(vs, "abc", b)
        if layout == "full":
            e._convert_to_full()
        return e
    q = vs[0] * vs[1] + 2.0
    s = make(1.0) + q
    assert isinstance(s, pm.MQuadExpr) and s.shape == (3,)
    assert cells(s) == [(3.0, [(1.0, n)], [(1.0, "a", "b")]) for n in "abc"]
    e = make()
    before = e
    e -= q
    assert isinstance(e, pm.MQuadExpr) and expr_terms(before)[0] == (0.0, [(1.0, "a")])
    assert cells(e) == [(-2.0, [(1.0, n)], [(-1.0, "a", "b")]) for n in "abc"]
    other = pm.MVar.fromlist(vs[3:]) * pm.MVar.fromlist(vs[3:])
    assert make().__add__(other) is NotImplemented
    for total in (make() + other, other + make()):
        assert isinstance(total, pm.MQuadExpr)
        assert sorted(cells(total)) == sorted((0.0, [(1.0, n)], [(1.0, m, m)])
                                              for n, m in zip("abc", "def"))


def test_layout_switch_off_converts_first(vs, monkeypatch):
    e = vector(vs, "ab")
    monkeypatch.setattr(pm.MLinExpr, "_keep_compact", 0)
    assert e.__add__([1, 2]) is NotImplemented and not e._is_compact
    e = vector(vs, "ab")
    assert e.__mul__("x") is NotImplemented and not e._is_compact


# --- unary operators and comparisons ----------------------------------------------

def test_unary_operators(vs):
    e = vector(vs, "abc", b=np.array([1.0, 2.0, 3.0]))
    e += vector(vs, "def")
    plus, minus = +e, -e
    assert plus is not e and plus._is_compact and len(e._matmulparts) == 1
    plus += 1.0
    assert e.getConstant().tolist() == [1.0, 2.0, 3.0]
    assert minus._is_compact and minus.getConstant().tolist() == [-1.0, -2.0, -3.0]
    assert block(minus)[0][0] == [-1.0, 0, 0, -1.0, 0, 0]
    full = pm.MLinExpr._from_var(vs[0])
    assert expr_terms(-full) == [(0.0, [(-1.0, "a")])] and expr_terms(full) == [(0.0, [(1.0, "a")])]


@pytest.mark.parametrize("build, sense, rhs", [
    (lambda e, f: e <= 5, "<", 5.0),
    (lambda e, f: e >= f, ">", "f"),
    (lambda e, f: e == f, "=", "f"),
    (lambda e, f: 5 <= e, ">", 5.0),
    (lambda e, f: 5 == e, "=", 5.0),
    (lambda e, f: np.full(3, 5.0) <= e, ">", 5.0),
])
def test_comparisons_make_constraints(vs, build, sense, rhs):
    e, f = vector(vs, "abc"), vector(vs, "def", b=1.0)
    tc = build(e, f)
    assert type(tc) is pm.TempConstr and tc._sense == sense and tc._rhs == 0.0
    difference = e - (f if rhs == "f" else rhs)
    assert expr_terms(tc._lhs) == expr_terms(difference)


def test_comparisons_refused(vs):
    e = vector(vs, "abc")
    for rhs in (0, e, None):
        with pytest.raises(pm.PelmoraError) as info:
            e != rhs
        assert (info.value.errno, str(info.value)) == (0, "Inequality constraints not supported")
    with pytest.raises(pm.PelmoraError):
        bool(e == e)
    with pytest.raises(pm.PelmoraError):
        0 <= e <= 1
    with pytest.raises(TypeError):
        hash(e)
    with pytest.raises(ValueError):
        e <= np.ones(2)
