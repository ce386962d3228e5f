"""Models with quadratic parts and integers, or quadratic constraints,
solved through the module and through pyscipopt (SCIP on its own) on the
same models (benchmarks/miqp_families.py), with each family's times.

    python benchmarks/bench_miqp.py [--baseline BUILD_DIR] [--families a,b] [--time-limit 60]

`--baseline` also solves every model with the module built in BUILD_DIR
(an earlier build, e.g. of the main branch: a folder that tools/devbuild
made), in a process of its own. For each family the script prints the
total wall time of the solves (of each the median of three runs where one
takes under a second), the answers that were not OPTIMAL or that
miss SCIP's optimum by more than MIPGap (an answer better than SCIP's
optimum whose point holds the model counts as right, and is listed as
such), and the ratios module / baseline
and module / SCIP (the targets: at most 1 against the baseline, and at
most 1.5 against SCIP where SCIP is the faster)."""
import argparse
import json
import os
import subprocess
import sys
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import miqp_families as families  # noqa: E402


# A solve under this many seconds is timed twice more, and the median counts.
QUICK = 1.0


def timed(build, solve):
    """The median wall time of solve(build()) (of three where it is quick)
    and the model of the last run."""
    times = []
    while True:
        m = build()
        start = time.perf_counter()
        solve(m)
        times.append(time.perf_counter() - start)
        if len(times) == 3 or times[0] >= QUICK:
            return sorted(times)[len(times) // 2], m


def solve_module(names, time_limit):
    import rivovivir as pm
    out = {}
    for family in names:
        for name, spec in families.FAMILIES[family]():
            seconds, m = timed(lambda: families.build_module(pm, spec, {"TimeLimit": time_limit})[0],
                               lambda m: m.optimize())
            out[f"{family}|{name}"] = {"seconds": seconds, "status": m.Status,
                                       "value": m.ObjVal if m.SolCount else None,
                                       "x": m.getAttr("X", m.getVars()) if m.SolCount else None}
    return out


def solve_scip(names, time_limit):
    import pyscipopt
    out = {}
    for family in names:
        for name, spec in families.FAMILIES[family]():
            seconds, m = timed(lambda: families.build_scip(pyscipopt, spec, time_limit), lambda m: m.optimize())
            out[f"{family}|{name}"] = {"seconds": seconds, "status": m.getStatus(),
                                       "value": m.getObjVal() if m.getNSols() else None}
    return out


def baseline(build_dir, names, time_limit):
    env = dict(os.environ, PYTHONPATH=os.path.abspath(build_dir))
    command = [sys.executable, os.path.abspath(__file__), "--module-json", "--families", ",".join(names),
               "--time-limit", str(time_limit)]
    done = subprocess.run(command, env=env, capture_output=True, text=True, check=True)
    return json.loads(done.stdout.strip().splitlines()[-1])


def beats_scip(entry, truth, spec, gap=1e-4):
    """Better than SCIP's optimum by more than the gap, at a point that holds
    the model: SCIP's optimum is wrong."""
    if entry.get("x") is None or truth["status"] != "optimal" or truth["value"] is None:
        return False
    better = spec.sense * (truth["value"] - entry["value"])
    return better > 2 * gap * max(abs(truth["value"]), 1e-9) + 1e-6 and \
        families.violation(spec, entry["x"]) <= 1e-6


def right(entry, truth, spec, gap=1e-4):
    """OPTIMAL and within the gap of SCIP's optimum (when SCIP proved one),
    or beyond it at a point that holds the model."""
    if entry["status"] != 2 or entry["value"] is None:
        return False
    if truth["status"] != "optimal" or truth["value"] is None:
        return True
    close = abs(entry["value"] - truth["value"]) <= 2 * gap * max(abs(truth["value"]), 1e-9) + 1e-6
    return close or beats_scip(entry, truth, spec, gap)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--baseline")
    parser.add_argument("--families", default=",".join(families.FAMILIES))
    parser.add_argument("--time-limit", type=float, default=60.0)
    parser.add_argument("--module-json", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    names = args.families.split(",")
    if args.module_json:
        print(json.dumps(solve_module(names, args.time_limit)))
        return
    module = solve_module(names, args.time_limit)
    scip = solve_scip(names, args.time_limit)
    base = baseline(args.baseline, names, args.time_limit) if args.baseline else None
    header = f"{'family':26s} {'models':>6s} {'module s':>9s} {'wrong':>5s} {'SCIP s':>8s} {'mod/SCIP':>8s}"
    if base:
        header += f" {'base s':>8s} {'wrong':>5s} {'mod/base':>8s}"
    print(header)
    specs = {f"{family}|{name}": spec for family in names for name, spec in families.FAMILIES[family]()}
    for family in names:
        keys = [k for k in module if k.split("|")[0] == family]
        t_mod = sum(module[k]["seconds"] for k in keys)
        t_scip = sum(scip[k]["seconds"] for k in keys)
        wrong = [k.split("|")[1] for k in keys if not right(module[k], scip[k], specs[k])]
        line = f"{family:26s} {len(keys):6d} {t_mod:9.2f} {len(wrong):5d} {t_scip:8.2f} {t_mod / t_scip:8.2f}"
        if base:
            t_base = sum(base[k]["seconds"] for k in keys)
            base_wrong = sum(not right(base[k], scip[k], specs[k]) for k in keys)
            line += f" {t_base:8.2f} {base_wrong:5d} {t_mod / t_base:8.2f}"
        print(line, flush=True)
        for name in wrong:
            k = f"{family}|{name}"
            print(f"    {name}: status {module[k]['status']}, value {module[k]['value']}; "
                  f"SCIP {scip[k]['status']}, {scip[k]['value']}")
        for k in keys:
            if beats_scip(module[k], scip[k], specs[k]):
                print(f"    {k.split('|')[1]}: value {module[k]['value']} at a point that holds the model, "
                      f"beyond SCIP's optimum {scip[k]['value']}")


if __name__ == "__main__":
    np.seterr(all="ignore")
    main()
