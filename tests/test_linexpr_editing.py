"""LinExpr term editing: add, addConstant, addTerms, _mul and remove."""
import math

import pytest

import rivovivir as pm
from expr_helpers import chained, named_var, state, terms

x, y, z = named_var("x", 0), named_var("y", 1), named_var("z", 2)


def invalid(message):
    """pytest.raises for the module's own argument errors."""
    return pytest.raises(pm.PelmoraError, match="^" + message.replace("(", r"\(")
                         .replace(")", r"\)") + "$")


def base():
    return pm.LinExpr([1.0, 2.0], [x, y]) + 1


def test_add_forms():
    e = base()
    e.add(z, 2)
    assert terms(e)[-1] == (2.0, z) and type(e.getCoeff(2)) is float
    e.add(5, 2)
    assert e.getConstant() == 11.0
    f = pm.LinExpr([1.0], [z]) + 1.5
    e.add(f, mult=-2)
    assert terms(e)[-1] == (-2.0, z) and e.getConstant() == 8.0
    e.add(arg1=1)
    assert e.getConstant() == 9.0
    assert e.add(x) is None


def test_add_doubles_itself():
    e = base()
    e.add(e)
    assert terms(e) == [(1.0, x), (2.0, y), (1.0, x), (2.0, y)] and e.getConstant() == 2.0
    chain = chained((1.0, [3.0], [z]), (0.5, [1.0], [x]))
    chain.add(chain)
    assert chain.getConstant() == 3.0
    assert terms(chain) == [(1.0, x), (3.0, z), (1.0, x), (3.0, z)]


def test_add_reads_a_chained_argument_without_changing_it():
    f = chained((1.0, [2.0], [y]), (0.5, [1.0], [x]))
    before = state(f)
    e = pm.LinExpr()
    e.add(f, 3)
    assert terms(e) == [(3.0, x), (6.0, y)] and e.getConstant() == 4.5
    assert f._is_nested() and state(f)[2] is before[2]


def test_add_with_nan_multiplier_of_an_expression_is_unchecked():
    e = pm.LinExpr()
    e.add(base(), float("nan"))
    assert math.isnan(e.getConstant()) and all(math.isnan(c) for c, _ in terms(e))


@pytest.mark.parametrize("call, error, message", [
    (lambda e: e.add(x, float("inf")), pm.PelmoraError, "Coefficient is Nan or Inf"),
    (lambda e: e.add(x, float("nan")), pm.PelmoraError, "Coefficient is Nan or Inf"),
    (lambda e: e.add(None), pm.PelmoraError,
     "Unsupported type (<class 'NoneType'>) for LinExpr addition argument"),
    (lambda e: e.add("x"), pm.PelmoraError,
     "Unsupported type (<class 'str'>) for LinExpr addition argument"),
    (lambda e: e.add(5, float("nan")), pm.PelmoraError, "Constant is Nan"),
    (lambda e: e.addConstant(float("nan")), pm.PelmoraError, "Constant is Nan"),
    (lambda e: e.add("2"), TypeError, None),            # 1.0 * "2"
    (lambda e: e.addConstant("abc"), ValueError, None),
])
def test_add_refusals_leave_the_expression(call, error, message):
    e = base()
    before = (terms(e), e.getConstant())
    with pytest.raises(error) as info:
        call(e)
    if message is not None:
        assert info.value.errno == 10003 and str(info.value) == message
    assert (terms(e), e.getConstant()) == before


def test_add_failing_midway_changes_nothing():
    class Picky:
        """A multiplier that fails on the second coefficient."""
        count = 0

        def __mul__(self, other):
            Picky.count += 1
            if Picky.count == 3:
                raise ArithmeticError("third product")
            return 2.0 * other

    e = base()
    with pytest.raises(ArithmeticError):
        e.add(pm.LinExpr([1.0, 1.0], [x, y]) + 1, Picky())
    assert terms(e) == [(1.0, x), (2.0, y)] and e.getConstant() == 1.0


def test_add_constant():
    e = pm.LinExpr()
    e.addConstant("2")
    assert e.getConstant() == 2.0
    e.addConstant(float("inf"))
    assert e.getConstant() == math.inf


@pytest.mark.parametrize("coeffs, vars, expected", [
    (2.0, x, [(2.0, x)]),
    ("3", y, [(3.0, y)]),
    ([], [], []),
    ([1, 2.5], (x, y), [(1.0, x), (2.5, y)]),
    ((c for c in [1.0, 2.0]), [x, y], [(1.0, x), (2.0, y)]),
])
def test_add_terms(coeffs, vars, expected):
    e = pm.LinExpr()
    assert e.addTerms(coeffs, vars) is None
    assert terms(e) == expected
    e.addTerms(newvars=z, newcoeffs=4)
    assert terms(e)[-1] == (4.0, z)


@pytest.mark.parametrize("coeffs, vars, error, message", [
    (float("nan"), x, pm.PelmoraError, "Coefficient is Nan or Inf"),
    (2.0, [x], pm.PelmoraError, "Unrecognized arguments"),
    ([1.0], 5, pm.PelmoraError, "Unrecognized arguments"),
    ([1.0, 2.0], [x], pm.PelmoraError, "Array lengths don't match"),
    ([1.0], [3], pm.PelmoraError, "Second argument should be a list of Var"),
    (["a"], [x], pm.PelmoraError, "First argument should be a list of floats"),
    ([1.0, float("nan")], [x, y], pm.PelmoraError, "Coefficient is Nan or Inf"),
    ([2.0], x, TypeError, None),  # float([2.0])
])
def test_add_terms_refusals(coeffs, vars, error, message):
    e = base()
    with pytest.raises(error) as info:
        e.addTerms(coeffs, vars)
    if message is not None:
        assert info.value.errno == 10003 and str(info.value) == message
    assert terms(e) == [(1.0, x), (2.0, y)]


def test_mul():
    chain = chained((1.0, [3.0], [z]), (0.5, [1.0], [x]))
    assert chain._mul(1) is None and chain._is_nested()
    chain._mul(2)
    assert not chain._is_nested() and terms(chain) == [(2.0, x), (6.0, z)]
    assert chain.getConstant() == 3.0
    chain._mul(0)
    assert terms(chain) == [(0.0, x), (0.0, z)] and chain.getConstant() == 0.0
    chain._mul("0.5")
    assert terms(chain) == [(0.0, x), (0.0, z)]


@pytest.mark.parametrize("factor, message", [
    (x, "Invalid argument to LinExpr multiplication"),
    (None, "Invalid argument to LinExpr multiplication"),
    (float("inf"), "Multiplier is Nan or Inf"),
    (float("nan"), "Multiplier is Nan or Inf"),
])
def test_mul_refusals(factor, message):
    e = base()
    with invalid(message):
        e._mul(factor)
    assert terms(e) == [(1.0, x), (2.0, y)]


@pytest.mark.parametrize("item, expected", [
    (0, [(2.0, y), (2.0, x)]),
    (-1, [(1.0, x), (2.0, y)]),
    (True, [(1.0, x), (2.0, x)]),
    (x, [(2.0, y)]),
    (named_var("x", 0), [(2.0, y)]),  # another handle of the same variable
    (z, [(1.0, x), (2.0, y), (2.0, x)]),
    ("x", [(1.0, x), (2.0, y), (2.0, x)]),
    (1.0, [(1.0, x), (2.0, y), (2.0, x)]),
])
def test_remove(item, expected):
    e = pm.LinExpr([1.0, 2.0, 2.0], [x, y, x])
    assert e.remove(item) is None
    assert terms(e) == expected


def test_remove_out_of_range_and_from_a_chain():
    e = pm.LinExpr([1.0], [x])
    with pytest.raises(IndexError):
        e.remove(5)
    assert terms(e) == [(1.0, x)]
    chain = chained((0.0, [2.0], [y]), (0.0, [1.0], [x]))
    chain.remove(0)
    assert terms(chain) == [(2.0, y)]
