"""Machines that run off or within [L, U] (quantities of 1e7 to 3e8) and an
export of at least E, meeting a demand (optima of 5e8 to 3e9): HiGHS's
presolve has cut off the optimum of about 1 in 10 such models and answered
a worse point as optimal. Seeded random models, written with
semi-continuous variables and with binaries of the user's own, are checked
against every on/off pattern, each an LP solved by scipy."""
import itertools

import numpy as np
import pytest
from scipy.optimize import linprog

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import make, new_env  # noqa: F401

INF = PMR.INFINITY


def random_machines(seed):
    rng = np.random.default_rng(seed)
    lower = rng.uniform(3e7, 5e7, 8).round(-4)
    upper = (lower * rng.uniform(1.5, 6.5, 8)).round(-5)
    cost = rng.uniform(1.2, 3.5, 8).round(4)
    export = float(np.round(rng.uniform(1e7, 4e7), -4))
    price = float(np.round(rng.uniform(0.5, 1.1), 4))
    demand = float(np.round(rng.uniform(0.3, 0.9) * upper.sum(), -3))
    share = float(np.round(rng.uniform(0, 2e7), -3))
    return dict(L=lower, U=upper, C=cost, E=export, p=price, D=demand, b=share)


def build(m, f, form):
    """min C'x + p e over x_j in {0} u [L_j, U_j], e in {0} u (-inf, -E],
    sum x + e = D, x0 - 1.5 x1 <= b; with form "binaries" the switches are
    the user's, and the export a quantity f = -e of at most 1e9."""
    n = len(f["L"])
    if form == "semi":
        x = [m.addVar(lb=f["L"][j], ub=f["U"][j], vtype=PMR.SEMICONT, obj=f["C"][j]) for j in range(n)]
        e = m.addVar(lb=-INF, ub=-f["E"], vtype=PMR.SEMICONT, obj=f["p"])
        m.addConstr(pm.quicksum(x) + e == f["D"])
    else:
        x = [m.addVar(ub=f["U"][j], obj=f["C"][j]) for j in range(n)]
        z = [m.addVar(vtype=PMR.BINARY) for _ in range(n + 1)]
        for j in range(n):
            m.addConstr(x[j] <= f["U"][j] * z[j])
            m.addConstr(x[j] >= f["L"][j] * z[j])
        out = m.addVar(ub=1e9, obj=-f["p"])
        m.addConstr(out <= 1e9 * z[n])
        m.addConstr(out >= f["E"] * z[n])
        m.addConstr(pm.quicksum(x) - out == f["D"])
    m.addConstr(x[0] - 1.5 * x[1] <= f["b"])
    return m


def reference(f):
    """The optimum over every on/off pattern of the machines and the export."""
    n = len(f["L"])
    cost = np.append(f["C"], f["p"])
    share = np.zeros((1, n + 1))
    share[0, :2] = [1, -1.5]
    best = None
    for on in itertools.product((0, 1), repeat=n + 1):
        bounds = [(f["L"][j], f["U"][j]) if on[j] else (0, 0) for j in range(n)]
        bounds.append((None, -f["E"]) if on[n] else (0, 0))
        if sum(hi for lo, hi in bounds[:n]) < f["D"]:
            continue
        r = linprog(cost, A_ub=share, b_ub=[f["b"]], A_eq=np.ones((1, n + 1)), b_eq=[f["D"]], bounds=bounds)
        if r.status == 0 and (best is None or r.fun < best):
            best = r.fun
    return best


# A member of the family below on which HiGHS's presolve answered 7.72e8
# (written with semi-continuous variables) or 7.50e8 (with binaries) as optimal.
MACHINES = dict(L=[40760000.0, 36870000.0, 37380000.0, 37490000.0, 49750000.0, 42660000.0, 43490000.0, 36600000.0],
                U=[199700000.0, 78000000.0, 65700000.0, 215600000.0, 76800000.0, 272800000.0, 245100000.0,
                   198600000.0],
                C=[1.3106, 1.6771, 3.1547, 2.1947, 2.6432, 1.4812, 1.6286, 2.3437],
                E=32780000.0, p=0.8239, D=492410000.0, b=17324000.0)


@pytest.mark.parametrize("form", ["semi", "binaries", "file"])
def test_machines_with_an_export_far_out(make, tmp_path, form):
    m = build(make(), MACHINES, "semi" if form == "semi" else "binaries")
    if form == "file":  # the same with binaries, as its MPS file reads
        m.write(str(tmp_path / "machines.mps"))
        env = new_env(0)
        m = pm.read(str(tmp_path / "machines.mps"), env)
    m.optimize()
    assert (m.Status, m.ObjVal) == (PMR.OPTIMAL, pytest.approx(728132643.6, rel=1e-9))
    assert m.ObjBound <= m.ObjVal * (1 + 1e-9)
    assert [v.X for v in m.getVars()[:8]] == pytest.approx([1.34324e8, 7.8e7, 0, 0, 0, 2.36596e8, 4.349e7, 0],
                                                           abs=1e-3)
    if form == "file":
        m.dispose()
        env.dispose()


def test_random_machines_with_an_export_agree_with_every_pattern(make):
    wrong = []
    for seed in range(24):
        f = random_machines(seed)
        optimum = reference(f)
        for form in ("semi", "binaries"):
            m = build(make(), f, form)
            m.optimize()
            if m.Status != PMR.OPTIMAL or m.ObjVal != pytest.approx(optimum, rel=1e-9):
                wrong.append((seed, form, m.Status, m.ObjVal if m.SolCount else None, optimum))
    assert wrong == []
