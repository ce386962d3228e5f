"""A fresh model per test, and the rows of a model read back after an
update, for the model-building tests."""
import pytest

import rivovivir as pm


@pytest.fixture
def model():
    m = pm.Model()
    yield m
    m.dispose()


@pytest.fixture
def xyz(model):
    """Three continuous variables x, y, z, numbered at once."""
    return [model.addVar(name=n) for n in "xyz"]


def row(m, c):
    """({variable name: coefficient}, sense, rhs) of a linear constraint."""
    m.update()
    expr = m.getRow(c)
    terms = {}
    for i in range(expr.size()):
        name = expr.getVar(i).VarName
        terms[name] = terms.get(name, 0.0) + expr.getCoeff(i)
    return terms, c.Sense, c.RHS


def handle_counts(m):
    """Lengths of the model's variable and linear-constraint handle lists."""
    return len(m._Model__vars), len(m._Model__constrs), len(m._Model__qconstrs)


class IndexOnly:
    """Not an element handle: it has only the index method of one."""

    def __cindex__(self):
        return 0

    def __str__(self):
        return "IndexOnly"


def refused(errno, text):
    """pytest.raises for a PelmoraError with this code and text."""

    class Check:
        def __enter__(self):
            self.ctx = pytest.raises(pm.PelmoraError)
            self.info = self.ctx.__enter__()
            return self.info

        def __exit__(self, *exc):
            suppressed = self.ctx.__exit__(*exc)
            assert (self.info.value.errno, str(self.info.value)) == (errno, text)
            return suppressed

    return Check()


def fails(error, errno=None, text=None):
    """pytest.raises for `error`, with its errno and text checked when given."""

    class Check:
        def __enter__(self):
            self.ctx = pytest.raises(error)
            self.info = self.ctx.__enter__()
            return self.info

        def __exit__(self, *exc):
            suppressed = self.ctx.__exit__(*exc)
            if errno is not None:
                assert self.info.value.errno == errno
            if text is not None:
                assert str(self.info.value) == text
            return suppressed

    return Check()
