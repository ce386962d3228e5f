"""Large continuous QPs without an optimum, answered at the pace of an LP over
the same rows and bounds: those rows are checked for a point on a thread of
their own beside the QP's solvers. Before, PIQP's runs and HiGHS's QP
solver went first, and told a QP without a point only after three to six
times the LP's time (or ran to TimeLimit); an unbounded QP waited for a
phase one with crossover for its point."""
import time

import numpy as np
import pytest
import scipy.sparse as sp

from rivovivir import PMR
from pace_helpers import Pace
from solve_helpers import make  # noqa: F401

# The QP's answer within this many times the LP's seconds, plus a second.
LP_TIMES, LP_PLUS = 1.5, 1.0


def turnover_portfolio(m, quadratic, assets=6000, factors=17, sectors=8):
    """Weights x of `assets` from w0 through buys and sells (turnover at most
    0.3), factor exposures f, and sector caps that sum to 0.9 against a
    budget of 1: no point keeps them."""
    rng = np.random.default_rng(1)
    loads = rng.standard_normal((assets, factors)) * 0.1
    sector, w0 = rng.integers(0, sectors, assets), rng.dirichlet(np.ones(assets))
    x, buy, sell = m.addMVar(assets, ub=0.2), m.addMVar(assets), m.addMVar(assets)
    f = m.addMVar(factors, lb=-np.inf)
    m.addConstr(x - buy + sell == w0)
    m.addConstr(x.sum() == 1)
    m.addConstr(loads.T @ x - f == 0)
    m.addConstr(buy.sum() + sell.sum() <= 0.3)
    caps = sp.csr_matrix((np.ones(assets), (sector, np.arange(assets))), shape=(sectors, assets))
    m.addConstr(caps @ x <= 0.9 / sectors)
    risk = x @ sp.diags(rng.uniform(1e-4, 2.5e-3, assets)) @ x + f @ f if quadratic else 0
    m.setObjective(risk - rng.normal(0.05, 0.03, assets) @ x + 1e-3 * (buy.sum() + sell.sum()))


def transport_with_ranges(m, quadratic, depots=200, customers=200):
    """Flows from depots to customers, each depot's and customer's total a
    range row (held as its own column between the sides), costs regularised
    by a separable square; one depot must ship more than all customers may
    take."""
    rng = np.random.default_rng(3)
    n = depots * customers
    demand = rng.uniform(50, 150, customers)
    supply = rng.uniform(0.8, 1.6, depots) * demand.sum() / depots
    low, high = np.r_[0.2 * supply, 0.9 * demand], np.r_[supply, 1.2 * demand]
    low[depots // 3], high[depots // 3] = 1.3 * demand.sum(), 1.8 * demand.sum()
    flows = np.arange(n)
    totals = sp.vstack([sp.csr_matrix((np.ones(n), (flows // customers, flows)), (depots, n)),
                        sp.csr_matrix((np.ones(n), (flows % customers, flows)), (customers, n))])
    x, total = m.addMVar(n), m.addMVar(depots + customers, lb=low, ub=high)
    m.addConstr(totals @ x - total == 0)
    square = sp.diags(rng.uniform(0.01, 0.1, n) if quadratic else np.zeros(n))
    m.setObjective(x @ square @ x + rng.uniform(1, 10, n) @ x)


def coupled_rows(m, quadratic, n=12000):
    """Rows x_i + x_{i+n/2} + four entries in [0.1, 1] <= U(1, 2) over 0 <= x
    <= 5, and sum x at least 0.1 % more than they allow (an LP tells how
    much); Q = B'B + 0.1 I with three normal entries a column of B, whose
    factor fills in: PIQP's first factorisation is foreseen past five
    seconds, and the projected steps took the QP to past twice the LP."""
    rng = np.random.default_rng(0)
    a = sp.random(n // 2, n, density=4.0 / n, random_state=rng, format="csr")
    a.data = rng.uniform(0.1, 1, a.nnz)
    a = (a + sp.eye(n // 2, n) + sp.eye(n // 2, n, k=n // 2)).tocsr()
    b = rng.uniform(1, 2, n // 2)
    most = m.copy()
    y = most.addMVar(n, ub=5.0)
    most.addMConstr(a, y, "<", b)
    most.setObjective(y.sum(), PMR.MAXIMIZE)
    most.optimize()
    x = m.addMVar(n, ub=5.0)
    m.addMConstr(a, x, "<", b)
    m.addConstr(x.sum() >= 1.001 * most.ObjVal)
    bq = sp.random(n, n, density=3.0 / n, random_state=rng, data_rvs=rng.standard_normal)
    q = 0.5 * (bq.T @ bq + 0.1 * sp.eye(n)) if quadratic else sp.csr_matrix((n, n))
    m.setMObjective(q.tocsr(), rng.standard_normal(n), 0.0)


def timed(m):
    began = time.perf_counter()
    m.optimize()
    return time.perf_counter() - began


@pytest.mark.parametrize("build", [turnover_portfolio, transport_with_ranges, coupled_rows],
                         ids=["turnover-portfolio", "transport-ranges", "coupled-rows"])
def test_a_qp_without_a_point_is_infeasible_at_its_lps_pace(make, build):
    lp = make()
    build(lp, quadratic=False)
    lp_took = timed(lp)
    assert lp.Status == PMR.INFEASIBLE
    m = make()
    build(m, quadratic=True)
    m.Params.TimeLimit = 10 * lp_took + 10
    took = timed(m)
    assert m.Status == PMR.INFEASIBLE
    assert took < LP_TIMES * lp_took + LP_PLUS, (took, lp_took)


def separable_ranges_free_pair(m, n=20000):
    """min sum q_j x_j^2 + c'x over -2 <= x <= 2 and n/2 range rows of four
    normal entries on average around a point (held as columns of their own
    between the sides), and a pair of columns without a square, bounds or
    rows whose costs are negative: along them the objective falls without
    end, from any point of the rows."""
    rng = np.random.default_rng(1)
    rows, pair = n // 2, [7, 8]
    q, c = rng.uniform(0.5, 5, n), 3 * rng.standard_normal(n)
    q[pair], c[pair] = 0.0, -1.0
    a = sp.random(rows, n, density=4.0 / n, random_state=rng, data_rvs=rng.standard_normal, format="csc")
    a = (a @ sp.diags(np.isin(np.arange(n), pair, invert=True).astype(float))).tocsr()
    reach = a @ rng.uniform(-1, 1, n)
    lb, ub = np.full(n, -2.0), np.full(n, 2.0)
    lb[pair], ub[pair] = -np.inf, np.inf
    x = m.addMVar(n, lb=lb, ub=ub)
    total = m.addMVar(rows, lb=reach - rng.uniform(0.1, 1, rows), ub=reach + rng.uniform(0.1, 1, rows))
    m.addConstr(a @ x - total == 0)
    m.setObjective(x @ sp.diags(q) @ x + c @ x)


# Its point took the solve's own phase one, with crossover (as it still does
# with Threads 1, about 5 s here); the check beside answers with the phase
# one's interior point alone, in about half of that. Cut at a few reference
# solves, the solve ends at its TimeLimit while it waits.
def test_an_unbounded_qp_takes_its_point_from_the_rows_beside(make):
    pace = Pace()
    took = {}
    for threads in (1, 0):
        m = make()
        separable_ranges_free_pair(m)
        m.Params.Threads, m.Params.TimeLimit = threads, 60
        took[threads] = timed(m)
        assert m.Status == PMR.UNBOUNDED
    assert took[0] < 0.7 * took[1], took
    m = make()
    separable_ranges_free_pair(m)
    m.Params.TimeLimit = 3 * pace.before
    assert timed(m) < m.Params.TimeLimit + 1
    assert m.Status == PMR.TIME_LIMIT
