"""PoolSearchMode 2 with PoolSolutions 10 on a 0-1 knapsack of 50 items
against one plain solve of the same model. Prints the median times of both,
the pool found and the ratio of the pool search to the plain solve (the
search solves the model again for each further solution, each time without
the assignments found before).

    PYTHONPATH=<build dir> python benchmarks/bench_pool.py [--items N] [--repeat N] [--seed N]
"""
import argparse
import random
import statistics
import time

import rivovivir as pm
from rivovivir import PMR


def knapsack(env, items, seed):
    """Weakly correlated values: each item's value is its weight plus up to 15."""
    r = random.Random(seed)
    m = pm.Model(env=env)
    w = [r.randint(10, 60) for _ in range(items)]
    x = m.addVars(items, vtype=PMR.BINARY, obj=[wi + r.randint(-5, 15) for wi in w])
    m.addConstr(pm.quicksum(wi * x[j] for j, wi in enumerate(w)) <= sum(w) // 2)
    m.ModelSense = PMR.MAXIMIZE
    return m


def solve(env, items, seed, mode):
    m = knapsack(env, items, seed)
    m.Params.PoolSearchMode = mode
    m.Params.PoolSolutions = 10
    start = time.perf_counter()
    m.optimize()
    seconds = time.perf_counter() - start
    values = []
    for k in range(m.SolCount):
        m.Params.SolutionNumber = k
        values.append(m.PoolObjVal)
    status, bound = m.Status, m.PoolObjBound
    m.dispose()
    return seconds, status, values, bound


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--items", type=int, default=50)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    env = pm.Env(empty=True)
    env.setParam("OutputFlag", 0)
    env.start()
    medians = {}
    for mode, name in ((0, "plain solve"), (2, "pool search")):
        runs = [solve(env, args.items, args.seed, mode) for _ in range(args.repeat)]
        medians[mode] = statistics.median(r[0] for r in runs)
        _, status, values, bound = runs[-1]
        print("%-12s %8.3f s  status %d  %2d solutions  %s  PoolObjBound %g"
              % (name, medians[mode], status, len(values), " ".join("%g" % round(v, 6) for v in values), bound))
    print("pool search / plain solve %.1f" % (medians[2] / medians[0]))
    env.dispose()


if __name__ == "__main__":
    main()
