"""Exact references for models with integers and quadratic parts: each
enumerates the integers and solves what is left of the model exactly."""
import itertools

import numpy as np


def closest_lattice_point(w, centre):
    """The integer vector a minimising (a - centre)'W(a - centre), W positive
    definite, and that minimum: a depth-first search over the coordinates in
    the order of W's Cholesky factor, each within the sphere of the best
    value found so far."""
    n = len(centre)
    r = np.linalg.cholesky(w).T  # W = R'R, R upper triangular
    best = [np.inf, None]
    a = np.zeros(n)

    def descend(k, partial):
        # Coordinate k given those after it, outward from its best value:
        # each step further costs more, and the search stops at the first
        # that passes the best found (the bound shrinks as leaves come).
        rest = r[k, k + 1:] @ (a[k + 1:] - centre[k + 1:])
        middle = centre[k] - rest / r[k, k]
        below, above = np.floor(middle), np.floor(middle) + 1
        while True:
            value = above if abs(above - middle) < abs(below - middle) else below
            term = (r[k, k] * (value - centre[k]) + rest) ** 2
            if partial + term >= best[0]:
                return
            if value == above:
                above += 1
            else:
                below -= 1
            a[k] = value
            if k == 0:
                best[:] = [partial + term, a.copy()]
            else:
                descend(k - 1, partial + term)

    descend(n - 1, 0.0)
    return best[1], best[0]


def box_qp(q, c, lo, hi, a=None, b=None):
    """min x'Qx + c'x over lo <= x <= hi with A x = b (Q positive definite on
    the box's faces), by its active sets: each column free or at a bound,
    the free ones from the optimality conditions. For a few columns."""
    n = len(c)
    a = np.zeros((0, n)) if a is None else np.atleast_2d(a)
    b = np.zeros(0) if b is None else np.atleast_1d(b)
    best = np.inf
    for act in itertools.product((0, 1, 2), repeat=n):  # free, at lo, at hi
        act = np.array(act)
        at = act > 0
        x = np.where(act == 1, lo, np.where(act == 2, hi, 0.0))
        free = np.where(~at)[0]
        k, m = len(free), a.shape[0]
        kkt = np.zeros((k + m, k + m))
        kkt[:k, :k] = 2 * q[np.ix_(free, free)]
        kkt[:k, k:] = a[:, free].T
        kkt[k:, :k] = a[:, free]
        rhs = np.r_[-c[free] - 2 * q[np.ix_(free, np.where(at)[0])] @ x[at], b - a[:, at] @ x[at]]
        sol = np.linalg.lstsq(kkt, rhs, rcond=None)[0]
        if np.linalg.norm(kkt @ sol - rhs) > 1e-7 * (1 + np.linalg.norm(rhs)):
            continue
        x[free] = sol[:k]
        if np.any(x < lo - 1e-9 * (1 + np.abs(lo))) or np.any(x > hi + 1e-9 * (1 + np.abs(hi))):
            continue
        best = min(best, x @ q @ x + c @ x)
    return best
