"""The log of a solve: HiGHS's lines and the library's own reach the log
callback (on the thread that solves) and the log file; OutputFlag 0 silences
them, LogToConsole 0 keeps them from the callback; the library prints to
standard output only without a log callback."""
import ctypes
import threading

import pytest

from solving import LOG_TYPE, make, multi_knapsack  # noqa: F401


def with_log_callback(m):
    lines = []

    def log(text, _):
        lines.append((text.decode(), threading.get_ident()))
        return 0

    callback = LOG_TYPE(log)
    m._keep.append(callback)
    m.ok(m.lib.PMRsetlogcallbackfunc(m.m, ctypes.cast(callback, ctypes.c_void_p), None))
    return lines


def test_lines_go_to_the_callback_on_the_solving_thread(make, capfd, tmp_path):
    m = multi_knapsack(make(quiet=False), 30, 5)
    m.param("Threads", 4)
    m.param("LogFile", str(tmp_path / "solve.log"))
    lines = with_log_callback(m)
    m.solve()
    texts = [t for t, _ in lines]
    # HiGHS names its release once in a process; every solve's log opens with the model's size.
    assert texts[0].startswith("MIP has 5 rows") and any("Solving report" in t for t in texts)
    assert all(t.endswith("\n") for t in texts)
    assert {thread for _, thread in lines} == {threading.get_ident()}
    assert capfd.readouterr() == ("", "")
    assert (tmp_path / "solve.log").read_text() == "".join(texts)


def test_library_lines_join_the_log(make):
    m = make(quiet=False)
    m.add_vars([1.0, 1.0], ub=[4.0, 4.0])
    m.add_constr({0: 1.0, 1: 1.0}, "<", 5.0)
    m.set_attr("ModelSense", -1)
    m.set_objective_n(1, {0: 1.0}, priority=-1)
    lines = with_log_callback(m)
    m.solve()
    assert [t for t, _ in lines if t.startswith("Multi-objective")] == [
        "Multi-objective level 1 of 2: priority 0, objective 0\n",
        "Multi-objective level 2 of 2: priority -1, objective 1\n"]


@pytest.mark.parametrize("params, printed", [
    ({}, True),
    ({"LogToConsole": 0}, False),
    ({"OutputFlag": 0}, False),
])
def test_console_output_without_a_callback(make, capfd, params, printed):
    m = multi_knapsack(make(quiet=False), 30, 5)
    for name, value in params.items():
        m.param(name, value)
    m.solve()
    out, err = capfd.readouterr()
    assert ("MIP has 5 rows" in out) == printed and err == ""


@pytest.mark.parametrize("params, to_file", [
    ({"LogToConsole": 0}, True),  # the callback is the console: only the file is written
    ({"OutputFlag": 0}, False),
    ({"OutputFlag": 0, "LogToConsole": 0}, False),
])
def test_console_switch_and_output_flag(make, capfd, tmp_path, params, to_file):
    m = multi_knapsack(make(quiet=False), 30, 5)
    m.param("LogFile", str(tmp_path / "solve.log"))
    for name, value in params.items():
        m.param(name, value)
    lines = with_log_callback(m)
    m.solve()
    assert lines == [] and capfd.readouterr() == ("", "")
    written = (tmp_path / "solve.log").read_text() if (tmp_path / "solve.log").exists() else ""
    assert written.startswith("MIP has 5 rows") == to_file and ("Solving report" in written) == to_file
