"""The solver callback: where codes and their what codes, the emulated root
node with user cuts, lazy constraints by re-solving, heuristic solutions,
messages, and what a callback may and may not do to the model."""
import ctypes
import threading

import pytest

from conftest import dbls, ints
from solving import (CALLBACK, DATA_NOT_AVAILABLE, IN_PROGRESS, INPROGRESS, INTERRUPTED, OPTIMAL, cb_double,
                     cb_int, cb_vector, knapsack, make, multi_knapsack)  # noqa: F401

POLLING, SIMPLEX, MIP, MIPSOL, MIPNODE, MESSAGE, BARRIER = 0, 2, 3, 4, 5, 6, 7
MIP_OBJBST, MIP_OBJBND, MIP_NODCNT, MIP_SOLCNT, MIP_CUTCNT = 3000, 3001, 3002, 3003, 3004
MIPSOL_SOL, MIPSOL_OBJ, MIPSOL_OBJBST, MIPSOL_OBJBND, MIPSOL_SOLCNT = 4001, 4002, 4003, 4004, 4006
MIPSOL_OPENSCENARIOS = 4007
UNKNOWN_ATTRIBUTE = 10004
MIPNODE_STATUS, MIPNODE_REL, MIPNODE_OBJBND = 5001, 5002, 5004
MSG_STRING, RUNTIME = 6001, 6002
SPX_ITRCNT, BARRIER_ITRCNT = 2000, 7001
INVALID_ARGUMENT = 10003


def solve_with(m, callback):
    errors = m.set_callback(callback)
    m.solve()
    if errors:
        raise errors[0]
    return m


def test_mipsol_reports_each_incumbent(lib, make):
    m = make()
    multi_knapsack(m, 30, 5)
    found = []

    def callback(model, cbdata, where):
        if where == MIPSOL:
            x = cb_vector(lib, cbdata, where, MIPSOL_SOL, 30)
            value = sum(x[j] * ((j * 37) % 41 + 10) for j in range(30))
            obj, best, bound = (cb_double(lib, cbdata, where, w) for w in (MIPSOL_OBJ, MIPSOL_OBJBST, MIPSOL_OBJBND))
            found.append((value, obj, best, bound, cb_int(lib, cbdata, where, MIPSOL_SOLCNT)))

    solve_with(m, callback)
    assert found and m.dbl("ObjVal") == pytest.approx(589.0)
    for k, (value, obj, best, bound, count) in enumerate(found):
        assert value == pytest.approx(obj) and obj <= best + 1e-9 <= bound + 2e-9
        assert count == k + 1
    assert [f[1] for f in found] == sorted(f[1] for f in found)  # each one improves


@pytest.mark.parametrize("method, where, what", [(1, SIMPLEX, SPX_ITRCNT), (2, BARRIER, BARRIER_ITRCNT)])
def test_lp_progress_wheres(lib, make, method, where, what):
    m = make()
    multi_knapsack(m, 50, 6)
    m.ok(lib.PMRsetcharattrlist(m.m, b"VType", 50, ints(list(range(50))), b"C" * 50))
    m.param("Method", method)
    counts = []
    solve_with(m, lambda model, cbdata, w: counts.append(cb_int(lib, cbdata, w, what) if w == where else None))
    counts = [c for c in counts if c is not None]
    assert counts and all(isinstance(c, int) and c >= 0 for c in counts)


def test_what_codes_outside_their_where(lib, make):
    m = knapsack(make())
    checks = []

    def callback(model, cbdata, where):
        if where == MIPSOL and not checks:
            t, size = ctypes.c_int(), ctypes.c_int()
            assert lib.PMRgetcbwhatinfo(cbdata, MIPSOL_SOL, ctypes.byref(t), ctypes.byref(size)) == 0
            checks.append(("info", t.value, size.value))
            checks.append(("other where", cb_double(lib, cbdata, where, MIP_OBJBST), m.error()))
            checks.append(("not here", cb_int(lib, cbdata, where, MIPSOL_OPENSCENARIOS), m.error()))
            checks.append(("unknown", cb_int(lib, cbdata, where, 4999), m.error()))
            checks.append(("wrong where", cb_double(lib, cbdata, MIP, MIP_OBJBST)))
            checks.append(("runtime", cb_double(lib, cbdata, where, RUNTIME) > 0))
        if where == POLLING and len(checks) < 7:
            checks.append(("polling", cb_double(lib, cbdata, where, RUNTIME)))

    solve_with(m, callback)
    assert checks[:6] == [
        ("info", 2, 1),
        ("other where", CALLBACK, "What code MIP_OBJBST is not available in MIPSOL callbacks"),
        ("not here", DATA_NOT_AVAILABLE, "What code MIPSOL_OPENSCENARIOS has no value in this solve"),
        ("unknown", INVALID_ARGUMENT, "Unknown callback what code 4999"),
        ("wrong where", CALLBACK),
        ("runtime", True),
    ]
    assert checks[6:] in ([], [("polling", CALLBACK)])


def test_callback_data_is_refused_once_its_call_is_over(lib, make):
    m = knapsack(make())
    kept = []
    solve_with(m, lambda model, cbdata, where: kept.append(cbdata))
    assert lib.PMRcbget(kept[0], MIPSOL, MIPSOL_OBJ, ctypes.byref(ctypes.c_double())) == CALLBACK
    assert lib.PMRcbproceed(None) == 10002


def test_user_cuts_at_the_emulated_root(lib, make):
    m = knapsack(make())  # relaxation: a = c = 1, b = 2/3, value 32/3
    nodes = []

    def callback(model, cbdata, where):
        if where == MIPNODE:
            nodes.append((cb_int(lib, cbdata, where, MIPNODE_STATUS), cb_vector(lib, cbdata, where, MIPNODE_REL, 3),
                          cb_double(lib, cbdata, where, MIPNODE_OBJBND)))
            # no two-thirds of b with both others: at most two items fit
            assert lib.PMRcbcut(cbdata, 3, ints([0, 1, 2]), dbls([1.0, 1.0, 1.0]), b"<", 2.0) == 0
        elif where == MIPSOL:
            assert lib.PMRcbcut(cbdata, 1, ints([0]), dbls([1.0]), b"<", 1.0) == CALLBACK
            assert m.error() == "PMRcbcut is only available in MIPNODE callbacks, not in MIPSOL"

    solve_with(m, callback)
    assert nodes[0][0] == OPTIMAL
    assert nodes[0][1] == pytest.approx([1.0, 2 / 3, 1.0]) and nodes[0][2] == pytest.approx(32 / 3)
    assert nodes[1][2] == pytest.approx(9.0)  # the cut made the relaxation integral
    assert m.int("NumConstrs") == 1 and m.dbl("ObjVal") == pytest.approx(9.0)


def test_proceed_ends_the_root_rounds(lib, make):
    m = knapsack(make())
    nodes = []

    def callback(model, cbdata, where):
        if where == MIPNODE:
            nodes.append(where)
            assert lib.PMRcbcut(cbdata, 3, ints([0, 1, 2]), dbls([1.0, 1.0, 1.0]), b"<", 2.0) == 0
            assert lib.PMRcbproceed(cbdata) == 0

    solve_with(m, callback)
    assert nodes == [MIPNODE] and m.dbl("ObjVal") == pytest.approx(9.0)


@pytest.mark.parametrize("where_given", [MIPSOL, MIPNODE])
def test_lazy_constraints_cut_off_the_incumbent(lib, make, where_given):
    # Without b the best is a + c = 8; b = 0 is only given when a solution uses b.
    m = knapsack(make())
    m.param("LazyConstraints", 1)
    given = []

    def callback(model, cbdata, where):
        x = cb_vector(lib, cbdata, where, MIPSOL_SOL if where == MIPSOL else MIPNODE_REL, 3) \
            if where in (MIPSOL, MIPNODE) else None
        if where == where_given and x[1] > 1e-6:
            given.append(where)
            assert lib.PMRcblazy(cbdata, 1, ints([1]), dbls([1.0]), b"<", 0.0) == 0

    solve_with(m, callback)
    assert given and m.int("Status") == OPTIMAL
    assert m.dbl("ObjVal") == pytest.approx(8.0) and m.dbls("X") == pytest.approx([1.0, 0.0, 1.0])
    for k in range(m.int("SolCount")):
        m.param("SolutionNumber", k)
        assert m.dbls("Xn")[1] == pytest.approx(0.0)


def test_lazy_constraints_need_the_parameter(lib, make):
    m = knapsack(make())
    codes = []

    def callback(model, cbdata, where):
        if where == MIPSOL:
            codes.append(lib.PMRcblazy(cbdata, 1, ints([1]), dbls([1.0]), b"<", 0.0))
            codes.append(m.error())

    solve_with(m, callback)
    assert codes[:2] == [CALLBACK, "Lazy constraints need the parameter LazyConstraints set to 1"]
    assert m.dbl("ObjVal") == pytest.approx(9.0)


def test_heuristic_solution_reaches_the_search(lib, make):
    best = multi_knapsack(make(), 30, 5).solve().dbls("X")
    m = multi_knapsack(make(), 30, 5)
    m.param("NodeLimit", 0.0)  # HiGHS gets no chance to find it itself
    offers = []

    def callback(model, cbdata, where):
        if where == MIPNODE and not offers:
            value = ctypes.c_double()
            offers.append((lib.PMRcbsolution(cbdata, dbls(best), ctypes.byref(value)), value.value))
            bad = [1.0] * 30  # breaks every row
            offers.append((lib.PMRcbsolution(cbdata, dbls(bad), ctypes.byref(value)), value.value))
        if where == POLLING and len(offers) == 2:
            offers.append(lib.PMRcbsolution(cbdata, dbls(best), None))

    solve_with(m, callback)
    assert offers == [(0, 589.0), (0, 1e100), CALLBACK]
    assert m.dbl("ObjVal") == pytest.approx(589.0)


def test_message_callback_sees_each_log_line(lib, make):
    m = knapsack(make(quiet=False))
    lines, logged = [], []
    log = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_char_p, ctypes.c_void_p)(lambda text, _: logged.append(text) or 0)
    m.ok(lib.PMRsetlogcallbackfunc(m.m, ctypes.cast(log, ctypes.c_void_p), None))

    def callback(model, cbdata, where):
        if where == MESSAGE:
            text = ctypes.c_char_p()
            assert lib.PMRcbget(cbdata, where, MSG_STRING, ctypes.byref(text)) == 0
            lines.append(text.value)

    solve_with(m, callback)
    assert lines == logged and any(b"HiGHS" in line for line in lines)
    assert all(line.endswith(b"\n") for line in lines)


def test_terminate_from_a_callback(lib, make):
    m = make()
    multi_knapsack(m, 60, 30)  # takes long to prove optimal
    solve_with(m, lambda model, cbdata, where: lib.PMRterminate(model) if where == MIPSOL else None)
    assert m.int("Status") == INTERRUPTED and m.dbl("Runtime") < 10.0
    assert m.int("SolCount") >= 1  # the incumbents found stay


def test_model_is_readable_but_not_changeable_in_a_callback(lib, make):
    m = knapsack(make())
    seen = []

    def callback(model, cbdata, where):
        if where == MIPSOL and not seen:
            seen.append(m.int("NumVars"))
            seen.append(m.int("Status"))
            seen.append(m.dbl_code("ObjVal"))
            seen.append(lib.PMRaddvar(model, 0, None, None, 0.0, 0.0, 1.0, b"C", None))
            seen.append(m.error())
            seen.append(lib.PMRsetcallbackfunc(model, None, None))
            seen.append(lib.PMRoptimize(model))

    solve_with(m, callback)
    assert seen == [3, INPROGRESS, DATA_NOT_AVAILABLE, IN_PROGRESS,
                    "The model is being solved; it cannot be changed until the solve ends", IN_PROGRESS, IN_PROGRESS]
    assert m.int("NumVars") == 3 and m.int("Status") == OPTIMAL


def solve_while(m, probe):
    """Solves m; during its first MIPSOL callback, another thread runs probe()."""
    inside, release = threading.Event(), threading.Event()

    def callback(model, cbdata, where):
        if where == MIPSOL and not inside.is_set():
            inside.set()
            release.wait(10)

    def other():
        inside.wait(10)
        probe()
        release.set()

    thread = threading.Thread(target=other)
    thread.start()
    errors = m.set_callback(callback)
    rc = m.optimize()
    thread.join()
    assert not errors
    return rc


def test_other_threads_wait_for_the_solve(lib, make):
    m = knapsack(make())
    seen = []

    def probe():
        seen.append(lib.PMRgetintattr(m.m, b"NumVars", ctypes.byref(ctypes.c_int())))
        seen.append(lib.PMRgetmerrormsg(m.m).decode())
        seen.append(lib.PMRupdatemodel(m.m))

    assert solve_while(m, probe) == 0
    assert seen == [IN_PROGRESS, "Must stop optimization to query results: the model is being solved", IN_PROGRESS]
    assert m.int("Status") == OPTIMAL


TASK = ctypes.CFUNCTYPE(None, ctypes.c_void_p)


def test_a_task_run_for_the_waiting_solve_uses_the_model_as_its_callback_does(lib, make):
    # A host that runs a solve's callbacks on a thread of its own runs them
    # through PMRrunforsolve while the solving thread waits in the callback.
    m = knapsack(make())
    seen = []

    def reads(_):
        count = ctypes.c_int()
        seen.append((lib.PMRgetintattr(m.m, b"NumVars", ctypes.byref(count)), count.value))

    task = TASK(reads)
    assert solve_while(m, lambda: (reads(None), lib.PMRrunforsolve(m.m, ctypes.cast(task, ctypes.c_void_p), None),
                                   reads(None))) == 0
    assert seen == [(IN_PROGRESS, 0), (0, 3), (IN_PROGRESS, 0)]


@pytest.mark.parametrize("call, code, text", [
    (lambda lib, m: lib.PMRupdatemodel(m), IN_PROGRESS,
     "Must stop optimization to query results: the model is being solved"),
    # metadata is answered during the solve too
    (lambda lib, m: lib.PMRgetattrinfo(m, b"Nonsense", None, None, None), UNKNOWN_ATTRIBUTE,
     "Unknown attribute 'Nonsense'"),
])
def test_a_thread_refused_during_a_solve_reads_its_own_text_after_it(lib, make, call, code, text):
    m = knapsack(make())
    refused, solved, seen = threading.Event(), threading.Event(), []

    def refusal():
        seen.append(call(lib, m.m))
        refused.set()
        solved.wait(10)
        seen.append(m.error())  # the model's own text is the solve's by now

    thread = threading.Thread(target=refusal)
    assert solve_while(m, lambda: (thread.start(), refused.wait(10))) == 0
    solved.set()
    thread.join()
    assert seen == [code, text]


def test_a_free_from_another_thread_stops_the_solve_and_frees_after_it(lib, make):
    m = make()
    multi_knapsack(m, 60, 8)
    seen = []

    def probe():
        seen.append(lib.PMRfreemodel(m.m))
        seen.append(lib.PMRupdatemodel(m.m))  # the handle is gone at once

    assert solve_while(m, probe) == 0
    assert seen == [0, INVALID_ARGUMENT]
    assert lib.PMRfreemodel(m.m) == INVALID_ARGUMENT


def test_a_callback_may_solve_another_model_and_free_its_own(lib, make):
    m, other = knapsack(make()), knapsack(make())
    results = []

    def callback(model, cbdata, where):
        if where == MIPSOL and not results:
            results.append(other.optimize())
            results.append(other.dbl("ObjVal"))
            results.append(lib.PMRfreemodel(model))

    errors = m.set_callback(callback)
    assert m.optimize() == 0 and not errors
    assert results == [0, 9.0, 0]
    assert lib.PMRgetintattr(m.m, b"Status", ctypes.byref(ctypes.c_int())) == INVALID_ARGUMENT  # freed by now
