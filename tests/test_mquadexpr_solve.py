"""Matrix quadratic expressions in solved models: objectives built from them
reach their known optima, and their values at the solution match numpy."""
import numpy as np
import pytest

import rivovivir as pm


@pytest.fixture
def model():
    m = pm.Model("mquad")
    m.Params.OutputFlag = 0
    yield m
    m.dispose()


def variables(model, n, lb=-10.0):
    added = [model.addVar(lb=lb, name="x%d" % i) for i in range(n)]
    model.update()
    return pm.MVar.fromlist(added)


def test_separable_objective_from_a_sum(model):
    # minimize sum_i (x_i^2 - 2 c_i x_i): x = c.
    c = np.array([1.0, -2.0, 0.5, 3.0])
    x = variables(model, 4)
    squares = x * x
    objective = squares.sum().item()
    objective.add(pm.quicksum(-2.0 * ci * xi for ci, xi in zip(c, x.tolist())))
    model.setObjective(objective)
    model.optimize()
    assert model.Status == pm.PMR.OPTIMAL
    assert np.allclose(x.X, c, atol=1e-5)
    assert np.isclose(model.ObjVal, -(c @ c), atol=1e-5)
    assert np.allclose(squares.getValue(), c * c, atol=1e-4)
    assert np.isclose(squares.sum().getValue(), c @ c, atol=1e-4)


def test_quadratic_form_objective(model):
    # minimize x'Qx - b'x with Q positive definite: x = Q^-1 b / 2.
    Q = np.array([[4.0, 1.0, 0.0], [1.0, 3.0, 0.5], [0.0, 0.5, 2.0]])
    b = np.array([1.0, 2.0, -1.0])
    x = variables(model, 3)
    form = pm.MQuadExpr._from_quadfun_compact(x, Q, x, pm.MLinExpr.zeros(()))
    objective = form.item()
    objective.add(pm.quicksum(-bi * xi for bi, xi in zip(b, x.tolist())))
    model.setObjective(objective)
    model.optimize()
    expected = np.linalg.solve(2 * Q, b)
    assert model.Status == pm.PMR.OPTIMAL
    assert np.allclose(x.X, expected, atol=1e-5)
    assert np.isclose(form.getValue(), expected @ Q @ expected, atol=1e-5)
