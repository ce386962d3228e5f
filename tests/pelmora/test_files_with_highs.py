"""Model files that an independent implementation reads and writes alike: the
highs program of the highsbox wheel solves the LP and MPS files we write to
the optimum of the model, and the files it writes from them read back into
the same model."""
import ctypes
import os
import pathlib
import re
import subprocess

import highsbox
import pytest

from conftest import Api, dbls, ints

INF = 1e100
INSTANCES = pathlib.Path(__file__).resolve().parents[1] / "data" / "instances"
OPTIMA = dict(re.findall(r"\| (\S+\.mps\.gz) \| (\S+) \|", (INSTANCES / "README.md").read_text()))
# highs takes more than half a second on these MIPs: it solves their relaxations here.
SLOW_MIPS = {"bell3a.mps.gz", "dcmulti.mps.gz", "fixnet6.mps.gz", "mod008.mps.gz", "p0201.mps.gz", "pp08a.mps.gz",
             "stein27.mps.gz", "vpm2.mps.gz"}
HIGHS_DIR = pathlib.Path(highsbox.highs_dist_dir())
HIGHS_ENV = dict(os.environ, LD_LIBRARY_PATH=os.pathsep.join(
    p for p in (str(HIGHS_DIR / "lib"), os.environ.get("LD_LIBRARY_PATH")) if p))
SUFFIXES = (".lp", ".mps")


def start_highs(tmp_path, model, *options):
    return subprocess.Popen([str(HIGHS_DIR / "bin" / "highs"), *options, str(model)], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, env=HIGHS_ENV, cwd=tmp_path)


def highs_writes(tmp_path, ours):
    """The files highs writes from ours, in the same formats."""
    theirs = {suffix: tmp_path / ("theirs" + suffix) for suffix in ours}
    writers = {s: start_highs(tmp_path, ours[s], "--time_limit", "0", "--write_model_file", str(theirs[s]))
               for s in ours}
    for suffix, writer in writers.items():
        output = writer.communicate()[0]  # stopped by the time limit once the file is written
        assert theirs[suffix].exists(), output
    return theirs


def highs_solves(tmp_path, ours, relax=False):
    """Starts highs on our files; each result is (model status, objective, output)."""
    options = tmp_path / "relax.opt"
    options.write_text("solve_relaxation = true\n")
    started = {s: start_highs(tmp_path, ours[s], "--solution_file", f"{s[1:]}.sol",
                              *(["--options_file", str(options)] if relax else [])) for s in ours}

    def result(suffix):
        output = started[suffix].communicate()[0]
        assert started[suffix].returncode == 0, output
        lines = (tmp_path / f"{suffix[1:]}.sol").read_text().splitlines()
        objective = next(line for line in lines if line.startswith("Objective "))
        return lines[1], float(objective.split()[1]), output
    return result


def solve(lib, m):
    """Status and objective value of a solve by the library."""
    assert lib.PMRoptimize(m) == 0, lib.PMRgetmerrormsg(m).decode()
    api, value = Api(lib, m), ctypes.c_double()
    if api.int_attr("Status") != 2:
        return api.int_attr("Status"), None
    api.ok(lib.PMRgetdblattr(m, b"ObjVal", ctypes.byref(value)))
    return 2, value.value


def relaxation(lib, m):
    relaxed = ctypes.c_void_p()
    assert lib.PMRrelaxmodel(m, ctypes.byref(relaxed)) == 0, lib.PMRgetmerrormsg(m).decode()
    try:
        return solve(lib, relaxed)
    finally:
        lib.PMRfreemodel(relaxed)


def write_ours(lib, m, tmp_path):
    ours = {suffix: tmp_path / ("ours" + suffix) for suffix in SUFFIXES}
    for path in ours.values():
        Api(lib, m).ok(lib.PMRwrite(m, str(path).encode()))
    return ours


def columns_by_name(lib, m):
    """Name: (type, lower bound, upper bound), with an integer in [0, 1] as a binary."""
    api = Api(lib, m)
    n = api.int_attr("NumVars")
    types = (ctypes.c_char * n)()
    api.ok(lib.PMRgetcharattrlist(m, b"VType", n, ints(range(n)), types))
    bounds = zip(api.dbl_list("LB", list(range(n))), api.dbl_list("UB", list(range(n))))
    return {name: ("B" if (t, lb, ub) == ("I", 0, 1) else t, lb, ub)
            for name, t, (lb, ub) in zip(api.str_list("VarName", list(range(n))), types.raw.decode(), bounds)}


def same_columns(lib, read_model, ours, theirs):
    """What highs wrote has our columns, and as columns of its own the variables
    that our LP file gives the ranges of rows."""
    mine, its = columns_by_name(lib, read_model(ours)), columns_by_name(lib, read_model(theirs))
    ranges = re.findall(r"^\\ Range: (\S+)$", ours.read_text(), re.M) if ours.suffix == ".lp" else []
    for name in ranges:
        assert its.pop(name)[0] == "C"
    assert its == mine


@pytest.fixture
def quiet(lib, env):
    assert lib.PMRsetintparam(env, b"OutputFlag", 0) == 0


@pytest.mark.parametrize("name", sorted(OPTIMA))
def test_instances(lib, quiet, read_model, tmp_path, name):
    m = read_model(INSTANCES / name)
    ours = write_ours(lib, m, tmp_path)
    theirs = highs_writes(tmp_path, ours)
    relax = name in SLOW_MIPS
    highs_result = highs_solves(tmp_path, ours, relax)
    reference = relaxation(lib, m)[1]
    integers = Api(lib, m).int_attr("NumIntVars")
    for suffix in SUFFIXES:  # while highs solves: what it wrote is our model, whatever it calls its rows
        same_columns(lib, read_model, ours[suffix], theirs[suffix])
        status, value = relaxation(lib, read_model(theirs[suffix]))
        assert status == 2 and value == pytest.approx(reference, rel=1e-6, abs=1e-6), f"their {suffix} file"
    expected, rel = (reference, 1e-6) if relax or not integers else (float(OPTIMA[name]), 1e-4)
    for suffix in SUFFIXES:
        status, value, output = highs_result(suffix)
        assert status == "Optimal" and value == pytest.approx(expected, rel=rel, abs=1e-6), f"our {suffix} file"
        if integers:
            assert f"; {integers} integer variables" in output


# The instances whose names begin with digits: their own LP files as highs writes them.
NUMBERED = ["blend", "brandy", "dcmulti", "egout", "fixnet6", "lotfi", "rgn", "share2b", "stein27"]


def names(api, attr, count):
    return api.str_list(attr, list(range(api.int_attr(count))))


@pytest.mark.parametrize("name", NUMBERED)
def test_their_lp_files_of_instances_with_numbered_names(lib, quiet, read_model, tmp_path, name):
    m = read_model(INSTANCES / f"{name}.mps.gz")
    api = Api(lib, m)
    row_names = names(api, "ConstrName", "NumConstrs")
    assert any(re.match(r"\.?[0-9]", n) for n in names(api, "VarName", "NumVars") + row_names)
    theirs = tmp_path / "theirs.lp"
    writer = start_highs(tmp_path, INSTANCES / f"{name}.mps.gz", "--time_limit", "0", "--write_model_file",
                         str(theirs))
    output = writer.communicate()[0]
    assert theirs.exists(), output
    copy = read_model(theirs)
    assert columns_by_name(lib, copy) == columns_by_name(lib, m)
    assert sorted(names(Api(lib, copy), "ConstrName", "NumConstrs")) == sorted(row_names)
    solved = relaxation if f"{name}.mps.gz" in SLOW_MIPS else solve
    status, value = solved(lib, copy)
    assert status == 2 and value == pytest.approx(solved(lib, m)[1], rel=1e-9, abs=1e-9)


def set_update_mode(lib, m, mode):
    assert lib.PMRsetintparam(lib.PMRgetenv(m), b"UpdateMode", mode) == 0


def build_lp(lib, api):
    """Every row sense, ranges with and without a slack column, free, negative and fixed bounds."""
    api.add_vars(5, lb=[-INF, -5, 2, 0, -INF], ub=[INF, -1, 2, 10, 3], obj=[1, 2, 1, 3, -1],
                 names=["x", "y", "z", "w", "v"])
    m, ok = api.m, api.ok
    ok(lib.PMRsetintattr(m, b"ModelSense", -1))
    ok(lib.PMRsetdblattr(m, b"ObjCon", 7.0))
    ok(api.add_constr([0, 3], [1.0, 1.0], b"<", 8.0, "c1"))
    ok(api.add_constr([0, 4], [1.0, -1.0], b">", -4.0, "c2"))
    ok(api.add_constr([3, 4], [1.0, 1.0], b"=", 5.0, "c3"))
    ok(lib.PMRaddrangeconstr(m, 2, ints([0, 2]), dbls([1.0, 1.0]), 0.0, 10.0, b"with_slack"))
    set_update_mode(lib, m, 0)
    ok(lib.PMRaddrangeconstr(m, 2, ints([0, 1]), dbls([1.0, 1.0]), 2.0, 6.0, b"r1"))
    ok(lib.PMRaddrangeconstr(m, 2, ints([3, 0]), dbls([1.0, -1.0]), -3.0, 3.0, b"r2"))


def build_mip(lib, api):
    """Binaries as the module makes them (no upper bound), an integer without upper bound that must exceed 1."""
    api.add_vars(5, lb=[0, 0, 0, -3, 0], ub=[INF, 1, INF, 5, 10], obj=[-3, -2, 2, -3, 5], vtype="BBIIC",
                 names=["b1", "b2", "n", "k", "c"])
    m, ok = api.m, api.ok
    ok(api.add_constr([0, 1], [1.0, 1.0], b"<", 4.0, "k1"))   # binaries: b1 + b2 is at most 2
    ok(api.add_constr([2, 4], [1.0, 1.0], b">", 2.5, "k2"))   # n = 3 is cheaper than c
    ok(api.add_constr([3, 2], [1.0, -1.0], b"<", 1.0, "k3"))
    ok(api.add_constr([3, 4], [2.0, 1.0], b"<", 7.5, "k4"))


def build_qp(lib, api):
    """A convex QP with a product given as x*y and y*x, a constant and a range."""
    api.add_vars(2, names=["x", "y"])
    m, ok = api.m, api.ok
    ok(lib.PMRsetobjective(m, 1, 3.0, 2, ints([0, 1]), dbls([-4.0, -6.0]),
                           4, ints([0, 0, 1, 1]), ints([0, 1, 0, 1]), dbls([1.0, 0.5, 0.5, 2.0])))
    ok(api.add_constr([0, 1], [1.0, 1.0], b"<", 2.0, "sum"))
    set_update_mode(lib, m, 0)
    ok(lib.PMRaddrangeconstr(m, 2, ints([0, 1]), dbls([1.0, -1.0]), 0.5, 1.5, b"gap"))


def build_semicontinuous(lib, api):
    """Semi-continuous and semi-integer variables whose values between 0 and their lower bound would pay."""
    api.add_vars(3, lb=[2, 2, 0], ub=[6, 5, INF], obj=[-1, -1, -0.1], vtype="SNC", names=["s", "si", "x"])
    api.ok(api.add_constr([0, 2], [1.0, 1.0], b"<", 1.0, "room_s"))
    api.ok(api.add_constr([1, 2], [1.0, 1.0], b"<", 2.8, "room_si"))


# The optima by hand. LP: v = 5 - w leaves x + 2y + 4w + 4 to maximise; y = -1
# at its bound, r1 then needs x >= 3, and x = 3, w = 5 (c1 tight) give 25.
# MIP: b1 = b2 = 1, n = 3, k = 3, c = 0. QP: the minimum of x^2 + xy + 2y^2 -
# 4x - 6y + 3 lies beyond both x + y <= 2 and x - y >= 0.5, at x = 1.25,
# y = 0.75. Semi-continuous: s stays 0, si = 2, x = 0.8; but highs writes a
# semi-integer variable to an LP file as semi-continuous, and si = 2.8 there.
MODELS = [(build_lp, 25.0, None), (build_mip, -8.0, None), (build_qp, -2.875, None),
          (build_semicontinuous, -2.08, {".lp": -2.8})]


@pytest.mark.parametrize("build, optimum, their_files", MODELS, ids=lambda b: getattr(b, "__name__", "")[6:])
def test_models(lib, quiet, new_model, read_model, tmp_path, build, optimum, their_files):
    m = new_model()
    api = Api(lib, m)
    build(lib, api)
    api.update()
    status, value = solve(lib, m)
    assert status == 2 and value == pytest.approx(optimum, rel=1e-6)
    ours = write_ours(lib, m, tmp_path)
    theirs = highs_writes(tmp_path, ours)
    highs_result = highs_solves(tmp_path, ours)
    for suffix in SUFFIXES:
        status, value = solve(lib, read_model(theirs[suffix]))
        expected = (their_files or {}).get(suffix, optimum)
        assert status == 2 and value == pytest.approx(expected, rel=1e-6), f"their {suffix} file"
        status, value, _ = highs_result(suffix)
        assert status == "Optimal" and value == pytest.approx(optimum, rel=1e-6), f"our {suffix} file"
