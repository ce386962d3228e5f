"""The Maros-Meszaros convex QP test set (138 problems) through the module
and through PIQP and Clarabel run directly, each solve single-threaded in a
process of its own that is killed at 1.5 x --limit + 10 s (a hang then counts
as a failure, not as a stuck benchmark).

For each problem it prints every solver's status, objective, seconds and
whether its answer holds: the solver's optimal status, the objective within
1e-6 of the reference (relative to max(1, |reference|)), and every row and
bound within 1e-6 (relative to max(1, |side|)). The reference is the lowest
objective among the optimal answers that hold their rows and bounds, the
module's included (a point of the model bounds its optimum from above),
marked "disputed" where they differ by more than 1e-6; the data
leave out the objective's constant term, so published tables of the set do
not apply as they are. References are kept in the cache for runs without
the peers. Then, per solver, the count solved within --limit and the
shifted geometric mean of solve seconds (shift 1 s, a failure counted at
--limit), the ratio module / PIQP, and the failures grouped by how.

The data come from the registry into --cache on the first run (see
maros_meszaros_data.py). The peers live in the benchmark environment
(benchmarks/README.md), with the module from a developer build on PYTHONPATH:
    /work/benchenv/bin/python benchmarks/bench_maros_meszaros.py [--limit 60]
        [--jobs 1] [--only QE226,KSIP] [--solvers module,piqp,clarabel]
"""
import argparse
import concurrent.futures
import json
import math
import os
import subprocess
import sys

import maros_meszaros_data as data

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "maros_meszaros_solvers.py")
SOLVERS = ["module", "piqp", "clarabel"]
PEERS = ["piqp", "clarabel"]
TOLERANCE = 1e-6


def run(solver, folder, name, limit):
    """One solve in a child process: its JSON line, or a failure in the same form."""
    timeout = 1.5 * limit + 10
    failed = dict(optimal=False, objective=None, seconds=None, violation=None, columns=None, rows=None)
    try:
        done = subprocess.run([sys.executable, RUNNER, solver, folder, name, str(limit)],
                              capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return dict(failed, status=f"killed at {timeout:.0f} s", seconds=timeout)
    if done.returncode != 0:
        lines = done.stderr.strip().splitlines()
        return dict(failed, status="error: " + (lines[-1] if lines else f"exit {done.returncode}"))
    return json.loads(done.stdout.strip().splitlines()[-1])


def close(value, reference):
    return abs(value - reference) <= TOLERANCE * max(1.0, abs(reference))


def reference_of(results, saved):
    """The reference objective and a note on where it came from."""
    held = {s: r["objective"] for s, r in results.items() if r["optimal"]
            and r["violation"] is not None and r["violation"] <= TOLERANCE and r["objective"] is not None}
    if not set(held) & set(PEERS):  # the module alone sets no reference
        return saved, "saved" if saved is not None else "none"
    best = min(held.values())
    agree = all(close(v, best) for v in held.values())
    return best, ("+".join(held) if agree else "disputed")


def holds(result, reference, limit):
    return (result["optimal"] and result["violation"] is not None and result["violation"] <= TOLERANCE
            and (reference is None or result["objective"] is not None and close(result["objective"], reference))
            and result["seconds"] <= limit)


def how_failed(result, reference, limit):
    status = result["status"]
    if status == "TIME_LIMIT" or status.startswith("killed") or result["optimal"] and result["seconds"] > limit:
        return "time limit"
    if result["optimal"]:
        return "wrong OPTIMAL" if result["objective"] is not None and reference is not None and not close(
            result["objective"], reference) else "rows or bounds violated"
    return "error" if status.startswith("error") else status


def shifted_geometric_mean(seconds, shift=1.0):
    return math.exp(sum(math.log(t + shift) for t in seconds) / len(seconds)) - shift


def cell(result, ok):
    objective = "-" if result["objective"] is None else format(result["objective"], ".8e")
    seconds = "-" if result["seconds"] is None else format(result["seconds"], ".2f")
    return f"{result['status'][:14]:<15}{objective:>16}{seconds:>8} {'ok' if ok else 'NO'}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--limit", type=float, default=60.0, help="TimeLimit of each solve, seconds")
    parser.add_argument("--only", nargs="+", default=None, help="problem names (spaces or commas between)")
    parser.add_argument("--jobs", type=int, default=1, help="problems solved in parallel")
    parser.add_argument("--solvers", default=",".join(SOLVERS))
    parser.add_argument("--cache", default=data.DEFAULT_CACHE)
    args = parser.parse_args()
    solvers = args.solvers.split(",")
    folder = data.fetch(args.cache)
    problems = data.names(folder)
    if args.only:
        wanted = {n for item in args.only for n in item.split(",") if n}
        problems = [p for p in problems if p in wanted]
    saved_path = os.path.join(args.cache, "reference.json")
    saved = json.load(open(saved_path)) if os.path.exists(saved_path) else {}

    def solve_all(name):
        # A problem's solvers run one after another, so that a slow spell of
        # the machine falls on all of them alike.
        return name, {s: run(s, folder, name, args.limit) for s in solvers}

    print(f"{'problem':<10}{'columns':>8}{'rows':>8}{'reference':>17} {'(from)':<15}"
          + "".join(f"| {s:<41}" for s in solvers), flush=True)
    table = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for name, results in pool.map(solve_all, problems):
            reference, source = reference_of(results, saved.get(name))
            if source not in ("saved", "none"):
                saved[name] = reference
            size = next((r for r in results.values() if r["columns"] is not None), dict(columns="?", rows="?"))
            table.append((name, size, reference, results))
            ok = {s: holds(r, reference, args.limit) for s, r in results.items()}
            print(f"{name:<10}{size['columns']:>8}{size['rows']:>8}"
                  f"{'-' if reference is None else format(reference, '.8e'):>17} {source:<15}"
                  + "".join(f"| {cell(results[s], ok[s])} " for s in solvers), flush=True)
    with open(saved_path, "w") as f:
        json.dump(saved, f, indent=0, sort_keys=True)

    print(f"\n{len(table)} problems, TimeLimit {args.limit:g} s")
    means = {}
    for s in solvers:
        solved = [holds(results[s], reference, args.limit) for _, _, reference, results in table]
        means[s] = shifted_geometric_mean([results[s]["seconds"] if ok else args.limit
                                           for ok, (_, _, _, results) in zip(solved, table)])
        print(f"{s:<10} solved {sum(solved):>4}   shifted geometric mean {means[s]:8.3f} s")
    if "module" in means and "piqp" in means:
        print(f"ratio module / PIQP {means['module'] / means['piqp']:.2f} (target 1.5)")
    if "module" in solvers and set(PEERS) & set(solvers):
        missed = [name for name, _, reference, results in table if not holds(results["module"], reference, args.limit)
                  and any(holds(results[p], reference, args.limit) for p in PEERS if p in results)]
        print(f"solved by a peer, not by the module: {len(missed)}")
    for s in solvers:
        groups = {}
        for name, size, reference, results in table:
            r = results[s]
            if not holds(r, reference, args.limit):
                groups.setdefault(how_failed(r, reference, args.limit), []).append(
                    f"  {name} ({size['columns']} columns, {size['rows']} rows): {r['status']}, "
                    f"{'-' if r['seconds'] is None else format(r['seconds'], '.1f')} s, objective {r['objective']}"
                    f" (reference {reference})")
        print(f"\n{s} fails {sum(len(g) for g in groups.values())}")
        for how, lines in sorted(groups.items()):
            print(f"{how} ({len(lines)}):\n" + "\n".join(lines))


if __name__ == "__main__":
    main()
