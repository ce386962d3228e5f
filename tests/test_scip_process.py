"""SCIP in the process: loaded at the first solve that needs it (importing
the module and solving LPs, MIPs and QPs load nothing of it), one SCIP per
solve on the solve's own thread, and a child process forked after SCIP was
used solves with it as its parent does. Each case runs in a child
interpreter."""
from concurrent.futures import ThreadPoolExecutor

import pytest

from test_former_crashes import run

SEMI_MODEL = """
def semi_model():
    # Two semi-continuous columns far from 0: SCIP's.
    m = pm.Model()
    m.Params.OutputFlag = 0
    x = m.addMVar(2, lb=1e4, ub=1e7, vtype=pm.PMR.SEMICONT)
    q = np.array([[6e-7, 2e-7], [2e-7, 5e-7]])
    m.setObjective(x @ q @ x - np.array([0.1, 0.12]) @ x)
    return m


def scip_loaded():
    with open("/proc/self/maps") as maps:
        return "libscip-" in maps.read()
"""


# Children that each solve semi_model() and end, and their ends.
FORKED_SOLVES = """
import os, signal, time

def forked_solve(value):
    pid = os.fork()
    if pid == 0:
        signal.alarm(30)  # should the parent be gone
        code = 4
        try:
            m = semi_model()
            m.optimize()
            code = 0 if (m.Status, round(m.ObjVal, 6)) == (2, round(value, 6)) else 3
        finally:
            os._exit(code)
    return pid


def failures(children, seconds):
    # The exit codes other than 0, and "hung" for a child not ended in time.
    deadline = time.monotonic() + seconds
    ended = {}
    while len(ended) < len(children) and time.monotonic() < deadline:
        pid, status = os.waitpid(-1, os.WNOHANG)
        if pid:
            ended[pid] = os.waitstatus_to_exitcode(status)
        else:
            time.sleep(0.01)
    for pid in children:
        if pid not in ended:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            ended[pid] = "hung"
    return sorted(str(v) for v in ended.values() if v != 0)
"""


def test_libscip_is_loaded_by_the_first_solve_that_needs_it(tmp_path):
    out = run("import numpy as np\n", SEMI_MODEL, """
    print("import", scip_loaded())
    for kind in ("lp", "mip", "qp"):
        m = pm.Model()
        m.Params.OutputFlag = 0
        x = m.addVar(ub=3, vtype=pm.PMR.INTEGER if kind == "mip" else pm.PMR.CONTINUOUS)
        m.setObjective((x - 1.5) * (x - 1.5) if kind == "qp" else x, pm.PMR.MINIMIZE)
        m.optimize()
        print(kind, m.Status, scip_loaded())
    m = semi_model()
    m.optimize()
    print("semi", m.Status, scip_loaded())
    """, cwd=tmp_path)
    assert out.split("\n")[:5] == ["import False", "lp 2 False", "mip 2 False", "qp 2 False", "semi 2 True"]


def test_solves_on_threads_and_in_a_child_after_fork(tmp_path):
    out = run("import numpy as np\n", SEMI_MODEL, """
    import os, threading
    first = semi_model()
    first.optimize()
    value = first.ObjVal
    # Several SCIP solves at once, each on the thread that called it.
    found = []
    def solve():
        m = semi_model()
        m.optimize()
        found.append((m.Status, m.ObjVal))
    threads = [threading.Thread(target=solve) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print("threads", all(f == (2, value) for f in found), len(found))
    pid = os.fork()
    if pid == 0:
        m = semi_model()
        m.optimize()
        os._exit(0 if (m.Status, m.ObjVal) == (2, value) else 3)
    deadline = 60
    import time
    while deadline > 0:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            break
        time.sleep(0.05)
        deadline -= 0.05
    else:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        status = -1
    print("child", os.waitstatus_to_exitcode(status) if status != -1 else "hung")
    """, cwd=tmp_path)
    assert out.split("\n")[:2] == ["threads True 4", "child 0"]


def test_children_forked_while_threads_solve_with_scip_end_their_solves(tmp_path):
    # Children forked at random moments while three threads solve on SCIP's
    # side, each child solving the same model with a deadline: SCIP's runs
    # start nothing that takes a lock a thread the child lacks may hold
    # (Ipopt's MUMPS mutex in SCIP's NLP heuristics hung about one child in
    # twenty).
    out = run("import numpy as np\n", SEMI_MODEL, FORKED_SOLVES, CHURNED_FORKS, """
    churned_forks(200, 5, 20)
    """, cwd=tmp_path)
    assert out.splitlines()[0] == "children 200 failed: []"


# Three threads solving semi_model() all along, and `count` children forked
# at random moments (seeded), each solving it: prints how many, and the
# failures after `seconds`.
CHURNED_FORKS = """
import random, threading

def churned_forks(count, seed, seconds):
    reference = semi_model()
    reference.optimize()
    value = reference.ObjVal

    def churn():
        while True:
            semi_model().optimize()

    for _ in range(3):
        threading.Thread(target=churn, daemon=True).start()
    rng = random.Random(seed)
    children = []
    for _ in range(count):
        time.sleep(rng.uniform(0, 0.02))
        children.append(forked_solve(value))
    print("children", len(children), "failed:", failures(children, seconds))
"""


# SCIP's NLP heuristics take a number for each thread they run on, from a
# table of 64 that is never given back; 70 solves under way at once, each on
# a solving thread of its own, wrote past it at the 65th (a segfault in
# Ipopt's first look at the Hessian). Each solve waits in its first callback
# until all have started, so that no thread serves two of them.
AT_ONCE = """
import threading
COUNT = 70
values = []

def solve(held):
    m = semi_model()
    first = [True]
    def callback(model, where):
        if first[0]:
            first[0] = False
            held(model)
    m.optimize(callback)
    values.append((m.Status, round(m.ObjVal, 6)))
"""


@pytest.mark.parametrize("how", [
    # Threads of the program, each solving one model.
    """
    barrier = threading.Barrier(COUNT)
    threads = [threading.Thread(target=solve, args=(lambda model: barrier.wait(60),)) for _ in range(COUNT)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    """,
    # Nested solves: the first callback of each solves the next model.
    """
    def deeper(model):
        if depth[0] < COUNT - 1:
            depth[0] += 1
            solve(deeper)
    depth = [0]
    solve(deeper)
    """,
], ids=["threads", "nested"])
def test_more_solves_at_once_than_scip_numbers_threads_for(tmp_path, how):
    out = run("import numpy as np\n", SEMI_MODEL, AT_ONCE, how, """
    print(len(values), set(values))
    """, cwd=tmp_path, timeout=300)
    assert out.splitlines()[0] == "70 {(2, -8500.0)}"


# Children forked one after another while another thread makes the
# process's first solve on SCIP's side, each child then solving: a child
# forked while libscip was being loaded found the loader's state half made
# (segfaults, failed loads, hangs). Several parents at once, each a fresh
# process, so that several loads are forked through.
FIRST_LOAD = """
import threading
first = semi_model()
loading = threading.Thread(target=first.optimize)
loading.start()
children = []
while loading.is_alive() and len(children) < 40:
    children.append(forked_solve(-8500.0))
loading.join()
print("failed:", failures(children, 30))
"""


def test_children_forked_while_scip_is_first_loaded_solve_with_it(tmp_path):
    with ThreadPoolExecutor(6) as parents:
        outs = list(parents.map(lambda k: run("import numpy as np\n", SEMI_MODEL, FORKED_SOLVES, FIRST_LOAD, cwd=tmp_path),
                                range(6)))
    assert [out.splitlines()[0] for out in outs] == ["failed: []"] * 6
