"""LinExpr operators: sums with their deferred tails, products, division,
powers, the in-place forms and the comparisons."""
import numpy as np
import pytest

import rivovivir as pm
from expr_helpers import named_var, plain_var, qterms, state, terms

x, y, z = named_var("x", 0), named_var("y", 1), named_var("z", 2)


def own_terms(e):
    """Length of the head's own coefficient list."""
    return len(state(e)[0])


def long_expr(n):
    e = pm.LinExpr()
    for i in range(n):
        e += plain_var(i)
    return e


# --- deferred concatenation -------------------------------------------------

@pytest.mark.parametrize("head, wrapped", [(198, False), (199, True)])
def test_sum_wraps_a_head_of_200_terms(head, wrapped):
    e = long_expr(head)
    s = e + x
    assert s._is_nested() is wrapped and s.size() == head + 1
    if wrapped:
        s2 = long_expr(head) + x
        coeffs, constant, tail, _ = state(s2)
        assert coeffs == [] and constant == 0.0 and own_terms(tail) == 200


def test_in_place_forms_never_wrap_but_any_sum_does():
    e = long_expr(500)
    e.addTerms([1.0] * 10, [x] * 10)
    assert not e._is_nested() and own_terms(e) == 510
    s = e + 0
    assert s._is_nested() and own_terms(s) == 0 and s.size() == 510
    assert e.size() == 510 and not e._is_nested()


def test_sum_built_on_the_left_keeps_old_values():
    v = [plain_var(i) for i in range(1000)]
    e = pm.LinExpr()
    history = []
    for i, var in enumerate(v):
        e = e + var if i % 2 else e - var
        if i in (10, 450):
            history.append(e)
    assert state(e)[2] is not None  # a chain has grown
    assert [c for c, _ in terms(e)] == [(-1.0 if i % 2 == 0 else 1.0) for i in range(1000)]
    assert [var for _, var in terms(e)] == v
    assert history[0].size() == 11 and history[1].size() == 451


def test_sum_on_the_right_folds_the_expression_into_a_new_head():
    e = pm.LinExpr([1.0, 2.0], [x, y])
    left, right = 2 + e, e + 2
    assert terms(left) == terms(right) and left.getConstant() == right.getConstant() == 2.0
    f = x + e  # the Var operator: no tail however long
    assert terms(f) == [(1.0, x), (1.0, x), (2.0, y)]


def test_difference_keeps_every_term():
    e = pm.LinExpr([1.0, 2.0], [x, y]) + 3
    d = e - e
    assert terms(d) == [(1.0, x), (2.0, y), (-1.0, x), (-2.0, y)] and d.getConstant() == 0.0
    assert terms(e) == [(1.0, x), (2.0, y)]  # operands unchanged
    assert terms(2 - e) == [(-1.0, x), (-2.0, y)] and (2 - e).getConstant() == -1.0
    assert terms(e - x) == [(1.0, x), (2.0, y), (-1.0, x)]


@pytest.mark.parametrize("sign", [1.0, -1.0])
def test_number_on_the_left_of_a_sum(sign):
    e = long_expr(250) + 0.5
    s = 3 + e if sign > 0 else 3 - e
    assert s._is_nested() and own_terms(s) == 0 and s.getConstant() == 3.0 + sign * 0.5
    assert [c for c, _ in terms(s)] == [sign] * 250
    with pytest.raises(pm.PelmoraError, match="Constant is Nan"):
        float("nan") + e if sign > 0 else float("nan") - e


# --- products, division, powers ---------------------------------------------

def test_products():
    e = pm.LinExpr([1.0, 2.0], [x, y]) + 1
    two = pm.LinExpr(2)
    for p in (e * two, two * e, e * 2, 2 * e, e * "2"):
        assert type(p) is pm.LinExpr and terms(p) == [(2.0, x), (4.0, y)]
        assert p.getConstant() == 2.0
    q = e * pm.LinExpr([3.0], [z])
    assert type(q) is pm.QuadExpr
    assert qterms(q) == [(3.0, x, z), (6.0, y, z)] and terms(q.getLinExpr()) == [(3.0, z)]
    assert qterms(e * z) == [(1.0, x, z), (2.0, y, z)]


@pytest.mark.parametrize("number", [np.array(2.0), "2"])
def test_a_constant_times_a_number_stays_a_constant(number):
    # A 0-d array and a text are numbers here, as on the right of an
    # expression with terms.
    for p in (pm.LinExpr(5.0) * number, pm.LinExpr(5.0).__rmul__(number)):
        assert type(p) is pm.LinExpr and p.size() == 0 and p.getConstant() == 10.0
    assert terms(pm.LinExpr([1.0], [x]) * number) == [(2.0, x)]


def test_negation_and_power_of_a_constant():
    c = pm.LinExpr(3)
    assert type(-c) is pm.LinExpr and (-c).getConstant() == -3.0 and (-c).size() == 0
    sq = c ** 2
    assert type(sq) is pm.LinExpr and sq.getConstant() == 9.0
    assert terms(-pm.LinExpr([2.0], [x])) == [(-2.0, x)]
    assert qterms(pm.LinExpr([2.0], [x]) ** 2.0) == [(4.0, x, x)]


@pytest.mark.parametrize("divisor, coeff", [(4, 0.25), ("4", 0.25), (np.float64(0.5), 2.0),
                                            (float("inf"), 0.0)])
def test_division(divisor, coeff):
    e = pm.LinExpr([1.0], [x]) / divisor
    assert terms(e) == [(coeff, x)]


@pytest.mark.parametrize("expr, error, message", [
    (lambda e: e / 0, ZeroDivisionError, "float division"),
    (lambda e: e / x, pm.PelmoraError, "Divisor must be a constant"),
    (lambda e: e / pm.QuadExpr(), pm.PelmoraError, "Divisor must be a constant"),
    (lambda e: 2 / e, pm.PelmoraError, "Divisor must be a constant"),
    (lambda e: e / float("nan"), pm.PelmoraError, "Multiplier is Nan or Inf"),
    (lambda e: 2 ** e, pm.PelmoraError, "Constraint has no bool value"),
    (lambda e: e ** 3, TypeError, None),
    (lambda e: pow(e, 2, 5), TypeError, None),
    (lambda e: e + None, TypeError, None),
    (lambda e: e * object(), TypeError, None),
    (lambda e: e - [1, 2], TypeError, None),
])
def test_operator_refusals(expr, error, message):
    with pytest.raises(error) as info:
        expr(pm.LinExpr([1.0], [x]))
    if message is not None:
        assert str(info.value).startswith(message)


# --- in-place forms ---------------------------------------------------------

def test_in_place_forms_keep_the_object():
    e = pm.LinExpr([1.0], [x])
    alias = e
    e += y
    e -= z
    e += 2
    e -= pm.LinExpr([1.0], [x])
    e *= 2
    assert e is alias
    assert terms(e) == [(2.0, x), (2.0, y), (-2.0, z), (-2.0, x)] and e.getConstant() == 4.0


def test_in_place_products_and_fallbacks():
    e = pm.LinExpr([1.0], [x])
    e *= pm.LinExpr(3)  # a constant expression scales a copy
    assert type(e) is pm.LinExpr and terms(e) == [(3.0, x)]
    f = pm.LinExpr([1.0], [x])
    g = f
    f *= y
    assert type(f) is pm.QuadExpr and qterms(f) == [(1.0, x, y)] and terms(g) == [(1.0, x)]
    with pytest.raises(pm.PelmoraError, match="Multiplier is Nan or Inf"):
        g *= float("nan")
    h = pm.LinExpr([1.0], [x])
    h += x * y  # both LinExpr forms decline; the QuadExpr addition runs
    assert type(h) is pm.QuadExpr and qterms(h) == [(1.0, x, y)] and terms(h.getLinExpr()) == [(1.0, x)]


def test_explicit_reflected_methods():
    e = pm.LinExpr([1.0], [x])
    assert terms(e.__radd__(y)) == [(1.0, x), (1.0, y)]
    assert terms(e.__rmul__(3)) == [(3.0, x)]
    r = e.__rsub__(2)
    assert terms(r) == [(-1.0, x)] and r.getConstant() == 2.0
    assert e.__rsub__(None) is NotImplemented
    assert pm.LinExpr.__radd__ is vars(pm.LinExpr)["__radd__"]


# --- comparisons ------------------------------------------------------------

@pytest.mark.parametrize("compare, sense, rhs", [
    (lambda e: e <= 5, "<", 5),
    (lambda e: e >= y, ">", y),
    (lambda e: e == 2.5, "=", 2.5),
    (lambda e: 1 <= e, ">", 1),
    (lambda e: 1 >= e, "<", 1),
    (lambda e: e == [1, 2], "=", [1, 2]),
])
def test_comparisons_build_temp_constr(compare, sense, rhs):
    e = pm.LinExpr([1.0], [x])
    tc = compare(e)
    assert type(tc) is pm.TempConstr and tc._lhs is e and tc._sense == sense
    assert tc._rhs is rhs if isinstance(rhs, pm.Var) else tc._rhs == rhs


def test_comparison_with_an_array_and_with_none():
    e = pm.LinExpr([1.0], [x])
    a = np.array([1.0, 2.0])
    tc = e <= a
    assert type(tc) is pm.TempConstr and tc._rhs is a
    assert (e == None) is False  # noqa: E711
    q = pm.QuadExpr(x)
    assert (e <= q)._rhs is q


@pytest.mark.parametrize("compare, error, message", [
    (lambda e: e != 0, pm.PelmoraError, "Inequality constraints not supported"),
    (lambda e: e < 1, NotImplementedError, ""),
    (lambda e: e > 1, NotImplementedError, ""),
])
def test_comparison_refusals(compare, error, message):
    with pytest.raises(error) as info:
        compare(pm.LinExpr([1.0], [x]))
    assert str(info.value) == message
    if error is pm.PelmoraError:
        assert info.value.errno == 0
