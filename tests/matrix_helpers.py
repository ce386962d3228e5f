"""Models for the matrix tests: a fresh model, a second one for foreign
elements, and named variables already in the model."""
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
