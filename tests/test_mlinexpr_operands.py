"""MLinExpr through every operator with every kind of operand, on either
side: the result's type, layout and shape follow the dispatch, and its value
at a solution equals numpy's result on the operands' values. Quadratic
results are handed to a stand-in of the matrix quadratic expressions."""
import operator

import numpy as np
import pytest
import scipy.sparse as sp

import rivovivir as pm
from matrix_helpers import m  # noqa: F401

VALUES = np.array([1.0, 2.0, 3.0, -1.0, 0.5, 4.0])
E_A = np.array([[1.0, 2.0, 0.0], [0.0, 0.0, 1.0], [3.0, 0.0, 0.0]])
E_B = np.array([1.0, 2.0, 3.0])
F_A = np.array([[0.0, 1.0, 0.0], [2.0, 0.0, 0.0], [0.0, 0.0, -1.0]])
ARR2 = np.arange(1.0, 7.0).reshape(2, 3)
MAT = np.array([[1.0, 0.0], [2.0, -1.0], [0.0, 3.0]])


@pytest.fixture
def vs(m):
    """Six variables fixed at VALUES, the model solved."""
    fixed = [m.addVar(lb=v, ub=v, name=n) for v, n in zip(VALUES, "abcdef")]
    m.setParam("OutputFlag", 0)
    m.optimize()
    return fixed


def expression(vs, layout):
    """E_A x[:3] + E_B, in the given layout."""
    e = E_A @ pm.MVar.fromlist(vs[:3]) + E_B
    if layout == "full":
        e._convert_to_full()
    return e


def other_expression(vs, layout):
    e = F_A @ pm.MVar.fromlist(vs[3:]) - 1.0
    if layout == "full":
        e._convert_to_full()
    return e


# name: (operand, its value)
OPERANDS = {
    "number": (lambda vs: 2.5, 2.5),
    "array0": (lambda vs: np.array(2.0), 2.0),
    "array1": (lambda vs: np.array([1.0, -2.0, 3.0]), np.array([1.0, -2.0, 3.0])),
    "array2": (lambda vs: ARR2.copy(), ARR2),
    "sparse": (lambda vs: sp.csr_matrix(ARR2), ARR2),
    "sparse array": (lambda vs: sp.csr_array(ARR2), ARR2),
    "var": (lambda vs: vs[3], VALUES[3]),
    "linexpr": (lambda vs: 2 * vs[4] + 1, 2 * VALUES[4] + 1),
    "quadexpr": (lambda vs: vs[3] * vs[4], VALUES[3] * VALUES[4]),
    "mvar": (lambda vs: pm.MVar.fromlist(vs[3:]), VALUES[3:]),
    "compact": (lambda vs: other_expression(vs, "compact"), F_A @ VALUES[3:] - 1.0),
    "full": (lambda vs: other_expression(vs, "full"), F_A @ VALUES[3:] - 1.0),
    "text": (lambda vs: "2", None),
    "mquadexpr": (lambda vs: pm.MVar.fromlist(vs[3:]) * pm.MVar.fromlist(vs[3:]), VALUES[3:] ** 2),
}

# (operator, operand): the result for a compact expression on the left, as
# (kind, shape); kinds: "compact"/"full" MLinExpr, "quad" MQuadExpr, or an
# exception. A full expression gives full results where these say compact.
ELEMENTWISE = {
    "number": ("compact", (3,)), "array0": ("compact", (3,)), "array1": ("compact", (3,)),
    "array2": ("full", (2, 3)), "sparse": ("full", (2, 3)), "sparse array": ("full", (2, 3)),
}
EXPECTED = {}
for _op in ("+", "-", "*", "/"):
    for _name, _result in ELEMENTWISE.items():
        EXPECTED[_op, _name] = _result
    for _name in ("text", "mquadexpr"):
        EXPECTED[_op, _name] = TypeError
for _name in ("var", "linexpr", "mvar", "compact"):
    EXPECTED["+", _name] = EXPECTED["-", _name] = ("compact", (3,))
    EXPECTED["*", _name] = ("quad", (3,))
    EXPECTED["/", _name] = TypeError
EXPECTED["+", "full"] = EXPECTED["-", "full"] = ("full", (3,))
EXPECTED["*", "full"] = ("quad", (3,))
EXPECTED["/", "full"] = TypeError
EXPECTED["+", "quadexpr"] = EXPECTED["-", "quadexpr"] = ("quad", (3,))
EXPECTED["*", "quadexpr"] = TypeError
# The scalar expressions' own reflected division refuses a matrix divisor.
EXPECTED["/", "linexpr"] = EXPECTED["/", "quadexpr"] = pm.PelmoraError
# The sum with a matrix quadratic expression is made by its own addition.
EXPECTED["+", "mquadexpr"] = EXPECTED["-", "mquadexpr"] = ("quad", (3,))

OPS = {"+": operator.add, "-": operator.sub, "*": operator.mul, "/": operator.truediv}


def value_of(result):
    return result.getValue()


def check(result, expected, layout, numeric):
    kind, shape = expected
    if kind == "quad":
        assert isinstance(result, pm.MQuadExpr) and not result._is_compact
    else:
        assert type(result) is pm.MLinExpr
        assert result._is_compact == (kind == "compact" and layout == "compact")
    assert result.shape == shape
    assert np.allclose(value_of(result), numeric)


@pytest.mark.parametrize("layout", ["compact", "full"])
@pytest.mark.parametrize("op, name", sorted(EXPECTED))
def test_elementwise_operators(vs, layout, op, name):
    expected = EXPECTED[op, name]
    make, value = OPERANDS[name]
    e_value = E_A @ VALUES[:3] + E_B
    e = expression(vs, layout)
    if isinstance(expected, type):
        with pytest.raises(expected):
            OPS[op](e, make(vs))
    else:
        check(OPS[op](e, make(vs)), expected, layout, OPS[op](e_value, value))
    # The operand on the left. Nothing divides by a matrix expression: the
    # scalar expressions refuse it themselves, the others leave it to the
    # interpreter.
    e = expression(vs, layout)
    if op == "/" or isinstance(expected, type):
        with pytest.raises((TypeError, pm.PelmoraError)):
            OPS[op](make(vs), e)
    else:
        check(OPS[op](make(vs), e), expected, layout, OPS[op](value, e_value))


# Matrix products with e of shape (3,): right operands and, transposed, left
# ones; (kind, shape) for a compact e, "quad" results compact where marked.
MATMUL = {
    "matrix": (lambda vs: MAT, MAT, ("compact", (2,))),
    "vector": (lambda vs: np.array([1.0, -2.0, 3.0]), np.array([1.0, -2.0, 3.0]), ("compact", ())),
    "sparse": (lambda vs: sp.csr_matrix(MAT), MAT, ("compact", (2,))),
    "sparse array": (lambda vs: sp.csr_array(MAT), MAT, ("compact", (2,))),
    "mvar": (lambda vs: pm.MVar.fromlist(vs[3:]), VALUES[3:], ("quad compact", ())),
    "compact": (lambda vs: other_expression(vs, "compact"), F_A @ VALUES[3:] - 1.0,
                ("quad compact", ())),
    "full": (lambda vs: other_expression(vs, "full"), F_A @ VALUES[3:] - 1.0, ("quad", ())),
    "number": (lambda vs: 2.5, None, TypeError),
    "var": (lambda vs: vs[3], None, TypeError),
    "linexpr": (lambda vs: 2 * vs[4], None, TypeError),
    "list": (lambda vs: [1.0, 2.0, 3.0], None, TypeError),
}


def transposed(operand):
    return operand.T if hasattr(operand, "T") and not isinstance(operand, pm.MLinExpr) else operand


@pytest.mark.parametrize("layout", ["compact", "full"])
@pytest.mark.parametrize("name", sorted(MATMUL))
@pytest.mark.parametrize("reflected", [False, True])
def test_matrix_products(vs, layout, name, reflected):
    make, value, expected = MATMUL[name]
    e = expression(vs, layout)
    e_value = E_A @ VALUES[:3] + E_B
    operand = transposed(make(vs)) if reflected else make(vs)
    if isinstance(expected, type):
        with pytest.raises(expected):
            operand @ e if reflected else e @ operand
        assert e._is_compact == (layout == "compact")
        return
    result = operand @ e if reflected else e @ operand
    kind, shape = expected
    numeric = transposed(value) @ e_value if reflected else e_value @ value
    if kind.startswith("quad"):
        assert isinstance(result, pm.MQuadExpr)
        assert result._is_compact == (kind == "quad compact" and layout == "compact")
    else:
        assert type(result) is pm.MLinExpr and result._is_compact == (layout == "compact")
    assert result.shape == shape
    assert np.allclose(value_of(result), numeric)
