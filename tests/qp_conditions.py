"""Convex QPs min x'Qx + c'x + constant over rows A x (sense) b, range rows
and bounds, built through the matrix interface, and the optimality
conditions of an answer checked apart from the library: stationarity with
the reported Pi and RC, the signs of Pi and RC, complementarity, feasibility
and the value. Q and A may be dense arrays or scipy sparse matrices."""
import numpy as np
import pytest
import scipy.sparse as sp

import rivovivir as pm
from rivovivir import PMR

INF = np.inf


def matrix(a, n):
    """a as a float matrix of n columns, a sparse one kept sparse (CSR)."""
    return sp.csr_matrix(a, dtype=float) if sp.issparse(a) else np.asarray(a, float).reshape(-1, n)


def qp(q, c, a=None, senses=(), b=(), lb=None, ub=None, constant=0.0, ranges=None):
    """The model as a dict of arrays (lb 0 and ub infinite where not given);
    ranges (r, lower, upper) adds the range rows lower <= r x <= upper after
    the rows of a."""
    n = len(c)
    a = np.zeros((0, n)) if a is None else matrix(a, n)
    r, lower, upper = (np.zeros((0, n)), (), ()) if ranges is None else ranges
    r = matrix(r, n)
    return dict(q=matrix(q, n), c=np.asarray(c, float), a=a, senses=np.array(list(senses), str).reshape(a.shape[0]),
                b=np.asarray(b, float).reshape(a.shape[0]), lb=np.zeros(n) if lb is None else np.asarray(lb, float),
                ub=np.full(n, INF) if ub is None else np.asarray(ub, float), constant=float(constant),
                ranges=(r, np.asarray(lower, float).reshape(r.shape[0]), np.asarray(upper, float).reshape(r.shape[0])))


def scaled(model, factor):
    """The model with its objective (Q, c and the constant) times factor."""
    return dict(model, q=model["q"] * factor, c=model["c"] * factor, constant=model["constant"] * factor)


def columns_scaled(model, units):
    """The model in the columns y = x / units (units positive): its optimum
    is the model's, its point x / units."""
    s = sp.diags(units) if sp.issparse(model["q"]) else np.diag(units)
    r, lower, upper = model["ranges"]
    return dict(model, q=s @ model["q"] @ s, c=model["c"] * units, a=model["a"] @ s, lb=model["lb"] / units,
                ub=model["ub"] / units, ranges=(r @ s, lower, upper))


def with_range_slacks(model):
    """The model as the library holds it: each range row lower <= r x <= upper
    an equality r x - s = 0 whose column s in [lower, upper] follows the
    model's columns (the range rows follow its other rows)."""
    r, lower, upper = model["ranges"]
    k = r.shape[0]
    if not k:
        return model
    n = len(model["c"])
    return dict(model, q=sp.block_diag([sp.csr_matrix(model["q"]), sp.csr_matrix((k, k))]).tocsr(),
                c=np.concatenate([model["c"], np.zeros(k)]),
                a=sp.bmat([[sp.csr_matrix(model["a"]), None], [r, -sp.eye(k)]], format="csr"),
                senses=np.concatenate([model["senses"], np.full(k, "=")]), b=np.concatenate([model["b"], np.zeros(k)]),
                lb=np.concatenate([model["lb"], lower]), ub=np.concatenate([model["ub"], upper]),
                ranges=(sp.csr_matrix((0, n + k)), np.zeros(0), np.zeros(0)))


def build(m, model):
    """The model's variables (an MVar) with its rows in the order given."""
    x = m.addMVar(len(model["c"]), lb=np.maximum(model["lb"], -PMR.INFINITY), ub=np.minimum(model["ub"], PMR.INFINITY))
    for row, sense, side in zip(model["a"], model["senses"], model["b"]):
        m.addConstr(row @ x <= side if sense == "<" else row @ x >= side if sense == ">" else row @ x == side)
    columns = x.tolist()
    r, lower, upper = model["ranges"]
    for row, low, up in zip(sp.csr_matrix(r), lower, upper):
        m.addRange(pm.LinExpr(row.data.tolist(), [columns[j] for j in row.indices]), low, up)
    m.setMObjective(model["q"], model["c"], model["constant"], sense=PMR.MINIMIZE)
    return x


def solved(make, model):
    """The model built on a new model of make() (solve_helpers' fixture) and
    solved, within 10 seconds."""
    m = make()
    build(m, model)
    m.Params.TimeLimit = 10
    m.optimize()
    return m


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
    model = with_range_slacks(model)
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
    model = with_range_slacks(model)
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
