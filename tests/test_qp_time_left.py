"""A large QP whose PIQP run is foreseen to end past its time limit: Q =
B'B + 0.1 I and random rows couple the columns at random, so that each of
PIQP's factorisations takes seconds (minutes at 20,000 columns). PIQP
stopped before a factorisation it foresaw ending past the limit, or its
phase one ran to the limit, without a point either way; now the time left
goes to projected gradient steps, each through the dual over the rows,
whose every point keeps the rows: the solve ends at the optimum they
prove, or at the time limit with the best point they reached."""
import numpy as np
import pytest

from rivovivir import PMR
from large_qp_helpers import coupled_rows, kkt, solved
from pace_helpers import Pace
from qp_conditions import assert_optimal, qp
from qp_conditions import build as build_ranges
from solve_helpers import make, solved_with_log  # noqa: F401

N = 10000
HANDED = "seconds left go to projected gradient steps, each through the dual over the rows"


def handed_over(lines):
    return any(line.startswith("PIQP's") and line.endswith(HANDED) for line in lines)


# PIQP's run is foreseen at about 100 s here (the steps before the solvers
# take about a second). With 25 paces the steps are cut short; with 150
# they reach the optimum (in about 5 s on an idle machine).
@pytest.mark.parametrize("paces", [25, 150], ids=["cut-short", "to-the-optimum"])
def test_the_time_piqp_cannot_use_goes_to_the_projected_steps(paces):
    pace = Pace()
    limit = paces * pace.before
    d = coupled_rows(N, 7)
    m, lines = solved(d, TimeLimit=limit)
    assert handed_over(lines), (lines, m.Status, m.Runtime, limit)
    if m.Status == PMR.OPTIMAL:
        assert any(line.startswith("The projected steps solved the QP") for line in lines), lines
        residual, wrong, violation, gap = kkt(m, d)
        assert residual <= 1e-7 and wrong <= 1e-9 and violation <= 1e-6 and gap <= 1e-6
        return
    assert paces == 25, lines
    assert (m.Status, m.SolCount) == (PMR.TIME_LIMIT, 1), lines
    assert limit <= m.Runtime < limit + 1 + pace.seconds(), (m.Runtime, limit)
    x = np.array(m.getAttr("X", m.getVars()))
    assert (d["a"] @ x - d["b"]).max() <= 1e-6
    assert m.ObjVal == pytest.approx(0.5 * x @ (d["q"] @ x) + d["c"] @ x, rel=1e-9)


def kinds_of_rows(n, seed):
    """coupled_rows(n, seed) with its rows <=, >=, = and ranges around a
    point x0 in [-0.5, 0.5] (a quarter each), a third of the columns at
    least -0.5, a fifth at most 0.5 (qp_conditions' model)."""
    d = coupled_rows(n, seed)
    rng = np.random.default_rng(seed + 1)
    a = d["a"]
    reach, room = a @ rng.uniform(-0.5, 0.5, n), rng.uniform(0, 1, a.shape[0])
    kind = rng.integers(0, 4, a.shape[0])
    rows = kind < 3
    side = np.where(kind == 0, reach + room, np.where(kind == 1, reach - room, reach))
    return qp(d["q"] / 2, d["c"], a=a[rows], senses=np.array(["<", ">", "="])[kind[rows]], b=side[rows],
              lb=np.where(np.arange(n) % 3 == 0, -0.5, -np.inf), ub=np.where(np.arange(n) % 5 == 0, 0.5, np.inf),
              ranges=(a[~rows], (reach - room)[~rows], (reach + room)[~rows]))


# PIQP's run is foreseen (from its factor's size, on any machine) at about
# 95 s: a TimeLimit below that hands the QP to the projected steps from the
# start, which reach the optimum in 10 to 15 s here (and then end the
# solve). A limit of 30 s left them short on a slower machine.
BELOW_PIQPS_RUN = 80


def test_the_projected_steps_keep_every_kind_of_row_and_bound(make):
    # Minimised, then with its objective negated and maximised.
    model = kinds_of_rows(N, 3)
    answers = {}
    for sense in (PMR.MINIMIZE, PMR.MAXIMIZE):
        m = make()
        x = build_ranges(m, model)
        if sense == PMR.MAXIMIZE:
            m.setMObjective(-model["q"], -model["c"], 0.0, sense=PMR.MAXIMIZE)
        m.Params.TimeLimit = BELOW_PIQPS_RUN
        lines = solved_with_log(m)
        assert handed_over(lines), lines
        assert any(line.startswith("The projected steps solved the QP") for line in lines), lines
        if sense == PMR.MINIMIZE:
            assert_optimal(m, model)
        assert m.Status == PMR.OPTIMAL, lines
        answers[sense] = (m.ObjVal, x.X)
    assert answers[PMR.MAXIMIZE][0] == pytest.approx(-answers[PMR.MINIMIZE][0], rel=1e-7)
    assert np.abs(answers[PMR.MAXIMIZE][1] - answers[PMR.MINIMIZE][1]).max() <= 1e-4
