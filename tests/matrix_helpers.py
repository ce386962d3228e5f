"""Models for the matrix tests: a fresh model, a second one for foreign
elements, and named variables already in the model."""
import subprocess
import sys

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


def same_output_with_and_without_assertions(code):
    """The output lines of `code` run in a child interpreter, which must be
    the same with and without -O."""
    outs = [subprocess.run([sys.executable, *flag, "-c", code], capture_output=True, text=True,
                           check=True).stdout.splitlines() for flag in ([], ["-O"])]
    assert outs[0] == outs[1]
    return outs[1]
