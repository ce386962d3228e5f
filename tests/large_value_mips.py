"""MIPs of users' families whose values reach 1e8 to 1e12, and their optima
by enumeration of the integer patterns, each pattern's LP solved by scipy's
linprog (another build of HiGHS, with an independent answer).

- Blending in integer batches (maximised): product p is made in n_p batches
  of size B_p (0 to 3), blended from raw materials r in amounts w_rp of
  quality q_r: sum_r w_rp = B_p n_p, sum_r q_r w_rp >= qmin_p B_p n_p,
  sum_p w_rp <= avail_r; profit (price_p B_p - setup_p) n_p - cost_r w_rp.
- Investment with borrowing (maximised): project j off, or within
  [low_j, up_j] (x_j <= M y_j with a big-M M beyond every up_j), bought
  from the capital C and a loan b up to a share of the projects;
  return rate_j x_j - fee_j y_j - rate_b b."""
import itertools

import numpy as np
from scipy.optimize import linprog

import rivovivir as pm
from rivovivir import PMR


def random_blend(seed, scales=(8, 11.5)):
    """Two products, three raw materials, batches of a scale 10 ** scales
    (uniform in that range), up to three times that."""
    rng = np.random.default_rng(seed)
    scale = 10 ** rng.uniform(*scales)
    return dict(batch=(rng.uniform(0.3, 1.0, 2) * scale).round(), q=rng.uniform(0, 1, 3).round(6),
                qmin=rng.uniform(0.3, 0.6, 2).round(6), cost=rng.uniform(1, 3, 3).round(6),
                price=rng.uniform(2.5, 4, 2).round(6), setup=(rng.uniform(0.1, 0.5, 2) * scale).round(),
                avail=(rng.uniform(0.5, 2.0, 3) * scale).round())


def build_blend(m, b):
    """The blend's MIP in m; returns (n, w)."""
    n = [m.addVar(ub=3, vtype=PMR.INTEGER, obj=b["price"][p] * b["batch"][p] - b["setup"][p]) for p in range(2)]
    w = [[m.addVar(obj=-b["cost"][r]) for p in range(2)] for r in range(3)]
    for p in range(2):
        m.addConstr(pm.quicksum(w[r][p] for r in range(3)) == b["batch"][p] * n[p])
        m.addConstr(pm.quicksum(b["q"][r] * w[r][p] for r in range(3)) >= b["qmin"][p] * b["batch"][p] * n[p])
    for r in range(3):
        m.addConstr(w[r][0] + w[r][1] <= b["avail"][r])
    m.ModelSense = PMR.MAXIMIZE
    return n, w


def blend_optimum(b):
    """The most profit over every pattern of batches (0 with none)."""
    best = None
    for n in itertools.product(range(4), repeat=2):
        # w_rp in the order r * 2 + p; rows as in build_blend.
        a_eq = np.zeros((2, 6))
        a_ub = np.zeros((5, 6))
        for p in range(2):
            for r in range(3):
                a_eq[p, r * 2 + p] = 1.0
                a_ub[p, r * 2 + p] = -b["q"][r]
        for r in range(3):
            a_ub[2 + r, r * 2:r * 2 + 2] = 1.0
        b_eq = [b["batch"][p] * n[p] for p in range(2)]
        b_ub = [-b["qmin"][p] * b["batch"][p] * n[p] for p in range(2)] + list(b["avail"])
        cost = np.repeat(b["cost"], 2)
        lp = linprog(cost, A_ub=a_ub, b_ub=b_ub, A_eq=a_eq, b_eq=b_eq, method="highs")
        if lp.status != 0:
            continue
        value = sum((b["price"][p] * b["batch"][p] - b["setup"][p]) * n[p] for p in range(2)) - lp.fun
        best = value if best is None else max(best, value)
    return best


def build_investment(m, v, fixed=None):
    """The investment's MIP in m (its switches fixed at `fixed` where given)."""
    projects = len(v["up"])
    x = [m.addVar(ub=v["up"][j], obj=v["rate"][j]) for j in range(projects)]
    y = [m.addVar(vtype=PMR.BINARY, obj=-v["fee"][j]) for j in range(projects)]
    if fixed is not None:
        for yj, on in zip(y, fixed):
            yj.LB = yj.UB = on
    loan = m.addVar(obj=-v["loan_rate"])
    for j in range(projects):
        m.addConstr(x[j] <= v["big_m"] * y[j])
        m.addConstr(x[j] >= v["low"][j] * y[j])
    m.addConstr(pm.quicksum(x) - loan <= v["capital"])
    m.addConstr(loan <= pm.quicksum(v["share"][j] * x[j] for j in range(projects)))
    m.ModelSense = PMR.MAXIMIZE
    return x, y


def investment_pattern(v, on):
    """The most return with the projects `on` (None: no plan keeps the rows)."""
    projects = len(v["up"])
    # x_0 .. x_{J-1}, then the loan
    a_ub = np.zeros((2, projects + 1))
    a_ub[0, :projects], a_ub[0, projects] = 1.0, -1.0
    a_ub[1, :projects], a_ub[1, projects] = -np.asarray(v["share"]), 1.0
    bounds = [(v["low"][j], v["up"][j]) if on[j] else (0, 0) for j in range(projects)] + [(0, None)]
    cost = -np.append(v["rate"], -v["loan_rate"])
    lp = linprog(cost, A_ub=a_ub, b_ub=[v["capital"], 0.0], bounds=bounds, method="highs")
    if lp.status != 0:
        return None
    return -lp.fun - sum(v["fee"][j] for j in range(projects) if on[j])


def investment_optimum(v):
    """The most return over every pattern of projects, and that pattern."""
    values = {on: investment_pattern(v, on) for on in itertools.product((0, 1), repeat=len(v["up"]))}
    return max((value, on) for on, value in values.items() if value is not None)


def random_investment(seed):
    """Seven projects of 5e8 to 1.5e11, a big-M 2 to 6 times the scale."""
    rng = np.random.default_rng(seed)
    scale = 10 ** rng.uniform(8, 11)
    big_m = round(scale * rng.uniform(2, 6))
    return dict(big_m=big_m, low=(rng.uniform(0.05, 0.3, 7) * scale).round(),
                up=(rng.uniform(0.4, 1.5, 7) * scale).round(), rate=rng.uniform(0.01, 0.13, 7).round(6),
                fee=(rng.uniform(0.002, 0.01, 7) * scale).round(), share=rng.uniform(0.3, 0.7, 7).round(6),
                capital=round(rng.uniform(1.0, 3.0) * scale), loan_rate=round(rng.uniform(0.03, 0.08), 6))
