"""Seeded families of continuous models with quadratic constraints and
cones, for benchmarks/bench_socp.py: each model stated once as a
`ConicModel` (linear objective, bounds, linear rows and quadratic parts
given by a factor L with W = L'L), which the module gets as a user writes it
(x'Wx in a quadratic constraint) and Clarabel as second-order cones.

Quadratic parts (`Part`):
  ball     x'Wx + a'x <= b
  cone     x'Wx <= t^2            (t >= 0)
  rotated  x'Wx <= s z            (s, z >= 0)
"""
from dataclasses import dataclass, field

import numpy as np
import scipy.sparse as sp


@dataclass
class Part:
    kind: str
    L: sp.csr_matrix           # rows of the factor, over all columns
    W: sp.csr_matrix = None    # as the user writes it (default L'L)
    a: np.ndarray = None       # ball: linear terms
    b: float = 0.0             # ball: right-hand side
    t: int = -1                # cone: t; rotated: s
    z: int = -1                # rotated: z

    def quadratic(self):
        return self.W if self.W is not None else (self.L.T @ self.L).tocsr()


@dataclass
class ConicModel:
    name: str
    c: np.ndarray              # minimise c'x
    lb: np.ndarray
    ub: np.ndarray
    A: sp.csr_matrix = None    # rows lo <= A x <= hi
    lo: np.ndarray = None
    hi: np.ndarray = None
    parts: list = field(default_factory=list)

    @property
    def n(self):
        return len(self.c)


def _rows(rows, n):
    return sp.csr_matrix(np.atleast_2d(rows)) if rows is not None else sp.csr_matrix((0, n))


def balls(n, seed, radius=100.0):
    """min c'x over a budget row and a weighted ball sum w x^2 <= R^2, with
    bounds, as (a) of the convex families: sizes of 1 to 1e3."""
    rng = np.random.default_rng(seed)
    w = rng.uniform(0.5, 1.6, n)
    ub = rng.uniform(0.3, 0.8, n) * radius
    c = -rng.uniform(0.5, 2.0, n)
    A = sp.csr_matrix(np.ones((1, n)))
    hi = np.array([0.6 * ub.sum()])
    L = sp.diags(np.sqrt(w)).tocsr()
    return ConicModel(f"ball n={n}", c, np.zeros(n), ub, A, np.array([-np.inf]), hi,
                      [Part("ball", L, W=sp.diags(w).tocsr(), a=np.zeros(n), b=radius ** 2)])


def _definite(n, rng, negative=True):
    """A dense positive definite W with negative entries off its diagonal."""
    B = rng.normal(size=(n, n)) / np.sqrt(n)
    W = B.T @ B + 0.1 * np.eye(n)
    if negative:
        W -= 0.05 * (np.ones((n, n)) - np.eye(n)) / n
    return W


def cones(n, seed, dense):
    """min t + c'x s.t. x'Wx <= t^2, sum x = n, -10 <= x <= 10; W dense
    (negative entries off the diagonal) or diagonal."""
    rng = np.random.default_rng(seed)
    if dense:
        W = sp.csr_matrix(_definite(n, rng))
        L = sp.csr_matrix(np.linalg.cholesky(W.toarray()).T)
    else:
        w = rng.uniform(0.5, 2.0, n)
        W, L = sp.diags(w).tocsr(), sp.diags(np.sqrt(w)).tocsr()
    c = np.concatenate([0.1 * rng.normal(size=n), [1.0]])
    Lfull = sp.hstack([L, sp.csr_matrix((n, 1))]).tocsr()
    Wfull = sp.block_diag([W, sp.csr_matrix((1, 1))]).tocsr()
    A = sp.csr_matrix(np.concatenate([np.ones(n), [0.0]])[None, :])
    lb = np.concatenate([-10 * np.ones(n), [0.0]])
    ub = np.concatenate([10 * np.ones(n), [np.inf]])
    return ConicModel(f"cone {'dense' if dense else 'diagonal'} W n={n}", c, lb, ub, A, np.array([n * 1.0]),
                      np.array([n * 1.0]), [Part("cone", Lfull, W=Wfull, t=n)])


def rotated(n, seed):
    """Perspective terms x_i^2 <= s_i z_i: min sum s_i + c'x s.t. sum z = 1,
    sum x = 1, z >= 0 (x_i^2 / z_i summed: a fractional variance)."""
    rng = np.random.default_rng(seed)
    cols = 3 * n  # x, s, z
    c = np.concatenate([0.01 * rng.normal(size=n), rng.uniform(0.5, 1.5, n), np.zeros(n)])
    lb = np.concatenate([-np.inf * np.ones(n), np.zeros(2 * n)])
    ub = np.inf * np.ones(cols)
    A = sp.csr_matrix(np.vstack([np.concatenate([np.zeros(2 * n), np.ones(n)]),
                                 np.concatenate([np.ones(n), np.zeros(2 * n)])]))
    parts = []
    for i in range(n):
        L = sp.csr_matrix(([1.0], ([0], [i])), shape=(1, cols))
        parts.append(Part("rotated", L, t=n + i, z=2 * n + i))
    return ConicModel(f"rotated n={n}", c, lb, ub, A, np.array([1.0, 1.0]), np.array([1.0, 1.0]), parts)


def portfolio(n, seed, factors=10, budget=1e6):
    """max mu'x s.t. sum x = budget (dollars), x >= 0, x'Sx <= (0.02 budget)^2,
    S = F F' + D of a factor model, stated with factor columns y = F'x
    (y'y + sum d x^2 <= limit), as a user of a factor model writes it."""
    rng = np.random.default_rng(seed)
    F = rng.normal(size=(n, factors)) * 0.05
    d = rng.uniform(0.01, 0.05, n) ** 2
    mu = rng.uniform(0.02, 0.15, n)
    cols = n + factors
    c = -np.concatenate([mu, np.zeros(factors)])
    lb = np.concatenate([np.zeros(n), -np.inf * np.ones(factors)])
    ub = np.inf * np.ones(cols)
    A = sp.vstack([sp.csr_matrix(np.concatenate([np.ones(n), np.zeros(factors)])[None, :]),
                   sp.hstack([sp.csr_matrix(F.T), -sp.eye(factors)])]).tocsr()
    lo = np.concatenate([[budget], np.zeros(factors)])
    L = sp.diags(np.concatenate([np.sqrt(d), np.ones(factors)])).tocsr()
    W = sp.diags(np.concatenate([d, np.ones(factors)])).tocsr()
    return ConicModel(f"portfolio $ n={n}", c, lb, ub, A, lo, lo.copy(),
                      [Part("ball", L, W=W, a=np.zeros(cols), b=(0.02 * budget) ** 2)])


def robust_lp(n, seed, rows=None):
    """min c'x s.t. a_i'x + |P_i x|_2 <= b_i, 0 <= x <= 10: each row's
    uncertainty as t_i with a_i'x + t_i <= b_i and x'P_i'P_i x <= t_i^2."""
    rng = np.random.default_rng(seed)
    m = rows or max(2, n // 10)
    cols = n + m
    c = np.concatenate([-rng.uniform(0.5, 1.5, n), np.zeros(m)])
    Ablock = sp.random(m, n, density=min(1.0, 20.0 / n), random_state=seed, format="csr")
    A = sp.hstack([Ablock, sp.eye(m)]).tocsr()
    hi = np.full(m, float(n) / 4)
    lb = np.zeros(cols)
    ub = np.concatenate([10 * np.ones(n), np.inf * np.ones(m)])
    parts = []
    for i in range(m):
        support = rng.choice(n, size=min(n, 5), replace=False)
        P = sp.csr_matrix((0.1 * rng.uniform(size=len(support)), (np.arange(len(support)), support)),
                          shape=(len(support), cols))
        parts.append(Part("cone", P, t=n + i))
    return ConicModel(f"robust LP n={n}", c, lb, ub, A, -np.inf * np.ones(m), hi, parts)


def market_impact(assets, seed, budget=4e6 * 10):
    """(b) of the convex families for `assets` assets, in dollars: max sum
    a_i x_i - b_i t_i s.t. s_i^2 <= x_i, x_i^2 <= s_i t_i (t >= x^1.5),
    x_i <= u_i, sum x <= budget."""
    rng = np.random.default_rng(seed)
    k = assets
    cols = 3 * k  # x, s, t
    a = rng.uniform(0.004, 0.01, k)
    b = rng.uniform(0.8e-6, 2e-6, k)
    u = rng.uniform(1e6, 5e6, k)
    c = -np.concatenate([a, np.zeros(k), -b])
    lb = np.zeros(cols)
    ub = np.concatenate([u, np.inf * np.ones(2 * k)])
    A = sp.csr_matrix(np.concatenate([np.ones(k), np.zeros(2 * k)])[None, :])
    parts = []
    for i in range(k):
        # s^2 - x <= 0
        Ls = sp.csr_matrix(([1.0], ([0], [k + i])), shape=(1, cols))
        lin = np.zeros(cols)
        lin[i] = -1.0
        parts.append(Part("ball", Ls, a=lin, b=0.0))
        # x^2 <= s t
        Lx = sp.csr_matrix(([1.0], ([0], [i])), shape=(1, cols))
        parts.append(Part("rotated", Lx, t=k + i, z=2 * k + i))
    return ConicModel(f"market impact {k} assets", c, lb, ub, A, np.array([-np.inf]), np.array([budget * k / 10]),
                      parts)


FAMILIES = {
    "ball": lambda size, seed: balls(size, seed),
    "cone-dense": lambda size, seed: cones(size, seed, True),
    "cone-diagonal": lambda size, seed: cones(size, seed, False),
    "rotated": lambda size, seed: rotated(size, seed),
    "portfolio": lambda size, seed: portfolio(size, seed),
    "robust-lp": lambda size, seed: robust_lp(size, seed),
    "market-impact": lambda size, seed: market_impact(size, seed),
}
