"""The coefficient matrices of the matrix-style benchmarks, made with numpy
and scipy.sparse as a user of the matrix API would make them (the formulas
of peer_data.py), and the sizes compared.
"""
import numpy as np
import scipy.sparse as sp

import peer_data

# About 2.2M and 6M (LQCP), 1.1M and 8.4M (facility), 3M and 10M (sparse)
# and 4M and 9M (basic) nonzeros.
SIZES = {"lqcp": (600, 1000), "facility": (40, 80), "sparse": (300_000, 1_000_000),
         "sparse_expr": (300_000, 1_000_000), "basic": (1000, 1500)}


def nonzeros(model, n):
    if model == "basic":
        return 4 * n * n
    return peer_data.nonzeros("sparse" if model == "sparse_expr" else model, n)


def rows_of(cols, vals, ncols):
    """A csr_matrix whose row k holds vals[k] at the columns cols[k]."""
    cols = np.asarray(cols)
    k, width = cols.shape
    vals = np.broadcast_to(np.asarray(vals, dtype=float), (k, width))
    return sp.csr_matrix((vals.ravel(), cols.ravel(), np.arange(0, k * width + 1, width)), shape=(k, ncols))


def lqcp_weights(n):
    """The objective's weights of y[n, j] - yt[j] and of u[i]."""
    dx, dt, _, a, _ = peer_data.lqcp_constants(n)
    w_y = np.full(n + 1, 2.0 * dx / 4)
    w_y[[0, n]] = dx / 4
    w_u = np.zeros(n + 1)
    w_u[1:n] = dx / 4 * 0.5 * a * dt
    w_u[n] = dx / 4 * 0.25 * a * dt
    return w_y, w_u


def lqcp_rows(n):
    """The rows over the flattened y (and u): the discretised equation, the
    two boundary conditions, and the control's part of the last one."""
    dx, dt, h2, _, _ = peer_data.lqcp_constants(n)
    side = n + 1
    y = np.arange(side * side).reshape(side, side)
    c = -0.5 / h2
    i, j = np.meshgrid(np.arange(n), np.arange(1, n), indexing="ij")
    i, j = i.ravel(), j.ravel()
    pde = rows_of(np.stack([y[i + 1, j], y[i, j], y[i, j - 1], y[i, j + 1], y[i + 1, j - 1], y[i + 1, j + 1]], 1),
                  [1 / dt + 1 / h2, -1 / dt + 1 / h2, c, c, c, c], side * side)
    i = np.arange(1, n)
    start = rows_of(np.stack([y[i, 2], y[i, 1], y[i, 0]], 1), [1.0, -4.0, 3.0], side * side)
    end = rows_of(np.stack([y[i, n - 2], y[i, n - 1], y[i, n]], 1), [1.0, -4.0, 3.0 + 2 * dx], side * side)
    control = rows_of(i[:, None], [-2 * dx], side)
    return pde, start, end, control


def facility_blocks(n):
    """Over s, z (p, q) and r (p, q, k), with p the grid point (i, j) and q
    the facility: the assignment rows, d in every big-M row, y[q, k] for
    every r[p, q, k], the pairing of r[p, q, k] with s[p, q], and the grid
    coordinates i/G and j/G."""
    pts, f = (n + 1) ** 2, n
    ns = pts * f
    assign = sp.kron(sp.identity(pts, format="csr"), np.ones((1, f)), format="csr")
    each_d = sp.csr_matrix(np.ones((ns, 1)))
    pick_y = sp.kron(np.ones((pts, 1)), sp.identity(2 * f, format="csr"), format="csr")
    pairs = sp.kron(sp.identity(ns, format="csr"), np.ones((2, 1)), format="csr")
    grid = np.arange(n + 1) / n
    coords = np.stack(np.broadcast_arrays(grid[:, None, None], grid[None, :, None]), -1)  # (G+1, G+1, 1, 2)
    rhs = np.broadcast_to(coords, (n + 1, n + 1, f, 2)).ravel()
    return assign, each_d, pick_y, pairs, rhs


def sparse_matrix(n):
    cols, vals, cost = peer_data.sparse_data(n)
    return rows_of(cols, vals, n), cost
