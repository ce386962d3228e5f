"""quicksum: linear terms into one LinExpr in place, other terms through the
ordinary addition."""
import pytest

import rivovivir as pm
from expr_helpers import named_var, qterms, terms

x, y, z = named_var("x", 0), named_var("y", 1), named_var("z", 2)


def test_empty_and_linear_terms():
    e = pm.quicksum([])
    assert type(e) is pm.LinExpr and e.size() == 0 and e.getConstant() == 0.0
    e = pm.quicksum([x, y, z])
    assert terms(e) == [(1.0, x), (1.0, y), (1.0, z)]
    e = pm.quicksum((2 * v for v in (x, y)))
    assert terms(e) == [(2.0, x), (2.0, y)] and not e._is_nested()
    assert pm.quicksum([1, pm.LinExpr([3.0], [x]) + 2, 0.5]).getConstant() == 3.5


def test_a_quadratic_term_turns_the_sum_quadratic():
    q = pm.quicksum([1.0, 2 * y, 3 * z * z, x])
    assert type(q) is pm.QuadExpr
    assert qterms(q) == [(3.0, z, z)] and terms(q.getLinExpr()) == [(2.0, y), (1.0, x)]
    assert q.getLinExpr().getConstant() == 1.0


def test_tupledict_is_summed_in_key_order():
    td = pm.tupledict([((2,), y), ((1,), x)])
    assert terms(pm.quicksum(td)) == terms(pm.quicksum(list(td.values())))
    assert pm.quicksum(pm.tupledict()).size() == 0


def test_generator_is_consumed_once():
    seen = []

    def items():
        for v in (x, y):
            seen.append(v)
            yield v

    assert terms(pm.quicksum(items())) == [(1.0, x), (1.0, y)] and seen == [x, y]


@pytest.mark.parametrize("call, error", [
    (lambda: pm.quicksum(list=[1, 2]), TypeError),
    (lambda: pm.quicksum(), TypeError),
    (lambda: pm.quicksum(5), TypeError),
    (lambda: pm.quicksum([x, None]), TypeError),
    (lambda: pm.quicksum([x, float("nan")]), pm.PelmoraError),
])
def test_refusals(call, error):
    with pytest.raises(error):
        call()


class SummedMatrix(pm.MQuadExpr):
    """Stands for a matrix operand: quicksum hands it to its own sum."""

    def sum(self, axis=None):
        return ("sum over axis", axis)


def test_matrix_operands_sum_over_the_first_axis():
    assert pm.quicksum(object.__new__(SummedMatrix)) == ("sum over axis", 0)
