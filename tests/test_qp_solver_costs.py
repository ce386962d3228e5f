"""The library's own costs around the QP solvers on QPs they solve quickly:
steps whose work is not needed are left out, and the answer stays the same."""
import resource

import numpy as np
import pytest
import scipy.sparse as sp

from model_helpers import model  # noqa: F401 (a fixture)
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
