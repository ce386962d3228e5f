"""Which solver a continuous QP goes to first, and what follows where it
stalls: a dense Q goes to PIQP (ProxQP's dense back end crawled on a rank-one
Q and on an SVM's dual, 10 to 60 times PIQP's time or to TimeLimit without a
point); ProxQP, where it goes first, hands over once its pace foresees no
end; PIQP keeps a least-squares fit whose factor's dense end it factorises
in panels, and hands a QP whose random rows fill its factor in over to
ProxQP (to the dual over the rows where Q is diagonal); and a QP's level of
several objectives keeps the answer a solver apart from HiGHS gave. Times
are held against a reference solve in the same test (a loaded machine slows
both)."""
import json
import os
import re
import subprocess
import sys
import time

import numpy as np
import scipy.sparse as sp
import pytest

from rivovivir import PMR
from solve_helpers import make, solved_with_log  # noqa: F401
from large_qp_helpers import (box_qp, build, kkt, lasso, objective, residual_fit, separable, separable_aside, solved,
                              svm_dual)
from pace_helpers import Pace
from qp_conditions import assert_optimal, qp
from qp_conditions import build as build_ranges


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


# The solve of sparse_family(6000, 7) in a child pinned to the processor `cpu`.
SHARED_PROCESSOR = """
import json, os, sys
os.sched_setaffinity(0, {{{cpu}}})
sys.path.insert(0, {tests!r})
from large_qp_helpers import kkt, sparse_family, solved
d = sparse_family(6000, 7)
m, lines = solved(d)
print(json.dumps(dict(status=m.Status, lines=lines, kkt=kkt(m, d))))
"""


def pinned_run(cpu, busy_processes):
    """The run of SHARED_PROCESSOR on `cpu`, shared with that many busy
    processes, each spinning until the run ends (or by itself once this
    process is gone or the child's timeout passed)."""
    spin = (f"import os, time\nos.sched_setaffinity(0, {{{cpu}}})\nparent, end = os.getppid(), time.monotonic() + 900\n"
            "while os.getppid() == parent and time.monotonic() < end:\n    pass\n")
    busy = [subprocess.Popen([sys.executable, "-c", spin]) for _ in range(busy_processes)]
    try:
        script = SHARED_PROCESSOR.format(cpu=cpu, tests=os.path.dirname(os.path.abspath(__file__)))
        child = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=900)
    finally:
        for process in busy:
            process.kill()
            process.wait()
    assert child.returncode == 0, child.stderr[-3000:]
    return json.loads(child.stdout.splitlines()[-1])


def test_proxqp_judges_its_pace_by_its_own_work_on_a_shared_processor():
    # ProxQP goes first and solves this QP in 11 inner iterations of a third
    # of a second of work each. On a processor shared with seven busy
    # processes each takes over 2 s by the clock, and ProxQP, whose sparse
    # back end tells no residuals before its end, was judged to crawl by the
    # clock's seconds (at 10,000 columns and three busy processes it handed
    # over after 3 iterations and 12 s, and PIQP took 85 s where ProxQP
    # takes 41 in all). Its pace now counts its own work, so the shared run
    # takes the way the run alone takes. Each iteration's work is far below
    # the 2 s that mark a crawl, so that a slower or busier machine (two
    # processes on one core) still takes ProxQP's way.
    cpu = max(os.sched_getaffinity(0))
    alone, shared = pinned_run(cpu, 0), pinned_run(cpu, 7)

    def way(run):
        return [re.sub(r"\d+(\.\d+)?", "#", line) for line in run["lines"]]

    assert "Solving the QP with ProxQP's sparse back end" in alone["lines"]
    assert way(shared) == way(alone), (alone["lines"], shared["lines"])
    for run in alone, shared:
        assert run["status"] == PMR.OPTIMAL, run["lines"]
        residual, wrong, violation, gap = run["kkt"]
        assert residual <= 1e-7 and wrong <= 1e-9 and violation <= 1e-6 and gap <= 1e-6


def nearly_diagonal(n, seed):
    """min 1/2 x'Qx + c'x over x >= 0 and 0.28 n rows A x >= b of four entries
    each, Q diagonal but for n/25 entries off it (definite)."""
    rng = np.random.default_rng(seed)
    pairs = rng.choice(n, (n // 25, 2))
    off = sp.coo_matrix((rng.uniform(-0.5, 0.5, len(pairs)), (pairs[:, 0], pairs[:, 1])), (n, n))
    m = 28 * n // 100
    a = sp.csr_matrix((rng.uniform(0, 1, 4 * m), (np.repeat(np.arange(m), 4), rng.integers(0, n, 4 * m))), (m, n))
    return dict(q=(sp.diags(rng.uniform(1, 2, n)) + off + off.T).tocsr(), c=rng.standard_normal(n), a=a, sense=">",
                b=rng.uniform(1, 2, m), lb=np.zeros(n), ub=np.full(n, np.inf))


def test_a_qp_whose_piqp_run_is_foreseen_at_once_goes_to_piqp_first():
    # ProxQP's shape (Q sparse, definite, coupling columns; no equality row),
    # but PIQP's run is foreseen at a few milliseconds: ProxQP took 0.3 s
    # here where PIQP takes 0.02 s (MOSARQP1 of the standard test set: 0.45
    # to 1 s against 0.01 s).
    d = nearly_diagonal(1000, 1)
    m, lines = solved(d)
    assert (m.Status, m.SolCount) == (PMR.OPTIMAL, 1), lines
    assert [line for line in lines if line.startswith("Solving the QP with")] == [
        "Solving the QP with PIQP's sparse back end"], lines
    residual, wrong, violation, gap = kkt(m, d)
    assert residual <= 1e-7 and wrong <= 1e-9 and violation <= 1e-6 and gap <= 1e-6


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


def test_a_least_squares_fit_whose_factor_fills_in_is_solved_in_its_limit():
    # The factor of PIQP's KKT system fills in to a dense block of the 3,500
    # columns of x: factorised column by column, PIQP took 15 s and reached
    # TimeLimit where ProxQP, which factorises once, took 1.5 s (about ten
    # reference solves); in panels, and once, PIQP takes 0.4 s.
    d = residual_fit(14000, 3500, 1)
    pace = Pace()
    m, lines = solved(d, TimeLimit=30 * pace.before)
    assert (m.Status, m.SolCount) == (PMR.OPTIMAL, 1), lines
    assert m.Runtime < 30 * pace.seconds(), (m.Runtime, pace.seconds())
    residual, _, violation, gap = kkt(m, d)
    assert residual <= 1e-7 and violation <= 1e-6 and gap <= 1e-6


def test_piqp_solves_a_least_squares_fit_whose_dense_factor_end_it_keeps():
    # x free: PIQP's first factorisation is foreseen at 1.3 s (a dense end of
    # 4,100 columns, in panels) and made once, only PIQP's regularisation
    # moving after it. The fit went to ProxQP before that factorisation
    # (4.8 s, some 30 reference solves); PIQP takes 1.1 s (6 to 10).
    d = residual_fit(24000, 6000, 1)
    pace = Pace()
    m, lines = solved(d, TimeLimit=60 * pace.before)
    assert (m.Status, m.SolCount) == (PMR.OPTIMAL, 1), lines
    assert not any(line.endswith("ProxQP takes over") for line in lines), lines
    assert any(line.startswith("PIQP solved the QP in ") for line in lines), lines
    assert m.Runtime < 20 * pace.seconds(), (m.Runtime, pace.seconds())
    residual, _, violation, gap = kkt(m, d)
    assert residual <= 1e-7 and violation <= 1e-6 and gap <= 1e-6


@pytest.mark.parametrize("coupled", [False, True], ids=["diagonal-Q", "Q-coupling-pairs"])
def test_piqp_hands_a_separable_qp_over_where_its_rows_fill_its_factor_in(coupled):
    # 15,000 random rows of four entries and a budget row: PIQP's first
    # factorisation is foreseen at 7 s (the random rows fill its factor in),
    # tens of them to an answer, and it hands over before it. Where Q is
    # diagonal the dual over the rows takes over and answers in about a
    # second; ProxQP, which took 85 s here (its factor of every row too
    # large, it solved by unpreconditioned iterations of seconds each),
    # reached TimeLimit without a point. Where Q couples pairs of columns,
    # ProxQP takes over and runs to TimeLimit, heeding it. PIQP's setup,
    # which foresees its factorisation, takes about 17 times the reference
    # solve: the limit leaves ProxQP time beyond it.
    pace = Pace()
    limit = 50 * pace.before
    d = separable(30000, 0)
    if coupled:
        n = len(d["c"])
        pairs = sp.coo_matrix((np.full(n // 2, 0.1), (np.arange(0, n, 2), np.arange(1, n, 2))), (n, n))
        d["q"] = (d["q"] + pairs + pairs.T).tocsr()
    m, lines = solved(d, TimeLimit=limit)
    if coupled:
        assert m.Status == PMR.TIME_LIMIT, lines
        assert "Solving the QP with ProxQP's sparse back end" in lines, lines
        assert limit <= m.Runtime < limit + 1 + pace.seconds(), (m.Runtime, limit)
    else:
        assert (m.Status, m.SolCount) == (PMR.OPTIMAL, 1), lines
        residual, wrong, violation, gap = kkt(m, d)
        assert residual <= 1e-7 and wrong <= 1e-9 and violation <= 1e-6 and gap <= 1e-6
    taker = "ProxQP" if coupled else "the dual over the rows"
    assert any(line.startswith("PIQP's first factorisation is foreseen to take") and line.endswith(taker + " takes over")
               for line in lines), lines


def handed_to_the_dual(m, pace):
    """The log of m solved within 30 times the machine's pace (PIQP's run
    takes a minute or more), the dual over the rows having taken over from
    it and solved it. TimeLimit, twice that by the pace before the solve,
    only guards against PIQP's run: a reference solve beside other work
    varies by a factor of several, so that bound is checked by the pace
    after the solve too."""
    m.Params.TimeLimit = 60 * pace.before
    lines = solved_with_log(m)
    assert (m.Status, m.SolCount) == (PMR.OPTIMAL, 1), lines
    assert m.Runtime < 30 * pace.seconds(), (m.Runtime, pace.seconds())
    assert any(line.startswith("PIQP's first factorisation is foreseen to take") and
               line.endswith("the dual over the rows takes over") for line in lines), lines
    assert any(line.startswith("The dual over the rows solved the QP") for line in lines), lines
    return lines


# A separable QP of 30,000 columns and 15,000 random rows, whose first
# factorisation PIQP foresees past a second: the dual over the rows answers
# it in about a second, where PIQP's factorisations take seconds each. It
# did not take a column without a square (PIQP ran then, to TimeLimit
# without a point): one among the columns is kept aside by a proximal term;
# a range row's slack (addRange makes one) is folded into its row, whose
# multiplier's side follows its sign.


def test_the_dual_over_the_rows_keeps_a_column_without_a_square_aside(make):
    pace = Pace()
    d = separable_aside(30000, 1)
    m = build(make(), d)
    handed_to_the_dual(m, pace)
    residual, wrong, violation, gap = kkt(m, d)
    assert residual <= 1e-7 and wrong <= 1e-9 and violation <= 1e-6 and gap <= 1e-6


def test_the_dual_over_the_rows_takes_range_rows(make):
    pace = Pace()
    d = separable_aside(30000, 1, ranges=True)
    n = d["a"].shape[1] - d["a"].shape[0]
    model = qp(d["q"][:n, :n] / 2, d["c"][:n], lb=d["lb"][:n], ub=d["ub"][:n],
               ranges=(d["a"][:, :n], d["lb"][n:], d["ub"][n:]))
    m = make()
    build_ranges(m, model)
    handed_to_the_dual(m, pace)
    assert_optimal(m, model)


def test_a_quadratic_level_answered_apart_from_highs_stands(make):
    # Level 1 maximises the sum of a tenth of x over sparse rows, level 2
    # moves x nearest a target among its optima: a QP of 300 columns that
    # PIQP solves (level 1's optimal face is large, so HiGHS's QP solver does
    # not go first from its answer). Its answer, held apart from HiGHS, was
    # taken for none and the earlier level's solution stood (SUBOPTIMAL).
    rng = np.random.default_rng(3)
    n = 300
    a = sp.random(n // 2, n, density=0.05, random_state=3, format="csr")
    target = rng.uniform(0, 1, n)

    def hierarchy(m, levels):
        x = m.addMVar(n, ub=1.0)
        m.addMConstr(a, x, "<", 0.5 * np.asarray(a.sum(1)).ravel())
        m.setObjective((x - target) @ (x - target))
        if levels:
            m.setObjectiveN(-x[: n // 10].sum(), 1, priority=2)
        else:
            m.setObjective(-x[: n // 10].sum())
        return m, x

    first, _ = hierarchy(make(), False)
    first.optimize()
    m, x = hierarchy(make(), True)
    lines = solved_with_log(m)
    assert any(line.startswith("PIQP solved the QP in ") for line in lines)
    assert m.Status == PMR.OPTIMAL, lines
    assert -x.X[: n // 10].sum() == pytest.approx(first.ObjVal, abs=1e-5)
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


@pytest.mark.parametrize("case", ["one-lp-level", "two-lp-levels", "sum-over-dense-rows"])
def test_a_quadratic_level_takes_about_the_time_of_its_qp_alone(make, case):
    # LP levels, the last with a single optimal vertex, then min |x - t|^2
    # over sparse rows of 600 columns. The allowance rows leave the QP a
    # sliver around that vertex: PIQP took 55 to 70 iterations there (4 to 7
    # times the QP without them), HiGHS's QP solver from the earlier
    # level's answer takes a few. The level's time runs from the callback
    # between the levels to the end of the solve.
    # "sum-over-dense-rows": the LP level maximises the sum of 2,000 columns,
    # which leaves 805 of the rows (each over 5% of the columns) tight at its
    # vertex. HiGHS's QP solver factorises them as it sets out (their block
    # over the 805 columns off their bounds fills in completely: 0.5 to 0.6 s
    # here, more than PIQP takes on the QP alone, which never factorises
    # them); that setting out is timed by HiGHS's first iteration line. The
    # rest of the level must be within the QP alone: where HiGHS factorised
    # the start's basis before that as well, or a first slice ended within
    # the factorisation and the next made it again, the rest held a whole
    # factorisation. That LP level goes to the barrier, which takes seconds
    # where the simplex method takes 35.
    dense = case == "sum-over-dense-rows"
    n, rng = 2000 if dense else 600, np.random.default_rng(0)
    a = sp.random(n // 2, n, density=0.05, random_state=0, format="csr")
    b = 0.5 * np.asarray(a.sum(1)).ravel()
    target = rng.uniform(0, 1, n)
    costs = [-np.ones(n) if dense else rng.uniform(-1, 0, n)]
    if case == "two-lp-levels":  # a first level with many optima
        costs.insert(0, -(np.arange(n) < n // 4).astype(float))

    def timed_model(objectives, allowed=(), log=None):
        m = make()
        x = m.addMVar(n, ub=1.0)
        m.addMConstr(a, x, "<", b)
        for c, value in allowed:  # the allowance rows written out
            m.addConstr(c @ x <= value + 1e-6)
        objectives(m, x)
        between = []
        if log is not None:
            m.Params.OutputFlag, m.Params.LogToConsole = 1, 0

        def watch(model, where):
            if where == PMR.Callback.MULTIOBJ:
                between.append(time.perf_counter())
                if log is not None:
                    log.clear()  # the lines of the last level alone
            elif where == PMR.Callback.MESSAGE and log is not None:
                log.append(model.cbGet(PMR.Callback.MSG_STRING).rstrip("\n"))

        began = time.perf_counter()
        m.optimize(watch)
        ended = time.perf_counter()
        assert m.Status == PMR.OPTIMAL
        return m, x, ended - max([began] + between)

    def closest(m, x):
        m.setObjective((x - target) @ (x - target))

    def by_barrier(m):  # a model or a level's environment
        if dense:
            m.setParam("Method", 2)

    allowed = []
    for c in costs:
        lp, _, _ = timed_model(lambda m, x: (by_barrier(m), m.setObjective(c @ x)), allowed)
        allowed.append((c, lp.ObjVal))
    _, _, alone_took = timed_model(closest)
    by_hand, _, _ = timed_model(closest, allowed)

    def levels(m, x):
        closest(m, x)
        for k, c in enumerate(costs):
            m.setObjectiveN(c @ x, k + 1, priority=len(costs) - k)
        if dense:
            by_barrier(m.getMultiobjEnv(0))

    level_log = []
    m, x, took = timed_model(levels, log=level_log)
    # The QP alone is timed before and after the levels: the slower of the
    # two stands for the machine's pace while the levels ran.
    alone_took = max(alone_took, timed_model(closest)[2])
    # HiGHS's QP solver from the earlier level's answer, its first iteration
    # line ("0  <objective>  <nullspace dimension>  <seconds>s") at the end of
    # its setting out (a slice that ended before it leaves one line more: the
    # last one's run set out for good, and the earlier ones count as the rest).
    first = [line for line in level_log if re.match(r"\s+0\s+\S+\s+\d+\s+[0-9.]+s$", line)]
    assert first and "QP ASM    iterations" in "\n".join(level_log), level_log
    setting_out = float(first[-1].split()[-1][:-1])
    assert m.ObjVal == pytest.approx(by_hand.ObjVal, rel=1e-7)
    assert np.abs(x.X - np.array(by_hand.getAttr("X", by_hand.getVars()))).max() < 1e-4
    for c, value in allowed:
        assert c @ x.X <= value + 1e-6 + 1e-9
    assert took - setting_out < alone_took, (took, setting_out, alone_took)
    assert setting_out < 4 * alone_took, (setting_out, alone_took)
