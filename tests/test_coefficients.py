"""Coefficient queries and changes: getCoeff, chgCoeff, getCol, getRow,
getSOS and getQCRow."""
import pytest

import rivovivir as pm
from expr_helpers import qterms, terms
from model_helpers import IndexOnly, model  # noqa: F401
from rivovivir import PMR


@pytest.fixture
def lp(model):
    """x + 2 y <= 5 (c0), y - z >= 1 (c1), after an update."""
    x, y, z = [model.addVar(name=n) for n in "xyz"]
    c0 = model.addConstr(x + 2 * y <= 5, "c0")
    c1 = model.addConstr(y - z >= 1, "c1")
    model.update()
    return model, (x, y, z), (c0, c1)


def not_in_model(text):
    return pytest.raises(pm.PelmoraError, match="^%s$" % text)


def test_getcoeff_and_chgcoeff_round_trip(lp):
    m, (x, y, z), (c0, c1) = lp
    assert [m.getCoeff(c0, v) for v in (x, y, z)] == [1.0, 2.0, 0.0]
    m.chgCoeff(c0, z, -3)
    m.chgCoeff(c1, y, 0.0)
    m.chgCoeff(c1, z, 1e99)
    with pytest.raises(pm.PelmoraError, match=r"^Invalid coefficient 1e\+100 at index 1$"):
        m.chgCoeff(c1, y, 1e100)  # a coefficient is never infinite
    m.update()
    assert m.getCoeff(c0, z) == -3.0
    assert m.getCoeff(c1, y) == 0.0
    assert m.getCoeff(c1, z) == 1e99
    assert terms(m.getRow(c1))[-1] == (1e99, z)


def test_new_variables_before_the_update(lp):
    m, (x, y, z), (c0, c1) = lp
    w = m.addVar()  # numbered at once
    with not_in_model("Variable not in model") as e:
        m.getCoeff(c0, w)
    assert e.value.errno == PMR.ERROR_NOT_IN_MODEL
    with not_in_model("Variable not in model"):
        m.getCol(w)
    m.chgCoeff(c0, w, 4.0)  # only a negative index is refused here
    c2 = m.addConstr(x <= 1)
    with not_in_model("Constraint not in model"):
        m.getCoeff(c2, x)
    m.update()
    assert m.getCoeff(c0, w) == 4.0


def test_pending_removal_still_answers(lp):
    m, (x, y, z), (c0, c1) = lp
    m.remove(y)
    assert m.getCoeff(c0, y) == 2.0
    m.chgCoeff(c0, y, 7.0)
    assert [c.ConstrName for c in m.getCol(y)._constrs] == ["c0", "c1"]


def test_handles_of_another_model_are_refused(lp):
    m, (x, y, z), (c0, c1) = lp
    other = pm.Model()
    try:
        ox = other.addVar()
        oc = other.addConstr(ox <= 1)
        other.update()
        for call, text in [
            (lambda: m.getCoeff(c0, ox), "Variable not in model"),
            (lambda: m.getCoeff(oc, x), "Constraint not in model"),
            (lambda: m.chgCoeff(c0, ox, 1), "Variable not in model"),
            (lambda: m.chgCoeff(oc, x, 1), "Constraint not in model"),
            (lambda: m.getCol(ox), "Variable not in model"),
            (lambda: m.getRow(oc), "Constraint not in model"),
        ]:
            with not_in_model(text):
                call()
    finally:
        other.dispose()


@pytest.mark.parametrize(
    "call, error, text",
    [
        (lambda m, v, c, q: m.chgCoeff(c, 1.0, 1), TypeError, "1.0 is not a variable"),
        (lambda m, v, c, q: m.chgCoeff(v, v, 1), TypeError, "<pelmora.Var x> is not a constraint"),
        (lambda m, v, c, q: m.chgCoeff(q, v, 1), TypeError, "<pelmora.QConstr q> is not a linear constraint"),
        (lambda m, v, c, q: m.chgCoeff(c, v, "1"), TypeError, None),
        (lambda m, v, c, q: m.getRow(v), TypeError, "<pelmora.Var x> is not a constraint"),
        (lambda m, v, c, q: m.getRow(q), TypeError, "<pelmora.QConstr q> is not a linear constraint"),
        (lambda m, v, c, q: m.getQCRow(c), TypeError, "<pelmora.Constr c0> is not a quadratic constraint"),
        (lambda m, v, c, q: m.getQCRow(None), TypeError, "None is not a constraint"),
        (lambda m, v, c, q: m.getCoeff(c, 1), TypeError, "1 is not a variable"),
        (lambda m, v, c, q: m.getCoeff(c, IndexOnly()), TypeError, "IndexOnly is not a variable"),
        (lambda m, v, c, q: m.getCoeff(c, c), TypeError, "<pelmora.Constr c0> is not a variable"),
        (lambda m, v, c, q: m.getCoeff(IndexOnly(), v), TypeError, "IndexOnly is not a constraint"),
        (lambda m, v, c, q: m.getCoeff(q, v), TypeError, "<pelmora.QConstr q> is not a linear constraint"),
        (lambda m, v, c, q: m.getCol(1), TypeError, "1 is not a variable"),
        (lambda m, v, c, q: m.getCol(IndexOnly()), TypeError, "IndexOnly is not a variable"),
        (lambda m, v, c, q: m.getCol(c), TypeError, "<pelmora.Constr c0> is not a variable"),
        (lambda m, v, c, q: m.getSOS(v), TypeError, "<pelmora.Var x> is not an SOS"),
        (lambda m, v, c, q: m.getSOS(IndexOnly()), TypeError, "IndexOnly is not an SOS"),
        (lambda m, v, c, q: m.getSOS(None), TypeError, "None is not an SOS"),
    ],
)
def test_argument_refusals(lp, call, error, text):
    m, (x, y, z), (c0, c1) = lp
    q = m.addQConstr(x * x <= 1, "q")
    m.update()
    with pytest.raises(error) as e:
        call(m, x, c0, q)
    if text is not None:
        assert str(e.value) == text


def test_getcol(lp):
    m, (x, y, z), (c0, c1) = lp
    col = m.getCol(y)
    assert isinstance(col, pm.Column)
    assert [(col.getCoeff(i), col.getConstr(i)) for i in range(col.size())] == [(2.0, c0), (1.0, c1)]
    assert col.getConstr(0) is m.getConstrs()[0]
    assert m.getCol(m.getVars()[2]).size() == 1
    w = m.addVar()
    m.update()
    assert m.getCol(w).size() == 0


def test_getrow(lp):
    m, (x, y, z), (c0, c1) = lp
    row = m.getRow(c0)
    assert isinstance(row, pm.LinExpr)
    assert terms(row) == [(1.0, x), (2.0, y)] and row.getConstant() == 0.0
    assert row.getVar(0) is m.getVars()[0]
    empty = m.addConstr(True)
    m.update()
    assert terms(m.getRow(empty)) == []


def test_getrow_of_a_range_row_shows_its_slack(lp):
    m, (x, y, z), (c0, c1) = lp
    r = m.addRange(x + y, 1, 2, "r")
    m.update()
    slack = m.getVars()[3]
    assert terms(m.getRow(r)) == [(1.0, x), (1.0, y), (-1.0, slack)]
    assert (slack.LB, slack.UB) == (1.0, 2.0)


def test_getqcrow(lp):
    m, (x, y, z), (c0, c1) = lp
    q = m.addQConstr(2 * x * y + 3 * z + y * y - x <= 4, "q")
    m.update()
    expr = m.getQCRow(q)
    assert isinstance(expr, pm.QuadExpr)
    lin = expr.getLinExpr()
    assert sorted((c, v.VarName) for c, v in terms(lin)) == [(-1.0, "x"), (3.0, "z")]
    assert lin.getConstant() == 0.0
    assert sorted((c, a.VarName, b.VarName) for c, a, b in qterms(expr)) == [(1.0, "y", "y"), (2.0, "x", "y")]
    assert all(v is m.getVars()[v.index] for _, v in terms(lin))


def test_getqcrow_refuses_a_pending_quadratic_constraint(lp):
    m, (x, y, z), _ = lp
    q = m.addQConstr(x * x <= 1)
    with not_in_model("Constraint not in model"):
        m.getQCRow(q)


def test_getsos(tmp_path):
    path = tmp_path / "sos.lp"
    path.write_text("Minimize\n obj: x + y + z\nSubject To\n c0: x + y + z >= 1\n"
                    "SOS\n s1: S1 :: x:1 y:2 z:3\nEnd\n")
    m = pm.read(str(path))
    try:
        m.update()
        (s,) = m.getSOSs()
        kind, members, weights = m.getSOS(s)
        assert (kind, weights) == (1, [1.0, 2.0, 3.0])
        assert members == m.getVars() and members[0] is m.getVars()[0]
        with not_in_model("SOS not in model"):
            m.getSOS(pm.SOS(m._cmodel, -1))
        with pytest.raises(pm.PelmoraError) as e:
            m.getSOS(pm.SOS(m._cmodel, 5))
        assert e.value.errno != 0
    finally:
        m.dispose()


def test_disposed_model(lp):
    m, (x, y, z), (c0, c1) = lp
    m.dispose()
    for call, text in [(lambda: m.getCoeff(c0, x), "Variable not in model"),
                       (lambda: m.chgCoeff(c0, x, 1), "Variable not in model"),
                       (lambda: m.getCol(x), "Variable not in model"),
                       (lambda: m.getRow(c0), "Constraint not in model")]:
        with not_in_model(text):
            call()
