"""The floor of the peer benchmarks: each model made as numpy arrays (rows
in compressed form, built by whole-array operations) and handed to HiGHS in
one Highs_passModel call, then run with a time limit of 0 and presolve
off. Run alone it builds one model and prints its times as JSON:

    python benchmarks/peer_floor.py lqcp 600
"""
import ctypes
import json
import os
import sys
import time

import numpy as np

import peer_data

INF = float("inf")


def load_highs():
    import highsbox
    path = os.path.join(os.path.dirname(highsbox.__file__), "highs_dist", "lib", "libhighs.so")
    lib = ctypes.CDLL(path)
    P, I, D = ctypes.c_void_p, ctypes.c_int, ctypes.c_double
    lib.Highs_create.restype = P
    lib.Highs_destroy.argtypes = [P]
    lib.Highs_run.argtypes = [P]
    lib.Highs_setBoolOptionValue.argtypes = [P, ctypes.c_char_p, I]
    lib.Highs_setDoubleOptionValue.argtypes = [P, ctypes.c_char_p, D]
    lib.Highs_setStringOptionValue.argtypes = [P, ctypes.c_char_p, ctypes.c_char_p]
    lib.Highs_passModel.argtypes = [P, I, I, I, I, I, I, I, D] + [P] * 12
    return lib


class Blocks:
    """Rows added block by block: each block is k rows of the same length,
    given as (k x len) arrays of columns and values and its row bounds."""

    def __init__(self):
        self.cols, self.vals, self.lens, self.lo, self.hi = [], [], [], [], []

    def add(self, cols, vals, lo, hi):
        cols = np.asarray(cols, dtype=np.int32)
        k, width = cols.shape
        self.cols.append(cols.ravel())
        self.vals.append(np.broadcast_to(np.asarray(vals, dtype=np.float64), (k, width)).ravel())
        self.lens.append(np.full(k, width, dtype=np.int32))
        self.lo.append(np.broadcast_to(np.asarray(lo, dtype=np.float64), (k,)))
        self.hi.append(np.broadcast_to(np.asarray(hi, dtype=np.float64), (k,)))

    def csr(self):
        start = np.zeros(sum(len(x) for x in self.lens) + 1, dtype=np.int32)
        np.cumsum(np.concatenate(self.lens), out=start[1:])
        return (start, np.concatenate(self.cols), np.concatenate(self.vals),
                np.concatenate(self.lo), np.concatenate(self.hi))


class Model:
    def __init__(self, ncols):
        self.cost = np.zeros(ncols)
        self.lb = np.zeros(ncols)
        self.ub = np.full(ncols, INF)
        self.integrality = None
        self.rows = Blocks()
        self.offset = 0.0
        self.hessian = None  # (start, index, value), lower triangle by columns


def lqcp(n):
    dx, dt, h2, a, yt = peer_data.lqcp_constants(n)
    side = n + 1
    y = np.arange(side * side, dtype=np.int32).reshape(side, side)
    u = side * side + np.arange(side, dtype=np.int32)
    m = Model(side * side + side)
    m.ub[:] = 1.0
    m.lb[side * side:] = -1.0
    # Objective: a diagonal Hessian (HiGHS minimises c'x + x'Qx/2).
    w_y = np.full(side, 2.0 * dx / 4)
    w_y[[0, n]] = dx / 4
    w_u = np.zeros(side)
    w_u[1:n] = dx / 4 * 0.5 * a * dt
    w_u[n] = dx / 4 * 0.25 * a * dt
    yt = np.asarray(yt)
    diag = np.zeros(side * side + side)
    diag[y[n]] = 2 * w_y
    diag[u] = 2 * w_u
    m.cost[y[n]] = -2.0 * yt * w_y
    m.offset = float(np.sum(w_y * yt * yt))
    nzq = np.flatnonzero(diag).astype(np.int32)
    start = np.zeros(len(diag) + 1, dtype=np.int32)
    start[1:] = np.cumsum(diag != 0)
    m.hessian = (start, nzq, diag[nzq])
    c = -0.5 / h2
    i, j = np.meshgrid(np.arange(n), np.arange(1, n), indexing="ij")
    i, j = i.ravel(), j.ravel()
    m.rows.add(np.stack([y[i + 1, j], y[i, j], y[i, j - 1], y[i, j + 1], y[i + 1, j - 1], y[i + 1, j + 1]], 1),
               [1 / dt + 1 / h2, -1 / dt + 1 / h2, c, c, c, c], 0.0, 0.0)
    m.rows.add(y[0, :, None], [1.0], 0.0, 0.0)
    i = np.arange(1, n)
    m.rows.add(np.stack([y[i, 2], y[i, 1], y[i, 0]], 1), [1.0, -4.0, 3.0], 0.0, 0.0)
    m.rows.add(np.stack([y[i, n - 2], y[i, n - 1], y[i, n], u[i]], 1), [1.0, -4.0, 3.0 + 2 * dx, -2 * dx], 0.0, 0.0)
    return m


def facility(n):
    g = f = n
    pts = g + 1
    ns = pts * pts * f
    d = 0
    y = 1 + np.arange(f * 2, dtype=np.int32).reshape(f, 2)
    s = 1 + 2 * f + np.arange(ns, dtype=np.int32).reshape(pts, pts, f)
    z = s + ns
    r = (1 + 2 * f + 2 * ns + np.arange(2 * ns, dtype=np.int32)).reshape(pts, pts, f, 2)
    m = Model(1 + 2 * f + 4 * ns)
    m.lb[d], m.cost[d] = -INF, 1.0
    m.ub[y.ravel()] = 1.0
    m.ub[z.ravel()] = 1.0
    m.lb[r.ravel()] = -INF
    m.integrality = np.zeros(len(m.lb), dtype=np.int32)
    m.integrality[z.ravel()] = 1
    M = peer_data.BIG_M
    m.rows.add(z.reshape(pts * pts, f), [1.0], 1.0, 1.0)
    m.rows.add(np.stack([s.ravel(), np.full(ns, d, dtype=np.int32), z.ravel()], 1), [1.0, -1.0, M], M, M)
    grid = np.arange(pts) / g
    for k, c in ((0, grid[:, None, None]), (1, grid[None, :, None])):
        rhs = np.broadcast_to(c, (pts, pts, f)).ravel()
        m.rows.add(np.stack([r[..., k].ravel(), np.broadcast_to(y[:, k], (pts, pts, f)).ravel()], 1),
                   [1.0, 1.0], rhs, rhs)
    rs = np.stack([r.ravel(), np.repeat(s.ravel(), 2)], 1)
    m.rows.add(rs, [1.0, 1.0], 0.0, INF)
    m.rows.add(rs, [1.0, -1.0], -INF, 0.0)
    return m


def sparse(n):
    cols, vals, cost = peer_data.sparse_data(n)
    m = Model(n)
    m.cost[:] = cost
    m.ub[:] = 10.0
    m.rows.add(cols, vals, -INF, 1.0)
    return m


def pass_and_run(lib, m, options=()):
    """Returns the time at which HiGHS holds the model. `options`: further
    (name, value) text options of HiGHS, as bytes."""
    start, index, value, lo, hi = m.rows.csr()
    h = lib.Highs_create()
    lib.Highs_setBoolOptionValue(h, b"output_flag", 0)
    lib.Highs_setDoubleOptionValue(h, b"time_limit", 0.0)
    for name, text in options:
        lib.Highs_setStringOptionValue(h, name, text)
    q = m.hessian
    ptr = lambda a: None if a is None else a.ctypes.data  # noqa: E731
    status = lib.Highs_passModel(
        h, len(m.cost), len(lo), len(index), 0 if q is None else len(q[1]), 2, 1, 1, m.offset,
        ptr(m.cost), ptr(m.lb), ptr(m.ub), ptr(lo), ptr(hi), ptr(start), ptr(index), ptr(value),
        *(ptr(a) for a in (q or (None, None, None))), ptr(m.integrality))
    assert status == 0, status
    handed = time.perf_counter()
    lib.Highs_run(h)
    lib.Highs_destroy(h)
    return handed


def run(model, n):
    start = time.perf_counter()
    lib = load_highs()
    m = {"lqcp": lqcp, "facility": facility, "sparse": sparse}[model](n)
    built = time.perf_counter()
    pass_and_run(lib, m, [(b"presolve", b"off")])
    solved = time.perf_counter()
    return {"build": built - start, "solve": solved - built}


if __name__ == "__main__":
    print(json.dumps(run(sys.argv[1], int(sys.argv[2]))))
