"""Whole models stated in the matrix style solve to the optimum of the same
model stated term by term: a least-squares QP, a transportation LP and a
portfolio QP; the matrices read back are the ones handed in."""
import numpy as np
import pytest
import scipy.sparse as sp

import rivovivir as pm

PMR = pm.PMR


@pytest.fixture
def models():
    made = []

    def make():
        m = pm.Model()
        m.Params.OutputFlag = 0
        made.append(m)
        return m

    yield make
    for m in made:
        m.dispose()


def solved(m):
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    return m.ObjVal


def test_least_squares(models):
    rng = np.random.default_rng(5)
    A, b = rng.normal(size=(8, 4)), rng.normal(size=8)
    best, residual = np.linalg.lstsq(A, b, rcond=None)[:2]

    matrix = models()
    x = matrix.addMVar(4, lb=-PMR.INFINITY)
    r = A @ x - b
    matrix.setObjective(r @ r)
    matrix_value = solved(matrix)

    scalar = models()
    xs = [scalar.addVar(lb=-PMR.INFINITY) for _ in range(4)]
    scalar.setObjective(pm.quicksum((pm.quicksum(A[i, j] * xs[j] for j in range(4)) - b[i]) *
                                    (pm.quicksum(A[i, j] * xs[j] for j in range(4)) - b[i]) for i in range(8)))
    assert solved(scalar) == pytest.approx(matrix_value, abs=1e-6)
    assert matrix_value == pytest.approx(residual[0], abs=1e-6)
    assert x.X == pytest.approx(best, abs=1e-4)
    q = matrix.getQ().toarray()
    assert (q + q.T) / 2 == pytest.approx(A.T @ A, abs=1e-9)


def test_transportation(models):
    supply, demand = np.array([350.0, 600.0]), np.array([325.0, 300.0, 275.0])
    cost = 90 * np.array([[2.5, 1.7, 1.8], [2.5, 1.8, 1.4]]) / 1000

    matrix = models()
    ship = matrix.addMVar((2, 3), obj=cost, name="ship")
    matrix.addConstr(ship.sum(axis=1) <= supply, name="supply")
    matrix.addConstr(ship.sum(axis=0) >= demand, name="demand")
    assert solved(matrix) == pytest.approx(153.675, abs=1e-6)

    blocks = models()
    flat = blocks.addMVar(6)
    blocks.setMObjective(None, cost.ravel(), 0.0, xc=flat)
    rows = sp.vstack([sp.kron(sp.eye(2), np.ones((1, 3))), -sp.kron(np.ones((1, 2)), sp.eye(3))]).tocsr()
    blocks.addMConstr(rows, flat, "<", np.concatenate([supply, -demand]))
    assert solved(blocks) == pytest.approx(153.675, abs=1e-6)
    assert np.array_equal(blocks.getA().toarray(), rows.toarray())

    scalar = models()
    xs = {(i, j): scalar.addVar(obj=cost[i, j]) for i in range(2) for j in range(3)}
    for i in range(2):
        scalar.addConstr(pm.quicksum(xs[i, j] for j in range(3)) <= supply[i])
    for j in range(3):
        scalar.addConstr(pm.quicksum(xs[i, j] for i in range(2)) >= demand[j])
    assert solved(scalar) == pytest.approx(153.675, abs=1e-6)
    assert ship.X.sum(axis=0) == pytest.approx(demand)


def test_portfolio(models):
    mu = np.array([0.08, 0.12, 0.15, 0.05])
    root = np.array([[0.10, 0.02, 0.04, 0.00], [0.00, 0.15, 0.03, 0.01],
                     [0.00, 0.00, 0.20, 0.02], [0.00, 0.00, 0.00, 0.05]])
    sigma = root.T @ root
    target = 0.11

    matrix = models()
    w = matrix.addMVar(4, name="w")
    matrix.setObjective(w @ sigma @ w)
    matrix.addConstr(w.sum() == 1)
    matrix.addConstr(mu @ w >= target)
    matrix_value = solved(matrix)

    scalar = models()
    ws = [scalar.addVar() for _ in range(4)]
    scalar.setObjective(pm.quicksum(sigma[i, j] * ws[i] * ws[j] for i in range(4) for j in range(4)))
    scalar.addConstr(pm.quicksum(ws) == 1)
    scalar.addConstr(pm.quicksum(mu[i] * ws[i] for i in range(4)) >= target)
    assert solved(scalar) == pytest.approx(matrix_value, abs=1e-7)
    assert w.X == pytest.approx([v.X for v in ws], abs=1e-4)
    assert w.X.sum() == pytest.approx(1.0) and mu @ w.X >= target - 1e-7
