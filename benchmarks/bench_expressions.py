"""Expression building speed against plain Python.

For n = 10**6 terms, prints the time of each way of building sum(c[i]*x[i])
divided by the time Python takes to build [(c[i], x[i]) for i in range(n)]:

    quicksum(c[i]*x[i] for i in range(n))      target <= 4
    LinExpr(c, x)                              target <= 0.5
    e += c[i]*x[i] in a loop                   target <= 4

Run: PYTHONPATH=$(tools/devbuild build-dev) python benchmarks/bench_expressions.py [n]
"""
import gc
import random
import sys
import time

import rivovivir as pm


def variables(n):
    # Variable handles of no model: the operators never ask the model.
    out = []
    for i in range(n):
        v = object.__new__(pm.Var)
        v.__dict__.update(_cmodel=None, _colno=i)
        out.append(v)
    return out


def best_time(build, repeat=5):
    # The cyclic collector is off while timing: with a million live handles
    # its passes would dominate the baseline (whose tuples survive) and
    # flatter the ratios.
    best = float("inf")
    for _ in range(repeat):
        gc.collect()
        gc.disable()
        try:
            start = time.perf_counter()
            result = build()
            best = min(best, time.perf_counter() - start)
        finally:
            gc.enable()
        del result
    return best


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 10**6
    c = [random.random() for _ in range(n)]
    x = variables(n)

    def baseline():
        return [(c[i], x[i]) for i in range(n)]

    def with_quicksum():
        return pm.quicksum(c[i] * x[i] for i in range(n))

    def with_constructor():
        return pm.LinExpr(c, x)

    def with_loop():
        e = pm.LinExpr()
        for i in range(n):
            e += c[i] * x[i]
        return e

    base = best_time(baseline)
    print(f"n = {n}, baseline {base * 1e3:.1f} ms")
    for label, build, target in (
        ("quicksum(c[i]*x[i] for i in range(n))", with_quicksum, 4.0),
        ("LinExpr(c, x)", with_constructor, 0.5),
        ("e += c[i]*x[i]", with_loop, 4.0),
    ):
        ratio = best_time(build) / base
        verdict = "ok" if ratio <= target else "SLOW"
        print(f"{label:40s} ratio {ratio:5.2f}  (target <= {target})  {verdict}")


if __name__ == "__main__":
    main()
