"""Seeded random sparse convex QPs whose Q is only positive semi-definite,
min x'Qx + c'x with Q = BB' + diag(d) over a box and sparse rows of every
sense and ranges, each answer checked against the optimality conditions
apart from the library (qp_conditions.py)."""
import numpy as np
import pytest
import scipy.sparse as sp

from qp_conditions import assert_optimal, columns_scaled, qp, scaled, solved
from rivovivir import PMR
from solve_helpers import make  # noqa: F401


def sparse_columns(rng, rows, columns, per_column):
    """A rows x columns matrix with per_column normal entries in distinct rows of each column."""
    index = np.concatenate([rng.choice(rows, per_column, replace=False) for _ in range(columns)])
    return sp.csr_matrix((rng.standard_normal(per_column * columns), (index, np.repeat(np.arange(columns), per_column))),
                         (rows, columns))


def semidefinite(n, seed):
    """min x'Qx + c'x, Q = BB' + diag(d) with B of n x n/2 (3 normal entries
    per column) and d uniform in [0, 1], 0 on a fifth of the columns; c
    normal; -2 <= x <= 2; n/3 rows of 5 normal entries around a point p of
    the box: a fifth ranges r p - u1 <= r x <= r p + u2, the others <=, >=
    or == in equal shares, their sides r p + u, r p - u or r p (u uniform in
    [0, 1]), so that p keeps them all."""
    rng = np.random.default_rng(seed)
    b = sparse_columns(rng, n, n // 2, 3)
    d = rng.uniform(0, 1, n)
    d[rng.choice(n, n // 5, replace=False)] = 0
    rows = n // 3
    a = sparse_columns(rng, n, rows, 5).T.tocsr()
    activity = a @ rng.uniform(-1.5, 1.5, n)
    ranges = rows // 5
    senses = rng.choice(["<", ">", "="], rows - ranges)
    u = rng.uniform(0, 1, rows)
    sides = activity[ranges:] + np.select([senses == "<", senses == ">"], [u[ranges:], -u[ranges:]], 0)
    return qp((b @ b.T + sp.diags(d)).tocsr(), rng.standard_normal(n), a[ranges:], senses, sides,
              lb=np.full(n, -2.0), ub=np.full(n, 2.0),
              ranges=(a[:ranges], activity[:ranges] - u[:ranges], activity[:ranges] + rng.uniform(0, 1, ranges)))


def twinned(model, columns, free=False):
    """The model with a twin of each of the given columns after its own, the
    same in Q, c and the rows: x'Qx, c'x and the rows see only the sum of a
    column and its twin, so that the optimum is not unique along their
    difference. Its value is the model's with those columns' bounds summed.
    With free, a column and its twin have no bounds, and a range row holds
    their sum within those summed bounds: the optimum is free along a line."""
    n, c = len(model["c"]), model["c"]
    e = sp.hstack([sp.eye(n), sp.eye(n, format="csc")[:, columns]]).tocsr()
    r, lower, upper = model["ranges"]
    lb = np.concatenate([model["lb"], model["lb"][columns]])
    ub = np.concatenate([model["ub"], model["ub"][columns]])
    r = r @ e
    if free:
        pairs = sp.csr_matrix(e[columns])
        lower, upper = np.concatenate([lower, 2 * lb[columns]]), np.concatenate([upper, 2 * ub[columns]])
        r = sp.vstack([r, pairs]).tocsr()
        lb[columns], lb[n:], ub[columns], ub[n:] = -np.inf, -np.inf, np.inf, np.inf
    return dict(model, q=(e.T @ model["q"] @ e).tocsr(), c=e.T @ c, a=model["a"] @ e, lb=lb, ub=ub,
                ranges=(r, lower, upper))


def widened(model, columns):
    lb, ub = model["lb"].copy(), model["ub"].copy()
    lb[columns] *= 2
    ub[columns] *= 2
    return dict(model, lb=lb, ub=ub)


def spread_units(n, seed):
    return 10.0 ** np.random.default_rng(seed).uniform(-3, 3, n)


# Up to 100 columns and rows together HiGHS's QP solver runs first, above
# that PIQP. Each QP is solved in its own units and again in others: its
# objective times 1e4, or each column in a unit from 1e-3 to 1e3 of its own
# (the same optimum, at x / units).
@pytest.mark.parametrize("units", ["objective", "columns"])
@pytest.mark.parametrize("n, seed", [(30, 0), (30, 1), (60, 2), (150, 3), (300, 4), (600, 5), (600, 6)])
def test_a_semidefinite_qp_in_any_units_ends_at_its_optimum(make, n, seed, units):
    model = semidefinite(n, seed)
    reference = solved(make, model)
    assert_optimal(reference, model)
    other, factor = (scaled(model, 1e4), 1e4) if units == "objective" else (columns_scaled(model, spread_units(n, seed)), 1)
    m = solved(make, other)
    assert_optimal(m, other)
    assert m.ObjVal == pytest.approx(factor * reference.ObjVal, rel=1e-9)


# Twin columns leave Q a null space along which neither the objective nor
# the rows change; the bounds leave the optimum free along it where a twin
# pair's sum lies inside its bounds, and without bounds on the twins (a
# range row holding their sum) the optimal points make up a line. Whichever
# point the solver picks, it is optimal, with the value of the QP of the
# pairs' sums. (HiGHS's QP solver takes the free twins' Q for non-convex;
# PIQP solves those QPs after it.)
@pytest.mark.parametrize("free", [False, True], ids=["bounded", "free"])
@pytest.mark.parametrize("n, seed", [(30, 0), (60, 1), (200, 2), (600, 3)])
def test_an_optimum_free_along_the_null_space_of_q(make, n, seed, free):
    base = semidefinite(n, seed)
    columns = np.random.default_rng(seed).choice(n, n // 5, replace=False)
    model = twinned(base, columns, free)
    m = solved(make, model)
    assert_optimal(m, model)
    sums = widened(base, columns)
    reference = solved(make, sums)
    assert_optimal(reference, sums)
    assert m.ObjVal == pytest.approx(reference.ObjVal, rel=1e-9)
    x = np.array(m.getAttr("X", m.getVars()))
    pairs = x[columns] + x[n:n + len(columns)]
    assert np.any(np.abs(pairs) < 4 - 1e-6)
