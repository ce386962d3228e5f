"""computeIIS on infeasible MIPs of about 2,000 rows whose LP relaxation is
feasible, so that the IIS is searched for with feasibility solves. Prints
the rows, the IIS found, the number of feasibility solves and the time, and
the ratio of solves to members (a deletion filter that tries every member
on its own takes one solve per member).

    PYTHONPATH=<build dir> python benchmarks/bench_iis.py [--tasks N]
"""
import argparse
import os
import random
import re
import tempfile
import time

import rivovivir as pm
from rivovivir import PMR


def chain_schedule(m, tasks):
    """Tasks in a chain on two machines, each overlapping its neighbours; in
    the middle a task also overlaps the one after next, so three tasks
    overlap at once: 3 assignment and 6 clash rows."""
    x = {(t, k): m.addVar(vtype=PMR.BINARY) for t in range(tasks) for k in (0, 1)}
    for t in range(tasks):
        m.addConstr(x[t, 0] + x[t, 1] == 1)
    half = tasks // 2
    for s, t in [(t, t + 1) for t in range(tasks - 1)] + [(half, half + 2)]:
        for k in (0, 1):
            m.addConstr(x[s, k] + x[t, k] <= 1)


def hidden_parity(m, rows):
    """Random sparse rows over integers in [0, 10] that x = 1 satisfies, and
    one row 2a + 2b + 2c = 5 among them."""
    rng = random.Random(7)
    n = rows // 2
    x = [m.addVar(vtype=PMR.INTEGER, ub=10) for _ in range(n)]
    for i in range(rows - 1):
        cols = rng.sample(range(n), 4)
        coefs = [rng.randint(1, 5) for _ in cols]
        m.addConstr(pm.quicksum(c * x[j] for c, j in zip(coefs, cols)) <= sum(coefs) + rng.randint(0, 3))
        if i == rows // 3:
            m.addConstr(2 * x[3] + 2 * x[5] + 2 * x[8] == 5)


def run(name, build, size):
    log = tempfile.NamedTemporaryFile(suffix=".log", delete=False)
    log.close()
    env = pm.Env(empty=True)
    env.setParam("OutputFlag", 1)
    env.setParam("LogToConsole", 0)
    env.setParam("LogFile", log.name)
    env.start()
    m = pm.Model(env=env)
    build(m, size)
    m.update()
    start = time.perf_counter()
    m.computeIIS()
    seconds = time.perf_counter() - start
    constrs = sum(c.IISConstr for c in m.getConstrs())
    bounds = sum(v.IISLB + v.IISUB for v in m.getVars())
    members = m.NumConstrs + sum((v.LB > -1e100) + (v.UB < 1e100) for v in m.getVars() if v.VType != PMR.BINARY)
    rows, minimal = m.NumConstrs, m.IISMinimal
    m.dispose()
    env.dispose()
    with open(log.name) as f:
        solves = int(re.findall(r"\((\d+) feasibility solves?\)", f.read())[-1])
    os.unlink(log.name)
    print("%-16s %6d rows  IIS %2d constraints %2d bounds (minimal %d)  %3d solves  %.2f s  "
          "solves / members %.4f" % (name, rows, constrs, bounds, minimal, solves, seconds, solves / members))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tasks", type=int, default=667, help="tasks of the schedule (3 rows each)")
    args = parser.parse_args()
    run("chain schedule", chain_schedule, args.tasks)
    run("hidden parity", hidden_parity, 3 * args.tasks)


if __name__ == "__main__":
    main()
