"""Exact optima of small convex QPs, for checking models with integers or
semi-continuous variables against enumeration: each assignment of their
discrete part leaves a convex QP, solved here by enumerating its active sets
and keeping the points that meet the optimality conditions (independent of
the library and of HiGHS)."""
import itertools

import numpy as np

import rivovivir as pm

INF = pm.PMR.INFINITY


def qp_minimum(h, g, constant, a, b):
    """Minimum of 1/2 x'Hx + g'x + constant subject to a x <= b (H positive
    semi-definite, the minimum attained), or None when no x keeps the rows."""
    n, m = len(g), len(b)
    if n == 0:
        return constant if np.all(b >= -1e-9 * np.maximum(1.0, np.abs(b))) else None
    # The argmin does not change when the objective and each row are scaled.
    scale = max(np.abs(h).max(), np.abs(g).max(), 1e-300)
    h, g = h / scale, g / scale
    if m:
        rows = np.abs(a).max(axis=1)
        rows[rows == 0] = 1.0
        a, b = a / rows[:, None], b / rows
    best = None
    for k in range(min(n, m) + 1):
        for active in itertools.combinations(range(m), k):
            active = list(active)
            kkt = np.zeros((n + k, n + k))
            kkt[:n, :n] = h
            kkt[:n, n:] = a[active].T
            kkt[n:, :n] = a[active]
            rhs = np.concatenate([-g, b[active]])
            d = np.abs(kkt).max(axis=1)
            d[d == 0] = 1.0
            d = 1.0 / np.sqrt(d)
            solution = np.linalg.lstsq(kkt * d[:, None] * d[None, :], rhs * d, rcond=1e-12)[0] * d
            if np.abs(kkt @ solution - rhs).max() > 1e-8 * max(1.0, np.abs(rhs).max()):
                continue
            x, multipliers = solution[:n], solution[n:]
            if m and (a @ x - b).max() > 1e-7 * max(1.0, np.abs(b).max()):
                continue
            if k and multipliers.min() < -1e-7 * max(1.0, np.abs(multipliers).max()):
                continue
            value = scale * (0.5 * x @ h @ x + g @ x) + constant
            best = value if best is None else min(best, value)
    return best


def box_rows(lower, upper):
    """Rows a x <= b of the finite bounds lower <= x <= upper."""
    n = len(lower)
    rows, sides = [], []
    for j in range(n):
        unit = np.eye(n)[j]
        if np.isfinite(upper[j]):
            rows.append(unit)
            sides.append(upper[j])
        if np.isfinite(lower[j]):
            rows.append(-unit)
            sides.append(-lower[j])
    return np.array(rows, float).reshape(len(rows), n), np.array(sides, float)


def objective_terms(q, c, constant, x):
    """The size of the terms of x'Qx + c'x + constant at x, whose rounding
    bounds how well a value near 0 can be known."""
    return float(np.abs(q * np.outer(x, x)).sum() + np.abs(c * x).sum() + abs(constant))


def build_quadratic_model(m, types, lower, upper, q, c, constant, rows, sides):
    """min x'Qx + c'x + constant over columns of the given types and bounds
    (infinite where not finite) and rows <= sides; returns the columns."""
    x = [m.addVar(lb=max(lo, -INF), ub=min(hi, INF), vtype=t) for t, lo, hi in zip(types, lower, upper)]
    for row, side in zip(rows, sides):
        m.addLConstr(pm.LinExpr(list(row), x), "<", side)
    n = len(x)
    m.setObjective(pm.quicksum(q[i, j] * x[i] * x[j] for i in range(n) for j in range(n))
                   + pm.LinExpr(list(c), x) + constant)
    return x
