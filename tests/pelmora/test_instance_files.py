"""Real models: the netlib LPs and MIPLIB instances of the collection under tests/data
read with the sizes their files state, come back identical through MPS and
LP files, and solve to their published optima."""
import ctypes
import gzip
import pathlib
import re

import pytest

from conftest import Api
from model_snapshot import fingerprint, snapshot, without_names

INSTANCES = pathlib.Path(__file__).resolve().parents[1] / "data" / "instances"
OPTIMA = dict(re.findall(r"\| (\S+\.mps\.gz) \| (\S+) \|", (INSTANCES / "README.md").read_text()))


def test_the_collection_is_there():
    assert len(OPTIMA) == 36 and all((INSTANCES / name).exists() for name in OPTIMA)


def scan(path):
    """Sizes counted straight from the file: rows, columns, nonzeros, integer columns, header comments."""
    rows, free, columns, integers, header = {}, set(), {}, set(), {}
    nonzeros, section, in_integers = 0, None, False
    objective = None
    for line in gzip.open(path, "rt"):
        if line.startswith("*"):
            m = re.match(r"\*(ROWS|COLUMNS|INTEGER|NONZERO):\s+(\d+)", line)
            if m:
                header[m.group(1)] = int(m.group(2))
            continue
        fields = line.split()
        if not fields:
            continue
        if not line[0].isspace():
            section = fields[0]
            if section == "ENDATA":
                break
            continue
        if section == "ROWS":
            if fields[0] == "N":
                objective = objective or fields[1]
                free.add(fields[1])
            else:
                rows[fields[1]] = fields[0]
        elif section == "COLUMNS":
            if "'MARKER'" in fields:
                in_integers = "'INTORG'" in fields
                continue
            columns.setdefault(fields[0], None)
            if in_integers:
                integers.add(fields[0])
            nonzeros += sum(1 for r in fields[1::2] if r not in free)
        elif section == "BOUNDS" and fields[0] == "BV":
            integers.add(fields[2])
    return len(rows), len(columns), nonzeros, len(integers), header


@pytest.fixture
def read(lib, env, read_model):
    assert lib.PMRsetintparam(env, b"OutputFlag", 0) == 0  # solves print nothing
    return read_model


@pytest.mark.parametrize("name", sorted(OPTIMA))
def test_instance_reads_and_round_trips(lib, read, tmp_path, name):
    m = read(INSTANCES / name)
    api = Api(lib, m)
    rows, columns, nonzeros, integers, header = scan(INSTANCES / name)
    sizes = (api.int_attr("NumConstrs"), api.int_attr("NumVars"), api.int_attr("NumNZs"), api.int_attr("NumIntVars"))
    assert sizes == (rows, columns, nonzeros, integers)
    if header:
        assert (header["COLUMNS"], header["NONZERO"], header["INTEGER"]) == sizes[1:]
        assert header["ROWS"] in (rows, rows + 1)  # some headers count the objective row
    original = snapshot(lib, m)
    for suffix in (".mps", ".lp"):
        path = tmp_path / ("copy" + suffix)
        api.ok(lib.PMRwrite(m, str(path).encode()))
        copy = read(path)
        assert fingerprint(lib, copy) == fingerprint(lib, m)
        if suffix == ".mps":
            assert snapshot(lib, copy) == original
            continue
        # LP cannot hold every name of these files (netlib numbers its columns): those come back generated.
        assert without_names(snapshot(lib, copy)) == without_names(original)
        for attr, prefix in (("VarName", "C"), ("ConstrName", "R")):
            count = api.int_attr("NumVars" if attr == "VarName" else "NumConstrs")
            names = zip(Api(lib, copy).str_list(attr, list(range(count))), api.str_list(attr, list(range(count))))
            assert all(new == old or new == f"{prefix}{i}" for i, (new, old) in enumerate(names))


@pytest.mark.parametrize("name", sorted(OPTIMA))
def test_instance_solves_to_its_published_optimum(lib, read, name):
    m = read(INSTANCES / name)
    api = Api(lib, m)
    api.ok(lib.PMRoptimize(m))
    objective = ctypes.c_double()
    api.ok(lib.PMRgetdblattr(m, b"ObjVal", ctypes.byref(objective)))
    assert api.int_attr("Status") == 2
    published = float(OPTIMA[name])
    assert objective.value == pytest.approx(published, rel=1e-6, abs=1e-6)
