"""The helpers the matrix classes share: the scalar test, the reduction of
an objective-like argument to one scalar expression, sum axes, matrix
product shapes and broadcast shapes."""
import warnings

import numpy as np
import pytest

import rivovivir as pm
from matrix_helpers import m, named_vars  # noqa: F401

isscalar = vars(pm)["__isscalar"]
simpleexpr = vars(pm)["__simpleexpr"]


class Refusing:
    def __float__(self):
        raise KeyError("no number here")


@pytest.mark.parametrize("value, expected", [
    (3, True), (2.5, True), (True, True), (np.float64(1), True), (np.int8(-2), True),
    (np.array([4.0]), True), (np.array([[7]]), True), (np.array(3.0), True),
    (np.array(["2"]), True), ("1e3", True), (b"4", True),
    (None, False), ([1], False), ((1,), False), (np.zeros(2), False), (np.zeros(0), False),
    ("abc", False), (1j, False), (10 ** 400, False), (Refusing(), False), (np.array([None]), False),
])
def test_isscalar(value, expected):
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # never through float() of an array with dimensions
        assert isscalar(value) is expected


def test_isscalar_refuses_handles_and_expressions():
    v = object.__new__(pm.Var)
    v.__dict__.update(_cmodel=None, _colno=0)
    assert not isscalar(v) and not isscalar(pm.LinExpr(v)) and not isscalar(pm.MVar.fromlist([v]))


@pytest.fixture
def xy(m):
    return named_vars(m, "xy")


def terms(e):
    return [(e.getCoeff(i), e.getVar(i).VarName) for i in range(e.size())], e.getConstant()


def test_simpleexpr_of_scalars_and_linear_expressions(xy):
    x, y = xy
    five = simpleexpr(5)
    assert type(five) is pm.LinExpr and terms(five) == ([], 5.0)
    assert terms(simpleexpr(np.array([2.0]))) == ([], 2.0)
    single = simpleexpr(x)
    assert type(single) is pm.LinExpr and terms(single) == ([(1.0, "x")], 0.0)
    repeated = x + 2 * y + 3 * x + 1
    merged = simpleexpr(repeated)
    assert merged is not repeated and terms(merged) == ([(4.0, "x"), (2.0, "y")], 1.0)
    assert repeated.size() == 3  # the argument is left as it was
    one_cell = simpleexpr(pm.MVar.fromlist([[y]]))
    assert type(one_cell) is pm.LinExpr and terms(one_cell) == ([(1.0, "y")], 0.0)
    with pytest.raises(ValueError):
        simpleexpr(pm.MVar.fromlist([x, y]))


def test_simpleexpr_of_quadratic_expressions(xy):
    x, y = xy
    linear_only = pm.QuadExpr(x + x)
    lin = simpleexpr(linear_only)
    assert type(lin) is pm.LinExpr and terms(lin) == ([(2.0, "x")], 0.0)
    assert linear_only.getLinExpr().size() == 2
    quad = x * y + y * x + y
    q = simpleexpr(quad)
    assert type(q) is pm.QuadExpr and q is not quad and q.size() == 1 and q.getCoeff(0) == 2.0
    assert quad.size() == 2
    # Either layout of a one-cell MQuadExpr, with or without -O.
    x2 = pm.MVar.fromlist([x])
    compact, full = (x2 * x2 * 3.0 + x2 for _ in range(2))
    full._convert_to_full()
    assert compact._is_compact and not full._is_compact
    for one_cell in (compact, full):
        q = simpleexpr(one_cell)
        assert type(q) is pm.QuadExpr and q.size() == 1 and q.getCoeff(0) == 3.0
        assert q.getLinExpr().size() == 1


@pytest.mark.parametrize("arg", ["abc", [1], None, {"a": 1}])
def test_simpleexpr_refusals(arg):
    with pytest.raises(pm.PelmoraError) as info:
        simpleexpr(arg)
    assert (info.value.errno, str(info.value)) == (-1, "Unable to convert argument to an expression")


@pytest.mark.parametrize("axis, ndim, expected", [
    (None, 3, [-1, -1, -1]), (None, 0, []), (1, 3, [0, -1, 1]), ((0, 2), 3, [-1, 0, -1]),
    (-1, 2, [0, -1]), ((0, 0), 2, [-1, 0]), ((), 2, [0, 1]), (np.int64(0), 2, [-1, 0]),
])
def test_axis_to_axeslist(axis, ndim, expected):
    assert pm._axis_to_axeslist(axis, ndim) == expected


@pytest.mark.parametrize("axis, error", [(3, IndexError), ((0, -3), IndexError), (1.0, TypeError)])
def test_axis_to_axeslist_errors(axis, error):
    with pytest.raises(error):
        pm._axis_to_axeslist(axis, 2)


@pytest.mark.parametrize("left, right, expected", [
    ((3,), (3,), ()), ((2, 3), (3,), (2,)), ((3,), (3, 4), (4,)), ((2, 3), (3, 4), (2, 4)),
    ((1, 0), (0, 5), (1, 5)),
])
def test_matmul_shape(left, right, expected):
    assert pm._matmul_shape(left, right) == expected
    assert pm._matmul_shape(left, right, do_raise=True) == expected


@pytest.mark.parametrize("left, right, text", [
    ((), (3,), "Left operand has not enough dimensions (0)"),
    ((1, 2, 3), (3,), "Left operand has too many dimensions (3)"),
    ((3,), (), "Right operand has not enough dimensions (0)"),
    ((2, 2), (2, 2, 2), "Right operand has too many dimensions (3)"),
    ((2, 3), (4,), "Mismatching inner dimensions 3 vs. 4"),
])
def test_matmul_shape_misfits(left, right, text):
    assert pm._matmul_shape(left, right) is None
    with pytest.raises(ValueError) as info:
        pm._matmul_shape(left, right, True)
    assert str(info.value) == text


@pytest.mark.parametrize("shapes, expected", [
    (((3, 1), (4,)), (3, 4)), (((), (2, 3)), (2, 3)), ((3, (2, 3)), (2, 3)), (((5,),), (5,)),
    (((10 ** 6, 1), (1, 10 ** 6)), (10 ** 6, 10 ** 6)),  # no cells are allocated
])
def test_broadcast_shapes(shapes, expected):
    assert pm._broadcast_shapes(*shapes) == expected


def test_broadcast_shapes_errors_are_numpys():
    with pytest.raises(ValueError):
        pm._broadcast_shapes((2,), (3,))
    with pytest.raises(ValueError):
        pm._broadcast_shapes((-1,))
    with pytest.raises(TypeError):
        pm._broadcast_shapes((2,), shape=(2,))


@pytest.mark.parametrize("call", [
    lambda v: pm.MVar.fromlist(varlist=v).shape == (2,),
    lambda v: pm.MVar.fromvar(var=v[0]).shape == (),
    lambda v: pm.MLinExpr._allows_compact(shape=(1, 4)),
    lambda v: pm.MQuadExpr._allows_compact(shape=(1, 1)),
    lambda v: pm.MLinExpr._split_lin_quad(mixarr=np.array([v[0] * v[1] + v[0]], dtype=object))
    [0].size() == 1,
])
def test_static_methods_take_their_parameter_by_name(m, call):
    assert call(named_vars(m, "ab"))
