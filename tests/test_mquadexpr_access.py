"""MQuadExpr indexing and item assignment: views share cells with their
source, advanced indexing copies, assignment rewrites the selected cells
in place and leaves the expression unchanged when it fails."""
import numpy as np
import pytest

import rivovivir as pm

from matrix_helpers import m, named_vars  # noqa: F401
from mquad_helpers import cells, quadratic


@pytest.fixture
def vs(m):
    return named_vars(m, "abcdefgh")


def mv(vs, names):
    return pm.MVar.fromlist([v for v in vs if v.VarName in names])


@pytest.fixture
def e(vs):
    """[a*e + 1, b*f + 2, c*g + 3], full."""
    expr = mv(vs, "abc") * mv(vs, "efg")
    expr += np.array([1.0, 2.0, 3.0])
    return expr


def test_single_cell_and_views_share_cells(e):
    one = e[1]
    assert one.shape == () and one._qearr.item() is e._qearr[1]
    one[...] = 7.0
    assert cells(e)[1] == (7.0, [], [])
    view = e[0:2]
    assert view._qearr.base is not None and view._qearr[0] is e._qearr[0]
    e[0] = 5.0
    assert cells(view)[0] == (5.0, [], [])
    everything = e[...]
    assert all(p is q for p, q in zip(everything._qearr.flat, e._qearr.flat))


def test_reading_a_compact_expression_makes_it_full(vs):
    q = mv(vs, "a") * mv(vs, "b")
    before = cells(q)
    assert cells(q[0]) == before
    assert not q._is_compact and cells(q) == before


@pytest.mark.parametrize("index", [
    [0, 1], np.array([True, True, False]), (np.array([0, 1]),),
])
def test_advanced_indexing_copies(e, index):
    picked = e[index]
    picked[...] = 0.0
    assert cells(e)[0] == (1.0, [], [(1.0, "a", "e")])
    assert cells(picked) == [(0.0, [], [])] * 2


def test_mixed_indexing_copies(vs):
    # numpy gives a mixed index a result whose base is set; its cells must
    # still be the expression's own only for a view.
    grid = pm.MVar.fromlist([vs[:3], vs[3:6]]) * pm.MVar.fromlist(vs[6:7])
    assert grid._qearr[1:, [0, 2]].base is not None
    picked = grid[1:, [0, 2]]
    assert all(p is not q for p in picked._qearr.flat for q in grid._qearr.flat)
    picked[...] = 1.0
    assert quadratic(grid)[3] == [(1.0, "d", "g")]


def test_assigning_linear_values(e, vs):
    e[0:2] = 5.0
    assert cells(e)[:2] == [(5.0, [], [])] * 2
    e[0:2] = [1.0, 2.0]
    assert cells(e)[:2] == [(1.0, [], []), (2.0, [], [])]
    e[2] = vs[7]
    assert cells(e)[2] == (0.0, [(1.0, "h")], [])
    e[1:] = 2 * vs[0] + 1
    assert cells(e)[1:] == [(1.0, [(2.0, "a")], [])] * 2
    e[:] = mv(vs, "abc")
    assert [c[1] for c in cells(e)] == [[(1.0, "a")], [(1.0, "b")], [(1.0, "c")]]


def test_assigning_quadratic_values(e, vs):
    qe = 2 * vs[0] * vs[1] + vs[2] + 4
    e[1] = qe
    assert cells(e)[1] == (4.0, [(1.0, "c")], [(2.0, "a", "b")])
    qe.addTerms(1.0, vs[3], vs[3])
    assert cells(e)[1] == (4.0, [(1.0, "c")], [(2.0, "a", "b")])
    f = mv(vs, "ab") * mv(vs, "cd")
    f_cells = list(f._qearr.flat)
    e[0:2] = f
    assert quadratic(e)[:2] == [[(1.0, "a", "c")], [(1.0, "b", "d")]]
    f._qearr[0].addTerms(1.0, vs[0], vs[0])
    assert quadratic(e)[0] == [(1.0, "a", "c")]
    assert list(f._qearr.flat) == f_cells
    g = mv(vs, "h") * mv(vs, "h")
    g += 1.0
    e[2] = g[0]
    assert cells(e)[2] == (1.0, [], [(1.0, "h", "h")])
    compact = pm.MVar.fromlist(vs[:1])[0] * pm.MVar.fromlist(vs[1:2])[0]
    e[0] = compact
    assert compact._is_compact and quadratic(e)[0] == [(1.0, "a", "b")]


def test_assigning_cells_to_themselves_and_overlaps(e):
    before = cells(e)
    e[:] = e
    e[0:2] = e[0:2]
    assert cells(e) == before
    e[0:2] = e[1:3]
    assert cells(e) == [before[1], before[2], before[2]]


def test_broadcast_and_failed_assignments(e, vs):
    e[0:3] = mv(vs, "a") * mv(vs, "h")
    assert quadratic(e) == [[(1.0, "a", "h")]] * 3
    before = cells(e)
    two = mv(vs, "ab") * mv(vs, "cd")
    with pytest.raises(ValueError):
        e[0:3] = two
    with pytest.raises(ValueError):
        e[0:3] = np.ones(2)
    with pytest.raises(ValueError):
        e[0:3] = mv(vs, "ab")
    assert cells(e) == before


def test_target_with_deferred_terms_takes_exactly_the_source(vs):
    chained = pm.QuadExpr()
    for i in range(300):
        chained = chained + vs[i % 3] * vs[3]
    cell = np.empty((), dtype=object)
    cell[()] = chained
    target = pm.MQuadExpr(qearr=cell, ndle=pm.MLinExpr.zeros(()))
    assert len(quadratic(target)[0]) == 300
    target[...] = (mv(vs, "e") * mv(vs, "e"))[0]
    assert quadratic(target) == [[(1.0, "e", "e")]] and target._qearr.item() is chained


def test_values_that_cannot_be_assigned(e, vs):
    with pytest.raises(ValueError, match=r"^Cannot assign <class 'str'> to MQuadExpr$") as info:
        e[0] = "abc"
    assert isinstance(info.value.__context__, ValueError)
    with pytest.raises(ValueError, match="Cannot assign <class 'list'> to MQuadExpr"):
        e[0:2] = [vs[0], vs[1]]
    with pytest.raises(IndexError):
        e[5]
    assert cells(e)[0] == (1.0, [], [(1.0, "a", "e")])


def test_empty_selections_are_refused(e):
    with pytest.raises(ValueError):
        e[0:0] = 1.0
    with pytest.raises(ValueError):
        e[0:0] = e[0:0]
