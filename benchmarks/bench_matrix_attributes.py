"""Attribute arrays of an MVar of n variables after a solve: x.X read as one
array (one library call for all variables), against

- copying a float64 array of n values (numpy's copy): the target is a read
  within 3 times that;
- the library's own list read, called through ctypes with a prepared index
  array and output array: what one library call costs by itself;
- copying a Python list of n floats.

The first read of an MVar visits every variable handle for its position;
later reads reuse the positions while no handle's position changed. Both
are printed; the ratios are those of the later reads.

    PYTHONPATH=$(tools/devbuild build-dev) python benchmarks/bench_matrix_attributes.py [--n 1000000]
"""
import argparse
import ctypes
import gc
import os
import time

import numpy as np

import rivovivir as pm


def best(fn, repeat):
    """Best of `repeat` runs, with the cyclic collector off while timing."""
    times = []
    for _ in range(repeat):
        gc.collect()
        gc.disable()
        try:
            start = time.perf_counter()
            fn()
            times.append(time.perf_counter() - start)
        finally:
            gc.enable()
    return min(times)


def library_read(model, n):
    """A call of PMRgetdblattrlist for X of columns 0..n-1, prepared."""
    lib = ctypes.CDLL(os.environ.get("RIVOVIVIR_PELMORA_LIB", "libpelmora100.so"))
    lib.PMRgetdblattrlist.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int,
                                      ctypes.c_void_p, ctypes.c_void_p]
    get_pointer = ctypes.pythonapi.PyCapsule_GetPointer
    get_pointer.restype = ctypes.c_void_p
    get_pointer.argtypes = [ctypes.py_object, ctypes.c_char_p]
    handle = get_pointer(model._cmodel, None)
    ind = np.arange(n, dtype=np.int32)

    def read():
        out = np.empty(n)
        assert lib.PMRgetdblattrlist(handle, b"X", n, ind.ctypes.data, out.ctypes.data) == 0
        return out
    return read


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--n", type=int, default=1000000, help="number of variables")
    parser.add_argument("--repeat", type=int, default=20)
    args = parser.parse_args()
    n = args.n

    with pm.Env(params={"OutputFlag": 0}) as env, pm.Model("bench", env=env) as m:
        # min sum(x) with 1 <= x <= 2: the solve is trivial, the reads are not.
        x = pm.MVar.fromlist(list(m.addVars(n, lb=1.0, ub=2.0, obj=1.0).values()))
        m.optimize()
        start = time.perf_counter()
        first = x.X
        first_read = time.perf_counter() - start
        assert first.shape == (n,) and (first == 1.0).all()
        read = best(lambda: x.X, args.repeat)

        values = np.random.default_rng(1).random(n)
        array_copy = best(values.copy, args.repeat)
        library = best(library_read(m, n), args.repeat)
        floats = values.tolist()
        list_copy = best(lambda: list(floats), args.repeat)

    ratio = read / array_copy
    print("n=%d  x.X first read %.1f ms, later reads %.2f ms" % (n, first_read * 1e3, read * 1e3))
    print("  vs numpy float64 copy %.2f ms: ratio %.1f (target <= 3): %s"
          % (array_copy * 1e3, ratio, "ok" if ratio <= 3 else "TOO SLOW"))
    print("  vs the library's list read alone %.2f ms: ratio %.1f" % (library * 1e3, read / library))
    print("  vs copying a list of floats %.2f ms: ratio %.1f" % (list_copy * 1e3, read / list_copy))


if __name__ == "__main__":
    main()
