"""Bulk building in libpelmora100: n variables (one PMRaddvars call) and n rows
of 10 nonzeros each (PMRaddconstr per row, as the module posts matrix rows),
then one update. Prints the times at 1e5 and 1e6 and their ratio, which must
stay within 12 (linear scaling), and the peak memory, which must stay under 2 GB.

    RIVOVIVIR_PELMORA_LIB=build-lib/src/pelmora/libpelmora100.so python benchmarks/pelmora_bulk_build.py
"""
import ctypes
import os
import resource
import sys
import time

import numpy as np

NNZ_PER_ROW = 10


def load():
    path = os.environ.get("RIVOVIVIR_PELMORA_LIB")
    if not path:
        sys.exit("set RIVOVIVIR_PELMORA_LIB to the built libpelmora100.so")
    lib = ctypes.CDLL(path)
    P = ctypes.c_void_p
    lib.PMRemptyenvadvinternal.argtypes = [ctypes.POINTER(P)] + [ctypes.c_int] * 4 + [P] * 7
    lib.PMRstartenv.argtypes = [P]
    lib.PMRfreeenv.argtypes = [P]
    lib.PMRnewmodel.argtypes = [P, ctypes.POINTER(P), ctypes.c_char_p, ctypes.c_int] + [P] * 5
    lib.PMRfreemodel.argtypes = [P]
    lib.PMRaddvars.argtypes = [P, ctypes.c_int, ctypes.c_int] + [P] * 8
    lib.PMRaddconstr.argtypes = [P, ctypes.c_int, P, P, ctypes.c_char, ctypes.c_double, ctypes.c_char_p]
    lib.PMRupdatemodel.argtypes = [P]
    lib.PMRgetintattr.argtypes = [P, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
    return lib


def build(lib, env, n):
    rng = np.random.default_rng(1)
    cols = rng.integers(0, n, size=(n, NNZ_PER_ROW), dtype=np.int32)
    vals = rng.uniform(-1.0, 1.0, size=(n, NNZ_PER_ROW))
    ub = np.full(n, 10.0)
    model = ctypes.c_void_p()
    assert lib.PMRnewmodel(env, ctypes.byref(model), b"bench", 0, None, None, None, None, None) == 0
    start = time.perf_counter()
    assert lib.PMRaddvars(model, n, 0, None, None, None, None, None, ub.ctypes.data, None, None) == 0
    col_base, val_base = cols.ctypes.data, vals.ctypes.data
    add = lib.PMRaddconstr
    for i in range(n):
        add(model, NNZ_PER_ROW, col_base + 4 * NNZ_PER_ROW * i, val_base + 8 * NNZ_PER_ROW * i, b"<", 1.0, None)
    assert lib.PMRupdatemodel(model) == 0
    elapsed = time.perf_counter() - start
    nz = ctypes.c_int()
    assert lib.PMRgetintattr(model, b"NumConstrs", ctypes.byref(nz)) == 0 and nz.value == n
    lib.PMRfreemodel(model)
    return elapsed


def main():
    lib = load()
    env = ctypes.c_void_p()
    assert lib.PMRemptyenvadvinternal(ctypes.byref(env), 0, 10, 0, 3, *([None] * 7)) == 0
    assert lib.PMRstartenv(env) == 0
    small = build(lib, env, 10**5)
    large = build(lib, env, 10**6)
    lib.PMRfreeenv(env)
    peak_gb = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 2**20
    ratio = large / small
    print(f"1e5: {small:.3f} s  1e6: {large:.3f} s  ratio: {ratio:.2f} (limit 12)  peak memory: {peak_gb:.2f} GB")
    sys.exit(0 if ratio <= 12 and peak_gb < 2 else 1)


if __name__ == "__main__":
    main()
