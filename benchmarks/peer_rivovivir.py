"""The three peer benchmarks through rivovivir's scalar API: build, then
optimize with TimeLimit 0 and presolve off. Run alone it builds one model
and prints its times as JSON:

    python benchmarks/peer_rivovivir.py lqcp 600
"""
import json
import sys
import time

import peer_data
import rivovivir as pm


def lqcp(m, n):
    dx, dt, h2, a, yt = peer_data.lqcp_constants(n)
    y = m.addVars(n + 1, n + 1, lb=0.0, ub=1.0)
    u = m.addVars(n + 1, lb=-1.0, ub=1.0)
    m.setObjective((dx / 4) * (
        (y[n, 0] - yt[0]) * (y[n, 0] - yt[0])
        + 2 * pm.quicksum((y[n, j] - yt[j]) * (y[n, j] - yt[j]) for j in range(1, n))
        + (y[n, n] - yt[n]) * (y[n, n] - yt[n])
        + 0.5 * a * dt * pm.quicksum(u[i] * u[i] for i in range(1, n))
        + 0.25 * a * dt * u[n] * u[n]))
    m.addConstrs(
        (y[i + 1, j] - y[i, j]) / dt
        - 0.5 * (y[i, j - 1] - 2 * y[i, j] + y[i, j + 1] + y[i + 1, j - 1] - 2 * y[i + 1, j] + y[i + 1, j + 1]) / h2
        == 0 for i in range(n) for j in range(1, n))
    m.addConstrs(y[0, j] == 0 for j in range(n + 1))
    m.addConstrs(y[i, 2] - 4 * y[i, 1] + 3 * y[i, 0] == 0 for i in range(1, n))
    m.addConstrs(y[i, n - 2] - 4 * y[i, n - 1] + 3 * y[i, n] - 2 * dx * (u[i] - y[i, n]) == 0
                 for i in range(1, n))


def facility(m, n):
    g = f = n
    pts = range(g + 1)
    M = peer_data.BIG_M
    d = m.addVar(lb=-pm.PMR.INFINITY, obj=1.0)
    y = m.addVars(f, 2, ub=1.0)
    s = m.addVars(g + 1, g + 1, f)
    z = m.addVars(g + 1, g + 1, f, vtype=pm.PMR.BINARY)
    r = m.addVars(g + 1, g + 1, f, 2, lb=-pm.PMR.INFINITY)
    m.addConstrs(z.sum(i, j, "*") == 1 for i in pts for j in pts)
    m.addConstrs(s[i, j, q] == d + M * (1 - z[i, j, q]) for i in pts for j in pts for q in range(f))
    m.addConstrs(r[i, j, q, 0] == i / g - y[q, 0] for i in pts for j in pts for q in range(f))
    m.addConstrs(r[i, j, q, 1] == j / g - y[q, 1] for i in pts for j in pts for q in range(f))
    m.addConstrs(r[i, j, q, k] >= -s[i, j, q] for i in pts for j in pts for q in range(f) for k in range(2))
    m.addConstrs(r[i, j, q, k] <= s[i, j, q] for i in pts for j in pts for q in range(f) for k in range(2))


def sparse(m, n):
    cols, vals, cost = peer_data.sparse_data(n)
    cols, vals = cols.tolist(), vals.tolist()
    x = m.addVars(n, lb=0.0, ub=10.0, obj=cost.tolist())
    xs = list(x.values())
    add, LinExpr, le = m.addLConstr, pm.LinExpr, pm.PMR.LESS_EQUAL
    for i in range(n):
        add(LinExpr(vals[i], [xs[j] for j in cols[i]]), le, 1.0)


def run(model, n):
    start = time.perf_counter()
    env = pm.Env(empty=True)
    env.setParam("OutputFlag", 0)
    env.start()
    m = pm.Model(env=env)
    {"lqcp": lqcp, "facility": facility, "sparse": sparse}[model](m, n)
    built = time.perf_counter()
    m.Params.TimeLimit = 0.0
    m.Params.Presolve = 0
    m.optimize()
    solved = time.perf_counter()
    return {"build": built - start, "solve": solved - built}


if __name__ == "__main__":
    print(json.dumps(run(sys.argv[1], int(sys.argv[2]))))
