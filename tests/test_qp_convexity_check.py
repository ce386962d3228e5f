"""The convexity check of a QP's objective, before its solvers run: judged
relative to Q's own scale, quick on a large Q (dense, or sparse in a
fill-reducing order), and ended by TimeLimit, terminate and Ctrl-C like
the rest of the solve. Times are measured against a reference solve in the
same test."""
import time

import numpy as np
import pytest
import scipy.sparse as sp

import rivovivir as pm
from rivovivir import PMR
from pace_helpers import Pace
from solve_helpers import make  # noqa: F401
from test_former_crashes import run


# s (x^2 + c y^2 + 0.1 x) over x, y in [-1, 1], x + y <= 1: with c = -2 a
# saddle, which a tolerance not relative to Q's scale let through below
# s = 1e-6 (OPTIMAL at -0.0025 s, where the minimum is -2.0025 s).
@pytest.mark.parametrize("s", [1.0, 1e-6, 1e-8, 1e-12])
@pytest.mark.parametrize("curvature, value", [(-2.0, None), (2.0, -0.0025)])
def test_convexity_is_judged_relative_to_the_scale_of_q(make, s, curvature, value):
    m = make()
    x, y = m.addVar(lb=-1, ub=1), m.addVar(lb=-1, ub=1)
    m.addConstr(x + y <= 1)
    m.setObjective(s * (x * x + curvature * y * y + 0.1 * x))
    if value is None:
        with pytest.raises(pm.PelmoraError) as refused:
            m.optimize()
        assert refused.value.errno == PMR.ERROR_Q_NOT_PSD
    else:
        m.optimize()
        assert m.Status == PMR.OPTIMAL and m.ObjVal == pytest.approx(value * s, rel=1e-6)


def ridge(m, n):
    """res @ res + 0.5 x @ x with res = A x - b, A of 1.6 n rows and 1%
    of its entries: Q = 2 A'A + I is nearly full."""
    a = sp.random(int(1.6 * n), n, density=0.01, random_state=1, format="csr")
    b = np.random.default_rng(0).standard_normal(a.shape[0])
    x = m.addMVar(n, lb=-PMR.INFINITY)
    res = a @ x - b
    m.setObjective(res @ res + 0.5 * (x @ x))
    return a, b, x


def test_a_nearly_full_q_past_4000_columns_is_checked_dense(make):
    # The check took such a Q dense up to 4000 columns and eliminated the
    # columns beyond in hashed rows: 4500 columns took 12.9 s, 5000 more
    # than minutes, where 4000 took a second.
    # The smaller model is solved again after the larger, and the slower of
    # its two solves is the reference, so that a machine whose load changes
    # between them does not tip the ratio.
    smaller = make()
    ridge(smaller, 3600)
    smaller.optimize()
    assert smaller.Status == PMR.OPTIMAL
    reference = smaller.Runtime
    m = make()
    a, b, x = ridge(m, 4400)
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    expected = np.linalg.solve(2 * (a.T @ a).toarray() + np.eye(4400), 2 * a.T @ b)
    assert np.abs(x.X - expected).max() <= 1e-5 * max(1.0, np.abs(expected).max())
    smaller.reset()
    smaller.optimize()
    assert smaller.Status == PMR.OPTIMAL
    reference = max(reference, smaller.Runtime)
    assert m.Runtime < 4 * reference, (m.Runtime, reference)


STOPPED_IN_THE_CHECK = """
import os, signal, threading, time
from large_qp_helpers import box_family, build, sparse_family
env = pm.Env(empty=True)
env.setParam("OutputFlag", 0)
env.start()

def timed(m):
    began = time.perf_counter()
    try:
        m.optimize()
        outcome = "returned"
    except KeyboardInterrupt:
        outcome = "KeyboardInterrupt"
    return outcome, time.perf_counter() - began

reference = timed(build(pm.Model(env=env), sparse_family(1000, 1)))[1]
d = box_family(14000, 1)
m = build(pm.Model(env=env), d)
if KIND == "routing":
    m.Params.PSDTol = 1e-4  # convex only by a raised PSDTol goes to SCIP: checked at the default first
elif KIND == "constraint":
    m.update()
    x = pm.MVar.fromlist(m.getVars())
    m.addMQConstr(0.5 * d["q"], None, "<", float(len(d["c"])), x, x)
    m.setObjective(x.sum())
m.update()
after = 4 * reference
if HOW == "TimeLimit":
    m.Params.TimeLimit = after
elif HOW == "terminate":
    threading.Timer(after, m.terminate).start()
else:
    threading.Timer(after, os.kill, (os.getpid(), signal.SIGINT)).start()
outcome, took = timed(m)
print(outcome, m.Status, m.SolCount, (took - after) / reference)
"""


# Q of 14,000 columns whose factor fills in to a dense part of some 10,000
# (a third of a teraflop, seconds on any machine): the check took minutes
# to end (20,000 columns: hours) and heeded no stop; it now asks between
# its steps and its dense kernel's panels. The same Q in a quadratic
# constraint, and the objective's check made to choose between SCIP and
# the solve's own way (PSDTol raised), heeded none until they asked the
# same. A reference solve of a small QP gives the machine's pace.
@pytest.mark.parametrize("kind, how, status", [
    ("objective", "TimeLimit", PMR.TIME_LIMIT), ("objective", "terminate", PMR.INTERRUPTED),
    ("objective", "Ctrl-C", PMR.INTERRUPTED), ("routing", "TimeLimit", PMR.TIME_LIMIT),
    ("routing", "terminate", PMR.INTERRUPTED), ("constraint", "TimeLimit", PMR.TIME_LIMIT),
    ("constraint", "Ctrl-C", PMR.INTERRUPTED)])
def test_a_stop_ends_a_long_convexity_check(tmp_path, kind, how, status):
    out = run(f"HOW = {how!r}\nKIND = {kind!r}\n", STOPPED_IN_THE_CHECK, cwd=tmp_path, timeout=300)
    outcome, got, solutions, late = out.split()
    assert (outcome, int(got), int(solutions)) == ("returned", status, 0)
    assert float(late) < 4, late


def coupled_q(n, pair=None):
    """Q = B'B + 0.1 I with three normal entries a column of B (n x n): its
    factor fills in (a dense part of 7,800 columns at 10,000; past any time
    limit at 60,000). With `pair` (i, j), a term of x_i x_j that outweighs
    their squares makes it non-convex."""
    rng = np.random.default_rng(7)
    b = sp.random(n, n, density=3.0 / n, random_state=rng, data_rvs=rng.standard_normal)
    q = (b.T @ b + 0.1 * sp.eye(n)).tolil()
    if pair:
        i, j = pair
        q[i, j] = q[j, i] = 10 * (q[i, i] + q[j, j])
    return q.tocsr()


def test_a_pair_that_makes_q_non_convex_is_refused_without_its_factorisation(make):
    # The factorisation met the pair's pivot only after 18 s at 20,000
    # columns, and at 60,000 ran to the time limit.
    pace = Pace()
    m = make()
    x = m.addMVar(20000, lb=-1, ub=1)
    m.setObjective(x @ coupled_q(20000, pair=(3, 5)) @ x)
    began = time.perf_counter()
    with pytest.raises(pm.PelmoraError) as refused:
        m.optimize()
    assert refused.value.errno == PMR.ERROR_Q_NOT_PSD
    assert time.perf_counter() - began < 5 * pace.seconds()


def test_a_check_foreseen_past_the_time_limit_ends_the_solve_at_once(make, tmp_path):
    # A convex Q of 60,000 columns, whose factorisation is foreseen at
    # minutes: the check ran to the limit, and the solve ended there.
    pace = Pace()
    m = make(output=1)
    m.Params.LogToConsole, m.Params.LogFile = 0, str(tmp_path / "solve.log")
    x = m.addMVar(60000, lb=-1, ub=1)
    m.setObjective(x @ coupled_q(60000) @ x + x.sum())
    m.Params.TimeLimit = 30
    m.optimize()
    assert (m.Status, m.SolCount) == (PMR.TIME_LIMIT, 0)
    assert m.Runtime < 10 * pace.seconds(), m.Runtime
    assert "The convexity check of Q is foreseen to take" in (tmp_path / "solve.log").read_text()

