"""Model.write and Model.read: pending changes applied before a model or
attribute file is written, wildcard names read as their first match in
sorted order, and the confirmations some reads log."""
import pytest


@pytest.fixture
def m(pm, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    model = pm.Model("files")
    x = model.addVar(ub=5.0, vtype="I", name="x")
    y = model.addVar(name="y")
    model.addConstr(x + 2 * y <= 8, name="c")
    model.setObjective(x + y, -1)
    model.update()
    yield model
    model.dispose()


@pytest.fixture
def log(m, tmp_path):
    """The lines the model has logged since the fixture was made."""
    path = tmp_path / "model.log"
    m.setParam("LogFile", str(path))
    return lambda: path.read_text().splitlines() if path.exists() else []


@pytest.mark.parametrize("name", ["model.lp", "model.mps", "model.rlp.gz", b"model.rew"])
def test_model_file_reflects_pending_changes(pm, m, tmp_path, name):
    m.addVar(name="late")   # pending until an update
    m.getVars()[0].UB = 4.0
    assert m.write(name) is None
    assert m.NumVars == 3  # the write updated the model
    copy = pm.read(str(tmp_path / (name.decode() if isinstance(name, bytes) else name)))
    assert copy.NumVars == 3 and copy.getVars()[0].UB == 4.0 and copy.ModelSense == -1
    copy.dispose()


def test_attribute_file_applies_pending_changes(m, tmp_path):
    x = m.getVars()[0]
    x.Start = 3.0
    m.write("start.mst")  # the start value is pending until the update that write runs
    assert (tmp_path / "start.mst").read_text().splitlines()[-1] == "x 3"


def test_other_files_leave_changes_pending(m, tmp_path):
    m.addVar(name="late")
    m.setParam("TimeLimit", 9)
    m.write("settings.prm")  # neither a model nor an attribute file
    assert m.NumVars == 2
    assert "TimeLimit 9" in (tmp_path / "settings.prm").read_text().splitlines()


@pytest.mark.parametrize("mode", [0, 1])
def test_files_read_right_after_building_find_pending_elements(m, tmp_path, mode):
    m.Params.UpdateMode = mode
    x = m.getVars()[0]
    is_open = m.addVars(["F0", "F1"], vtype="B", name="open")
    unnamed = m.addVar()  # found by its generated name, C4
    cap = m.addConstr(x <= 3, name="cap")
    files = {
        "starts.mst": "open[F0] 1\nopen[F1] 0\n",
        "best.sol": "x 2\nC4 0.5\n",
        "hints.hnt": "open[F1] 1 7\n",
        "more.attr": "Lazy cap 2\nVTag open[F0] site0\n",
    }
    for name, text in files.items():
        (tmp_path / name).write_text(text)
        m.read(name)
    m.update()
    assert [v.Start for v in (is_open["F0"], is_open["F1"], x, unnamed)] == [1.0, 0.0, 2.0, 0.5]
    assert (is_open["F1"].VarHintVal, is_open["F1"].VarHintPri) == (1.0, 7)
    assert (cap.Lazy, is_open["F0"].VTag) == (2, "site0")


@pytest.mark.parametrize("name, line", [
    ("start.mst", "Read MIP start from file start.mst"),
    ("run.mst.gz", "Read MIP start from file run.mst.gz"),       # the text anywhere in the name
    ("tuned.prm", "Read parameters from file tuned.prm"),
    ("old.bas.prm", "Read parameters from file old.bas.prm"),    # .prm comes before .bas
    ("prio.ord", "Read branching order from file prio.ord"),
    ("hints.hnt", None),
])
def test_read_confirmations(m, log, name, line):
    x = m.getVars()[0]
    x.Start, x.BranchPriority, x.VarHintVal = 2.0, 3, 1.0
    m.setParam("NodeLimit", 40)
    m.write(name)
    m.reset(1)
    m.resetParams()
    m.setParam("LogFile", "model.log")
    before = log()
    assert m.read(name) is None
    assert log()[len(before):] == ([line] if line else [])
    m.update()
    if ".mst" in name:
        assert x.Start == 2.0
    if ".prm" in name:
        assert m.Params.NodeLimit == 40.0
    if ".ord" in name:
        assert x.BranchPriority == 3


def test_wildcards_read_the_first_match_in_order(m, log, tmp_path):
    x = m.getVars()[0]
    for value, name in ((2.0, "start2.mst"), (1.0, "start1.mst"), (3.0, "start10.mst")):
        x.Start = value
        m.write(name)
    m.read("start?.mst")
    m.update()
    assert x.Start == 1.0
    m.read("start*.mst")  # start1, start10, start2 in sorted order
    assert log()[-2:] == ["Read MIP start from file start1.mst", "Read MIP start from file start1.mst"]
    assert m.read(str(tmp_path / "none*.mst")) is None
    assert log()[-1] == "No file matching '%s' found" % (tmp_path / "none*.mst")


@pytest.mark.parametrize("name, code, text", [
    ("missing.mst", 10012, "Unable to open file 'missing.mst' for reading"),
    ("model.lp", 10003, None),  # a model file is read into a new model only
])
def test_read_failures(pm, m, log, name, code, text):
    m.write("model.lp")
    before = log()
    with pytest.raises(pm.PelmoraError) as info:
        m.read(name)
    assert info.value.errno == code
    if text:
        assert str(info.value) == text
    assert log() == before  # no confirmation


def test_bad_start_file_changes_nothing(pm, m, tmp_path):
    (tmp_path / "bad.mst").write_text("x 1\ny notanumber\n")
    with pytest.raises(pm.PelmoraError) as info:
        m.read("bad.mst")
    assert info.value.errno == 10012 and "bad.mst" in str(info.value) and "line 2" in str(info.value)
    m.update()
    assert m.getVars()[0].Start == pm.PMR.UNDEFINED


def test_write_failure(pm, m):
    with pytest.raises(pm.PelmoraError) as info:
        m.write("no/such/dir/model.lp")
    assert info.value.errno == 10013


def test_name_types(pm, m):
    with pytest.raises(TypeError):
        m.read(b"start.mst")  # a read name is searched for wildcards first
    with pytest.raises(AttributeError):
        m.write(5)


def test_disposed_model(pm, m):
    m.dispose()
    for call in (lambda: m.write("model.lp"), lambda: m.write("x.prm"), lambda: m.read("x.mst")):
        with pytest.raises(pm.PelmoraError) as info:
            call()
        assert (info.value.errno, str(info.value)) == (0, "Model has already been freed")


def test_text_that_is_not_utf8_names_the_file_and_line(pm, m, tmp_path, capsys):
    (tmp_path / "bad.mst").write_bytes(b"x 1\ny\xff 2\n")
    with pytest.raises(pm.PelmoraError) as info:
        m.read("bad.mst")
    assert (info.value.errno, str(info.value)) == (10012, "File 'bad.mst', line 2: text that is not valid UTF-8")
    (tmp_path / "bad.lp").write_bytes(b"MINIMIZE\n x\nSUBJECT TO\n c\xff: x >= 1\nEND\n")
    capsys.readouterr()
    with pytest.raises(pm.PelmoraError) as info:
        pm.read("bad.lp")
    assert (info.value.errno, str(info.value)) == (0, "Unable to read model")
    assert capsys.readouterr().out == "File 'bad.lp', line 4: text that is not valid UTF-8\n"


def test_the_names_the_module_makes_survive_its_model_files(pm, tmp_path):
    model = pm.Model("names")
    model.Params.OutputFlag = 0
    model.Params.LogFile = str(tmp_path / "names.log")
    x = model.addVars(2, 2, ub=4, name="x")
    towns = [("Ames", "Bree"), ("Bree", "Ames")]
    flow = model.addVars(["grain"], towns, ub=6, name="flow")
    sc = model.addVars(2, lb=1, ub=3, vtype="S", name="sc")
    on = model.addVar(ub=1, vtype="B", name="on[0]")
    top = model.addVar(name="top[-1]")
    model.addConstrs((x[i, 0] + x[i, 1] <= 3 + i for i in range(2)), name="cap")
    model.addConstrs((flow["grain", a, b] - x[0, 1] >= 1 for a, b in towns), name="cap")
    model.addRange(x[0, 0] + sc[0] + sc[1], 1.5, 5, "band[0]")
    model.addSOS(pm.PMR.SOS_TYPE1, [x[1, 0], x[1, 1]])
    model.addGenConstrMax(top, [x[0, 0], flow["grain", "Ames", "Bree"]], 2.5, name="most[grain]")
    model.addGenConstrIndicator(on, True, sc[0] + x[0, 0] <= 2, name="switch[on,0]")
    model.setObjective(x.sum() - flow.sum() + sc.sum() + top - 3 * on, pm.PMR.MAXIMIZE)
    model.optimize()

    def described(m):
        """Names, types and bounds of the variables; names and sides of the constraints."""
        return ([(v.VarName, v.VType, v.LB, v.UB) for v in m.getVars()],
                [(c.ConstrName, c.Sense, c.RHS) for c in m.getConstrs()],
                [g.GenConstrName for g in m.getGenConstrs()], m.NumSOS)
    expected = described(model)
    names = [v[0] for v in expected[0]] + [c[0] for c in expected[1]] + expected[2]
    for name in ("x[0,1]", "flow[grain,Ames,Bree]", "cap[Ames,Bree]", "band[0]", "switch[on,0]"):
        assert name in names
    for suffix in (".lp", ".mps"):
        path = tmp_path / ("model" + suffix)
        model.write(str(path))
        copy = pm.read(str(path))
        copy.Params.OutputFlag = 0
        assert described(copy) == expected, suffix
        assert copy.getVarByName("x[0,1]").UB == 4
        copy.optimize()
        assert copy.ObjVal == pytest.approx(model.ObjVal, rel=1e-9)
        copy.dispose()
    assert "Warning" not in (tmp_path / "names.log").read_text()
    model.dispose()


BOM = b"\xef\xbb\xbf"


@pytest.mark.parametrize("name", ["model.lp", "model.mps", "model.lp.gz", "model.mps.bz2"])
def test_model_files_that_begin_with_a_byte_order_mark(pm, m, tmp_path, name):
    import bz2
    import gzip
    codec = {"gz": gzip, "bz2": bz2}.get(name.rsplit(".", 1)[-1])
    m.write(name)
    path = tmp_path / name
    text = path.read_bytes()
    text = codec.decompress(text) if codec else text
    text = BOM + text
    path.write_bytes(codec.compress(text) if codec else text)
    for copy in (pm.read(name), pm.read(str(path))):
        assert [(v.VarName, v.VType, v.UB) for v in copy.getVars()] == [("x", "I", 5.0), ("y", "C", float("inf"))]
        assert (copy.NumConstrs, copy.ModelSense) == (1, -1)
        copy.dispose()


def test_other_files_that_begin_with_a_byte_order_mark(pm, m, tmp_path):
    x = m.getVars()[0]
    files = {"start.mst": "x 3\n", "tuned.prm": "NodeLimit 40\n", "more.attr": "VTag x site0\n",
             "hints.hnt": "x 1 7\n"}
    for name, text in files.items():
        (tmp_path / name).write_bytes(BOM + text.encode())
        m.read(name)
    m.update()
    assert (x.Start, m.Params.NodeLimit, x.VTag, x.VarHintVal, x.VarHintPri) == (3.0, 40.0, "site0", 1.0, 7)


INF = float("inf")
# Bounds a binary may be stored with: [0, 1], one side or both beyond it,
# fixed inside or outside it, crossed, free, fractional.
BINARY_BOUNDS = [(0, 1), (0, 5), (-2, 1), (-2, 5), (0, 0), (1, 1), (3, 3), (-4, -4), (0.5, 1), (0, 0.5),
                 (1, 0), (2, 4), (-3, -1), (0, INF), (-INF, 1), (-INF, -2), (-INF, INF), (0.25, INF)]


@pytest.mark.parametrize("suffix", [".lp", ".mps", ".rlp", ".rew.gz"])
def test_binaries_keep_their_bounds_through_a_file(pm, tmp_path, suffix):
    model = pm.Model("binaries")
    for lb, ub in BINARY_BOUNDS:
        model.addVar(lb=lb, ub=ub, vtype="B")
    late = model.addVar(vtype="B")
    model.update()
    late.UB = 6  # a bound set on a binary after it was added
    model.addConstr(pm.quicksum(model.getVars()) >= -1)
    model.update()
    expected = BINARY_BOUNDS + [(0, 6)]
    assert [(v.VType, v.LB, v.UB) for v in model.getVars()] == [("B", lb, ub) for lb, ub in expected]
    path = str(tmp_path / ("model" + suffix))
    model.write(path)
    copy = pm.read(path)
    assert [(v.VType, v.LB, v.UB) for v in copy.getVars()] == [("B", lb, ub) for lb, ub in expected]
    assert copy.NumBinVars == model.NumBinVars == len(expected)
    copy.dispose()
    model.dispose()


@pytest.mark.parametrize("name, text", [
    ("given.lp", "Minimize\n x\nSubject To\n c: x >= 0\nBounds\n x <= 5\nBinaries\n x\nEnd\n"),
    ("given.lp", "Minimize\n x\nSubject To\n c: x >= 0\nBinaries\n x\nBounds\n -1 <= x\nEnd\n"),
    ("given.mps", "NAME t\nROWS\n N obj\n G c\nCOLUMNS\n    x obj 1 c 1\nRHS\nBOUNDS\n BV BND x\n UP BND x 5\n"
                  "ENDATA\n"),
], ids=["lp-upper-bound", "lp-lower-bound-after-binaries", "mps-upper-bound-after-bv"])
def test_binaries_read_with_other_bounds_survive_a_write_and_read(pm, tmp_path, name, text):
    (tmp_path / name).write_text(text)
    first = pm.read(str(tmp_path / name))
    kept = [(v.VType, v.LB, v.UB) for v in first.getVars()]
    assert kept[0][0] == "B" and (kept[0][1], kept[0][2]) != (0, 1)
    for suffix in (".lp", ".mps"):
        path = str(tmp_path / ("again" + suffix))
        first.write(path)
        again = pm.read(path)
        assert [(v.VType, v.LB, v.UB) for v in again.getVars()] == kept, suffix
        again.dispose()
    first.dispose()
