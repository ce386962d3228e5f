"""LP files that an earlier version of the writer wrote read as the models they
were written from. That version wrote the files in tests/data/lp_earlier_writer
from the models below. They hold: a NAME line (and one file without, which
begins with VARIABLES); names that hold operators or brackets or read as
numbers, every token between blanks; quadratic terms without brackets in the
objective and in QUADRATIC CONSTRAINTS (one of them without products); range
rows; bounds of every kind, a numbered variable between its bounds; GENERALS,
BINARIES, SEMI-CONTINUOUS and SEMI-INTEGERS; SOS lines; GENERAL CONSTRAINTS of
every kind with the indicators among them and CONSTANT after MAX and MIN;
PIECEWISE OBJECTIVES; OBJECTIVES and SCENARIOS."""
import pathlib

import pytest

from conftest import Api, dbls, ints
from model_snapshot import snapshot

EARLIER = pathlib.Path(__file__).resolve().parents[1] / "data" / "lp_earlier_writer"
INF = 1e100


def named(lib, api, name):
    api.ok(lib.PMRsetstrattr(api.m, b"ModelName", name))


def ranges_without_slack(lib, api):
    assert lib.PMRsetintparam(lib.PMRgetenv(api.m), b"UpdateMode", 0) == 0


def build_quadratic(lib, api):
    named(lib, api, b"earlier quadratic model")
    api.add_vars(5, lb=[-2, 0, -INF, 0, 1], ub=[4, 3, INF, 10, 5], names=["x", "17", "a+b", "x[0,1]", "1e5"])
    m, ok = api.m, api.ok
    ok(lib.PMRsetobjective(m, -1, 3.5, 3, ints([0, 1, 2]), dbls([1.0, -2.0, 0.5]),
                           4, ints([0, 1, 2, 1]), ints([1, 0, 2, 1]), dbls([1.0, 0.5, -1.5, 2.0])))
    ok(api.add_constr([0, 1, 3], [1.0, 1.0, -1.0], b"<", 4.0, "cap"))
    ok(api.add_constr([1, 4], [2.0, 1.0], b">", 1.0, "2nd"))
    ranges_without_slack(lib, api)
    ok(lib.PMRaddrangeconstr(m, 2, ints([2, 3]), dbls([1.0, 3.0]), -1.0, 6.0, b"band"))
    ok(lib.PMRaddqconstr(m, 1, ints([0]), dbls([1.0]), 2, ints([0, 1]), ints([0, 2]), dbls([1.0, -2.0]),
                         b"<", 9.0, b"ball"))
    ok(lib.PMRaddqconstr(m, 2, ints([1, 4]), dbls([1.0, -1.0]), 0, None, None, None, b">", -3.0, b"no_products"))
    ok(lib.PMRaddqconstr(m, 0, None, None, 1, ints([3]), ints([3]), dbls([0.5]), b"=", 2.0, None))


def build_types(lib, api):
    """No model name: the file begins with VARIABLES."""
    api.add_vars(10, lb=[0, 0, 1, 2, -INF, -INF, 3, 0, -2, 1], ub=[1, 8, 4, 6, INF, -1, 3, 7, 2, INF],
                 obj=[1, 2, 3, 4, 0, 1, 0, 1, 1, 1], vtype="BISNCCCICC",
                 names=["b", "n", "s", "si", "f", "neg", "fx", "9", "-5", "inf"])
    m, ok = api.m, api.ok
    ok(api.add_constr([0, 1, 7], [1.0, 1.0, 1.0], b"<", 9.0, "c1"))
    ok(api.add_constr([8, 9, 4], [1.0, -1.0, 2.0], b"=", 0.5, "c:2"))
    ranges_without_slack(lib, api)
    ok(lib.PMRaddrangeconstr(m, 2, ints([2, 3]), dbls([1.0, 1.0]), 2.0, 7.5, b"r"))
    ok(lib.PMRaddsos(m, 2, 5, ints([1, 2]), ints([0, 2]), ints([1, 7, 2, 3, 4]), dbls([1.0, 2.0, 1.0, 2.0, 3.0])))


def build_general(lib, api):
    named(lib, api, b"general")
    api.add_vars(12, lb=[-10] * 4 + [0] * 3 + [-10] * 5, ub=[10] * 4 + [1] * 3 + [10] * 5, vtype="CCCCBBBCCCCC",
                 names=["r", "s", "t", "12", "b1", "b2", "b3", "x", "y", "p", "q", "w"])
    m, ok = api.m, api.ok
    ok(lib.PMRaddgenconstrIndicator(m, b"first", 4, 1, 2, ints([0, 3]), dbls([1.0, -2.0]), b"<", 3.0))
    ok(lib.PMRaddgenconstrMax(m, b"top", 0, 2, ints([1, 3]), 4.0))
    ok(lib.PMRaddgenconstrMax(m, b"max_plain", 0, 2, ints([1, 2]), -INF))
    ok(lib.PMRaddgenconstrMin(m, b"bottom", 1, 3, ints([0, 2, 3]), 2.5))
    ok(lib.PMRaddgenconstrAbs(m, b"abs", 3, 2))
    ok(lib.PMRaddgenconstrAnd(m, b"and", 4, 2, ints([5, 6])))
    ok(lib.PMRaddgenconstrOr(m, None, 5, 2, ints([4, 6])))
    ok(lib.PMRaddgenconstrNorm(m, b"norm", 2, 2, ints([0, 1]), 2.0))
    ok(lib.PMRaddgenconstrIndicator(m, b"later", 5, 0, 1, ints([8]), dbls([4.0]), b">", -1.0))
    ok(lib.PMRaddgenconstrPWL(m, b"pwl", 7, 8, 4, dbls([-1, 0, 0, 2]), dbls([1, 0, 1, 5])))
    ok(lib.PMRaddgenconstrPoly(m, b"poly", 7, 9, 3, dbls([2.0, 0.0, -1.5]), b"FuncPieces=4 FuncPieceError=0.01"))
    ok(lib.PMRaddgenconstrExp(m, b"exp", 7, 10, b"FuncMaxVal=100"))
    ok(lib.PMRaddgenconstrExpA(m, b"expa", 7, 10, 2.0, b"FuncPieceRatio=0.5"))
    ok(lib.PMRaddgenconstrPow(m, b"pow", 7, 11, 2.5, None))
    ok(lib.PMRaddgenconstrSin(m, b"sin", 7, 11, None))
    ok(lib.PMRsetpwlobj(m, 9, 3, dbls([-1, 0, 2]), dbls([1, 0, 3])))


def build_objectives(lib, api):
    named(lib, api, b"objectives and scenarios")
    api.add_vars(3, names=["x", "7", "z"])
    m, ok = api.m, api.ok
    ok(api.add_constr([0, 1], [1.0, 1.0], b">", 2.0, "demand"))
    ok(lib.PMRsetobjectiven(m, 0, 2, 1.0, 1e-6, 0.0, b"first goal", 1.0, 2, ints([0, 1]), dbls([1.0, 2.0])))
    ok(lib.PMRsetobjectiven(m, 1, 1, -1.0, 0.5, 0.1, b"second", -2.0, 2, ints([1, 2]), dbls([3.0, -1.0])))
    api.update()
    ok(lib.PMRsetintattr(m, b"NumScenarios", 2))
    for k, (attr, index, value) in enumerate([(b"ScenNRHS", 0, 1.0), (b"ScenNUB", 1, 7.0)]):
        assert lib.PMRsetintparam(lib.PMRgetenv(m), b"ScenarioNumber", k) == 0
        ok(lib.PMRsetstrattr(m, b"ScenNName", f"scenario {k}".encode()))
        ok(lib.PMRsetdblattrelement(m, attr, index, value))
    assert lib.PMRsetintparam(lib.PMRgetenv(m), b"ScenarioNumber", 0) == 0


BUILDERS = [build_quadratic, build_types, build_general, build_objectives]


@pytest.mark.parametrize("build", BUILDERS, ids=lambda b: b.__name__[6:])
def test_a_file_of_the_earlier_writer_reads_as_its_model(lib, new_model, read_model, build):
    m = new_model(b"")
    api = Api(lib, m)
    build(lib, api)
    api.update()
    assert snapshot(lib, read_model(EARLIER / f"{build.__name__[6:]}.lp")) == snapshot(lib, m)
