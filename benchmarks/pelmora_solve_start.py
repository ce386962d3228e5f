"""Time from PMRoptimize's entry to the start of HiGHS's run, for a model of
10^6 nonzeros (10^5 rows of 10), against handing the same arrays straight to
Highs_passModel. The run's start is seen as the line by which HiGHS's run
opens ("LP has ... rows"), at which the solve is told to stop. Prints both times and their ratio, which must stay
within 2.

    RIVOVIVIR_PELMORA_LIB=build-solve/src/pelmora/libpelmora100.so python benchmarks/pelmora_solve_start.py
"""
import ctypes
import os
import re
import sys
import time

import highsbox
import numpy as np

ROWS, NNZ_PER_ROW = 10**5, 10
P = ctypes.c_void_p
LOG = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_char_p, ctypes.c_void_p)
RUN_OPENS = re.compile(rb"(LP|MIP|QP) has \d+ rows")


def load():
    path = os.environ.get("RIVOVIVIR_PELMORA_LIB")
    if not path:
        sys.exit("set RIVOVIVIR_PELMORA_LIB to the built libpelmora100.so")
    lib = ctypes.CDLL(path)
    lib.PMRemptyenvadvinternal.argtypes = [ctypes.POINTER(P)] + [ctypes.c_int] * 4 + [P] * 7
    lib.PMRstartenv.argtypes = [P]
    lib.PMRnewmodel.argtypes = [P, ctypes.POINTER(P), ctypes.c_char_p, ctypes.c_int] + [P] * 5
    lib.PMRaddvars.argtypes = [P, ctypes.c_int, ctypes.c_int] + [P] * 8
    lib.PMRaddconstr.argtypes = [P, ctypes.c_int, P, P, ctypes.c_char, ctypes.c_double, ctypes.c_char_p]
    lib.PMRupdatemodel.argtypes = [P]
    lib.PMRoptimize.argtypes = [P]
    lib.PMRterminate.argtypes = [P]
    lib.PMRsetlogcallbackfunc.argtypes = [P, P, P]
    lib.PMRfreemodel.argtypes = [P]
    lib.PMRfreeenv.argtypes = [P]
    highs = ctypes.CDLL(os.path.join(highsbox.highs_dist_dir(), "lib", "libhighs.so"))
    highs.Highs_create.restype = P
    highs.Highs_destroy.argtypes = [P]
    highs.Highs_setBoolOptionValue.argtypes = [P, ctypes.c_char_p, ctypes.c_int]
    highs.Highs_passModel.argtypes = [P] + [ctypes.c_int] * 7 + [ctypes.c_double] + [P] * 12
    return lib, highs


def arrays():
    # Distinct columns in each row, so that the store keeps the rows as given.
    i, k = np.meshgrid(np.arange(ROWS), np.arange(NNZ_PER_ROW), indexing="ij")
    cols = ((i * 7 + k * 9973) % ROWS).astype(np.int32)
    vals = np.random.default_rng(7).uniform(1.0, 2.0, size=(ROWS, NNZ_PER_ROW))
    return cols, vals


def library_time(lib, cols, vals):
    env, model = P(), P()
    assert lib.PMRemptyenvadvinternal(ctypes.byref(env), 0, 10, 0, 3, *([None] * 7)) == 0
    assert lib.PMRstartenv(env) == 0
    assert lib.PMRnewmodel(env, ctypes.byref(model), b"bench", 0, None, None, None, None, None) == 0
    obj, ub = np.ones(ROWS), np.full(ROWS, 10.0)
    assert lib.PMRaddvars(model, ROWS, 0, None, None, None, obj.ctypes.data, None, ub.ctypes.data, None, None) == 0
    for i in range(ROWS):
        lib.PMRaddconstr(model, NNZ_PER_ROW, cols[i].ctypes.data, vals[i].ctypes.data, b">", 1.0, None)
    assert lib.PMRupdatemodel(model) == 0
    started = []

    def on_line(text, _):
        if not started and RUN_OPENS.match(text):
            started.append(time.perf_counter())
            lib.PMRterminate(model)
        return 0

    log = LOG(on_line)
    assert lib.PMRsetlogcallbackfunc(model, ctypes.cast(log, P), None) == 0
    entry = time.perf_counter()
    assert lib.PMRoptimize(model) == 0
    lib.PMRfreemodel(model)
    lib.PMRfreeenv(env)
    return started[0] - entry


def highs_time(highs, cols, vals):
    n = m = ROWS
    nnz = ROWS * NNZ_PER_ROW
    start = np.arange(0, nnz, NNZ_PER_ROW, dtype=np.int32)
    index = np.ascontiguousarray(cols.reshape(-1))
    value = np.ascontiguousarray(vals.reshape(-1))
    cost, lower, upper = np.ones(n), np.zeros(n), np.full(n, 10.0)
    row_lower, row_upper = np.ones(m), np.full(m, np.inf)
    h = highs.Highs_create()
    highs.Highs_setBoolOptionValue(h, b"output_flag", 0)
    t = time.perf_counter()
    rc = highs.Highs_passModel(h, n, m, nnz, 0, 2, 0, 1, 0.0, cost.ctypes.data, lower.ctypes.data, upper.ctypes.data,
                               row_lower.ctypes.data, row_upper.ctypes.data, start.ctypes.data, index.ctypes.data,
                               value.ctypes.data, None, None, None, None)
    elapsed = time.perf_counter() - t
    assert rc == 0
    highs.Highs_destroy(h)
    return elapsed


def main():
    lib, highs = load()
    cols, vals = arrays()
    ours = min(library_time(lib, cols, vals) for _ in range(3))
    direct = min(highs_time(highs, cols, vals) for _ in range(3))
    ratio = ours / direct
    print(f"PMRoptimize to Highs_run: {ours * 1e3:.1f} ms  Highs_passModel: {direct * 1e3:.1f} ms  "
          f"ratio: {ratio:.2f} (limit 2)")
    sys.exit(0 if ratio <= 2 else 1)


if __name__ == "__main__":
    main()
