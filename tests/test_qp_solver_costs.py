"""The library's own costs around the QP solvers on QPs they solve quickly:
steps whose work is not needed are left out, and the answer stays the same."""
import resource
import time

import numpy as np
import pytest
import scipy.sparse as sp
import scipy.sparse.linalg as spla

from rivovivir import PMR
from model_helpers import model  # noqa: F401 (a fixture)
from pace_helpers import Pace
from qp_conditions import assert_optimal


def convex_fit(n):
    """The nearest convex sequence to noisy samples of t^2: x >= 0 with
    second differences >= 0; PIQP's sparse back end solves it in tens of
    iterations, each a factorisation of well under a millisecond."""
    rng = np.random.default_rng(1)
    t = np.linspace(0, 1, n)
    y = t * t + 0.05 * rng.standard_normal(n)
    d = sp.diags([np.ones(n - 2), -2 * np.ones(n - 2), np.ones(n - 2)], [0, 1, 2], shape=(n - 2, n), format="csr")
    return dict(q=sp.eye(n, format="csr"), c=-2 * y, a=d, senses=np.full(n - 2, ">"), b=np.zeros(n - 2),
                lb=np.zeros(n), ub=np.full(n, np.inf), constant=float(y @ y),
                ranges=(sp.csr_matrix((0, n)), np.zeros(0), np.zeros(0)))


def waits_beside_this_thread():
    """The voluntary context switches of the process's other threads (the
    solving thread and any it started, ended ones included): a thread that
    waits for another's work switches out."""
    return resource.getrusage(resource.RUSAGE_SELF).ru_nvcsw - resource.getrusage(resource.RUSAGE_THREAD).ru_nvcsw


def test_short_factorisations_run_without_a_thread_of_their_own(model):
    # Each of PIQP's factorisations ran on a thread started for it while the
    # run waited: on small QPs that cost more than the factorisation.
    m, fit = model, convex_fit(3000)
    m.Params.OutputFlag = 0  # no log lines handed from thread to thread
    x = m.addMVar(3000)
    m.addConstr(fit["a"] @ x >= 0)
    m.setMObjective(fit["q"], fit["c"], fit["constant"])
    m.update()
    before = waits_beside_this_thread()
    m.optimize()
    waits = waits_beside_this_thread() - before
    assert_optimal(m, fit)
    assert m.ObjVal == pytest.approx(7.37685932361556, rel=1e-8)
    assert m.IterCount >= 20 and waits < m.IterCount / 3, (m.IterCount, waits)


def grid_flows(k):
    """The flows on the edges of a k x k grid whose nodes but one take in
    their demands (the last one balances them): its rows, demands and
    costs."""
    nodes = np.arange(k * k).reshape(k, k)
    tails = np.concatenate([nodes[:, :-1].ravel(), nodes[:-1, :].ravel()])
    heads = np.concatenate([nodes[:, 1:].ravel(), nodes[1:, :].ravel()])
    edges = np.arange(len(tails))
    a = sp.csr_matrix((np.r_[np.ones(len(edges)), -np.ones(len(edges))], (np.r_[heads, tails], np.r_[edges, edges])),
                      shape=(k * k, len(edges)))[:-1]
    rng = np.random.default_rng(0)
    demand = rng.uniform(-1, 1, k * k)
    return a, (demand - demand.mean())[:-1], rng.uniform(0, 1, len(edges))


def test_a_long_phase_one_does_not_hold_up_a_qp_piqp_solves_soon(model):
    # The simplex method takes seconds to find a point of a grid's rows; PIQP
    # solves the QP in a fraction of one, beside which the phase one ran its
    # whole second (AUG2DQP, CONT-101 of the standard test set alike).
    a, demand, cost = grid_flows(150)
    pace = Pace()
    m = model
    m.Params.OutputFlag = 0
    x = m.addMVar(a.shape[1], lb=-10, ub=10)
    m.addConstr(a @ x == demand)
    m.setMObjective(0.5 * sp.eye(a.shape[1], format="csr"), cost, 0.0)
    began = time.perf_counter()
    m.optimize()
    took = time.perf_counter() - began
    # min 1/2 |x|^2 + c'x over Ax = d: x = A'y - c with AA'y = d + Ac, the
    # bounds far off.
    y = spla.spsolve((a @ a.T).tocsc(), demand + a @ cost)
    best = a.T @ y - cost
    assert np.abs(best).max() < 10
    assert m.Status == PMR.OPTIMAL and m.ObjVal == pytest.approx(0.5 * best @ best + cost @ best, rel=1e-9)
    assert np.abs(x.X - best).max() <= 1e-6
    assert took < 6.5 * pace.seconds(), (took, pace.seconds())
