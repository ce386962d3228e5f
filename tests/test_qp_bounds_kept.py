"""A QP's answer keeps its bounds exactly where a solver's residual
tolerance left a column a hair beyond one: non-negative least squares,
whose optimum has many columns at 0 (within PIQP's tolerance: its dense
back end solves it, from inside the bounds)."""
import numpy as np
import pytest

import rivovivir as pm
from qp_conditions import assert_optimal, qp


@pytest.mark.parametrize("seed", [0, 1, 2])
def test_non_negative_least_squares_keeps_its_bounds(seed):
    rng = np.random.default_rng(seed)
    f, g = rng.standard_normal((600, 400)), rng.standard_normal(600)
    env = pm.Env(empty=True)
    env.setParam("OutputFlag", 0)
    env.start()
    m = pm.Model(env=env)
    x = m.addMVar(400)
    res = f @ x - g
    m.setObjective(res @ res)
    m.optimize()
    model = qp(f.T @ f, -2 * f.T @ g, constant=g @ g)
    assert_optimal(m, model, stationarity=1e-6, complementarity=1e-6)
    assert x.X.min() >= 0.0 and np.count_nonzero(x.X <= 1e-9) > 0
