import pytest


@pytest.fixture
def pm():
    import rivovivir
    return rivovivir


@pytest.fixture
def no_default_env(pm):
    """No default environment when the test starts, and none left after it."""
    pm.disposeDefaultEnv()
    yield
    pm.disposeDefaultEnv()
