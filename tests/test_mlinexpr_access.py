"""MLinExpr shape queries, item, text form, indexing and item assignment."""
import numpy as np
import pytest

import rivovivir as pm
from matrix_helpers import cell_terms, expr_terms, m, named_vars  # noqa: F401


@pytest.fixture
def vs(m):
    return named_vars(m, "abcdef")


def full_grid(vs):
    """A full 2 x 3 expression: cell (i, j) is its variable plus 3 i + j."""
    e = pm.MLinExpr._from_mvar(pm.MVar.fromlist([vs[:3], vs[3:]]))
    e += np.arange(6.0).reshape(2, 3)
    return e


def compact_row(vs, parts=1, b=(1.0, 2.0, 3.0)):
    """A compact expression of three cells with `parts` identity blocks."""
    e = pm.MLinExpr._from_compact_affine_expr(b=np.array(b))
    for _ in range(parts):
        e._add_matmul_part(np.eye(3), pm.MVar.fromlist(vs[:3]))
    return e


def test_dimension_queries(vs):
    e = pm.MLinExpr._from_var(vs[0])
    assert (e.ndim, e.shape, e.size) == (0, (), 1)
    c = compact_row(vs)
    assert (c.ndim, c.shape, c.size, c._leading_adim) == (1, (3,), 3, 3)
    with pytest.raises(AttributeError):
        full_grid(vs)._leading_adim
    assert pm.MLinExpr.shape.__doc__ == "The shape of the expression, as a tuple of ints"


def test_item_hands_out_a_copy(vs):
    e = pm.MLinExpr._from_var(vs[0])
    first, second = e.item(), e.item()
    assert first is not second and first is not e._learr.item()
    first += vs[1]
    assert expr_terms(e) == [(0.0, [(1.0, "a")])]
    c = compact_row(vs)[1:2]
    assert cell_terms(c.item()) == (2.0, [(1.0, "b")])
    z = pm.MLinExpr._from_compact_affine_expr(b=np.array([4.0]))
    assert cell_terms(z.item()) == (4.0, []) and z._is_compact
    for bad in (pm.MLinExpr.zeros(0), full_grid(vs), compact_row(vs)):
        with pytest.raises(ValueError):
            bad.item()


@pytest.mark.parametrize("make, head", [
    (lambda vs: compact_row(vs, parts=0), "<MLinExpr (3,) >"),
    (lambda vs: compact_row(vs, parts=1), "<MLinExpr (3,)  >"),
    (lambda vs: compact_row(vs, parts=2), "<MLinExpr (3,)   >"),
    (lambda vs: pm.MLinExpr._from_mvar(pm.MVar.fromlist(vs[:3]), force_full=True), "<MLinExpr (3,)>"),
    (lambda vs: pm.MLinExpr._from_var(vs[0]), "<MLinExpr ()>"),
])
def test_text_form_marks_the_layout(vs, make, head):
    e = make(vs)
    lines = repr(e).split("\n")
    assert lines[0] == head and str(e) == repr(e)
    if head == "<MLinExpr (3,)   >":
        assert repr(e).split("\n")[0] == "<MLinExpr (3,)  >"  # the parts were merged


def test_text_form_of_cells(vs):
    e = pm.MLinExpr._from_mvar(pm.MVar.fromlist(vs[:2]), force_full=True)
    e += np.array([0.0, 2.0])
    assert repr(e) == "<MLinExpr (2,)>\narray([ a,  2.0 + b])"
    assert repr(pm.MLinExpr.zeros(0)).split("\n")[1] == "array([])"
    assert repr(pm.MLinExpr._zeros_full(0)) == "<MLinExpr (0,)>\narray([])"
    assert repr(pm.MLinExpr._from_var(vs[0])) == "<MLinExpr ()>\narray( a)"


def test_a_cell_that_cannot_be_shown_gives_its_own_error(vs):
    cell = pm.LinExpr()
    cell.__setstate__(([1.0], 0.0, None, ["not a variable"]))  # a state no LinExpr method makes
    with pytest.raises(AttributeError) as own:
        str(cell)
    e = pm.MLinExpr._from_mvar(pm.MVar.fromlist(vs[:2]), force_full=True)
    e._learr[1] = cell
    with pytest.raises(AttributeError) as shown:
        repr(e)
    assert str(shown.value) == str(own.value) == "'str' object has no attribute '_safename'"


# --- indexing -----------------------------------------------------------------

def test_basic_indexing_shares_cells(vs):
    e = full_grid(vs)
    cell = e[0, 1]
    assert cell.shape == () and cell._learr.item() is e._learr[0, 1]
    row = e[0]
    assert row.shape == (3,) and row._learr.base is not None
    row[1] = vs[5]
    assert cell_terms(e._learr[0, 1]) == (0.0, [(1.0, "f")])
    whole = e[...]
    assert whole.shape == (2, 3) and whole._learr[1, 2] is e._learr[1, 2]


@pytest.mark.parametrize("index", [[0, 2], np.array([True, False, True])])
def test_advanced_indexing_copies(vs, index):
    e = pm.MLinExpr._from_mvar(pm.MVar.fromlist(vs[:3]), force_full=True)
    picked = e[index]
    assert picked.shape == (2,) and picked._learr[0] is not e._learr[0]
    picked[0] = 9.0
    assert expr_terms(e)[0] == (0.0, [(1.0, "a")])


def test_mixed_indexing_copies(vs):
    # numpy sets the base of a mixed index's result, which is a copy all the same.
    e = full_grid(vs)
    assert e._learr[1:, [0, 2]].base is not None
    picked = e[1:, [0, 2]]
    assert all(p is not q for p in picked._learr.flat for q in e._learr.flat)
    picked[...] = 9.0
    assert expr_terms(e)[3] == (3.0, [(1.0, "d")])


def test_indexing_zero_dimensional_and_compact(vs):
    e = pm.MLinExpr._from_var(vs[0])
    assert e[()]._learr.item() is e._learr.item() and e[...]._learr.item() is e._learr.item()
    c = compact_row(vs)
    assert c[1]._learr.item() is c._learr[1] and not c._is_compact
    c = compact_row(vs)
    with pytest.raises(IndexError):
        c[7]
    assert not c._is_compact and repr(c).startswith("<MLinExpr (3,)>")


# --- item assignment -----------------------------------------------------------

@pytest.mark.parametrize("index, value, expected", [
    (0, lambda vs: vs[5], [(0.0, [(1.0, "f")]), (1.0, [(1.0, "b")]), (2.0, [(1.0, "c")])]),
    (0, lambda vs: 5, [(5.0, []), (1.0, [(1.0, "b")]), (2.0, [(1.0, "c")])]),
    (slice(None), lambda vs: 0, [(0.0, [])] * 3),
    (slice(1, 3), lambda vs: np.array([1.0, 2.0]), [(0.0, [(1.0, "a")]), (1.0, []), (2.0, [])]),
    (slice(1, 3), lambda vs: [1.0, 2.0], [(0.0, [(1.0, "a")]), (1.0, []), (2.0, [])]),
    (slice(0, 2), lambda vs: pm.MVar.fromlist(vs[3:5]),
     [(0.0, [(1.0, "d")]), (0.0, [(1.0, "e")]), (2.0, [(1.0, "c")])]),
    ([0, 2], lambda vs: 2 * vs[4] + 1,
     [(1.0, [(2.0, "e")]), (1.0, [(1.0, "b")]), (1.0, [(2.0, "e")])]),
    (slice(1, None), lambda vs: pm.MLinExpr._from_mvar(pm.MVar.fromlist(vs[3:5])),
     [(0.0, [(1.0, "a")]), (0.0, [(1.0, "d")]), (0.0, [(1.0, "e")])]),
    ((Ellipsis,), lambda vs: 4.0, [(4.0, [])] * 3),
])
def test_assignment_rewrites_selected_cells(vs, index, value, expected):
    e = pm.MLinExpr._from_mvar(pm.MVar.fromlist(vs[:3]))
    e += np.arange(3.0)
    view = e[0:3]  # converts e; the view shares its cells
    e[index] = value(vs)
    assert not e._is_compact and expr_terms(e) == expected and expr_terms(view) == expected


def test_assigned_cells_own_their_terms(vs):
    e = full_grid(vs)
    le = 2 * vs[0]
    single = e[0, 0]
    e[0, 0] = le
    le += vs[1]
    assert expr_terms(single) == [(0.0, [(2.0, "a")])]
    f = compact_row(vs)
    e[1] = f
    assert f._is_compact and len(f._matmulparts) == 1
    assert expr_terms(e)[3:] == expr_terms(f)


def test_assignment_between_overlapping_selections(vs):
    e = pm.MLinExpr._from_mvar(pm.MVar.fromlist(vs[:4]), force_full=True)
    cells = list(e._learr)
    e[...] = e
    assert list(e._learr) == cells and expr_terms(e)[0] == (0.0, [(1.0, "a")])
    e[1:] = e[:-1]
    assert [t[1][0][1] for t in expr_terms(e)] == ["a", "a", "b", "c"]
    # A destination with a deferred tail holds exactly the source's terms.
    long = pm.LinExpr([1.0] * 200, [vs[0]] * 200) + vs[1]
    assert long._is_nested()
    e[0] = long
    e[0:1] = pm.MLinExpr._from_var(vs[5])
    assert expr_terms(e)[0] == (0.0, [(1.0, "f")])


def test_broadcast_assignment(vs):
    e = full_grid(vs)
    e[:, 0:3] = pm.MLinExpr._from_linexprs([vs[0], 1.0, vs[2]])
    assert [t for t in expr_terms(e)] == [(0.0, [(1.0, "a")]), (1.0, []), (0.0, [(1.0, "c")])] * 2


@pytest.mark.parametrize("index, value, error, text", [
    (0, "abc", ValueError, "Cannot assign <class 'str'> to MLinExpr"),
    (0, lambda vs: vs[0] * vs[1], ValueError, "Cannot assign <class 'rivovivir.QuadExpr'> to MLinExpr"),
    (slice(0, 0), lambda vs: vs[0] + 1, ValueError, None),
    (slice(0, 0), 1.0, ValueError, None),
    (slice(0, 0), lambda vs: pm.MLinExpr._zeros_full(0), ValueError, None),
    (slice(0, 2), np.array([1.0, 2.0, 3.0]), ValueError, None),
    (slice(0, 2), lambda vs: pm.MLinExpr._from_linexprs([1.0, 2.0, 3.0]), ValueError, None),
    (slice(0, 2), lambda vs: pm.MVar.fromlist(vs[:3]), ValueError, None),
    (slice(0, 2), np.array([1j, 2j]), TypeError, None),
    (7, 1.0, IndexError, None),
    (0, "2", ValueError, "Cannot assign <class 'str'> to MLinExpr"),
])
def test_failing_assignment_changes_nothing(vs, index, value, error, text):
    e = pm.MLinExpr._from_mvar(pm.MVar.fromlist(vs[:3]))
    before = expr_terms(e)
    with pytest.raises(error) as info:
        e[index] = value(vs) if callable(value) else value
    if text:
        assert str(info.value) == text
    assert not e._is_compact and expr_terms(e) == before
