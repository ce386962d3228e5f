"""LinExpr: construction, the tail chain, normalisation, queries, text forms
and pickling."""
import math
import pickle

import pytest

import rivovivir as pm
from expr_helpers import chained, named_var, plain_var, state, terms

x, y, z = named_var("x", 0), named_var("y", 1), named_var("z", 2)


def flat_terms(e):
    return [(c, v) for c, v in terms(e)]


# --- construction -----------------------------------------------------------

@pytest.mark.parametrize("args", [(), (None,), (0,), (-0.0,), (False,), ([],)])
def test_zero_forms(args):
    e = pm.LinExpr(*args)
    assert e.size() == 0 and e.getConstant() == 0.0 and not e._is_nested()


@pytest.mark.parametrize("args, constant, expected", [
    ((3.5,), 3.5, []),
    ((float("inf"),), math.inf, []),
    ((x,), 0.0, [(1.0, x)]),
    (([(1.0, x), (2, y)],), 0.0, [(1.0, x), (2.0, y)]),
    (((p for p in [(3, z)]),), 0.0, [(3.0, z)]),
    (([1, 2.5], [x, y]), 0.0, [(1.0, x), (2.5, y)]),
    (((1, 2), (x, x)), 0.0, [(1.0, x), (2.0, x)]),
    ((2, x), 0.0, [(2.0, x)]),
    (("4", x), 0.0, [(4.0, x)]),
])
def test_construction_forms(args, constant, expected):
    e = pm.LinExpr(*args)
    assert e.getConstant() == constant
    assert flat_terms(e) == expected
    assert all(type(c) is float for c, _ in terms(e))


def test_construction_by_keyword_and_two_argument_nan():
    assert flat_terms(pm.LinExpr(arg2=y, arg1=3)) == [(3.0, y)]
    # The (number, Var) form stores the coefficient unchecked.
    assert math.isnan(pm.LinExpr(float("nan"), x).getCoeff(0))


@pytest.mark.parametrize("args, message", [
    ((float("nan"),), "Constant is Nan"),
    (([float("nan")], [x]), "Coefficient is Nan or Inf"),
    (([1.0, float("inf")], [x, y]), "Coefficient is Nan or Inf"),
    (([(float("nan"), x)],), "Coefficient is Nan or Inf"),
    (([1.0, 2.0], [x]), "Linear expression arguments of different length"),
    (([1.0], [3]), "Second argument should be a list of Var"),
    (([(1.0, 2.0)],), "Second tuple member should be a Var"),
])
def test_construction_refusals(args, message):
    with pytest.raises(pm.PelmoraError) as info:
        pm.LinExpr(*args)
    assert info.value.errno == 10003 and str(info.value) == message


@pytest.mark.parametrize("args, error", [
    (("3",), IndexError),           # a text is iterable: its items are no pairs
    ((object(),), TypeError),       # no number for math.isnan
    (([1.0], 5), TypeError),        # no len()
    (([[1.0]], [x]), TypeError),    # float() of a list
    ((1, 2, 3), TypeError),
])
def test_construction_host_errors(args, error):
    with pytest.raises(error):
        pm.LinExpr(*args)


def test_constructor_copy_shares_the_tail():
    e = chained((1.0, [1.0], [x]), (2.0, [2.0], [y]))
    copies = [pm.LinExpr(e), e.copy()]
    for c in copies:
        assert type(c) is pm.LinExpr and state(c)[2] is state(e)[2]
    copies[0]._flatten()
    assert e._is_nested() and not copies[0]._is_nested()
    assert flat_terms(copies[0]) == [(2.0, y), (1.0, x)] and copies[0].getConstant() == 3.0
    assert flat_terms(e) == flat_terms(copies[0])


# --- the tail chain ---------------------------------------------------------

def test_flatten_joins_the_chain_oldest_first():
    a, b, c, d = (named_var(n, i) for i, n in enumerate("abcd"))
    head = chained((0.5, [4.0], [d]), (0.25, [3.0], [c]), (2.0, [1.0, 2.0], [a, b]))
    middle, deepest = state(head)[2], state(state(head)[2])[2]
    assert head._is_nested() and head._flatten() is None and not head._is_nested()
    assert flat_terms(head) == [(1.0, a), (2.0, b), (3.0, c), (4.0, d)]
    assert head.getConstant() == 2.75
    # The tail nodes are read, never changed.
    assert state(deepest) == ([1.0, 2.0], 2.0, None, [a, b])
    assert state(middle)[0] == [3.0] and state(middle)[2] is deepest


def test_flatten_of_a_flat_expression_changes_nothing():
    e = pm.LinExpr([1.0], [x])
    before = state(e)
    assert e._flatten() is None
    assert state(e)[0] is before[0] and state(e)[3] is before[3]


def test_deep_chain_is_released_and_flattened_without_recursion():
    n = 100000
    nodes = [pm.LinExpr.__new__(pm.LinExpr) for _ in range(n)]
    v = named_var("v", 0)
    for i in range(n - 1):  # linked head first, so each link check is short
        nodes[i].__setstate__(([1.0], 1.0, nodes[i + 1], [v]))
    nodes[-1].__setstate__(([1.0], 1.0, None, [v]))
    head = nodes[0]
    del nodes
    copy = pickle.loads(pickle.dumps(head))
    assert not copy._is_nested() and copy.size() == n and copy.getConstant() == n
    head._flatten()
    assert head.size() == n
    del head, copy  # releasing a long chain must not overflow the C stack


# --- normalisation ----------------------------------------------------------

@pytest.mark.parametrize("build, expected", [
    (lambda: pm.LinExpr([2, 3, -2], [x, y, x]), [(3.0, y)]),
    (lambda: pm.LinExpr([1, 1, 1], [x, y, x]), [(2.0, x), (1.0, y)]),
    (lambda: pm.LinExpr([0.0, 1.0], [x, y]), [(1.0, y)]),
])
def test_normalize_merges_and_drops(build, expected):
    e = build()
    e.addConstant(4)
    assert e._normalize() is None
    assert flat_terms(e) == expected and e.getConstant() == 4.0


def test_normalize_keeps_nan_and_reads_the_chain():
    e = chained((0.0, [1.0], [y]), (0.0, [float("nan"), 1.0], [x, x]))
    e._normalize()
    assert len(terms(e)) == 2 and math.isnan(e.getCoeff(0)) and e.getVar(1) is y


def test_normalize_tells_variables_apart_by_model_and_pending_state():
    other_model = object()
    p1, p2 = plain_var(-1), plain_var(-1)          # both await an update
    r1, r2 = plain_var(-2), plain_var(-2)          # both removed
    m1, m2 = plain_var(3), plain_var(3, other_model)
    twin1, twin2 = plain_var(5), plain_var(5)      # two handles, one variable
    e = pm.LinExpr([1, 1, 1, 1, 1, 1, 1, 1], [p1, p2, r1, r2, m1, m2, twin1, twin2])
    e._normalize()
    assert [v for _, v in terms(e)] == [p1, p2, r1, r2, m1, m2, twin1]
    assert e.getCoeff(6) == 2.0
    same = pm.LinExpr([1, 1], [p1, p1])
    same._normalize()
    assert terms(same) == [(2.0, p1)]


# --- queries ----------------------------------------------------------------

def test_queries_read_the_flat_list():
    e = chained((0.0, [3.0], [z]), (1.5, [1.0, 2.0], [x, y]))
    assert e.getCoeff(-1) == 3.0 and e.getVar(0) is x
    assert e.getCoeff(slice(0, 2)) == [1.0, 2.0]
    assert e.size() == 3 and e.getConstant() == 1.5
    assert pm.LinExpr([1, 1], [x, x]).size() == 2
    with pytest.raises(IndexError):
        e.getVar(5)
    with pytest.raises(TypeError):
        e.getCoeff("0")


def test_get_value():
    assert pm.LinExpr(4.0).getValue() == 4.0  # no model needed
    a, b = named_var("a", 0, x=2.0), named_var("b", 1, x=-1.0)
    e = pm.LinExpr([3.0, 0.5, 1.0], [a, b, a])
    e.addConstant(1)
    assert e.getValue() == 1.0 + 6.0 - 0.5 + 2.0
    with pytest.raises(AttributeError):
        pm.LinExpr([1.0], [x]).getValue()  # x has no solution value


def test_clear_replaces_the_lists():
    e = chained((1.0, [1.0], [x]), (2.0, [2.0], [y]))
    coeffs, _, _, vars = state(e)
    assert e.clear() is None
    assert coeffs == [1.0] and vars == [x]
    assert state(e) == ([], 0.0, None, [])


def test_not_hashable():
    with pytest.raises(TypeError):
        {pm.LinExpr(): 1}


# --- text forms -------------------------------------------------------------

@pytest.mark.parametrize("build, text", [
    (lambda: pm.LinExpr(), "0.0"),
    (lambda: pm.LinExpr(-0.0), "0.0"),
    (lambda: pm.LinExpr([1.0, 2.0, -1.0], [x, y, z]), "x + 2.0 y + -1.0 z"),
    (lambda: pm.LinExpr([1.0, 1.5], [x, y]) + 5, "5.0 + x + 1.5 y"),
    (lambda: pm.LinExpr(-2), "-2.0"),
    (lambda: pm.LinExpr([3.0, 3.0], [x, x]), "3.0 x + 3.0 x"),
    (lambda: pm.LinExpr(1e100), "1e+100"),
    (lambda: pm.LinExpr([1], [named_var("n", -1)]), "<pelmora.Var *Awaiting Model Update*>"),
    (lambda: pm.LinExpr([2], [named_var("n", -2)]), "2.0 <pelmora.Var *Removed*>"),
])
def test_readable_form(build, text):
    e = build()
    assert str(e) == text == e._asprettystring()
    assert repr(e) == "<pelmora.LinExpr: " + text + ">"


def test_readable_form_of_nan_constant_and_chain():
    nan = pm.LinExpr.__new__(pm.LinExpr)
    nan.__setstate__(([], float("nan"), None, []))
    assert str(nan) == "nan"
    nan.__setstate__(([1.0], float("nan"), None, [x]))
    assert str(nan) == "nan + x"
    e = chained((0.0, [2.0], [y]), (0.0, [1.0], [x]))
    assert str(e) == "x + 2.0 y" and not e._is_nested()


def test_debug_dump(capsys):
    pm.LinExpr([1.0, 1.0, 1.0], [x, y, z]).__iadd__(1)._dbgprint()
    head = chained((0.0, [1.0], [x]), (2.5, [1.0] * 200, [y] * 200))
    head._dbgprint()
    assert head._is_nested()
    assert capsys.readouterr().out == (
        "<DBGLinExpr len=3 const=1.000000>\n"
        "<DBGLinExpr len=1 const=0.000000\n  |  <DBGLinExpr 200 const=2.500000> >\n")


def test_subclass_overrides_take_part():
    class Traced(pm.LinExpr):
        def _asprettystring(self):
            return "traced"

        def add(self, arg1, mult=1.0):
            self.calls = getattr(self, "calls", 0) + 1
            pm.LinExpr.add(self, arg1, mult)

    t = Traced(x)  # the Var form goes through add
    assert t.calls == 1 and flat_terms(t) == [(1.0, x)]
    assert str(t) == "traced" and repr(t) == "<pelmora.LinExpr: traced>"
    assert type(t.copy()) is pm.LinExpr
    t += 2  # the in-place form calls add by name too
    assert t.calls == 2 and t.getConstant() == 2.0


# --- pickling ---------------------------------------------------------------

def test_pickle_constant_and_chain():
    e = pickle.loads(pickle.dumps(pm.LinExpr(2.5)))
    assert e.getConstant() == 2.5 and e.size() == 0
    tail = pm.LinExpr([1.0], [x])
    first = pm.LinExpr.__new__(pm.LinExpr)
    first.__setstate__(([2.0], 1.0, tail, [y]))
    second = pm.LinExpr(first)
    a, b = pickle.loads(pickle.dumps([first, second]))
    assert a._is_nested() and state(a)[2] is state(b)[2]  # the shared tail stays shared
    assert flat_terms(a) == [(1.0, a.getVar(0)), (2.0, a.getVar(1))]
    assert a.getVar(0).name == "x" and a.getVar(1)._colno == 1 and a.getConstant() == 1.0


def test_pickle_of_a_subclass_keeps_its_dictionary():
    s = PickledSub([1.0], [named_var("w", 4)])
    s.tag = "kept"
    copy = pickle.loads(pickle.dumps(s))
    assert type(copy) is PickledSub and copy.tag == "kept" and copy.getVar(0)._colno == 4


class PickledSub(pm.LinExpr):
    pass
