"""Large continuous QPs are solved by ProxQP or PIQP, the sparse or dense
back end as Q's shape calls for, fast and to their optimum: the answer keeps X,
ObjVal, Pi, RC and Slack, whose optimality conditions are checked here apart
from the library. (HiGHS's QP solver took 1.7 s on the sparse QP of 1000
columns and minutes on those of 3000.)"""
import numpy as np
import pytest

from rivovivir import PMR
from large_qp_helpers import (far_sides, kkt, mostly_linear, objective, portfolio, random_equalities,
                              singular_box, solved, sparse_family)
from pace_helpers import Pace


# `paces`: the solve's bound in reference solves (pace_helpers), room left
# for a machine whose other work slows these solves more than the
# reference (sparse-3000 took 5 reference solves on an idle machine, 17 on
# a loaded one; HiGHS's QP solver would take hundreds). equalities-4000:
# PIQP's factor ends in a dense block of about 1,500 columns; the solve
# took 53 reference solves with it factorised column by column, 7 in panels.
# singular-box-10000: Q = B'B falls into one large part (its factor's dense
# block of about 1,100 columns) and many small ones that PIQP's order puts
# after that block; the solve took 16 to 35 reference solves with the block
# factorised column by column, 6 to 8 with the small parts put first and
# the block in panels (on a loaded machine).
@pytest.mark.parametrize("d, solver, backend, paces", [
    pytest.param(sparse_family(1000, 1), "ProxQP", "sparse", 3, id="sparse-1000"),
    pytest.param(sparse_family(1000, 2), "ProxQP", "sparse", 3, id="sparse-1000-b"),
    pytest.param(sparse_family(3000, 3), "ProxQP", "sparse", 50, id="sparse-3000"),
    pytest.param(portfolio(300, 4), "PIQP", "dense", 2, id="portfolio-300"),
    pytest.param(random_equalities(4000, 5), "PIQP", "sparse", 20, id="equalities-4000"),
    pytest.param(singular_box(10000, 7), "PIQP", "sparse", 12, id="singular-box-10000"),
])
def test_a_large_qp_is_solved_by_its_first_solver_at_its_optimum(d, solver, backend, paces):
    pace = Pace()
    m, lines = solved(d)
    assert (m.Status, m.SolCount) == (PMR.OPTIMAL, 1)
    assert f"Solving the QP with {solver}'s {backend} back end" in lines
    assert any(line.startswith(f"{solver} solved the QP in ") for line in lines)
    assert m.Runtime < paces * pace.seconds(), (m.Runtime, pace.seconds())
    residual, wrong, violation, gap = kkt(m, d)
    assert residual <= 1e-7 and wrong <= 1e-9 and violation <= 1e-6 and gap <= 1e-6
    x = np.array(m.getAttr("X", m.getVars()))
    assert m.ObjVal == pytest.approx(objective(d, x), rel=1e-12)
    assert m.ObjBound == m.ObjVal and m.IterCount > 0
    # ProxQP's and PIQP's answers have no basis, as HiGHS's QP solver's has none.
    with pytest.raises(AttributeError):
        m.getVars()[0].VBasis
    m.dispose()


# PIQP and ProxQP get the QP in the units HiGHS gets it in (Q's entries near 1), and
# their answer comes back in the QP's own: stated per dollar squared or per
# thousand dollars squared, each QP is the same QP, its duals times the factor.
@pytest.mark.parametrize("s", [1e-10, 1e6])
@pytest.mark.parametrize("d, backend", [
    pytest.param(sparse_family(1000, 1), "sparse", id="sparse-1000"),
    pytest.param(portfolio(300, 4), "dense", id="portfolio-300"),
])
def test_a_large_qp_in_other_units_is_solved_alike(d, backend, s):
    reference, _ = solved(d)
    scaled = dict(d, q=s * d["q"], c=s * d["c"])
    m, lines = solved(scaled)
    assert (m.Status, m.SolCount) == (PMR.OPTIMAL, 1)
    # Q's entries of 1e-10 lie within PSDTol: the check does not find Q
    # definite there, and PIQP runs first.
    assert any(f"Solving the QP with {solver}'s {backend} back end" in lines for solver in ("ProxQP", "PIQP"))
    assert any(line.startswith(("ProxQP solved the QP in ", "PIQP solved the QP in ")) for line in lines)
    residual, wrong, violation, gap = kkt(m, scaled, unit=s)
    assert residual <= 1e-7 and wrong <= 1e-9 and violation <= 1e-8 and gap <= 1e-6
    assert m.ObjVal == pytest.approx(s * reference.ObjVal, rel=1e-9)
    x = np.array(m.getAttr("X", m.getVars()))
    assert x == pytest.approx(np.array(reference.getAttr("X", reference.getVars())), abs=1e-6)
    reference.dispose()
    m.dispose()


# A QP whose Q involves few of its columns is mostly an LP: ProxQP's steps
# change its active rows a few at a time (about 20 s on the QP of 3000
# columns here), and HiGHS's QP solver alone takes its Q for non-convex.
# PIQP solves it where its iterations are quick; where its factorisations
# are foreseen slow (random rows over 3000 columns), runs of HiGHS's QP
# solver with a proximal term solve it first, the first from the linear
# part's optimum (where that has one), each further one from the last.
# (The proximal runs went first on all of them, and took up to 2 s on
# mostly linear QPs that PIQP solves in hundredths, proving nothing on some.)
PROXIMAL = ["Solving the QP with PIQP's sparse back end",
            "PIQP's iterations are foreseen slow: the next solver goes first",
            "Solving the QP with a proximal term"]
PIQP = ["Solving the QP with PIQP's sparse back end"]


# (On a machine loaded 30 deep the proximal runs' second of work may end
# before their answer, and PIQP after them answers.)
@pytest.mark.parametrize("d, paces, first, answers", [
    pytest.param(mostly_linear(3000, 5, 0.05), 25, PROXIMAL,
                 ("The optimality conditions hold at the answer of run ", "PIQP solved the QP in "),
                 id="3000-columns-150-in-Q"),
    pytest.param(mostly_linear(1000, 6, 0.1), 3, PIQP, ("PIQP solved the QP in ",), id="1000-columns-100-in-Q"),
    pytest.param(mostly_linear(1000, 7, 0.02, free_quadratic=True), 3, PIQP, ("PIQP solved the QP in ",),
                 id="linear-part-unbounded"),
])
def test_a_mostly_linear_qp_is_solved_by_piqp_or_proximal_runs(d, paces, first, answers):
    pace = Pace()
    m, lines = solved(d)
    assert (m.Status, m.SolCount) == (PMR.OPTIMAL, 1)
    solving = [line for line in lines if line.startswith(("Solving the QP", "PIQP's iterations"))]
    assert solving[:len(first)] == first, lines
    assert any(line.startswith(answers) for line in lines), lines
    assert m.Runtime < paces * pace.seconds(), (m.Runtime, pace.seconds())
    residual, wrong, violation, gap = kkt(m, d)
    assert residual <= 1e-7 and wrong <= 1e-9 and violation <= 1e-6 and gap <= 1e-6
    x = np.array(m.getAttr("X", m.getVars()))
    assert m.ObjVal == pytest.approx(objective(d, x), rel=1e-12)
    m.dispose()


# Rows of sides near 1e4 and 4e6 per column, columns at 0.1 and above: PIQP,
# which equilibrates the QP it is handed, stalls on the QP in the units the
# library hands it and solves it in its own. Its residuals' pace there tells
# it early: its 250 iterations ended short of its tolerance before, on
# QBEACONF and BOYD2 of the standard test set too (8.7 s of BOYD2's 12).
@pytest.mark.parametrize("n, seed", [(1000, 0), (2000, 1)])
def test_a_qp_that_piqp_fails_on_scaled_is_solved_in_its_own_units(n, seed):
    d = far_sides(n, seed)
    m, lines = solved(d)
    assert (m.Status, m.SolCount) == (PMR.OPTIMAL, 1)
    stalled = [line for line in lines if line.startswith("PIQP stalled after ")]
    assert len(stalled) == 1 and int(stalled[0].split()[3]) <= 100, lines
    assert "Solving the QP with PIQP's sparse back end on the QP in its own units" in lines
    assert any(line.startswith("PIQP solved the QP in ") for line in lines)
    assert m.ObjVal == pytest.approx(-11.0, abs=1e-8)
    residual, wrong, violation, gap = kkt(m, d)
    # Rows of sides up to 2e9 are kept to their rounding.
    assert residual <= 1e-7 and wrong <= 1e-9 and violation <= 1e-14 * np.abs(d["b"]).max() and gap <= 1e-6
    m.dispose()
