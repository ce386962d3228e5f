"""Expressions made from one another keep their own terms: a sum, a copy or
a scaled expression never changes what its operands hold, and changing an
operand in place afterwards never changes the result."""
import gc
import math
import pickle
import weakref

import pytest

import rivovivir as pm
from expr_helpers import plain_var, terms

x, y, z, w, v = (plain_var(i) for i in range(5))


def pairs(e):
    return [(c, var._colno) for c, var in terms(e)]


def test_sums_sharing_a_first_operand():
    a = x + y
    b = a + z          # extends a
    c = a + w          # a again, after b
    d = b + v
    a += v             # a itself, after both
    b -= x
    assert pairs(a) == [(1.0, 0), (1.0, 1), (1.0, 4)]
    assert pairs(b) == [(1.0, 0), (1.0, 1), (1.0, 2), (-1.0, 0)]
    assert pairs(c) == [(1.0, 0), (1.0, 1), (1.0, 3)]
    assert pairs(d) == [(1.0, 0), (1.0, 1), (1.0, 2), (1.0, 4)]


@pytest.mark.parametrize("change, expected", [
    (lambda e: e.__iadd__(e), [(2.0, 0), (-1.0, 1), (2.0, 0), (-1.0, 1)]),
    (lambda e: e.__isub__(e), [(2.0, 0), (-1.0, 1), (-2.0, 0), (1.0, 1)]),
    (lambda e: e.__imul__(3), [(6.0, 0), (-3.0, 1)]),
    (lambda e: e.add(e, 0.5), [(2.0, 0), (-1.0, 1), (1.0, 0), (-0.5, 1)]),
    (lambda e: e.addTerms([4.0], [z]), [(2.0, 0), (-1.0, 1), (4.0, 2)]),
    (lambda e: e.remove(0), [(-1.0, 1)]),
    (lambda e: e._normalize(), [(2.0, 0), (-1.0, 1)]),
    (lambda e: e.clear(), []),
])
def test_changes_in_place_leave_copies_and_derived_expressions(change, expected):
    e = 2 * x - y
    copy, plus, scaled = e.copy(), e + w, e * 1.0
    change(e)
    assert pairs(e) == expected
    assert pairs(copy) == pairs(scaled) == [(2.0, 0), (-1.0, 1)]
    assert pairs(plus) == [(2.0, 0), (-1.0, 1), (1.0, 3)]


def test_expressions_read_as_lists_take_part_like_the_others():
    a = x + 2 * y
    assert a.getCoeff(1) == 2.0  # the terms are now read as lists
    b = pm.LinExpr([3.0, 4], [z, w])
    assert pairs(a + b) == pairs(b + a)[2:] + pairs(b + a)[:2] == [(1.0, 0), (2.0, 1), (3.0, 2), (4.0, 3)]
    a += b
    a -= 0.5 * b
    assert pairs(a) == [(1.0, 0), (2.0, 1), (3.0, 2), (4.0, 3), (-1.5, 2), (-2.0, 3)]
    assert pairs(b) == [(3.0, 2), (4.0, 3)]


def test_long_sums_keep_every_term_in_order():
    vs = [plain_var(i) for i in range(1000)]
    s = sum(vs)
    partial = sum(vs[:300])
    assert s._is_nested()
    assert [var._colno for _, var in terms(s)] == list(range(1000))
    assert [var._colno for _, var in terms(partial)] == list(range(300))
    assert pairs(pickle.loads(pickle.dumps(sum(vs[:250]))))[-1] == (1.0, 249)


def test_constants_and_their_signs():
    assert math.copysign(1.0, (-x).getConstant()) == -1.0  # 0.0 * -1
    assert math.copysign(1.0, (x / 2).getConstant()) == 1.0
    e = (x + y - 1.5) * 2 + 3
    assert e.getConstant() == 0.0 and pairs(e) == [(2.0, 0), (2.0, 1)]


def test_coefficients_of_the_constructor_are_converted_and_checked():
    assert pairs(pm.LinExpr([1, 2.5, True], (x, y, z))) == [(1.0, 0), (2.5, 1), (1.0, 2)]
    assert all(type(c) is float for c, _ in terms(pm.LinExpr([1, 2], [x, y])))
    with pytest.raises(pm.PelmoraError, match="Coefficient is Nan or Inf"):
        pm.LinExpr([1.0, math.inf], [x, y])
    with pytest.raises(pm.PelmoraError, match="Second argument should be a list of Var"):
        pm.LinExpr([1.0, 2.0], [x, 3])


def test_cycles_through_a_variable_are_collected():
    class Held:
        pass

    var = plain_var(7)
    var._held = [var + x, (var - y) * 2]
    marker = Held()
    var._marker = marker
    probe = weakref.ref(marker)
    del var, marker
    gc.collect()
    assert probe() is None
