"""Quadratic objectives: the user's x'Qx terms (both orders, repeats) become
HiGHS's 1/2 x'Hx; convexity is checked before solving; what cannot be solved
is refused with a code and a message naming the cause."""
import numpy as np
import pytest

from conftest import dbls, ints
from solving import ITERATION_LIMIT, NOT_SUPPORTED, OPTIMAL, Q_NOT_PSD, make  # noqa: F401


@pytest.mark.parametrize("linear, quadratic, sense, rows, x, obj", [
    # min x^2 + y^2 - x - y  s.t.  x + y >= 3: x = y = 1.5
    ({0: -1.0, 1: -1.0}, [(0, 0, 1.0), (1, 1, 1.0)], 1, [({0: 1.0, 1: 1.0}, ">", 3.0)], [1.5, 1.5], 1.5),
    # min x^2 + xy + y^2 - 3x - 3y with xy given as 0.25 xy + 0.25 xy + 0.5 yx: x = y = 1
    ({0: -3.0, 1: -3.0}, [(0, 0, 1.0), (0, 1, 0.25), (0, 1, 0.25), (1, 0, 0.5), (1, 1, 1.0)], 1, [], [1.0, 1.0], -3.0),
    # max -x^2 - y^2 + 2x + 4y: x = 1, y = 2
    ({0: 2.0, 1: 4.0}, [(0, 0, -1.0), (1, 1, -1.0)], -1, [], [1.0, 2.0], 5.0),
    # min (x - y)^2 (PSD, singular)  s.t.  x + y = 2, x <= 0.5: x = 0.5, y = 1.5
    ({}, [(0, 0, 1.0), (0, 1, -2.0), (1, 1, 1.0)], 1, [({0: 1.0, 1: 1.0}, "=", 2.0), ({0: 1.0}, "<", 0.5)],
     [0.5, 1.5], 1.0),
])
def test_convex_qp(make, linear, quadratic, sense, rows, x, obj):
    m = make()
    m.add_vars([0.0, 0.0], [-1e100, -1e100], [1e100, 1e100])
    for coefs, s, rhs in rows:
        m.add_constr(coefs, s, rhs)
    m.set_objective(linear, quadratic, sense)
    m.solve()
    assert m.int("Status") == OPTIMAL
    assert m.dbl("ObjVal") == pytest.approx(obj, abs=1e-6)
    assert m.dbls("X") == pytest.approx(x, abs=1e-5)


def test_qp_duals(make):
    # min x^2 + y^2 - x - y  s.t.  x + y >= b: optimum b^2/2 - b, so Pi = b - 1 = 2 at b = 3
    m = make()
    m.add_vars([0.0, 0.0], [-1e100, -1e100], [1e100, 1e100])
    m.add_constr({0: 1.0, 1: 1.0}, ">", 3.0)
    m.set_objective({0: -1.0, 1: -1.0}, [(0, 0, 1.0), (1, 1, 1.0)])
    m.solve()
    assert m.dbls("Pi", 1) == pytest.approx([2.0], abs=1e-5)
    assert m.dbl("DualResidual") == pytest.approx(0.0, abs=1e-5)


def least_squares(m, limit):
    """min sum (x_j - j)^2 + x0 x1  s.t.  sum x >= 20,  x0 - x3 <= -4: a QP whose
    active-set solve takes several iterations."""
    m.add_vars([0.0] * 5, [-10.0] * 5, [1e100] * 5)
    m.add_constr({j: 1.0 for j in range(5)}, ">", 20.0)
    m.add_constr({0: 1.0, 3: -1.0}, "<", -4.0)
    m.set_objective({j: -2.0 * j for j in range(5)}, [(j, j, 1.0) for j in range(5)] + [(0, 1, 1.0)])
    m.param("IterationLimit", limit)
    return m.solve()


def test_iteration_limit_stops_a_qp(make):
    unlimited = least_squares(make(), 1e100)
    assert unlimited.int("Status") == OPTIMAL
    # The simplex iterations that find a first feasible point are not limited.
    start = least_squares(make(), 0.0).dbl("IterCount")
    for limit in (1.0, 3.0):
        m = least_squares(make(), limit)
        assert m.int("Status") == ITERATION_LIMIT
        assert start + limit <= m.dbl("IterCount") <= start + limit + 1 < unlimited.dbl("IterCount")


@pytest.mark.parametrize("quadratic, sense, text", [
    ([(0, 0, 1.0), (1, 1, -1.0)], 1, "Objective Q matrix is not positive semi-definite (minimization)"),
    ([(0, 0, 1.0), (0, 1, 3.0), (1, 1, 1.0)], 1, "Objective Q matrix is not positive semi-definite (minimization)"),
    ([(0, 1, 1.0)], 1, "Objective Q matrix is not positive semi-definite (minimization)"),
    ([(0, 0, 1.0)], -1, "Objective Q matrix is not negative semi-definite (maximization)"),
])
def test_non_convex_objective_is_refused(make, quadratic, sense, text):
    m = make()
    m.add_vars([0.0, 0.0], ub=[1.0, 1.0])
    m.set_objective({}, quadratic, sense)
    assert m.optimize() == Q_NOT_PSD
    assert m.error() == text
    assert m.int("Status") == 1 and m.int("NumQNZs") == len(quadratic)


@pytest.mark.parametrize("coupling, code", [(0.9, 0), (1.1, Q_NOT_PSD)])
def test_convexity_of_a_large_chain(make, coupling, code):
    # Q = tridiagonal(-c, 2, -c) over 1000 variables is PSD for c <= 1 (checked sparsely).
    n = 1000
    m = make()
    m.add_vars([0.0] * n, [-1.0] * n, [1.0] * n)
    terms = [(j, j, 1.0) for j in range(n)] + [(j, j + 1, -coupling) for j in range(n - 1)]
    m.set_objective({0: 1.0}, terms)
    assert m.optimize() == code
    if code == 0:
        assert m.int("Status") == OPTIMAL and m.dbl("ObjVal") < 0.0


def dense_objective(n, scale, lowered, sense):
    """Terms of sense * 1/2 x'Mx with M = scale times the all-ones matrix of
    order n, its last diagonal entry lowered by `lowered` times PSDTol
    (1e-6) times scale, its largest diagonal entry. Pivoting on the first
    row leaves 0 everywhere but -lowered * 1e-6 * scale at the end: inside
    PSDTol below 1, outside above."""
    terms = [(i, j, sense * scale * (0.5 if i == j else 1.0)) for i in range(n) for j in range(i, n)]
    i, j, q = terms[-1]
    terms[-1] = (i, j, q - sense * 0.5 * lowered * 1e-6 * scale)
    return terms


# Dense blocks of Q are checked by a pivoted factorisation in panels of 64
# columns: 150 columns take three, and a zero pivot ends the first.
@pytest.mark.parametrize("scale", [1.0, 1e4])
@pytest.mark.parametrize("sense, text", [(1, "Objective Q matrix is not positive semi-definite (minimization)"),
                                         (-1, "Objective Q matrix is not negative semi-definite (maximization)")])
@pytest.mark.parametrize("lowered", [0.5, 1.5])
def test_dense_objective_at_the_edge_of_semi_definite(make, scale, sense, text, lowered):
    n = 150
    m = make()
    m.add_vars([0.0] * n, [0.0] * n, [1.0] * n)
    m.set_objective({0: -float(sense)}, dense_objective(n, scale, lowered, sense), sense)
    if lowered > 1.0:
        assert m.optimize() == Q_NOT_PSD
        assert m.error() == text
    else:
        assert m.optimize() == 0


def test_dense_objective_of_low_rank_is_convex(make):
    # min 1/2 |G'x|^2 - sum x over 0 <= x <= 1, G 150 x 100 of small
    # integers: M = GG' has rank 100, and the factorisation meets its zero
    # pivots in the second panel. M (sum of squares) is PSD.
    rng = np.random.default_rng(3)
    g = rng.integers(-2, 3, (150, 100)).astype(float)
    q = g @ g.T
    m = make()
    m.add_vars([0.0] * 150, [0.0] * 150, [1.0] * 150)
    m.set_objective({j: -1.0 for j in range(150)},
                    [(i, j, q[i, j] * (0.5 if i == j else 1.0)) for i in range(150) for j in range(i, 150)])
    m.solve()
    assert m.int("Status") == OPTIMAL
    x = np.array(m.dbls("X"))
    assert m.dbl("ObjVal") == pytest.approx(0.5 * x @ q @ x - x.sum(), abs=1e-6)


def spectrum_objective(eigenvalues, seed):
    """Terms of 1/2 x'Mx with M = U diag(eigenvalues) U', U a random rotation."""
    n = len(eigenvalues)
    u, _ = np.linalg.qr(np.random.default_rng(seed).standard_normal((n, n)))
    q = (u * eigenvalues) @ u.T
    rows, cols = np.triu_indices(n)
    return [(int(i), int(j), float(q[i, j] * (0.5 if i == j else 1.0))) for i, j in zip(rows, cols)]


# Large dense blocks go first through a Cholesky factorisation, split among
# threads, which proves a definite block convex; a pivot at or below the
# tolerance hands the block to the pivoted test. The negative eigenvalue
# lies beyond PSDTol (1e-6 of the largest diagonal entry).
@pytest.mark.parametrize("threads", [1, 0])
@pytest.mark.parametrize("eigenvalues, code", [
    (np.linspace(1.0, 2.0, 800), 0),
    (np.concatenate([np.zeros(400), np.linspace(1.0, 2.0, 400)]), 0),
    (np.concatenate([[-1e-3], np.linspace(1.0, 2.0, 799)]), Q_NOT_PSD),
    (np.concatenate([[-1e-3], np.zeros(300), np.linspace(1.0, 2.0, 499)]), Q_NOT_PSD),
], ids=["definite", "semi-definite", "indefinite", "indefinite-and-singular"])
def test_convexity_of_a_large_dense_objective(make, threads, eigenvalues, code):
    n = len(eigenvalues)
    m = make()
    m.param("Threads", threads)
    m.add_vars([1.0] * n, [-1.0] * n, [1.0] * n)
    m.set_objective({}, spectrum_objective(eigenvalues, 5))
    assert m.optimize() == code
    if code:
        assert m.error() == "Objective Q matrix is not positive semi-definite (minimization)"
    else:
        assert m.int("Status") == OPTIMAL


def add_quadratic_constraint(m):
    m.ok(m.lib.PMRaddqconstr(m.m, 0, None, None, 1, ints([0]), ints([0]), dbls([1.0]), b"<", 1.0, b"qc"))


def second_objective_and_integers(m):
    m.set_objective({}, [(0, 0, 1.0)])
    m.set_objective_n(1, {1: 1.0}, priority=1)
    m.ok(m.lib.PMRsetcharattrelement(m.m, b"VType", 1, b"I"))


@pytest.mark.parametrize("setup", [
    second_objective_and_integers,
    lambda m: (second_objective_and_integers(m), add_quadratic_constraint(m)),
])
def test_what_highs_cannot_solve_is_refused(make, setup):
    # The quadratic objective of a hierarchy is HiGHS's, at the last level;
    # cutting planes would need it in an epigraph at every level.
    m = make()
    m.add_vars([1.0, 1.0], ub=[1.0, 1.0])
    setup(m)
    assert m.optimize() == NOT_SUPPORTED
    assert m.error() == ("Optimizing multi-objective models with a quadratic objective and quadratic constraints, "
                         "norm 2 constraints or integer variables is not supported")
    assert m.int("Status") == 1
    assert m.int("NumVars") == 2  # the model itself stays usable
