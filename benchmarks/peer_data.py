"""The three model-building benchmarks shared by the peer comparison: their
constants, sizes and the random data of the sparse model.

- LQCP: a discretised linear-quadratic control problem on an (N+1) x (N+1)
  grid, quadratic objective, equality rows of up to six terms.
- Facility location: F facilities for (G+1)^2 customers under infinity-norm
  distances, G = F = N, binary assignments, big-M rows.
- Sparse: n rows and n columns, 10 distinct random columns per row,
  x in [0, 10], minimise c'x subject to Ax <= 1.
"""
import numpy as np

# Sizes of the comparison: about 2.2M, 1.1M and 3M nonzeros.
SIZES = {"lqcp": 600, "facility": 40, "sparse": 300_000}

TERMS_PER_ROW = 10
BIG_M = 2.828


def lqcp_constants(n):
    """dx, dt, h2, a and the target profile yt[j]."""
    dx = 1.0 / n
    dt = 1.58 / n
    return dx, dt, dx * dx, 0.001, [0.5 * (1 - (j * dx) ** 2) for j in range(n + 1)]


def sparse_data(n, seed=1):
    """Columns (n x 10, distinct within a row), coefficients in [-1, 1) and
    costs in [-1, 0), as numpy arrays, the same for every peer."""
    rng = np.random.default_rng(seed)
    cols = rng.integers(0, n, size=(n, TERMS_PER_ROW))
    while True:
        s = np.sort(cols, axis=1)
        bad = np.flatnonzero((s[:, 1:] == s[:, :-1]).any(axis=1))
        if not len(bad):
            break
        cols[bad] = rng.integers(0, n, size=(len(bad), TERMS_PER_ROW))
    vals = rng.uniform(-1.0, 1.0, size=(n, TERMS_PER_ROW))
    cost = -rng.uniform(0.0, 1.0, size=n)
    return cols.astype(np.int32), vals, cost


def nonzeros(model, n):
    """The constraint matrix's nonzeros at size n."""
    if model == "lqcp":
        return 6 * n * (n - 1) + (n + 1) + 7 * (n - 1)
    if model == "facility":
        pts = (n + 1) ** 2
        return pts * n + pts * n * 15
    return TERMS_PER_ROW * n
