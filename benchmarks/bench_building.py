"""Model building through the scalar API against the library's own calls.

Two standard model-building benchmarks, each built twice and handed to the
solver with TimeLimit 0:

- through the scalar API of rivovivir (addVars, expressions, addConstrs,
  setObjective, optimize), timed from Model() to the end of optimize;
- through libpelmora100 with arrays prepared beforehand (PMRaddvars for the
  columns, PMRaddconstr per row from row-compressed arrays, PMRsetobjective,
  PMRoptimize), called through ctypes, timed from PMRnewmodel to the end of
  PMRoptimize.

LQCP is a discretised linear-quadratic control problem on an (N+1) x (N+1)
grid; facility location places F facilities for (G+1)^2 customers under
infinity-norm distances. Prints both times and their ratio (target: within
3). Parts the module does not provide yet (setObjective, optimize) are left
out of both sides, and the line says so.

It also times addVars of 1e5 and 1e6 named variables and addConstrs of 1e4
and 1e5 rows of 10 terms, and prints the growth from the smaller to the
larger size (linear: about 10).

    PYTHONPATH=$(tools/devbuild build-dev) python benchmarks/bench_building.py [--small]
"""
import ctypes
import os
import sys
import time

import numpy as np

import peer_rivovivir
from peer_data import BIG_M, lqcp_constants
import rivovivir as pm

P = ctypes.c_void_p
D = ctypes.c_double
I = ctypes.c_int


def load_library():
    """The libpelmora100 the module itself uses (or RIVOVIVIR_PELMORA_LIB)."""
    lib = ctypes.CDLL(os.environ.get("RIVOVIVIR_PELMORA_LIB", "libpelmora100.so"))
    lib.PMRemptyenvadvinternal.argtypes = [ctypes.POINTER(P)] + [I] * 4 + [P] * 7
    lib.PMRstartenv.argtypes = [P]
    lib.PMRfreeenv.argtypes = [P]
    lib.PMRsetintparam.argtypes = [P, ctypes.c_char_p, I]
    lib.PMRsetdblparam.argtypes = [P, ctypes.c_char_p, D]
    lib.PMRnewmodel.argtypes = [P, ctypes.POINTER(P), ctypes.c_char_p, I] + [P] * 5
    lib.PMRgetenv.argtypes = [P]
    lib.PMRgetenv.restype = P
    lib.PMRfreemodel.argtypes = [P]
    lib.PMRaddvars.argtypes = [P, I, I] + [P] * 8
    lib.PMRaddconstr.argtypes = [P, I, P, P, ctypes.c_char, D, ctypes.c_char_p]
    lib.PMRsetobjective.argtypes = [P, I, D, I, P, P, I, P, P, P]
    lib.PMRupdatemodel.argtypes = [P]
    lib.PMRoptimize.argtypes = [P]
    return lib


# --- the two models as arrays ------------------------------------------------

class Arrays:
    """Columns (lb, ub, obj, vtype), rows in compressed form with senses and
    right-hand sides, and an objective (constant, linear and quadratic terms)."""

    def __init__(self, ncols):
        self.lb = np.zeros(ncols)
        self.ub = np.full(ncols, 1e100)
        self.obj = np.zeros(ncols)
        self.vtype = np.full(ncols, b"C", dtype="S1")
        self.rows = []  # (indices, values, sense, rhs)
        self.constant = 0.0
        self.lin = ({}, {})
        self.quad = ([], [], [])

    def row(self, ind, val, sense, rhs):
        self.rows.append((ind, val, sense, rhs))

    def finish(self):
        lengths = [len(r[0]) for r in self.rows]
        self.beg = np.concatenate([[0], np.cumsum(lengths)]).astype(np.int64)
        self.ind = np.concatenate([np.asarray(r[0], dtype=np.int32) for r in self.rows])
        self.val = np.concatenate([np.asarray(r[1], dtype=np.float64) for r in self.rows])
        self.sense = [r[2] for r in self.rows]
        self.rhs = [float(r[3]) for r in self.rows]
        self.lind = np.array(list(self.lin[0].keys()), dtype=np.int32)
        self.lval = np.array(list(self.lin[0].values()), dtype=np.float64)
        self.qrow = np.array(self.quad[0], dtype=np.int32)
        self.qcol = np.array(self.quad[1], dtype=np.int32)
        self.qval = np.array(self.quad[2], dtype=np.float64)
        return self


def lqcp_arrays(n):
    dx, dt, h2, a, yt = lqcp_constants(n)
    side = n + 1
    yi = lambda i, j: i * side + j  # noqa: E731
    ui = lambda i: side * side + i  # noqa: E731
    arr = Arrays(side * side + side)
    arr.ub[: side * side] = 1.0
    arr.lb[side * side:] = -1.0
    arr.ub[side * side:] = 1.0
    for j in range(side):  # (dx/4) w_j (y[n,j] - yt_j)^2
        w = (1.0 if j in (0, n) else 2.0) * dx / 4
        arr.quad[0].append(yi(n, j)), arr.quad[1].append(yi(n, j)), arr.quad[2].append(w)
        arr.lin[0][yi(n, j)] = -2.0 * yt[j] * w
        arr.constant += w * yt[j] ** 2
    for i in range(1, side):
        w = dx / 4 * (0.5 if i < n else 0.25) * a * dt
        arr.quad[0].append(ui(i)), arr.quad[1].append(ui(i)), arr.quad[2].append(w)
    c = -0.5 / h2
    for i in range(n):
        for j in range(1, n):
            arr.row([yi(i + 1, j), yi(i, j), yi(i, j - 1), yi(i, j + 1), yi(i + 1, j - 1), yi(i + 1, j + 1)],
                    [1 / dt + 1 / h2, -1 / dt + 1 / h2, c, c, c, c], b"=", 0.0)
    for j in range(side):
        arr.row([yi(0, j)], [1.0], b"=", 0.0)
    for i in range(1, n):
        arr.row([yi(i, 2), yi(i, 1), yi(i, 0)], [1.0, -4.0, 3.0], b"=", 0.0)
        arr.row([yi(i, n - 2), yi(i, n - 1), yi(i, n), ui(i)], [1.0, -4.0, 3.0 + 2 * dx, -2 * dx], b"=", 0.0)
    return arr.finish()


def lqcp_scalar(m, n, with_objective):
    # The objective is part of the model since setObjective exists.
    peer_rivovivir.lqcp(m, n)


def facility_arrays(g, f):
    pts = g + 1
    nd, ny = 1, f * 2
    ns = pts * pts * f
    di = 0
    yi = lambda q, k: nd + q * 2 + k  # noqa: E731
    si = lambda i, j, q: nd + ny + (i * pts + j) * f + q  # noqa: E731
    zi = lambda i, j, q: nd + ny + ns + (i * pts + j) * f + q  # noqa: E731
    ri = lambda i, j, q, k: nd + ny + 2 * ns + ((i * pts + j) * f + q) * 2 + k  # noqa: E731
    arr = Arrays(nd + ny + 4 * ns)
    arr.lb[di], arr.obj[di] = -1e100, 1.0
    arr.ub[nd:nd + ny] = 1.0
    arr.ub[zi(0, 0, 0):zi(0, 0, 0) + ns] = 1.0
    arr.vtype[zi(0, 0, 0):zi(0, 0, 0) + ns] = b"B"
    arr.lb[ri(0, 0, 0, 0):] = -1e100
    for i in range(pts):
        for j in range(pts):
            arr.row([zi(i, j, q) for q in range(f)], [1.0] * f, b"=", 1.0)
    for i in range(pts):
        for j in range(pts):
            for q in range(f):
                arr.row([si(i, j, q), di, zi(i, j, q)], [1.0, -1.0, BIG_M], b"=", BIG_M)
                arr.row([ri(i, j, q, 0), yi(q, 0)], [1.0, 1.0], b"=", i / g)
                arr.row([ri(i, j, q, 1), yi(q, 1)], [1.0, 1.0], b"=", j / g)
                for k in range(2):
                    arr.row([ri(i, j, q, k), si(i, j, q)], [1.0, 1.0], b">", 0.0)
                    arr.row([ri(i, j, q, k), si(i, j, q)], [1.0, -1.0], b"<", 0.0)
    return arr.finish()


def facility_scalar(m, g, f):
    assert g == f
    peer_rivovivir.facility(m, g)


# --- the two ways of building ------------------------------------------------

def available(member):
    """False while the module's member is still a placeholder."""
    try:
        member()
    except NotImplementedError:
        return False
    except Exception:
        pass
    return True


def scalar_time(env, build, solve):
    start = time.perf_counter()
    m = pm.Model(env=env)
    build(m)
    if solve:
        m.Params.TimeLimit = 0.0
        m.optimize()
    else:
        m.update()
    elapsed = time.perf_counter() - start
    m.dispose()
    return elapsed


def array_time(lib, env, arr, with_objective, solve):
    model = P()
    start = time.perf_counter()
    assert lib.PMRnewmodel(env, ctypes.byref(model), b"bench", 0, None, None, None, None, None) == 0
    n = len(arr.lb)
    assert lib.PMRaddvars(model, n, 0, None, None, None, arr.obj.ctypes.data, arr.lb.ctypes.data,
                          arr.ub.ctypes.data, arr.vtype.ctypes.data, None) == 0
    add, beg, ind, val = lib.PMRaddconstr, arr.beg, arr.ind.ctypes.data, arr.val.ctypes.data
    for r, (sense, rhs) in enumerate(zip(arr.sense, arr.rhs)):
        b = int(beg[r])
        add(model, int(beg[r + 1]) - b, ind + 4 * b, val + 8 * b, sense, rhs, None)
    if with_objective:
        assert lib.PMRsetobjective(model, 0, arr.constant, len(arr.lind), arr.lind.ctypes.data,
                                   arr.lval.ctypes.data, len(arr.qval), arr.qrow.ctypes.data,
                                   arr.qcol.ctypes.data, arr.qval.ctypes.data) == 0
    if solve:
        assert lib.PMRsetdblparam(lib.PMRgetenv(model), b"TimeLimit", 0.0) == 0
        assert lib.PMRoptimize(model) == 0
    else:
        assert lib.PMRupdatemodel(model) == 0
    elapsed = time.perf_counter() - start
    lib.PMRfreemodel(model)
    return elapsed


def scaling(env):
    """Seconds of addVars with generated names, and of addConstrs of rows of
    10 terms, at two sizes."""
    def add_vars(n):
        m = pm.Model(env=env)
        start = time.perf_counter()
        m.addVars(n, name="x")
        elapsed = time.perf_counter() - start
        m.dispose()
        return elapsed

    def add_rows(n):
        m = pm.Model(env=env)
        x = m.addVars(n + 10)
        start = time.perf_counter()
        m.addConstrs(pm.quicksum(x[i + k] for k in range(10)) <= 1 for i in range(n))
        elapsed = time.perf_counter() - start
        m.dispose()
        return elapsed

    for title, run, sizes in (("addVars, named", add_vars, (10**5, 10**6)),
                              ("addConstrs, 10 terms", add_rows, (10**4, 10**5))):
        small, large = (min(run(n) for _ in range(2)) for n in sizes)
        print(f"{title:22s} {sizes[0]:.0e}: {small:6.3f} s  {sizes[1]:.0e}: {large:6.3f} s  "
              f"growth {large / small:5.2f} (linear: 10)")


def main():
    small = "--small" in sys.argv
    lib = load_library()
    cenv = P()
    assert lib.PMRemptyenvadvinternal(ctypes.byref(cenv), 0, 10, 0, 3, *([None] * 7)) == 0
    assert lib.PMRsetintparam(cenv, b"OutputFlag", 0) == 0
    assert lib.PMRstartenv(cenv) == 0
    env = pm.Env(empty=True)
    env.setParam("OutputFlag", 0)
    env.start()

    probe = pm.Model(env=env)
    has_objective = available(lambda: probe.setObjective(0.0))
    solve = available(probe.optimize)
    probe.dispose()
    missing = [what for what, ok in (("setObjective", has_objective), ("optimize", solve)) if not ok]
    note = "  (left out, not built yet: %s)" % ", ".join(missing) if missing else ""

    cases = [("LQCP", n, lambda n=n: lqcp_arrays(n), lambda m, n=n: lqcp_scalar(m, n, has_objective))
             for n in ((100, 200) if small else (500, 1000))]
    cases += [("facility location", gf, lambda gf=gf: facility_arrays(gf, gf),
               lambda m, gf=gf: facility_scalar(m, gf, gf)) for gf in ((10, 15) if small else (25, 50))]
    worst = 0.0
    for title, size, arrays, scalar in cases:
        arr = arrays()
        base = array_time(lib, cenv, arr, has_objective and title == "LQCP", solve)
        ours = scalar_time(env, scalar, solve)
        ratio = ours / base
        worst = max(worst, ratio)
        print(f"{title:18s} {size:5d}: scalar API {ours:7.2f} s  arrays {base:7.2f} s  "
              f"ratio {ratio:5.2f} (target 3){note}")
    scaling(env)
    env.dispose()
    lib.PMRfreeenv(cenv)
    sys.exit(0 if worst <= 3 else 1)


if __name__ == "__main__":
    main()
