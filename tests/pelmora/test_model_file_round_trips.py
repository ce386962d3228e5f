"""Model files: every element kind survives a write and a read through LP and
MPS (and their generic-name forms), compressed files, hand-written fixed MPS,
and the errors of bad and unwritable files."""
import bz2
import ctypes
import gzip

import pytest

from conftest import Api, dbls, ints
from model_snapshot import fingerprint, snapshot, without_names

INVALID_ARGUMENT, FILE_READ, FILE_WRITE = 10003, 10012, 10013
INF = 1e100


def set_param(lib, m, name, value):
    assert lib.PMRsetintparam(lib.PMRgetenv(m), name, value) == 0


def build_linear(lib, api):
    """Bounds and types of every kind, rows of every sense, ranges with and without slack columns."""
    api.add_vars(9, lb=[0, -5, -INF, 2, 0, 0, 0, 1.5, -3],
                 ub=[10, 5, INF, 2, 1, INF, 7, 9, INF],
                 obj=[1, -2, 0, 3.25, 0, 1e-7, 0.1, 0, 1],
                 vtype="CCCCBINSI", names=["x", "y", "unbounded", "fixed", "b", None, "sc", "x.17", "e1"])
    api.ok(api.add_constr([0, 1], [1.0, 2.0], b"<", 10.0, "le"))
    api.ok(api.add_constr([1, 2, 5], [3.0, -1.0, 0.5], b">", -4.0, "ge"))
    api.ok(api.add_constr([0, 3, 8], [1.0, 1.0, 1.0], b"=", 2.5, "eq"))
    api.ok(lib.PMRaddrangeconstr(api.m, 2, ints([0, 1]), dbls([1.0, 1.0]), 1.0, 3.0, b"with slack"[:4]))
    api.ok(lib.PMRaddrangeconstr(api.m, 1, ints([2]), dbls([1.0]), -1e30, 5.0, b"half"))
    set_param(lib, api.m, b"UpdateMode", 0)
    api.ok(lib.PMRaddrangeconstr(api.m, 2, ints([4, 7]), dbls([2.0, 3.0]), 0.1, 0.3, b"range"))
    api.ok(lib.PMRaddrangeconstr(api.m, 1, ints([6]), dbls([1.0]), 2.0, INF, b"up"))
    set_param(lib, api.m, b"UpdateMode", 1)
    api.ok(api.add_constr([6, 7], [1.0, 1.0], b"<", 4.0, None))
    api.ok(api.add_constr([], [], b"<", 1.0, "empty"))
    api.ok(lib.PMRsetdblattr(api.m, b"ObjCon", 4.5))
    api.ok(lib.PMRsetintattr(api.m, b"ModelSense", -1))


def build_quadratic(lib, api):
    api.add_vars(3, lb=[-1, -1, -1], obj=[1, 0, 2], names=["x", "y", "z"])
    api.ok(lib.PMRsetobjective(api.m, 1, -1.5, 1, ints([0]), dbls([1.0]),
                               3, ints([1, 0, 2]), ints([0, 2, 2]), dbls([3.0, 1.0, 4.0])))
    api.ok(lib.PMRaddqconstr(api.m, 1, ints([0]), dbls([1.0]), 2, ints([0, 1]), ints([0, 2]), dbls([1.0, -2.0]),
                             b"<", 9.0, b"qc"))
    api.ok(lib.PMRaddqconstr(api.m, 1, ints([1]), dbls([2.0]), 0, None, None, None, b">", -1.0, b"linear only"[:6]))
    api.ok(lib.PMRaddqconstr(api.m, 0, None, None, 1, ints([2]), ints([2]), dbls([0.5]), b"=", 2.0, None))


def build_sos(lib, api):
    api.add_vars(4, ub=[1, 2, 3, 4], names=["a", "b", "c", "d"])
    api.ok(lib.PMRaddsos(api.m, 2, 5, ints([1, 2]), ints([0, 2]), ints([3, 1, 0, 2, 3]),
                         dbls([1.0, 2.0, 1.0, 2.0, 3.0])))


def build_general(lib, api):
    api.add_vars(12, lb=[-10] * 4 + [0] * 3 + [-10] * 5, ub=[10] * 4 + [1] * 3 + [10] * 5, vtype="CCCCBBBCCCCC",
                 names=["r", "s", "t", "u", "b1", "b2", "b3", "x", "y", "p", "q", "w"])
    m, ok = api.m, api.ok
    ok(lib.PMRaddgenconstrMax(m, b"top", 0, 2, ints([1, 2]), 4.0))
    ok(lib.PMRaddgenconstrMax(m, b"max_plain", 0, 2, ints([1, 2]), -INF))
    ok(lib.PMRaddgenconstrMin(m, b"bottom", 1, 3, ints([0, 2, 3]), 2.5))
    ok(lib.PMRaddgenconstrAbs(m, b"abs", 3, 2))
    ok(lib.PMRaddgenconstrAnd(m, b"and", 4, 2, ints([5, 6])))
    ok(lib.PMRaddgenconstrOr(m, None, 5, 2, ints([4, 6])))
    for which in (0.0, 1.0, 2.0, INF):
        ok(lib.PMRaddgenconstrNorm(m, None, 2, 2, ints([0, 1]), which))
    ok(lib.PMRaddgenconstrIndicator(m, b"ind1", 4, 1, 2, ints([0, 7]), dbls([1.0, -2.0]), b"<", 3.0))
    ok(lib.PMRaddgenconstrIndicator(m, b"ind0", 5, 0, 1, ints([8]), dbls([4.0]), b">", -1.0))
    ok(lib.PMRaddgenconstrIndicator(m, b"ind_eq", 6, 1, 0, None, None, b"=", 0.0))
    ok(lib.PMRaddgenconstrPWL(m, b"pwl", 7, 8, 4, dbls([-1, 0, 0, 2]), dbls([1, 0, 1, 5])))
    ok(lib.PMRaddgenconstrPoly(m, b"poly", 7, 9, 3, dbls([2.0, 0.0, -1.5]), b"FuncPieces=4 FuncPieceError=0.01"))
    for kind in ("Exp", "Log", "Sin", "Cos", "Tan", "Logistic"):
        ok(getattr(lib, "PMRaddgenconstr" + kind)(m, kind.lower().encode(), 7, 10, None))
    ok(lib.PMRaddgenconstrExpA(m, b"expa", 7, 10, 2.0, b"FuncPieceRatio=0.5"))
    ok(lib.PMRaddgenconstrLogA(m, b"loga", 7, 10, 10.0, None))
    ok(lib.PMRaddgenconstrPow(m, b"pow", 7, 11, 2.5, None))
    api.update()
    ok(lib.PMRsetdblattrelement(m, b"FuncPieceLength", 17, 0.25))


def build_indicators(lib, api):
    """Indicators ahead of the other kinds: the common sections of both formats hold them."""
    api.add_vars(3, ub=[1, 5, 5], vtype="BCC", names=["on", "x", "y"])
    m, ok = api.m, api.ok
    ok(lib.PMRaddgenconstrIndicator(m, b"when_on", 0, 1, 2, ints([1, 2]), dbls([1.0, -2.5]), b">", 1.5))
    ok(lib.PMRaddgenconstrIndicator(m, b"when_off", 0, 0, 1, ints([2]), dbls([3.0]), b"=", 0.0))
    ok(lib.PMRaddgenconstrMin(m, b"least", 1, 1, ints([2]), 4.0))


def build_multiobjective(lib, api):
    api.add_vars(3, names=["x", "y", "z"])
    m, ok = api.m, api.ok
    ok(lib.PMRsetobjectiven(m, 0, 2, 1.0, 1e-6, 0.0, b"first goal", 1.0, 2, ints([0, 1]), dbls([1.0, 2.0])))
    ok(lib.PMRsetobjectiven(m, 1, 1, -1.0, 0.5, 0.1, b"second", -2.0, 1, ints([2]), dbls([3.0])))
    ok(lib.PMRsetobjectiven(m, 2, 0, 2.0, 0.0, 0.0, None, 0.0, 0, None, None))


def build_piecewise_objective(lib, api):
    api.add_vars(3, lb=[-5, 0, 0], names=["x", "y", "z"])
    api.ok(lib.PMRsetpwlobj(api.m, 0, 3, dbls([-1, 0, 2]), dbls([1, 0, 3])))
    api.ok(lib.PMRsetpwlobj(api.m, 2, 2, dbls([0, 1]), dbls([0, -1])))


def build_scenarios(lib, api):
    api.add_vars(2, obj=[1, 1], names=["x", "y"])
    api.ok(api.add_constr([0, 1], [1.0, 1.0], b">", 2.0, "demand"))
    api.update()
    api.ok(lib.PMRsetintattr(api.m, b"NumScenarios", 3))
    set_param(lib, api.m, b"ScenarioNumber", 0)
    api.ok(lib.PMRsetstrattr(api.m, b"ScenNName", b"low demand"))
    api.ok(lib.PMRsetdblattrelement(api.m, b"ScenNRHS", 0, 1.0))
    api.ok(lib.PMRsetdblattrelement(api.m, b"ScenNLB", 1, 0.5))
    set_param(lib, api.m, b"ScenarioNumber", 1)
    api.ok(lib.PMRsetdblattrelement(api.m, b"ScenNUB", 0, 7.0))
    api.ok(lib.PMRsetdblattrelement(api.m, b"ScenNObj", 1, -INF))
    set_param(lib, api.m, b"ScenarioNumber", 0)


BUILDERS = [build_linear, build_quadratic, build_sos, build_general, build_indicators, build_multiobjective,
            build_piecewise_objective, build_scenarios]


@pytest.mark.parametrize("build", BUILDERS, ids=lambda b: b.__name__[6:])
@pytest.mark.parametrize("suffix", [".lp", ".mps"])
def test_every_element_kind_round_trips(lib, new_model, read_model, tmp_path, build, suffix):
    m = new_model(b"the model")
    api = Api(lib, m)
    build(lib, api)
    api.update()
    path = tmp_path / ("model" + suffix)
    api.ok(lib.PMRwrite(m, str(path).encode()))
    copy = read_model(path)
    assert snapshot(lib, copy) == snapshot(lib, m)
    assert fingerprint(lib, copy) == fingerprint(lib, m)


@pytest.mark.parametrize("suffix", [".rlp", ".rew"])
def test_generic_names(lib, new_model, read_model, tmp_path, suffix):
    m = new_model()
    api = Api(lib, m)
    build_general(lib, api)
    api.ok(api.add_constr([0], [1.0], b"<", 1.0, "row"))
    api.ok(lib.PMRaddqconstr(m, 0, None, None, 1, ints([0]), ints([0]), dbls([1.0]), b"<", 1.0, b"quad"))
    api.update()
    path = tmp_path / ("model" + suffix)
    api.ok(lib.PMRwrite(m, str(path).encode()))
    assert b"b1" not in path.read_bytes()
    copy = read_model(path)
    assert without_names(snapshot(lib, copy)) == without_names(snapshot(lib, m))
    copy_api = Api(lib, copy)
    assert copy_api.str_list("VarName", [0, 11]) == ["C0", "C11"]
    assert copy_api.str_list("ConstrName", [0]) == ["R0"]
    assert copy_api.str_list("GenConstrName", [0]) == ["GC0"]


@pytest.mark.parametrize("suffix, decompress", [(".mps.gz", gzip.decompress), (".lp.bz2", bz2.decompress),
                                                (".rew.gz", gzip.decompress)])
def test_compressed_files(lib, new_model, read_model, tmp_path, suffix, decompress):
    m = new_model()
    api = Api(lib, m)
    build_linear(lib, api)
    api.update()
    path, plain = tmp_path / ("model" + suffix), tmp_path / ("plain" + suffix.rsplit(".", 1)[0])
    api.ok(lib.PMRwrite(m, str(path).encode()))
    api.ok(lib.PMRwrite(m, str(plain).encode()))
    assert decompress(path.read_bytes()) == plain.read_bytes()
    assert without_names(snapshot(lib, read_model(path))) == without_names(snapshot(lib, m))


def fixed(*fields):
    """A line of fixed MPS: fields in columns 2-3, 5-12, 15-22, 25-36, 40-47 and 50-61."""
    line = [" "] * 61
    for start, field in zip((1, 4, 14, 24, 39, 49), fields):
        line[start:start + len(field)] = field
    return "".join(line).rstrip()


FIXED_MPS = "\n".join([
    "* A fixed-format file: names hold blanks, fields stand in their columns.",
    "NAME          FIXED MODEL",
    "OBJSENSE",
    "    MAX",
    "ROWS",
    " N  COST",
    " L  LIM 1",
    " G  LIM 2",
    " E  BAL+",
    " E  BAL-",
    " E  EQ",
    " N  FREE ROW",
    "COLUMNS",
    "    MARKER                 'MARKER'                 'INTORG'",
    fixed("", "X ONE", "COST", "1.0", "LIM 1", "1.0"),
    fixed("", "X ONE", "FREE ROW", "9.0"),
    "    MARKER                 'MARKER'                 'INTEND'",
    fixed("", "X TWO", "COST", "2.0", "LIM 2", "1.0"),
    fixed("", "X TWO", "BAL+", "1.0", "BAL-", "1.0"),
    fixed("", "UPPER", "LIM 1", "1.0", "EQ", "1.0"),
    fixed("", "LOWER", "LIM 2", "1.0"),
    fixed("", "FIXED", "BAL+", "1.0"),
    fixed("", "FREE", "BAL-", "1.0"),
    fixed("", "MINUS", "EQ", "1.0"),
    fixed("", "PLUS", "EQ", "2.0"),
    fixed("", "BINARY", "COST", "3.0"),
    fixed("", "INTLO", "EQ", "1.0"),
    fixed("", "INTUP", "EQ", "1.0"),
    fixed("", "SEMI", "EQ", "1.0"),
    "    MARKER                 'MARKER'                 'INTORG'",
    fixed("", "SEMIINT", "EQ", "1.0"),
    "    MARKER                 'MARKER'                 'INTEND'",
    "RHS",
    fixed("", "RHS", "COST", "-7.5", "LIM 1", "4.0"),
    fixed("", "RHS", "LIM 2", "1.0", "BAL+", "2.0"),
    fixed("", "RHS", "BAL-", "3.0", "EQ", "5.0"),
    fixed("", "OTHER", "LIM 1", "99.0"),
    "RANGES",
    fixed("", "RNG", "LIM 1", "2.5", "LIM 2", "1.5"),
    fixed("", "RNG", "BAL+", "4.0", "BAL-", "-4.0"),
    "BOUNDS",
    fixed("UP", "BND", "X ONE", "8.0"),
    fixed("LO", "BND", "X TWO", "-1.0"),
    fixed("UP", "BND", "UPPER", "6.0"),
    fixed("LO", "BND", "LOWER", "2.0"),
    fixed("FX", "BND", "FIXED", "3.5"),
    fixed("FR", "BND", "FREE"),
    fixed("MI", "BND", "MINUS"),
    fixed("PL", "BND", "PLUS"),
    fixed("BV", "BND", "BINARY"),
    fixed("LI", "BND", "INTLO", "-2.0"),
    fixed("UI", "BND", "INTUP", "9.0"),
    fixed("SC", "BND", "SEMI", "4.0"),
    fixed("SC", "BND", "SEMIINT", "6.0"),
    fixed("UP", "OTHERBND", "UPPER", "99.0"),
    "ENDATA",
    "anything after the end is not read",
])


def test_hand_written_fixed_mps(lib, read_model, tmp_path):
    path = tmp_path / "fixed.mps"
    path.write_text(FIXED_MPS)
    m = read_model(path)
    api = Api(lib, m)
    names = ["X ONE", "X TWO", "UPPER", "LOWER", "FIXED", "FREE", "MINUS", "PLUS", "BINARY", "INTLO", "INTUP",
             "SEMI", "SEMIINT"]
    n = len(names)
    assert api.str_list("VarName", list(range(n))) == names
    assert api.dbl_list("LB", list(range(n))) == [0, -1, 0, 2, 3.5, -INF, -INF, 0, 0, -2, 0, 0, 0]
    assert api.dbl_list("UB", list(range(n))) == [8, INF, 6, INF, 3.5, INF, INF, INF, 1, INF, 9, 4, 6]
    vtypes = (ctypes.c_char * n)()
    api.ok(lib.PMRgetcharattrlist(m, b"VType", n, ints(range(n)), vtypes))
    assert vtypes.raw == b"ICCCCCCCBIISN"
    assert api.dbl_list("Obj", list(range(n))) == [1.0, 2.0] + [0.0] * 6 + [3.0] + [0.0] * 4
    obj_con, name = ctypes.c_double(), ctypes.c_char_p()
    api.ok(lib.PMRgetdblattr(m, b"ObjCon", ctypes.byref(obj_con)))
    api.ok(lib.PMRgetstrattr(m, b"ModelName", ctypes.byref(name)))
    assert (api.int_attr("ModelSense"), obj_con.value, name.value) == (-1, 7.5, b"FIXED MODEL")
    # The free row is dropped; the second RHS and BOUNDS sets are not read.
    assert api.int_attr("NumConstrs") == 5
    assert api.str_list("ConstrName", list(range(5))) == ["LIM 1", "LIM 2", "BAL+", "BAL-", "EQ"]
    senses = (ctypes.c_char * 5)()
    api.ok(lib.PMRgetcharattrlist(m, b"Sense", 5, ints(range(5)), senses))
    assert senses.raw == b"<<<<="
    assert api.dbl_list("RHS", list(range(5))) == [4.0, 2.5, 6.0, 3.0, 5.0]
    assert [api.row(i) for i in range(5)] == [[(0, 1.0), (2, 1.0)], [(1, 1.0), (3, 1.0)], [(1, 1.0), (4, 1.0)],
                                              [(1, 1.0), (5, 1.0)], [(2, 1.0), (6, 1.0), (7, 2.0), (9, 1.0),
                                                                     (10, 1.0), (11, 1.0), (12, 1.0)]]
    # The ranges' lower bounds: 4 - 2.5, 1, 2 and 3 - 4.
    out = tmp_path / "out.rlp"
    api.ok(lib.PMRwrite(m, str(out).encode()))
    text = out.read_text()
    for row in ("1.5 <= RgR0 <= 4", "1 <= RgR1 <= 2.5", "2 <= RgR2 <= 6", "-1 <= RgR3 <= 3"):
        assert row in text


HAND_WRITTEN_LP = """\\ written by hand: lower-case keywords, statements at column 1, no declarations
maximize
 obj: 3 x + 2 y
   - 0.5 x * y + 10
subject to
c1: x + y
    <= 4
- x + 2 z >= -3
3 <= y
r: -2 <= x - z <= 5
bounds
y <= 8
z free
-inf <= w <= 2
generals
w
semi-continuous
s
end
"""


def test_hand_written_lp(lib, read_model, tmp_path):
    path = tmp_path / "hand.lp"
    path.write_text(HAND_WRITTEN_LP)
    m = read_model(path)
    api = Api(lib, m)
    assert api.str_list("VarName", [0, 1, 2, 3, 4]) == ["x", "y", "z", "w", "s"]
    assert api.int_attr("ModelSense") == -1
    assert api.dbl_list("Obj", [0, 1, 2]) == [3.0, 2.0, 0.0]
    assert snapshot(lib, m)["q"] == [(0, 1, -0.5)]
    assert api.str_list("ConstrName", [0, 1, 2, 3]) == ["c1", "R1", "R2", "r"]
    assert [api.row(i) for i in range(4)] == [[(0, 1.0), (1, 1.0)], [(0, -1.0), (2, 2.0)], [(1, 1.0)],
                                             [(0, 1.0), (2, -1.0)]]
    senses = (ctypes.c_char * 4)()
    api.ok(lib.PMRgetcharattrlist(m, b"Sense", 4, ints(range(4)), senses))
    assert (senses.raw, api.dbl_list("RHS", [0, 1, 2, 3])) == (b"<>><", [4.0, -3.0, 3.0, 5.0])
    assert api.dbl_list("LB", [0, 1, 2, 3, 4]) == [0, 0, -INF, -INF, 0]
    assert api.dbl_list("UB", [0, 1, 2, 3, 4]) == [INF, 8, INF, 2, INF]
    vtypes = (ctypes.c_char * 5)()
    api.ok(lib.PMRgetcharattrlist(m, b"VType", 5, ints(range(5)), vtypes))
    assert vtypes.raw == b"CCCIS"


def test_bzip2_file_of_several_streams(lib, new_model, read_model, tmp_path):
    m = new_model()
    api = Api(lib, m)
    build_linear(lib, api)
    api.update()
    plain = tmp_path / "model.mps"
    api.ok(lib.PMRwrite(m, str(plain).encode()))
    text = plain.read_bytes()
    half = text.index(b"RHS")
    path = tmp_path / "parts.mps.bz2"
    path.write_bytes(bz2.compress(text[:half]) + bz2.compress(text[half:]))
    assert snapshot(lib, read_model(path)) == snapshot(lib, m)
