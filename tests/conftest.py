import os
import pathlib
import signal

import pytest


def pytest_configure(config):
    """A run started by tools/devbuild tests the module built there and no
    other installation: it stops at once when the import finds another one."""
    build = os.environ.get("RIVOVIVIR_BUILD_DIR")
    if not build:
        return
    import rivovivir
    where = pathlib.Path(rivovivir.__file__).resolve()
    if pathlib.Path(build).resolve() not in where.parents:
        pytest.exit(f"rivovivir was imported from {where}, not from the build in {build}", returncode=4)


@pytest.fixture
def pm():
    import rivovivir
    return rivovivir


@pytest.fixture
def no_default_env(pm, capsys):
    """No default environment when the test starts, and none left after it.
    What freeing one left by an earlier test prints is not the test's output."""
    pm.disposeDefaultEnv()
    capsys.readouterr()
    yield
    pm.disposeDefaultEnv()


@pytest.fixture
def ctrl_c_raises():
    """SIGINT at the interpreter's own handler for the test, as in a program
    started from a terminal, whatever the suite started with (a job started
    in the background starts with SIGINT ignored); restored afterwards."""
    before = signal.signal(signal.SIGINT, signal.default_int_handler)
    yield
    if before is not None:  # None: set outside Python, nothing to put back
        signal.signal(signal.SIGINT, before)
