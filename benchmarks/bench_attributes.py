"""Attribute reads after a solve: n variables, then the solution value X of
each read one at a time (x.X in a loop) and all at once (m.getAttr("X",
vars)). Prints both times and their ratio; the list read must be at least
20 times faster than the loop.

    PYTHONPATH=<build dir> python benchmarks/bench_attributes.py [--n 1000000]
"""
import argparse
import time

import rivovivir as pm


def timed(fn, repeat=3):
    """Best of `repeat` runs, so that a noisy machine does not decide."""
    best = None
    for _ in range(repeat):
        start = time.perf_counter()
        result = fn()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best, result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--n", type=int, default=1000000, help="number of variables")
    args = parser.parse_args()

    with pm.Env(params={"OutputFlag": 0}) as env, pm.Model("bench", env=env) as m:
        # min sum(x) with 1 <= x <= 2: the solve is trivial, the reads are not.
        m.addVars(args.n, lb=1.0, ub=2.0, obj=1.0)
        m.optimize()
        handles = m.getVars()
        loop, one_by_one = timed(lambda: [x.X for x in handles])
        listed, at_once = timed(lambda: m.getAttr("X", handles))
        assert one_by_one == at_once == [1.0] * args.n
        ratio = loop / listed
        print("n=%d  x.X loop %.1f ms  getAttr list %.1f ms  ratio %.1f (target >= 20): %s"
              % (args.n, loop * 1e3, listed * 1e3, ratio, "ok" if ratio >= 20 else "TOO SLOW"))


if __name__ == "__main__":
    main()
