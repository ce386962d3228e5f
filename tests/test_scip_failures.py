"""A failure of SCIP's (an LP error, numerical trouble) is met as one of
HiGHS's: the model is solved the other way, with a log line that says so."""
import numpy as np
import pytest

from rivovivir import PMR
from solve_helpers import make  # noqa: F401


def deviations(m, seed, n=20, bound=2e6, unit=1.0):
    """n binaries x, rows a x - o + u = floor(sum a / 2) with a in [0, 99]
    (each times `unit`), deviations 0 <= o, u <= bound, min |o|^2 + |u|^2;
    its optimum by enumeration of the 2^n patterns (the bound never binds)."""
    rng = np.random.default_rng(seed)
    a = rng.integers(0, 100, size=(3, n))
    target = np.floor(a.sum(axis=1) / 2)
    x = m.addMVar(n, vtype=PMR.BINARY)
    o, u = m.addMVar(3, ub=bound), m.addMVar(3, ub=bound)
    m.addConstr(unit * (a @ x - o + u) == unit * target)
    m.setObjective(o @ o + u @ u)
    patterns = (np.arange(2 ** n)[:, None] >> np.arange(n)) & 1
    return float(((patterns @ a.T - target) ** 2).sum(axis=1).min())


# SCIP solves these first (rows in large units) and failed in SCIPsolve
# with an LP error (return code -6).
@pytest.mark.parametrize("seed", [0, 1])
def test_a_failure_of_scip_has_the_loop_solve_the_model(make, tmp_path, seed):
    m = make()
    truth = deviations(m, seed, unit=1e4)
    log = tmp_path / "solve.log"
    m.Params.LogToConsole, m.Params.LogFile = 0, str(log)
    m.optimize()
    assert (m.Status, m.ObjVal) == (PMR.OPTIMAL, pytest.approx(truth, abs=1e-6))
    lines = log.read_text().splitlines()
    failed = [line for line in lines if line.startswith("SCIP failed in ")]
    assert all(line.endswith(": solving with the cutting-plane loop") for line in failed)


# Bounds of 2e6 that the rows (sides near 1000) never let the deviations
# reach do not make a model in large units: the loop solves it. (SCIP,
# first, failed or ended SUBOPTIMAL at 10 where the optimum is 1.)
def test_far_bounds_that_the_rows_do_not_reach_leave_the_model_to_the_loop(make, tmp_path):
    m = make()
    truth = deviations(m, 3)
    log = tmp_path / "solve.log"
    m.Params.LogToConsole, m.Params.LogFile = 0, str(log)
    m.optimize()
    assert (m.Status, m.ObjVal) == (PMR.OPTIMAL, pytest.approx(truth, abs=1e-6))
    assert not any(line.startswith("Solving with SCIP") for line in log.read_text().splitlines())
