"""The matrix-style benchmarks through linopy 0.10 with HiGHS (a timing peer
only, from the benchmark environment): build, then solve through HiGHS's
own interface ("direct") with a time limit of 0 and presolve off. The
hand-over is timed on its own (to_highspy, which solve then repeats; the
total counts it once). Run alone it builds one
model and prints its times as JSON:

    /work/benchenv/bin/python benchmarks/peer_linopy.py basic 1000
"""
import json
import sys
import time
import warnings

import numpy as np
import pandas as pd
import xarray as xr

import linopy
import peer_data


def axis(name, n):
    return pd.RangeIndex(n, name=name)


# Absent slots from shift() contribute nothing, which is what the rows mean.
warnings.filterwarnings("ignore", category=linopy.LinopySemanticsWarning if hasattr(linopy, "LinopySemanticsWarning")
                        else Warning, message=".*absent slots.*")


def lqcp(m, n):
    dx, dt, h2, a, yt = peer_data.lqcp_constants(n)
    side = n + 1
    i, j = axis("i", side), axis("j", side)
    y = m.add_variables(lower=0.0, upper=1.0, coords=[i, j], name="y")
    u = m.add_variables(lower=-1.0, upper=1.0, coords=[i], name="u")
    w_y = np.full(side, 2.0 * dx / 4)
    w_y[[0, n]] = dx / 4
    w_u = np.zeros(side)
    w_u[1:n] = dx / 4 * 0.5 * a * dt
    w_u[n] = dx / 4 * 0.25 * a * dt
    # linopy takes no constant in an objective: sum w (y - yt)^2 without sum w yt^2.
    last = y.isel(i=n, drop=True)
    weight, target = xr.DataArray(w_y, coords=[j]), xr.DataArray(np.asarray(yt), coords=[j])
    m.add_objective((weight * last * last).sum() - (2 * weight * target * last).sum()
                    + (xr.DataArray(w_u, coords=[i]) * u * u).sum())
    up = y.shift(i=-1)
    pde = ((up - y) / dt - 0.5 * (y.shift(j=1) - 2 * y + y.shift(j=-1) + up.shift(j=1) - 2 * up
                                   + up.shift(j=-1)) / h2)
    ii, jj = np.meshgrid(np.arange(side), np.arange(side), indexing="ij")
    inner = xr.DataArray((ii < n) & (jj >= 1) & (jj <= n - 1), coords=[i, j])
    m.add_constraints(pde == 0, mask=inner, name="pde")
    m.add_constraints(y.isel(i=0, drop=True) == 0, name="initial")
    rows = slice(1, n)
    col = lambda k: y.isel(i=rows, j=k, drop=True)  # noqa: E731
    m.add_constraints(col(2) - 4 * col(1) + 3 * col(0) == 0, name="left")
    m.add_constraints(col(n - 2) - 4 * col(n - 1) + 3 * col(n) - 2 * dx * (u.isel(i=rows) - col(n)) == 0,
                      name="right")


def facility(m, n):
    g = f = n
    i, j, q, k = axis("i", g + 1), axis("j", g + 1), axis("q", f), axis("k", 2)
    M = peer_data.BIG_M
    d = m.add_variables(name="d")
    y = m.add_variables(lower=0.0, upper=1.0, coords=[q, k], name="y")
    s = m.add_variables(lower=0.0, coords=[i, j, q], name="s")
    z = m.add_variables(coords=[i, j, q], binary=True, name="z")
    r = m.add_variables(coords=[i, j, q, k], name="r")
    m.add_objective(1.0 * d)
    m.add_constraints(z.sum("q") == 1, name="assign")
    m.add_constraints(s - d + M * z == M, name="bigm")
    grid = np.arange(g + 1) / g
    coords = xr.DataArray(np.stack(np.broadcast_arrays(grid[:, None], grid[None, :]), -1), coords=[i, j, k])
    m.add_constraints(r + y == coords, name="dist")
    m.add_constraints(r - s <= 0, name="upper")
    m.add_constraints(r + s >= 0, name="lower")


def sparse(m, n):
    cols, vals, cost = peer_data.sparse_data(n)
    row, term = axis("row", n), axis("term", peer_data.TERMS_PER_ROW)
    x = m.add_variables(lower=0.0, upper=10.0, coords=[axis("x", n)], name="x")
    picked = x.isel(x=xr.DataArray(cols, coords=[row, term]))
    m.add_constraints((xr.DataArray(vals, coords=[row, term]) * picked).sum("term") <= 1, name="rows")
    m.add_objective((xr.DataArray(cost, coords=[axis("x", n)]) * x).sum())


def basic(m, n):
    i, j = axis("i", n), axis("j", n)
    x = m.add_variables(coords=[i, j], name="x")
    y = m.add_variables(coords=[i, j], name="y")
    m.add_constraints(x - y >= xr.DataArray(np.arange(n, dtype=float), coords=[i]), name="diff")
    m.add_constraints(x + y >= 0, name="sum")
    m.add_objective((2 * x + y).sum())


MODELS = {"lqcp": lqcp, "facility": facility, "sparse": sparse, "sparse_expr": sparse, "basic": basic}


def run(model, n):
    start = time.perf_counter()
    m = linopy.Model()
    MODELS[model](m, n)
    built = time.perf_counter()
    # What solve(io_api="direct") does first: the model handed to HiGHS.
    h = m.to_highspy()
    handed = time.perf_counter()
    del h
    m.solve("highs", io_api="direct", time_limit=0.0, presolve="off", output_flag=False)
    solved = time.perf_counter() - (handed - built)
    return {"build": built - start, "handed": handed - start, "total": solved - start}


if __name__ == "__main__":
    print(json.dumps(run(sys.argv[1], int(sys.argv[2]))))
