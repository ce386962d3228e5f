"""Small MIPs with values from 1e2 to 1e10 on which HiGHS's search has
answered a worse point as optimal, with its bound equal to it: each must
end at its true optimum, alone and as the first level of two objectives,
with the default parameters, without presolve and with MIPGap 0."""
import itertools

import numpy as np
import pytest

import rivovivir as pm
from rivovivir import PMR
from lot_sizing_plans import build_plan, pattern_cost, plan_optimum, random_plan
from solve_helpers import make  # noqa: F401


def six_periods(m):
    """Lot sizing with setups; HiGHS alone answered 7513834019.6 with every
    setup pattern's LP a few rows."""
    plan = dict(cap=[859570406.693, 464491710.814, 518954746.110, 602518486.485, 253854644.741, 261111646.258],
                d=[138678034.533, 349849387.795, 276546798.345, 124573927.912, 117647931.199, 229299299.429],
                p=[4.08702, 1.96003, 3.08687, 2.21689, 2.76437, 3.49875],
                h=[0.997437, 0.183342, 0.953940, 0.503851, 0.270900, 0.545765],
                f=[980253584.95, 1020533379.89, 1494466936.01, 1879713049.63, 1591308526.03, 361462642.90])
    build_plan(m, plan, "setups")
    return plan_optimum(plan, "setups")  # 7081925321.53, setups in periods 1, 2 and 6


def investment_with_borrowing(m):
    """Five investments, each off or within [L, U], and a loan b up to a share
    of them; maximised (HiGHS without presolve answered 113.913)."""
    low = [171.1154403, 125.2039396, 195.3952140, 191.5391190, 118.5621878]
    up = [363.3017609, 479.0496794, 2778.539088, 2778.539088, 2778.539088]
    rate = [0.03897401838, 0.1110527298, 0.01559464179, 0.01795421427, 0.1255359076]
    fee = [1.730127501, 4.447739707, 1.779440176, 0.8728946065, 2.355487166]
    share = [0.5935376779, 0.6582140698, 0.3216651363, 0.6660318676, 0.3522647001]
    m.ModelSense = PMR.MAXIMIZE
    x, y = [], []
    for j in range(5):  # in this order: HiGHS's search depends on it
        x.append(m.addVar(ub=up[j] if j < 2 else PMR.INFINITY, obj=rate[j]))
        y.append(m.addVar(vtype=PMR.BINARY, obj=-fee[j]))
    b = m.addVar(obj=-0.04861311933)
    for j in range(5):
        m.addConstr(x[j] >= low[j] * y[j])
        m.addConstr(x[j] <= up[j] * y[j])
    m.addConstr(pm.quicksum(x) - b <= 926.1796962)
    m.addConstr(b <= pm.quicksum(share[j] * x[j] for j in range(5)))
    return 158.6785132419488  # every on/off pattern's LP by scipy


def two_plants_with_exports(m):
    """Two like plants, nothing linking them, of four semi-continuous machines
    and a semi-continuous export each (HiGHS answered 1.0706e10, each plant
    alone 4423368088)."""
    low = [111399174.16, 216147663.25, 234104515.46, 153559731.66]
    up = [541652010.86, 1060439970.21, 365301459.07, 745160257.03]
    cost = [2.8260743737, 3.8515192196, 7.7478007387, 2.8850493078]
    for _ in range(2):
        x = [m.addVar(lb=low[j], ub=up[j], obj=cost[j], vtype=PMR.SEMICONT) for j in range(4)]
        e = m.addVar(lb=-2943736008.57, ub=-46612819.08, obj=0.0209162156, vtype=PMR.SEMICONT)
        m.addConstr(pm.quicksum(x) + e == 1471868004.28)
    return 8846736176.62477  # likewise


def capacity_expansion(m):
    """Eight plant sizes in W, each 0 or within [1e8, 3.6e9] as a
    semi-continuous variable, and 12 hours of demand of about 2e9 W met by
    the plants as available, or unserved at a price (HiGHS answered
    1914640.999, 1.3 % above the optimum, its bound equal)."""
    rng = np.random.default_rng(1)
    low = rng.uniform(1e8, 6e8, 8).round(-3)
    up = (low * rng.uniform(2, 6, 8)).round(-3)
    invest = (12 * rng.uniform(2e-5, 1e-4, 8)).round(8)
    run = rng.uniform(1e-5, 8e-5, 8).round(8)
    available = rng.uniform(0.15, 1.0, (8, 12)).round(3)
    demand = (rng.uniform(0.5, 1.0, 12) * rng.uniform(1.5e9, 3e9)).round(-3)
    size = [m.addVar(lb=low[j], ub=up[j], vtype=PMR.SEMICONT, obj=invest[j]) for j in range(8)]
    for h in range(12):
        made = [m.addVar(obj=run[j]) for j in range(8)]
        for j in range(8):
            m.addConstr(made[j] <= available[j, h] * size[j])
        m.addConstr(pm.quicksum(made) + m.addVar(obj=3e-4) == demand[h])
    return 1890480.524387788  # every one of the 256 build sets' LP by scipy

PARAMS = [{}, {"Presolve": 0}, {"MIPGap": 0}]


def within_gap(value, optimum, params):
    """value is optimum within the solve's MIPGap, or its rounding at 0 (and
    the feasibility tolerance to which a second level keeps the first's row)."""
    return value == pytest.approx(optimum, rel=max(params.get("MIPGap", 1e-4), 1e-9), abs=1e-5)


def solved_value(m, params, levels):
    """Solves m with `params`, its objective alone (levels 1) or as the first
    level of two (levels 2: then the count of the model's first columns that
    are used comes second, and may not give up anything of the first);
    returns the status and the first objective's value (None without a
    solution)."""
    for name, value in params.items():
        m.setParam(name, value)
    if levels == 2:
        m.update()
        objective = m.getObjective()
        m.setObjectiveN(objective, 0, priority=2)
        m.setObjectiveN(pm.quicksum(m.getVars()[:2]), 1, priority=1)
    m.optimize()
    if m.SolCount == 0:
        return m.Status, None
    if levels == 1:
        return m.Status, m.ObjVal
    m.Params.ObjNumber = 0
    return m.Status, m.ObjNVal


@pytest.mark.parametrize("levels", [1, 2])
@pytest.mark.parametrize("params", PARAMS, ids=["default", "presolve 0", "gap 0"])
@pytest.mark.parametrize("build", [six_periods, investment_with_borrowing, two_plants_with_exports,
                                   capacity_expansion])
def test_small_mips_end_at_their_optimum(make, build, params, levels):
    m = make()
    optimum = build(m)
    status, value = solved_value(m, params, levels)
    assert status == PMR.OPTIMAL and within_gap(value, optimum, params)
    if levels == 1:
        assert within_gap(m.ObjBound, optimum, params)


def test_lot_sizing_plans_end_at_their_optimum(make):
    """Seeded plans against every setup pattern, each plan with setups and
    with lots, under one of the parameter settings and one or two levels in
    turn; an answer other than the optimum (within the gap) is listed:
    seed, form, status, value, optimum. (With HiGHS 1.15.1 about one answer
    in six was a worse point answered as optimal.)"""
    wrong = []
    for seed in range(24):
        plan = random_plan(seed)
        params, levels = PARAMS[seed % 3], 1 + seed // 3 % 2
        for form in ("setups", "lots"):
            optimum = plan_optimum(plan, form)
            status, value = solved_value(build_plan(make(), plan, form), params, levels)
            if optimum is None:
                right = status == PMR.INFEASIBLE
            else:
                right = status == PMR.OPTIMAL and within_gap(value, optimum, params)
            if not right:
                wrong.append((seed, form, params, levels, status, value, optimum))
    assert wrong == []


def test_plan_optimum_is_each_patterns_lp_optimum():
    """The enumeration's reference against scipy's LP for every pattern of a
    plan: the stock balance rows, x within the pattern's bounds."""
    from scipy.optimize import linprog
    for seed in (1,):
        plan = random_plan(seed)
        periods = len(plan["d"])
        balance = np.zeros((periods, 2 * periods))
        for t in range(periods):
            balance[t, [t, periods + t]] = [1, -1]
            if t:
                balance[t, periods + t - 1] = 1
        for form in ("setups", "lots"):
            for on in itertools.product((0, 1), repeat=periods):
                bounds = [((plan["low"][t] if form == "lots" else 0, plan["cap"][t]) if on[t] else (0, 0))
                          for t in range(periods)] + [(0, None)] * periods
                lp = linprog(np.concatenate([plan["p"], plan["h"]]), A_eq=balance, b_eq=plan["d"], bounds=bounds)
                cost = pattern_cost(plan, form, on)
                if lp.status == 2:
                    assert cost is None
                    continue
                setups = sum(plan["f"][t] for t in range(periods) if on[t] and form == "setups")
                assert cost == pytest.approx(lp.fun + setups, rel=1e-9)
