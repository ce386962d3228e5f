"""TempConstr: the constraint that comparisons build, its indicator form and
its refusals."""
import pytest

import rivovivir as pm
from expr_helpers import named_var

x, y = named_var("x", 0), named_var("y", 1)


@pytest.mark.parametrize("sense, text", [
    ("<", "<pelmora.TempConstr: 1 <= 2>"),
    (">", "<pelmora.TempConstr: 1 >= 2>"),
    ("=", "<pelmora.TempConstr: 1 == 2>"),
    ("I", "<pelmora.TempConstr: 1 == 2>"),
])
def test_text_form(sense, text):
    tc = pm.TempConstr(1, sense, 2)
    assert repr(tc) == str(tc) == text
    assert (tc._lhs, tc._sense, tc._rhs) == (1, sense, 2)


def test_text_form_follows_the_constants_as_they_change(monkeypatch):
    """The senses are read from PMR on each use: a changed constant, or
    another class bound to the name, takes part at once."""
    tc = pm.TempConstr(1, "<", 2)
    assert repr(tc) == "<pelmora.TempConstr: 1 <= 2>"
    monkeypatch.setattr(pm.PMR, "LESS_EQUAL", "L")
    assert repr(tc) == "<pelmora.TempConstr: 1 == 2>"
    monkeypatch.undo()
    assert repr(tc) == "<pelmora.TempConstr: 1 <= 2>"

    class Senses:
        LESS_EQUAL, GREATER_EQUAL = "<", ">"
    monkeypatch.setattr(pm, "PMR", Senses)
    assert repr(tc) == "<pelmora.TempConstr: 1 <= 2>"
    Senses.LESS_EQUAL = ">"
    assert repr(tc) == "<pelmora.TempConstr: 1 == 2>"
    monkeypatch.undo()
    assert repr(tc) == "<pelmora.TempConstr: 1 <= 2>"


def test_constructor_takes_keywords_and_stores_unchanged():
    rhs = [1, 2]
    tc = pm.TempConstr(rhs=rhs, sense="?", lhs=x)
    assert tc._lhs is x and tc._sense == "?" and tc._rhs is rhs
    with pytest.raises(TypeError):
        pm.TempConstr()


def test_indicator_form():
    cond, implied = (x == 1), (x + y <= 3)
    ind = cond >> implied
    assert ind._lhs is cond and ind._sense == "I" and ind._rhs is implied
    assert str(ind) == ("<pelmora.TempConstr: <pelmora.TempConstr: x == 1> == "
                        "<pelmora.TempConstr: x + y <= 3>>")
    assert (cond >> 5)._rhs == 5


def test_general_expression_on_the_right():
    g = pm.max_(x, y, constant=2)
    tc = named_var("z", 2) == g
    assert tc._rhs is g and tc._sense == "=" and tc._lhs.size() == 1


@pytest.mark.parametrize("use, message", [
    (lambda: bool(x <= 1), 'Constraint has no bool value (are you trying "lb <= expr <= ub"?)'),
    (lambda: not (x <= 1), 'Constraint has no bool value (are you trying "lb <= expr <= ub"?)'),
    (lambda: 0 <= x + y <= 1, 'Constraint has no bool value (are you trying "lb <= expr <= ub"?)'),
    (lambda: (x <= 1).__nonzero__(), 'Constraint has no bool value (are you trying "lb <= expr <= ub"?)'),
    (lambda: (x + y <= 3) >= 1, "Constraint comparison not implemented"),
    (lambda: (x + y <= 3) <= 1, "Constraint comparison not implemented"),
    (lambda: 1 >= (x <= 3), "Constraint comparison not implemented"),
])
def test_refusals(use, message):
    with pytest.raises(pm.PelmoraError) as info:
        use()
    assert info.value.errno == 0 and str(info.value) == message


def test_identity_equality():
    tc = x <= 1
    assert (tc == tc) is True and (tc == (x <= 1)) is False


class FakeMatrix(pm.MLinExpr):
    """Stands for a matrix expression: only its subtraction is used."""

    def __sub__(self, other):
        return ("difference", self, other)

    def __rsub__(self, other):
        return ("reflected difference", other, self)


class OneElementMVar(pm.MVar):
    def item(self):
        return x


def test_matrix_operands_become_a_difference_against_zero():
    m = object.__new__(FakeMatrix)
    tc = pm.TempConstr(m, "<", 3)
    assert tc._lhs == ("difference", m, 3) and tc._rhs == 0.0 and tc._sense == "<"
    tc = pm.TempConstr(4, ">", m)
    assert tc._lhs == ("reflected difference", 4, m) and type(tc._rhs) is float


def test_one_element_mvar_against_a_general_expression():
    g = pm.abs_(y)
    tc = pm.TempConstr(object.__new__(OneElementMVar), "=", g)
    assert type(tc._lhs) is pm.LinExpr and tc._lhs.getVar(0) is x and tc._rhs is g


def test_comparisons_call_a_replaced_constructor(monkeypatch):
    """The constructor is looked up on the class as it is now: replacing
    it after comparisons have been made takes effect on the next one, and
    putting it back restores the plain form."""
    assert (x <= 1)._sense == "<"
    own_init = pm.TempConstr.__init__
    seen = []

    def init(self, lhs, sense, rhs):
        seen.append(sense)
        own_init(self, lhs, "!", rhs)

    monkeypatch.setattr(pm.TempConstr, "__init__", init)
    assert (x <= 1)._sense == "!" and (x + y >= 2)._sense == "!" and seen == ["<", ">"]
    monkeypatch.undo()
    assert (x == 1)._sense == "=" and seen == ["<", ">"]
