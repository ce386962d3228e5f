"""QuadExpr: construction, the tail chain, normalisation, queries, editing
and products, the text form, operators and pickling."""
import math
import pickle

import pytest

import rivovivir as pm
from expr_helpers import named_var, plain_var, qterms, state, terms

x, y, z = named_var("x", 0), named_var("y", 1), named_var("z", 2)


def quad(triples, linear=None):
    q = pm.QuadExpr(linear)
    for c, v1, v2 in triples:
        q.addTerms(c, v1, v2)
    return q


def long_quad(n):
    q = pm.QuadExpr()
    for i in range(n):
        q += plain_var(i) * plain_var(i + 1)
    return q


# --- construction and chain -------------------------------------------------

@pytest.mark.parametrize("arg, constant, linear", [
    (None, 0.0, []),
    (2.5, 2.5, []),
    (x, 0.0, [(1.0, x)]),
    (pm.LinExpr([2.0], [y]), 0.0, [(2.0, y)]),
])
def test_construction(arg, constant, linear):
    q = pm.QuadExpr(arg) if arg is not None else pm.QuadExpr()
    assert q.size() == 0 and q.getLinExpr().getConstant() == constant
    assert terms(q.getLinExpr()) == linear
    assert pm.QuadExpr(expr=arg).getLinExpr().getConstant() == constant


def test_new_object_fields_and_value():
    assert pm.QuadExpr.__new__(pm.QuadExpr).__reduce__()[1][2] == (None,) * 5
    assert pm.QuadExpr().getValue() == 0.0
    with pytest.raises(pm.PelmoraError, match="Constant is Nan"):
        pm.QuadExpr(float("nan"))


def test_copy_shares_the_tail_and_flattening_keeps_both():
    q = long_quad(250)  # built by +=: flat
    chained = q + x * y
    tail = state(chained)[2]
    assert tail is not None
    copy = pm.QuadExpr(chained)
    assert state(copy)[2] is tail and type(chained.copy()) is pm.QuadExpr
    assert copy.size() == chained.size() == 251
    assert qterms(copy) == qterms(chained)


def test_sum_by_plus_lists_terms_in_order():
    v = [plain_var(i) for i in range(300)]
    q = pm.QuadExpr()
    for i in range(299):
        q = q + v[i] * v[i + 1]
    assert state(q)[2] is not None
    assert q.size() == 299
    assert [(a, b) for _, a, b in qterms(q)] == [(v[i], v[i + 1]) for i in range(299)]


def test_get_linexpr_is_the_internal_part():
    q = quad([(1.0, x, y)], x)
    le = q.getLinExpr()
    le.addConstant(3)
    assert q.getLinExpr() is le and q.getLinExpr().getConstant() == 3.0
    q.clear()
    assert le.size() == 0 and le.getConstant() == 0.0 and q.size() == 0


def test_queries_and_value():
    a, b = named_var("a", 0, x=2.0), named_var("b", 1, x=3.0)
    q = quad([(1.0, a, b), (-2.0, a, a)], pm.LinExpr([1.0], [b]) + 1)
    assert q.getCoeff(-1) == -2.0 and q.getVar1(0) is a and q.getVar2(0) is b
    assert q.getCoeff(slice(0, 1)) == [1.0]
    with pytest.raises(IndexError):
        q.getCoeff(q.size())
    assert q.getValue() == 1 + 3.0 + 6.0 - 8.0


# --- normalisation ----------------------------------------------------------

def test_normalize():
    q = quad([(1.0, x, y), (2.0, y, x), (2.0, z, z), (-2.0, z, z)],
             pm.LinExpr([1.0, 1.0], [y, y]))
    q.add(pm.LinExpr(float("nan"), z) * x)  # (z, x): swapped to the lower position first
    q._normalize()
    t = qterms(q)
    assert t[0] == (3.0, x, y) and len(t) == 2
    assert math.isnan(t[1][0]) and t[1][1:] == (x, z)
    assert terms(q.getLinExpr()) == [(2.0, y)]


def test_normalize_keeps_pending_variables_apart():
    p1, p2 = plain_var(-1), plain_var(-1)
    q = quad([(1.0, p1, p2), (1.0, p2, p1), (1.0, p1, p1), (1.0, p2, p2)])
    q._normalize()
    assert [(c, a, b) for c, a, b in qterms(q)] == [(2.0, p1, p2), (1.0, p1, p1), (1.0, p2, p2)]


# --- editing and products ---------------------------------------------------

def test_add():
    q = quad([(1.0, x, x)])
    q.add(None)
    q.add(None, 5.0)
    assert qterms(q) == [(1.0, x, x)] and q.getLinExpr().getConstant() == 0.0
    other = quad([(3.0, x, y)], 1.0)
    q.add(other, 2.0)
    assert qterms(q) == [(1.0, x, x), (6.0, x, y)] and q.getLinExpr().getConstant() == 2.0
    q.add(z, 3)
    q.add(pm.LinExpr([1.0], [y]))
    assert terms(q.getLinExpr()) == [(3.0, z), (1.0, y)]
    chained = long_quad(200) + x * y
    tail = state(chained)[2]
    q.add(chained)
    assert q.size() == 203 and state(chained)[2] is tail
    with pytest.raises(pm.PelmoraError, match="^Invalid argument to QuadExpr addition$"):
        q.add("text")


@pytest.mark.parametrize("args, message", [
    (([1.0, 2.0], [x, y], [y]), "Array lengths don't match"),
    (([1.0], [x], [3]), "Third argument should be a list of Var"),
    (([1.0], [3], [x]), "Second argument should be a list of Var"),
    (([float("inf")], [x], [y]), "Coefficient is Nan or Inf"),
    ((float("inf"), x, y), "Coefficient is Nan or Inf"),
    ((1.0, [x]), "Unrecognized arguments"),
])
def test_add_terms_refusals(args, message):
    q = quad([(1.0, x, y)])
    with pytest.raises(pm.PelmoraError) as info:
        q.addTerms(*args)
    assert info.value.errno == 10003 and str(info.value) == message
    assert qterms(q) == [(1.0, x, y)] and q.getLinExpr().size() == 0


def test_add_terms_forms():
    q = pm.QuadExpr()
    q.addTerms(2.0, x, y)
    q.addTerms([], [], [])
    q.addTerms((1, 2), (x, y), (z, z))
    q.addTerms([4.0], [z])
    q.addTerms(coeffs=5, vars=y)
    q.addConstant(1.5)
    assert qterms(q) == [(2.0, x, y), (1.0, x, z), (2.0, y, z)]
    assert terms(q.getLinExpr()) == [(4.0, z), (5.0, y)] and q.getLinExpr().getConstant() == 1.5


@pytest.mark.parametrize("item, quadratic, linear", [
    (0, [(2.0, y, z)], [(1.0, x), (1.0, y)]),
    (-1, [(1.0, x, y)], [(1.0, x), (1.0, y)]),
    (x, [(2.0, y, z)], [(1.0, y)]),
    (1.5, [(1.0, x, y), (2.0, y, z)], [(1.0, x), (1.0, y)]),
])
def test_remove(item, quadratic, linear):
    q = quad([(1.0, x, y), (2.0, y, z)], pm.LinExpr([1.0, 1.0], [x, y]))
    q.remove(item)
    assert qterms(q) == quadratic and terms(q.getLinExpr()) == linear


def test_mul_by_variables_and_expressions():
    q = pm.QuadExpr(pm.LinExpr([2.0], [x]) + 3)
    q._mul(y)
    assert qterms(q) == [(2.0, x, y)] and terms(q.getLinExpr()) == [(3.0, y)]
    assert q.getLinExpr().getConstant() == 0.0
    r = pm.QuadExpr(pm.LinExpr([2.0], [x]))
    r._mul(y)
    assert qterms(r) == [(2.0, x, y)] and r.getLinExpr().size() == 0
    p = pm.QuadExpr(pm.LinExpr([1.0], [x]) + 1)
    p._mul(pm.LinExpr([1.0], [y]) + 2)
    assert qterms(p) == [(1.0, x, y)] and terms(p.getLinExpr()) == [(2.0, x), (1.0, y)]
    assert p.getLinExpr().getConstant() == 2.0


def test_mul_by_numbers_and_refusals():
    q = quad([(1.0, x, y)], pm.LinExpr([1.0], [x]) + 1)
    q._mul(0)
    assert qterms(q) == [(0.0, x, y)] and terms(q.getLinExpr()) == [(0.0, x)]
    q._normalize()
    assert q.size() == 0 and q.getLinExpr().size() == 0
    q = quad([(1.0, x, y)], 1)
    for factor, message in [(float("nan"), "Constant is Nan"),
                            (float("inf"), "Multiplier is Nan or Inf"),
                            (y, "Invalid argument to QuadExpr multiplication"),
                            (pm.QuadExpr(), "Invalid argument to QuadExpr multiplication")]:
        with pytest.raises(pm.PelmoraError, match="^" + message + "$"):
            q._mul(factor)
        assert qterms(q) == [(1.0, x, y)] and q.getLinExpr().getConstant() == 1.0


# --- text form --------------------------------------------------------------

@pytest.mark.parametrize("build, text", [
    (lambda: pm.QuadExpr(pm.LinExpr([2.0], [x]) + 1), "1.0 + 2.0 x"),
    (lambda: quad([(1.0, x, x), (-2.0, x, y)], 3), "3.0 + [ x ^ 2 + -2.0 x * y ]"),
    (lambda: quad([(0.5, y, x)]), "0.0 + [ 0.5 y * x ]"),
    (lambda: quad([(1, named_var("n", -1), x)]),
     "0.0 + [ <pelmora.Var *Awaiting Model Update*> * x ]"),
])
def test_text_form(build, text):
    q = build()
    assert str(q) == text == q._asprettystring()
    assert repr(q) == "<pelmora.QuadExpr: " + text + ">"


def test_text_of_a_chain_flattens_it():
    q = pm.QuadExpr(x)
    for _ in range(200):
        q = q + x * y
    assert state(q)[2] is not None
    assert str(q).count("x * y") == 200 and state(q)[2] is None


# --- operators --------------------------------------------------------------

def test_sum_wraps_when_either_head_list_is_full():
    q = long_quad(150)
    q.getLinExpr().addTerms([1.0] * 199, [x] * 199)
    wrapped = q + y
    assert state(wrapped)[2] is not None and state(wrapped)[1] == []
    r = long_quad(199)
    r.addTerms([1.0] * 10, [x] * 10)
    assert state(r + x * y)[2] is not None
    assert state(long_quad(198) + x * y)[2] is None


def test_mixed_arithmetic():
    e = pm.LinExpr([1.0], [z]) + 1
    q = quad([(1.0, x, y)], 2)
    s = e + q
    assert type(s) is pm.QuadExpr and qterms(s) == [(1.0, x, y)]
    assert terms(s.getLinExpr()) == [(1.0, z)] and s.getLinExpr().getConstant() == 3.0
    d = 2 - q
    assert qterms(d) == [(-1.0, x, y)] and d.getLinExpr().getConstant() == 0.0
    assert qterms(q - x) == [(1.0, x, y)] and terms((q - x).getLinExpr()) == [(-1.0, x)]
    assert qterms(-q) == [(-1.0, x, y)] and qterms(q / 4) == [(0.25, x, y)]
    assert qterms(q) == [(1.0, x, y)]  # operands unchanged


def test_in_place_forms():
    q = quad([(1.0, x, y)])
    alias = q
    q *= 2
    q += z
    q -= 1
    assert q is alias and qterms(q) == [(2.0, x, y)] and terms(q.getLinExpr()) == [(1.0, z)]
    r = pm.QuadExpr(pm.LinExpr([1.0], [x]))
    same = r
    r *= y
    assert r is same and qterms(r) == [(1.0, x, y)]
    with pytest.raises(pm.PelmoraError, match="Invalid argument to QuadExpr multiplication"):
        r *= y
    assert qterms(r) == [(1.0, x, y)]


@pytest.mark.parametrize("expr, error, message", [
    (lambda q: q / 0, pm.PelmoraError, "Divisor must be a constant"),
    (lambda q: q / x, pm.PelmoraError, "Divisor must be a constant"),
    (lambda q: 2 / q, pm.PelmoraError, "Divisor must be a constant"),
    (lambda q: q ** 2, TypeError, None),
    (lambda q: x * q, pm.PelmoraError, "Invalid argument to QuadExpr multiplication"),
    (lambda q: q * q, pm.PelmoraError, "Invalid argument to QuadExpr multiplication"),
    (lambda q: q + None, TypeError, None),
    (lambda q: q != 1, pm.PelmoraError, "Inequality constraints not supported"),
    (lambda q: q < 1, NotImplementedError, ""),
])
def test_operator_refusals(expr, error, message):
    with pytest.raises(error) as info:
        expr(quad([(1.0, x, y)]))
    if message is not None:
        assert str(info.value) == message


def test_comparisons():
    q = quad([(1.0, x, y)])
    assert (q == None) is False  # noqa: E711
    tc = 1 >= q
    assert tc._lhs is q and tc._sense == "<" and tc._rhs == 1
    assert (q == 3)._sense == "=" and (q >= x)._rhs is x
    assert q.__rsub__(2).getLinExpr().getConstant() == 2.0
    assert qterms(q.__rmul__(2)) == [(2.0, x, y)] and q.__radd__(None) is NotImplemented


# --- pickling ---------------------------------------------------------------

def test_pickle_round_trip_of_a_chain():
    q = quad([(1.0, x, y)], x)
    for _ in range(250):
        q = q + x * y
    tail = state(q)[2]
    assert tail is not None
    copy = pickle.loads(pickle.dumps(q))
    assert state(copy)[2] is not None and copy.size() == 251
    assert [(c, a.name, b.name) for c, a, b in qterms(copy)] == [(1.0, "x", "y")] * 251
    reduce = q.__reduce__()
    func, (cls, checksum, _) = reduce[0], reduce[1]
    assert func is pm._unpickle_QuadExpr
    with pytest.raises(pickle.PickleError, match="__linexpr, _coeffs, _continue, _vars1, _vars2"):
        func(cls, checksum ^ 1, reduce[2])


def test_deep_chain_is_released_and_pickled_flat():
    n = 50000
    nodes = [pm.QuadExpr.__new__(pm.QuadExpr) for _ in range(n)]
    for i in range(n):  # linked head first, so each link check is short
        tail = nodes[i + 1] if i + 1 < n else None
        nodes[i].__setstate__((pm.LinExpr(1.0), [2.0], tail, [x], [y]))
    head = nodes[0]
    del nodes
    copy = pickle.loads(pickle.dumps(head))
    assert state(copy)[2] is None and copy.size() == n
    assert copy.getLinExpr().getConstant() == n and qterms(copy)[-1][0] == 2.0
    del head, copy  # releasing a long chain must not overflow the C stack
