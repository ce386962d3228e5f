"""MemLimit and SoftMemLimit: the process's resident size, measured while the
solve runs. Past MemLimit the call fails with ERROR_OUT_OF_MEMORY and leaves
no results; past SoftMemLimit the solve stops with status MEM_LIMIT and keeps
the best solution it has."""
import os
import re
import time

import pytest

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import improving_mip, knapsack, lp, make  # noqa: F401

GB = 1e9


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def start_at_the_optimum(m):
    """The knapsack with its optimum a = b = 1, c = 0 as a MIP start."""
    knapsack(m).update()
    for v, value in zip(m.getVars(), (1, 1, 0)):
        v.Start = value
    return m


@pytest.mark.parametrize("build", [knapsack, start_at_the_optimum], ids=["mip", "mip with a start"])
def test_limits_below_the_process_size(make, build):
    m = make(build)
    m.optimize()
    assert (m.Status, m.ObjVal) == (PMR.OPTIMAL, 9.0)
    m.Params.MemLimit = 1e-6
    with pytest.raises(pm.PelmoraError) as raised:
        m.optimize()
    assert raised.value.errno == PMR.ERROR_OUT_OF_MEMORY
    assert re.fullmatch(r"Out of memory: the process holds [0-9.]+ GB, more than MemLimit \(1e-06 GB\)",
                        raised.value.message), raised.value.message
    # A solve that fails leaves no results, not even the earlier solve's.
    assert (m.Status, m.SolCount) == (PMR.LOADED, 0)

    soft = make(build)
    soft.Params.SoftMemLimit = 1e-6
    soft.optimize()
    assert soft.Status == PMR.MEM_LIMIT
    if build is knapsack:
        assert soft.SolCount == 0
    else:  # the start is the best solution the solve had
        assert (soft.SolCount, soft.ObjVal, soft.X) == (1, 9.0, [1.0, 1.0, 0.0])


def test_an_lp_stops_too(make):
    m = make(lp)
    m.Params.SoftMemLimit = 1e-6
    m.optimize()
    assert (m.Status, m.SolCount) == (PMR.MEM_LIMIT, 0)


@pytest.mark.parametrize("param", ["SoftMemLimit", "MemLimit"])
def test_memory_taken_during_the_search_stops_it(make, param):
    """The callback takes 200 MB at the first solution: the limit, 100 MB
    above the process's size at the start, is passed during the search."""
    m = make(improving_mip)
    held, found = [], []

    def callback(model, where):
        if where == PMR.Callback.MIPSOL:
            found.append(model.cbGet(PMR.Callback.MIPSOL_OBJ))
            if not held:
                held.append(b"\x01" * (200 * 10**6))  # written, so resident
                time.sleep(0.02)  # past the spacing of the measurements

    m.setParam(param, (resident_bytes() + 100 * 10**6) / GB)
    try:
        if param == "MemLimit":
            with pytest.raises(pm.PelmoraError) as raised:
                m.optimize(callback)
            assert raised.value.errno == PMR.ERROR_OUT_OF_MEMORY
            assert (m.Status, m.SolCount) == (PMR.LOADED, 0)
        else:
            m.optimize(callback)
            assert m.Status == PMR.MEM_LIMIT
            assert m.SolCount >= 1 and m.ObjVal == max(found)
    finally:
        held.clear()

    # Without the limit the same search goes on to a better solution.
    again = make(improving_mip)
    again.optimize()
    assert again.Status == PMR.OPTIMAL and again.ObjVal > max(found)
