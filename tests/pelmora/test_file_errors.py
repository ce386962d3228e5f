"""Files that cannot be read or written: codes and messages naming the file
(and the line), nothing created or changed, and the tests of file names."""
import bz2
import ctypes
import gzip
import os
import threading

import pytest

from conftest import dbls, ints

NULL_ARGUMENT, INVALID_ARGUMENT, FILE_READ, FILE_WRITE = 10002, 10003, 10012, 10013

GOOD_MPS = "NAME t\nROWS\n N obj\n L c1\nCOLUMNS\n    x obj 1 c1 2\nRHS\n    rhs c1 4\nENDATA\n"


def read_failure(lib, env, path):
    m = ctypes.c_void_p(1)
    rc = lib.PMRreadmodel(env, str(path).encode(), ctypes.byref(m))
    assert m.value is None
    return rc, lib.PMRgeterrormsg(env).decode()


@pytest.mark.parametrize("name, text, line, problem", [
    ("bad.mps", GOOD_MPS.replace("rhs c1 4", "rhs c1 4.0.1"), 8, "invalid number '4.0.1'"),
    ("bad.mps", GOOD_MPS.replace("x obj 1 c1 2", "x obj 1 c9 2"), 6, "unknown row 'c9'"),
    ("bad.mps", GOOD_MPS.replace("RHS", "RIGHTSIDES"), 7, "unknown section 'RIGHTSIDES'"),
    ("bad.mps", GOOD_MPS.replace(" L c1", " L c1\n X c2"), 5, "unknown row type 'X'"),
    ("bad.mps", GOOD_MPS.replace(" L c1", " L c1\n G c1"), 5, "row 'c1' is defined twice"),
    ("bad.mps", GOOD_MPS.replace("ENDATA", "BOUNDS\n UP bnd y 3\nENDATA"), 10, "unknown column 'y'"),
    ("bad.lp", "MINIMIZE\n + x\nSUBJECT TO\n c1: + x + y <= z\nEND\n", 4, "invalid number 'z'"),
    ("bad.lp", "MINIMIZE\n + x\nSUBJECT TO\n c1: b = 1 -> x * y <= 4\nEND\n", 4,
     "a quadratic term where only linear terms are allowed"),
    ("bad.lp", "MINIMIZE\n + x\nSUBJECT TO\n c1: + x + y\n c2: + y <= 1\nEND\n", 5,
     "expected <=, >= or =, found 'c2'"),
    ("bad.lp", "MINIMIZE\n x + [ x ] / 2\nEND\n", 2, "only products of variables may stand in [ ]"),
    ("bad.lp", "MINIMIZE\n x + [ x * y\nEND\n", 2, "expected ']' at the end of the statement"),
    ("bad.lp", "MINIMIZE\n x ^ 3\nEND\n", 2, "only the square (^ 2) of a variable is allowed"),
    ("bad.lp", "MINIMIZE\n x\nSUBJECT TO\n\\ Range: r\n c: x + r <= 4\nEND\n", 5,
     "a range variable stands in an equation with the coefficient -1"),
    ("bad.lp", "MINIMIZE\n x\nSUBJECT TO\n\\ Range: r\n c: x - r = 0\nBOUNDS\n 1 <= r <= 2\nGENERALS\n r\nEND\n",
     9, "the range variable 'r' stands outside its constraint and bounds"),
    ("bad.lp", "MINIMIZE\n x\nSUBJECT TO\n c: b = 2 -> x >= 1\nEND\n", 4, "an indicator value is 0 or 1"),
    ("bad.lp", "MINIMIZE\n + x\nGENERAL CONSTRAINTS\n g: y = FLOOR ( x )\nEND\n", 4,
     "unknown general-constraint kind 'FLOOR'"),
    ("bad.lp", "MINIMIZE\n + x\nBOUNDS\n x <= 1\n\n y >= one\nEND\n", 6, "invalid number 'one'"),
    ("bad.lp", "x + y\n", 1, "text outside a section: 'x'"),
    # Infinite quadratic entries, which halving would otherwise turn into finite coefficients.
    ("bad.mps", GOOD_MPS.replace("ENDATA", "QUADOBJ\n    x x -1e+100\nENDATA"), 10,
     "Invalid coefficient -1e+100 of columns 'x' and 'x'"),
    ("bad.mps", GOOD_MPS.replace("ENDATA", "QMATRIX\n    x x 1\n    x x inf\nENDATA"), 11,
     "Invalid coefficient 1e+100 of columns 'x' and 'x'"),
    ("bad.lp", "MINIMIZE\n x + [ - 1e100 x ^ 2 ] / 2\nEND\n", 2, "Invalid coefficient -1e+100 in [ ]"),
])
def test_syntax_errors_name_file_and_line(lib, env, tmp_path, name, text, line, problem):
    path = tmp_path / name
    path.write_text(text)
    assert read_failure(lib, env, path) == (FILE_READ, f"File '{path}', line {line}: {problem}")


def test_what_the_building_calls_refuse_is_an_error_in_the_file(lib, env, tmp_path):
    path = tmp_path / "sos.lp"
    path.write_text("MINIMIZE\n + x\nSOS\n s: S1 :: x:1 x:2\nEND\n")
    assert read_failure(lib, env, path) == (FILE_READ, f"File '{path}': Variable 0 appears twice in SOS constraint 0")


def test_missing_and_damaged_files(lib, env, tmp_path):
    missing = tmp_path / "missing.mps"
    assert read_failure(lib, env, missing) == (FILE_READ, f"Unable to open file '{missing}' for reading")
    truncated = tmp_path / "cut.mps.gz"
    truncated.write_bytes(gzip.compress(GOOD_MPS.encode() * 50)[:-30])
    assert read_failure(lib, env, truncated) == (FILE_READ,
                                                 f"Unable to read file '{truncated}': it is truncated or damaged")
    damaged = tmp_path / "bad.lp.bz2"
    damaged.write_bytes(b"BZh9 this is not bzip2 data")
    assert read_failure(lib, env, damaged)[0] == FILE_READ


def test_read_model_refuses_other_files_and_bad_arguments(lib, env, tmp_path):
    path = tmp_path / "start.mst"
    assert read_failure(lib, env, path) == (INVALID_ARGUMENT, f"File '{path}' is not a model file (the name must "
                                            "end in .mps, .rew, .lp or .rlp, optionally followed by .gz or .bz2)")
    assert lib.PMRreadmodel(env, None, ctypes.byref(ctypes.c_void_p())) == NULL_ARGUMENT
    assert lib.PMRreadmodel(env, b"x.lp", None) == NULL_ARGUMENT


@pytest.fixture
def named(lib, api):
    api.add_vars(2, names=["x", "y"])
    api.ok(api.add_constr([0, 1], [1.0, 1.0], b"<", 1.0, "c"))
    api.update()
    return api


def test_unwritable_file(lib, named, tmp_path):
    path = tmp_path / "no" / "such" / "dir" / "m.lp"
    assert lib.PMRwrite(named.m, str(path).encode()) == FILE_WRITE
    assert named.error() == f"Unable to open file '{path}' for writing"


def test_model_files_are_not_read_into_a_model(lib, named, tmp_path):
    path = tmp_path / "m.lp"
    named.ok(lib.PMRwrite(named.m, str(path).encode()))
    assert lib.PMRread(named.m, str(path).encode()) == INVALID_ARGUMENT
    assert named.error() == f"Unable to read model file '{path}' into an existing model; read it as a new model"


@pytest.mark.parametrize("call", [lambda lib, m, p: lib.PMRread(m, p), lambda lib, m, p: lib.PMRwrite(m, p)])
def test_unknown_file_types(lib, named, tmp_path, call):
    path = tmp_path / "m.txt"
    assert call(lib, named.m, str(path).encode()) == INVALID_ARGUMENT
    assert named.error() == f"Unknown file type for file '{path}'"
    assert call(lib, named.m, None) == NULL_ARGUMENT


@pytest.mark.parametrize("name, model_file, attr_file", [
    (b"a.mps", 1, 0), (b"a.MPS.GZ", 1, 0), (b"a.rew", 1, 0), (b"a.lp.bz2", 1, 0), (b"a.rlp", 1, 0),
    (b"a.sol", 0, 1), (b"a.mst.gz", 0, 1), (b"a.hnt", 0, 1), (b"a.bas", 0, 1), (b"a.ord", 0, 1),
    (b"a.attr", 0, 1), (b"a.json", 0, 1), (b"a.prm", 0, 0), (b"a.txt", 0, 0), (b"a.lp.zip", 0, 0),
    (b"mps", 0, 0), (None, 0, 0),
])
def test_what_a_file_name_denotes(lib, name, model_file, attr_file):
    assert (lib.PMRismodelfile(name), lib.PMRisattrfile(name)) == (model_file, attr_file)


@pytest.mark.parametrize("suffix, end", [(".mps", "ENDATA"), (".lp", "END")])
def test_a_file_cut_short_between_lines(lib, env, named, tmp_path, suffix, end):
    path = tmp_path / ("m" + suffix)
    named.ok(lib.PMRwrite(named.m, str(path).encode()))
    lines = path.read_text().splitlines(keepends=True)[:-2]
    path.write_text("".join(lines))
    assert read_failure(lib, env, path) == (FILE_READ, f"File '{path}', line {len(lines)}: the file ends before {end}")


GOOD_LP = b"MINIMIZE\n obj: x + y\nSUBJECT TO\n c1: x + y >= 1\nEND\n"


def compressed(name, data):
    if name.endswith(".gz"):
        return gzip.compress(data)
    if name.endswith(".bz2"):
        return bz2.compress(data)
    return data


@pytest.mark.parametrize("name", ["m.lp", "m.lp.gz", "m.mps.bz2"])
@pytest.mark.parametrize("bad, problem", [
    (b"\xff", "text that is not valid UTF-8"),
    (b"\xc0\xaf", "text that is not valid UTF-8"),      # an overlong form of "/"
    (b"\xed\xa0\x80", "text that is not valid UTF-8"),  # a surrogate
    (b"\xf4\x90\x80\x80", "text that is not valid UTF-8"),  # beyond U+10FFFF
    (b"\xe2\x82\n", "text that is not valid UTF-8"),    # cut short by the line end
    (b"\x00", "NUL character in the text"),
])
def test_text_no_name_can_hold_is_refused_at_its_line(lib, env, tmp_path, name, bad, problem):
    text = GOOD_LP if ".lp" in name else GOOD_MPS.encode()
    path = tmp_path / name
    path.write_bytes(compressed(name, text.replace(b"c1", b"c" + bad + b"1")))
    assert read_failure(lib, env, path) == (FILE_READ, f"File '{path}', line 4: {problem}")


def test_a_character_cut_short_at_the_end_of_the_file(lib, env, tmp_path):
    path = tmp_path / "m.lp"
    path.write_bytes(GOOD_LP + b"\\ \xe2\x82")
    assert read_failure(lib, env, path) == (FILE_READ, f"File '{path}', line 6: text that is not valid UTF-8")


def test_names_in_utf8_are_read(lib, env, tmp_path):
    path = tmp_path / "m.lp"
    path.write_bytes(GOOD_LP.replace(b"c1", "caf\u00e9\u20ac\U0001f600".encode()))
    m = ctypes.c_void_p()
    assert lib.PMRreadmodel(env, str(path).encode(), ctypes.byref(m)) == 0
    name = ctypes.c_char_p()
    assert lib.PMRgetstrattrelement(m, b"ConstrName", 0, ctypes.byref(name)) == 0
    assert name.value.decode() == "caf\u00e9\u20ac\U0001f600"
    lib.PMRfreemodel(m)


@pytest.mark.parametrize("name, text", [
    ("obj.mps", GOOD_MPS.replace("x obj 1", "x obj Inf")),
    ("row.mps", GOOD_MPS.replace("c1 2", "c1 1e400")),
    ("obj.lp", GOOD_LP.decode().replace("x + y\n", "1e100 x + y\n")),
    ("row.lp", GOOD_LP.decode().replace("c1: x", "c1: 1e999 x")),
])
def test_infinite_coefficients_are_refused_as_the_api_refuses_them(lib, env, tmp_path, name, text):
    path = tmp_path / name
    path.write_text(text)
    what = "objective coefficient 1e+100" if name.startswith("obj") else "coefficient 1e+100 at index 0"
    assert read_failure(lib, env, path) == (FILE_READ, f"File '{path}': Invalid {what}")


def test_attribute_and_parameter_files_are_checked_too(lib, env, named, tmp_path):
    start = tmp_path / "m.mst"
    start.write_bytes(b"x 1\ny\xff 2\n")
    assert lib.PMRread(named.m, str(start).encode()) == FILE_READ
    assert named.error() == f"File '{start}', line 2: text that is not valid UTF-8"
    params = tmp_path / "p.prm"
    params.write_bytes(b"Threads 2\nLogFile a\x00b\n")
    assert lib.PMRreadparams(env, str(params).encode()) == FILE_READ
    assert lib.PMRgeterrormsg(env).decode() == f"File '{params}', line 2: NUL character in the text"


def test_a_line_without_end_is_refused_before_it_fills_memory(lib, env, tmp_path):
    # A pipe that never ends a line, as a device or a binary file would not.
    path = tmp_path / "endless.lp"
    os.mkfifo(path)

    def feed():
        block = b"x" * (1 << 20)
        try:
            with open(path, "wb") as f:
                while True:
                    f.write(block)
        except BrokenPipeError:
            pass

    feeder = threading.Thread(target=feed)
    feeder.start()
    try:
        assert read_failure(lib, env, path) == (FILE_READ, f"File '{path}', line 1: line longer than 67108864 bytes")
    finally:
        feeder.join(30)
