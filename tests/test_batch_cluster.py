"""Batch requests on a Dask cluster: with THManager naming a scheduler, jobs
run on worker processes, and any process connected to the scheduler follows
them by ID."""
import json
import os
import pathlib
import signal
import socket
import subprocess
import sys
import textwrap
import time

import dask
import distributed
import pytest

import rivovivir as pm
from rivovivir import PMR
from batch_helpers import (DATA_NOT_AVAILABLE, FINISHED_REFUSALS, INVALID_ARGUMENT, NETWORK, NOT_SUPPORTED,
                           check_discarded, check_failed_and_retried, check_refusal, finished, production, unsolvable)
from solve_helpers import hard_mip, knapsack, long_mip, lp, new_env, qp


@pytest.fixture(scope="module")
def cluster():
    """Three worker processes of one thread each on loopback; each worker
    takes one job at a time. The workers import the module this process
    imported."""
    here = os.path.dirname(pm.__file__)
    saved = os.environ.get("PYTHONPATH")
    os.environ["PYTHONPATH"] = os.pathsep.join(p for p in (here, saved) if p)
    try:
        with dask.config.set({"distributed.scheduler.worker-saturation": 1.0}):
            c = distributed.LocalCluster(n_workers=3, threads_per_worker=1, processes=True, host="127.0.0.1",
                                         dashboard_address=None)
    finally:
        if saved is None:
            del os.environ["PYTHONPATH"]
        else:
            os.environ["PYTHONPATH"] = saved
    yield c
    c.close()


@pytest.fixture(scope="module")
def watcher(cluster):
    """A Dask client of the tests' own, to look at the workers."""
    with distributed.Client(cluster.scheduler_address, set_as_default=False) as c:
        yield c


def manager_env(address, timeout=10):
    env = new_env(0)
    env.setParam("THManager", address)
    env.setParam("ServerTimeout", timeout)
    return env


@pytest.fixture
def env(cluster):
    return manager_env(cluster.scheduler_address)


@pytest.fixture
def submit(env):
    """submit(model) sends it to the cluster and gives its Batch; every
    request is discarded after the test, which frees its results there."""
    made = []

    def send(m):
        b = pm.Batch(m.optimizeBatch(), env)
        made.append(b)
        return b

    yield send
    for b in made:
        try:
            b.discard()
        except pm.PelmoraError:
            pass  # discarded by the test
        b.dispose()


def unrounded(text):
    """A JSON solution without its run time."""
    solution = json.loads(text)
    del solution["SolutionInfo"]["Runtime"]
    return solution


def named(m):
    """Names that no model file holds as they stand, a tag, a range, every
    value in the JSON solution."""
    x = m.addVar(name="my x", vtype=PMR.INTEGER, ub=5, obj=-1)
    y = m.addVar(name="y[1,2]", obj=-2)
    z = m.addVar(vtype=PMR.BINARY, obj=-3)
    m.addRange(x + y + z, 1, 4, name="band of x")
    m.addConstr(x + 2 * y <= 6, name="c 1")
    x.VTag = "the x"
    m.Params.JSONSolDetail = 1
    return m


def started(m):
    """The second MIP start, taken as the one solution allowed: the solve
    ends on it, far from the optimum -24."""
    x = [m.addVar(vtype=PMR.BINARY, obj=-(j + 1), name=f"pick {j}") for j in range(8)]
    m.addConstr(pm.quicksum((j % 3 + 1) * x[j] for j in range(8)) <= 6)
    m.update()
    m.NumStart = 2
    m.Params.StartNumber = 1
    for j in range(8):
        x[j].Start = 1.0 if j == 0 else 0.0
    m.Params.SolutionLimit = 1
    return m


def with_capacity(rhs):
    def build(m):
        production(m).update()
        m.getConstrByName("capacity").RHS = rhs
        return m
    return build


def test_thirty_batches_match_optimize(env, submit):
    # One model changed between submissions: each job holds the model as it
    # stood then (pending changes applied), and nothing of an earlier solve.
    plan = production(pm.Model(env=env))
    plan.update()
    capacity = plan.getConstrByName("capacity")
    sent = []
    for k in range(25):
        capacity.RHS = 20 + 2 * k
        sent.append((with_capacity(20 + 2 * k), submit(plan)))
        plan.optimize()
    for build in (knapsack, lp, qp, named, started):
        sent.append((build, submit(build(pm.Model(env=env)))))
    ids = [b.BatchID for _, b in sent]
    assert len(set(ids)) == 30 and all(len(i) == 32 and set(i) <= set("0123456789abcdef") for i in ids)
    assert [finished(b) for _, b in sent] == [PMR.BATCH_COMPLETED] * 30
    for build, b in sent:
        m = build(pm.Model(env=env))
        m.optimize()
        assert unrounded(b.getJSONSolution()) == unrounded(m.getJSONSolution())
    assert json.loads(sent[-1][1].getJSONSolution())["SolutionInfo"]["ObjVal"] == -1


def test_infeasible_model_completes_without_values(env, submit):
    m = pm.Model(env=env)
    x = m.addVar(ub=1)
    m.addConstr(x >= 2)
    b = submit(m)
    assert finished(b) == PMR.BATCH_COMPLETED
    solution = json.loads(b.getJSONSolution())
    assert solution["SolutionInfo"]["Status"] == PMR.INFEASIBLE
    assert solution["SolutionInfo"]["SolCount"] == 0 and solution["Vars"] == []


CHILD = """
import os, sys
import rivovivir as pm
env = pm.Env(empty=True)
env.setParam("OutputFlag", 0)
env.setParam("THManager", {address!r})
env.start()
b = pm.Batch({batch_id!r}, env)
print(b.BatchStatus)
print(b.getJSONSolution(), flush=True)
pid = os.fork()  # the connection is this process's: a forked one makes its own
if pid == 0:
    print(pm.Batch({batch_id!r}, env).BatchStatus, flush=True)
    os._exit(0)
os.waitpid(pid, 0)
b.discard()
"""


def test_another_process_follows_a_batch_by_id(cluster, env, submit):
    b = submit(knapsack(pm.Model(env=env)))
    assert finished(b) == PMR.BATCH_COMPLETED
    mine = b.getJSONSolution()
    code = CHILD.format(address=cluster.scheduler_address, batch_id=b.BatchID)
    child = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60)
    assert child.returncode == 0, child.stderr
    status, text, forked_status = child.stdout.splitlines()
    assert int(status) == int(forked_status) == PMR.BATCH_COMPLETED and text == mine
    # The child discarded it on the scheduler: this process sees that too.
    with pytest.raises(pm.PelmoraError) as info:
        b.update()
    assert info.value.errno == DATA_NOT_AVAILABLE
    assert info.value.message == f"The data of batch request '{b.BatchID}' was discarded"


def readme_snippet(address):
    """The README's program that submits a model to a Dask scheduler, aimed
    at `address`."""
    readme = (pathlib.Path(__file__).resolve().parents[1] / "README.md").read_text()
    section = readme[readme.index("## Batches on a Dask cluster"):]
    code = section[section.index("```python\n") + len("```python\n"):]
    code = code[:code.index("```")]
    assert "tcp://127.0.0.1:8786" in code
    return code.replace("tcp://127.0.0.1:8786", address)


def test_the_readme_program_prints_the_solution(cluster, tmp_path, monkeypatch, capsys):
    with pm.Env(empty=True) as e:
        e.setParam("OutputFlag", 0)
        e.start()
        knapsack(pm.Model(env=e)).write(str(tmp_path / "model.mps"))
    monkeypatch.chdir(tmp_path)
    exec(readme_snippet(cluster.scheduler_address), {})
    solution = json.loads(capsys.readouterr().out)
    assert (solution["SolutionInfo"]["Status"], solution["SolutionInfo"]["ObjVal"]) == (PMR.OPTIMAL, 9)


def busy_workers(watcher):
    return [w for w, keys in watcher.processing().items() if keys]


def wait_until(condition, timeout=30.0):
    deadline = time.monotonic() + timeout
    while not condition():
        assert time.monotonic() < deadline, "timed out"
        time.sleep(0.02)


def test_killed_worker_loses_no_job(env, submit, watcher):
    m = hard_mip(pm.Model(env=env), 48, 20)  # about a second each
    m.optimize()
    batches = [submit(m) for _ in range(6)]
    wait_until(lambda: len(busy_workers(watcher)) == 3)
    victim = busy_workers(watcher)[0]
    os.kill(watcher.run(os.getpid, workers=[victim])[victim], signal.SIGKILL)
    assert [finished(b) for b in batches] == [PMR.BATCH_COMPLETED] * 6
    for b in batches:
        assert json.loads(b.getJSONSolution())["SolutionInfo"]["ObjVal"] == pytest.approx(m.ObjVal)


def test_abort_retry_and_discard(env, submit, watcher):
    watcher.wait_for_workers(3)  # one may still be coming back from the kill
    long_jobs = [submit(long_mip(pm.Model(env=env), seed=k)) for k in range(3)]
    wait_until(lambda: len(busy_workers(watcher)) == 3)
    first = long_jobs[0]
    with pytest.raises(pm.PelmoraError) as info:
        first.getJSONSolution()
    assert info.value.errno == DATA_NOT_AVAILABLE
    assert info.value.message == f"Batch request '{first.BatchID}' has no solution: its status is SUBMITTED"
    for b in long_jobs:
        b.abort()
        assert b.BatchStatus == PMR.BATCH_ABORTED
    first.abort()  # already aborted: nothing more to do
    # Every worker was inside a long solve: a new job runs only once they stop.
    assert finished(submit(knapsack(pm.Model(env=env))), timeout=10.0) == PMR.BATCH_COMPLETED
    first.retry()
    assert first.BatchStatus == PMR.BATCH_SUBMITTED
    first.abort()
    assert first.BatchStatus == PMR.BATCH_ABORTED
    check_discarded(first)
    with pytest.raises(pm.PelmoraError) as info:
        pm.Batch("no-such-batch", env)
    assert (info.value.errno, info.value.message) == (INVALID_ARGUMENT, "Unknown batch ID 'no-such-batch'")


def test_failed_job_keeps_the_library_error(env, submit):
    check_failed_and_retried(submit(unsolvable(pm.Model(env=env))))


@FINISHED_REFUSALS
def test_finished_request_refuses_abort_and_retry(env, submit, action, text):
    b = submit(knapsack(pm.Model(env=env)))
    assert finished(b) == PMR.BATCH_COMPLETED
    check_refusal(b, action, text)


SECRETS = {"ServerPassword": "hush-7f3a", "WorkerPassword": "hush-91c2", "THAPIAccessID": "hush-5d0e",
           "THAPISecret": "hush-c4b8", "THAuthToken": "hush-2e6f", "CloudAccessID": "hush-8a17",
           "CloudSecretKey": "hush-b3d9"}


def test_secret_parameters_stay_out_of_the_job(env, submit, watcher):
    # Every client of the scheduler can read a job's input; no worker needs
    # the credentials of remote services to solve it.
    for name, value in SECRETS.items():
        env.setParam(name, value)
    env.setParam("MIPGap", 0.25)
    m = knapsack(pm.Model(env=env))
    b = submit(m)
    assert finished(b) == PMR.BATCH_COMPLETED
    job = watcher.get_dataset(f"rivovivir-input-{b.BatchID}")
    assert ("MIPGap", 0.25) in job["params"] and not {name for name, _ in job["params"]} & SECRETS.keys()
    assert not any(value.encode() in job["model"] for value in SECRETS.values())
    logs = [line for worker in watcher.get_worker_logs().values() for _, line in worker]
    logs += [line for _, line in watcher.get_scheduler_logs()]
    assert not any(value in line for line in logs for value in SECRETS.values())
    m.optimize()
    assert unrounded(b.getJSONSolution()) == unrounded(m.getJSONSolution())


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


CTRL_C_WHILE_WAITING = """
    import signal, threading, time
    from solve_helpers import knapsack, new_env

    env = new_env(0)
    env.setParam("THManager", "tcp://127.0.0.1:{port}")
    env.setParam("ServerTimeout", 30)
    m = knapsack(pm.Model(env=env))
    m.update()
    m.getVars()[0].VTag = "a"
    threading.Timer(0.5, signal.pthread_kill, (threading.main_thread().ident, signal.SIGINT)).start()
    start = time.perf_counter()
    try:
        {call}
    except BaseException as e:
        print(type(e).__name__, time.perf_counter() - start < 10)
    """


# Ctrl-C while a call waits for a batch manager that does not answer
# interrupts the program: it is no failure to reach the manager, which a
# program could take for a reason to solve locally.
@pytest.mark.parametrize("call", ["m.optimizeBatch()", 'pm.Batch("0" * 32, env)'])
def test_ctrl_c_while_waiting_for_the_manager_raises_keyboard_interrupt(tmp_path, call):
    from test_former_crashes import run
    out = run(CTRL_C_WHILE_WAITING.format(port=free_port(), call=call), cwd=tmp_path, timeout=60)
    assert out.splitlines() == ["KeyboardInterrupt True"]


@pytest.mark.parametrize("address, code, message", [
    ("tcp://127.0.0.1:{port}", NETWORK, "Cannot reach the batch manager 'tcp://127.0.0.1:{port}': "),
    ("http://127.0.0.1:{port}", INVALID_ARGUMENT,
     "The batch manager 'http://127.0.0.1:{port}' is not the address of a Dask scheduler "
     "(tcp://host:port or tls://host:port)"),
])
def test_manager_out_of_reach(address, code, message):
    port = free_port()
    env = manager_env(address.format(port=port), timeout=1)
    m = knapsack(pm.Model(env=env))
    for request in (m.optimizeBatch, lambda: pm.Batch("0" * 32, env)):
        start = time.monotonic()
        with pytest.raises(pm.PelmoraError) as info:
            request()
        assert time.monotonic() - start < 5
        assert info.value.errno == code and info.value.message.startswith(message.format(port=port))


WITHOUT_DISTRIBUTED = """
import sys
sys.modules["distributed"] = None  # as if it were not installed
import rivovivir as pm
env = pm.Env(empty=True)
env.setParam("OutputFlag", 0)
env.start()
m = pm.Model(env=env)
m.addVar(obj=1)
pm.Batch(m.optimizeBatch(), env).dispose()  # the embedded service needs no package
env.setParam("THManager", "tcp://127.0.0.1:8786")
try:
    pm.Model(env=env).optimizeBatch()
except pm.PelmoraError as e:
    print(e.errno, e.message)
"""


def test_missing_package_is_named():
    child = subprocess.run([sys.executable, "-c", WITHOUT_DISTRIBUTED], capture_output=True, text=True, timeout=60)
    assert child.returncode == 0, child.stderr
    assert child.stdout == (f"{NOT_SUPPORTED} Reaching the batch manager 'tcp://127.0.0.1:8786' needs the Python "
                            "package 'distributed' (pip install \"rivovivir[distributed]\"): ModuleNotFoundError: "
                            "import of distributed halted; None in sys.modules\n")


@pytest.fixture
def lone_scheduler(tmp_path):
    """A scheduler process without workers, as `dask scheduler` starts it;
    gives its process and address."""
    info = tmp_path / "scheduler.json"
    proc = subprocess.Popen([sys.executable, "-m", "distributed.cli.dask_scheduler", "--host", "127.0.0.1",
                             "--port", "0", "--no-dashboard", "--scheduler-file", str(info)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_until(lambda: info.exists() and info.stat().st_size > 0)
        yield proc, json.loads(info.read_text())["address"]
    finally:
        proc.kill()
        proc.wait()


def test_scheduler_that_goes_away(lone_scheduler):
    proc, address = lone_scheduler
    env = manager_env(address, timeout=1)
    b = pm.Batch(knapsack(pm.Model(env=env)).optimizeBatch(), env)
    b.update()
    assert b.BatchStatus == PMR.BATCH_SUBMITTED  # no worker takes it
    os.kill(proc.pid, signal.SIGSTOP)  # connected, but never answers
    for query, text in ((b.update, f"The batch manager '{address}' did not answer within 1 seconds (ServerTimeout)"),
                        (lambda: pm.Batch(b.BatchID, env),
                         f"Cannot reach the batch manager '{address}': no answer within 1 seconds (ServerTimeout)")):
        start = time.monotonic()
        with pytest.raises(pm.PelmoraError) as info:
            query()
        assert time.monotonic() - start < 5
        assert (info.value.errno, info.value.message) == (NETWORK, text)
    proc.kill()
    proc.wait()
    start = time.monotonic()
    with pytest.raises(pm.PelmoraError) as info:
        b.update()
    assert time.monotonic() - start < 5
    assert info.value.errno == NETWORK and address in info.value.message



# A child interpreter's part of the tests below: it counts its threads and
# descriptors, and records how each call fails and how long it takes.
RESOURCES = """
import json, os, resource, signal, sys, time
sys.path.insert(0, {tests!r})
import rivovivir as pm
from solve_helpers import knapsack, new_env

def in_use():
    return len(os.listdir("/proc/self/task")), len(os.listdir("/proc/self/fd"))

def failures(calls):
    out = []
    for call in calls:
        start = time.monotonic()
        try:
            call()
        except pm.PelmoraError as e:
            out.append((e.errno, time.monotonic() - start, e.message))
        else:
            out.append((0, time.monotonic() - start, ""))
    return out

def settled(baseline):
    deadline = time.monotonic() + 10
    while in_use() != baseline and time.monotonic() < deadline:
        time.sleep(0.05)
    return in_use()

env = new_env(0)
env.setParam("THManager", {address!r})
env.setParam("ServerTimeout", 1)
m = knapsack(pm.Model(env=env))
"""

OUTAGE = """
import distributed  # before the first call: its import would take most of a second of ServerTimeout
b = pm.Batch(m.optimizeBatch(), env)
b.update()
baseline = in_use()
# A few descriptors more than a connection needs: calls that each left one
# behind would soon have none.
limit = baseline[1] + 16
resource.setrlimit(resource.RLIMIT_NOFILE, (limit, resource.getrlimit(resource.RLIMIT_NOFILE)[1]))
os.kill({scheduler}, signal.SIGSTOP)
failed = failures([b.update, lambda: pm.Batch(b.BatchID, env), m.optimizeBatch] * 3)
os.kill({scheduler}, signal.SIGCONT)
b.update()
batch_id = m.optimizeBatch()
print(json.dumps({{"failures": failed, "status": b.BatchStatus, "submitted": len(batch_id),
                  "baseline": baseline, "after": settled(baseline)}}))
"""


def run_child(code, **values):
    tests = os.path.dirname(os.path.abspath(__file__))
    child = subprocess.run([sys.executable, "-c", (RESOURCES + code).format(tests=tests, **values)],
                           capture_output=True, text=True, timeout=120)
    assert child.returncode == 0, child.stderr[-3000:]
    return json.loads(child.stdout)


def check_failures(failures, count):
    """Each of `count` calls failed with NETWORK within ServerTimeout (and a
    little); their texts."""
    assert [code for code, _, _ in failures] == [NETWORK] * count, failures
    assert max(seconds for _, seconds, _ in failures) < 1.5
    return [text for _, _, text in failures]


def test_outage_leaves_nothing_behind_and_heals(lone_scheduler):
    # Each call made while the scheduler does not answer fails within
    # ServerTimeout; once it answers again, calls work with the threads and
    # descriptors of before.
    proc, address = lone_scheduler
    try:
        out = run_child(OUTAGE, address=address, scheduler=proc.pid)
    finally:
        os.kill(proc.pid, signal.SIGCONT)
    texts = check_failures(out["failures"], 9)
    # The first call finds the connection late; the others wait for the one
    # new client that is being made.
    assert texts == [f"The batch manager '{address}' did not answer within 1 seconds (ServerTimeout)"] + [
        f"Cannot reach the batch manager '{address}': no answer within 1 seconds (ServerTimeout)"] * 8
    assert out["status"] == PMR.BATCH_SUBMITTED and out["submitted"] == 32
    assert out["after"] == out["baseline"]


UNREACHABLE = """
import distributed  # before the count: the package is imported once, on first need
baseline = in_use()
failed = failures([m.optimizeBatch, lambda: pm.Batch("0" * 32, env)] * 2)
print(json.dumps({{"failures": failed, "baseline": baseline, "after": settled(baseline)}}))
"""


def test_unreachable_manager_leaves_nothing_behind():
    address = f"tcp://127.0.0.1:{free_port()}"
    out = run_child(UNREACHABLE, address=address)
    texts = check_failures(out["failures"], 4)
    assert all(text.startswith(f"Cannot reach the batch manager '{address}': ") for text in texts)
    assert out["after"] == out["baseline"]


FIRST_CALLS = """
assert "distributed" not in sys.modules
print(json.dumps({{"failures": failures([m.optimizeBatch, lambda: pm.Batch("0" * 32, env)])}}))
"""


def test_first_calls_of_a_process_keep_to_the_timeout():
    # The first call imports the package distributed, which takes a second
    # or more: that wait counts against ServerTimeout too, and a call that
    # comes while it goes on waits for the same import.
    address = f"tcp://127.0.0.1:{free_port()}"
    texts = check_failures(run_child(FIRST_CALLS, address=address)["failures"], 2)
    assert all(text.startswith(f"Cannot reach the batch manager '{address}': ") for text in texts), texts
