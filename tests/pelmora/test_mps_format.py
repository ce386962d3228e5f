"""MPS as the common dialect has it: the bounds of binaries, unbounded
integers, negative upper bounds and semi-continuous columns, quadratic
sections with one triangle or all of Q, indicators; the text our writer gives
a model and how the reader takes the dialect's ambiguous lines."""
import ctypes

import pytest

from conftest import Api, dbls, ints
from model_snapshot import snapshot

INF = 1e100

MPS_HEAD = "NAME t\nROWS\n N obj\n L c\nCOLUMNS\n    x obj 1 c 1\n    y obj 1 c 1\nRHS\n    rhs c 4\n"


def read_text(read_model, tmp_path, text, name="t.mps"):
    path = tmp_path / name
    path.write_text(text)
    return read_model(path)


@pytest.mark.parametrize("bounds, x_bounds", [
    (" UP b x 3\n", [0, 3]),
    (" UP b x -3\n", [-INF, -3]),             # a negative upper bound alone frees the lower bound
    (" UI b x -3\n", [-INF, -3]),
    (" LO b x -5\n UP b x -3\n", [-5, -3]),   # unless a line gave the lower bound before
    (" MI b x\n UP b x -3\n", [-INF, -3]),
    (" UP b x -3\n LO b x 0\n", [0, -3]),     # or gives it after
    (" FR b x\n UP b x -3\n", [-INF, -3]),
])
def test_negative_upper_bounds(lib, read_model, tmp_path, bounds, x_bounds):
    api = Api(lib, read_text(read_model, tmp_path, MPS_HEAD + "BOUNDS\n" + bounds + "ENDATA\n"))
    assert [api.dbl_list("LB", [0])[0], api.dbl_list("UB", [0])[0]] == x_bounds


def test_quadratic_sections_as_read(lib, read_model, tmp_path):
    qmatrix = "QMATRIX\n    x x 2\n    x y 1\n    y x 1\n"               # all of Q, halved
    quadobj = "QUADOBJ\n    x x 2\n    y x 1\n"                            # one triangle, halved on the diagonal
    qcmatrix = "QCMATRIX c\n    x x 2\n    x y 1.5\n    y x 1.5\n"       # all of Q, not halved
    for sections in (qmatrix + qcmatrix, quadobj + qcmatrix):
        snap = snapshot(lib, read_text(read_model, tmp_path, MPS_HEAD + sections + "ENDATA\n"))
        assert snap["q"][0] == (0, 0, 1.0) and snap["q"][1][2] == 1.0 and sorted(snap["q"][1][:2]) == [0, 1]
        assert snap["qconstrs"] == [([(0, 1.0), (1, 1.0)], [(0, 0, 2.0), (0, 1, 3.0)])]


def build_bounds_and_quadratics(lib, api):
    api.add_vars(11, lb=[0, 0, 0, 0, -3, 0, -INF, 0, 1, 2, 0], ub=[1, INF, 0, INF, INF, -1, -1, 4, INF, 6, 7],
                 vtype="BBBIICCSSNC",
                 names=["b01", "binf", "b0", "n", "nlo", "neg", "negfree", "sc", "sclo", "si", "w"])
    m, ok = api.m, api.ok
    ok(lib.PMRsetobjective(m, 1, 0.0, 0, None, None, 3, ints([7, 10, 10]), ints([10, 7, 10]), dbls([1.0, 0.5, 2.0])))
    ok(api.add_constr([0, 1], [1.0, 1.0], b"<", 4.0, "c"))
    ok(lib.PMRaddqconstr(m, 0, None, None, 2, ints([7, 10]), ints([10, 7]), dbls([3.0, 1.0]), b"<", 9.0, b"q"))
    ok(api.add_constr([10], [1.0], b">", 1.0, "ind"))  # a row whose name an indicator shares
    ok(lib.PMRaddgenconstrIndicator(m, b"onb", 0, 1, 1, ints([10]), dbls([1.0]), b"<", 5.0))
    api.update()


BOUNDS_AND_QUADRATICS = """NAME          m
ROWS
 N  OBJ
 L  c
 G  ind
 L  q
 L  onb
COLUMNS
    MARKER  'MARKER'  'INTORG'
    b01 c 1
    binf c 1
    b0 OBJ 0
    n OBJ 0
    nlo OBJ 0
    MARKER  'MARKER'  'INTEND'
    neg OBJ 0
    negfree OBJ 0
    sc OBJ 0
    sclo OBJ 0
    MARKER  'MARKER'  'INTORG'
    si OBJ 0
    MARKER  'MARKER'  'INTEND'
    w ind 1
    w onb 1
RHS
    RHS c 4
    RHS ind 1
    RHS q 9
    RHS onb 5
BOUNDS
 BV BND b01
 BV BND binf
 PL BND binf
 BV BND b0
 FX BND b0 0
 PL BND n
 PL BND nlo
 LO BND nlo -3
 UP BND neg -1
 LO BND neg 0
 UP BND negfree -1
 MI BND negfree
 SC BND sc 4
 LO BND sclo 1
 SC BND sclo inf
 LO BND si 2
 SI BND si 6
 UP BND w 7
QUADOBJ
    sc w 1.5
    w w 4
QCMATRIX   q
    sc w 2
    w sc 2
INDICATORS
 IF onb b01 1
ENDATA
"""


def test_written_text(lib, new_model, read_model, tmp_path):
    m = new_model()
    api = Api(lib, m)
    build_bounds_and_quadratics(lib, api)
    path = tmp_path / "m.mps"
    api.ok(lib.PMRwrite(m, str(path).encode()))
    assert path.read_text() == BOUNDS_AND_QUADRATICS
    copy = Api(lib, read_model(path))
    n = 11
    # What changes is what the mirror of a product means; binaries keep their bounds.
    types = (ctypes.c_char * n)()
    copy.ok(lib.PMRgetcharattrlist(copy.m, b"VType", n, ints(range(n)), types))
    assert types.raw == b"BBBIICCSSNC"
    original, snap = snapshot(lib, m), snapshot(lib, copy.m)
    assert snap["q"] == [(7, 10, 1.5), (10, 10, 2.0)]
    assert snap["qconstrs"] == [([], [(7, 10, 4.0)])]
    assert snap["rows"] == original["rows"] and snap["genconstrs"] == original["genconstrs"]
    assert copy.dbl_list("LB", list(range(n))) == api.dbl_list("LB", list(range(n)))
    assert copy.dbl_list("UB", list(range(n))) == api.dbl_list("UB", list(range(n)))
