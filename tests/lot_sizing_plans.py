"""Seeded lot-sizing plans and their optima by enumeration of the setup
patterns, each pattern's LP solved exactly without any solver.

A plan has T periods with demand d_t, production x_t at unit cost p_t and
stock s_t at unit cost h_t, s_{t-1} + x_t - s_t = d_t (no stock at the
start). Production in a period is either a setup (a binary y_t with cost f_t
and x_t <= cap_t y_t) or a lot (x_t semi-continuous: 0 or within
[low_t, cap_t])."""
import itertools
import math

import numpy as np

import rivovivir as pm
from rivovivir import PMR


def random_plan(seed, scales=(2, 9.5)):
    """4 to 8 periods, values from 1e2 to 1e10 (the scale of demands and
    capacities drawn per plan, 10 ** scales)."""
    rng = np.random.default_rng(seed)
    periods = int(rng.integers(4, 9))
    scale = 10.0 ** rng.uniform(*scales)
    cap = (rng.uniform(0.8, 3.0, periods) * scale).round(3)
    return dict(d=(rng.uniform(0.1, 1.0, periods) * scale).round(3), cap=cap,
                p=rng.uniform(1.0, 5.0, periods).round(5), h=rng.uniform(0.05, 1.0, periods).round(6),
                f=(rng.uniform(0.4, 5.0, periods) * scale).round(2),
                low=(cap * rng.uniform(0.15, 0.6, periods)).round(3))


def build_plan(m, plan, form):
    """The plan's MIP in m, with form "setups" or "lots"; returns m."""
    periods = len(plan["d"])
    if form == "setups":
        x = m.addVars(periods, obj=plan["p"])
        y = m.addVars(periods, vtype=PMR.BINARY, obj=plan["f"])
        for t in range(periods):
            m.addConstr(x[t] <= plan["cap"][t] * y[t])
    else:
        x = [m.addVar(lb=plan["low"][t], ub=plan["cap"][t], vtype=PMR.SEMICONT, obj=plan["p"][t])
             for t in range(periods)]
    s = m.addVars(periods, obj=plan["h"])
    for t in range(periods):
        m.addConstr((s[t - 1] if t else 0) + x[t] - s[t] == plan["d"][t])
    return m


def pattern_cost(plan, form, on):
    """The least cost with production in the periods `on` (None: no plan
    meets the demands). The cost of a unit made in period k and kept to the
    end is p_k plus the stock costs from k on, the same whichever demand it
    meets; every prefix of the periods must make at least its demand. So,
    from the lots' least amounts, each period's shortfall is made where
    that cost is least among the periods so far, which serve every later
    period alike."""
    periods = len(plan["d"])
    lo = [plan["low"][t] if on[t] and form == "lots" else 0.0 for t in range(periods)]
    hi = [plan["cap"][t] if on[t] else 0.0 for t in range(periods)]
    unit = [plan["p"][k] + math.fsum(plan["h"][k:]) for k in range(periods)]
    x = list(lo)
    demand = 0.0
    for t in range(periods):
        demand += plan["d"][t]
        short = demand - math.fsum(x[:t + 1])
        for k in sorted(range(t + 1), key=unit.__getitem__):
            grow = min(max(short, 0.0), hi[k] - x[k])
            x[k] += grow
            short -= grow
        if short > 1e-12 * demand:
            return None
    stock = 0.0
    cost = [plan["f"][t] for t in range(periods) if on[t] and form == "setups"]
    for t in range(periods):
        stock += x[t] - plan["d"][t]
        cost += [plan["p"][t] * x[t], plan["h"][t] * max(stock, 0.0)]
    return math.fsum(cost)


def plan_optimum(plan, form):
    """The least cost over every setup pattern (None: infeasible)."""
    costs = [pattern_cost(plan, form, on) for on in itertools.product((0, 1), repeat=len(plan["d"]))]
    return min((c for c in costs if c is not None), default=None)
