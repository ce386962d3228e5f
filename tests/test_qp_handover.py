"""Which solver a continuous QP goes to first, and what follows where it
stalls: a dense Q goes to PIQP (ProxQP's dense back end crawled on a rank-one
Q and on an SVM's dual, 10 to 60 times PIQP's time or to TimeLimit without a
point); ProxQP, where it goes first, hands over once its pace foresees no
end; PIQP hands a least-squares fit, and a QP whose random rows fill its
factor in, over to ProxQP; and a QP's level of several objectives keeps
the answer a solver apart from HiGHS gave. Times are held against a reference solve in the same test
(a loaded machine slows both)."""
import time

import numpy as np
import scipy.sparse as sp
import pytest

from rivovivir import PMR
from solve_helpers import make, solved_with_log  # noqa: F401
from large_qp_helpers import box_qp, kkt, lasso, objective, residual_fit, separable, solved, svm_dual
from pace_helpers import Pace


def timed(d):
    began = time.perf_counter()
    m, lines = solved(d)
    return m, lines, time.perf_counter() - began


def well_conditioned(d):
    """d with I added to Q: the same shape, solved at once by either solver."""
    return dict(d, q=d["q"] + np.eye(len(d["c"])))


def test_a_dense_qp_is_solved_as_fast_as_a_well_conditioned_one():
    d = svm_dual(600, 1)
    reference, _, reference_took = timed(well_conditioned(d))
    assert reference.Status == PMR.OPTIMAL
    m, lines, took = timed(d)
    assert (m.Status, m.SolCount) == (PMR.OPTIMAL, 1), lines
    residual, wrong, violation, gap = kkt(m, d)
    assert residual <= 1e-7 and wrong <= 1e-9 and violation <= 1e-6 and gap <= 1e-6
    assert m.ObjVal == pytest.approx(objective(d, np.array(m.getAttr("X", m.getVars()))), rel=1e-9)
    # ProxQP first took 10 times the reference here (and 60 times PIQP on a
    # rank-one Q of 1,371 columns).
    assert took < 5 * reference_took + 0.5, (took, reference_took)


def test_proxqp_hands_a_box_qp_over_where_its_steps_crawl():
    # ProxQP goes first (Q sparse, definite and coupling its columns, no
    # equality row, its factor sparse: about 20 entries a column); each of
    # its inner iterations here updates its factor for hundreds of bounds
    # entering its active set, a second or more apiece: it took 9 to 20 s
    # where PIQP takes 0.2. It hands over once it has run three times PIQP's
    # run as foreseen (half a second here), its iteration under way cut.
    pace = Pace()
    d = box_qp(2500, 1, per_column=2)
    m, lines, took = timed(d)
    assert (m.Status, m.SolCount) == (PMR.OPTIMAL, 1), lines
    assert "Solving the QP with ProxQP's sparse back end" in lines
    assert any(line.startswith("ProxQP stalled after ") for line in lines)
    residual, wrong, violation, gap = kkt(m, d)
    assert residual <= 1e-7 and wrong <= 1e-9 and violation <= 1e-6 and gap <= 1e-6
    reference = pace.seconds()
    assert took < 10 * reference, (took, reference)


@pytest.mark.parametrize("d, most", [(box_qp(2500, 1), 30), (lasso(1000, 1), 15)], ids=["box-qp", "lasso"])
def test_a_qp_whose_factor_fills_in_goes_to_piqp_first(d, most):
    # Q's factor fills in (300 to 400 entries a column): ProxQP there took 8
    # to 19 s for a few iterations before it handed over (60 to 100 times the
    # reference), and PIQP's own factorisation a third of a second each; PIQP
    # goes first and factorises the filled block dense: about 15 and 5 times
    # the reference.
    pace = Pace()
    m, lines, took = timed(d)
    assert (m.Status, m.SolCount) == (PMR.OPTIMAL, 1), lines
    assert any(line.startswith("PIQP solved the QP") for line in lines), lines
    assert not any("ProxQP" in line for line in lines), lines
    residual, wrong, violation, gap = kkt(m, d)
    assert residual <= 1e-7 and wrong <= 1e-9 and violation <= 1e-6 and gap <= 1e-6
    reference = pace.seconds()
    assert took < most * reference, (took, reference)


def test_piqp_hands_a_least_squares_fit_over_where_its_factor_fills_in():
    # The factor of PIQP's KKT system fills in to a dense block of the 3,500
    # columns of x: PIQP took 15 s (a factorisation at each of its
    # iterations) and reached TimeLimit where ProxQP, which factorises once,
    # takes 1.5 s (about ten reference solves).
    d = residual_fit(14000, 3500, 1)
    pace = Pace()
    m, lines = solved(d, TimeLimit=30 * pace.before)
    assert (m.Status, m.SolCount) == (PMR.OPTIMAL, 1), lines
    assert m.Runtime < 30 * pace.seconds(), (m.Runtime, pace.seconds())
    residual, _, violation, gap = kkt(m, d)
    assert residual <= 1e-7 and violation <= 1e-6 and gap <= 1e-6


def test_piqp_hands_a_separable_qp_over_where_its_rows_fill_its_factor_in():
    # Q diagonal, 20,000 random rows of four entries and a budget row: PIQP's
    # first factorisation is foreseen at 80 s (the random rows fill its
    # factor in), tens of them to an answer; ProxQP, whose factor holds Q
    # and the budget row until rows enter its active set, takes over before
    # it. Before, the solve ended TIME_LIMIT within two seconds, that
    # factorisation foreseen past TimeLimit, and without a limit PIQP ran
    # for many minutes (no answer in 30 at 60,000 columns, where ProxQP
    # answers in minutes). ProxQP runs here to TimeLimit, heeding it.
    pace = Pace()
    limit = 20 * pace.before
    m, lines = solved(separable(40000, 0), TimeLimit=limit)
    assert m.Status == PMR.TIME_LIMIT, lines
    assert any(line.startswith("PIQP's first factorisation is foreseen to take") and line.endswith("ProxQP takes over")
               for line in lines), lines
    assert "Solving the QP with ProxQP's sparse back end" in lines, lines
    assert limit <= m.Runtime < limit + 1 + pace.seconds(), (m.Runtime, limit)


def test_a_quadratic_level_answered_apart_from_highs_stands(make):
    # Level 1 maximises the sum of x over sparse rows, level 2 moves x
    # nearest a target among its optima: a QP of 300 columns that PIQP
    # solves. Its answer, held apart from HiGHS, was taken for none and the
    # earlier level's solution stood (SUBOPTIMAL).
    rng = np.random.default_rng(3)
    n = 300
    a = sp.random(n // 2, n, density=0.05, random_state=3, format="csr")
    target = rng.uniform(0, 1, n)

    def hierarchy(m, levels):
        x = m.addMVar(n, ub=1.0)
        m.addMConstr(a, x, "<", 0.5 * np.asarray(a.sum(1)).ravel())
        m.setObjective((x - target) @ (x - target))
        if levels:
            m.setObjectiveN(-x.sum(), 1, priority=2)
        else:
            m.setObjective(-x.sum())
        return m, x

    first, _ = hierarchy(make(), False)
    first.optimize()
    m, x = hierarchy(make(), True)
    lines = solved_with_log(m)
    assert any(line.startswith("PIQP solved the QP in ") for line in lines)
    assert m.Status == PMR.OPTIMAL, lines
    assert -x.X.sum() == pytest.approx(first.ObjVal, abs=1e-5)
    # No worse than the earlier level's solution, which keeps the level too.
    earlier = np.array(first.getAttr("X", first.getVars()))
    assert m.ObjVal <= ((earlier - target) ** 2).sum() + 1e-6
    assert m.ObjVal == pytest.approx(((x.X - target) ** 2).sum(), rel=1e-9)


def test_an_infeasible_qp_is_proved_so_about_as_fast_as_its_lp(make):
    # Rows x_i + x_{i+n/2} + four more entries <= 1 to 2 over 0 <= x <= 5, and
    # a row asking 0.1 % more of sum x than they allow; Q over a twelfth of
    # the columns, so that the proximal runs go first, then PIQP. The phase
    # one before them gave up after its second (the simplex method takes 2 s
    # here) and PIQP ran to TimeLimit without a proof.
    n, rng = 6000, np.random.default_rng(0)
    a = sp.random(n // 2, n, density=4.0 / n, random_state=0, format="csr")
    a.data = rng.uniform(0.1, 1, a.nnz)
    a = (a + sp.eye(n // 2, n) + sp.eye(n // 2, n, k=n // 2)).tocsr()
    b = rng.uniform(1, 2, n // 2)

    def rows(m):
        x = m.addMVar(n, ub=5.0)
        m.addMConstr(a, x, "<", b)
        return x

    most = make()
    x = rows(most)
    most.setObjective(x.sum(), PMR.MAXIMIZE)
    most.optimize()
    lp = make()
    x = rows(lp)
    lp.addConstr(x.sum() >= 1.001 * most.ObjVal)
    began = time.perf_counter()
    lp.optimize()
    lp_took = time.perf_counter() - began
    assert lp.Status == PMR.INFEASIBLE
    m = make()
    x = rows(m)
    m.addConstr(x.sum() >= 1.001 * most.ObjVal)
    m.setMObjective(0.5 * sp.diags((np.arange(n) < n // 12).astype(float)), rng.standard_normal(n), 0.0)
    m.Params.TimeLimit = 10 * lp_took + 10
    began = time.perf_counter()
    m.optimize()
    took = time.perf_counter() - began
    assert m.Status == PMR.INFEASIBLE
    assert took < 3 * lp_took + 2, (took, lp_took)
