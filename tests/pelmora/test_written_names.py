"""Names in model files: a name that the format cannot hold, or that an
element of the same name space already carries, is written as a generated
name that nothing else carries, with one log line; the file always reads."""
import pytest

from conftest import Api, dbls, ints
from model_snapshot import snapshot, without_names


def write_and_read(lib, m, read_model, path, capfd):
    """The log lines of the write, and the variable and constraint names read back."""
    capfd.readouterr()
    assert lib.PMRwrite(m, str(path).encode()) == 0, lib.PMRgetmerrormsg(m).decode()
    log = capfd.readouterr().out.splitlines()
    copy = Api(lib, read_model(path))
    nvars, nrows = copy.int_attr("NumVars"), copy.int_attr("NumConstrs")
    return log, copy.str_list("VarName", list(range(nvars))), copy.str_list("ConstrName", list(range(nrows)))


@pytest.mark.parametrize("names, suffix, written", [
    (["a b", "y"], ".lp", ["C0", "y"]),               # a blank: neither format
    (["a b", "y"], ".mps", ["C0", "y"]),
    (["x", "x"], ".mps", ["x", "C1"]),                # the first keeps a shared name
    (["100001", "y"], ".lp", ["C0", "y"]),            # netlib's numbers read as numbers in LP
    (["100001", "y"], ".mps", ["100001", "y"]),
    (["x[0,1]", "free"], ".lp", ["x[0,1]", "C1"]),    # brackets are kept, keywords are not
    (["x[0,1]", "free"], ".mps", ["x[0,1]", "free"]),
    (["x[a b]", "x[0"], ".lp", ["C0", "C1"]),         # a blank; a bracket left open
    (["c:", "a-b"], ".lp", ["C0", "C1"]),             # operators
    (["c:", "a-b"], ".mps", ["c:", "a-b"]),
    (["x(1),y", "_.#$%&!?@{}|~"], ".lp", ["x(1),y", "_.#$%&!?@{}|~"]),
    (["C1", "y"], ".lp", ["C1", "y"]),
    (["y", "C1"], ".lp", ["y", "C1"]),
])
def test_names_a_format_cannot_hold(lib, api, read_model, tmp_path, capfd, names, suffix, written):
    api.add_vars(2, obj=[1, 1], names=names)
    api.ok(api.add_constr([0, 1], [1.0, 1.0], b">", 1.0, "c"))
    api.update()
    path = tmp_path / ("m" + suffix)
    log, var_names, row_names = write_and_read(lib, api.m, read_model, path, capfd)
    assert (var_names, row_names) == (written, ["c"])
    replaced = [(old, new) for old, new in zip(names, written) if old != new]
    if not replaced:
        assert log == []
    elif len(replaced) == 1:
        assert log == [f"Warning: 1 name cannot be written to file '{path}' as it stands; the element is written "
                       f"under a generated name (variable '{replaced[0][0]}' as '{replaced[0][1]}')"]
    else:
        assert log == [f"Warning: {len(replaced)} names cannot be written to file '{path}' as they stand; those "
                       f"elements are written under generated names (first: variable '{replaced[0][0]}' as "
                       f"'{replaced[0][1]}')"]


def test_generated_names_avoid_the_names_that_are_kept(lib, api, read_model, tmp_path, capfd):
    # Variable 0 is unnamed (C0), variable 1 is called C0, variable 2 cannot be written in LP.
    api.add_vars(3, names=[None, "C0", "2x"])
    assert lib.PMRsetintparam(lib.PMRgetenv(api.m), b"UpdateMode", 0) == 0  # a range without a slack column
    api.ok(lib.PMRaddrangeconstr(api.m, 2, ints([0, 1]), dbls([1.0, 1.0]), 1.0, 3.0, b"r"))
    api.ok(api.add_constr([2], [1.0], b"<", 1.0, "Rgr"))
    api.update()
    log, var_names, row_names = write_and_read(lib, api.m, read_model, tmp_path / "m.lp", capfd)
    assert (var_names, row_names) == (["C0_1", "C0", "C2"], ["r", "Rgr"])
    assert len(log) == 1 and "(variable '2x' as 'C2')" in log[0]
    # The range of r lives in a variable of the file only, named apart from the others.
    text = (tmp_path / "m.lp").read_text()
    assert "\\ Range: Rgr\n r: + C0_1 + C0 - Rgr = 0\n" in text and "1 <= Rgr <= 3" in text


def test_rows_share_the_mps_name_space(lib, api, read_model, tmp_path, capfd):
    api.add_vars(2, names=["x", "y"])
    api.ok(api.add_constr([0, 1], [1.0, 1.0], b"<", 1.0, "c"))
    api.ok(lib.PMRaddqconstr(api.m, 1, ints([0]), dbls([1.0]), 1, ints([1]), ints([1]), dbls([1.0]), b"<", 1.0, b"c"))
    api.ok(lib.PMRaddgenconstrIndicator(api.m, b"c", 0, 1, 1, ints([1]), dbls([1.0]), b"<", 1.0))
    api.update()
    for suffix, names in ((".mps", ["c", "QC0", "GC0"]), (".lp", ["c", "c", "c"])):
        path = tmp_path / ("m" + suffix)
        log, _, _ = write_and_read(lib, api.m, read_model, path, capfd)
        copy = Api(lib, read_model(path))
        assert [copy.str_list(attr, [0])[0] for attr in ("ConstrName", "QCName", "GenConstrName")] == names
        assert len(log) == (suffix == ".mps")


INF = 1e100


def use_everywhere(lib, api, name):
    """A model that writes the name in every place of an LP file: variable 0 (semi-integer, in the
    objective, its products, a constraint, both type lists, bounds, an SOS set, general constraints and
    a scenario), and the labels of a constraint, a range, a quadratic and two general constraints."""
    api.add_vars(3, lb=[1, -INF, 0], ub=[5, 10, 1], obj=[1, 1, 0], vtype="NCB", names=[name, "y", "b"])
    m, ok = api.m, api.ok
    ok(lib.PMRsetobjective(m, 1, 0.0, 2, ints([0, 1]), dbls([1.0, 1.0]),
                           2, ints([0, 0]), ints([0, 1]), dbls([1.0, 0.5])))
    ok(api.add_constr([0, 1], [2.0, 1.0], b"<", 8.0, name))
    assert lib.PMRsetintparam(lib.PMRgetenv(m), b"UpdateMode", 0) == 0
    ok(lib.PMRaddrangeconstr(m, 2, ints([1, 0]), dbls([1.0, -1.0]), -2.0, 3.0, name.encode()))
    ok(lib.PMRaddqconstr(m, 1, ints([0]), dbls([1.0]), 1, ints([0]), ints([1]), dbls([1.0]), b"<", 9.0,
                         name.encode()))
    ok(lib.PMRaddsos(m, 1, 2, ints([1]), ints([0]), ints([0, 1]), dbls([1.0, 2.0])))
    ok(lib.PMRaddgenconstrMax(m, name.encode(), 1, 1, ints([0]), 2.0))  # ahead of the indicator: one line each
    ok(lib.PMRaddgenconstrIndicator(m, name.encode(), 2, 1, 1, ints([0]), dbls([1.0]), b"<", 3.0))
    ok(lib.PMRsetpwlobj(m, 0, 2, dbls([0, 5]), dbls([0, 1])))
    api.update()
    ok(lib.PMRsetintattr(m, b"NumScenarios", 1))
    ok(lib.PMRsetdblattrelement(m, b"ScenNLB", 0, 2.0))


# Whether LP keeps each name: kept exactly where our reader gives it back whole in every place.
@pytest.mark.parametrize("name, kept", [
    ("x[0,1]", True), ("cap[Ames,Bree]", True), ("flow[grain,Ames,Bree]", True),
    ("x[-1,2.5]", True), ("x[a+b<=c:d]", True), ("x[]", True), ("x[1][2]", True), ("x[a]b", True),
    ("x(1),y", True), (".x", True), ("e5", True), ("nan", True), ("S1", True), ("CONSTANT", True),
    ("POINTS", True), ("x.17", True), ("caf\u00e9", True),
    ("100001", False), ("10001A", False), (".5x", False), ("x[0", False), ("x]", False), ("[x]", False),
    ("x[a b]", False), ("a-b", False), ("c:", False), ("x\\y", False), ("(", False), ("free", False),
    ("Subject", False), ("objectives", False), ("PIECEWISE", False), ("Scenarios", False), ("end", False),
    ("inf", False), ("max", False),
])
def test_lp_keeps_every_name_that_reads_back(lib, new_model, read_model, tmp_path, capfd, name, kept):
    m = new_model()
    api = Api(lib, m)
    use_everywhere(lib, api, name)
    path = tmp_path / "m.lp"
    capfd.readouterr()
    api.ok(lib.PMRwrite(m, str(path).encode()))
    log = capfd.readouterr().out
    copy = read_model(path)
    if kept:
        assert log == "" and snapshot(lib, copy) == snapshot(lib, m)
    else:
        assert f"(first: variable '{name}' as 'C0')" in log
        assert without_names(snapshot(lib, copy)) == without_names(snapshot(lib, m))
