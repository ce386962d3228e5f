"""The matrix-style benchmarks through rivovivir's matrix API (addMVar,
sparse matrices times variable vectors, addMConstr): build, then optimize
with TimeLimit 0 and Presolve 0; the hand-over is the start of HiGHS's run,
seen in its log. Run alone it builds one model and prints its times as
JSON:

    python benchmarks/peer_matrix.py lqcp 600

Models: lqcp, facility, sparse (addMConstr(A, x, "<", b)), sparse_expr
(addConstr(A @ x <= b)) and basic (x, y free of N*N cells each; minimise
sum 2x + y; x - y >= i and x + y >= 0 for the cells of row i).
"""
import io
import json
import logging
import re
import sys
import time

import numpy as np
import scipy.sparse as sp

import matrix_data
import peer_data
import rivovivir as pm

INF = pm.PMR.INFINITY


def lqcp(m, n):
    dx, dt, h2, a, yt = peer_data.lqcp_constants(n)
    side = n + 1
    y = m.addMVar((side, side), lb=0.0, ub=1.0)
    u = m.addMVar(side, lb=-1.0, ub=1.0)
    w_y, w_u = matrix_data.lqcp_weights(n)
    r = y[n] - np.asarray(yt)
    m.setObjective(r @ sp.diags(w_y) @ r + u @ sp.diags(w_u) @ u)
    pde, start, end, control = matrix_data.lqcp_rows(n)
    yf = y.reshape(-1)
    m.addConstr(pde @ yf == 0)
    m.addConstr(y[0] == 0)
    m.addConstr(start @ yf == 0)
    m.addConstr(end @ yf + control @ u == 0)


def facility(m, n):
    pts, ns = (n + 1) ** 2, (n + 1) ** 2 * n
    M = peer_data.BIG_M
    d = m.addMVar(1, lb=-INF, obj=1.0)
    y = m.addMVar(2 * n, ub=1.0)
    s = m.addMVar(ns)
    z = m.addMVar(ns, vtype=pm.PMR.BINARY)
    r = m.addMVar(2 * ns, lb=-INF)
    assign, each_d, pick_y, pairs, rhs = matrix_data.facility_blocks(n)
    m.addConstr(assign @ z == 1)
    m.addConstr(s + M * z - each_d @ d == M)
    m.addConstr(r + pick_y @ y == rhs)
    m.addConstr(r - pairs @ s <= 0)
    m.addConstr(r + pairs @ s >= 0)
    assert pts * n == ns


def sparse(m, n):
    A, cost = matrix_data.sparse_matrix(n)
    x = m.addMVar(n, lb=0.0, ub=10.0, obj=cost)
    m.addMConstr(A, x, "<", np.ones(n))


def sparse_expr(m, n):
    A, cost = matrix_data.sparse_matrix(n)
    x = m.addMVar(n, lb=0.0, ub=10.0, obj=cost)
    m.addConstr(A @ x <= 1)


def basic(m, n):
    x = m.addMVar(n * n, lb=-INF)
    y = m.addMVar(n * n, lb=-INF)
    m.setObjective(np.full(n * n, 2.0) @ x + np.ones(n * n) @ y)
    m.addConstr(x - y >= np.repeat(np.arange(n, dtype=float), n))
    m.addConstr(x + y >= 0)


MODELS = {"lqcp": lqcp, "facility": facility, "sparse": sparse, "sparse_expr": sparse_expr, "basic": basic}


class RunStart(logging.Handler):
    """Notes when HiGHS starts its run ("LP has ... rows"): the model has
    then been handed over."""

    opens = re.compile(r"(LP|MIP|QP) has \d+ rows")

    def __init__(self):
        super().__init__()
        self.at = None

    def emit(self, record):
        if self.at is None and self.opens.match(record.getMessage()):
            self.at = time.perf_counter()


def run(model, n):
    watch = RunStart()
    logger = logging.getLogger("rivovivir")
    logger.addHandler(watch)
    logger.setLevel(logging.INFO)
    shown, sys.stdout = sys.stdout, io.StringIO()  # the log lines echoed
    try:
        start = time.perf_counter()
        m = pm.Model()
        MODELS[model](m, n)
        built = time.perf_counter()
        m.Params.TimeLimit = 0.0
        m.Params.Presolve = 0
        m.optimize()
        solved = time.perf_counter()
    finally:
        sys.stdout = shown
    return {"build": built - start, "handed": watch.at - start, "total": solved - start}


if __name__ == "__main__":
    print(json.dumps(run(sys.argv[1], int(sys.argv[2]))))
