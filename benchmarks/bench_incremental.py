"""Building one element at a time: each single-element adder and attribute
write called 1e4 and 1e5 times in a loop, with the changes pending (no update
in between), in UpdateMode 0 and 1. Prints both times and their growth, which
must stay within twice the linear 10 (so: at most 20). Members the module does
not provide yet are left out, and the line says so.

    PYTHONPATH=<build dir> python benchmarks/bench_incremental.py [--small]
"""
import argparse
import gc
import sys
import time

import rivovivir as pm
from rivovivir import PMR

BASE = 50  # committed variables the added elements refer to


def on(x, i):
    return x[i % BASE], x[(i + 1) % BASE]


# Each case makes n calls on a model holding BASE committed variables x.
CASES = [
    ("addVar", lambda m, x, n: [m.addVar() for _ in range(n)]),
    ("addVar, named", lambda m, x, n: [m.addVar(name="v%d" % i) for i in range(n)]),
    ("addConstr", lambda m, x, n: [m.addConstr(x[i % BASE] + 2 * x[(i + 1) % BASE] <= i) for i in range(n)]),
    ("addLConstr", lambda m, x, n: [m.addLConstr(x[i % BASE], PMR.LESS_EQUAL, i) for i in range(n)]),
    ("addRange", lambda m, x, n: [m.addRange(x[i % BASE], 0.0, i) for i in range(n)]),
    ("addQConstr", lambda m, x, n: [m.addQConstr(x[i % BASE] * x[i % BASE] <= i + 1) for i in range(n)]),
    ("addSOS", lambda m, x, n: [m.addSOS(PMR.SOS_TYPE1, list(on(x, i))) for i in range(n)]),
    ("addGenConstrMax", lambda m, x, n: [m.addGenConstrMax(x[i % BASE], [x[(i + 1) % BASE]]) for i in range(n)]),
    ("addGenConstrIndicator",
     lambda m, x, n: [m.addGenConstrIndicator(x[i % BASE], True, x[(i + 1) % BASE], PMR.LESS_EQUAL, 1.0)
                      for i in range(n)]),
    ("Var attribute write", lambda m, x, n: [setattr(x[i % BASE], "UB", float(i)) for i in range(n)]),
    ("setAttr of two Vars", lambda m, x, n: [m.setAttr("LB", list(on(x, i)), [0.0, 1.0]) for i in range(n)]),
    ("attribute of a new Var", lambda m, x, n: [setattr(m.addVar(), "Obj", 1.0) for _ in range(n)]),
]


def run(env, mode, build, n):
    """Seconds of build(m, x, n) on a fresh model, or None while not built yet."""
    with pm.Model("bench", env=env) as m:
        m.Params.UpdateMode = mode
        x = m.addVars(BASE, vtype=PMR.BINARY).values()
        m.update()
        gc.collect()
        start = time.perf_counter()
        try:
            build(m, x, n)
        except NotImplementedError:
            return None
        return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--small", action="store_true", help="1e3 and 1e4 calls")
    args = parser.parse_args()
    small, large = (10**3, 10**4) if args.small else (10**4, 10**5)
    worst = 0.0
    with pm.Env(params={"OutputFlag": 0}) as env:
        for mode in (0, 1):
            for title, build in CASES:
                if mode == 0 and title == "attribute of a new Var":
                    continue  # a new Var has no attributes before the update in this mode
                first = run(env, mode, build, small)
                if first is None:
                    print(f"UpdateMode {mode} {title:24s} left out (not built yet)")
                    continue
                # The best of three runs each: the machine's other work only adds time.
                first = min([first] + [run(env, mode, build, small) for _ in range(2)])
                second = min(run(env, mode, build, large) for _ in range(3))
                growth = second / first
                worst = max(worst, growth)
                print(f"UpdateMode {mode} {title:24s} {small:.0e}: {first:6.3f} s  {large:.0e}: {second:6.3f} s  "
                      f"growth {growth:5.1f} (linear: 10, at most 20)")
    sys.exit(0 if worst <= 20 else 1)


if __name__ == "__main__":
    main()
