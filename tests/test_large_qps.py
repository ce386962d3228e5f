"""Large continuous QPs are solved by ProxQP, its sparse or dense back end
as Q's shape calls for, fast and to their optimum: the answer keeps X,
ObjVal, Pi, RC and Slack, whose optimality conditions are checked here apart
from the library. (HiGHS's QP solver took 1.7 s on the sparse QP of 1000
columns and minutes on those of 3000.)"""
import numpy as np
import pytest

from rivovivir import PMR
from large_qp_helpers import kkt, objective, portfolio, solved, sparse_family


@pytest.mark.parametrize("d, backend, seconds", [
    pytest.param(sparse_family(1000, 1), "sparse", 0.5, id="sparse-1000"),
    pytest.param(sparse_family(1000, 2), "sparse", 0.5, id="sparse-1000-b"),
    pytest.param(sparse_family(3000, 3), "sparse", 10, id="sparse-3000"),
    pytest.param(portfolio(300, 4), "dense", 2, id="portfolio-300"),
])
def test_a_large_qp_is_solved_by_proxqp_at_its_optimum(d, backend, seconds):
    m, lines = solved(d)
    assert (m.Status, m.SolCount) == (PMR.OPTIMAL, 1)
    assert f"Solving the QP with ProxQP's {backend} back end" in lines
    assert any(line.startswith("ProxQP solved the QP in ") for line in lines)
    # Machines shared with other work run slower than the targets' machine.
    assert m.Runtime < 3 * seconds
    residual, wrong, violation, gap = kkt(m, d)
    assert residual <= 1e-7 and wrong <= 1e-9 and violation <= 1e-6 and gap <= 1e-6
    x = np.array(m.getAttr("X", m.getVars()))
    assert m.ObjVal == pytest.approx(objective(d, x), rel=1e-12)
    assert m.ObjBound == m.ObjVal and m.IterCount > 0
    # ProxQP's answer has no basis, as HiGHS's QP solver's has none.
    with pytest.raises(AttributeError):
        m.getVars()[0].VBasis
    m.dispose()
