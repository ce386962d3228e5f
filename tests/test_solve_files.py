"""Files a solve writes by itself: ResultFile after each optimize, in the
format its name's suffix names, as write() writes it; SolFiles each new MIP
incumbent as "<stem>_<n>.sol", n counting from 0. A file that cannot be
written makes optimize fail with the file's error once the results are
stored; the results stay."""
import bz2
import gzip

import pytest

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import improving_mip, lp, make  # noqa: F401


def file_text(path):
    opener = {".gz": gzip.open, ".bz2": bz2.open}.get(path.suffix, open)
    with opener(path, "rt") as f:
        return f.read()


def solution_file(path):
    """The objective value and the values of a solution file."""
    objective, values = None, []
    for line in file_text(path).splitlines():
        if line.startswith("# Objective value = "):
            objective = float(line.split("=")[1])
        elif not line.startswith("#"):
            values.append(float(line.split()[-1]))
    return objective, values


@pytest.mark.parametrize("suffix", ["sol", "mps", "lp", "json", "bas", "mst", "attr", "sol.gz", "lp.bz2"])
def test_result_file_holds_what_write_writes(make, tmp_path, suffix):
    m = make(lp)
    result = tmp_path / f"result.{suffix}"
    m.Params.ResultFile = str(result)
    m.optimize()
    m.write(str(tmp_path / f"written.{suffix}"))
    assert file_text(result) == file_text(tmp_path / f"written.{suffix}")


def test_result_file_follows_each_optimize(make, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    m = make(lp)
    m.optimize()
    assert list(tmp_path.iterdir()) == []  # none by default
    m.Params.ResultFile = "result.sol"
    m.optimize()
    assert solution_file(tmp_path / "result.sol") == (5.0, [3.0, 1.0])
    m.getVars()[1].UB = 0.0
    m.optimize()
    assert solution_file(tmp_path / "result.sol") == (4.0, [4.0, 0.0])


def infeasible(m):
    x = m.addVar()
    m.addConstr(x >= 2)
    m.addConstr(x <= 1)
    return m


@pytest.mark.parametrize("build, name, code, text, status", [
    (lp, "{tmp}/missing/result.sol", PMR.ERROR_FILE_WRITE,
     "ResultFile: Unable to open file '{tmp}/missing/result.sol' for writing", PMR.OPTIMAL),
    (lp, "{tmp}/result.txt", PMR.ERROR_INVALID_ARGUMENT,
     "ResultFile: Unknown file type for file '{tmp}/result.txt'", PMR.OPTIMAL),
    (infeasible, "{tmp}/result.sol", PMR.ERROR_DATA_NOT_AVAILABLE,
     "ResultFile: No solution available to write", PMR.INFEASIBLE),
])
def test_result_file_that_cannot_be_written(make, tmp_path, build, name, code, text, status):
    m = make(build)
    m.Params.ResultFile = name.format(tmp=tmp_path)
    with pytest.raises(pm.PelmoraError) as raised:
        m.optimize()
    assert (raised.value.errno, raised.value.message) == (code, text.format(tmp=tmp_path))
    assert m.Status == status  # the results are stored
    if status == PMR.OPTIMAL:
        assert (m.ObjVal, m.X) == (5.0, [3.0, 1.0])
    assert not (tmp_path / "result.sol").exists()


def recording_incumbents(found):
    def callback(model, where):
        if where == PMR.Callback.MIPSOL:
            found.append((model.cbGet(PMR.Callback.MIPSOL_OBJ), model.cbGetSolution(model.getVars())))
    return callback


def test_each_new_incumbent_is_written_in_order(make, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    default = make(improving_mip)
    default.optimize()
    assert list(tmp_path.iterdir()) == []  # none by default

    m = make(improving_mip)
    m.Params.SolFiles = str(tmp_path / "found")
    found = []
    m.optimize(recording_incumbents(found))
    assert m.Status == PMR.OPTIMAL and len(found) >= 3
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted(f"found_{n}.sol" for n in range(len(found)))
    for n, (objective, x) in enumerate(found):
        assert solution_file(tmp_path / f"found_{n}.sol") == (objective, x)
    assert solution_file(tmp_path / f"found_{len(found) - 1}.sol") == (m.ObjVal, m.X)


def test_solution_files_that_cannot_be_written(make, tmp_path):
    m = make(improving_mip)
    m.Params.SolFiles = str(tmp_path / "missing" / "found")
    with pytest.raises(pm.PelmoraError) as raised:
        m.optimize()
    assert raised.value.errno == PMR.ERROR_FILE_WRITE
    assert raised.value.message == f"SolFiles: Unable to open file '{tmp_path}/missing/found_0.sol' for writing"
    assert m.Status == PMR.OPTIMAL and m.SolCount >= 1  # the solve went on to its end
