"""One problem of the Maros-Meszaros set through one solver, single-threaded;
run as a process of its own by bench_maros_meszaros.py:

    python maros_meszaros_solvers.py SOLVER MAT_FOLDER NAME LIMIT

prints one JSON line: status, whether it is the solver's optimal status,
objective, seconds of the solve (handing the data over included, building
the module's model not), the largest row or bound violation of its point,
and the problem's columns and rows.
"""
import json
import os
import sys
import time

for _threads in ["OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"]:
    os.environ.setdefault(_threads, "1")

import numpy as np  # noqa: E402
import scipy.sparse as sp  # noqa: E402

import maros_meszaros_data as data  # noqa: E402

STATUS_NAMES = ["LOADED", "OPTIMAL", "INFEASIBLE", "INF_OR_UNBD", "UNBOUNDED", "CUTOFF", "ITERATION_LIMIT",
                "NODE_LIMIT", "TIME_LIMIT", "SOLUTION_LIMIT", "INTERRUPTED", "NUMERIC", "SUBOPTIMAL",
                "INPROGRESS", "USER_OBJ_LIMIT", "WORK_LIMIT", "MEM_LIMIT"]


def by_module(d, limit):
    import rivovivir as pm
    from bench_qp import module_model
    rows = sp.vstack([d["A"], d["G"]]).tocsr()
    m, x = module_model(dict(q=d["P"], c=d["c"], a=rows, lower=np.concatenate([d["b"], d["h_l"]]),
                             upper=np.concatenate([d["b"], d["h_u"]]), lb=d["x_l"], ub=d["x_u"]))
    m.Params.TimeLimit = limit
    m.Params.Threads = 1
    start = time.perf_counter()
    try:
        m.optimize()
    except pm.PelmoraError as e:
        return f"error {e.errno}: {e}", False, None, None, None
    took = time.perf_counter() - start
    status = next(s for s in STATUS_NAMES if getattr(pm.PMR, s) == m.Status)
    has_point = m.SolCount > 0
    return status, status == "OPTIMAL", m.ObjVal if has_point else None, took, x.X if has_point else None


def by_piqp(d, limit):
    import piqp
    solver = piqp.SparseSolver()
    solver.settings.eps_abs = 1e-8
    start = time.perf_counter()
    solver.setup(sp.triu(d["P"]).tocsc(), d["c"], d["A"].tocsc(), d["b"], d["G"].tocsc(), d["h_l"], d["h_u"],
                 d["x_l"], d["x_u"])
    status = solver.solve()
    took = time.perf_counter() - start
    result = solver.result
    return status.name, status == piqp.PIQP_SOLVED, result.info.primal_obj, took, np.array(result.x)


def by_clarabel(d, limit):
    import clarabel
    n = len(d["c"])
    # Ax + s = side with s = 0 for the equality rows, s >= 0 for each finite
    # one-sided row or bound (a two-sided one gives two).
    blocks, sides = [d["A"]], [d["b"]]
    identity = sp.eye(n, format="csr")
    for matrix, lower, upper in [(d["G"], d["h_l"], d["h_u"]), (identity, d["x_l"], d["x_u"])]:
        up, low = np.isfinite(upper), np.isfinite(lower)
        blocks += [matrix[up], -matrix[low]]
        sides += [upper[up], -lower[low]]
    a = sp.vstack(blocks).tocsc()
    side = np.concatenate(sides)
    settings = clarabel.DefaultSettings()
    settings.verbose = False
    settings.time_limit = float(limit)
    settings.max_threads = 1
    equalities = d["A"].shape[0]
    cones = [cone for cone, size in [(clarabel.ZeroConeT(equalities), equalities),
                                     (clarabel.NonnegativeConeT(a.shape[0] - equalities), a.shape[0] - equalities)]
             if size]
    start = time.perf_counter()
    solver = clarabel.DefaultSolver(sp.triu(d["P"]).tocsc(), d["c"], a, side, cones, settings)
    solution = solver.solve()
    took = time.perf_counter() - start
    status = str(solution.status)
    return status, status == "Solved", solution.obj_val, took, np.array(solution.x)


SOLVERS = {"module": by_module, "piqp": by_piqp, "clarabel": by_clarabel}


def main():
    solver, folder, name, limit = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
    d = data.load(folder, name)
    status, optimal, objective, seconds, x = SOLVERS[solver](d, limit)
    print(json.dumps(dict(status=status, optimal=bool(optimal), objective=objective, seconds=seconds,
                          violation=None if x is None else data.violation(d, x),
                          columns=len(d["c"]), rows=d["A"].shape[0] + d["G"].shape[0])))


if __name__ == "__main__":
    main()
