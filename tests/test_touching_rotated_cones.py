"""Rotated cones x'Wx <= s z at scales of 1e5 to 1e6 whose optimum a linear
row touches (its slack within 1e-9 of its size): the row's multiplier and
slack both vanish there, the conic method's Newton systems lose digits as it
closes in, and the program's objective, in units that its columns outgrow,
sits far below 1. Each is answered OPTIMAL at its closed-form optimum."""
import numpy as np
import pytest

from rivovivir import PMR
from solve_helpers import make  # noqa: F401 (fixture)
from test_interior_point import dense_w, with_negative


def rotated_with_row(m, rng, scale, row):
    # min s s.t. x'Wx <= s z, z <= Z, a'x = R: x0 = R W^-1 a / a'W^-1 a,
    # s = R^2 / (Z a'W^-1 a); the row passes through (x0, Z), its slack
    # up to 1e-9 of its terms, so the optimum stays.
    n = 4
    W, a, g = dense_w(rng, n), rng.uniform(0.5, 1.5, n), rng.uniform(-1, 1, n)
    R, Z = scale, np.sqrt(scale)
    v = m.addMVar(n + 2, lb=[-PMR.INFINITY] * n + [0.0, 0.0], ub=[PMR.INFINITY] * (n + 1) + [Z])
    x, z = v[:n], v[n + 1]
    m.addMQConstr(with_negative(W, [(0, 1, -1.0)]), None, "<", 0.0, v, v)
    m.addConstr(a @ x == R)
    Wa = np.linalg.solve(W, a)
    x0 = R * Wa / (a @ Wa)
    slack = rng.uniform(0, 1e-9)
    if row == "x":
        m.addConstr(g @ x <= g @ x0 + slack * (np.abs(g) @ np.abs(x0)))
    else:
        m.addConstr(z + g @ x <= Z + g @ x0 + slack * (Z + np.abs(g) @ np.abs(x0)))
    m.setObjective(v[n].item() + 0.0)
    return R * R / (Z * (a @ Wa))


def perspective_with_row(m, rng, scale, row):
    # min sum a_i s_i s.t. x_i^2 <= s_i z_i, sum x = S, sum z = Z: x and z
    # wholly on the least a_i, a S^2 / Z, the other cones at their apex; the
    # row, over x, z or s and x, passes through that optimum.
    n = int(rng.integers(3, 7))
    a, g = rng.uniform(0.5, 1.5, n), rng.uniform(-1, 1, n)
    S, Z = scale, np.sqrt(scale) * rng.uniform(0.5, 2)
    x, s, z = m.addMVar(n, lb=-PMR.INFINITY), m.addMVar(n), m.addMVar(n)
    for i in range(n):
        m.addConstr(x[i] * x[i] <= s[i] * z[i])
    m.addConstr(z.sum() == Z)
    m.addConstr(x.sum() == S)
    best = int(np.argmin(a))
    slack = rng.uniform(0, 1e-9)
    if row == "s":
        side = S * S / Z + S
        m.addConstr(g @ s + g @ x >= g[best] * side - slack * abs(g[best]) * side)
    else:
        side = S if row == "x" else Z
        m.addConstr(g @ (x if row == "x" else z) <= g[best] * side + slack * abs(g[best]) * side)
    m.setObjective(a @ s)
    return a[best] * S * S / Z


CASES = [  # family, row, seed: each was answered OPTIMAL off by 1.5e-6 to 8e-5
    *((rotated_with_row, "x", seed) for seed in (6, 46, 55, 78, 79, 111)),
    *((rotated_with_row, "z", seed) for seed in (6, 60, 63, 79)),
    (perspective_with_row, "z", 101),
    # s's unit, from x's farthest reaches (a touching row's small g_j), 1e5
    # to 1e6 times its value: the conic method stopped short, and Ipopt's
    # answer was OPTIMAL off by 2e-6 to 1e-4 or ran to the time limit.
    *((rotated_with_row, "x", seed) for seed in (4, 121, 140, 217, 356, 403, 583)),
    *((rotated_with_row, "z", seed) for seed in (4, 121, 123, 140, 217, 323, 356, 403, 583)),
    *((perspective_with_row, "z", seed) for seed in (144, 331)),
    # The conic point's cones at their apex raised to s = x^2 / z, inside
    # their room already: the row over s broke, and no answer kept the model.
    *((perspective_with_row, "s", seed) for seed in (1208, 2440, 2581, 3618)),
    # x's unit from its farthest reach (h / g_j of the row over s and x, or
    # of z's row), 1e3 to 1e4 times its value, or a pull onto the rows that
    # clamped the apex cones' z to 0: no answer, or one not proved optimal.
    *((perspective_with_row, "s", seed) for seed in (124, 452, 1512, 1987, 3942)),
    *((perspective_with_row, "z", seed) for seed in (1111, 2077, 3339, 3364, 3761)),
]


@pytest.mark.parametrize("family, row, seed", CASES)
def test_touching_rows_leave_rotated_cones_their_optimum(make, family, row, seed):
    m = make()
    m.Params.TimeLimit = 10
    rng = np.random.default_rng(seed)
    expected = family(m, rng, 10 ** rng.uniform(5, 6), row)
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    assert m.ObjVal == pytest.approx(expected, rel=1e-6)


def test_ipopt_that_cannot_converge_in_the_perspective_form_hands_over_to_the_products(make):
    # The conic point leaves the apex cones' z near 1e-6 and the touching row
    # off by 4.5e-6; Ipopt in the perspective form never converges on it.
    # Its run ends at its iteration limit, and the products solve the model
    # (before, the first run went on until the time limit).
    m = make()
    m.Params.TimeLimit = 120
    rng = np.random.default_rng(2786)
    expected = perspective_with_row(m, rng, 10 ** rng.uniform(5, 6), "z")
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    assert m.ObjVal == pytest.approx(expected, rel=1e-6)
