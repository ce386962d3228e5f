"""MQuadExpr layouts: the constructor and its layout checks, the zero
expressions, the text form, single cells, the compact parts with their
merging and the conversion from the compact to the full layout."""
import numpy as np
import pytest
import scipy.sparse as sp

import rivovivir as pm

from matrix_helpers import m, named_vars, same_output_with_and_without_assertions  # noqa: F401
from mquad_helpers import cells, quadratic


@pytest.fixture
def vs(m):
    return named_vars(m, "abcdef")


def mv(vs, names):
    return pm.MVar.fromlist([v for v in vs if v.VarName in names])


def coo(rows):
    return sp.coo_matrix(np.array(rows, dtype=float))


@pytest.mark.parametrize("shape, allowed", [
    ((), True), ((0,), True), ((1,), True), ((0, 0), True), ((0, 1), True), ((1, 0), True),
    ((1, 1), True), ((2,), False), ((1, 2), False), ((3, 1), False), ((1, 1, 1), False),
])
def test_allows_compact(shape, allowed):
    assert pm.MQuadExpr._allows_compact(shape) is allowed


@pytest.mark.parametrize("make, error, text", [
    (lambda vs: pm.MQuadExpr(ndle=pm.MLinExpr.zeros(())),
     TypeError, "MQuadExpr() needs qearr or quadparts"),
    (lambda vs: pm.MQuadExpr(qearr=np.empty((), dtype=object), quadparts=[], ndle=pm.MLinExpr.zeros(())),
     TypeError, "MQuadExpr() takes qearr or quadparts, not both"),
    (lambda vs: pm.MQuadExpr(qearr=np.empty((), dtype=object)),
     TypeError, "MQuadExpr() needs the linear part ndle"),
    (lambda vs: pm.MQuadExpr(qearr=np.empty(3, dtype=object), ndle=pm.MLinExpr.zeros(2)),
     ValueError, "the cells of shape (3,) do not match the MQuadExpr's shape (2,)"),
    (lambda vs: pm.MQuadExpr(qearr=[pm.QuadExpr()], ndle=pm.MLinExpr.zeros(1)),
     TypeError, "the cells of a full MQuadExpr must be a numpy ndarray, not list"),
    (lambda vs: pm.MQuadExpr(quadparts=[], ndle=pm.MLinExpr.zeros((2,))),
     ValueError, "a compact MQuadExpr cannot have shape (2,)"),
    (lambda vs: pm.MQuadExpr(quadparts=[(mv(vs, "a"), coo([[1]]), mv(vs, "b"))],
                             ndle=pm.MLinExpr.zeros((0,))),
     ValueError, "an MQuadExpr without cells holds no quadratic part"),
    (lambda vs: pm.MQuadExpr(quadparts=[(mv(vs, "a"), sp.csr_matrix(np.ones((1, 1))), mv(vs, "b"))],
                             ndle=pm.MLinExpr.zeros(())),
     TypeError, "a quadratic part's matrix must be a scipy.sparse coo_matrix, not csr_matrix"),
    (lambda vs: pm.MQuadExpr(quadparts=[(mv(vs, "a"), sp.coo_matrix(np.ones((1, 1), np.float32)),
                                         mv(vs, "b"))], ndle=pm.MLinExpr.zeros(())),
     TypeError, "a quadratic part's matrix must hold float64 values"),
    (lambda vs: pm.MQuadExpr(quadparts=[(mv(vs, "ab"), coo([[1]]), mv(vs, "b"))],
                             ndle=pm.MLinExpr.zeros(())),
     ValueError, "a quadratic part's matrix of shape (1, 1) does not match its variables of shapes "
                 "(2,) and (1,)"),
    (lambda vs: pm.MQuadExpr(quadparts=[(vs[0], coo([[1]]), mv(vs, "b"))], ndle=pm.MLinExpr.zeros(())),
     TypeError, "a quadratic part's variables must be MVar objects, not Var"),
])
def test_constructor_refuses_broken_layouts(vs, make, error, text):
    with pytest.raises(error) as info:
        make(vs)
    assert str(info.value) == text


def test_constructor_keeps_what_it_is_given(vs):
    part = (mv(vs, "ab"), coo([[1, 0], [0, 2]]), mv(vs, "cd"))
    parts, ndle = [part], pm.MLinExpr.zeros((1, 1))
    e = pm.MQuadExpr(quadparts=parts, ndle=ndle)
    assert e._quadparts is parts and e._quadparts[0] is part and e._ndle is ndle
    assert e._qearr is None and e._is_compact and e.shape == (1, 1)
    arr = np.empty(0, dtype=object)
    f = pm.MQuadExpr(arr, None, pm.MLinExpr.zeros(0))
    assert f._qearr is arr and f._quadparts is None and not f._is_compact
    with pytest.raises(ValueError, match="not enough values to unpack"):
        pm.MQuadExpr(quadparts=[(1, 2)], ndle=pm.MLinExpr.zeros(()))
    with pytest.raises(TypeError, match="takes at most 4 positional arguments"):
        pm.MQuadExpr(None, None, None, None)


def test_layout_checks_hold_without_assertions():
    # The checks are no assertions: with -O the constructor and every read
    # of the layout refuse the same as without it.
    code = """
import numpy as np, rivovivir as pm
def attempt(f):
    try:
        f()
        print("ok")
    except (ValueError, TypeError) as e:
        print(type(e).__name__, e)
attempt(lambda: pm.MQuadExpr(quadparts=[], ndle=pm.MLinExpr.zeros(5)))
for parts in ([(1, 2)], [(1, np.ones((2, 2)), 3, 4)]):
    attempt(lambda: pm.MQuadExpr(quadparts=parts, ndle=pm.MLinExpr.zeros(())))
attempt(lambda: pm.MQuadExpr(qearr=np.empty(3, dtype=object), ndle=pm.MLinExpr.zeros(2)))
e = pm.MQuadExpr.zeros(1)
e._ndle = pm.MLinExpr.zeros(4)
for op in (lambda: e._is_compact, lambda: e.shape, lambda: e * 2):
    attempt(op)
bad = pm.MQuadExpr(qearr=np.array([pm.QuadExpr(), 5], dtype=object), ndle=pm.MLinExpr.zeros(2))
for op in (bad.sum, bad.getValue, bad.copy, bad._normalize):
    attempt(op)
"""
    assert same_output_with_and_without_assertions(code) == [
        "ValueError a compact MQuadExpr cannot have shape (5,)",
        "ValueError not enough values to unpack (expected 3, got 2)",
        "ValueError too many values to unpack (expected 3)",
        "ValueError the cells of shape (3,) do not match the MQuadExpr's shape (2,)",
    ] + ["ValueError a compact MQuadExpr cannot have shape (4,)"] * 3 + \
        ["TypeError Cannot convert int to rivovivir.QuadExpr"] * 4


@pytest.mark.parametrize("shape, compact, linear_compact", [
    (3, False, True), ((2, 3), False, False), ((), True, True), (1, True, True),
    ((1, 1), True, True), (0, True, True),
])
def test_zeros(shape, compact, linear_compact):
    z = pm.MQuadExpr.zeros(shape)
    assert z._is_compact is compact and z._ndle._is_compact is linear_compact
    assert z.shape == (shape,) if isinstance(shape, int) else z.shape == shape
    if compact:
        assert z._quadparts == []
    else:
        assert len({id(c) for c in z._qearr.flat}) == z.size
        assert all(type(c) is pm.QuadExpr and c.size() == 0 for c in z._qearr.flat)
    assert all(c == (0.0, [], []) for c in cells(z))


def test_zeros_full_and_shape_queries():
    z = pm.MQuadExpr._zeros_full(1)
    assert not z._is_compact and z.shape == (1,) and z._ndle._is_compact
    e = pm.MQuadExpr.zeros((1, 0))
    assert e._is_compact and e.size == 0 and e.ndim == 2
    with pytest.raises(ValueError):
        pm.MQuadExpr.zeros(-1)
    with pytest.raises(TypeError, match=r"^zeros\(\) takes exactly 2 positional arguments \(1 given\)$"):
        pm.MQuadExpr.zeros()
    with pytest.raises(TypeError, match=r"^item\(\) takes exactly 1 positional argument \(2 given\)$"):
        z.item(0)


def test_text_form_shows_layout_and_parts(vs):
    a, b = mv(vs, "a"), mv(vs, "b")
    assert repr(pm.MQuadExpr.zeros(2)).startswith("<MQuadExpr (2,)>\narray([")
    assert repr(pm.MQuadExpr.zeros(1)).startswith("<MQuadExpr (1,) >\n")
    e = a * b
    assert repr(e) == "<MQuadExpr (1,)  >\narray([ 0.0 + [ a * b ]])"
    e += a * a
    assert repr(e).startswith("<MQuadExpr (1,)   >\n")
    # Printing merged the two parts into one.
    assert repr(e) == "<MQuadExpr (1,)  >\narray([ 0.0 + [ a * b + a ^ 2 ]])"
    full = mv(vs, "ab") * mv(vs, "cd")
    assert repr(full) == "<MQuadExpr (2,)>\narray([ 0.0 + [ a * c ],  0.0 + [ b * d ]])"
    assert "dtype" not in repr(pm.MQuadExpr._zeros_full(()))


def test_item(vs):
    e = mv(vs, "ab") * mv(vs, "cd")
    e += np.array([1.0, 2.0])
    cell = e[1]
    first, second = cell.item(), cell.item()
    assert first is not second and first is not cell._qearr.item()
    assert cells(cell) == [(2.0, [], [(1.0, "b", "d")])]
    first.addConstant(5.0)
    assert cells(cell) == [(2.0, [], [(1.0, "b", "d")])]
    assert type((mv(vs, "a") * mv(vs, "b")).item()) is pm.QuadExpr
    with pytest.raises(ValueError):
        pm.MQuadExpr.zeros(4).item()


def test_merging_parts_lays_blocks_side_by_side(vs):
    e = pm.MQuadExpr.zeros(())
    e._add_quadpart(mv(vs, "ab"), np.array([[1, 2], [0, 3]]), mv(vs, "ab"))
    e._add_quadpart(mv(vs, "c"), np.array([[4.0, 0.0, 5.0]]), mv(vs, "def"))
    old = e._quadparts
    x, Q, y = e._extract_xQy()
    assert e._quadparts is not old and len(old) == 2 and len(e._quadparts) == 1
    assert isinstance(Q, sp.coo_matrix) and Q.dtype == np.float64 and Q.shape == (3, 5)
    assert [v.VarName for v in x.tolist()] == ["a", "b", "c"]
    assert [v.VarName for v in y.tolist()] == ["a", "b", "d", "e", "f"]
    assert Q.toarray().tolist() == [[1, 2, 0, 0, 0], [0, 3, 0, 0, 0], [0, 0, 4, 0, 5]]
    assert quadratic(e) == [[(1.0, "a", "a"), (2.0, "a", "b"), (3.0, "b", "b"),
                             (4.0, "c", "d"), (5.0, "c", "f")]]
    single = e._quadparts[0]
    e._concat_quadparts()
    assert e._quadparts[0] is single


def test_added_parts_are_owned_and_checked(vs):
    e = pm.MQuadExpr.zeros(1)
    Q = sp.coo_matrix(np.array([[2.0]]))
    e._add_quadpart(mv(vs, "a"), Q, mv(vs, "b"))
    Q.data[0] = 7.0
    assert quadratic(e) == [[(2.0, "a", "b")]]
    with pytest.raises(ValueError, match=r"^a quadratic part's matrix of shape \(2, 3\) does not match "
                                         r"its variables of shapes \(3,\) and \(3,\)$"):
        e._add_quadpart(mv(vs, "abc"), np.ones((2, 3)), mv(vs, "abc"))
    with pytest.raises(ValueError, match="^an MQuadExpr without cells holds no quadratic part$"):
        pm.MQuadExpr.zeros(0)._add_quadpart(mv(vs, "a"), np.ones((1, 1)), mv(vs, "b"))
    assert len(e._quadparts) == 1


def test_repeated_pairs_and_zero_entries_stay_terms(vs):
    a = mv(vs, "a")
    e = a * a
    e += a * a
    assert quadratic(e) == [[(1.0, "a", "a"), (1.0, "a", "a")]]
    f = pm.MQuadExpr.zeros(())
    assert f._extract_xQy() == (None, None, None)
    assert f._extract_quadexpr().size() == 0
    f._add_quadpart(mv(vs, "ab"), sp.coo_matrix(([0.0, 1.0], ([0, 0], [0, 1])), shape=(2, 2)),
                    mv(vs, "ab"))
    assert quadratic(f) == [[(0.0, "a", "a"), (1.0, "a", "b")]]


def test_conversion_to_full(vs):
    g = pm.MQuadExpr(quadparts=[(mv(vs, "a"), coo([[3]]), mv(vs, "c"))], ndle=pm.MLinExpr.zeros((1, 1)))
    full = g._to_full()
    assert g._is_compact and not full._is_compact and full.shape == (1, 1)
    assert full._ndle is not g._ndle and g._ndle._is_compact
    assert cells(full) == cells(g) == [(0.0, [], [(3.0, "a", "c")])]
    assert full._convert_to_full() is None and cells(full) == cells(g)
    s = mv(vs, "a")[0] * mv(vs, "b")[0]
    s._convert_to_full()
    assert s._quadparts is None and s._qearr.shape == () and type(s._qearr.item()) is pm.QuadExpr
    empty = pm.MQuadExpr.zeros(0)
    empty._convert_to_full()
    assert empty._qearr.shape == (0,) and empty._qearr.dtype == object


@pytest.mark.parametrize("left, right, shape, compact, expected", [
    ("abc", "def", (3,), False, [[(1.0, "a", "d")], [(1.0, "b", "e")], [(1.0, "c", "f")]]),
    ("abc", "d", (3,), False, [[(1.0, "a", "d")], [(1.0, "b", "d")], [(1.0, "c", "d")]]),
    ("a", "b", (1,), True, [[(1.0, "a", "b")]]),
    ("", "b", (0,), True, []),
])
def test_product_of_matrix_variables(vs, left, right, shape, compact, expected):
    e = mv(vs, left) * mv(vs, right)
    assert e.shape == shape and e._is_compact is compact and e._ndle._is_compact
    assert quadratic(e) == expected
    assert all(lin == [] and const == 0.0 for const, lin, _ in cells(e))
    if compact and expected:
        x, Q, y = e._quadparts[0]
        assert isinstance(Q, sp.coo_matrix) and Q.dtype == np.float64 and Q.toarray().tolist() == [[1.0]]
        assert x.shape == (1,) and y.shape == (1,)


def test_product_broadcasts_and_keeps_operand_order(vs):
    col = pm.MVar.fromlist([[vs[0]], [vs[1]]])
    e = col * mv(vs, "cde")
    assert e.shape == (2, 3) and not e._is_compact and not e._ndle._is_compact
    assert quadratic(e)[4] == [(1.0, "b", "d")]
    scalar = vs[0:1]
    zero_d = pm.MVar.fromlist(scalar)[0]
    assert (zero_d * zero_d)._is_compact and (zero_d * zero_d).shape == ()
    assert (pm.MVar.fromlist([[vs[0]]]) * zero_d).shape == (1, 1)
    deep = pm.MVar.fromlist([[[vs[0]]]]) * mv(vs, "b")
    assert deep.shape == (1, 1, 1) and not deep._is_compact
    forced = pm.MQuadExpr._from_mvar_times_mvar(mv(vs, "a"), mv(vs, "b"), force_full=True)
    assert not forced._is_compact and quadratic(forced) == [[(1.0, "a", "b")]]
    # The left operand of the written product gives the first variable.
    assert quadratic(mv(vs, "ab").__rmul__(mv(vs, "cd"))) == [[(1.0, "c", "a")], [(1.0, "d", "b")]]
    square = mv(vs, "ab") ** 2
    assert quadratic(square) == [[(1.0, "a", "a")], [(1.0, "b", "b")]]
    with pytest.raises(ValueError):
        mv(vs, "ab") * mv(vs, "cde")


def test_from_quad_expr(vs):
    a, b = vs[0], vs[1]
    qe = 2 * a * b + 3 * a + 1
    e = pm.MQuadExpr._from_quad_expr(qe)
    assert e.shape == () and not e._is_compact
    assert e._qearr.item().getLinExpr().size() == 0
    assert cells(e) == [(1.0, [(3.0, "a")], [(2.0, "a", "b")])]
    e._qearr.item().addTerms(1.0, b, b)
    e._ndle._learr.item().addConstant(1.0)
    assert qe.size() == 1 and qe.getLinExpr().getConstant() == 1.0
    assert cells(pm.MQuadExpr._from_quad_expr(pm.QuadExpr())) == [(0.0, [], [])]
    with pytest.raises(AttributeError):
        pm.MQuadExpr._from_quad_expr(3.0)
