"""Continuous models with quadratic constraints and cones
(benchmarks/socp_families.py: balls, cones with dense and diagonal W,
rotated cones in perspective, portfolios with a risk limit in dollars,
robust LPs, 3/2-power market impact of 1 to 1,000 assets) through the module
and through Clarabel run directly on the same models as second-order cones.
Prints per model the module's status, both times (optimize; Clarabel's
setup and solve, that is its solver made from the stated arrays and run:
each from the stated model to its answer, without building; with --repeat,
medians), their ratio (target: at most 3), Clarabel's solve alone, and the
objectives' relative difference (target: at most 1e-6).

Clarabel runs only in the benchmark environment (benchmarks/README.md):

    PYTHONPATH=$(tools/devbuild build-dev) /work/benchenv/bin/python benchmarks/bench_socp.py [--only ball,rotated]
"""
import argparse
import statistics
import sys
import time

import numpy as np
import scipy.sparse as sp

import rivovivir as pm
from rivovivir import PMR

from socp_families import FAMILIES

SIZES = {
    "ball": [10, 1000, 50000],
    "cone-dense": [10, 100, 1000],
    "cone-diagonal": [10, 1000, 50000],
    "rotated": [4, 334, 16667],
    "portfolio": [10, 1000, 50000],
    "robust-lp": [10, 1000, 45000],
    "market-impact": [1, 3, 30, 1000],
}


def finite(v):
    return np.where(np.isfinite(v), v, np.sign(v) * PMR.INFINITY)


def module_model(cm, env):
    m = pm.Model(cm.name, env=env)
    x = m.addMVar(cm.n, lb=finite(cm.lb), ub=finite(cm.ub))
    if cm.A is not None and cm.A.shape[0]:
        eq = cm.lo == cm.hi
        for keep, sense, side in ((eq, "=", cm.hi), (~eq & np.isfinite(cm.hi), "<", cm.hi),
                                  (~eq & np.isfinite(cm.lo), ">", cm.lo)):
            if keep.any():
                m.addMConstr(cm.A[np.flatnonzero(keep)], x, sense, side[keep])
    for part in cm.parts:
        Q = part.quadratic().tocoo()
        if part.kind == "ball":
            m.addMQConstr(Q, part.a, "<", part.b, x, x, x)
            continue
        rows, cols, vals = list(Q.row), list(Q.col), list(Q.data)
        if part.kind == "cone":
            rows, cols, vals = rows + [part.t], cols + [part.t], vals + [-1.0]
        else:
            rows, cols, vals = rows + [part.t], cols + [part.z], vals + [-1.0]
        m.addMQConstr(sp.coo_matrix((vals, (rows, cols)), shape=(cm.n, cm.n)), None, "<", 0.0, x, x)
    m.setObjective(cm.c @ x)
    m.update()
    return m


def clarabel_problem(cm):
    """The arguments of Clarabel's solver for the model as second-order cones."""
    import clarabel
    n = cm.n
    blocks, sides, cones = [], [], []
    I = sp.eye(n, format="csr")

    def add(A, b, cone):
        blocks.append(sp.csr_matrix(A))
        sides.append(np.asarray(b, dtype=float))
        cones.append(cone)

    if cm.A is not None and cm.A.shape[0]:
        eq = cm.lo == cm.hi
        if eq.any():
            add(cm.A[np.flatnonzero(eq)], cm.hi[eq], clarabel.ZeroConeT(int(eq.sum())))
        up = ~eq & np.isfinite(cm.hi)
        if up.any():
            add(cm.A[np.flatnonzero(up)], cm.hi[up], clarabel.NonnegativeConeT(int(up.sum())))
        down = ~eq & np.isfinite(cm.lo)
        if down.any():
            add(-cm.A[np.flatnonzero(down)], -cm.lo[down], clarabel.NonnegativeConeT(int(down.sum())))
    ub, lb = np.isfinite(cm.ub), np.isfinite(cm.lb)
    if ub.any():
        add(I[np.flatnonzero(ub)], cm.ub[ub], clarabel.NonnegativeConeT(int(ub.sum())))
    if lb.any():
        add(-I[np.flatnonzero(lb)], -cm.lb[lb], clarabel.NonnegativeConeT(int(lb.sum())))
    for part in cm.parts:
        L = part.L
        k = L.shape[0]
        if part.kind == "ball" and not part.a.any():
            # |L x| <= sqrt(b)
            add(sp.vstack([sp.csr_matrix((1, n)), -L]), np.concatenate([[np.sqrt(part.b)], np.zeros(k)]),
                clarabel.SecondOrderConeT(k + 1))
        elif part.kind == "ball":
            # x'Wx <= u v with u = b - a'x, v = 1: (u + v, u - v, 2 L x) in the cone.
            a = sp.csr_matrix(part.a[None, :])
            add(sp.vstack([a, a, -2 * L]), np.concatenate([[part.b + 1, part.b - 1], np.zeros(k)]),
                clarabel.SecondOrderConeT(k + 2))
        elif part.kind == "cone":
            add(sp.vstack([-I[[part.t]], -L]), np.zeros(k + 1), clarabel.SecondOrderConeT(k + 1))
        else:
            s, z = I[[part.t]], I[[part.z]]
            add(sp.vstack([-(s + z), -(s - z), -2 * L]), np.zeros(k + 2), clarabel.SecondOrderConeT(k + 2))
    A = sp.vstack(blocks).tocsc()
    settings = clarabel.DefaultSettings()
    settings.verbose = False
    return sp.csc_matrix((n, n)), cm.c, A, np.concatenate(sides), cones, settings


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--only", default="", help="families, comma-separated")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--limit", type=float, default=600.0, help="the module's TimeLimit")
    parser.add_argument("--repeat", type=int, default=1,
                        help="models of fewer than 1,000 columns stated and solved this many times, both sides: "
                             "the medians (one solve of a few columns varies by its whole length)")
    args = parser.parse_args()
    chosen = [f for f in FAMILIES if not args.only or f in args.only.split(",")]
    worst_ratio, worst_gap, failures = 0.0, 0.0, 0
    import clarabel
    print(f"{'model':34} {'cols':>7} {'status':>8} {'module':>9} {'Clarabel':>9} {'ratio':>6} {'its solve':>9} "
          f"{'rel. diff':>9}")
    with pm.Env(params={"OutputFlag": 0, "TimeLimit": args.limit}) as env:
        for family in chosen:
            for size in SIZES[family]:
                cm = FAMILIES[family](size, args.seed)
                ours, theirs, solves = [], [], []
                for _ in range(args.repeat if cm.n < 1000 else 1):
                    m = module_model(cm, env)
                    began = time.perf_counter()
                    m.optimize()
                    ours.append(time.perf_counter() - began)
                    arguments = clarabel_problem(cm)
                    began = time.perf_counter()
                    solver = clarabel.DefaultSolver(*arguments)
                    solving = time.perf_counter()
                    answer = solver.solve()
                    ended = time.perf_counter()
                    theirs.append(ended - began)
                    solves.append(ended - solving)
                ours, theirs, solves = statistics.median(ours), statistics.median(theirs), statistics.median(solves)
                reference = answer.obj_val
                value = m.ObjVal if m.SolCount else float("nan")
                gap = abs(value - reference) / max(1.0, abs(reference))
                ratio = ours / theirs
                # An infeasible model is on target where both sides say so.
                agreed = (m.Status == PMR.INFEASIBLE and str(answer.status) == "PrimalInfeasible"
                          or m.Status == PMR.OPTIMAL and gap <= 1e-6)
                ok = agreed and ratio <= 3
                failures += not ok
                worst_ratio, worst_gap = max(worst_ratio, ratio), max(worst_gap, gap)
                print(f"{cm.name:34} {cm.n:7d} {m.Status:8d} {ours:8.4f}s {theirs:8.4f}s {ratio:6.2f} {solves:8.4f}s "
                      f"{gap:9.1e}"
                      f"{'' if ok else '  <-- ' + str(answer.status)}", flush=True)
    print(f"worst ratio {worst_ratio:.2f} (target 3), worst relative difference {worst_gap:.1e} (target 1e-6), "
          f"{failures} models off target")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
