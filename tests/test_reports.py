"""The model's reports and listing: printStats, printQuality,
_getConstrName, printAttr and display, line by line as they reach
Model.message."""
import pytest

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import knapsack, lp, new_env


class Recorder(pm.Model):
    """A model that keeps the lines it prints."""

    def message(self, msg):
        self._lines.append(msg)


@pytest.fixture
def env():
    e = new_env(0)
    yield e
    e.dispose()


@pytest.fixture
def new(env):
    made = []

    def factory(cls=Recorder, build=None):
        m = cls(env=env)
        m._lines = []
        made.append(m)
        return build(m) if build else m

    yield factory
    for m in made:
        m.dispose()


def printed(m, method, *args):
    m._lines = []
    getattr(m, method)(*args)
    return m._lines


def solved(m):
    m.optimize()
    return m


# ---- printStats

def test_statistics_of_a_small_lp(new):
    m = solved(new(build=lp))
    assert printed(m, "printStats") == [
        "",
        "Statistics for model Unnamed:",
        "  Linear constraint matrix    : 2 Constrs, 2 Vars, 4 NZs",
        "  Matrix coefficient range    : [ 1, 3 ]",
        "  Objective coefficient range : [ 1, 2 ]",
        "  Variable bound range        : [ 0, 0 ]",
        "  RHS coefficient range       : [ 4, 6 ]",
    ]


@pytest.mark.parametrize("binaries, line", [
    (1, "  Variable types              : 7 Continuous, 3 Integer (1 Binary)"),
    (0, "  Variable types              : 7 Continuous, 3 Integer"),
])
def test_statistics_count_variable_types(new, binaries, line):
    m = new()
    m.ModelName = "mix"
    for j in range(10):
        vtype = PMR.CONTINUOUS if j < 7 else PMR.BINARY if j - 7 < binaries else PMR.INTEGER
        m.addVar(vtype=vtype, ub=1e5 * (j + 1), obj=j)
    m.update()
    x = m.getVars()[0]
    m.addQConstr(x * x <= 1)
    m.update()
    assert printed(m, "printStats") == [
        "",
        "Statistics for model mix:",
        "  Linear constraint matrix    : 0 Constrs, 10 Vars, 0 NZs",
        line,
        "  Quadratic constraints       : 1 Constrs, 1 NZs",
        "  Matrix coefficient range    : [ 0, 0 ]",
        "  Objective coefficient range : [ 1, 9 ]",
        "  Variable bound range        : [ 100000, 1e+06 ]",
        "  RHS coefficient range       : [ 0, 0 ]",
    ]


# ---- printQuality and _getConstrName

def test_quality_of_a_mip_solution(new):
    m = solved(new(build=knapsack))
    assert printed(m, "printQuality") == [
        "",
        "Solution quality statistics for model Unnamed :",
        "  Maximum violation:",
        "    Bound       : 0.00000000e+00",
        "    Constraint  : 0.00000000e+00",
        "    Integrality : 0.00000000e+00",
    ]


def test_quality_of_an_lp_solution(new):
    m = new(build=lp)
    m.ModelName = "small"
    solved(m)
    assert printed(m, "printQuality") == [
        "",
        "Solution quality statistics for model small :",
        "  Maximum violation (unscaled/scaled):",
        "    Bound           : 0.00000000e+00 / 0.00000000e+00",
        "    Constraint      : 0.00000000e+00 / 0.00000000e+00",
        "    Dual            : 0.00000000e+00 / 0.00000000e+00",
    ]


@pytest.mark.parametrize("build", [lp, knapsack])
def test_quality_without_a_solution(new, build):
    m = new(build=build)
    m.update()
    m._lines = []
    with pytest.raises(pm.PelmoraError) as e:
        m.printQuality()
    assert (e.value.errno, e.value.message) == (0, "No solution information available")
    assert m._lines == ["", "Solution quality statistics for model Unnamed :"]


class Violated(Recorder):
    """Violation figures as a solution with violations reports them; the
    element positions point into the real model."""
    BoundVio, BoundSVio, BoundVioIndex = 2.5e-07, 1e-08, 1
    ConstrVio, ConstrSVio, ConstrVioIndex = 3e-06, 3e-06, 0
    IntVio, IntVioIndex = 0.0, 0
    DualVio, DualSVio, DualVioIndex = 1e-09, 1e-09, 1
    ComplVio, ComplVioIndex = 4e-09, 0


def test_quality_names_the_worst_elements(new):
    m = new(Violated, lp)
    m.optimize()
    assert printed(m, "printQuality")[2:] == [
        "  Maximum violation (unscaled/scaled):",
        "    Bound           : 2.50000000e-07 / 1.00000000e-08 (y)",
        "    Constraint      : 3.00000000e-06 / 3.00000000e-06 (c0)",
        "    Dual            : 1.00000000e-09 / 1.00000000e-09 (c1)",
        "    Complementarity : 4.00000000e-09" + " " * 18 + "(x)",
    ]


class Unnamable(Violated):
    """Positions outside the element lists, no dual figures, no tiny
    complementarity row."""
    BoundVioIndex, ConstrVioIndex = 7, 9
    ComplVio = 1e-12

    @property
    def DualVio(self):
        raise ValueError("no duals")


def test_quality_rows_without_names(new):
    m = new(Unnamable, lp)
    m.optimize()
    assert printed(m, "printQuality")[3:] == [
        "    Bound           : 2.50000000e-07 / 1.00000000e-08",
        "    Constraint      : 3.00000000e-06 / 3.00000000e-06",
    ]


class WithOtherKinds(Recorder):
    """One SOS constraint and two general constraints beside the real linear
    and quadratic constraints."""
    NumSOS = 1

    def getGenConstrs(self):
        class Gen:
            def __init__(self, name):
                self.GenConstrName = name
        return [Gen(""), Gen("g1")]


def test_constraint_names_over_all_kinds(new):
    m = new(WithOtherKinds)
    x = m.addVar(name="x")
    for name in ("a", "", "c"):
        m.addConstr(x <= 1, name=name)
    m.addQConstr(x * x <= 1, name="")
    m.addQConstr(x * x <= 2, name="q1")
    m.update()
    names = [m._getConstrName(i) for i in range(8)]
    assert names == ["a", "R1", "c", "QC0", "q1", "SOS0", "GC0", "g1"]
    with pytest.raises(IndexError):
        m._getConstrName(8)


# ---- printAttr

def test_attribute_table_of_variables(new):
    m = solved(new(build=lp))
    assert printed(m, "printAttr", "X") == [
        "",
        "    Variable            X ",
        "-------------------------",
        "           x            3 ",
        "           y            1 ",
    ]
    assert printed(m, "printAttr", ["Pi", "Slack"])[1:] == [
        "  Constraint           Pi        Slack ",
        "--------------------------------------",
        "          c0          0.5            0 ",
        "          c1          0.5            0 ",
    ]


def test_attribute_rows_are_filtered_by_name_and_size(new):
    m = new()
    for name, lb, ub in [("x1", 0, 0), ("x2", 5e-07, 1), ("y", -2e-06, 0), ("x3", -2e-06, 0), ("xx", 0, 3)]:
        m.addVar(lb=lb, ub=ub, name=name)
    m.update()
    assert printed(m, "printAttr", "LB")[3:] == ["           y       -2e-06 ", "          x3       -2e-06 "]
    assert printed(m, "printAttr", ["LB", "UB"], "x*")[3:] == [
        "          x2        5e-07            1 ",
        "          x3       -2e-06            0 ",
        "          xx            0            3 ",
    ]
    # A text attribute shows every row that passes the filter.
    assert printed(m, "printAttr", "VarName", "x?")[3:] == [
        "          x1           x1 ", "          x2           x2 ", "          x3           x3 ", "          xx           xx "]


def test_attribute_table_of_the_model(new):
    m = solved(new(build=lp))
    assert printed(m, "printAttr", "ObjVal") == ["", "      ObjVal ", "------------", "           5 "]
    assert printed(m, "printAttr", ("NumConstrs", "ModelName", "ObjCon"))[1:] == [
        "  NumConstrs    ModelName       ObjCon ",
        "-" * 38,
        "           2                         0 ",
    ]
    assert printed(m, "printAttr", []) == ["", "", "", ""]


@pytest.mark.parametrize("attrname, error, errno, text", [
    (["X", "Pi"], pm.PelmoraError, 0, "Attribute types are not compatible"),
    (5, pm.PelmoraError, 0, "Invalid argument"),
    ("NoSuchAttribute", AttributeError, None, None),
])
def test_attribute_table_refusals_print_nothing(new, attrname, error, errno, text):
    m = solved(new(build=lp))
    m._lines = []
    with pytest.raises(error) as e:
        m.printAttr(attrname)
    if errno is not None:
        assert (e.value.errno, e.value.message) == (errno, text)
    assert m._lines == []


# ---- display

def test_listing_of_a_model(new):
    m = new(build=lp)
    m.update()
    assert printed(m, "display") == [
        "Maximize",
        "  x + 2.0 y",
        "Subject To",
        "  c0: x + y <= 4",
        "  c1: x + 3.0 y <= 6",
    ]
    c1 = m.getConstrs()[1]
    assert printed(m, "display", c1) == ["  c1: x + 3.0 y <= 6"]
    assert printed(m, "display", m.getVars()[0]) == []


def test_listing_of_bounds_and_integrality(new):
    m = new()
    for name, vtype, lb, ub in [
        ("c", "C", 0, PMR.INFINITY), ("free", "C", -PMR.INFINITY, PMR.INFINITY), ("low", "C", 2, PMR.INFINITY),
        ("b", "B", 0, 1), ("off", "B", 0, 0), ("big", "I", 0, 1e9), ("ten", "I", 0, 10), ("s", "S", 0, 4),
    ]:
        m.addVar(lb=lb, ub=ub, vtype=vtype, name=name)
    x = m.getVars
    m.update()
    q = m.addQConstr(x()[0] * x()[0] + x()[1] == 3, name="q")
    m.update()
    assert printed(m, "display") == [
        "Minimize",
        "  0.0",
        "Subject To",
        "  q: free + [ c ^ 2 ] = 3",
        "Bounds",
        "  free free",
        "  2 <= low <= inf",
        "  off = 0",
        "  0 <= ten <= 10",
        "  0 <= s <= 4",
        "Binaries",
        "  ['b', 'off']",
        "General Integers",
        "  ['big', 'ten']",
    ]
    assert printed(m, "display", q) == ["  q: free + [ c ^ 2 ] = 3"]


def test_long_listing_lines_are_wrapped(new):
    m = new()
    xs = [m.addVar(name="var%02d" % j) for j in range(30)]
    m.update()
    m.setObjective(pm.quicksum((j + 1) * v for j, v in enumerate(xs)))
    # A constraint line of exactly 90 characters goes out whole.
    short = m.addConstr(pm.quicksum(xs[:8]) >= 1, name="n" * 20)
    long = m.addConstr(pm.quicksum(xs[:8]) >= 10, name="n" * 20)
    m.update()
    assert [len(line) for line in printed(m, "display", short)] == [90]
    first, rest = printed(m, "display", long)
    assert first == ("  " + "n" * 20 + ": " + " + ".join(v.VarName for v in xs[:8]) + " >=").strip()
    assert rest == " 10"
    listing = printed(m, "display")
    objective = listing[1:listing.index("Subject To")]
    assert len(objective) > 2 and all(len(line) <= 90 for line in objective)
    assert all(line[0] in "+-" for line in objective[1:])


def test_reports_of_a_disposed_model(new):
    m = new(build=lp)
    m.dispose()
    for method, args in [("printStats", ()), ("printQuality", ()), ("printAttr", ("X",)), ("display", ()),
                         ("_getConstrName", (0,))]:
        with pytest.raises(pm.PelmoraError) as e:
            getattr(m, method)(*args)
        assert (e.value.errno, e.value.message) == (0, "Model has already been freed")


def test_reports_reach_the_log(tmp_path, env):
    m = pm.Model(env=env)
    try:
        lp(m)
        m.update()
        m.setParam("LogFile", str(tmp_path / "m.log"))
        m.setParam("OutputFlag", 1)
        m.display()
        assert (tmp_path / "m.log").read_text().splitlines()[-3:] == [
            "Subject To", "  c0: x + y <= 4", "  c1: x + 3.0 y <= 6"]
    finally:
        m.dispose()
