"""Models with SOS and general constraints built, solved and written from
Python: known optima, the refusal of a missing bound as a PelmoraError, and
every kind written to and read back from LP and MPS files."""
import math

import pytest

import rivovivir as pm
from model_helpers import model, refused  # noqa: F401
from rivovivir import PMR


@pytest.fixture
def quiet(model):
    model.Params.OutputFlag = 0
    return model


def test_max_of_fixed_variables_and_a_constant(quiet):
    m = quiet
    x, y = m.addVar(lb=1, ub=1), m.addVar(lb=3, ub=3)
    z = m.addVar(lb=-10, ub=10, obj=1)
    m.addConstr(z == pm.max_(x, y, constant=2))
    m.optimize()
    assert (m.Status, z.X) == (PMR.OPTIMAL, pytest.approx(3.0))
    y.LB = y.UB = 0
    m.optimize()
    assert z.X == pytest.approx(2.0)


def test_sos2_interpolation(quiet):
    # x = sum w_i p_i, y = sum w_i p_i^2 with w an SOS2: y interpolates between neighbours only
    m = quiet
    points = [0.0, 1.0, 2.0, 3.0]
    w = [m.addVar(ub=1) for _ in points]
    x, y = m.addVar(lb=1.5, ub=1.5), m.addVar(ub=100, obj=-1)
    m.addConstr(pm.quicksum(w) == 1)
    m.addConstr(x == pm.quicksum(wi * p for wi, p in zip(w, points)))
    m.addConstr(y == pm.quicksum(wi * p * p for wi, p in zip(w, points)))
    m.addSOS(PMR.SOS_TYPE2, w, points)
    m.optimize()
    assert y.X == pytest.approx(2.5)  # 0.5 * 1 + 0.5 * 4, not 0.5 * 0 + 0.5 * 9


@pytest.mark.parametrize("bonus, switched", [(0.5, 0), (1.5, 1)])
def test_indicator_switches_a_row(quiet, bonus, switched):
    m = quiet
    x, y = m.addVar(ub=1), m.addVar(ub=1)
    b = m.addVar(vtype=PMR.BINARY)
    m.addConstr((b == 1) >> (x + y <= 1))
    m.setObjective(x + y + bonus * b, PMR.MAXIMIZE)
    m.optimize()
    assert (round(b.X), x.X + y.X) == (switched, pytest.approx(1.0 if switched else 2.0))


def two_indicators(m, need):
    """x <= 2 + a and x >= 2 + need - r, where b = 0 holds a at 0 and w = 0
    holds r at 0; b costs 2, w 5. a's bound makes its indicator's big-M 1e6."""
    b, w = m.addVar(vtype=PMR.BINARY, name="b"), m.addVar(vtype=PMR.BINARY, name="w")
    x, a, r = m.addVar(name="x"), m.addVar(ub=1e6, name="a"), m.addVar(ub=2 + need, name="r")
    m.addConstr(x - a <= 2)
    m.addConstr(x + r >= 2 + need)
    m.addGenConstrIndicator(b, 0, a, PMR.LESS_EQUAL, 0)
    m.addGenConstrIndicator(w, 0, r, PMR.LESS_EQUAL, 0)
    m.setObjective(2 * b + 5 * w)
    return b, w, x


@pytest.mark.parametrize("presolve", [-1, 0])
def test_indicator_holds_whatever_the_integrality_tolerance(quiet, presolve):
    # b = 1e-6, integral at the default tolerance, once carried a = 1.
    m = quiet
    m.Params.Presolve = presolve
    b, w, x = two_indicators(m, 1.0)
    m.optimize()
    assert (m.Status, m.ObjVal, m.ObjBound) == (PMR.OPTIMAL, pytest.approx(2.0), pytest.approx(2.0))
    assert (b.X, w.X, x.X) == (pytest.approx(1.0), pytest.approx(0.0), pytest.approx(3.0))


def two_needs(m, need):
    """x and y each at least 2 + need and at most 2 unless b (cost 2) frees a
    or w (cost 5) frees r; the bounds of a and r make both big-Ms 1e6. The
    optimum 7 takes both binaries; an incumbent at 7 found before the root
    fixes neither of them, where with one binary it fixed that one."""
    b, w = m.addVar(vtype=PMR.BINARY, name="b"), m.addVar(vtype=PMR.BINARY, name="w")
    x, a = m.addVar(name="x"), m.addVar(ub=1e6, name="a")
    y, r = m.addVar(name="y"), m.addVar(ub=1e6, name="r")
    m.addConstr(x - a <= 2)
    m.addConstr(x >= 2 + need)
    m.addConstr(y - r <= 2)
    m.addConstr(y >= 2 + need)
    m.addGenConstrIndicator(b, 0, a, PMR.LESS_EQUAL, 0)
    m.addGenConstrIndicator(w, 0, r, PMR.LESS_EQUAL, 0)
    m.setObjective(2 * b + 5 * w)
    return b, w


@pytest.mark.parametrize("stop", [False, True])
def test_indicator_search_beyond_the_finest_tolerance(model, stop):
    # a = r = 5e-5 take b = w = 5e-11, integral even at HiGHS's finest
    # tolerance; without presolve HiGHS answers so, and the solve splits on
    # them. Stopped as the search begins, it keeps no answer that leaves a
    # row unmet.
    m = model
    m.Params.LogToConsole, m.Params.Presolve, m.Params.Heuristics = 0, 0, 0
    binaries = two_needs(m, 5e-5)
    lines = []

    def callback(cb_model, where):
        if where == PMR.Callback.MESSAGE:
            lines.append(cb_model.cbGet(PMR.Callback.MSG_STRING))
            if stop and lines[-1].startswith("An indicator's binary"):
                cb_model.terminate()

    m.optimize(callback)
    assert "An indicator's binary within the integrality tolerance leaves its row unmet: the search splits on " \
           "such binaries\n" in lines
    if not stop:
        assert (m.Status, m.ObjVal, m.ObjBound) == (PMR.OPTIMAL, 7.0, pytest.approx(7.0))
        assert [binary.X for binary in binaries] == [1.0, 1.0]
        assert any(line.startswith("Indicator search: best objective 7, bound") for line in lines)
        return
    assert m.Status == PMR.INTERRUPTED and m.ObjBound <= 7.0
    # Each row needs its binary at 1: the search's best so far has both.
    for k in range(m.SolCount):
        m.Params.SolutionNumber = k
        assert [binary.Xn for binary in binaries] == [1.0, 1.0]


def test_exp_within_the_piece_error_at_the_optimum(quiet):
    m = quiet
    x, y = m.addVar(ub=2), m.addVar(lb=-100, ub=100)
    m.addGenConstrExp(x, y, options="FuncPieceError=1e-4")
    m.setObjective(3 * x - y, PMR.MAXIMIZE)
    m.optimize()
    assert abs(y.X - math.exp(x.X)) <= 1.01e-4
    assert m.ObjVal == pytest.approx(3 * math.log(3) - 3, abs=1.01e-4)


def test_missing_bound_is_a_pelmora_error(quiet):
    m = quiet
    x, y, z = m.addVar(name="x"), m.addVar(name="y"), m.addVar(name="z")
    m.addGenConstrMax(z, [x, y], name="m")
    with refused(PMR.ERROR_NOT_SUPPORTED, "General constraint 'm' needs a finite upper bound on variable 'x'"):
        m.optimize()
    assert m.NumVars == 3


def test_counts_and_solution_show_only_the_users_elements(quiet):
    m = quiet
    x = [m.addVar(ub=1, obj=-c) for c in (1, 2, 3)]
    m.addSOS(PMR.SOS_TYPE1, x)
    m.optimize()
    assert (m.NumVars, m.NumConstrs, m.NumIntVars, m.ObjVal) == (3, 0, 0, pytest.approx(-3.0))
    assert len(m.getAttr("X", m.getVars())) == 3


def every_kind(m):
    a, b, c, d = [m.addVar(lb=-5, ub=5, name=n) for n in "abcd"]
    e = m.addVar(vtype=PMR.BINARY, name="e")
    m.addSOS(PMR.SOS_TYPE1, [a, b], [1, 2])
    m.addSOS(PMR.SOS_TYPE2, [a, b, c], [3, 4, 5])
    m.addGenConstrMax(d, [a, b], 1.5, "mx")
    m.addGenConstrMin(d, [a, b], name="mn")
    m.addGenConstrAbs(d, a, "ab")
    m.addGenConstrAnd(e, [e], "an")
    m.addGenConstrOr(e, [e], "or")
    m.addGenConstrNorm(d, [a, b], PMR.INFINITY, "nm")
    m.addGenConstrIndicator(e, 0, a + 2 * b, PMR.LESS_EQUAL, 3, "ind")
    m.addGenConstrPWL(a, b, [0, 1, 1, 2], [1, 2, 3, 0], "pw")
    m.addGenConstrPoly(a, b, [1, 0, 2], "po", "FuncPieces=3")
    m.addGenConstrExp(a, c, "ex")
    m.addGenConstrExpA(a, b, 2.5, "ea")
    m.addGenConstrLog(a, c, "lo", "FuncPieceRatio=0.5")
    m.addGenConstrLogA(a, c, 10, "la")
    m.addGenConstrPow(a, b, 3, "pw3", "FuncPieceError=0.01 FuncMaxVal=50")
    m.addGenConstrSin(a, c, "si")
    m.addGenConstrCos(a, c, "co", "FuncPieceLength=0.2 FuncPieces=1")
    m.addGenConstrTan(a, c, "ta")
    m.addGenConstrLogistic(a, c, "lg")
    m.setPWLObj(c, [0, 1], [2, 3])
    m.update()


QUERIES = ["Max", "Min", "Abs", "And", "Or", "Norm", "Indicator", "PWL", "Poly", "Exp", "ExpA", "Log", "LogA", "Pow",
           "Sin", "Cos", "Tan", "Logistic"]


def described(m):
    """Every SOS and general constraint of m with names in place of handles."""
    def plain(value):
        if isinstance(value, pm.Var):
            return value.VarName
        if isinstance(value, list):
            return [plain(v) for v in value]
        if isinstance(value, pm.LinExpr):
            return str(value)
        return value
    sos = [plain(list(m.getSOS(s))) for s in m.getSOSs()]
    gens = [(g.GenConstrName, g.GenConstrType, [g.FuncPieces, g.FuncPieceError, g.FuncPieceLength, g.FuncPieceRatio],
             plain(list(getattr(m, "getGenConstr" + QUERIES[g.GenConstrType])(g)))) for g in m.getGenConstrs()]
    return sos, gens, m.getPWLObj(m.getVarByName("c"))


@pytest.mark.parametrize("suffix", ["lp", "mps"])
def test_every_kind_round_trips_through_model_files(model, tmp_path, suffix):
    every_kind(model)
    path = str(tmp_path / ("m." + suffix))
    model.write(path)
    copy = pm.read(path)
    try:
        assert described(copy) == described(model)
        copy.write(str(tmp_path / "again.lp"))  # FuncMaxVal has no attribute: it stays in the options text
        assert "pw3: b = POW ( a ) EXPONENT 3 OPTIONS FuncPieceError=0.01 FuncMaxVal=50\n" in (
            tmp_path / "again.lp").read_text()
    finally:
        copy.dispose()
