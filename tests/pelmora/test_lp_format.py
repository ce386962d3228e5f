"""The LP format as other tools write it: keywords in any spelling, statements
without blanks, brackets, free-form bounds, indicators, SOS; and the text our
writer gives a model."""
import ctypes

import pytest

from conftest import Api, dbls, ints
from model_snapshot import snapshot

INF = 1e100

OTHER_TOOL = r"""\ written by another tool: statements at column 1, few blanks
MAXIMIZE obj: 3x[1] + 2 y - 0.5 free_var \ a comment after a statement
  + [ x[1]^2 + 4 x[1]*y ]/2 + 10
s.t.
c1:x[1]+y<=4
c2: - x[1] + 2 z =>-3
  c3: 3 <= y
c4: -2 <= x[1] - z <= 5
q1: z + [ y ^ 2 ] <= 9
i1: b = 1 -> x[1] + z >= 1
Bounds
y<=8
z FREE
-inf <= w <= 2
x[1] >= -Infinity
3 >= v
u = 1.5
General
w u
Semi-Continuous
u s
binary
 b
SOS
s1: S1:: x[1]:1 y:2
s2: S2 :: z:1 w:2
End
"""


def chars(lib, m, attr, n):
    out = (ctypes.c_char * n)()
    assert lib.PMRgetcharattrlist(m, attr, n, ints(range(n)), out) == 0
    return out.raw


def test_a_file_of_another_tool(lib, read_model, tmp_path):
    path = tmp_path / "other.lp"
    path.write_text(OTHER_TOOL)
    m = read_model(path)
    api = Api(lib, m)
    n = 9
    assert api.str_list("VarName", list(range(n))) == ["x[1]", "y", "free_var", "z", "b", "w", "v", "u", "s"]
    snap = snapshot(lib, m)
    assert api.int_attr("ModelSense") == -1
    assert api.dbl_list("Obj", [0, 1, 2]) == [3.0, 2.0, -0.5]
    assert snap["q"] == [(0, 0, 0.5), (0, 1, 2.0)]
    assert api.str_list("ConstrName", [0, 1, 2, 3]) == ["c1", "c2", "c3", "c4"]
    assert snap["rows"] == [[(0, 1.0), (1, 1.0)], [(0, -1.0), (3, 2.0)], [(1, 1.0)], [(0, 1.0), (3, -1.0)]]
    assert chars(lib, m, b"Sense", 4) == b"<>><"
    assert api.dbl_list("RHS", [0, 1, 2, 3]) == [4.0, -3.0, 3.0, 5.0]
    assert snap["qconstrs"] == [([(3, 1.0)], [(1, 1, 1.0)])]
    assert snap["genconstrs"] == [(4, 1, [(0, 1.0), (3, 1.0)], b">", 1.0)]
    assert api.dbl_list("LB", list(range(n))) == [-INF, 0, 0, -INF, 0, -INF, 0, 1.5, 0]
    assert api.dbl_list("UB", list(range(n))) == [INF, 8, INF, INF, 1, 2, 3, 1.5, INF]
    assert chars(lib, m, b"VType", n) == b"CCCCBICNS"  # u is general and semi-continuous: semi-integer
    assert snap["sos"] == [(1, [(0, 1.0), (1, 2.0)]), (2, [(3, 1.0), (5, 2.0)])]
    objcon = ctypes.c_double()
    api.ok(lib.PMRgetdblattr(m, b"ObjCon", ctypes.byref(objcon)))
    assert objcon.value == 10.0


@pytest.mark.parametrize("objective, constraints, bounds, integers, binaries, semis", [
    ("Minimize", "Subject To", "Bounds", "Generals", "Binaries", "Semi-Continuous"),
    ("min", "st", "bound", "gen", "bin", "semi"),
    ("MINIMUM", "such   that", "BOUNDS", "Integers", "Binary", "SEMIS"),
    ("minimise", "S.T.", "bounds", "GENERAL", "binaries", "semi-continuous"),
])
def test_keyword_spellings(lib, read_model, tmp_path, objective, constraints, bounds, integers, binaries, semis):
    text = (f"{objective}\n x + 2 y\n  {constraints} c: x + y >= 1\n{bounds}\n y <= 4\n s <= 3\n x <= +inf\n"
            f"{integers}\n y\n{binaries}\n b\n{semis}\n s\nend\n")
    path = tmp_path / "k.lp"
    path.write_text(text)
    m = read_model(path)
    api = Api(lib, m)
    assert api.str_list("VarName", [0, 1, 2, 3]) == ["x", "y", "s", "b"]
    assert chars(lib, m, b"VType", 4) == b"CISB"
    assert api.dbl_list("UB", [0, 1, 2, 3]) == [INF, 4, 3, 1]
    assert api.int_attr("ModelSense") == 1 and api.row(0) == [(0, 1.0), (1, 1.0)]


def test_blanks_do_not_matter(lib, read_model, tmp_path):
    spaced = "Minimize\n obj: + 2 x - 3 y + [ x ^ 2 ] / 2\nSubject To\n c: + x - y >= - 1\nBounds\n - 2 <= y <= 3\nEnd\n"
    tight = "Minimize\nobj:2x-3y+[x^2]/2\nSubject To\nc:x-y>=-1\nBounds\n-2<=y<=3\nEnd\n"
    snaps = []
    for name, text in (("spaced.lp", spaced), ("tight.lp", tight)):
        (tmp_path / name).write_text(text)
        snaps.append(snapshot(lib, read_model(tmp_path / name)))
    assert snaps[0] == snaps[1]
    assert snaps[0]["q"] == [(0, 0, 0.5)]


def build_small(lib, api):
    """A little of everything the common LP format holds."""
    api.add_vars(7, lb=[-INF, 0, -2, 0, 0, 1, 0], ub=[INF, 5, -1, INF, 1, 4, 1], obj=[3, 0, 0, 2, 0, 0, 0],
                 vtype="CCCIBNB", names=["x", "y", "z", "n", "b", "si", "off"])
    m, ok = api.m, api.ok
    ok(lib.PMRsetobjective(m, -1, 10.0, 2, ints([0, 3]), dbls([3.0, 2.0]),
                           3, ints([0, 1, 2]), ints([1, 0, 2]), dbls([0.5, 0.25, -1.0])))
    ok(api.add_constr([0, 1], [1.0, 1.0], b"<", 4.0, "cap"))
    assert lib.PMRsetintparam(lib.PMRgetenv(m), b"UpdateMode", 0) == 0
    ok(lib.PMRaddrangeconstr(m, 2, ints([0, 2]), dbls([1.0, 1.0]), 1.0, 3.0, b"band"))
    ok(lib.PMRaddqconstr(m, 1, ints([0]), dbls([1.0]), 2, ints([0, 1]), ints([0, 1]), dbls([1.0, 1.0]), b"<", 9.0,
                         b"ball"))
    ok(lib.PMRaddgenconstrIndicator(m, b"switch", 4, 1, 2, ints([0, 1]), dbls([1.0, 1.0]), b"<", 2.0))
    ok(lib.PMRaddsos(m, 1, 2, ints([1]), ints([0]), ints([1, 3]), dbls([1.0, 2.0])))
    ok(lib.PMRsetdblattrelement(m, b"UB", 6, 0.0))  # a binary fixed at 0
    api.update()


SMALL_LP = r"""\ Model: small
Maximize
 + 3 x + 0 y + 0 z + 2 n + 0 b + 0 si + 0 off + [ + 1.5 x * y - 2 z ^ 2 ] / 2 + 10
Subject To
 cap: + x + y <= 4
\ Range: Rgband
 band: + x + z - Rgband = 0
 ball: + x + [ + x ^ 2 + y ^ 2 ] <= 9
 switch: b = 1 -> + x + y <= 2
Bounds
 x free
 y <= 5
 -2 <= z <= -1
 1 <= si <= 4
 off = 0
 1 <= Rgband <= 3
Generals
 n si
Binaries
 b off
Semi-Continuous
 si
SOS
 s0: S1:: y:1 n:2
End
"""


def test_written_text(lib, new_model, read_model, tmp_path):
    m = new_model(b"small")
    api = Api(lib, m)
    build_small(lib, api)
    path = tmp_path / "small.lp"
    api.ok(lib.PMRwrite(m, str(path).encode()))
    assert path.read_text() == SMALL_LP
    copy, original = snapshot(lib, read_model(path)), snapshot(lib, m)
    # x*y and y*x are one product in the file.
    assert (copy.pop("q"), original.pop("q")) == ([(0, 1, 0.75), (2, 2, -1.0)], [(0, 1, 0.5), (1, 0, 0.25), (2, 2, -1.0)])
    for snap in (copy, original):
        for attr in (b"NumQNZs", b"MinQObjCoeff", b"MaxQObjCoeff"):
            snap[("objective", 0)].pop(attr)
    assert copy == original


@pytest.mark.parametrize("priority, written", [(0, "Minimize\n goal: + x\n"), (3, "OBJECTIVE 0 PRIORITY 3")])
def test_the_name_of_a_single_objective_is_its_label(lib, api, read_model, tmp_path, priority, written):
    api.add_vars(1, names=["x"])
    api.ok(lib.PMRsetobjectiven(api.m, 0, priority, 1.0, 1e-6, 0.0, b"goal", 0.0, 1, ints([0]), dbls([1.0])))
    api.update()
    path = tmp_path / "m.lp"
    api.ok(lib.PMRwrite(api.m, str(path).encode()))
    assert written in path.read_text()
    assert snapshot(lib, read_model(path)) == snapshot(lib, api.m)


NUMBERED = r"""\ names that begin with digits where only a variable can stand
min
 obj: +1 100001 +0.03 010106 - 2 1e5x + 3 0001 * 0002 + [ 2 .5 ^ 2 ] / 2
st
 10001A: -1 100001 +1 0001 = +0
 2: +1 010106 + 1.5 0002 <= +4
 000004: 3 <= +1 0002
 i1: 0003 = 1 -> +1 0001 >= 1
bounds
 0001 <= 1
 1 <= 0002 <= 5
 010106 free
 -inf <= 1e5x <= 2
 .5 >= -1
bin
 0003
sos
 7: S1:: 0001:1 0002:2
end
"""


def test_names_that_begin_with_digits_where_a_variable_must_stand(lib, read_model, tmp_path):
    path = tmp_path / "numbered.lp"
    path.write_text(NUMBERED)
    m = read_model(path)
    api, snap, n = Api(lib, m), snapshot(lib, m), 7
    assert api.str_list("VarName", list(range(n))) == ["100001", "010106", "1e5x", "0001", "0002", ".5", "0003"]
    assert api.dbl_list("Obj", list(range(n))) == [1.0, 0.03, -2.0, 0.0, 0.0, 0.0, 0.0]
    assert snap["q"] == [(3, 4, 3.0), (5, 5, 1.0)]
    assert api.str_list("ConstrName", [0, 1, 2]) == ["10001A", "2", "000004"]
    assert snap["rows"] == [[(0, -1.0), (3, 1.0)], [(1, 1.0), (4, 1.5)], [(4, 1.0)]]
    assert (chars(lib, m, b"Sense", 3), api.dbl_list("RHS", [0, 1, 2])) == (b"=<>", [0.0, 4.0, 3.0])
    assert snap["genconstrs"] == [(6, 1, [(3, 1.0)], b">", 1.0)]
    assert api.dbl_list("LB", list(range(n))) == [0, -INF, -INF, 0, 1, -1, 0]
    assert api.dbl_list("UB", list(range(n))) == [INF, INF, 2, 1, 5, INF, 1]
    assert chars(lib, m, b"VType", n) == b"CCCCCCB"
    assert snap["sos"] == [(1, [(3, 1.0), (4, 2.0)])]


def test_sections_of_the_earlier_layout_at_column_one(lib, read_model, tmp_path):
    path = tmp_path / "m.lp"
    path.write_text("Minimize\n x + y\nSubject To\n c: x + y >= 1\nQUADRATIC CONSTRAINTS\n q: x * y <= 4\n"
                    " lin: - x >= -3\nBounds\n 1 <= y <= 5\nSEMI-INTEGERS\n y\nEnd\n")
    m = read_model(path)
    snap = snapshot(lib, m)
    assert snap["rows"] == [[(0, 1.0), (1, 1.0)]]
    assert snap["qconstrs"] == [([], [(0, 1, 1.0)]), ([(0, -1.0)], [])]
    assert Api(lib, m).str_list("QCName", [0, 1]) == ["q", "lin"]
    assert chars(lib, m, b"VType", 2) == b"CN"
