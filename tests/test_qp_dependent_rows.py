"""A least-squares fit without residual, under equality rows of which some
are combinations of others, ends OPTIMAL at its optimum 0. The rows' duals
are arbitrary there and their noise, over a free column whose coefficients
include tiny ones, looked like a slope: every solver's answer was refused
and the model ended NUMERIC."""
import numpy as np
import pytest

from rivovivir import PMR
from solve_helpers import make  # noqa: F401


# min |r|^2 with F x - r = g, g = F z, and A x = b: 40 rows and 15
# combinations of them, b = A x* for the least-squares x* of F x = g.
@pytest.mark.parametrize("seed", [0, 1, 2])
@pytest.mark.parametrize("scale", [1e-6, 1e-3, 1.0])
def test_a_fit_without_residual_under_dependent_rows(make, seed, scale):
    rng = np.random.default_rng(seed)
    F = scale * rng.standard_normal((100, 200))
    g = F @ rng.standard_normal(200)
    base = rng.standard_normal((40, 200))
    A = np.vstack([base, rng.standard_normal((15, 40)) @ base])
    b = A @ np.linalg.lstsq(F, g, rcond=None)[0]
    m = make()
    x = m.addMVar(200, lb=-np.inf)
    r = m.addMVar(100, lb=-np.inf)
    m.addConstr(F @ x - r == g)
    m.addConstr(A @ x == b)
    m.setObjective(r @ r)
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    size = np.abs(g).max()
    assert m.ObjVal == pytest.approx(0, abs=1e-12 * size**2)
    assert np.abs(r.X).max() <= 1e-6 * size
    # Rows kept within FeasibilityTol.
    assert np.abs(F @ x.X - r.X - g).max() <= 1e-6
    assert np.abs(A @ x.X - b).max() <= 1e-6
