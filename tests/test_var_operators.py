"""Var operators: each wraps the variable in a one-term LinExpr and hands the
work to the LinExpr operators; comparisons build TempConstr objects."""
import math

import pytest

import rivovivir as pm
from expr_helpers import plain_var, qterms, terms

x, y = plain_var(0, cmodel=None), plain_var(1, cmodel=None)


def linear(e):
    assert type(e) is pm.LinExpr
    return terms(e), e.getConstant()


@pytest.mark.parametrize("expr, expected", [
    (lambda: x + x, ([(1.0, x), (1.0, x)], 0.0)),
    (lambda: x - x, ([(1.0, x), (-1.0, x)], 0.0)),
    (lambda: x + 2, ([(1.0, x)], 2.0)),
    (lambda: 2 + x, ([(1.0, x)], 2.0)),
    (lambda: x - 2, ([(1.0, x)], -2.0)),
    (lambda: 2 - x, ([(-1.0, x)], 2.0)),
    (lambda: x + float("inf"), ([(1.0, x)], math.inf)),
    (lambda: x + (pm.LinExpr([2.0], [y]) + 1), ([(1.0, x), (2.0, y)], 1.0)),
    (lambda: x - (pm.LinExpr([2.0], [y]) + 1), ([(1.0, x), (-2.0, y)], -1.0)),
    (lambda: sum([x, y]), ([(1.0, x), (1.0, y)], 0.0)),
    (lambda: 3 * x, ([(3.0, x)], 0.0)),
    (lambda: x * 3.0, ([(3.0, x)], 0.0)),
    (lambda: x * True, ([(1.0, x)], 0.0)),
    (lambda: x * "2.5", ([(2.5, x)], 0.0)),
    (lambda: x * pm.LinExpr(4.0), ([(4.0, x)], 0.0)),
    (lambda: x / 4, ([(0.25, x)], 0.0)),
    (lambda: x / float("inf"), ([(0.0, x)], 0.0)),
    (lambda: x.__div__(2), ([(0.5, x)], 0.0)),
    (lambda: -x, ([(-1.0, x)], 0.0)),
])
def test_linear_results(expr, expected):
    assert linear(expr()) == expected


def test_nan_multiplier_is_an_unchecked_coefficient():
    for e in (x * float("nan"), float("nan") * x):
        assert type(e) is pm.LinExpr and math.isnan(e.getCoeff(0))


@pytest.mark.parametrize("expr, expected", [
    (lambda: x * y, [(1.0, x, y)]),
    (lambda: x ** 2, [(1.0, x, x)]),
    (lambda: x ** 2.0, [(1.0, x, x)]),
    (lambda: x * (pm.LinExpr([2.0], [y]) + 1), [(2.0, x, y)]),
])
def test_quadratic_results(expr, expected):
    q = expr()
    assert type(q) is pm.QuadExpr and qterms(q) == expected


def test_in_place_forms_rebind_the_name():
    v = x
    v += 1
    assert type(v) is pm.LinExpr and linear(v) == ([(1.0, x)], 1.0)
    assert x.__dict__ == {"_cmodel": x._cmodel, "_colno": 0}
    w = x
    w -= y
    assert linear(w) == ([(1.0, x), (-1.0, y)], 0.0)
    w = x
    w *= 2
    assert linear(w) == ([(2.0, x)], 0.0)
    w = x
    w *= y
    assert qterms(w) == [(1.0, x, y)]
    w = x
    w /= 4
    assert linear(w) == ([(0.25, x)], 0.0)
    w = x
    w += x * y  # declined by LinExpr: the QuadExpr addition takes over
    assert type(w) is pm.QuadExpr and terms(w.getLinExpr()) == [(1.0, x)]


@pytest.mark.parametrize("expr, error, message", [
    (lambda: x + float("nan"), pm.PelmoraError, "Constant is Nan"),
    (lambda: x - float("nan"), pm.PelmoraError, "Constant is Nan"),
    (lambda: x / 0, pm.PelmoraError, "Divisor must be a constant"),
    (lambda: x / 0.0, pm.PelmoraError, "Divisor must be a constant"),
    (lambda: x / "2", pm.PelmoraError, "Divisor must be a constant"),
    (lambda: x / y, pm.PelmoraError, "Divisor must be a constant"),
    (lambda: x / None, pm.PelmoraError, "Divisor must be a constant"),
    (lambda: x / float("nan"), pm.PelmoraError, "Multiplier is Nan or Inf"),
    (lambda: x.__imul__(float("inf")), pm.PelmoraError, "Multiplier is Nan or Inf"),
    (lambda: x + "2", TypeError, None),
    (lambda: x + None, TypeError, None),
    (lambda: x ** 3, TypeError, None),
    (lambda: x ** 2.5, TypeError, None),
    (lambda: 2 ** x, TypeError, None),
    (lambda: 2 / x, TypeError, None),
    (lambda: x < 1, TypeError, None),
    (lambda: +x, TypeError, None),
    (lambda: abs(x), TypeError, None),
])
def test_refusals(expr, error, message):
    with pytest.raises(error) as info:
        expr()
    if error is pm.PelmoraError:
        assert info.value.errno == 10003
        if message is not None:
            assert str(info.value) == message


@pytest.mark.parametrize("compare, sense, rhs", [
    (lambda: x <= y, "<", y),
    (lambda: x >= 3, ">", 3),
    (lambda: 1 <= x, ">", 1),
    (lambda: x == 2, "=", 2),
    (lambda: 2 == x, "=", 2),
], ids=["le-var", "ge", "reflected-le", "eq", "reflected-eq"])
def test_comparisons(compare, sense, rhs):
    tc = compare()
    assert type(tc) is pm.TempConstr and tc._sense == sense
    assert terms(tc._lhs) == [(1.0, x)] and (tc._rhs is rhs or tc._rhs == rhs)


def test_comparisons_with_none_and_inequality():
    assert (x == None) is False and (x != None) is True  # noqa: E711
    with pytest.raises(pm.PelmoraError) as info:
        x != 1
    assert info.value.errno == 0 and str(info.value) == "Inequality constraints not supported"
    g = pm.max_(x, y)
    assert (y == g)._rhs is g


def test_operator_members():
    assert pm.Var.__div__ is not pm.Var.__truediv__
    assert pm.Var.__mul__.__qualname__ == "Var.__mul__"
    assert linear(pm.Var.__add__(x, expr=1)) == ([(1.0, x)], 1.0)
