"""The cost of one callback call and of a tiny solve: a small knapsack
solved again and again with a callback that only counts its calls (about
sixty a solve, most of them one per log line, the log going nowhere else),
against the same solves without a callback; once called on the main thread
and once on a Python thread of its own (each solve runs on a solving thread,
which hands each callback to the waiting caller; the main thread also runs
the signal handlers meanwhile). Prints the median times, the calls and the
cost per call of each, and the ratio of the main thread's cost per call to
the Python thread's.

    PYTHONPATH=<build dir> python benchmarks/bench_callback_calls.py [--solves N] [--repeat N]
"""
import argparse
import statistics
import threading
import time

import rivovivir as pm
from rivovivir import PMR


def knapsack(env):
    """max 5a + 4b + 3c  s.t.  2a + 3b + c <= 5, binary."""
    m = pm.Model(env=env)
    a, b, c = (m.addVar(vtype=PMR.BINARY) for _ in range(3))
    m.addConstr(2 * a + 3 * b + c <= 5)
    m.setObjective(5 * a + 4 * b + 3 * c, PMR.MAXIMIZE)
    m.update()
    return m


def solves(m, count, with_callback):
    """Seconds of `count` solves of m from scratch, and the callback calls."""
    calls = []
    callback = (lambda model, where: calls.append(where)) if with_callback else None
    start = time.perf_counter()
    for _ in range(count):
        m.reset()
        m.optimize(callback)
    seconds = time.perf_counter() - start
    assert m.Status == PMR.OPTIMAL
    return seconds, len(calls)


def on_a_python_thread(call, *args):
    result = []
    t = threading.Thread(target=lambda: result.append(call(*args)))
    t.start()
    t.join()
    return result[0]


def measure(m, count, repeat, caller):
    """Median seconds without and with the callback, the calls, and the cost
    per call in microseconds."""
    run = solves if caller == "main thread" else lambda *a: on_a_python_thread(solves, *a)
    plain = statistics.median(run(m, count, False)[0] for _ in range(repeat))
    runs = [run(m, count, True) for _ in range(repeat)]
    with_callback = statistics.median(r[0] for r in runs)
    calls = runs[-1][1]
    return plain, with_callback, calls, 1e6 * (with_callback - plain) / calls


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--solves", type=int, default=200)
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()
    env = pm.Env(empty=True)
    env.setParam("LogToConsole", 0)
    env.start()
    m = knapsack(env)
    solves(m, 5, True)  # the solver's setup on each thread
    on_a_python_thread(solves, m, 5, True)
    cost = {}
    for caller in ("main thread", "Python thread"):
        plain, with_callback, calls, cost[caller] = measure(m, args.solves, args.repeat, caller)
        print("%-14s without callback %7.3f s (%6.1f us a solve)  with %7.3f s  %6d calls  %6.1f us per call"
              % (caller, plain, 1e6 * plain / args.solves, with_callback, calls, cost[caller]))
    print("ratio main thread / Python thread per call: %.2f" % (cost["main thread"] / cost["Python thread"]))


if __name__ == "__main__":
    main()
