"""Reading MQuadExpr cells back as plain data, and models whose variables
sit at known values for evaluation checks."""
import numpy as np

import rivovivir as pm


def quad_terms(qe):
    """A QuadExpr as (constant, [(coefficient, name)], [(coefficient, name, name)])."""
    le = qe.getLinExpr()
    linear = [(le.getCoeff(i), le.getVar(i).VarName) for i in range(le.size())]
    quadratic = [(qe.getCoeff(i), qe.getVar1(i).VarName, qe.getVar2(i).VarName)
                 for i in range(qe.size())]
    return (le.getConstant(), linear, quadratic)


def cells(e):
    """Every cell of an MQuadExpr, either layout, in row-major order, as
    quad_terms gives it; the expression keeps its layout and its value."""
    full = e._to_full() if e._is_compact else e
    lin = full._ndle._to_full() if full._ndle._is_compact else full._ndle
    return [quad_terms(q + le) for q, le in zip(full._qearr.flat, lin._learr.flat)]


def quadratic(e):
    """The quadratic terms of every cell, as a list per cell."""
    return [q for _, _, q in cells(e)]


def fixed_model(values):
    """A solved model whose variables x0, x1, ... are fixed at `values`."""
    model = pm.Model("fixed")
    model.Params.OutputFlag = 0
    added = [model.addVar(lb=v, ub=v, name="x%d" % i) for i, v in enumerate(values)]
    model.update()
    model.optimize()
    return model, pm.MVar.fromlist(added)
