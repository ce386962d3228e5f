"""Small infeasible models of every kind, each returning the names of its
IIS members; checking an IIS from outside: its members read from the IIS
attributes, and the subsystem they make solved without each of them in turn."""
import rivovivir as pm
from rivovivir import PMR

# Bounds outside the subsystem are widened this far rather than removed, so
# that big-M reformulations keep a bound: far beyond anything the small
# test models need.
WIDE = 20.0


def members(m):
    """The IIS as a set of (kind, index): kinds "constr", "lb", "ub", "sos",
    "qconstr", "gen"."""
    m.update()
    flags = [("constr", m.getConstrs(), "IISConstr"), ("lb", m.getVars(), "IISLB"), ("ub", m.getVars(), "IISUB"),
             ("sos", m.getSOSs(), "IISSOS"), ("qconstr", m.getQConstrs(), "IISQConstr"),
             ("gen", m.getGenConstrs(), "IISGenConstr")]
    return {(kind, i) for kind, elements, attr in flags for i, e in enumerate(elements) if e.getAttr(attr)}


def named(m, found):
    """The names of the members: constraints by name, bounds as "x.lb"."""
    m.update()
    out = set()
    for kind, i in found:
        if kind in ("lb", "ub"):
            out.add("%s.%s" % (m.getVars()[i].VarName, kind))
        elif kind == "constr":
            out.add(m.getConstrs()[i].ConstrName)
        elif kind == "gen":
            out.add(m.getGenConstrs()[i].GenConstrName)
        elif kind == "qconstr":
            out.add(m.getQConstrs()[i].QCName)
        else:
            out.add("sos%d" % i)
    return out


def status_of(m, kept):
    """Status of solving m with only the members `kept`: other constraints
    removed, other bounds widened (a binary's to [0, 1]), no objective."""
    c = m.copy()
    c.Params.OutputFlag = 0
    for kind, elements in (("constr", c.getConstrs()), ("sos", c.getSOSs()), ("qconstr", c.getQConstrs()),
                           ("gen", c.getGenConstrs())):
        for i, e in enumerate(elements):
            if (kind, i) not in kept:
                c.remove(e)
    for j, v in enumerate(c.getVars()):
        binary = v.VType == PMR.BINARY
        if ("lb", j) not in kept:
            v.LB = 0.0 if binary else -WIDE
        if ("ub", j) not in kept:
            v.UB = 1.0 if binary else WIDE
    c.setObjective(0.0)
    c.optimize()
    status = c.Status
    c.dispose()
    return status


def assert_irreducible(m, found=None):
    """The members of the IIS are infeasible together, feasible without any one."""
    found = members(m) if found is None else found
    assert status_of(m, found) == PMR.INFEASIBLE
    for member in sorted(found):
        assert status_of(m, found - {member}) == PMR.OPTIMAL, member


def parity(m):
    """2x + 2y = 3 over the integers: only integrality makes it infeasible."""
    x, y = m.addVar(vtype=PMR.INTEGER, ub=5, name="x"), m.addVar(vtype=PMR.INTEGER, ub=5, name="y")
    m.addConstr(2 * x + 2 * y == 3, name="parity")
    m.addConstr(x - y <= 4, name="spare")
    return {"parity"}


def schedule(m):
    """Tasks a, b, c overlap in time and two machines cannot take all three;
    d and e overlap only with each other. Its relaxation is feasible."""
    tasks, clashes = "abcde", [("a", "b"), ("b", "c"), ("a", "c"), ("d", "e")]
    x = {(t, k): m.addVar(vtype=PMR.BINARY, name="x_%s%d" % (t, k)) for t in tasks for k in (1, 2)}
    for t in tasks:
        m.addConstr(x[t, 1] + x[t, 2] == 1, name="assign_" + t)
    for s, t in clashes:
        for k in (1, 2):
            m.addConstr(x[s, k] + x[t, k] <= 1, name="clash_%s%s%d" % (s, t, k))
    m.setObjective(pm.quicksum(x.values()))
    return {"assign_a", "assign_b", "assign_c"} | {"clash_%s%s%d" % (s, t, k) for s, t in clashes[:3] for k in (1, 2)}


def sos1(m):
    """At most one of a, b, c nonzero, yet a + b >= 5 with both at most 4."""
    a, b, c = (m.addVar(ub=4, name=n) for n in "abc")
    m.addSOS(PMR.SOS_TYPE1, [a, b, c])
    m.addConstr(a + b >= 5, name="need")
    m.addConstr(c <= 3, name="spare")
    return {"sos0", "need", "a.ub", "b.ub"}


def indicator(m):
    """z = 1 forces x >= 5, but x <= 3; z's lower bound of 1 switches it on."""
    x, w = m.addVar(ub=10, name="x"), m.addVar(ub=10, name="w")
    z = m.addVar(vtype=PMR.BINARY, lb=1, name="z")
    m.addGenConstrIndicator(z, True, x >= 5, name="on")
    m.addConstr(x <= 3, name="cap")
    m.addConstr(x + w <= 12, name="spare")
    return {"on", "cap", "z.lb"}


def maximum(m):
    """y = max(u, v) with u >= 4 cannot stay below 3."""
    u, v = m.addVar(lb=4, ub=9, name="u"), m.addVar(ub=9, name="v")
    y = m.addVar(ub=9, name="y")
    m.addGenConstrMax(y, [u, v], name="top")
    m.addConstr(y <= 3, name="low")
    m.addConstr(v >= 1, name="spare")
    return {"top", "low", "u.lb"}


def both_ways(m):
    """An infeasible LP part (x >= 2 with x + y <= 1) beside an SOS2 and an
    AND constraint that take no part."""
    x, y = m.addVar(lb=2, name="x"), m.addVar(name="y")
    bs = [m.addVar(vtype=PMR.BINARY, name="b%d" % k) for k in range(3)]
    m.addConstr(x + y <= 1, name="r")
    m.addSOS(PMR.SOS_TYPE2, bs, [1, 2, 3])
    m.addGenConstrAnd(bs[0], bs[1:], name="and")
    return {"r", "x.lb", "y.lb"}


def crowd(m, with_sos, pairs=40):
    """Pairs a, b in [0, 4] (in SOS1 sets) or [0, 10], each with an
    indicator z = 1 -> a + b <= 6 and a row a + b >= 3. Enough members for
    the search to skip over SOS and indicators that its solutions keep."""
    out, ub = [], 4 if with_sos else 10
    for i in range(pairs):
        a, b = m.addVar(ub=ub, name="a%d" % i), m.addVar(ub=ub, name="b%d" % i)
        z = m.addVar(vtype=PMR.BINARY, name="z%d" % i)
        if with_sos:
            m.addSOS(PMR.SOS_TYPE1, [a, b])
        m.addGenConstrIndicator(z, True, a + b <= 6, name="cap%d" % i)
        m.addConstr(a + b >= 3, name="some%d" % i)
        out.append((a, b, z))
    return out


def sos_crowd(m):
    """Pair 17 needs a + b >= 5, which its set and the bounds of 4 forbid."""
    a, b, _ = crowd(m, True)[17]
    m.addConstr(a + b >= 5, name="need")
    return {"sos17", "need", "a17.ub", "b17.ub"}


def indicator_crowd(m):
    """Pair 17's indicator is on and its cap of 6 meets a + b >= 8."""
    a, b, z = crowd(m, False)[17]
    z.LB = 1
    m.addConstr(a + b >= 8, name="need")
    return {"cap17", "need", "z17.lb"}


def disc(m):
    """x^2 + y^2 <= 1 cannot reach the line x + y >= 2 (both are needed); a
    looser row and a second circle take no part."""
    x, y = m.addVar(lb=-3, ub=3, name="x"), m.addVar(lb=-3, ub=3, name="y")
    m.addQConstr(x * x + y * y <= 1, name="disc")
    m.addQConstr(x * x + y * y <= 9, name="spare_disc")
    m.addConstr(x + y >= 2, name="far")
    m.addConstr(x <= 2.5, name="spare")
    return {"disc", "far"}


def cone(m):
    """y = |a|_2 with a >= 3 cannot stay below 2."""
    a, y = m.addVar(lb=3, ub=5, name="a"), m.addVar(ub=10, name="y")
    m.addGenConstrNorm(y, [a], 2.0, name="n")
    m.addConstr(y <= 2, name="cap")
    return {"n", "cap", "a.lb"}


def power(m):
    """y = x^2 >= 5 with x in [0.5, 2]: both bounds of x are needed (x could
    be -3 without the lower one)."""
    x, y = m.addVar(lb=0.5, ub=2, name="x"), m.addVar(lb=-100, ub=100, name="y")
    m.addGenConstrPow(x, y, 2, name="square", options="FuncPieceLength=0.5")
    m.addConstr(y >= 5, name="big")
    m.addConstr(x <= 1.9, name="spare")
    return {"square", "big", "x.lb", "x.ub"}
