"""A large LP or QP without a feasible point ends INFEASIBLE, on a proof
checked on its rows, in about the time of an LP over the same rows: HiGHS's
presolve leaves no Farkas multipliers, and HiGHS found them by solving the
model again without presolve (past a time limit of 10 such LPs here; at
20,000 columns not within 60 s), while a QP's phase one without presolve
ran out of its budget and left the QP to its solvers until the limit."""
import time

import numpy as np
import pytest
import scipy.sparse as sp

from rivovivir import PMR
from solve_helpers import make  # noqa: F401

# The time limit, in solves of the rows' own LP: both end within 5 here
# (on a loaded machine too), where the LP took 19 (at 12,000 columns) and
# the QP ran to any limit (from 8,000 columns on).
LIMIT = 10


def rows(m, a, b):
    x = m.addMVar(a.shape[1], ub=5.0)
    m.addMConstr(a, x, "<", b)
    return x


def objective(n, quadratic, rng):
    """Q of the case `quadratic`: none; over a twelfth of the columns; B'B +
    0.1 I with three normal entries a column of B (its factor fills in);
    diagonal."""
    if not quadratic:
        return sp.csr_matrix((n, n))
    if quadratic == "twelfth":
        return sp.diags((np.arange(n) < n // 12).astype(float))
    if quadratic == "coupled":
        b = sp.random(n, n, density=3.0 / n, random_state=1, data_rvs=rng.standard_normal)
        return (b.T @ b + 0.1 * sp.eye(n)).tocsr()
    return sp.diags(rng.uniform(0.5, 2, n)).tocsr()


# "coupled" and "diagonal": PIQP goes first, its first factorisation foreseen
# past a second (about 2.6 s and 2 s here); it began its run (or handed a
# diagonal Q over to the dual over the rows), its phase one given a second
# in all, and ran to TimeLimit (the rows' phase one takes 2 to 10 s here).
COUPLED, DIAGONAL = 8000, 16000
@pytest.mark.parametrize("n, quadratic", [(12000, None), (8000, "twelfth"), (COUPLED, "coupled"),
                                          (DIAGONAL, "diagonal")], ids=["lp", "qp", "coupled-qp", "diagonal-qp"])
def test_rows_without_a_point_are_proved_infeasible_promptly(make, n, quadratic):
    rng = np.random.default_rng(0)
    a = sp.random(n // 2, n, density=4.0 / n, random_state=0, format="csr")
    a.data = rng.uniform(0.1, 1, a.nnz)
    a = (a + sp.eye(n // 2, n) + sp.eye(n // 2, n, k=n // 2)).tocsr()
    b = rng.uniform(1, 2, n // 2)
    # The most the rows let sum x reach, and the seconds that LP takes.
    most = make()
    x = rows(most, a, b)
    most.setObjective(x.sum(), PMR.MAXIMIZE)
    began = time.perf_counter()
    most.optimize()
    reference = time.perf_counter() - began
    assert most.Status == PMR.OPTIMAL
    m = make()
    x = rows(m, a, b)
    m.addConstr(x.sum() >= 1.001 * most.ObjVal)
    m.setMObjective(0.5 * objective(n, quadratic, rng), rng.standard_normal(n), 0.0)
    m.Params.InfUnbdInfo = 1
    m.Params.TimeLimit = LIMIT * reference
    m.optimize()
    assert m.Status == PMR.INFEASIBLE, (m.Status, reference)
    if quadratic:
        return  # a QP has no FarkasDual
    # y >= 0 on the < rows, <= 0 on the > row; y'Ax over x in [0, 5] stays above y'b.
    y = np.array(m.getAttr("FarkasDual", m.getConstrs()))
    assert (y[:-1] >= -1e-12).all() and y[-1] <= 1e-12
    full = sp.vstack([a, sp.csr_matrix(np.ones((1, n)))]).tocsr()
    z = full.T @ y
    least = 5.0 * z[z < 0].sum()
    rhs = y[:-1] @ b + y[-1] * 1.001 * most.ObjVal
    assert m.FarkasProof > 0 and least - rhs == pytest.approx(m.FarkasProof, rel=1e-6)
