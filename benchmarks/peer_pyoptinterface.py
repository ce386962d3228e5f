"""The three peer benchmarks through pyoptinterface with HiGHS (a peer for
timing only, installed in the benchmark environment): build, then optimize
with a time limit of 0 and presolve off. Run alone it builds one model and
prints its times as JSON:

    python benchmarks/peer_pyoptinterface.py lqcp 600
"""
import json
import sys
import time

import peer_data
import pyoptinterface as poi
from pyoptinterface import highs


def lqcp(m, n):
    dx, dt, h2, a, yt = peer_data.lqcp_constants(n)
    y = {(i, j): m.add_variable(lb=0.0, ub=1.0) for i in range(n + 1) for j in range(n + 1)}
    u = {i: m.add_variable(lb=-1.0, ub=1.0) for i in range(n + 1)}
    m.set_objective((dx / 4) * (
        (y[n, 0] - yt[0]) * (y[n, 0] - yt[0])
        + 2 * poi.quicksum((y[n, j] - yt[j]) * (y[n, j] - yt[j]) for j in range(1, n))
        + (y[n, n] - yt[n]) * (y[n, n] - yt[n])
        + 0.5 * a * dt * poi.quicksum(u[i] * u[i] for i in range(1, n))
        + 0.25 * a * dt * u[n] * u[n]), poi.ObjectiveSense.Minimize)
    add, eq = m.add_linear_constraint, poi.Eq
    for i in range(n):
        for j in range(1, n):
            add((y[i + 1, j] - y[i, j]) / dt
                - 0.5 * (y[i, j - 1] - 2 * y[i, j] + y[i, j + 1] + y[i + 1, j - 1] - 2 * y[i + 1, j]
                         + y[i + 1, j + 1]) / h2, eq, 0.0)
    for j in range(n + 1):
        add(1.0 * y[0, j], eq, 0.0)
    for i in range(1, n):
        add(y[i, 2] - 4 * y[i, 1] + 3 * y[i, 0], eq, 0.0)
    for i in range(1, n):
        add(y[i, n - 2] - 4 * y[i, n - 1] + 3 * y[i, n] - 2 * dx * (u[i] - y[i, n]), eq, 0.0)


def facility(m, n):
    g = f = n
    pts = range(g + 1)
    M = peer_data.BIG_M
    inf = float("inf")
    d = m.add_variable(lb=-inf)
    y = {(q, k): m.add_variable(lb=0.0, ub=1.0) for q in range(f) for k in range(2)}
    s = {(i, j, q): m.add_variable(lb=0.0) for i in pts for j in pts for q in range(f)}
    z = {(i, j, q): m.add_variable(domain=poi.VariableDomain.Binary)
         for i in pts for j in pts for q in range(f)}
    r = {(i, j, q, k): m.add_variable(lb=-inf)
         for i in pts for j in pts for q in range(f) for k in range(2)}
    m.set_objective(1.0 * d, poi.ObjectiveSense.Minimize)
    add, eq, ge, le = m.add_linear_constraint, poi.Eq, poi.Geq, poi.Leq
    for i in pts:
        for j in pts:
            add(poi.quicksum(z[i, j, q] for q in range(f)), eq, 1.0)
    for i in pts:
        for j in pts:
            for q in range(f):
                add(s[i, j, q] - (d + M * (1 - z[i, j, q])), eq, 0.0)
    for k, c in ((0, lambda i, j: i / g), (1, lambda i, j: j / g)):
        for i in pts:
            for j in pts:
                for q in range(f):
                    add(r[i, j, q, k] - (c(i, j) - y[q, k]), eq, 0.0)
    for i in pts:
        for j in pts:
            for q in range(f):
                for k in range(2):
                    add(r[i, j, q, k] + s[i, j, q], ge, 0.0)
    for i in pts:
        for j in pts:
            for q in range(f):
                for k in range(2):
                    add(r[i, j, q, k] - s[i, j, q], le, 0.0)


def sparse(m, n):
    cols, vals, cost = peer_data.sparse_data(n)
    cols, vals = cols.tolist(), vals.tolist()
    x = [m.add_variable(lb=0.0, ub=10.0) for j in range(n)]
    m.set_objective(poi.ScalarAffineFunction(cost.tolist(), [v.index for v in x]), poi.ObjectiveSense.Minimize)
    add, saf, le = m.add_linear_constraint, poi.ScalarAffineFunction, poi.Leq
    for i in range(n):
        add(saf(vals[i], cols[i]), le, 1.0)


def run(model, n):
    start = time.perf_counter()
    highs.autoload_library()
    m = highs.Model()
    m.set_model_attribute(poi.ModelAttribute.Silent, True)
    {"lqcp": lqcp, "facility": facility, "sparse": sparse}[model](m, n)
    built = time.perf_counter()
    m.set_model_attribute(poi.ModelAttribute.TimeLimitSec, 0.0)
    m.set_raw_parameter("presolve", "off")
    m.optimize()
    solved = time.perf_counter()
    return {"build": built - start, "solve": solved - built}


if __name__ == "__main__":
    print(json.dumps(run(sys.argv[1], int(sys.argv[2]))))
