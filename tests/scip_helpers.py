"""Models sent to SCIP, solved with a callback, and their pools."""
import rivovivir as pm
from rivovivir import PMR

CB = PMR.Callback


def to_scip(m):
    """Sends m to SCIP: u^2 - v^2 <= 1 over u = v = 0 is not convex (nor a
    cone) and passes the convexity check only with the PSDTol raised."""
    u, v = m.addVar(lb=0, ub=0, name="u"), m.addVar(lb=0, ub=0, name="v")
    m.addQConstr(u * u - v * v <= 1)
    m.Params.PSDTol = 10
    return m


def solve(m, body=lambda model, where: None):
    """Solves m with a callback running body(model, where) (its exceptions
    are recorded as failures of the test) and checks that SCIP answered;
    returns the log's lines."""
    lines, errors = [], []

    def callback(model, where):
        if where == CB.MESSAGE:
            lines.append(model.cbGet(CB.MSG_STRING))
        try:
            body(model, where)
        except Exception as e:  # noqa: BLE001 - reported below
            errors.append(e)

    m.Params.OutputFlag, m.Params.LogToConsole = 1, 0
    m.optimize(callback)
    assert errors == []
    assert any(line.startswith("Solving with SCIP") for line in lines)
    return lines


def pool(m, x):
    """The pool's entries: (PoolObjVal, x rounded) of each, in order."""
    points = []
    for k in range(m.SolCount):
        m.Params.SolutionNumber = k
        points.append((m.PoolObjVal, tuple(round(v) for v in m.getAttr("Xn", x))))
    return points
