"""The floor of the matrix-style benchmarks: the models of peer_floor.py,
and the basic model, each made as numpy arrays and handed to HiGHS in one
Highs_passModel call, then run with a time limit of 0 and presolve off
(HiGHS would otherwise presolve, for seconds, whatever the time limit). Run alone it builds
one model and prints its times as JSON:

    python benchmarks/matrix_floor.py basic 1000
"""
import json
import sys
import time

import numpy as np

import peer_floor


def basic(n):
    cells = n * n
    m = peer_floor.Model(2 * cells)
    m.cost[:cells], m.cost[cells:] = 2.0, 1.0
    m.lb[:] = -peer_floor.INF
    x = np.arange(cells, dtype=np.int32)
    pairs = np.stack([x, x + cells], 1)
    m.rows.add(pairs, [1.0, -1.0], np.repeat(np.arange(n, dtype=float), n), peer_floor.INF)
    m.rows.add(pairs, [1.0, 1.0], 0.0, peer_floor.INF)
    return m


MODELS = {"lqcp": peer_floor.lqcp, "facility": peer_floor.facility, "sparse": peer_floor.sparse,
          "sparse_expr": peer_floor.sparse, "basic": basic}


def run(model, n):
    start = time.perf_counter()
    lib = peer_floor.load_highs()
    m = MODELS[model](n)
    built = time.perf_counter()
    handed = peer_floor.pass_and_run(lib, m, [(b"presolve", b"off")])
    solved = time.perf_counter()
    return {"build": built - start, "handed": handed - start, "total": solved - start}


if __name__ == "__main__":
    print(json.dumps(run(sys.argv[1], int(sys.argv[2]))))
