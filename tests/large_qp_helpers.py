"""Seeded convex QPs of the sizes where ProxQP solves them, built through
the matrix API, and their optimality conditions checked apart from the
library: stationarity of the Lagrangian with the module's Pi and RC, the
signs of the duals, and the primal-dual gap."""
import numpy as np
import scipy.sparse as sp

import rivovivir as pm


def sparse_family(n, seed):
    """min 1/2 x'Qx + c'x, Q = F'F + 0.1 I with two normal entries per row of
    F; Ax <= b with A the identity on the first n/2 columns plus three
    entries uniform in [-1, 1] per row, b uniform in [1, 2]; c normal;
    -1e3 <= x <= 1e3."""
    rng = np.random.default_rng(seed)
    m = n // 2
    f = sp.csr_matrix((rng.standard_normal(2 * n), (np.repeat(np.arange(n), 2), rng.integers(0, n, 2 * n))), (n, n))
    a = sp.csr_matrix((rng.uniform(-1, 1, 3 * m), (np.repeat(np.arange(m), 3), rng.integers(0, n, 3 * m))), (m, n))
    return dict(q=(f.T @ f + 0.1 * sp.eye(n)).tocsr(), c=rng.standard_normal(n), a=(a + sp.eye(m, n)).tocsr(),
                sense="<", b=rng.uniform(1, 2, m), lb=np.full(n, -1e3), ub=np.full(n, 1e3))


def box_family(n, seed):
    """min 1/2 x'Qx + c'x over x in [-1, 1]^n and no rows, Q = B'B + 0.1 I
    with three normal entries per column of B (n x n) at random rows; c
    normal. Q's columns couple as a random graph does: its factor fills in
    to a dense part of most of its columns in any order (about 7800 of
    10,000)."""
    rng = np.random.default_rng(seed)
    rows = np.concatenate([rng.choice(n, 3, replace=False) for _ in range(n)])
    b = sp.csr_matrix((rng.standard_normal(3 * n), (rows, np.repeat(np.arange(n), 3))), (n, n))
    return dict(q=(b.T @ b + 0.1 * sp.eye(n)).tocsr(), c=rng.standard_normal(n), a=sp.csr_matrix((0, n)), sense="<",
                b=np.zeros(0), lb=np.full(n, -1.0), ub=np.full(n, 1.0))


def far_couplings(n, quadratic=None):
    """min 1/2 x'Qx + 1'x, Q = 10 I plus unit couplings of each column j with
    2j+1 and 3j+2 (mod n); 3n/4 equality rows of ones at k, 2k and 3k+1
    (mod n), right-hand side 1; 0 <= x <= 10. The couplings reach far
    across the columns, so that the KKT system's factor fills in: one
    factorisation takes about a second at n = 3500 and grows as n^3.
    With `quadratic`, Q is that of the first `quadratic` columns alone."""
    j, m, nq = np.arange(n), 3 * n // 4, quadratic or n
    jq = np.arange(nq)
    couple = sp.csr_matrix((np.ones(2 * nq), (np.concatenate([jq, (2 * jq + 1) % nq]),
                                              np.concatenate([(2 * jq + 1) % nq, (3 * jq + 2) % nq]))), (n, n))
    k = np.arange(m)
    a = sp.csr_matrix((np.ones(3 * m), (np.repeat(k, 3), np.column_stack([k, 2 * k % n, (3 * k + 1) % n]).ravel())),
                      (m, n))
    diagonal = sp.diags((j < nq) * 10.0)
    return dict(q=(couple + couple.T + diagonal).tocsr(), c=np.ones(n), a=a, sense="=", b=np.ones(m),
                lb=np.zeros(n), ub=np.full(n, 10.0))


def random_equalities(n, seed):
    """min 1/2 x'Qx + c'x, Q = F'F + 0.01 I with two normal entries per row of
    F; 29n/53 equality rows of four entries uniform in [-1, 1] at random
    columns, six of them sums of two others, their sides A x0 for a point x0
    within the bounds; 30 % of the columns in [0, 10], the rest free; c
    normal. The columns couple at random: in PIQP's order its factor ends in
    a nearly dense block of about 3n/8 columns."""
    rng = np.random.default_rng(seed)
    m, dependent = n * 29 // 53, 6
    f = sp.csr_matrix((rng.standard_normal(2 * n), (np.repeat(np.arange(n), 2), rng.integers(0, n, 2 * n))), (n, n))
    base = m - dependent
    a = sp.csr_matrix((rng.uniform(-1, 1, 4 * base), (np.repeat(np.arange(base), 4), rng.integers(0, n, 4 * base))),
                      (base, n))
    sums = sp.csr_matrix((np.ones(2 * dependent), (np.repeat(np.arange(dependent), 2),
                                                   rng.integers(0, base, 2 * dependent))), (dependent, base))
    a = sp.vstack([a, sums @ a]).tocsr()[rng.permutation(m)]
    bounded = rng.random(n) < 0.3
    lb, ub = np.where(bounded, 0.0, -np.inf), np.where(bounded, 10.0, np.inf)
    b = a @ np.where(bounded, rng.uniform(0, 10, n), rng.standard_normal(n))
    return dict(q=(f.T @ f + 0.01 * sp.eye(n)).tocsr(), c=rng.standard_normal(n), a=a, sense="=", b=b, lb=lb, ub=ub)


def mostly_linear(n, seed, share, free_quadratic=False):
    """sparse_family's rows, bounds and costs with Q = F'F + 0.1 I over a
    share of the columns alone (F with two normal entries per row among
    them); with free_quadratic, those columns without bounds, so that the
    linear part alone has no optimum."""
    d = sparse_family(n, seed)
    rng = np.random.default_rng(seed + 1)
    k = max(1, int(share * n))
    cols = rng.choice(n, k, replace=False)
    f = sp.csr_matrix((rng.standard_normal(2 * k), (np.repeat(np.arange(k), 2), rng.choice(cols, 2 * k))), (k, n))
    d["q"] = (f.T @ f + 0.1 * sp.diags(np.isin(np.arange(n), cols).astype(float))).tocsr()
    if free_quadratic:
        d["lb"][cols], d["ub"][cols] = -np.inf, np.inf
    return d


def portfolio(n, seed):
    """Least variance x'Sx of n assets (S of n/10 factors plus a diagonal,
    dense) with sum x = 1 and 0 <= x <= 0.1."""
    rng = np.random.default_rng(seed)
    g = rng.standard_normal((n, max(1, n // 10))) * 0.1
    s = g @ g.T + np.diag(rng.uniform(0.01, 0.05, n))
    return dict(q=2 * s, c=np.zeros(n), a=np.ones((1, n)), sense="=", b=np.ones(1), lb=np.zeros(n),
                ub=np.full(n, 0.1))


def far_sides(n, seed):
    """min 10 t1^2 - 20 t1 + t2^2 - 2 t2 (optimum -11 at t1 = t2 = 1) over n
    columns x >= 0.1 in 5 blocks, t1 and t2 at most every x_j; each block's
    x keeps an equality row of counts 3 to 39 (sides near 1e4 per column),
    the last four one of weights 15,000 to 61,000 too (sides near 4e6 per
    column), both at a random point."""
    rng = np.random.default_rng(seed)
    rows, cols, vals, r = [], [], [], 0
    for k, block in enumerate(np.array_split(np.arange(n), 5)):
        rows, cols = rows + [r] * len(block), cols + list(block)
        vals, r = vals + list(rng.integers(3, 40, len(block)).astype(float)), r + 1
        if k:
            rows, cols = rows + [r] * len(block), cols + list(block)
            vals, r = vals + list(rng.uniform(15000, 61000, len(block))), r + 1
    a = sp.csr_matrix((vals, (rows, cols)), (r, n + 2))
    b = a @ np.r_[rng.uniform(0.1, 200, n), 0, 0]
    j = np.arange(n)
    below = sp.csr_matrix((np.r_[np.ones(2 * n), -np.ones(2 * n)],
                           (np.r_[j, n + j, j, n + j], np.r_[j, j, np.full(n, n), np.full(n, n + 1)])), (2 * n, n + 2))
    return dict(q=sp.diags(np.r_[np.zeros(n), 20.0, 2.0]).tocsr(), c=np.r_[np.zeros(n), -20.0, -2.0],
                a=sp.vstack([a, below]).tocsr(), sense=np.r_[np.full(r, "="), np.full(2 * n, ">")],
                b=np.r_[b, np.zeros(2 * n)], lb=np.r_[np.full(n, 0.1), -np.inf, -np.inf], ub=np.full(n + 2, np.inf))


def build(m, d):
    x = m.addMVar(len(d["c"]), lb=d["lb"], ub=d["ub"])
    m.addMConstr(d["a"], x, d["sense"], d["b"])
    m.setMObjective(0.5 * d["q"], d["c"], 0.0)
    return m


def kkt(m, d, unit=1.0):
    """Of a minimised model: the stationarity residual |Qx + c - A'Pi - RC|
    against the gradient, the largest dual of the wrong sign against it,
    the largest violation of rows and bounds, and the primal-dual gap (each
    dual times its row's slack or its variable's distance to the bound its
    sign calls for) against the objective; a gradient or an objective below
    `unit` (the objective's units) counts as `unit`."""
    x = np.array(m.getAttr("X", m.getVars()))
    pi, rc = np.array(m.getAttr("Pi", m.getConstrs())), np.array(m.getAttr("RC", m.getVars()))
    slack = np.array(m.getAttr("Slack", m.getConstrs()))
    g = d["q"] @ x + d["c"]
    scale = max(unit, np.abs(g).max())
    residual = np.abs(g - d["a"].T @ pi - rc).max() / scale
    sense, over = np.broadcast_to(np.asarray(d["sense"]), pi.shape), d["a"] @ x - d["b"]
    # initial: a QP without rows has no duals or violations of them.
    wrong = np.where(sense == "<", pi, np.where(sense == ">", -pi, 0.0)).max(initial=0.0) / scale
    violation = max(np.where(sense == "<", over, np.where(sense == ">", -over, np.abs(over))).max(initial=0.0),
                    (d["lb"] - x).max(), (x - d["ub"]).max(), 0.0)
    # A reduced cost of 0 adds nothing, also towards a side a variable lacks.
    distance = np.where(rc == 0, 0.0, np.where(rc > 0, x - d["lb"], d["ub"] - x))
    gap = np.abs(pi * slack).sum() + np.abs(rc * distance).sum()
    return residual, wrong, violation, gap / max(unit, abs(m.ObjVal))


def objective(d, x):
    return 0.5 * x @ (d["q"] @ x) + d["c"] @ x


def solved(d, **params):
    """A new model of d solved on a silent environment; its log lines."""
    env = pm.Env(empty=True)
    env.setParam("OutputFlag", 0)
    env.start()
    m = build(pm.Model(env=env), d)
    for name, value in params.items():
        m.setParam(name, value)
    lines = []
    m.Params.OutputFlag = 1
    m.Params.LogToConsole = 0

    def collect(model, where):
        if where == pm.PMR.Callback.MESSAGE:
            lines.append(model.cbGet(pm.PMR.Callback.MSG_STRING).rstrip("\n"))

    m.optimize(collect)
    return m, lines


def singular_box(n, seed):
    """min 1/2 x'B'Bx + c'x over -1 <= x <= 1 and no rows, B of n/2 rows of
    three normal entries on average at random columns: Q is singular, a
    fifth of the columns lie outside it, and the rest fall into one large
    part that couples them at random and many small ones (benchmarks/bench_qp.py's
    singular-box)."""
    rng = np.random.default_rng(seed)
    b = sp.random(n // 2, n, density=3.0 / n, random_state=rng, data_rvs=rng.standard_normal, format="csr")
    return dict(q=(b.T @ b).tocsr(), c=rng.standard_normal(n), a=sp.csr_matrix((0, n)), sense="<", b=np.zeros(0),
                lb=-np.ones(n), ub=np.ones(n))


def svm_dual(n, seed):
    """The dual of a linear support vector machine of n points with 10
    features: min 1/2 a'(yy' * K)a - 1'a over y'a = 0, 0 <= a <= 1."""
    rng = np.random.default_rng(seed)
    f = rng.standard_normal((n, 10))
    y = np.sign(f[:, 0] + 0.5 * rng.standard_normal(n))
    return dict(q=np.outer(y, y) * (f @ f.T), c=-np.ones(n), a=y[None, :], sense="=", b=np.zeros(1),
                lb=np.zeros(n), ub=np.ones(n))


def box_qp(n, seed, per_column=3):
    """min 1/2 x'Qx + c'x over -1 <= x <= 1 (and a row sum x <= n, never
    binding), Q = B'B + 0.1 I with B square, sparse, `per_column` normal
    entries a column; c normal. With three, Q's factor fills in (about 300
    entries a column at n = 2,500); with two it stays sparse (about 20)."""
    rng = np.random.default_rng(seed)
    k = per_column
    b = sp.csc_matrix((rng.standard_normal(k * n), (rng.integers(0, n, k * n), np.repeat(np.arange(n), k))), (n, n))
    return dict(q=(b.T @ b + 0.1 * sp.eye(n)).tocsr(), c=rng.standard_normal(n), a=sp.csr_matrix(np.ones((1, n))),
                sense="<", b=np.full(1, float(n)), lb=-np.ones(n), ub=np.ones(n))


def lasso(n, seed):
    """min 1/2 |Ax - b|^2 + w sum t over -t <= x <= t (columns x, then t >= 0),
    A sparse (2n x n, ten normal entries a column), b from a sparse x plus
    noise, w a tenth of |A'b|_inf: Q = A'A over x, whose factor fills in."""
    rng = np.random.default_rng(seed)
    a = sp.csc_matrix((rng.standard_normal(10 * n), (rng.integers(0, 2 * n, 10 * n), np.repeat(np.arange(n), 10))),
                      (2 * n, n))
    b = a @ np.where(rng.uniform(size=n) < 0.1, rng.standard_normal(n), 0.0) + 0.1 * rng.standard_normal(2 * n)
    eye = sp.eye(n)
    return dict(q=sp.block_diag([a.T @ a, sp.csr_matrix((n, n))]).tocsr(),
                c=np.concatenate([-(a.T @ b), np.full(n, 0.1 * np.abs(a.T @ b).max())]),
                a=sp.vstack([sp.hstack([eye, -eye]), sp.hstack([-eye, -eye])]).tocsr(), sense="<", b=np.zeros(2 * n),
                lb=np.concatenate([np.full(n, -np.inf), np.zeros(n)]), ub=np.full(2 * n, np.inf))


def separable(n, seed):
    """min sum 1/2 q_j x_j^2 + c_j x_j over -10 <= x <= 10, n/2 rows of four
    normal entries at random columns each at most U(0, 1), and sum x = 1;
    q_j in [0.5, 2], c normal times 10. The factor of the KKT system with
    every row fills in (the random rows couple the columns); that of Q with
    the budget row alone stays sparse."""
    rng = np.random.default_rng(seed)
    m = n // 2
    a = sp.csr_matrix((rng.standard_normal(4 * m), (np.repeat(np.arange(m), 4), rng.integers(0, n, 4 * m))), (m, n))
    return dict(q=sp.diags(rng.uniform(0.5, 2, n)).tocsr(), c=10 * rng.standard_normal(n),
                a=sp.vstack([a, sp.csr_matrix(np.ones((1, n)))]).tocsr(), sense=np.r_[np.full(m, "<"), ["="]],
                b=np.r_[rng.uniform(0, 1, m), 1.0], lb=np.full(n, -10.0), ub=np.full(n, 10.0))


def residual_fit(rows, n, seed):
    """A least-squares fit with a residual column per row: min r'r over
    A x - r = b, x free; A sparse, three normal entries a row at random
    columns, b near A's range. Its KKT system's factor fills in to a dense
    block of the n columns of x in any order (as A'A's does)."""
    rng = np.random.default_rng(seed)
    a = sp.csr_matrix((rng.standard_normal(3 * rows), (np.repeat(np.arange(rows), 3), rng.integers(0, n, 3 * rows))),
                      (rows, n))
    b = a @ rng.standard_normal(n) + 0.1 * rng.standard_normal(rows)
    return dict(q=sp.diags(np.r_[np.zeros(n), np.full(rows, 2.0)]).tocsr(), c=np.zeros(n + rows),
                a=sp.hstack([a, -sp.eye(rows)]).tocsr(), sense="=", b=b, lb=np.full(n + rows, -np.inf),
                ub=np.full(n + rows, np.inf))


def separable_aside(n, seed, without_square=(7,), ranges=False):
    """min sum q_j x_j^2 + c'x over -2 <= x <= 2 and n/2 random rows (four
    normal entries a row on average) around a point x0 within the bounds:
    A x <= A x0 + 0.3, or with `ranges` A x0 - U(0, 0.5) <= A x <= A x0 +
    U(0, 0.5) written as A x - s = 0 over columns s bounded so, as range
    rows are held; q_j in [0.5, 5], 0 on the columns `without_square`; c
    normal times 3. The random rows fill any factor of the KKT system in."""
    rng = np.random.default_rng(seed)
    m = n // 2
    q = rng.uniform(0.5, 5, n)
    q[list(without_square)] = 0.0
    a = sp.random(m, n, density=4.0 / n, random_state=rng, data_rvs=rng.standard_normal, format="csr")
    reach = a @ rng.uniform(-1, 1, n)
    c = 3 * rng.standard_normal(n)
    if not ranges:
        return dict(q=sp.diags(2 * q).tocsr(), c=c, a=a, sense="<", b=reach + 0.3, lb=np.full(n, -2.0),
                    ub=np.full(n, 2.0))
    return dict(q=sp.diags(np.r_[2 * q, np.zeros(m)]).tocsr(), c=np.r_[c, np.zeros(m)],
                a=sp.hstack([a, -sp.eye(m)]).tocsr(), sense="=", b=np.zeros(m),
                lb=np.r_[np.full(n, -2.0), reach - rng.uniform(0, 0.5, m)],
                ub=np.r_[np.full(n, 2.0), reach + rng.uniform(0, 0.5, m)])


def coupled_rows(n, seed):
    """min x'Qx + c'x, Q = B'B + 0.1 I with three normal entries a column of
    B (n x n) at random rows; n/2 random rows of five normal entries on
    average, A x <= A x0 + U(0, 1) for x0 uniform in [-1, 1]; x free, c
    normal. Q's columns couple as a random graph does, and the rows couple
    them further: the KKT system's factor fills in to a dense end of most of
    the columns (PIQP's first factorisation about 4 s at n = 10,000, 30 s at
    20,000)."""
    rng = np.random.default_rng(seed)
    b = sp.random(n, n, density=3.0 / n, random_state=rng, data_rvs=rng.standard_normal)
    a = sp.random(n // 2, n, density=5.0 / n, random_state=rng, data_rvs=rng.standard_normal, format="csr")
    side = a @ rng.uniform(-1, 1, n) + rng.uniform(0, 1, n // 2)
    return dict(q=(2 * (b.T @ b + 0.1 * sp.eye(n))).tocsr(), c=rng.standard_normal(n), a=a, sense="<", b=side,
                lb=np.full(n, -np.inf), ub=np.full(n, np.inf))
