"""Variable and constraint handles for the expression tests, made without a
model: the expressions only read a handle's fields and ask it for its name,
its sameness and its value."""
import rivovivir as pm

MODEL = object()  # stands for a model's handle object


def plain_var(colno, cmodel=MODEL):
    """A real Var handle with the given fields."""
    v = object.__new__(pm.Var)
    v.__dict__.update(_cmodel=cmodel, _colno=colno)
    return v


class NamedVar(pm.Var):
    """A Var that answers _safename, sameAs and repr from its own fields,
    and carries its solution value as the instance attribute `x`."""

    def _safename(self):
        if self._colno == -1:
            return ("*Awaiting Model Update*", True, False)
        if self._colno == -2:
            return ("*Removed*", False, True)
        return (self.__dict__["name"], False, False)

    def sameAs(self, other):
        return isinstance(other, pm.Var) and self.__dict__ == other.__dict__

    def __getattr__(self, name):
        raise AttributeError(name)

    def __repr__(self):
        return "<pelmora.Var %s>" % self._safename()[0]


def named_var(name, colno, x=None, cmodel=MODEL):
    v = object.__new__(NamedVar)
    v.__dict__.update(_cmodel=cmodel, _colno=colno, name=name)
    if x is not None:
        v.__dict__["x"] = x
    return v


class NamedConstr(pm.Constr):
    """A Constr whose ConstrName is its own field."""

    def getAttr(self, attrname):
        assert attrname == "ConstrName"
        return self.__dict__["name"]

    def __getattr__(self, name):
        raise AttributeError(name)


def named_constr(name, rowno):
    c = object.__new__(NamedConstr)
    c.__dict__.update(_cmodel=MODEL, _rowno=rowno, name=name)
    return c


def terms(expr):
    """The (coefficient, variable) pairs of a LinExpr, in order."""
    return [(expr.getCoeff(i), expr.getVar(i)) for i in range(expr.size())]


def qterms(expr):
    """The (coefficient, var1, var2) triples of a QuadExpr, in order."""
    return [(expr.getCoeff(i), expr.getVar1(i), expr.getVar2(i)) for i in range(expr.size())]


def state(expr):
    """The pickled state of an expression: its fields in name order."""
    return expr.__reduce__()[2]


def chained(*nodes):
    """A LinExpr chain from (constant, coeffs, vars) triples, head first."""
    tail = None
    for constant, coeffs, vars in reversed(nodes):
        node = pm.LinExpr.__new__(pm.LinExpr)
        node.__setstate__((list(coeffs), constant, tail, list(vars)))
        tail = node
    return tail
