"""Cardinality relaxations of random small infeasible models, checked against
a count over every subset of the relaxable elements that scipy solves with
those elements dropped: the least weighted count, the optimum under it, and
the violations of the relaxed model's solution against its counts."""
import itertools
import random

import numpy as np
import pytest
from scipy.optimize import Bounds, LinearConstraint, milp

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import make  # noqa: F401 (fixture)

PENALTIES = [1.0, 2.0, 3.0, 5.0]
# FeasRelaxBigM, IntFeasTol, FeasibilityTol, cycled over the models
SETTINGS = [(1e6, 1e-5, 1e-6), (1e9, 1e-9, 1e-6), (1e3, 0.1, 1e-6), (1e6, 0.1, 1e-4)]


def random_model(rng):
    """Three variables (some integer), two to four rows. Each variable may
    have one bound relaxed, the one its objective coefficient pushes away
    from, so that no relaxation leaves the objective unbounded."""
    variables = []
    for _ in range(3):
        side = rng.choice(["lb", "ub"])
        push = rng.randint(0, 2)
        variables.append({
            "lb": rng.randint(-2, 0), "ub": rng.randint(1, 3), "int": rng.random() < 0.3,
            "obj": push if side == "ub" else -push,
            "relax": (side, rng.choice(PENALTIES)) if rng.random() < 0.7 else None,
        })
    rows = []
    for _ in range(rng.randint(2, 4)):
        coefs = [0] * 3
        while not any(coefs):
            coefs = [rng.randint(-3, 3) for _ in range(3)]
        rows.append({"coefs": coefs, "sense": rng.choice("<>="), "rhs": rng.randint(-4, 6),
                     "pen": rng.choice(PENALTIES) if rng.random() < 0.7 else None})
    return variables, rows


def elements(variables, rows):
    """The relaxable elements as (kind, index, penalty)."""
    found = [("var", j, v["relax"][1]) for j, v in enumerate(variables) if v["relax"]]
    return found + [("row", i, r["pen"]) for i, r in enumerate(rows) if r["pen"] is not None]


def scipy_solve(variables, rows, dropped):
    """The optimum of the model with the elements in `dropped` left out, or
    None when it is infeasible."""
    lb = np.array([float(v["lb"]) for v in variables])
    ub = np.array([float(v["ub"]) for v in variables])
    for kind, j, _ in dropped:
        if kind == "var" and variables[j]["relax"][0] == "lb":
            lb[j] = -np.inf
        elif kind == "var":
            ub[j] = np.inf
    dropped_rows = {i for kind, i, _ in dropped if kind == "row"}
    kept = [r for i, r in enumerate(rows) if i not in dropped_rows]
    constraints = []
    if kept:
        a = np.array([r["coefs"] for r in kept], dtype=float)
        rhs = np.array([float(r["rhs"]) for r in kept])
        lo = np.where([r["sense"] == "<" for r in kept], -np.inf, rhs)
        hi = np.where([r["sense"] == ">" for r in kept], np.inf, rhs)
        constraints = [LinearConstraint(a, lo, hi)]
    args = dict(integrality=[1 if v["int"] else 0 for v in variables], bounds=Bounds(lb, ub),
                constraints=constraints)
    c = np.array([float(v["obj"]) for v in variables])
    res = milp(c, **args)
    if res.status == 4:  # scipy's solver fails now and then in its presolve
        res = milp(c, options={"presolve": False}, **args)
    assert res.status in (0, 2), res.message
    return res.fun if res.status == 0 else None


def brute_force(variables, rows):
    """The least weighted count and the optimum under it (None, None when no
    subset makes the model feasible), over the subsets in order of weight."""
    relaxable = elements(variables, rows)
    subsets = []
    for mask in itertools.product([False, True], repeat=len(relaxable)):
        dropped = [e for e, d in zip(relaxable, mask) if d]
        subsets.append((sum(e[2] for e in dropped), dropped))
    subsets.sort(key=lambda s: s[0])
    least, best = None, None
    for weight, dropped in subsets:
        if least is not None and weight > least:
            break
        value = scipy_solve(variables, rows, dropped)
        if value is not None:
            least = weight
            best = value if best is None else min(best, value)
    return least, best


def build(m, variables, rows):
    vtype = {True: PMR.INTEGER, False: PMR.CONTINUOUS}
    x = [m.addVar(lb=v["lb"], ub=v["ub"], obj=v["obj"], vtype=vtype[v["int"]], name=f"x{j}")
         for j, v in enumerate(variables)]
    for i, r in enumerate(rows):
        expr = pm.quicksum(c * xj for c, xj in zip(r["coefs"], x))
        sense = {"<": PMR.LESS_EQUAL, ">": PMR.GREATER_EQUAL, "=": PMR.EQUAL}[r["sense"]]
        m.addLConstr(expr, sense, r["rhs"], name=f"r{i}")
    m.update()
    return x, m.getConstrs()


def violations(variables, rows, x):
    """Per relaxable element: (penalty, violation at x, name of its count binaries)."""
    out = []
    for kind, j, pen in elements(variables, rows):
        if kind == "var":
            side = variables[j]["relax"][0]
            gap = variables[j]["lb"] - x[j] if side == "lb" else x[j] - variables[j]["ub"]
            names = [f"Count_{'LB' if side == 'lb' else 'UB'}Relax_x{j}"]
        else:
            r = rows[j]
            act = sum(c * xj for c, xj in zip(r["coefs"], x))
            gap = {"<": act - r["rhs"], ">": r["rhs"] - act, "=": abs(act - r["rhs"])}[r["sense"]]
            names = [f"Count_RHS{d}_r{j}" for d in ("Up", "Down")
                     if (d == "Up" and r["sense"] != "<") or (d == "Down" and r["sense"] != ">")]
        out.append((pen, gap, names))
    return out


@pytest.mark.parametrize("case", range(24))
def test_random_models_against_every_subset(make, case):
    rng = random.Random(1000 + case)
    least = 0
    while least == 0:  # a model feasible already has nothing to count
        variables, rows = random_model(rng)
        least, best = brute_force(variables, rows)
    big_m, int_tol, feas_tol = SETTINGS[case % len(SETTINGS)]
    inf = PMR.INFINITY
    for minrelax in (False, True):
        m = make()
        m.Params.FeasRelaxBigM = big_m
        m.Params.IntFeasTol = int_tol
        m.Params.FeasibilityTol = feas_tol
        x, constrs = build(m, variables, rows)
        lbpen = [v["relax"][1] if v["relax"] and v["relax"][0] == "lb" else inf for v in variables]
        ubpen = [v["relax"][1] if v["relax"] and v["relax"][0] == "ub" else inf for v in variables]
        rhspen = [r["pen"] if r["pen"] is not None else inf for r in rows]
        if least is None:
            if minrelax:
                with pytest.raises(pm.PelmoraError) as e:
                    m.feasRelax(PMR.FEASRELAX_CARDINALITY, True, x, lbpen, ubpen, constrs, rhspen)
                assert e.value.errno == PMR.ERROR_INVALID_ARGUMENT
            else:
                m.feasRelax(PMR.FEASRELAX_CARDINALITY, False, x, lbpen, ubpen, constrs, rhspen)
                m.optimize()
                assert m.Status in (PMR.INFEASIBLE, PMR.INF_OR_UNBD)
            continue
        value = m.feasRelax(PMR.FEASRELAX_CARDINALITY, minrelax, x, lbpen, ubpen, constrs, rhspen)
        m.optimize()
        assert m.Status == PMR.OPTIMAL
        assert value == (pytest.approx(least) if minrelax else 0.0)
        assert m.ObjVal == pytest.approx(best if minrelax else least, abs=1e-6)
        # Each element violated has its count set; without minrelax the
        # counts set are exactly the violated ones, weighing the least count.
        violated = 0.0
        for pen, gap, names in violations(variables, rows, [v.X for v in x]):
            counts = [m.getVarByName(n).X for n in names]
            if gap > 10 * feas_tol:
                violated += pen
                assert max(counts) > 0.5, (names, gap, counts)
            elif gap <= feas_tol and not minrelax:
                assert max(counts) < 0.5, (names, gap, counts)
        if not minrelax:
            assert violated == pytest.approx(least)
        assert violated <= least + 1e-9
