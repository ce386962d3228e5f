"""The IIS written as a model file (.ilp): the members of every kind and
only the bounds in the IIS, readable as an LP model; the refusals."""
import shutil

import pytest

import rivovivir as pm
from iis_helpers import indicator, schedule, sos1
from rivovivir import PMR
from solve_helpers import make, new_env  # noqa: F401


def read_back(path, tmp_path):
    """The written IIS read as an LP model (on a silent environment)."""
    name = str(tmp_path / "back.lp") + (".gz" if str(path).endswith(".gz") else "")
    shutil.copy(path, name)
    env = new_env(0)
    return pm.read(name, env=env), env


@pytest.mark.parametrize("build, counts", [
    (sos1, (1, 1, 0, 3)),  # constraints, SOS, general constraints, variables
    (indicator, (1, 0, 1, 2)),
    (schedule, (9, 0, 0, 6)),
])
def test_written_iis_holds_its_members(make, tmp_path, build, counts):
    m = make()
    expected = build(m)
    m.computeIIS()
    m.write(str(tmp_path / "found.ilp"))
    back, env = read_back(tmp_path / "found.ilp", tmp_path)
    names = {c.ConstrName for c in back.getConstrs()} | {g.GenConstrName for g in back.getGenConstrs()}
    assert names == {n for n in expected if not n.endswith((".lb", ".ub")) and not n.startswith("sos")}
    assert (back.NumConstrs, back.NumSOS, back.NumGenConstrs, back.NumVars) == counts
    back.dispose()
    env.dispose()


def test_only_bounds_in_the_iis_are_written(make, tmp_path):
    m = make()
    sos1(m)
    m.computeIIS()
    m.write(str(tmp_path / "sos.ilp.gz"))
    back, env = read_back(tmp_path / "sos.ilp.gz", tmp_path)
    inf = float("inf")
    assert [(v.VarName, v.LB, v.UB) for v in back.getVars()] == [("a", -inf, 4), ("b", -inf, 4), ("c", -inf, inf)]
    back.dispose()
    env.dispose()


def test_refusals(make, tmp_path):
    m = make()
    sos1(m)
    name = str(tmp_path / "none.ilp")
    with pytest.raises(pm.PelmoraError) as info:
        m.write(name)
    assert (info.value.errno, info.value.message) == (
        PMR.ERROR_DATA_NOT_AVAILABLE, "No IIS is available to write to file '%s'; compute one first" % name)
    m.computeIIS()
    m.write(name)
    with pytest.raises(pm.PelmoraError) as info:
        m.read(name)
    assert (info.value.errno, info.value.message) == (
        PMR.ERROR_INVALID_ARGUMENT, "File '%s' holds an IIS; it is written only" % name)
