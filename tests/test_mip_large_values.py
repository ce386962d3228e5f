"""MIPs of users' families whose values reach 1e8 to 1e12 end at the optimum
that enumeration of their integer patterns finds. HiGHS's tolerances are
absolute, and at these values its own check of each solution refuted it by
the rounding of its rows alone: it answered INFEASIBLE, or a worse point as
OPTIMAL. Such a MIP reaches HiGHS in units near its values, and its answer
is judged in the model's units."""
import numpy as np
import pytest

import rivovivir as pm
from rivovivir import PMR
from large_value_mips import (blend_optimum, build_blend, build_investment, investment_optimum,
                              random_blend, random_investment)
from lot_sizing_plans import build_plan, plan_optimum, random_plan
from solve_helpers import make  # noqa: F401

# Four periods with setups of 1.4e11 to 4.4e11 and capacities to 2.2e11.
PLAN = dict(cap=[221253775648.29138, 123519726119.58273, 218401029868.8866, 67289033762.49549],
            d=[83817745384.17741, 28014831215.7295, 70527326779.09889, 99637395472.4383],
            p=[4.152487063, 3.184744901, 3.769783062, 4.726160625],
            h=[0.474765589, 0.774488005, 0.207047971, 0.185839957],
            f=[141095370096.58328, 251179994369.00122, 352093122059.0619, 437188171537.8752])


def plan_times(k):
    """PLAN with its capacities, demands and setup costs times k."""
    return dict(PLAN, cap=[v * k for v in PLAN["cap"]], d=[v * k for v in PLAN["d"]], f=[v * k for v in PLAN["f"]])


def row_excess(m):
    """How far the answer's rows lie beyond their sides, over the size of
    their largest term there (the answer is held in units near its values)."""
    worst = 0.0
    for c in m.getConstrs():
        row = m.getRow(c)
        terms = [row.getCoeff(k) * row.getVar(k).X for k in range(row.size())]
        activity = sum(terms)
        beyond = {"<": activity - c.RHS, ">": c.RHS - activity, "=": abs(activity - c.RHS)}[c.Sense]
        worst = max(worst, beyond / max(1.0, abs(c.RHS), *map(abs, terms)))
    return worst


def answers(m, optimum):
    """Whether m ended OPTIMAL within MIPGap of `optimum`, its rows kept."""
    return (m.Status == PMR.OPTIMAL and m.ObjVal == pytest.approx(optimum, rel=m.Params.MIPGap)
            and row_excess(m) <= 1e-6)


# Setups at 1.4e11: INFEASIBLE (HiGHS dropped every solution, its rows
# missing its tolerance 1e-6 by 1.5e-5 of rounding); times 0.3 and 0.03:
# OPTIMAL 23 % and 0.085 % worse than the optimum.
@pytest.mark.parametrize("k", [1, 0.3, 0.03])
@pytest.mark.parametrize("params", [{}, {"Presolve": 0}])
def test_lot_sizing_with_setups_of_1e11(make, k, params):
    plan = plan_times(k)
    m = make()
    for name, value in params.items():
        m.setParam(name, value)
    x = m.addVars(4, obj=plan["p"])
    y = m.addVars(4, vtype=PMR.BINARY, obj=plan["f"])
    s = m.addVars(4, obj=plan["h"])
    for t in range(4):
        m.addConstr(x[t] <= plan["cap"][t] * y[t])
        m.addConstr((s[t - 1] if t else 0) + x[t] - s[t] == plan["d"][t])
    m.optimize()
    assert answers(m, plan_optimum(plan, "setups"))


# Seed 0 of the blends, maximised: OPTIMAL 2.2459e9 where the optimum is
# 3.3688e9, with and without presolve.
@pytest.mark.parametrize("params", [{}, {"Presolve": 0}])
def test_blending_in_integer_batches(make, params):
    blend = random_blend(0)
    m = make()
    for name, value in params.items():
        m.setParam(name, value)
    build_blend(m, blend)
    m.optimize()
    assert answers(m, blend_optimum(blend))


# Seed 10 of the investments, a big-M of 2.1e11 beside projects of 6e9 to
# 1.1e11: OPTIMAL 1.6196e10 where the optimum is 1.6882e10; with its
# binaries fixed at the best pattern (no choice left), OPTIMAL 1.65e10, and
# 2.4e9 without presolve.
@pytest.mark.parametrize("fixed", [False, True], ids=["free", "fixed"])
@pytest.mark.parametrize("params", [{}, {"Presolve": 0}])
def test_investment_with_borrowing(make, fixed, params):
    investment = random_investment(10)
    optimum, pattern = investment_optimum(investment)
    m = make()
    for name, value in params.items():
        m.setParam(name, value)
    build_investment(m, investment, pattern if fixed else None)
    m.optimize()
    assert answers(m, optimum)


def test_seeded_plans_and_blends_of_1e8_to_1e12(make):
    # Before their units, 7 of these 24 were wrong: 3 INFEASIBLE, 4 OPTIMAL at
    # a worse point.
    wrong = []
    for seed in range(12):
        plan = random_plan(seed, scales=(8, 12))
        m = build_plan(make(), plan, "setups")
        m.optimize()
        if not answers(m, plan_optimum(plan, "setups")):
            wrong.append(("plan", seed, m.Status))
        blend = random_blend(100 + seed, scales=(8, 12))
        m = make()
        build_blend(m, blend)
        m.Params.Presolve = seed % 2 - 1
        m.optimize()
        if not answers(m, blend_optimum(blend)):
            wrong.append(("blend", seed, m.Status))
    assert not wrong



def test_plans_with_semi_continuous_lots_of_1e11(make):
    # Lots in {0} u [low, cap] with capacities of 1e11 to 1e12: before their
    # units, every one of these was INFEASIBLE or a worse point. In units of
    # 2^37, seed 2 without presolve ended on a lot HiGHS held within its
    # tolerance of 0 in that unit (1.4e5 in the model's), which the search
    # over the switches took for a switch still to split, though fixed.
    wrong = []
    for seed in range(6):
        for presolve in (-1, 0):
            plan = random_plan(seed, scales=(11, 12))
            m = build_plan(make(), plan, "lots")
            m.Params.Presolve = presolve
            m.optimize()
            if not answers(m, plan_optimum(plan, "lots")):
                wrong.append((seed, presolve, m.Status))
    assert not wrong

# The plan above with production and stock in lots of 1e4 or 1e5: columns of
# 1e7 whose rows reach 1e11. HiGHS dropped every solution and answered
# INFEASIBLE, or checked its optimum to 0.0024 beyond its tolerance 1e-6 and
# answered 13 % above the optimum; each is solved again in units of its values.
@pytest.mark.parametrize("k, lot", [(1, 1e4), (0.3, 1e5)])
def test_an_answer_that_highs_s_own_check_refutes_is_solved_again(make, tmp_path, k, lot):
    plan = plan_times(k)
    m = make(output=1)
    log = tmp_path / "solve.log"
    m.Params.LogToConsole, m.Params.LogFile = 0, str(log)
    x = m.addVars(4, obj=[lot * p for p in plan["p"]])
    y = m.addVars(4, vtype=PMR.BINARY, obj=plan["f"])
    s = m.addVars(4, obj=[lot * h for h in plan["h"]])
    for t in range(4):
        m.addConstr(lot * x[t] <= plan["cap"][t] * y[t])
        m.addConstr((lot * s[t - 1] if t else 0) + lot * x[t] - lot * s[t] == plan["d"][t])
    m.optimize()
    assert answers(m, plan_optimum(plan, "setups"))
    assert ": solving again in units of the model's values" in log.read_text()


def test_a_point_that_highs_drops_for_breaking_a_row_refutes_nothing(make, tmp_path):
    # HiGHS's search, after a restart, reached the point of objective 8249.47
    # that breaks the capacity row by 1819, and dropped it: its optimum,
    # 5942.94556, stands (the drop tells of no rounding).
    value = [759.010966, 488.376898, 1862.53316, 2577.15581, 1557.24663, 485.245688]
    weight = [950.665246, 519.732052, 972.539418, 2331.93936, 2015.26851, 270.998884]
    m = make(output=1)
    log = tmp_path / "solve.log"
    m.Params.LogToConsole, m.Params.LogFile = 0, str(log)
    x = [m.addVar(ub=2, vtype=PMR.INTEGER, obj=v) for v in value]
    extra = m.addVar(ub=807.965755, obj=-1.95262196)
    m.addConstr(pm.quicksum(w * xj for w, xj in zip(weight, x)) - extra <= 4039.82877)
    m.ModelSense = PMR.MAXIMIZE
    m.optimize()
    assert "constraint bound = 1819" in log.read_text()
    assert (m.Status, m.ObjVal) == (PMR.OPTIMAL, pytest.approx(5942.94556))
