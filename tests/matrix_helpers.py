"""Models for the matrix tests: a fresh model, a second one for foreign
elements, and named variables already in the model."""
import numpy as np
import pytest

import rivovivir as pm


@pytest.fixture
def m():
    model = pm.Model("matrix")
    yield model
    model.dispose()


@pytest.fixture
def other():
    model = pm.Model("other")
    yield model
    model.dispose()


def named_vars(model, names, **options):
    """One variable per name, numbered and known to the library."""
    added = [model.addVar(name=n, **options) for n in names]
    model.update()
    return added


def cell_terms(le):
    """A LinExpr as (constant, [(coefficient, variable name), ...])."""
    return (le.getConstant(), [(le.getCoeff(i), le.getVar(i).VarName) for i in range(le.size())])


def expr_terms(e):
    """The cells of an MLinExpr, either layout, in row-major order, as
    cell_terms gives them; the expression keeps its layout."""
    full = e._to_full() if e._is_compact else e
    return [cell_terms(le) for le in full._learr.flat]


class StandInMQuadExpr:
    """Stands in for the matrix quadratic expressions where the linear ones
    hand their results over: it keeps what it is made from and can tell its
    value at a solution."""

    __array_priority__ = 100

    def __init__(self, qearr=None, ndle=None, quadparts=None):
        self._qearr, self._ndle, self._quadparts = qearr, ndle, quadparts

    @property
    def _is_compact(self):
        return self._quadparts is not None

    @property
    def shape(self):
        return self._ndle.shape

    @staticmethod
    def _allows_compact(shape):
        return len(shape) <= 2 and all(d <= 1 for d in shape)

    @classmethod
    def zeros(cls, shape):
        shape = (shape,) if isinstance(shape, int) else tuple(shape)
        if cls._allows_compact(shape):
            return cls(quadparts=[], ndle=pm.MLinExpr.zeros(shape))
        cells = np.empty(shape, dtype=object)
        for index in np.ndindex(*shape):
            cells[index] = pm.QuadExpr()
        return cls(qearr=cells, ndle=pm.MLinExpr.zeros(shape))

    @classmethod
    def _from_mlinexpr(cls, ndle):
        cells = np.empty(ndle.shape, dtype=object)
        for index in np.ndindex(*ndle.shape):
            cells[index] = pm.QuadExpr()
        return cls(qearr=cells, ndle=ndle.copy())

    @classmethod
    def _from_quad_expr(cls, qe):
        cells = np.empty((), dtype=object)
        cells[()] = pm.QuadExpr(qe)
        return cls(qearr=cells, ndle=pm.MLinExpr.zeros(()))

    def __iadd__(self, other):
        for index in np.ndindex(*self._qearr.shape):
            self._qearr[index] += other
        return self

    def value(self):
        """Values of the cells at the current solution."""
        linear = self._ndle.getValue()
        if self._is_compact:
            return linear + sum(x.X @ Q.toarray() @ y.X for x, Q, y in self._quadparts)
        return linear + np.vectorize(lambda q: q.getValue(), otypes=[float])(self._qearr)


@pytest.fixture
def quad_stand_in(monkeypatch):
    monkeypatch.setattr(pm, "MQuadExpr", StandInMQuadExpr)
    return StandInMQuadExpr
