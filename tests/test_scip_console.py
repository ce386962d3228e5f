"""What SCIP's LP solver writes to the standard streams itself, past SCIP's
messages: its warning when SCIP tightens the LP's feasibility tolerance to
1e-12 under numerical trouble goes to the log, and nowhere with OutputFlag
0."""
import numpy as np

import rivovivir as pm
from scip_helpers import solve, to_scip
from solve_helpers import make  # noqa: F401

WARNING = "Cannot set feasibility tolerance to small value 1e-12 without GMP - using 1e-10."


def hilbert_rows(m):
    """Rows of a Hilbert matrix (columns in units from 1e-3 to 1e3), sides
    just off an integer point, at the finest tolerances: SCIP's LP runs into
    numerical trouble and tightens its tolerance."""
    rng = np.random.default_rng(0)
    n = int(rng.integers(6, 12))
    x = [m.addVar(lb=-1e6, ub=1e6, vtype="I" if j % 3 == 0 else "C") for j in range(n)]
    h = 1.0 / (np.arange(n)[:, None] + np.arange(n)[None, :] + 1.0) * 10.0 ** rng.integers(-3, 4, n)[None, :]
    b = h @ rng.integers(-5, 6, n)
    for i in range(n - 1):
        m.addLConstr(pm.LinExpr(list(h[i]), x), "<" if i % 2 else ">", float(b[i] + rng.standard_normal() * 1e-7))
    m.setObjective(pm.LinExpr(list(rng.standard_normal(n)), x))
    to_scip(m)
    m.Params.FeasibilityTol = m.Params.IntFeasTol = m.Params.MIPGap = 1e-9
    return m


def test_the_lp_solvers_own_warning_goes_to_the_log_only(make, capfd):
    lines = solve(hilbert_rows(make()))
    assert WARNING + "\n" in lines
    m = hilbert_rows(make())
    m.Params.OutputFlag = 0
    m.optimize()
    out, err = capfd.readouterr()
    assert (out, err) == ("", "")
