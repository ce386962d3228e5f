"""Continuous convex QPs through the module against the QP solvers run
directly on the same data: ProxQP (proxsuite's Python package, sparse or
dense API as fits the model) and HiGHS's QP solver (highspy), or with
--peers piqp,clarabel PIQP and Clarabel. Prints each solve's seconds and the
ratio module / faster peer (target: at most 1.5 against ProxQP and HiGHS, 3
against PIQP and Clarabel), and checks that the module's optimum agrees with
the best direct one.

Models (seeded, built as numpy and scipy arrays):
  sparse n     min 1/2 x'Qx + c'x, Q = F'F + 0.1 I with two normal entries
               per row of F, Ax <= b with A the identity on the first n/2
               columns plus three entries uniform in [-1, 1] per row, b
               uniform in [1, 2], c normal, -1e3 <= x <= 1e3; n = 1000,
               3000, 10000 (targets 0.5 s and 10 s for 1000 and 3000)
  portfolio n  minimum variance with a return floor: min x'Sx with S = GG'
               + diag(d) dense (n assets, n/10 factors), sum x = 1,
               mu'x >= mean of mu, 0 <= x <= 0.1; n = 100, 300, 1000
  mpc T        a linear system of 12 states and 4 inputs over T steps,
               x_{t+1} = A x_t + B u_t from a given x_0, states in [-5, 5],
               inputs in [-1, 1], min sum x'Qx + u'Ru (diagonal); T = 50, 200
  mostly-linear n  the sparse family's rows, bounds and costs with Q = F'F +
               0.1 I over 5 % of the columns alone (two normal entries per
               row of F among them); n = 3000
  rank-one n   min 1/2 (a'x)^2 + c'x, a uniform in [0.5, 1.5], 0 <= x <= 1, 23
               sparse rows <= 1 (one entry in a hundred); n = 1371
  svm n        a linear SVM's dual over n points of 10 features: dense
               yy' * K, y'a = 0, 0 <= a <= 1; n = 1000
  covariance n a minimum-variance portfolio of n assets from the covariance
               of n + 10 returns, scaled 1e-8, sum x = 1, a return floor; n = 200
  box n        min 1/2 x'Qx + c'x over -1 <= x <= 1, Q = B'B + 0.1 I, B
               sparse with three entries a column; n = 2500
  lasso n      min 1/2 |Ax - b|^2 + l sum t over -t <= x <= t, A sparse
               (2n x n, ten entries a column), b from a sparse x plus noise,
               l a tenth of |A'b|_inf; n = 1000
  least-squares n  a fit with a residual column per row: min r'r over
               A x - r = b, A of 4n rows with three normal entries each, x
               free; n = 5000
  nnls n       the same fit with x >= 0; n = 3000
  separable n  min 1/2 x'Qx + c'x, Q diagonal uniform in [0.5, 2], c ten times
               normal, -10 <= x <= 10, n/2 rows <= uniform in [0, 1] of four
               normal entries at random columns and a budget row sum x = 1;
               n = 20000 (any factor of the KKT system fills in)
  separable-gap n  min x'Dx + 3 c'x, D diagonal uniform in [0.5, 5] but for
               one column without a square, -2 <= x <= 2, n/2 random rows of
               four normal entries on average <= A u + 0.3 for u uniform in
               [-1, 1]; n = 20000, 60000
  separable-range n  the same with D's every entry set, each row a range of
               sides A u - r1 and A u + r2, r1 and r2 uniform in [0.1, 1]; n
               = 20000, 60000
  coupled n    min x'Qx + c'x, Q = B'B + 0.1 I with B random n x n of three
               normal entries a column on average, n/2 random rows of five
               normal entries on average <= A u + r (u uniform in [-1, 1], r
               in [0, 1]), x free; n = 20000, 60000
  singular-box n  min 1/2 x'B'Bx + c'x over -1 <= x <= 1, B random n/2 x n of
               three normal entries a row on average (Q singular, a fifth of
               the columns outside it); n = 20000, 60000
  equalities n min 1/2 x'Qx + c'x, Q = F'F + 0.01 I with two normal entries
               per row of F, 29n/53 equality rows of four entries uniform in
               [-1, 1] at random columns, six of them sums of two others,
               sides A x0 for a point x0 within the bounds, 30 % of the
               columns in [0, 10] and the rest free, c normal; n = 5300
               (PIQP's factor ends in a dense block of some 2,000 columns)

  infeasible-portfolio n  weights of n/3 assets from a start through buys and
               sells (turnover at most 0.3), 25 factor exposures, diagonal risk,
               eight sector caps summing to 0.9 against a budget of 1: no point;
               n = 20000, 60000, timed beside its LP (the same rows and bounds)

The families at 20,000 columns and more run only against PIQP and Clarabel
(--peers piqp,clarabel), once each, the module with TimeLimit --limit: a
run that ends without its optimum shows its status instead of its seconds.

The peers live in a separate virtual environment (benchmarks/README.md):
    /work/benchenv/bin/python benchmarks/bench_qp.py [--repeat 3] [--highs-limit 60]
with the module from a developer build on PYTHONPATH. HiGHS's QP solver
takes minutes on the larger sparse models: its runs stop at --highs-limit
seconds, and such a figure is a lower bound (shown with ">"); a run that ended
without an optimum before it ("failed": HiGHS's QP solver takes the mostly
linear QP for non-convex) does not count as the faster.

The module's and ProxQP's runs alternate, so that a slow spell of the
machine falls on both alike; a model solved in under a second is solved
again until each side has run about a second (--repeat times at least, 50 at
most). Each figure is the median of its runs.
"""
import argparse
import os
import statistics
import sys
import time

# numpy's BLAS threads, woken by the data's own products, would otherwise
# spin beside the timed solves.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402
import scipy.sparse as sp  # noqa: E402

import rivovivir as pm  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from large_qp_helpers import random_equalities  # noqa: E402


def sparse_family(n, seed):
    rng = np.random.default_rng(seed)
    m = n // 2
    f = sp.csr_matrix((rng.standard_normal(2 * n), (np.repeat(np.arange(n), 2), rng.integers(0, n, 2 * n))), (n, n))
    q = (f.T @ f + 0.1 * sp.eye(n)).tocsc()
    a = sp.csr_matrix((rng.uniform(-1, 1, 3 * m), (np.repeat(np.arange(m), 3), rng.integers(0, n, 3 * m))), (m, n))
    a = (a + sp.eye(m, n)).tocsr()
    return dict(q=q, c=rng.standard_normal(n), a=a, lower=np.full(m, -np.inf), upper=rng.uniform(1, 2, m),
                lb=np.full(n, -1e3), ub=np.full(n, 1e3), dense=False)


def mostly_linear(n, seed):
    d = sparse_family(n, seed)
    rng = np.random.default_rng(seed + 1)
    k = n // 20
    cols = rng.choice(n, k, replace=False)
    f = sp.csr_matrix((rng.standard_normal(2 * k), (np.repeat(np.arange(k), 2), rng.choice(cols, 2 * k))), (k, n))
    d["q"] = (f.T @ f + 0.1 * sp.diags(np.isin(np.arange(n), cols).astype(float))).tocsc()
    return d


def portfolio(n, seed):
    rng = np.random.default_rng(seed)
    g = rng.standard_normal((n, max(1, n // 10))) * 0.1
    s = g @ g.T + np.diag(rng.uniform(0.01, 0.05, n))
    mu = rng.uniform(0.0, 0.2, n)
    a = np.vstack([np.ones(n), mu])
    return dict(q=2 * s, c=np.zeros(n), a=a, lower=np.array([1.0, mu.mean()]), upper=np.array([1.0, np.inf]),
                lb=np.zeros(n), ub=np.full(n, 0.1), dense=True)


def mpc(steps, seed):
    rng = np.random.default_rng(seed)
    nx, nu = 12, 4
    dynamics = np.eye(nx) + 0.1 * rng.standard_normal((nx, nx)) / np.sqrt(nx)
    inputs = 0.1 * rng.standard_normal((nx, nu))
    x0 = rng.uniform(-1, 1, nx)
    # Columns: x_1..x_T then u_0..u_{T-1}; rows: x_{t+1} - A x_t - B u_t = 0 (A x_0 moved right).
    n_x, n_u = nx * steps, nu * steps
    rows, cols, vals = [], [], []
    for t in range(steps):
        block = np.arange(nx) + nx * t
        rows.append(block)
        cols.append(block)
        vals.append(np.ones(nx))
        blocks = [(np.arange(nx) + nx * (t - 1), dynamics)] if t > 0 else []
        for columns, matrix in blocks + [(n_x + np.arange(nu) + nu * t, inputs)]:
            r, c = np.meshgrid(block, columns, indexing="ij")
            rows.append(r.ravel())
            cols.append(c.ravel())
            vals.append(-matrix.ravel())
    a = sp.csr_matrix((np.concatenate(vals), (np.concatenate(rows), np.concatenate(cols))), (n_x, n_x + n_u))
    side = np.zeros(n_x)
    side[:nx] = dynamics @ x0
    q = sp.diags(np.concatenate([np.tile(rng.uniform(1, 10, nx), steps), np.tile(rng.uniform(0.1, 1, nu), steps)]))
    return dict(q=q.tocsc(), c=np.zeros(n_x + n_u), a=a, lower=side, upper=side,
                lb=np.concatenate([np.full(n_x, -5.0), np.full(n_u, -1.0)]),
                ub=np.concatenate([np.full(n_x, 5.0), np.full(n_u, 1.0)]), dense=False)


def rank_one(n, seed):
    rng = np.random.default_rng(seed)
    a = rng.uniform(0.5, 1.5, n)
    rows = sp.random(23, n, density=0.01, random_state=seed, format="csr")
    return dict(q=np.outer(a, a), c=rng.standard_normal(n), a=rows, lower=np.full(23, -np.inf), upper=np.ones(23),
                lb=np.zeros(n), ub=np.ones(n), dense=True)


def svm(n, seed):
    rng = np.random.default_rng(seed)
    f = rng.standard_normal((n, 10))
    y = np.sign(f[:, 0] + 0.5 * rng.standard_normal(n))
    return dict(q=np.outer(y, y) * (f @ f.T), c=-np.ones(n), a=y[None, :], lower=np.zeros(1), upper=np.zeros(1),
                lb=np.zeros(n), ub=np.ones(n), dense=True)


def covariance(n, seed):
    rng = np.random.default_rng(seed)
    returns = 0.02 * rng.standard_normal((n + 10, n)) + 0.001
    mu = returns.mean(0)
    return dict(q=2e-8 * np.cov(returns.T), c=np.zeros(n), a=np.vstack([np.ones(n), mu]),
                lower=np.array([1.0, np.median(mu)]), upper=np.array([1.0, np.inf]), lb=np.zeros(n), ub=np.ones(n),
                dense=True)


def box(n, seed):
    rng = np.random.default_rng(seed)
    b = sp.csc_matrix((rng.standard_normal(3 * n), (rng.integers(0, n, 3 * n), np.repeat(np.arange(n), 3))), (n, n))
    return dict(q=(b.T @ b + 0.1 * sp.eye(n)).tocsc(), c=rng.standard_normal(n), a=sp.csr_matrix(np.ones((1, n))),
                lower=np.full(1, -np.inf), upper=np.full(1, float(n)), lb=-np.ones(n), ub=np.ones(n), dense=False)


def lasso(n, seed):
    rng = np.random.default_rng(seed)
    a = sp.csc_matrix((rng.standard_normal(10 * n), (rng.integers(0, 2 * n, 10 * n), np.repeat(np.arange(n), 10))),
                      (2 * n, n))
    truth = np.where(rng.uniform(size=n) < 0.1, rng.standard_normal(n), 0.0)
    b = a @ truth + 0.1 * rng.standard_normal(2 * n)
    weight = 0.1 * np.abs(a.T @ b).max()
    # Columns x then t; rows x - t <= 0 and -x - t <= 0.
    eye = sp.eye(n)
    return dict(q=sp.block_diag([a.T @ a, sp.csc_matrix((n, n))]).tocsc(), c=np.concatenate([-(a.T @ b), np.full(n, weight)]),
                a=sp.vstack([sp.hstack([eye, -eye]), sp.hstack([-eye, -eye])]).tocsr(), lower=np.full(2 * n, -np.inf),
                upper=np.zeros(2 * n), lb=np.concatenate([np.full(n, -np.inf), np.zeros(n)]), ub=np.full(2 * n, np.inf),
                dense=False)


def least_squares(n, seed, nonnegative=False):
    rng = np.random.default_rng(seed)
    m = 4 * n
    a = sp.csr_matrix((rng.standard_normal(3 * m), (np.repeat(np.arange(m), 3), rng.integers(0, n, 3 * m))), (m, n))
    b = a @ rng.standard_normal(n) + 0.1 * rng.standard_normal(m)
    return dict(q=sp.diags(np.r_[np.zeros(n), np.full(m, 2.0)]).tocsc(), c=np.zeros(n + m),
                a=sp.hstack([a, -sp.eye(m)]).tocsr(), lower=b, upper=b,
                lb=np.r_[np.full(n, 0.0 if nonnegative else -np.inf), np.full(m, -np.inf)],
                ub=np.full(n + m, np.inf), dense=False)


def nnls(n, seed):
    return least_squares(n, seed, nonnegative=True)


def separable(n, seed):
    rng = np.random.default_rng(seed)
    m = n // 2
    a = sp.csr_matrix((rng.standard_normal(4 * m), (np.repeat(np.arange(m), 4), rng.integers(0, n, 4 * m))), (m, n))
    return dict(q=sp.diags(rng.uniform(0.5, 2, n)).tocsc(), c=10 * rng.standard_normal(n),
                a=sp.vstack([a, sp.csr_matrix(np.ones((1, n)))]).tocsr(), lower=np.r_[np.full(m, -np.inf), 1.0],
                upper=np.r_[rng.uniform(0, 1, m), 1.0], lb=np.full(n, -10.0), ub=np.full(n, 10.0), dense=False)


def random_rows(rng, m, n, per_row):
    """m rows of `per_row` normal entries on average at random columns."""
    return sp.random(m, n, density=per_row / n, random_state=rng, data_rvs=rng.standard_normal, format="csr")


def separable_gap(n, seed, ranges=False):
    rng = np.random.default_rng(seed)
    q = rng.uniform(0.5, 5, n)
    if not ranges:
        q[7] = 0.0
    a = random_rows(rng, n // 2, n, 4.0)
    middle = a @ rng.uniform(-1, 1, n)
    lower = middle - rng.uniform(0.1, 1, n // 2) if ranges else np.full(n // 2, -np.inf)
    upper = middle + (rng.uniform(0.1, 1, n // 2) if ranges else 0.3)
    return dict(q=sp.diags(2 * q).tocsc(), c=3 * rng.standard_normal(n), a=a, lower=lower, upper=upper,
                lb=np.full(n, -2.0), ub=np.full(n, 2.0), dense=False)


def separable_range(n, seed):
    return separable_gap(n, seed, ranges=True)


def coupled(n, seed):
    rng = np.random.default_rng(seed)
    b = random_rows(rng, n, n, 3.0)
    a = random_rows(rng, n // 2, n, 5.0)
    upper = a @ rng.uniform(-1, 1, n) + rng.uniform(0, 1, n // 2)
    return dict(q=(2 * (b.T @ b) + 0.2 * sp.eye(n)).tocsc(), c=rng.standard_normal(n), a=a,
                lower=np.full(n // 2, -np.inf), upper=upper, lb=np.full(n, -np.inf), ub=np.full(n, np.inf), dense=False)


def singular_box(n, seed):
    rng = np.random.default_rng(seed)
    b = random_rows(rng, n // 2, n, 3.0)
    return dict(q=(b.T @ b).tocsc(), c=rng.standard_normal(n), a=sp.csr_matrix((0, n)), lower=np.zeros(0),
                upper=np.zeros(0), lb=-np.ones(n), ub=np.ones(n), dense=False)


def infeasible_portfolio(n, seed):
    # Weights x of n/3 assets from w0 through buys and sells (turnover at
    # most 0.3), 25 factor exposures, eight sector caps summing to 0.9
    # against a budget of 1: no point keeps the rows and bounds.
    rng = np.random.default_rng(seed)
    assets, factors, sectors = n // 3, 25, 8
    loads = rng.standard_normal((assets, factors)) * 0.1
    sector, w0 = rng.integers(0, sectors, assets), rng.dirichlet(np.ones(assets))
    eye, none = sp.eye(assets, format="csr"), sp.csr_matrix((1, assets))
    ones = sp.csr_matrix(np.ones((1, assets)))
    caps = sp.csr_matrix((np.ones(assets), (sector, np.arange(assets))), shape=(sectors, assets))
    a = sp.vstack([sp.hstack([eye, -eye, eye, sp.csr_matrix((assets, factors))]),
                   sp.hstack([ones, none, none, sp.csr_matrix((1, factors))]),
                   sp.hstack([sp.csr_matrix(loads.T), sp.csr_matrix((factors, 2 * assets)), -sp.eye(factors)]),
                   sp.hstack([none, ones, ones, sp.csr_matrix((1, factors))]),
                   sp.hstack([caps, sp.csr_matrix((sectors, 2 * assets + factors))])]).tocsr()
    equal = np.r_[w0, 1.0, np.zeros(factors)]
    lower = np.r_[equal, -np.inf, np.full(sectors, -np.inf)]
    upper = np.r_[equal, 0.3, np.full(sectors, 0.9 / sectors)]
    q = sp.diags(np.r_[2 * rng.uniform(1e-4, 2.5e-3, assets), np.zeros(2 * assets), np.full(factors, 2.0)])
    c = np.r_[-rng.normal(0.05, 0.03, assets), np.full(2 * assets, 1e-3), np.zeros(factors)]
    return dict(q=q.tocsc(), c=c, a=a, lower=lower, upper=upper, lb=np.r_[np.zeros(3 * assets), np.full(factors, -np.inf)],
                ub=np.r_[np.full(assets, 0.2), np.full(2 * assets + factors, np.inf)], dense=False)


def equalities(n, seed):
    # The test suite's model (tests/large_qp_helpers.py), its rows' sides as bounds.
    d = random_equalities(n, seed)
    return dict(q=d["q"].tocsc(), c=d["c"], a=d["a"], lower=d["b"], upper=d["b"], lb=d["lb"], ub=d["ub"], dense=False)


def module_model(d):
    """The model min 1/2 x'Qx + c'x over d's rows and bounds, and its MVar x."""
    m = pm.Model()
    m.Params.OutputFlag = 0
    n = len(d["c"])
    x = m.addMVar(n, lb=d["lb"], ub=d["ub"])
    a = d["a"]
    finite_upper, finite_lower = np.isfinite(d["upper"]), np.isfinite(d["lower"])
    equal = finite_upper & finite_lower & (d["upper"] == d["lower"])
    for rows, sense, side in [(equal, "=", d["upper"]), (finite_upper & ~equal, "<", d["upper"]),
                              (finite_lower & ~equal, ">", d["lower"])]:
        if rows.any():
            m.addMConstr(a[rows], x, sense, side[rows])
    m.setMObjective(0.5 * d["q"], d["c"], 0.0)
    return m, x


def by_module_status(d, limit):
    """Seconds of optimize() with TimeLimit `limit`, and the status's name."""
    m, _ = module_model(d)
    m.Params.TimeLimit = limit
    start = time.perf_counter()
    m.optimize()
    took = time.perf_counter() - start
    return took, next((s for s in STATUS_NAMES if getattr(pm.PMR, s) == m.Status), str(m.Status))


def by_module(d, limit=None):
    """Seconds of optimize() and the optimum (min 1/2 x'Qx + c'x); with a
    time `limit`, the status in place of the optimum where it is not OPTIMAL."""
    m, _ = module_model(d)
    if limit is not None:
        # The log's lines reach the callback (the small models' solves run without).
        m.Params.OutputFlag, m.Params.LogToConsole, m.Params.TimeLimit = 1, 0, limit
    start = time.perf_counter()
    if limit is None:
        m.optimize()
    else:
        m.optimize(keep_solver_line)
    took = time.perf_counter() - start
    if limit is not None and m.Status != pm.PMR.OPTIMAL:
        return took, f"status {m.Status}"
    assert m.Status == pm.PMR.OPTIMAL, m.Status
    return took, m.ObjVal


# The log's last line naming the solver that ran (large families' table).
last_solver_line = [""]


def keep_solver_line(model, where):
    if where == pm.PMR.Callback.MESSAGE:
        line = model.cbGet(pm.PMR.Callback.MSG_STRING).strip()
        if line.startswith("Solving the QP with") or " solved the QP in " in line:
            last_solver_line[0] = line


def by_proxqp(d):
    import proxsuite
    n, a = len(d["c"]), d["a"]
    equal = np.isfinite(d["upper"]) & (d["upper"] == d["lower"])
    big = 1e20
    lower, upper = np.maximum(d["lower"][~equal], -big), np.minimum(d["upper"][~equal], big)
    start = time.perf_counter()
    if d["dense"]:
        a = np.asarray(a)
        qp = proxsuite.proxqp.dense.QP(n, int(equal.sum()), int((~equal).sum()), True)
        qp.settings.eps_abs = 1e-9
        qp.init(np.asarray(d["q"]), d["c"], a[equal], d["upper"][equal], a[~equal], lower, upper, d["lb"], d["ub"])
    else:
        a = sp.csr_matrix(a)
        c = sp.vstack([a[~equal], sp.eye(n)]).tocsc()
        qp = proxsuite.proxqp.sparse.QP(n, int(equal.sum()), c.shape[0])
        qp.settings.eps_abs = 1e-9
        qp.init(sp.csc_matrix(d["q"]), d["c"], a[equal].tocsc(), d["upper"][equal], c,
                np.concatenate([lower, d["lb"]]), np.concatenate([upper, d["ub"]]))
    qp.solve()
    took = time.perf_counter() - start
    x = qp.results.x
    return took, 0.5 * x @ (d["q"] @ x) + d["c"] @ x


def by_piqp(d):
    import piqp
    a = sp.csr_matrix(d["a"])
    equal = np.isfinite(d["upper"]) & (d["upper"] == d["lower"])
    lower, upper = np.maximum(d["lower"][~equal], -1e30), np.minimum(d["upper"][~equal], 1e30)
    start = time.perf_counter()
    if d["dense"]:
        s = piqp.DenseSolver()
        rows, other = a[equal].toarray(), a[~equal].toarray()
        q = np.asarray(d["q"])
    else:
        s = piqp.SparseSolver()
        rows, other, q = a[equal].tocsc(), a[~equal].tocsc(), sp.csc_matrix(d["q"], copy=True)
        # PIQP reads the entries of a column in the order given, and fails
        # on a Q whose columns' entries are not sorted (a product F'F's are not).
        for matrix in (rows, other, q):
            matrix.sort_indices()
    s.settings.eps_abs = s.settings.eps_rel = 1e-9
    s.setup(q, d["c"], rows, d["upper"][equal], other, lower, upper, d["lb"], d["ub"])
    status = s.solve()
    took = time.perf_counter() - start
    x = s.result.x
    return took, 0.5 * x @ (d["q"] @ x) + d["c"] @ x if status == piqp.PIQP_SOLVED else None


def by_clarabel(d):
    import clarabel
    n, a = len(d["c"]), sp.csr_matrix(d["a"])
    equal = np.isfinite(d["upper"]) & (d["upper"] == d["lower"])
    up, lo = np.isfinite(d["upper"]) & ~equal, np.isfinite(d["lower"]) & ~equal
    ub, lb = np.isfinite(d["ub"]), np.isfinite(d["lb"])
    eye = sp.eye(n, format="csr")
    rows = sp.vstack([a[equal], a[up], -a[lo], eye[ub], -eye[lb]]).tocsc()
    sides = np.concatenate([d["upper"][equal], d["upper"][up], -d["lower"][lo], d["ub"][ub], -d["lb"][lb]])
    cones = ([clarabel.ZeroConeT(int(equal.sum()))] if equal.any() else []) + \
        [clarabel.NonnegativeConeT(len(sides) - int(equal.sum()))]
    settings = clarabel.DefaultSettings()
    settings.verbose = False
    start = time.perf_counter()
    s = clarabel.DefaultSolver(sp.triu(sp.csc_matrix(d["q"])).tocsc(), d["c"], rows, sides, cones, settings)
    result = s.solve()
    took = time.perf_counter() - start
    x = np.array(result.x)
    return took, 0.5 * x @ (d["q"] @ x) + d["c"] @ x if str(result.status) == "Solved" else None


def by_highs(d, limit):
    import highspy
    h = highspy.Highs()
    h.setOptionValue("output_flag", False)
    h.setOptionValue("time_limit", float(limit))
    n = len(d["c"])
    a = sp.csc_matrix(d["a"])
    lp = highspy.HighsLp()
    lp.num_col_, lp.num_row_ = n, a.shape[0]
    lp.col_cost_, lp.col_lower_, lp.col_upper_ = d["c"], d["lb"], d["ub"]
    lp.row_lower_, lp.row_upper_ = d["lower"], d["upper"]
    lp.a_matrix_.format_ = highspy.MatrixFormat.kColwise
    lp.a_matrix_.start_, lp.a_matrix_.index_, lp.a_matrix_.value_ = a.indptr, a.indices, a.data
    lower = sp.tril(sp.csc_matrix(d["q"])).tocsc()
    hessian = highspy.HighsHessian()
    hessian.dim_, hessian.format_ = n, highspy.HessianFormat.kTriangular
    hessian.start_, hessian.index_, hessian.value_ = lower.indptr, lower.indices, lower.data
    model = highspy.HighsModel()
    model.lp_, model.hessian_ = lp, hessian
    h.passModel(model)
    start = time.perf_counter()
    h.run()
    took = time.perf_counter() - start
    if h.getModelStatus() != highspy.HighsModelStatus.kOptimal:
        return took, None, took >= limit
    return took, h.getInfo().objective_function_value, False


MODELS = [("sparse", 1000, sparse_family), ("sparse", 3000, sparse_family), ("sparse", 10000, sparse_family),
          ("portfolio", 100, portfolio), ("portfolio", 300, portfolio), ("portfolio", 1000, portfolio),
          ("mpc", 50, mpc), ("mpc", 200, mpc), ("mostly-linear", 3000, mostly_linear),
          ("rank-one", 1371, rank_one), ("svm", 1000, svm), ("covariance", 200, covariance), ("box", 2500, box),
          ("lasso", 1000, lasso), ("least-squares", 5000, least_squares), ("nnls", 3000, nnls),
          ("separable", 20000, separable), ("equalities", 5300, equalities)]
# Solved once each, against PIQP and Clarabel alone (HiGHS's QP solver and
# ProxQP take far longer there).
LARGE_FAMILIES = [("separable-gap", separable_gap), ("separable-range", separable_range), ("coupled", coupled),
                  ("singular-box", singular_box)]
LARGE_SIZES = (20000, 60000)
# Without a point, at the same sizes: the module's QP beside its LP (the same
# rows and bounds, the objective's linear part), with PIQP and Clarabel
# once each; the ratio is the QP's to the LP's (target: 1.5, plus a second).
INFEASIBLE_FAMILIES = [("infeasible-portfolio", infeasible_portfolio)]
STATUS_NAMES = ("OPTIMAL", "INFEASIBLE", "INF_OR_UNBD", "UNBOUNDED", "TIME_LIMIT", "NUMERIC", "SUBOPTIMAL")
TARGETS = {("sparse", 1000): 0.5, ("sparse", 3000): 10.0}
# Runs of each side go on until they took RUN_FOR seconds, MOST_RUNS at most.
RUN_FOR, MOST_RUNS = 1.0, 50


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--highs-limit", type=float, default=60.0)
    parser.add_argument("--peers", default="proxqp,highs", help="proxqp,highs or piqp,clarabel")
    parser.add_argument("--only", default=None, help="model kinds, comma-separated")
    parser.add_argument("--limit", type=float, default=600.0, help="the module's TimeLimit on the large families")
    parser.add_argument("--sizes", default=None,
                        help="sizes of the large families, comma-separated (20000,60000 by default)")
    args = parser.parse_args()
    if args.peers == "piqp,clarabel":
        return against_piqp_and_clarabel(args)
    print(f"{'model':<20}{'module':>10}{'ProxQP':>10}{'HiGHS':>10}{'ratio':>8}  optimum")
    for kind, size, make in MODELS:
        d = make(size, 7)
        module, prox = [], []
        while len(module) < MOST_RUNS and (len(module) < args.repeat or sum(t for t, _ in module) < RUN_FOR):
            module.append(by_module(d))
            prox.append(by_proxqp(d))
        highs = by_highs(d, args.highs_limit)
        t_module, t_prox = statistics.median(t for t, _ in module), statistics.median(t for t, _ in prox)
        t_highs, highs_value, highs_stopped = highs
        faster = min(t_prox, t_highs) if highs_value is not None or highs_stopped else t_prox
        best = min(v for v in [prox[0][1], highs_value] if v is not None)
        agree = abs(module[0][1] - best) <= 1e-6 * max(1.0, abs(best))
        highs_text = (f"{t_highs:10.3f}" if highs_value is not None else
                      f"{'>' + format(t_highs, '.0f'):>10}" if highs_stopped else f"{'failed':>10}")
        target = TARGETS.get((kind, size))
        note = "" if target is None else f"  (target {target} s: {'met' if t_module <= target else 'MISSED'})"
        print(f"{kind + ' ' + str(size):<20}{t_module:10.3f}{t_prox:10.3f}{highs_text}{t_module / faster:8.2f}"
              f"  {module[0][1]:.9g}{'' if agree else ' (DIFFERS from ' + format(best, '.9g') + ')'}{note}",
              flush=True)


def against_piqp_and_clarabel(args):
    """Each model through the module, PIQP and Clarabel, in turn until each
    side has run about a second (the large families once): the medians and
    the ratio module / faster peer (target 3)."""
    print(f"{'model':<22}{'module':>10}{'PIQP':>10}{'Clarabel':>10}{'ratio':>8}  optimum")
    sizes = LARGE_SIZES if args.sizes is None else [int(size) for size in args.sizes.split(",")]
    large = [(kind, size, make) for kind, make in LARGE_FAMILIES for size in sizes]
    for kind, size, make in MODELS + large:
        if args.only and kind not in args.only.split(","):
            continue
        once = (kind, size, make) in large
        d = make(size, 7)
        runs = {"module": [], "piqp": [], "clarabel": []}
        while len(runs["module"]) < (1 if once else MOST_RUNS) and (
                len(runs["module"]) < (1 if once else args.repeat) or sum(t for t, _ in runs["module"]) < RUN_FOR):
            runs["module"].append(by_module(d, args.limit if once else None))
            runs["piqp"].append(by_piqp(d))
            runs["clarabel"].append(by_clarabel(d))
        t = {k: statistics.median(took for took, _ in v) for k, v in runs.items()}
        solved_peers = [k for k in ("piqp", "clarabel") if runs[k][0][1] is not None]
        faster = min(t[k] for k in solved_peers) if solved_peers else float("nan")
        value = runs["module"][0][1]
        cells = "".join(f"{t[k]:10.3f}" if k in solved_peers else f"{'failed':>10}" for k in ("piqp", "clarabel"))
        if isinstance(value, str):  # no optimum within the limit
            print(f"{kind + ' ' + str(size):<22}{'>' + format(t['module'], '.0f'):>10}{cells}{'-':>8}  {value}"
                  f"  ({last_solver_line[0]})", flush=True)
            continue
        best = min([runs[k][0][1] for k in solved_peers] + [value])
        agree = abs(value - best) <= 1e-6 * max(1.0, abs(best))
        print(f"{kind + ' ' + str(size):<22}{t['module']:10.3f}{cells}{t['module'] / faster:8.2f}"
              f"  {value:.9g}{'' if agree else ' (DIFFERS from ' + format(best, '.9g') + ')'}"
              f"{'  (' + last_solver_line[0] + ')' if once else ''}", flush=True)
    print(f"\n{'without a point':<22}{'module':>10}{'its LP':>10}{'PIQP':>10}{'Clarabel':>10}{'ratio':>8}  module / LP")
    for kind, make in INFEASIBLE_FAMILIES:
        for size in sizes:
            if args.only and kind not in args.only.split(","):
                continue
            d = make(size, 7)
            qp_took, qp_status = by_module_status(d, args.limit)
            lp_took, lp_status = by_module_status(dict(d, q=sp.csc_matrix(d["q"].shape)), args.limit)
            peers = "".join(f"{run(d)[0]:10.3f}" for run in (by_piqp, by_clarabel))
            print(f"{kind + ' ' + str(size):<22}{qp_took:10.3f}{lp_took:10.3f}{peers}{qp_took / lp_took:8.2f}"
                  f"  {qp_status} / {lp_status}", flush=True)


if __name__ == "__main__":
    main()
