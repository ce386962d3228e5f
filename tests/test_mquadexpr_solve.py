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
    # minimize x'Qx - b'x + 3 with Q positive definite: x = Q^-1 b / 2.
    Q = np.array([[4.0, 1.0, 0.0], [1.0, 3.0, 0.5], [0.0, 0.5, 2.0]])
    b = np.array([1.0, 2.0, -1.0])
    x = variables(model, 3)
    objective = x @ Q @ x - b @ x + 3.0
    assert objective._is_compact and objective.shape == ()
    model.setObjective(objective.item())
    model.optimize()
    expected = np.linalg.solve(2 * Q, b)
    assert model.Status == pm.PMR.OPTIMAL
    assert np.allclose(x.X, expected, atol=1e-5)
    assert np.isclose(objective.getValue(), expected @ Q @ expected - b @ expected + 3.0, atol=1e-5)
    assert np.isclose(model.ObjVal, objective.getValue(), atol=1e-5)


def test_values_of_products_and_sums_after_a_solve(model):
    # x minimises |x - c|^2; y is fixed.
    c = np.array([0.5, -1.0, 2.0])
    yv = np.array([1.0, 3.0, -2.0])
    x = variables(model, 3)
    y = pm.MVar.fromlist([model.addVar(lb=v, ub=v, name="y%d" % i) for i, v in enumerate(yv)])
    model.update()
    model.setObjective((x @ x - 2 * c @ x).item())
    model.optimize()
    assert np.allclose(x.X, c, atol=1e-5)
    A = np.array([[1.0, 2.0, 0.0], [0.0, -1.0, 1.0]])
    B = np.array([[2.0, 0.0, 1.0], [1.0, 1.0, 1.0]])
    Q = np.arange(9.0).reshape(3, 3)
    checks = [
        (x * y, c * yv),
        ((A @ x) * (B @ y), (A @ c) * (B @ yv)),
        (x @ Q @ y, c @ Q @ yv),
        (x * y + x @ Q @ y, c * yv + c @ Q @ yv),
        (x * y - y * y + 2 * x, c * yv - yv * yv + 2 * c),
        ((A @ x) * (B @ y) - A @ y, (A @ c) * (B @ yv) - A @ yv),
        ((x * y).sum() - x @ Q @ y, (c * yv).sum() - c @ Q @ yv),
        (np.ones((2, 3)) @ (x * x) / 2, np.ones((2, 3)) @ (c * c) / 2),
    ]
    for expr, expected in checks:
        assert type(expr) is pm.MQuadExpr
        assert np.allclose(expr.getValue(), expected, atol=1e-4)
