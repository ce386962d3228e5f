"""Update after removals: n variables, every tenth removed (n/10), then one
update. Prints the time of that update as a ratio to the time of getVars()
on the same model, which must stay below 10 (one pass over the handles, one
compaction in the library).

    PYTHONPATH=<build dir> python benchmarks/bench_update.py [--n 1000000]
"""
import argparse
import gc
import time

import rivovivir as pm


def best_of(fn, repeat):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--n", type=int, default=1000000, help="number of variables")
    parser.add_argument("--repeat", type=int, default=5, help="getVars() timings, best taken")
    args = parser.parse_args()

    with pm.Env(params={"OutputFlag": 0}) as env, pm.Model("bench", env=env) as m:
        m.addVars(args.n)
        m.update()
        handles = m.getVars()
        gc.collect()
        listing = best_of(m.getVars, args.repeat)
        m.remove(handles[::10])
        gc.collect()
        start = time.perf_counter()
        m.update()
        update = time.perf_counter() - start
        assert len(m.getVars()) == args.n - len(handles[::10])
        ratio = update / listing
        print("n=%d removed=%d  getVars %.1f ms  update %.1f ms  ratio %.1f (target < 10): %s"
              % (args.n, len(handles[::10]), listing * 1e3, update * 1e3, ratio,
                 "ok" if ratio < 10 else "TOO SLOW"))


if __name__ == "__main__":
    main()
