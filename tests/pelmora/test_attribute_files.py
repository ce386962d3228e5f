"""Attribute files: starts, hints, priorities and attribute values written and
read back; solutions, bases and JSON solutions after a solve; a file with a
bad line changes nothing."""
import ctypes
import json

import pytest

from conftest import Api, dbls, ints
from model_snapshot import attributes

INVALID_ARGUMENT, DATA_NOT_AVAILABLE, FILE_READ = 10003, 10005, 10012
UNDEFINED = 1e101


def build(lib, api):
    """Two variables, one with a blank in its name, a row, a quadratic row, an SOS and a general constraint."""
    api.add_vars(3, ub=[4, 4, 4], obj=[-1, -2, 0], names=["x", "my var", "z"])
    api.ok(api.add_constr([0, 1], [1.0, 1.0], b"<", 5.0, "cap"))
    api.ok(lib.PMRaddqconstr(api.m, 0, None, None, 1, ints([0]), ints([0]), dbls([1.0]), b"<", 9.0, b"q"))
    api.ok(lib.PMRaddsos(api.m, 1, 2, ints([1]), ints([0]), ints([0, 2]), dbls([1.0, 2.0])))
    api.ok(lib.PMRaddgenconstrAbs(api.m, b"g", 2, 0))
    api.update()


@pytest.fixture
def pair(lib, new_model):
    """Two models built alike: one to write from, one to read into."""
    apis = []
    for _ in range(2):
        api = Api(lib, new_model())
        build(lib, api)
        apis.append(api)
    return apis


def path_of(tmp_path, name):
    return str(tmp_path / name).encode()


def test_start_file(lib, pair, tmp_path):
    source, target = pair
    source.ok(lib.PMRsetdblattrlist(source.m, b"Start", 2, ints([0, 1]), dbls([1.0, 2.5])))
    source.update()
    source.ok(lib.PMRwrite(source.m, path_of(tmp_path, "s.mst")))
    assert (tmp_path / "s.mst").read_text() == "# MIP start\nx 1\nmy var 2.5\n"
    target.ok(lib.PMRread(target.m, path_of(tmp_path, "s.mst")))
    assert target.dbl_list("Start", [0, 1, 2]) == [UNDEFINED] * 3  # applied with the next update
    target.update()
    assert target.dbl_list("Start", [0, 1, 2]) == [1.0, 2.5, UNDEFINED]


def test_hints_priorities_and_attribute_values(lib, pair, tmp_path):
    source, target = pair
    m = source.m
    source.ok(lib.PMRsetdblattrlist(m, b"VarHintVal", 2, ints([0, 2]), dbls([3.0, -1.5])))
    source.ok(lib.PMRsetintattrelement(m, b"VarHintPri", 2, 5))
    source.ok(lib.PMRsetintattrlist(m, b"BranchPriority", 2, ints([0, 2]), ints([10, -3])))
    source.ok(lib.PMRsetintattrelement(m, b"Lazy", 0, 2))
    source.ok(lib.PMRsetstrattrelement(m, b"VTag", 0, b"tag with blanks"))
    source.ok(lib.PMRsetstrattrelement(m, b"CTag", 0, b"row tag"))
    source.ok(lib.PMRsetstrattrelement(m, b"QCTag", 0, b"qt"))
    source.ok(lib.PMRsetintattrelement(m, b"IISSOSForce", 0, 1))
    source.ok(lib.PMRsetintattrelement(m, b"IISGenConstrForce", 0, 0))
    source.ok(lib.PMRsetintattrelement(m, b"PoolIgnore", 2, 1))
    source.ok(lib.PMRsetdblattrelement(m, b"PStart", 0, 0.5))
    source.update()
    assert attributes(lib, source.m) != attributes(lib, target.m)
    for name in ("h.hnt", "o.ord", "a.attr"):
        source.ok(lib.PMRwrite(m, path_of(tmp_path, name)))
    assert (tmp_path / "h.hnt").read_text().splitlines()[1:] == ["x 3 0", "z -1.5 5"]
    assert (tmp_path / "o.ord").read_text().splitlines()[1:] == ["x 10", "z -3"]
    target.ok(lib.PMRread(target.m, path_of(tmp_path, "a.attr")))
    target.update()
    assert attributes(lib, source.m) == attributes(lib, target.m)
    # An attribute file names elements by one word.
    source.ok(lib.PMRsetstrattrelement(m, b"VTag", 1, b"t"))
    source.update()
    assert lib.PMRwrite(m, path_of(tmp_path, "a.attr")) == 10013
    assert source.error() == f"Unable to write file '{tmp_path / 'a.attr'}': the name 'my var' holds a blank"


def test_hint_and_order_files_are_read(lib, pair, tmp_path):
    _, target = pair
    (tmp_path / "h.hnt").write_text("# hints\nx 3 7\nmy var 1.5\n")
    (tmp_path / "o.ord").write_text("z 4\n")
    target.ok(lib.PMRread(target.m, path_of(tmp_path, "h.hnt")))
    target.ok(lib.PMRread(target.m, path_of(tmp_path, "o.ord")))
    target.update()
    assert target.dbl_list("VarHintVal", [0, 1, 2]) == [3.0, 1.5, UNDEFINED]
    pri = (ctypes.c_int * 3)()
    target.ok(lib.PMRgetintattrlist(target.m, b"VarHintPri", 3, ints([0, 1, 2]), pri))
    assert list(pri) == [7, 0, 0]
    target.ok(lib.PMRgetintattrlist(target.m, b"BranchPriority", 3, ints([0, 1, 2]), pri))
    assert list(pri) == [0, 0, 4]


@pytest.mark.parametrize("name, text, problem", [
    ("s.mst", "x 1\nnobody 2\n", "line 2: unknown variable 'nobody'"),
    ("s.sol", "x 1\nz two\n", "line 2: invalid number 'two'"),
    ("s.ord", "x 1\nz 2.5\n", "line 2: invalid integer '2.5'"),
    ("a.attr", "Start x 1\nLazy cap 7\n", "line 2: Invalid value 7 for attribute 'Lazy'"),
    ("a.attr", "Start x 1\nNumVars 3\n", "line 2: attribute 'NumVars' cannot be set"),
    ("a.attr", "Start x 1\nStart nobody 3\n", "line 2: unknown variable 'nobody'"),
    ("a.attr", "Start x 1\nColour x red\n", "line 2: unknown attribute 'Colour'"),
    ("b.bas", "NAME\n XU x cap\n ZZ z\nENDATA\n", "line 3: unknown basis code 'ZZ'"),
])
def test_a_file_with_a_bad_line_changes_nothing(lib, pair, tmp_path, name, text, problem):
    _, target = pair
    (tmp_path / name).write_text(text)
    assert lib.PMRread(target.m, path_of(tmp_path, name)) == FILE_READ
    assert target.error() == f"File '{tmp_path / name}', {problem}"
    target.update()
    assert target.dbl_list("Start", [0]) == [UNDEFINED]


@pytest.mark.parametrize("name, message", [
    ("s.sol", "No solution available to write"),
    ("b.bas", "No basis available to write"),
    ("j.json", "No solution available"),
])
def test_solution_files_need_a_solution(lib, pair, tmp_path, name, message):
    source, _ = pair
    assert lib.PMRwrite(source.m, path_of(tmp_path, name)) == DATA_NOT_AVAILABLE
    assert source.error() == message
    assert not (tmp_path / name).exists()


def test_json_solutions_are_not_read(lib, pair, tmp_path):
    _, target = pair
    (tmp_path / "j.json").write_text("{}")
    assert lib.PMRread(target.m, path_of(tmp_path, "j.json")) == INVALID_ARGUMENT
    assert target.error() == f"Unable to read file '{tmp_path / 'j.json'}': JSON solution files are written, not read"


@pytest.fixture
def solved_lp(lib, new_model):
    """max x + 2y s.t. x + y <= 4, x - y <= 1, 0 <= x, y <= 3: optimum x = 1, y = 3."""
    api = Api(lib, new_model())
    api.add_vars(2, ub=[3, 3], obj=[1, 2], names=["x", "y"])
    api.ok(api.add_constr([0, 1], [1.0, 1.0], b"<", 4.0, "sum"))
    api.ok(api.add_constr([0, 1], [1.0, -1.0], b"<", 1.0, "diff"))
    api.ok(lib.PMRsetintattr(api.m, b"ModelSense", -1))
    api.ok(lib.PMRsetintparam(lib.PMRgetenv(api.m), b"OutputFlag", 0))
    api.update()
    api.ok(lib.PMRoptimize(api.m))
    return api


def test_solution_basis_and_json_after_a_solve(lib, solved_lp, new_model, tmp_path):
    api = solved_lp
    for name in ("s.sol", "s.mst", "b.bas", "j.json", "copy.lp"):
        api.ok(lib.PMRwrite(api.m, path_of(tmp_path, name)))
    assert (tmp_path / "s.sol").read_text() == "# Solution\n# Objective value = 7\nx 1\ny 3\n"
    assert (tmp_path / "s.mst").read_text() == "# MIP start\nx 1\ny 3\n"
    text = ctypes.c_char_p()
    api.ok(lib.PMRgetjsonsolution(api.m, ctypes.byref(text)))
    assert json.loads((tmp_path / "j.json").read_text()) == json.loads(text.value)
    # The copy starts from the solution and the basis: no simplex iteration is needed.
    copy = ctypes.c_void_p()
    assert lib.PMRreadmodel(lib.PMRgetenv(api.m), path_of(tmp_path, "copy.lp"), ctypes.byref(copy)) == 0
    try:
        copy_api = Api(lib, copy)
        copy_api.ok(lib.PMRread(copy, path_of(tmp_path, "s.sol")))
        copy_api.ok(lib.PMRread(copy, path_of(tmp_path, "b.bas")))
        copy_api.update()
        assert copy_api.dbl_list("Start", [0, 1]) == [1.0, 3.0]
        copy_api.ok(lib.PMRoptimize(copy))
        iterations = ctypes.c_double()
        copy_api.ok(lib.PMRgetdblattr(copy, b"IterCount", ctypes.byref(iterations)))
        assert iterations.value == 0
        assert copy_api.dbl_list("X", [0, 1]) == [1.0, 3.0]
    finally:
        lib.PMRfreemodel(copy)
