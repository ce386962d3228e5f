"""Scalar model building against the fastest peer and the arrays floor.

Three models (peer_data.py), each built and handed to HiGHS with a time
limit of 0 and presolve off, in three ways:

- rivovivir's scalar API (peer_rivovivir.py),
- pyoptinterface with HiGHS (peer_pyoptinterface.py), a timing peer only,
- the floor: numpy arrays in one Highs_passModel call (peer_floor.py).

Each run is a whole process of its own; the figures are medians over the
repeats of the whole process's wall time, of the time to the end of building
inside it, of its peak resident memory and of its CPU time (user and
system; steadier than wall time on a busy machine). Printed per model: the three
totals, module / pyoptinterface and module / floor (targets 0.7 and 3), and
the memory ratio (target 1.2). With --scaling it also builds the sparse model
through the module at 1e5, 1e6 and 1e7 nonzeros and prints the cost per
nonzero of each size (flat: linear).

Run it with the benchmark environment's interpreter (see README.md here):

    /work/benchenv/bin/python benchmarks/bench_peers.py [--repeat 3] [--scaling]
        [--models lqcp,facility,sparse] [--peers rivovivir,pyoptinterface,floor]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

import peer_data

HERE = os.path.dirname(os.path.abspath(__file__))
PEERS = ("rivovivir", "pyoptinterface", "floor")


def run_once(peer, model, n):
    """(wall seconds, build seconds, peak MB, CPU seconds) of one whole
    process."""
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1")
    script = os.path.join(HERE, "peer_%s.py" % peer)
    start = time.perf_counter()
    proc = subprocess.Popen([sys.executable, script, model, str(n)], stdout=subprocess.PIPE, env=env,
                            text=True)
    out = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.stdout.close()
    if status != 0:
        sys.exit("%s %s %d failed (status %d)" % (peer, model, n, status))
    build = float(out.split('"build": ')[1].split(",")[0])
    return wall, build, usage.ru_maxrss / 1024.0, usage.ru_utime + usage.ru_stime


def measure(peer, model, n, repeat):
    runs = [run_once(peer, model, n) for _ in range(repeat)]
    return tuple(statistics.median(r[i] for r in runs) for i in range(4))


def compare(models, peers, repeat):
    print("%-9s %9s  %-15s %8s %8s %8s %8s" % ("model", "nonzeros", "peer", "total s", "build s", "peak MB",
                                                "CPU s"))
    for model in models:
        n = peer_data.SIZES[model]
        got = {peer: measure(peer, model, n, repeat) for peer in peers}
        for peer in peers:
            wall, build, peak, cpu = got[peer]
            print("%-9s %9d  %-15s %8.2f %8.2f %8.0f %8.2f"
                  % (model, peer_data.nonzeros(model, n), peer, wall, build, peak, cpu))
        if len(got) < len(PEERS):
            continue
        ours, poi, floor = got["rivovivir"], got["pyoptinterface"], got["floor"]
        print("%-9s module/pyoptinterface %.2f (target 0.7), module/floor %.2f (target 3), "
              "memory module/pyoptinterface %.2f (target 1.2); build only: %.2f and %.2f\n"
              % (model, ours[0] / poi[0], ours[0] / floor[0], ours[2] / poi[2], ours[1] / poi[1],
                 ours[1] / floor[1]))


def scaling(repeat):
    print("sparse model through the module: cost per nonzero")
    for n in (10**4, 10**5, 10**6):
        wall, build, peak, _ = measure("rivovivir", "sparse", n, repeat)
        nz = peer_data.nonzeros("sparse", n)
        print("%9d nonzeros: total %7.2f s (%5.0f ns/nz), build %7.2f s (%5.0f ns/nz), peak %6.0f MB"
              % (nz, wall, wall / nz * 1e9, build, build / nz * 1e9, peak))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--models", default="lqcp,facility,sparse")
    parser.add_argument("--peers", default=",".join(PEERS), help="a subset prints no ratios")
    parser.add_argument("--scaling", action="store_true")
    args = parser.parse_args()
    compare(args.models.split(","), args.peers.split(","), args.repeat)
    if args.scaling:
        scaling(args.repeat)


if __name__ == "__main__":
    main()
