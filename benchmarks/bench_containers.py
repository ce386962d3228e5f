"""Wildcard selection on a tupledict of n keys (i, j) against a plain Python
dict-of-lists index over the same keys.

For each index it prints the time of the first select (which builds the
index) and of the further selects, each as a ratio to the time a plain
dict-of-lists index takes to build, and the peak memory of the build as a
ratio to the dict-of-lists' (targets: time within 2x, memory within 3x).

    PYTHONPATH=<build dir> python benchmarks/bench_containers.py [--n 1000000] [--width 10]

The keys are (i, j) for i below n / width and j below width, so that each
select(i, '*') matches `width` keys and each select(i, j) one.
"""
import argparse
import gc
import random
import time
import tracemalloc

import rivovivir as pm


def timed(fn, repeat):
    best = float("inf")
    for _ in range(repeat):
        gc.collect()
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


def peak_bytes(fn):
    gc.collect()
    tracemalloc.start()
    try:
        fn()
        return tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()


def dict_of_lists(keys, key_of):
    index = {}
    for k in keys:
        index.setdefault(key_of(k), []).append(k)
    return index


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--n", type=int, default=1000000, help="number of keys")
    parser.add_argument("--width", type=int, default=10, help="keys per value of i")
    parser.add_argument("--selects", type=int, default=10000)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()

    width = args.width
    side = args.n // width
    keys = [(i, j) for i in range(side) for j in range(width)]
    d = pm.tupledict((k, 1.0) for k in keys)
    d.setord(keys)  # positions recorded, as Model.addVars records them
    plain_keys = list(d.keys())
    rng = random.Random(1)
    probes = [rng.randrange(side) for _ in range(args.selects)]
    pairs = [(rng.randrange(side), rng.randrange(width)) for _ in range(args.selects)]

    print(f"{len(keys)} keys ({side} x {width}), {args.selects} further selects")
    print(f"{'index':<34}{'first/dol':>10}{'further/dol':>12}{'memory/dol':>11}")

    def report(name, first, further, memory, baseline_time, baseline_memory):
        print(f"{name:<34}{first / baseline_time:>10.2f}{further / baseline_time:>12.3f}"
              f"{memory / baseline_memory:>11.2f}")

    # select(i, '*') on the tupledict: key list and index built by the first call
    def first_dict_select():
        d.clean()
        d.select(0, "*")

    def dict_selects():
        for i in probes:
            d.select(i, "*")

    def dict_index_only():
        d.clean()
        d.keys().select(0, "*")

    by_first = lambda k: k[0]
    dol_time = timed(lambda: dict_of_lists(plain_keys, by_first), args.repeat)
    dol_memory = peak_bytes(lambda: dict_of_lists(plain_keys, by_first))
    first = timed(first_dict_select, args.repeat)
    first_dict_select()
    further = timed(dict_selects, args.repeat)
    d.clean()
    d.keys()
    memory = peak_bytes(lambda: d.keys().select(0, "*"))
    report("tupledict.select(i, '*')", first, further, memory, dol_time, dol_memory)

    # the same index on a tuplelist alone
    tl = pm.tuplelist(plain_keys)

    def first_list_select():
        tl.clean()
        tl.select(0, "*")

    def list_selects():
        for i in probes:
            tl.select(i, "*")

    first = timed(first_list_select, args.repeat)
    first_list_select()
    further = timed(list_selects, args.repeat)
    tl.clean()
    memory = peak_bytes(lambda: tl.select(0, "*"))
    report("tuplelist.select(i, '*')", first, further, memory, dol_time, dol_memory)

    # one index entry per key: select(i, j)
    whole = lambda k: k
    dol_time = timed(lambda: dict_of_lists(plain_keys, whole), args.repeat)
    dol_memory = peak_bytes(lambda: dict_of_lists(plain_keys, whole))

    def first_pair_select():
        tl.clean()
        tl.select(0, 0)

    def pair_selects():
        for i, j in pairs:
            tl.select(i, j)

    first = timed(first_pair_select, args.repeat)
    first_pair_select()
    further = timed(pair_selects, args.repeat)
    tl.clean()
    memory = peak_bytes(lambda: tl.select(0, 0))
    report("tuplelist.select(i, j)", first, further, memory, dol_time, dol_memory)

    # for reference: the further selects against plain dict-of-lists lookups
    index = dict_of_lists(plain_keys, by_first)
    lookups = timed(lambda: [[d[k] for k in index[i]] for i in probes], args.repeat)
    further = timed(dict_selects, args.repeat)
    print(f"tupledict.select(i, '*') x {args.selects} against the same lookups "
          f"in the dict-of-lists: {further / lookups:.2f}")


if __name__ == "__main__":
    main()
