"""tools/devbuild's choice of configuring a build folder again, run with
stand-ins for cmake, ninja and the prerequisite check on PATH, so that it
needs neither CMake nor Ninja: a folder made for this checkout is only built,
one whose cache names another checkout or another build folder (copied, or
moved with its checkout) is configured afresh for this one."""
import os
import pathlib
import subprocess

import pytest

DEVBUILD = pathlib.Path(__file__).resolve().parents[1] / "tools" / "devbuild"

# cmake as far as devbuild uses it: a configure writes the cache entries that
# name the two folders and build.ninja; a build leaves a module behind. Every
# call is logged.
FAKE_CMAKE = """#!/bin/sh
echo "cmake $*" >> "$FAKE_LOG"
if [ "$1" = --build ]; then
  touch "$2/rivovivir.fake.so"
  exit 0
fi
mkdir -p "$4"
printf 'CMAKE_CACHEFILE_DIR:INTERNAL=%s\\nCMAKE_HOME_DIRECTORY:INTERNAL=%s\\n' "$4" "$2" > "$4/CMakeCache.txt"
touch "$4/build.ninja"
"""


@pytest.fixture
def run_devbuild(tmp_path):
    """Runs the checkout's devbuild for the build folder given, with the
    stand-ins; returns (exit code, stderr, the cmake calls)."""
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    for name, text in (("cmake", FAKE_CMAKE), ("ninja", "#!/bin/sh\n"), ("python3", "#!/bin/sh\n")):
        (bin_dir / name).write_text(text)
        (bin_dir / name).chmod(0o755)
    log = tmp_path / "cmake.log"

    def run(folder):
        log.write_text("")
        env = dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}", FAKE_LOG=str(log), JOBS="1")
        env.pop("CMAKE_EXTRA", None)
        done = subprocess.run(["bash", str(DEVBUILD), str(folder)], env=env, capture_output=True, text=True,
                              timeout=60)
        return done.returncode, done.stderr, log.read_text().splitlines()
    return run


def cache(folder, source, built):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "CMakeCache.txt").write_text(
        f"# For build in directory: {built}\nCMAKE_CACHEFILE_DIR:INTERNAL={built}\n"
        f"CMAKE_HOME_DIRECTORY:INTERNAL={source}\n")
    (folder / "CMakeFiles").mkdir(exist_ok=True)
    (folder / "build.ninja").write_text("")


TOP = DEVBUILD.parents[1]


# The source and build folders that the cache names, from the build folder.
CACHES = {
    "ours": (lambda d: TOP, lambda d: d, False),
    "ours-named-through-links": (lambda d: d.parent / "top-link", lambda d: d.parent / "build-link", False),
    "copied-from-another-checkout": (lambda d: "/elsewhere/checkout", lambda d: "/elsewhere/checkout/build-dev",
                                     True),
    "moved-with-its-checkout": (lambda d: "/old/place", lambda d: "/old/place/build-dev", True),
    "copied-within-this-checkout": (lambda d: TOP, lambda d: d.parent / "build-other", True),
    "cache-without-the-entries": (lambda d: "", lambda d: "", True),
}


@pytest.mark.parametrize("case", CACHES)
def test_folders_made_for_other_folders_are_configured_afresh(run_devbuild, tmp_path, case):
    source, built, configured = CACHES[case]
    folder = tmp_path / "build-dev"
    (tmp_path / "top-link").symlink_to(TOP)
    (tmp_path / "build-link").symlink_to(folder)
    cache(folder, source(folder), built(folder))
    (folder / "CMakeFiles" / "stale").write_text("")
    code, stderr, calls = run_devbuild(folder)
    assert code == 0, stderr
    build = f"cmake --build {folder} -j 1"
    if configured:
        assert calls[0].startswith(f"cmake -S {TOP} -B {folder} -G Ninja") and calls[1:] == [build]
        assert f"devbuild: {folder} was configured for another folder; configuring it afresh for {TOP}" in stderr
        assert not (folder / "CMakeFiles" / "stale").exists()  # the other folder's cache is gone
        assert (folder / "CMakeCache.txt").read_text().splitlines() == [
            f"CMAKE_CACHEFILE_DIR:INTERNAL={folder}", f"CMAKE_HOME_DIRECTORY:INTERNAL={TOP}"]
    else:
        assert calls == [build] and "afresh" not in stderr


def test_a_folder_without_a_cache_is_configured(run_devbuild, tmp_path):
    folder = tmp_path / "new"
    code, stderr, calls = run_devbuild(folder)
    assert code == 0, stderr
    assert calls[0].startswith(f"cmake -S {TOP} -B {folder}") and "afresh" not in stderr
