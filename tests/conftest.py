import pytest


@pytest.fixture
def pm():
    import rivovivir
    return rivovivir
