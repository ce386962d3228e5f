"""The log stream: each line of the library's log goes to sys.stdout as it
came and to the "rivovivir" logger at INFO without its final newline,
through the log trampoline."""
import ctypes
import io
import logging
import subprocess
import sys
import textwrap

import pytest

import rivovivir as pm
from solve_helpers import knapsack, make, unraisable  # noqa: F401


class Records(logging.Handler):
    def __init__(self):
        super().__init__(logging.DEBUG)
        self.records = []

    def emit(self, record):
        self.records.append(record)


@pytest.fixture
def records():
    logger = logging.getLogger("rivovivir")
    handler = Records()
    level = logger.level
    logger.addHandler(handler)
    logger.setLevel(logging.INFO)
    yield handler.records
    logger.removeHandler(handler)
    logger.setLevel(level)


def test_solve_log_reaches_stdout_and_the_logger(make, capsys, records):
    m = make(knapsack, output=1)
    m.optimize()
    out = capsys.readouterr().out
    lines = out.splitlines(keepends=True)
    assert lines and all(line.endswith("\n") for line in lines)
    assert any(line.startswith("MIP has 1 row") for line in lines)
    assert [r.getMessage() for r in records] == [line[:-1] for line in lines]
    assert all(r.name == "rivovivir" and r.levelno == logging.INFO for r in records)


def test_output_flag_silences_both(make, capsys, records):
    m = make(knapsack, output=1)
    m.Params.OutputFlag = 0
    m.optimize()
    assert capsys.readouterr().out == "" and records == []


def test_the_current_sys_stdout_receives_the_lines(make, monkeypatch):
    m = make(knapsack, output=1)
    stream = io.StringIO()
    monkeypatch.setattr(sys, "stdout", stream)
    m.optimize()
    assert "MIP has 1 row" in stream.getvalue()


# --- the trampoline called directly, as the library calls it ---------------

LOG_STUB = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_char_p, ctypes.c_void_p)


def logcallbackstub():
    get = ctypes.pythonapi.PyCapsule_GetPointer
    get.restype, get.argtypes = ctypes.c_void_p, [ctypes.py_object, ctypes.c_char_p]
    return LOG_STUB(get(pm._C_API["logcallbackstub"], b"int (__stdcall )(char *, void *)"))


@pytest.mark.parametrize("line, logged", [
    (b"one line\n", "one line"),
    (b"two newlines\n\n", "two newlines\n"),
    (b"no newline", "no newline"),
    (b"", ""),
    (b"100% done, caf\xc3\xa9\n", "100% done, caf\u00e9"),
])
def test_each_line_as_written_and_logged(capsys, records, line, logged):
    assert logcallbackstub()(line, None) == 0
    assert capsys.readouterr().out == line.decode()
    assert [r.getMessage() for r in records] == [logged]


def test_invalid_text_is_reported_and_dropped(capsys, records, unraisable):
    assert logcallbackstub()(b"bad \xff byte\n", None) == 0
    [report] = unraisable
    assert report.object == "rivovivir.logcallbackstub" and report.exc_type is UnicodeDecodeError
    assert capsys.readouterr().out == "" and records == []


def test_no_stdout_at_all_still_logs(monkeypatch, records):
    monkeypatch.setattr(sys, "stdout", None)
    assert logcallbackstub()(b"quiet\n", None) == 0
    assert [r.getMessage() for r in records] == ["quiet"]


def test_a_solve_still_running_at_exit(tmp_path):
    # A daemon thread is in the middle of a logging solve with a callback when
    # the interpreter shuts down: the trampolines stay out of the way.
    script = textwrap.dedent("""
        import sys, threading, time
        sys.path.insert(0, {tests!r})
        import rivovivir as pm
        from solve_helpers import hard_mip
        m = hard_mip(pm.Model())
        started = threading.Event()
        def callback(model, where):
            started.set()
        threading.Thread(target=m.optimize, args=(callback,), daemon=True).start()
        started.wait(30)
        time.sleep(0.2)
        print("leaving")
        """).format(tests=str(__import__("pathlib").Path(__file__).parent))
    r = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120, cwd=tmp_path)
    assert r.returncode == 0, r.stderr
    assert "leaving" in r.stdout and "Fatal" not in r.stderr


def test_log_to_console_0_leaves_only_the_log_file(tmp_path):
    # Nothing on stdout and nothing for the logger; the log file gets the log.
    script = textwrap.dedent("""
        import logging, sys
        sys.path.insert(0, {tests!r})
        import rivovivir as pm
        from solve_helpers import knapsack
        records = []
        handler = logging.Handler()
        handler.emit = records.append
        logging.getLogger("rivovivir").addHandler(handler)
        logging.getLogger("rivovivir").setLevel(logging.INFO)
        env = pm.Env(params={{"LogToConsole": 0, "LogFile": "solve.log"}})
        m = knapsack(pm.Model(env=env))
        m.optimize()
        m.dispose()
        env.dispose()
        sys.stderr.write("records %d\\n" % len(records))
        """).format(tests=str(__import__("pathlib").Path(__file__).parent))
    r = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120, cwd=tmp_path)
    assert r.returncode == 0, r.stderr
    assert (r.stdout, r.stderr) == ("", "records 0\n")
    log = (tmp_path / "solve.log").read_text()
    assert log.startswith("Running HiGHS") and "Solving report" in log
