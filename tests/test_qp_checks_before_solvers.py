"""What a continuous QP's solve does before its QP solvers run: the
convexity test of a Q built from a product such as res @ res, the phase one
that finds rows and bounds without a point, and a time limit reached on
the way. Bounds on elapsed time leave room for a loaded machine."""
import threading
import time

import numpy as np
import pytest
import scipy.sparse as sp

import rivovivir as pm
from rivovivir import PMR
from pace_helpers import Pace


@pytest.fixture
def model():
    env = pm.Env(empty=True)
    env.setParam("OutputFlag", 0)
    env.start()
    m = pm.Model(env=env)
    yield m
    m.dispose()
    env.dispose()


def timed_optimize(m):
    began = time.perf_counter()
    m.optimize()
    return time.perf_counter() - began


def test_ridge_regression_in_one_line_is_solved_within_its_time_limit(model):
    # Q = 2 A'A + I fills in nearly whole when factorised: the convexity test
    # took 12 s here, on a hashed row per column.
    n = 1000
    a = sp.random(int(1.6 * n), n, density=0.01, random_state=1, format="csr")
    b = np.random.default_rng(0).standard_normal(a.shape[0])
    x = model.addMVar(n, lb=-PMR.INFINITY)
    res = a @ x - b
    model.setObjective(res @ res + 0.5 * (x @ x))
    model.Params.TimeLimit = 5
    took = timed_optimize(model)
    assert model.Status == PMR.OPTIMAL and took < 5, took
    # The normal equations (2 A'A + I) x = 2 A'b.
    expected = np.linalg.solve(2 * (a.T @ a).toarray() + np.eye(n), 2 * a.T @ b)
    assert np.abs(x.X - expected).max() <= 1e-5 * max(1.0, np.abs(expected).max())


@pytest.mark.parametrize("n", [200, 1500])
@pytest.mark.parametrize("sense", ["<=", "=="])
def test_qp_without_a_feasible_point_is_found_infeasible_by_its_rows(model, n, sense):
    # x in [-1, 1] with sum x >= 1.5 n: the QP solvers took 3 s (n = 200) to
    # 19 s (n = 3000) to end there. With equality rows beside, PIQP runs first
    # and the rows' run follows once PIQP has run a while (it took 11 s alone
    # to give up at n = 3000).
    rng = np.random.default_rng(n)
    f = sp.random(n, n, density=3 / n, random_state=2, format="csr")
    rows = sp.random(n // 3, n, density=5 / n, random_state=3, format="csr")
    x = model.addMVar(n, lb=-1, ub=1)
    model.addConstr(x.sum() >= 1.5 * n)
    sides = rng.uniform(0, 1, n // 3)
    model.addConstr(rows @ x <= sides if sense == "<=" else rows @ x == sides)
    model.setMObjective(0.5 * (f.T @ f + 0.1 * sp.eye(n)).tocsr(), rng.standard_normal(n), 0.0)
    took = timed_optimize(model)
    assert model.Status == PMR.INFEASIBLE and took < 1.0, took


def grid_control(k):
    """A boundary control QP on a k x k grid: the five-point equations of the
    interior states, whose neighbours outside are the controls (0 to 10),
    states tracking a target up to a cap and controls at a small cost."""
    h = 1.0 / (k + 1)
    interior = np.arange(k * k).reshape(k, k)
    controls = k * k + np.arange(4 * k)
    padded = np.full((k + 2, k + 2), -1)
    padded[1:-1, 1:-1] = interior
    padded[0, 1:-1], padded[-1, 1:-1] = controls[:k], controls[k:2 * k]
    padded[1:-1, 0], padded[1:-1, -1] = controls[2 * k:3 * k], controls[3 * k:]
    rows, cols, vals = [], [], []
    for di, dj, v in ((0, 0, 4.0), (1, 0, -1.0), (-1, 0, -1.0), (0, 1, -1.0), (0, -1, -1.0)):
        rows.append(interior.ravel())
        cols.append(padded[1 + di:k + 1 + di, 1 + dj:k + 1 + dj].ravel())
        vals.append(np.full(k * k, v))
    n = k * k + 4 * k
    a = sp.csr_matrix((np.concatenate(vals), (np.concatenate(rows), np.concatenate(cols))), (k * k, n))
    s = np.arange(1, k + 1) * h
    target = (3 + 5 * np.outer(s * (s - 1), s * (s - 1))).ravel()
    q = sp.diags(np.concatenate([np.full(k * k, h * h), np.full(4 * k, 1e-2 * h)])).tocsr()
    c = np.concatenate([-h * h * target, np.zeros(4 * k)])
    lb = np.concatenate([np.full(k * k, -np.inf), np.zeros(4 * k)])
    ub = np.concatenate([np.full(k * k, 3.15), np.full(4 * k, 10.0)])
    return q, c, a, lb, ub


def test_time_limit_reached_before_the_qp_solvers_ends_the_solve(model):
    # ProxQP's first steps on this QP take seconds; they used to begin once
    # the checks before them had spent the time, and end 9 s later. The
    # limit is heeded within 3 reference solves (pace_helpers).
    pace = Pace()
    q, c, a, lb, ub = grid_control(100)
    x = model.addMVar(len(c), lb=lb, ub=ub)
    model.addMConstr(a, x, "=", np.zeros(a.shape[0]))
    model.setMObjective(0.5 * q, c, 0.0)
    model.Params.TimeLimit = 0.5
    took = timed_optimize(model)
    assert model.Status == PMR.TIME_LIMIT and took - model.Params.TimeLimit < 3 * pace.seconds(), (took, pace.seconds())


@pytest.mark.parametrize("how", ["TimeLimit", "terminate"])
def test_a_qp_of_dense_rows_stops_in_the_steps_before_its_solvers(model, how):
    # 1,500 dense rows over 4,000 columns: each pass of the model to HiGHS,
    # its scaled form and the phase one's setup take about half a second,
    # and none heeds a stop on the way. A stop (TimeLimit 1, or terminate
    # half a second into the solve) was heeded 7 to 12 reference solves
    # (pace_helpers) after it, once the phase one had run; it is heeded
    # within 6, the step under way left to end (about 2 on an idle machine,
    # up to 4.6 at a load of 30 on 8 cores, where the solve's threads fall
    # behind the single-threaded reference).
    pace = Pace()
    rng = np.random.default_rng(0)
    n, rows = 4000, 1500
    f = sp.random(n, n, density=3 / n, random_state=1, format="csr")
    x = model.addMVar(n, lb=-10, ub=10)
    model.addMConstr(rng.standard_normal((rows, n)), x, "<", rng.uniform(1, 2, rows))
    model.setMObjective(0.5 * (f.T @ f + 0.1 * sp.eye(n)).tocsr(), rng.standard_normal(n), 0.0)
    model.update()
    requested = []
    if how == "TimeLimit":
        model.Params.TimeLimit = 1.0
    else:
        def terminate_soon():
            time.sleep(0.5)
            requested.append(time.perf_counter())
            model.terminate()
        threading.Thread(target=terminate_soon).start()
    began = time.perf_counter()
    model.optimize()
    ended = time.perf_counter()
    requested = requested[0] if requested else began + model.Params.TimeLimit
    expected = PMR.TIME_LIMIT if how == "TimeLimit" else PMR.INTERRUPTED
    assert (model.Status, model.SolCount) == (expected, 0)
    assert ended - requested < 6 * pace.seconds(), (ended - requested, pace.seconds())
