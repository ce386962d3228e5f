"""The dense convexity test and ProxQP's back ends come in two builds: the
library's own, for every x86-64 processor, and one for AVX2 and FMA
(libpelmora100_avx2.so beside the library), which the library loads only
where the processor has those instructions. Both solve alike."""
import json
import os
import pathlib
import shutil
import subprocess
import sys

import pytest

from library_calls import _library_path
from large_qp_helpers import portfolio, solved, sparse_family

SOLVES = """
import json, sys
import numpy as np
sys.path[:0] = {paths!r}
from large_qp_helpers import portfolio, solved, sparse_family
import rivovivir as pm
results = {{}}
for name, d in [("portfolio", portfolio(300, 4)), ("sparse", sparse_family(1000, 1))]:
    m, lines = solved(d)
    results[name] = [m.Status, m.ObjVal, m.getAttr("X", m.getVars())]
m = pm.Model()
m.Params.OutputFlag = 0
x = m.addMVar(2)
m.setMObjective(np.array([[1.0, 2.0], [2.0, 1.0]]), None, 0.0)
try:
    m.optimize()
except pm.PelmoraError as e:
    results["refused"] = [e.errno, str(e)]
maps = open("/proc/self/maps").read()
results["libraries"] = sorted({{line.split()[-1] for line in maps.splitlines() if "libpelmora100" in line}})
print(json.dumps(results))
"""


REFUSED = [10020, "Objective Q matrix is not positive semi-definite (minimization)"]


def processor_has_avx2_and_fma():
    flags = next(line for line in open("/proc/cpuinfo") if line.startswith("flags")).split()
    return "avx2" in flags and "fma" in flags


def run_solves(env):
    tests = pathlib.Path(__file__).parent
    code = SOLVES.format(paths=[str(tests)] + [p for p in sys.path if p])
    child = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120, env=env)
    assert child.returncode == 0, child.stderr
    return json.loads(child.stdout.strip().splitlines()[-1])


def test_the_avx2_build_runs_where_the_processor_has_it():
    results = run_solves(dict(os.environ))
    loaded = [p for p in results["libraries"] if p.endswith("libpelmora100_avx2.so")]
    assert bool(loaded) == processor_has_avx2_and_fma()
    assert results["refused"] == REFUSED


def test_without_the_avx2_build_the_library_solves_alike(tmp_path):
    # A copy of the library without the other build beside it, found first
    # by the loader: the library's own kernels run.
    shutil.copy(_library_path(), tmp_path / "libpelmora100.so")
    env = dict(os.environ)
    env["LD_LIBRARY_PATH"] = os.pathsep.join(p for p in [str(tmp_path), env.get("LD_LIBRARY_PATH")] if p)
    own = run_solves(env)
    assert own["libraries"] == [str(tmp_path / "libpelmora100.so")]
    assert own["refused"] == REFUSED
    for name, d in [("portfolio", portfolio(300, 4)), ("sparse", sparse_family(1000, 1))]:
        m, _ = solved(d)
        status, value, x = own[name]
        assert status == m.Status == 2
        assert value == pytest.approx(m.ObjVal, rel=1e-9, abs=1e-12)
        assert x == pytest.approx(m.getAttr("X", m.getVars()), abs=1e-6)
        m.dispose()
