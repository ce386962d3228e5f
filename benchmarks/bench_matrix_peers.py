"""Matrix-style model building against linopy and the arrays floor.

Four models (LQCP and facility location of peer_data.py, the sparse model
both as addMConstr(A, x, "<", b) and as A @ x <= b, and the basic model:
x, y free of N x N cells; minimise sum 2x + y; x - y >= i and x + y >= 0 for
row i) at two sizes each between 10^6 and 10^7 nonzeros, built in three
ways:

- rivovivir's matrix API (peer_matrix.py),
- linopy 0.10 with HiGHS (peer_linopy.py), a timing peer only,
- the floor: numpy arrays in one Highs_passModel call (matrix_floor.py).

Each run is a whole process of its own that builds the model, hands it to
HiGHS and lets HiGHS run with a time limit of 0 and presolve off. The
figure compared is the time from the start of building until HiGHS holds
the model ("handed"); the whole process's peak resident memory is compared
too. Printed: medians over the repeats, and module / floor (target 1.3),
module / linopy (target 0.5) and the memory ratio module / floor (target
1.5).

Run it with the benchmark environment's interpreter (see README.md here):

    /work/benchenv/bin/python benchmarks/bench_matrix_peers.py [--repeat 3]
        [--models lqcp,facility,sparse,sparse_expr,basic] [--small]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

import matrix_data

HERE = os.path.dirname(os.path.abspath(__file__))
PEERS = {"matrix": "peer_matrix.py", "linopy": "peer_linopy.py", "floor": "matrix_floor.py"}


def run_once(peer, model, n):
    """(build s, handed s, total s, peak MB) of one whole process."""
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1")
    proc = subprocess.Popen([sys.executable, os.path.join(HERE, PEERS[peer]), model, str(n)],
                            stdout=subprocess.PIPE, env=env, text=True)
    out = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.stdout.close()
    if status != 0:
        sys.exit("%s %s %d failed (status %d)" % (peer, model, n, status))
    got = json.loads(out.strip().splitlines()[-1])
    return got["build"], got["handed"], got["total"], usage.ru_maxrss / 1024.0


def measure(peer, model, n, repeat):
    runs = [run_once(peer, model, n) for _ in range(repeat)]
    return tuple(statistics.median(r[i] for r in runs) for i in range(4))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--models", default=",".join(matrix_data.SIZES))
    parser.add_argument("--small", action="store_true", help="the smaller size of each model only")
    args = parser.parse_args()
    print("%-11s %9s  %-7s %8s %8s %8s %8s" % ("model", "nonzeros", "peer", "build s", "handed s", "total s",
                                               "peak MB"))
    for model in args.models.split(","):
        for n in matrix_data.SIZES[model][:1 if args.small else 2]:
            got = {peer: measure(peer, model, n, args.repeat) for peer in PEERS}
            for peer, (build, handed, total, peak) in got.items():
                print("%-11s %9d  %-7s %8.2f %8.2f %8.2f %8.0f"
                      % (model, matrix_data.nonzeros(model, n), peer, build, handed, total, peak))
            ours, linopy, floor = got["matrix"], got["linopy"], got["floor"]
            print("%-11s handed: module/floor %.2f (target 1.3), module/linopy %.2f (target 0.5); "
                  "peak memory module/floor %.2f (target 1.5)\n"
                  % (model, ours[1] / floor[1], ours[1] / linopy[1], ours[3] / floor[3]))


if __name__ == "__main__":
    main()
