"""A @ x for a sparse n x n matrix A with nnz stored entries and a vector x
of n variables: the compact matrix expression is built from A's arrays in
one pass, without an object per cell. Prints its time against the numeric
product A @ numpy.ones(n) and the ratio; target: within 5 times.

    PYTHONPATH=<build dir> python benchmarks/bench_matrix_product.py [--n 100000] [--nnz 1000000]
"""
import argparse

import numpy as np
import scipy.sparse as sp

import rivovivir as pm
from bench_attributes import timed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--n", type=int, default=100000, help="rows, columns and variables")
    parser.add_argument("--nnz", type=int, default=1000000, help="stored entries of A")
    args = parser.parse_args()

    rng = np.random.default_rng(1)
    rows = rng.integers(0, args.n, args.nnz)
    cols = rng.integers(0, args.n, args.nnz)
    A = sp.csr_matrix((rng.random(args.nnz) + 0.5, (rows, cols)), shape=(args.n, args.n))
    ones = np.ones(args.n)

    with pm.Env(params={"OutputFlag": 0}) as env, pm.Model("bench", env=env) as m:
        x = pm.MVar.fromlist(m.addVars(args.n).values())
        numeric, _ = timed(lambda: A @ ones)
        symbolic, expr = timed(lambda: A @ x)
        assert expr._is_compact and expr.shape == (args.n,)
        (block, _, _), = [expr._extract_Axb()]
        assert block.nnz == A.nnz
        ratio = symbolic / numeric
        print("n=%d nnz=%d  A @ ones %.2f ms  A @ x %.2f ms  ratio %.1f (target <= 5): %s"
              % (args.n, A.nnz, numeric * 1e3, symbolic * 1e3, ratio,
                 "ok" if ratio <= 5 else "TOO SLOW"))


if __name__ == "__main__":
    main()
