"""Families of models with quadratic parts and integers, or with quadratic
constraints, stated once as arrays (`Spec`) and built from them either
through the module or through pyscipopt, so that both solve the same model.

Each family function returns a list of (name, Spec). A Spec holds columns
(bounds, types: C continuous, B binary, I integer, S semi-continuous),
linear rows lo <= A x <= hi, quadratic constraints x'Qx + a'x <= rhs, and
the objective x'Qx + c'x + constant in a sense."""
from dataclasses import dataclass, field

import numpy as np

INF = float("inf")


@dataclass
class Spec:
    lb: np.ndarray
    ub: np.ndarray
    vtype: str
    A: np.ndarray
    lo: np.ndarray
    hi: np.ndarray
    Q: np.ndarray
    c: np.ndarray
    constant: float = 0.0
    sense: int = 1
    qcons: list = field(default_factory=list)  # (Q, a, rhs)

    @property
    def n(self):
        return len(self.lb)


def _rows(n):
    return np.zeros((0, n)), np.zeros(0), np.zeros(0)


def _covariance(rng, n, factors=3):
    f = rng.normal(0, 0.08, (n, factors))
    d = rng.uniform(0.01, 0.04, n) ** 2
    return f @ f.T + np.diag(d)


def cardinality_portfolio(n, k, budget, seed=0):
    """min x'Sx / budget - mu'x over holdings in dollars: sum x = budget, at
    most k held, each held between 2 % and 50 % of the budget."""
    rng = np.random.default_rng(seed)
    mu, sigma = rng.uniform(0.02, 0.15, n), _covariance(rng, n)
    lb = np.zeros(2 * n)
    ub = np.r_[np.full(n, 0.5 * budget), np.ones(n)]
    eye = np.eye(n)
    a = np.vstack([np.r_[np.ones(n), np.zeros(n)],           # budget
                   np.r_[np.zeros(n), np.ones(n)],           # count
                   np.hstack([eye, -0.5 * budget * eye]),    # x <= 0.5 B z
                   np.hstack([eye, -0.02 * budget * eye])])  # x >= 0.02 B z
    lo = np.r_[budget, -INF, np.full(n, -INF), np.zeros(n)]
    hi = np.r_[budget, k, np.zeros(n), np.full(n, INF)]
    q = np.zeros((2 * n, 2 * n))
    q[:n, :n] = sigma / budget
    return Spec(lb, ub, "C" * n + "B" * n, a, lo, hi, q, np.r_[-mu, np.zeros(n)])


def minimum_lots(n, budget, seed=0):
    """Mean-variance with a minimum lot for each asset held: x_i semi-
    continuous on [lot_i, budget / 3], sum x = budget."""
    rng = np.random.default_rng(seed)
    mu, sigma = rng.uniform(0.02, 0.15, n), _covariance(rng, n)
    lots = rng.uniform(0.05, 0.15, n) * budget
    a = np.ones((1, n))
    return Spec(lots, np.full(n, budget / 3), "S" * n, a, np.r_[budget], np.r_[budget], sigma / budget, -mu)


def unit_commitment(units, periods, seed=0):
    """Units on or off in each period, output within [pmin, pmax] when on,
    demand met; fixed, linear and quadratic fuel costs (MW, $)."""
    rng = np.random.default_rng(seed)
    pmax = rng.uniform(100, 400, units)
    pmin = pmax * rng.uniform(0.2, 0.4, units)
    fixed, linear, quad = rng.uniform(200, 800, units), rng.uniform(10, 40, units), rng.uniform(0.002, 0.02, units)
    demand = rng.uniform(0.4, 0.7, periods) * pmax.sum()
    n = 2 * units * periods  # p[g, t] then z[g, t]
    lb, ub = np.zeros(n), np.r_[np.tile(pmax, periods), np.ones(units * periods)]
    rows, lo, hi = [], [], []
    for t in range(periods):
        row = np.zeros(n)
        row[t * units:(t + 1) * units] = 1
        rows.append(row), lo.append(demand[t]), hi.append(demand[t])
        for g in range(units):
            p, z = t * units + g, units * periods + t * units + g
            up, down = np.zeros(n), np.zeros(n)
            up[p], up[z] = 1, -pmax[g]
            down[p], down[z] = 1, -pmin[g]
            rows += [up, down]
            lo += [-INF, 0]
            hi += [0, INF]
    q = np.zeros((n, n))
    q[np.arange(units * periods), np.arange(units * periods)] = np.tile(quad, periods)
    c = np.r_[np.tile(linear, periods), np.tile(fixed, periods)]
    return Spec(lb, ub, "C" * (units * periods) + "B" * (units * periods), np.array(rows), np.array(lo),
                np.array(hi), q, c)


def sparse_regression(features, samples, k, seed=0):
    """min |X b - y|^2 with at most k features, |b_j| <= M z_j (big-M rows)."""
    rng = np.random.default_rng(seed)
    x = rng.normal(0, 1, (samples, features))
    truth = np.zeros(features)
    truth[rng.choice(features, k, replace=False)] = rng.uniform(1, 5, k) * rng.choice([-1, 1], k)
    y = x @ truth + rng.normal(0, 0.5, samples)
    big_m = 10.0
    n = 2 * features
    eye = np.eye(features)
    a = np.vstack([np.hstack([eye, -big_m * eye]), np.hstack([eye, big_m * eye]),
                   np.r_[np.zeros(features), np.ones(features)][None, :]])
    lo = np.r_[np.full(features, -INF), np.zeros(features), -INF]
    hi = np.r_[np.zeros(features), np.full(features, INF), k]
    q = np.zeros((n, n))
    q[:features, :features] = x.T @ x
    c = np.r_[-2 * x.T @ y, np.zeros(features)]
    lb = np.r_[np.full(features, -big_m), np.zeros(features)]
    ub = np.r_[np.full(features, big_m), np.ones(features)]
    return Spec(lb, ub, "C" * features + "B" * features, a, lo, hi, q, c, constant=float(y @ y))


def congested_facilities(facilities, customers, seed=0):
    """Open facilities (fixed cost), assign each customer's demand, pay the
    transport and a congestion cost growing with the square of each load."""
    rng = np.random.default_rng(seed)
    f, d = rng.uniform(500, 1500, facilities), rng.uniform(5, 30, customers)
    cost = rng.uniform(1, 20, (customers, facilities))
    cap = rng.uniform(0.3, 0.6, facilities) * d.sum()
    congestion = rng.uniform(0.05, 0.2, facilities)
    nx = customers * facilities  # x[i, j] then y[j]
    n = nx + facilities
    rows, lo, hi = [], [], []
    for i in range(customers):
        row = np.zeros(n)
        row[i * facilities:(i + 1) * facilities] = 1
        rows.append(row), lo.append(1), hi.append(1)
    for j in range(facilities):
        row = np.zeros(n)
        row[j:nx:facilities] = d
        row[nx + j] = -cap[j]
        rows.append(row), lo.append(-INF), hi.append(0)
        for i in range(customers):
            link = np.zeros(n)
            link[i * facilities + j], link[nx + j] = 1, -1
            rows.append(link), lo.append(-INF), hi.append(0)
    q = np.zeros((n, n))
    for j in range(facilities):
        idx = np.arange(j, nx, facilities)
        q[np.ix_(idx, idx)] = congestion[j] * np.outer(d, d)
    c = np.r_[(cost * d[:, None]).ravel(), f]
    return Spec(np.zeros(n), np.ones(n), "C" * nx + "B" * facilities, np.array(rows), np.array(lo), np.array(hi),
                q, c)


def ball_selection(items, scale, cone, seed=0):
    """Quantities of items, each bought with a fixed cost or not, together
    within a ball (a sum of squares), or within a cone of a bounded radius."""
    rng = np.random.default_rng(seed)
    v, f, u = rng.uniform(1, 10, items), rng.uniform(1, 10, items) * scale, rng.uniform(1, 3, items) * scale
    r = 0.5 * np.sqrt(u @ u)
    n = 2 * items + (1 if cone else 0)
    lb, ub = np.zeros(n), np.r_[u, np.ones(items), [r] if cone else []]
    eye = np.eye(items)
    a = np.hstack([eye, -np.diag(u)] + ([np.zeros((items, 1))] if cone else []))
    qc = np.zeros((n, n))
    qc[:items, :items] = np.eye(items)
    if cone:
        qc[-1, -1] = -1.0
    qcons = [(qc, np.zeros(n), 0.0 if cone else r * r)]
    c = np.r_[v, -f, [0.0] if cone else []]
    return Spec(lb, ub, "C" * items + "B" * items + ("C" if cone else ""), a, np.full(items, -INF), np.zeros(items),
                np.zeros((n, n)), c, sense=-1, qcons=qcons)


def cone_selection(seed=0, r=1e4):
    """At most four of ten items bought at a fixed cost, their quantities x
    within a cone |x| <= t <= r whose radius is paid for linearly and by its
    square: min f'z - v'x + c t + a t^2 with 0 <= x <= r z."""
    rng = np.random.default_rng(seed)
    f, v = rng.uniform(0.2, 1.2, 10) * r, rng.uniform(0.5, 2, 10)
    c, a = rng.uniform(0, 0.6), rng.uniform(0.2, 0.6) / r
    n = 21  # z, x, t
    lb, ub = np.zeros(n), np.r_[np.ones(10), np.full(11, r)]
    rows = np.zeros((11, n))
    rows[:10, :10], rows[:10, 10:20] = -r * np.eye(10), np.eye(10)
    rows[10, :10] = 1.0
    lo, hi = np.full(11, -INF), np.r_[np.zeros(10), [4.0]]
    cone = np.zeros((n, n))
    cone[10:20, 10:20] = np.eye(10)
    cone[20, 20] = -1.0
    q = np.zeros((n, n))
    q[20, 20] = a
    return Spec(lb, ub, "B" * 10 + "C" * 11, rows, lo, hi, q, np.r_[f, -v, [c]], qcons=[(cone, np.zeros(n), 0.0)])


def dense_risk_limit(n, seed=0):
    """max mu'x with x'Sx within a limit, sum x = 1, x >= 0 (continuous)."""
    rng = np.random.default_rng(seed)
    mu, sigma = rng.uniform(0.02, 0.15, n), _covariance(rng, n, factors=5)
    limit = 0.5 * np.diag(sigma).mean()
    return Spec(np.zeros(n), np.ones(n), "C" * n, np.ones((1, n)), np.r_[1.0], np.r_[1.0], np.zeros((n, n)), mu,
                sense=-1, qcons=[(sigma, np.zeros(n), limit)])


def far_semi_continuous(seed=0):
    """Two semi-continuous columns on [1e4, 1e7], min x'Qx + c'x with Q
    about 5e-7 (at times nearly singular) and c about -0.1, no rows."""
    rng = np.random.default_rng(seed)
    n = 2
    a = rng.normal(0, 1, (n, n))
    q = 5e-7 * (a @ a.T) / 2
    c = -rng.uniform(0.05, 0.15, n)
    z, *_ = _rows(n)
    return Spec(np.full(n, 1e4), np.full(n, 1e7), "S" * n, z, np.zeros(0), np.zeros(0), q, c)


FAMILIES = {
    "cardinality portfolio": lambda: [
        (f"n={n} B={b:g}", cardinality_portfolio(n, max(2, n // 5), b, seed=n))
        for n in (20, 40, 60, 80) for b in (1, 1e3, 1e5, 1e7)],
    "minimum lots": lambda: [(f"n={n} B={b:g}", minimum_lots(n, b, seed=n)) for n in (15, 30) for b in (1, 1e6)],
    "unit commitment": lambda: [(f"G={g} T={t}", unit_commitment(g, t, seed=g)) for g, t in ((5, 6), (8, 12))],
    "sparse regression": lambda: [(f"p={p} k={k}", sparse_regression(p, 3 * p, k, seed=p)) for p, k in ((20, 4), (40, 6))],
    "congested facilities": lambda: [(f"F={f} C={c}", congested_facilities(f, c, seed=f)) for f, c in ((5, 20), (8, 30))],
    "ball and cone selections": lambda: [
        (f"{'cone' if cone else 'ball'} scale={s:g}", ball_selection(10, s, cone, seed=3))
        for cone in (False, True) for s in (1, 1e3, 1e6)],
    "dense risk limit": lambda: [("n=300", dense_risk_limit(300))],
    "cone selection": lambda: [(f"seed={s}", cone_selection(seed=s)) for s in range(6)],
    "far semi-continuous": lambda: [(f"seed={s}", far_semi_continuous(seed=s)) for s in range(12)],
}


def violation(spec, x):
    """The largest amount by which x breaks the model: its bounds, its
    integers (a semi-continuous column's 0 or range), rows and quadratic
    constraints, each relative to the size of its terms at x (at least 1)."""
    x = np.asarray(x, dtype=float)
    worst = [0.0]
    for j, t in enumerate(spec.vtype):
        if t == "S" and abs(x[j]) <= 1e-9:
            continue
        size = max(1.0, abs(x[j]))
        worst.append(max(spec.lb[j] - x[j], x[j] - spec.ub[j]) / size)
        if t in "BI":
            worst.append(abs(x[j] - round(x[j])))
    ax, size = spec.A @ x, np.abs(spec.A) @ np.abs(x) + 1.0
    worst += list(np.maximum(spec.lo - ax, ax - spec.hi) / size)
    for q, a, rhs in spec.qcons:
        size = np.abs(x) @ np.abs(q) @ np.abs(x) + np.abs(a) @ np.abs(x) + abs(rhs) + 1.0
        worst.append((x @ q @ x + a @ x - rhs) / size)
    return max(worst)


def row_constraints(spec):
    """Each row as (columns, coefficients, sense, side): an equality once,
    a range as its two sides."""
    for i in range(len(spec.lo)):
        row = spec.A[i]
        nz = np.nonzero(row)[0]
        lo, hi = spec.lo[i], spec.hi[i]
        if lo == hi:
            yield nz, row[nz], "=", lo
            continue
        if np.isfinite(lo):
            yield nz, row[nz], ">", lo
        if np.isfinite(hi):
            yield nz, row[nz], "<", hi


def build_module(pm, spec, params=None):
    """The model through the module (matrix style)."""
    PMR = pm.PMR
    m = pm.Model()
    m.Params.OutputFlag = 0
    for key, value in (params or {}).items():
        m.setParam(key, value)
    types = [{"C": PMR.CONTINUOUS, "B": PMR.BINARY, "I": PMR.INTEGER, "S": PMR.SEMICONT}[t] for t in spec.vtype]
    lb = np.where(np.isinf(spec.lb), -PMR.INFINITY, spec.lb)
    ub = np.where(np.isinf(spec.ub), PMR.INFINITY, spec.ub)
    x = m.addMVar(spec.n, lb=lb, ub=ub, vtype=types)
    for nz, values, sense, side in row_constraints(spec):
        m.addLConstr(pm.LinExpr(values.tolist(), [x[j].item() for j in nz]), sense, side)
    for q, a, rhs in spec.qcons:
        m.addConstr(x @ q @ x + a @ x <= rhs)
    objective = spec.c @ x + spec.constant
    if np.any(spec.Q):
        objective = x @ spec.Q @ x + objective
    m.setObjective(objective, PMR.MINIMIZE if spec.sense > 0 else PMR.MAXIMIZE)
    return m, x


def build_scip(pyscipopt, spec, time_limit=None):
    """The same model through pyscipopt: semi-continuous columns with a
    binary switch (an indicator where the range has no upper end), the
    quadratic objective in an epigraph column."""
    m = pyscipopt.Model()
    m.hideOutput()
    if time_limit:
        m.setParam("limits/time", time_limit)
    xs = []
    for j in range(spec.n):
        t = spec.vtype[j]
        lo, up = spec.lb[j], spec.ub[j]
        up_ = None if np.isinf(up) else up
        if t == "S":
            x = m.addVar(lb=0.0, ub=up_, vtype="C")
            z = m.addVar(vtype="B")
            m.addCons(x >= lo * z)
            if up_ is None:
                m.addConsIndicator(x <= 0, z, activeone=False)
            else:
                m.addCons(x <= up * z)
        else:
            x = m.addVar(lb=None if np.isinf(lo) else lo, ub=up_, vtype={"C": "C", "B": "B", "I": "I"}[t])
        xs.append(x)
    for nz, values, sense, side in row_constraints(spec):
        expr = pyscipopt.quicksum(v * xs[j] for j, v in zip(nz, values))
        m.addCons(expr == side if sense == "=" else expr >= side if sense == ">" else expr <= side)

    def quadratic(q):
        rows, cols = np.nonzero(q)
        return pyscipopt.quicksum(q[i, j] * xs[i] * xs[j] for i, j in zip(rows, cols))

    for q, a, rhs in spec.qcons:
        m.addCons(quadratic(q) + pyscipopt.quicksum(a[j] * xs[j] for j in np.nonzero(a)[0]) <= rhs)
    linear = pyscipopt.quicksum(spec.c[j] * xs[j] for j in np.nonzero(spec.c)[0]) + spec.constant
    if np.any(spec.Q):
        e = m.addVar(lb=None, ub=None)
        if spec.sense > 0:
            m.addCons(quadratic(spec.Q) <= e)
        else:
            m.addCons(quadratic(spec.Q) >= e)
        linear = linear + e
    m.setObjective(linear, "minimize" if spec.sense > 0 else "maximize")
    return m
