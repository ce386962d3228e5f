import pytest

import rivovivir


@pytest.fixture
def pm():
    return rivovivir
