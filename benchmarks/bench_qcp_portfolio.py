"""A 1,000-asset portfolio with a variance limit (max mu'x s.t. sum x = 1,
x >= 0, x'Sx <= limit, S a dense covariance of a ten-factor model), solved by
cutting planes, against the same model with the variance in the objective
(max mu'x - lambda x'Sx, a QP that HiGHS solves itself) at the weight lambda
that gives the same portfolio (the limit's QCPi). Prints the rounds, both
optimize times and their ratio, which must stay within 10, and the largest
difference of the two portfolios.

    PYTHONPATH=<build dir> python benchmarks/bench_qcp_portfolio.py [--assets N]
"""
import argparse
import sys
import time

import numpy as np

import rivovivir as pm
from rivovivir import PMR


def market(n, factors=10, seed=1):
    rng = np.random.default_rng(seed)
    loadings = rng.normal(size=(n, factors)) * 0.05
    specific = rng.uniform(0.01, 0.05, n) ** 2
    return rng.uniform(0.02, 0.15, n), loadings @ loadings.T + np.diag(specific)


def build(env, mu, cov, limit=None, weight=None):
    n = len(mu)
    m = pm.Model("portfolio", env=env)
    x = list(m.addVars(n, name="x").values())
    m.addConstr(pm.quicksum(x) == 1, name="budget")
    rows, cols = np.triu_indices(n)
    coef = np.where(rows == cols, cov[rows, cols], 2.0 * cov[rows, cols])
    variance = pm.QuadExpr()
    variance.addTerms(coef.tolist(), [x[i] for i in rows], [x[j] for j in cols])
    ret = pm.LinExpr(mu.tolist(), x)
    if limit is not None:
        m.addQConstr(variance <= limit, name="risk")
        m.setObjective(ret, PMR.MAXIMIZE)
    else:
        m.setObjective(ret - weight * variance, PMR.MAXIMIZE)
    m.update()
    return m, x


def timed_optimize(m):
    lines = []
    start = time.perf_counter()
    m.optimize(lambda model, where: lines.append(model.cbGet(PMR.Callback.MSG_STRING))
               if where == PMR.Callback.MESSAGE else None)
    return time.perf_counter() - start, sum(line.startswith("Round") for line in lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--assets", type=int, default=1000)
    args = parser.parse_args()
    mu, cov = market(args.assets)
    with pm.Env(params={"OutputFlag": 1, "LogToConsole": 0, "QCPDual": 1}) as env:
        limited, x = build(env, mu, cov, limit=0.02 ** 2)
        limited_time, rounds = timed_optimize(limited)
        assert limited.Status == PMR.OPTIMAL, limited.Status
        weight = limited.getQConstrs()[0].QCPi
        penalised, y = build(env, mu, cov, weight=weight)
        penalised_time, _ = timed_optimize(penalised)
        assert penalised.Status == PMR.OPTIMAL, penalised.Status
        gap = max(abs(a.X - b.X) for a, b in zip(x, y))
        ratio = limited_time / penalised_time
        print(f"{args.assets} assets: variance limit {rounds} rounds {limited_time:.3f} s, "
              f"variance in the objective {penalised_time:.3f} s, ratio {ratio:.1f} (at most 10), "
              f"portfolios differ by {gap:.1e}")
    sys.exit(0 if ratio <= 10 and rounds <= 48 else 1)


if __name__ == "__main__":
    main()
