"""Convex QPs min x'Qx + c'x + constant over rows A x (sense) b and bounds,
built through the matrix interface, and the optimality conditions of an
answer checked apart from the library: stationarity with the reported Pi
and RC, the signs of Pi and RC, complementarity, feasibility and the value."""
import numpy as np
import pytest

import rivovivir as pm
from rivovivir import PMR

INF = np.inf


def qp(q, c, a=None, senses=(), b=(), lb=None, ub=None, constant=0.0):
    """The model as a dict of arrays (lb 0 and ub infinite where not given)."""
    n = len(c)
    a = np.zeros((0, n)) if a is None else np.asarray(a, float).reshape(-1, n)
    return dict(q=np.asarray(q, float), c=np.asarray(c, float), a=a, senses=np.array(list(senses), str).reshape(len(a)),
                b=np.asarray(b, float).reshape(len(a)), lb=np.zeros(n) if lb is None else np.asarray(lb, float),
                ub=np.full(n, INF) if ub is None else np.asarray(ub, float), constant=float(constant))


def scaled(model, factor):
    """The model with its objective (Q, c and the constant) times factor."""
    return dict(model, q=model["q"] * factor, c=model["c"] * factor, constant=model["constant"] * factor)


def build(m, model):
    """The model's variables (an MVar) with its rows in the order given."""
    x = m.addMVar(len(model["c"]), lb=np.maximum(model["lb"], -PMR.INFINITY), ub=np.minimum(model["ub"], PMR.INFINITY))
    for row, sense, side in zip(model["a"], model["senses"], model["b"]):
        m.addConstr(row @ x <= side if sense == "<" else row @ x >= side if sense == ">" else row @ x == side)
    m.setMObjective(model["q"], model["c"], model["constant"], sense=PMR.MINIMIZE)
    return x


def objective(model, x):
    return x @ model["q"] @ x + model["c"] @ x + model["constant"]


def conditions(m, model):
    """How far the answer of m misses the optimality conditions of the
    (minimised) model: the stationarity residual g - A'Pi - RC, the duals of
    the wrong sign (Pi <= 0 on <= rows and >= 0 on >= rows; RC >= 0 only at
    a lower bound, <= 0 only at an upper one), both against the gradient's
    largest term; complementarity (each dual times its row's slack or its
    variable's distance to the bound its sign calls for) against the size of
    the objective's terms; and the largest violation of a row or bound
    (relative to sides beyond 1)."""
    x = np.array(m.getAttr("X", m.getVars()))
    pi = np.array(m.getAttr("Pi", m.getConstrs()) if len(model["b"]) else [])
    rc = np.array(m.getAttr("RC", m.getVars()))
    q, c, a, b, senses = model["q"], model["c"], model["a"], model["b"], model["senses"]
    curvature = (q + q.T) @ x
    g = curvature + c
    rows = a.T @ pi
    largest = max(np.abs(curvature).max(), np.abs(c).max(), np.abs(rows).max(initial=0), np.abs(rc).max(), 1e-300)
    stationarity = np.abs(g - rows - rc).max() / largest
    lower, upper = np.isfinite(model["lb"]), np.isfinite(model["ub"])
    wrong = max(np.where(senses == "<", pi, np.where(senses == ">", -pi, 0)).max(initial=0),
                np.where(lower, 0, rc).max(), np.where(upper, 0, -rc).max()) / largest
    slack = b - a @ x
    distance = np.where(rc > 0, x - model["lb"], model["ub"] - x)
    terms = np.abs(curvature * x).sum() / 2 + np.abs(c * x).sum() + abs(model["constant"]) + abs(objective(model, x))
    products = np.abs(pi * slack).sum() + np.abs(rc * np.where(np.isfinite(distance), distance, 0)).sum()
    complementarity = products / terms
    row_violation = np.where(senses == "<", -slack, np.where(senses == ">", slack, np.abs(slack)))
    violation = max((row_violation / np.maximum(1, np.abs(b))).max(initial=0),
                    ((model["lb"] - x) / np.maximum(1, np.abs(np.where(lower, model["lb"], 0)))).max(),
                    ((x - model["ub"]) / np.maximum(1, np.abs(np.where(upper, model["ub"], 0)))).max())
    return stationarity, wrong, complementarity, violation


def assert_optimal(m, model, stationarity=1e-7, complementarity=1e-7):
    """m ended OPTIMAL at a point whose value is ObjVal and whose duals keep
    the optimality conditions to the given shares."""
    assert (m.Status, m.SolCount) == (PMR.OPTIMAL, 1)
    x = np.array(m.getAttr("X", m.getVars()))
    terms = abs(x @ model["q"] @ x) + np.abs(model["c"] * x).sum() + abs(model["constant"])
    assert m.ObjVal == pytest.approx(objective(model, x), rel=1e-9, abs=1e-12 * terms)
    residual, wrong, gap, violation = conditions(m, model)
    assert max(residual, wrong) <= stationarity and gap <= complementarity and violation <= 1e-6, conditions(m, model)


def equality_least_squares(f, g, a, b):
    """The least value of |f x - g|^2 over a x = b (numpy: x = x0 + N z with
    a x0 = b and N a basis of a's null space, z by least squares)."""
    x0 = np.linalg.lstsq(a, b, rcond=None)[0] if len(b) else np.zeros(f.shape[1])
    _, s, vt = np.linalg.svd(a) if len(b) else (None, np.zeros(0), np.eye(f.shape[1]))
    null = vt[np.count_nonzero(s > 1e-12 * max(s.max(initial=0), 1)):].T
    z = np.linalg.lstsq(f @ null, g - f @ x0, rcond=None)[0]
    r = f @ (x0 + null @ z) - g
    return r @ r
