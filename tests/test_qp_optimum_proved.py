"""A continuous QP ends OPTIMAL only at its optimum, and every QP ends by
itself. HiGHS's QP solver adds 1e-7 to the diagonal of Q and keeps absolute
tolerances: on relaxed unit commitments whose costs per kW squared lie far
below that it called optimal points up to 5e-3 above the optimum (ObjBound
equal), ended NUMERIC on others, and cycled without end (millions of
iterations at one objective) on some of them and on relaxed integer least
squares at scale 1e-3. The models are in data/relaxed_qps.json: unit
commitments (a p^2 + b p + F u per unit and period, u in [0, 1],
Pmin u <= p <= Pmax u, a demand per period) and least squares
min |r|^2 with A x - r = b and x in a box."""
import json
import pathlib
import subprocess
import sys
import textwrap

import numpy as np
import pytest
from scipy.optimize import brentq, lsq_linear

import rivovivir as pm
from rivovivir import PMR
from pace_helpers import Pace
from solve_helpers import make, solved_with_log  # noqa: F401


# Each unit commitment is solved within this many reference solves
# (pace_helpers; about 0.1 here), where a second was allowed.
UC_WITHIN = 3

TESTS = pathlib.Path(__file__).resolve().parent
MODELS = json.loads((TESTS / "data" / "relaxed_qps.json").read_text())
UNIT_COMMITMENTS, LEAST_SQUARES = MODELS["unit_commitments"], MODELS["least_squares"]
MISSES = "HiGHS's QP solver called optimal a point that misses the optimality conditions"
SOLVED_AGAIN = "Solving the QP again with a slack column per row and a proximal term"


def unit_commitment(m, name):
    """Variables p (unit by unit, period by period), then u; rows: the
    demands, then p <= Pmax u and p >= Pmin u per unit and period."""
    u = UNIT_COMMITMENTS[name]
    units, periods = range(len(u["pmax"])), range(u["periods"])
    p = {(i, t): m.addVar(ub=u["pmax"][i]) for i in units for t in periods}
    on = {(i, t): m.addVar(ub=1) for i in units for t in periods}
    for t in periods:
        m.addConstr(pm.quicksum(p[i, t] for i in units) >= u["demand"][t])
    for i in units:
        for t in periods:
            m.addConstr(p[i, t] <= u["pmax"][i] * on[i, t])
            m.addConstr(p[i, t] >= u["pmin"][i] * on[i, t])
    m.setObjective(pm.quicksum(u["a"][i] * p[i, t] * p[i, t] + u["b"][i] * p[i, t] + u["F"][i] * on[i, t]
                               for i in units for t in periods))
    return m


def dispatch_optimum(name):
    """The relaxation's optimum, independently: u = p / Pmax at the optimum
    (F > 0, and then Pmin u <= p holds), so each period is a dispatch of
    costs a p^2 + (b + F / Pmax) p over [0, Pmax]; the demand's price
    solves sum p(price) = demand."""
    u = UNIT_COMMITMENTS[name]
    a, pmax = np.array(u["a"]), np.array(u["pmax"])
    slope = np.array(u["b"]) + np.array(u["F"]) / pmax

    def output(price):
        return np.clip((price - slope) / (2 * a), 0, pmax)

    total = 0.0
    for demand in u["demand"]:
        price = brentq(lambda v: output(v).sum() - demand, 0, (slope + 2 * a * pmax).max(), xtol=1e-15, rtol=1e-15)
        p = output(price)
        total += (a * p * p + slope * p).sum()
    return total


def unit_commitment_gradient(name, x):
    u = UNIT_COMMITMENTS[name]
    periods = u["periods"]
    p = x[:len(x) // 2]
    a, b = np.repeat(u["a"], periods), np.repeat(u["b"], periods)
    return np.concatenate([2 * a * p + b, np.repeat(u["F"], periods)])


def kkt_by_hand(m, gradient):
    """The stationarity residual |g - A'Pi - RC| and the primal-dual gap
    (each |dual| times its row's slack or its variable's distance to the
    bound the dual's sign calls for), both against the objective, and the
    duals of the wrong sign (minimising: Pi >= 0 on >= rows, <= 0 on <=
    rows; RC > 0 only at a lower bound, < 0 at an upper one)."""
    x = np.array(m.getAttr("X", m.getVars()))
    pi, rc = np.array(m.getAttr("Pi", m.getConstrs())), np.array(m.getAttr("RC", m.getVars()))
    slack = np.array(m.getAttr("Slack", m.getConstrs()))
    sense = np.array(m.getAttr("Sense", m.getConstrs()))
    lb, ub = np.array(m.getAttr("LB", m.getVars())), np.array(m.getAttr("UB", m.getVars()))
    g = gradient(x)
    residual = np.abs(g - m.getA().T @ pi - rc).max() / np.abs(g).max()
    wrong = max(np.where(sense == ">", -pi, np.where(sense == "<", pi, 0)).max(), 0)
    gap = np.abs(pi * slack).sum() + np.abs(rc * np.where(rc > 0, x - lb, ub - x)).sum()
    return residual, gap / abs(m.ObjVal), wrong


# Handed over in kW, HiGHS's QP solver called these optimal 7.2e-4, 4.7e-3,
# 1.1e-3 and 2.9e-3 above the optimum, and ended the last two NUMERIC; in
# the units the library hands them (the objective scaled so that the costs
# per kW squared lie near 1) the first solver solves them all: HiGHS's QP
# solver, or PIQP on uc18 and uc238 (more than 100 variables and
# constraints together), whose optimum keeps the rows to 1e-9.
@pytest.mark.parametrize("name", ["uc18", "uc112", "uc238", "uc301", "uc36", "uc317"])
def test_a_relaxed_unit_commitment_is_optimal_at_its_optimum(make, name):
    pace = Pace()
    m = make(unit_commitment, name=name)
    lines = solved_with_log(m)
    assert (m.Status, m.SolCount) == (PMR.OPTIMAL, 1)
    assert m.ObjVal == pytest.approx(dispatch_optimum(name), rel=1e-9)
    assert m.ObjBound == m.ObjVal and m.MaxVio <= 1e-6
    assert MISSES not in lines and SOLVED_AGAIN not in lines
    residual, gap, wrong = kkt_by_hand(m, lambda x: unit_commitment_gradient(name, x))
    assert residual <= 1e-10 and gap <= 1e-9 and wrong <= 1e-10
    assert m.Runtime < UC_WITHIN * pace.seconds(), (m.Runtime, pace.seconds())


def least_squares(m, name):
    model = LEAST_SQUARES[name]
    a, b = np.array(model["A"]), np.array(model["b"])
    x = m.addMVar(a.shape[1], lb=model["lb"], ub=model["ub"])
    r = m.addMVar(a.shape[0], lb=-PMR.INFINITY)
    m.addConstr(a @ x - r == b)
    m.setObjective(r @ r)
    return m


def least_squares_optimum(name):
    model = LEAST_SQUARES[name]
    a, b = np.array(model["A"]), np.array(model["b"])
    return 2 * lsq_linear(a, b, bounds=(model["lb"], model["ub"]), method="bvls", tol=1e-15).cost


# Each of these once ran until a limit stopped it: they run in a child with a
# deadline. The last ends SUBOPTIMAL: neither HiGHS's QP solver nor the
# second way proves an optimum, and the answer is HiGHS's point, which keeps
# the model.
ENDLESS = {"uc291": PMR.OPTIMAL, "uc450": PMR.OPTIMAL, "uc329": PMR.OPTIMAL, "ls2": PMR.OPTIMAL, "ls14": PMR.OPTIMAL,
           "ls35": PMR.OPTIMAL}
CHILD = """
import json, sys, time
sys.path.insert(0, {tests!r})
import numpy as np
import rivovivir as pm
from test_qp_optimum_proved import least_squares, unit_commitment
env = pm.Env(empty=True)
env.setParam("OutputFlag", 0)
env.start()
for name in {names!r}:
    m = pm.Model(env=env)
    (unit_commitment if name.startswith("uc") else least_squares)(m, name)
    started = time.monotonic()
    m.optimize()
    answer = dict(status=m.Status, seconds=time.monotonic() - started, iterations=m.IterCount)
    if m.SolCount:
        answer.update(objective=m.ObjVal, violation=m.MaxVio)
    print(json.dumps([name, answer]), flush=True)
"""


@pytest.fixture(scope="module")
def endless_answers():
    child = subprocess.run([sys.executable, "-c", textwrap.dedent(CHILD.format(tests=str(TESTS), names=list(ENDLESS)))],
                           capture_output=True, text=True, timeout=60)
    assert child.returncode == 0, child.stderr[-3000:]
    return dict(json.loads(line) for line in child.stdout.splitlines())


@pytest.mark.parametrize("name, status", [pytest.param(*item, id=item[0]) for item in ENDLESS.items()])
def test_a_qp_that_never_ended_ends_by_itself(endless_answers, name, status):
    answer = endless_answers[name]
    assert answer["status"] == status
    assert answer["seconds"] < 2 and answer["iterations"] < 1e5
    optimum = dispatch_optimum(name) if name.startswith("uc") else least_squares_optimum(name)
    assert answer["violation"] <= 1e-6
    if status == PMR.OPTIMAL:
        # A least-squares fit may be exact: its optimum 0, within 1e-12 of its terms.
        assert answer["objective"] == pytest.approx(optimum, rel=1e-7, abs=1e-12)
    else:
        assert answer["objective"] >= optimum
