"""MVar in arithmetic, sums and comparisons. The matrix expression classes
are stood in for by recorders here, so that each test sees which operation
an MVar operator handed on, with which operands in which order."""
import numpy as np
import pytest
import scipy.sparse as sp

import rivovivir as pm
from matrix_helpers import m, named_vars  # noqa: F401


class Recorded:
    """An expression stand-in: each operation on it is recorded as a tuple."""

    __array_priority__ = 100  # as the matrix expressions: arrays defer to it

    def __init__(self, *how):
        self.how = how

    def __eq__(self, other):
        return isinstance(other, Recorded) and self.how == other.how

    __hash__ = None

    def __repr__(self):
        return "Recorded%r" % (self.how,)


def _record(name, reflected=False):
    def op(self, other):
        return Recorded(name, other, self) if reflected else Recorded(name, self, other)
    return op


for _name in ("add", "sub", "mul", "truediv", "matmul"):
    setattr(Recorded, "__%s__" % _name, _record(_name))
    setattr(Recorded, "__r%s__" % _name, _record(_name, reflected=True))


def _imul(self, other):
    self.how = ("imul", self.how, other)
    return self


Recorded.__imul__ = _imul


class StandInMLinExpr:
    def __init__(self, wraponly=None, matmulparts=None, b=None):
        self.wrapped = wraponly

    @classmethod
    def _from_mvar(cls, fromobj, force_full=False):
        return Recorded("expr", fromobj)

    @staticmethod
    def _allows_compact(shape):
        return len(shape) <= 2 and sum(d > 1 for d in shape) <= 1

    @classmethod
    def _from_matmul_left(cls, x, A):
        return Recorded("x @ A", x, A)

    @classmethod
    def _from_matmul_right(cls, A, x):
        return Recorded("A @ x", A, x)

    @classmethod
    def _zeros_full(cls, shape):
        out = cls()
        out._learr = np.empty(shape, dtype=object)
        for index in np.ndindex(*shape):
            out._learr[index] = pm.LinExpr()
        return out


class StandInMQuadExpr:
    @classmethod
    def _from_mvar_times_mvar(cls, mvar_left, mvar_right, force_full=False):
        return Recorded("x * y", mvar_left, mvar_right)


@pytest.fixture
def stand_ins(monkeypatch):
    monkeypatch.setattr(pm, "MLinExpr", StandInMLinExpr)
    monkeypatch.setattr(pm, "MQuadExpr", StandInMQuadExpr)


@pytest.fixture
def vs(m):
    return named_vars(m, "abcdef")


@pytest.fixture
def x(vs):
    return pm.MVar.fromlist(vs[:3])


@pytest.fixture
def y(vs):
    return pm.MVar.fromlist(vs[3:])


def expr(mvar):
    return Recorded("expr", mvar)


C = np.array([1.0, 2.0, 3.0])
A = np.ones((2, 3))
S = sp.csr_matrix(A)
ROW = S[0]
AT = A.T


@pytest.mark.parametrize("build, expected", [
    (lambda x, y: x + 1, lambda x, y: Recorded("add", expr(x), 1)),
    (lambda x, y: 1 + x, lambda x, y: Recorded("add", 1, expr(x))),
    (lambda x, y: x - y, lambda x, y: Recorded("sub", expr(x), y)),
    (lambda x, y: 2 - x, lambda x, y: Recorded("sub", 2, expr(x))),
    (lambda x, y: x / 4, lambda x, y: Recorded("truediv", expr(x), 4)),
    (lambda x, y: x * 2, lambda x, y: Recorded("imul", ("expr", x), 2)),
    (lambda x, y: 2 * x, lambda x, y: Recorded("imul", ("expr", x), 2)),
    (lambda x, y: x * np.float64(2), lambda x, y: Recorded("imul", ("expr", x), np.float64(2))),
    (lambda x, y: -x, lambda x, y: Recorded("imul", ("expr", x), -1)),
    (lambda x, y: x * C, lambda x, y: Recorded("mul", expr(x), C)),
    (lambda x, y: C * x, lambda x, y: Recorded("mul", C, expr(x))),
    (lambda x, y: x * ROW, lambda x, y: Recorded("mul", expr(x), ROW)),
    (lambda x, y: x * y, lambda x, y: Recorded("x * y", x, y)),
    (lambda x, y: y * x, lambda x, y: Recorded("x * y", y, x)),
    (lambda x, y: x ** 2, lambda x, y: Recorded("x * y", x, x)),
    (lambda x, y: x ** 2.0, lambda x, y: Recorded("x * y", x, x)),
    (lambda x, y: x ** np.array(2), lambda x, y: Recorded("x * y", x, x)),
    (lambda x, y: x @ AT, lambda x, y: Recorded("x @ A", x, AT)),
    (lambda x, y: A @ x, lambda x, y: Recorded("A @ x", A, x)),
    (lambda x, y: S @ x, lambda x, y: Recorded("A @ x", S, x)),
    (lambda x, y: x @ y, lambda x, y: Recorded("matmul", expr(x), y)),
])
def test_operators_hand_on(stand_ins, x, y, build, expected):
    # Tuples compare their items by identity first: the operands must be
    # the very objects given.
    assert build(x, y) == expected(x, y)


def test_product_with_an_array_of_full_shape(stand_ins, vs):
    x = pm.MVar.fromlist([vs[:3], vs[3:]])
    c = np.arange(6.0).reshape(2, 3)
    for result in (x * c, c * x):
        assert isinstance(result, StandInMLinExpr)
        cells = result.wrapped
        assert cells.shape == (2, 3) and all(type(e) is pm.LinExpr for e in cells.flat)
        assert [(e.getCoeff(0), e.getVar(0)) for e in cells.flat] == list(zip(c.flat, vs))


@pytest.mark.parametrize("build, error, text", [
    (lambda x: x ** 3, pm.PelmoraError, "MVar can only be raised to a power of two"),
    (lambda x: x ** "a", TypeError, None),
    (lambda x: 2 ** x, TypeError, None),
    (lambda x: 2 / x, TypeError, None),
    (lambda x: x @ 3, ValueError, "Input operand does not have enough dimensions"),
    (lambda x: 3 @ x, ValueError, "Input operand does not have enough dimensions"),
    (lambda x: x @ [1, 2, 3], TypeError, None),
    (lambda x: x * np.ones(2), ValueError, None),  # shapes that do not broadcast
])
def test_operator_refusals(stand_ins, x, build, error, text):
    with pytest.raises(error) as info:
        build(x)
    if text:
        assert str(info.value) == text
    if error is pm.PelmoraError:
        assert info.value.errno == 0


def test_in_place_operators_rebind(stand_ins, x):
    before = x
    x += 1
    assert isinstance(x, Recorded) and before.shape == (3,)


def sum_terms(result):
    def names(e):
        return tuple(e.getVar(i).VarName for i in range(e.size()))
    cells = result._learr
    return names(cells.item()) if cells.ndim == 0 else np.vectorize(names, otypes=[object])(cells).tolist()


@pytest.fixture
def grid(vs):
    return pm.MVar.fromlist([vs[:3], vs[3:]])


@pytest.mark.parametrize("axis, expected", [
    (None, ("a", "b", "c", "d", "e", "f")),
    ((0, 1), ("a", "b", "c", "d", "e", "f")),
    (0, [("a", "d"), ("b", "e"), ("c", "f")]),
    (1, [("a", "b", "c"), ("d", "e", "f")]),
    (-1, [("a", "b", "c"), ("d", "e", "f")]),
    ((), [[("a",), ("b",), ("c",)], [("d",), ("e",), ("f",)]]),
])
def test_sum_over_axes(stand_ins, grid, axis, expected):
    result = grid.sum() if axis is None else grid.sum(axis=axis)
    assert sum_terms(result) == expected
    for cell in np.ravel(result._learr):
        coeffs = [cell.getCoeff(i) for i in range(cell.size())]
        assert coeffs == [1.0] * len(coeffs) and cell.getConstant() == 0.0


def test_sum_of_other_shapes(stand_ins, vs, grid):
    zero_d = pm.MVar.fromvar(vs[0])
    assert sum_terms(zero_d.sum()) == ("a",)
    assert sum_terms(pm.MVar.fromlist(vs[:4]).sum()) == ("a", "b", "c", "d")
    twice = pm.MVar.fromlist([vs[0], vs[0]]).sum()
    assert sum_terms(twice) == ("a", "a")  # nothing merged
    # The terms follow the memory order of the cells: the transposed copy
    # keeps the column-major layout of the transposition.
    assert sum_terms(grid.T.sum()) == ("a", "b", "c", "d", "e", "f")
    assert sum_terms(grid.T.sum(axis=1)) == [("a", "d"), ("b", "e"), ("c", "f")]
    with pytest.raises(ValueError):
        pm.MVar.fromlist([]).sum()


@pytest.mark.parametrize("shape, axis, text", [
    ((2, 3), 2, "2"), ((2, 3), (0, 5), "(0, 5)"), ((), 0, "0"),
])
def test_sum_axis_refusals(stand_ins, vs, shape, axis, text):
    x = pm.MVar.fromlist(vs).reshape(shape) if shape else pm.MVar.fromvar(vs[0])
    with pytest.raises(pm.PelmoraError) as info:
        x.sum(axis=axis)
    assert (info.value.errno, str(info.value)) == (-1, "Invalid axis specifications: " + text)


def test_sum_axis_of_another_kind(stand_ins, grid):
    with pytest.raises(TypeError):
        grid.sum(axis=1.0)


def test_comparisons_make_constraints(stand_ins, x, y):
    for tc, sense in ((x <= 5, "<"), (x >= 5, ">"), (5 <= x, ">"), (x == 5, "=")):
        assert type(tc) is pm.TempConstr and tc._sense == sense and tc._rhs == 0.0
        assert tc._lhs.how[0] == "sub" and tc._lhs.how[1].how[1] is x and tc._lhs.how[2] == 5
    tc = x == y
    assert tc._sense == "=" and tc._lhs.how[2] is y
    with pytest.raises(pm.PelmoraError) as info:
        x != 0
    assert (info.value.errno, str(info.value)) == (-1, "Inequality constraints not supported")
    with pytest.raises(pm.PelmoraError):
        x in [y]


def test_sum_makes_a_full_matrix_expression(grid):
    total = grid.sum(axis=0)
    assert type(total) is pm.MLinExpr and not total._is_compact and total.shape == (3,)
    assert sum_terms(total) == [("a", "d"), ("b", "e"), ("c", "f")]
    assert total.getConstant().tolist() == [0.0] * 3


def test_operators_with_the_matrix_expressions(m):
    values = np.array([1.0, 2.0, 3.0, -1.0, 0.5, 4.0])
    fixed = [m.addVar(lb=v, ub=v) for v in values]
    m.setParam("OutputFlag", 0)
    m.optimize()
    x, y = pm.MVar.fromlist(fixed[:3]), pm.MVar.fromlist(fixed[3:])
    xv, yv = values[:3], values[3:]
    M = np.arange(9.0).reshape(3, 3)
    cases = [
        (x + 1, xv + 1), (1 - x, 1 - xv), (2 * x - y / 4, 2 * xv - yv / 4), (-x, -xv),
        (M @ x + y, M @ xv + yv), (x @ M, xv @ M), (sp.csr_matrix(M) @ x, M @ xv),
        (x * C, xv * C), (x.reshape(3, 1) + y.reshape(1, 3), xv[:, None] + yv[None, :]),
        (x.sum() + y.sum(axis=0), xv.sum() + yv.sum()),
    ]
    for expr, expected in cases:
        assert type(expr) is pm.MLinExpr
        assert np.allclose(expr.getValue(), expected)
    assert (x + 1)._is_compact and (M @ x)._is_compact
    tc = x <= y
    assert tc._sense == "<" and np.allclose(tc._lhs.getValue(), xv - yv)
