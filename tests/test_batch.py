"""Batch requests on the embedded service: optimizeBatch, Batch objects
followed by ID, their read-only attributes, abort, retry, discard, update and
the JSON solution."""
import copy
import gc
import json
import pathlib
import subprocess
import sys
import time

import pytest

import rivovivir as pm
from rivovivir import PMR
from batch_helpers import (DATA_NOT_AVAILABLE, FINISHED_REFUSALS, INVALID_ARGUMENT, check_discarded,
                           check_failed_and_retried, check_refusal, finished, model_values, production,
                           solution_values, unsolvable)
from solve_helpers import knapsack, long_mip, make, new_env, unraisable  # noqa: F401


@pytest.fixture
def batches():
    """batches(model) submits it and gives the Batch; long jobs left running
    are aborted and everything is freed after the test."""
    made = []

    def submit(m, env=None):
        b = pm.Batch(m.optimizeBatch(), env or m._uenv)
        made.append(b)
        return b

    yield submit
    for b in made:
        if b._cbatch is None:
            continue
        try:
            b.abort()
        except pm.PelmoraError:
            pass  # finished or discarded
        b.dispose()


@pytest.fixture
def done(make, batches):
    """A completed batch of the knapsack model."""
    b = batches(make(knapsack))
    assert finished(b) == PMR.BATCH_COMPLETED
    return b


def test_twenty_concurrent_batches_match_optimize(make, batches):
    m = production(make())
    m.update()
    capacity = m.getConstrByName("capacity")
    submitted = []
    for k in range(20):
        capacity.RHS = 20 + 3 * k  # pending: each submission applies it first
        submitted.append(batches(m))
    ids = [b.BatchID for b in submitted]
    assert all(isinstance(i, str) and len(i) == 32 and set(i) <= set("0123456789abcdef") for i in ids)
    assert len(set(ids)) == 20
    assert [finished(b) for b in submitted] == [PMR.BATCH_COMPLETED] * 20
    for k, b in enumerate(submitted):
        capacity.RHS = 20 + 3 * k
        m.optimize()
        solution = json.loads(b.getJSONSolution())
        assert solution["SolutionInfo"]["Status"] == PMR.OPTIMAL
        assert solution["SolutionInfo"]["ObjVal"] == pytest.approx(m.ObjVal)
        assert solution_values(b.getJSONSolution()) == pytest.approx(model_values(m))


def test_attributes_read_under_any_case(done):
    assert done.BatchStatus == done.batchstatus == done.BATCHSTATUS == PMR.BATCH_COMPLETED
    assert (done.BatchErrorCode, done.BatchErrorMessage) == (0, "")
    assert repr(done) == f"<rivovivir.Batch, ID {done.BatchID}>"
    names = dir(done)
    assert names == sorted(set(names))
    assert {"BatchErrorCode", "BatchErrorMessage", "BatchID", "BatchStatus", "abort", "_cbatch"} <= set(names)


@pytest.mark.parametrize("name", ["BatchStatus", "batchID", "BatchErrorMessage"])
def test_attributes_are_read_only(done, name):
    with pytest.raises(AttributeError) as info:
        setattr(done, name, 1)
    assert str(info.value) == f"Attribute '{name}' cannot be set"


def test_private_names_and_unknown_attributes(done):
    done._note = "mine"
    assert done._note == "mine" and vars(done)["_note"] == "mine"
    with pytest.raises(AttributeError) as info:
        done.NoSuchThing
    assert str(info.value) == "Unknown batch attribute 'nosuchthing'"
    with pytest.raises(AttributeError) as info:
        done.NoSuchThing = 1
    assert str(info.value) == "Unknown batch attribute 'nosuchthing'"


@pytest.mark.parametrize("name", ["Batch\0Status", "\0", "batchid\0"])
def test_name_with_a_nul_is_no_attribute(done, name):
    assert getattr(done, name, "absent") == "absent" and not hasattr(done, name)
    text = f"'pelmorapy.Batch' object has no attribute '{name}'"
    with pytest.raises(AttributeError) as info:
        setattr(done, name, 1)
    assert str(info.value) == text
    with pytest.raises(AttributeError) as info:
        getattr(done, name)
    assert str(info.value) == text


def test_equality_by_id(make, batches, done):
    again = pm.Batch(done.BatchID, done._uenv)
    other = batches(make(knapsack))
    assert done == again and not done != again
    assert done != other and done != 3 and not (done == done.BatchID)
    with pytest.raises(TypeError):
        hash(done)
    again.dispose()


def test_json_solution_matches_x_and_is_written(make, batches, tmp_path):
    m = make(knapsack)
    b = batches(m)
    assert finished(b) == PMR.BATCH_COMPLETED
    m.optimize()
    text = b.getJSONSolution()
    assert solution_values(text) == pytest.approx(model_values(m)) == {"a": 1.0, "b": 1.0}
    b.writeJSONSolution(str(tmp_path / "batch.json"))
    assert json.loads((tmp_path / "batch.json").read_text()) == json.loads(text)


def test_failed_job_keeps_its_error_and_can_be_retried(make, batches):
    check_failed_and_retried(batches(make(unsolvable)))


@FINISHED_REFUSALS
def test_finished_request_refuses_abort_and_retry(done, action, text):
    check_refusal(done, action, text)


def test_bounded_pool_abort_and_retry(batches):
    env = new_env(0)
    env.setParam("Threads", 2)  # at most two jobs run at once
    first = batches(long_mip(pm.Model(env=env)))
    time.sleep(0.2)  # a worker has taken the long job: a small one gets a worker of its own
    assert finished(batches(knapsack(pm.Model(env=env))), timeout=10.0) == PMR.BATCH_COMPLETED
    second = batches(long_mip(pm.Model(env=env)))
    small = batches(knapsack(pm.Model(env=env)))
    time.sleep(0.5)
    small.update()
    assert small.BatchStatus == PMR.BATCH_SUBMITTED  # waits behind the two long jobs
    with pytest.raises(pm.PelmoraError) as info:
        first.getJSONSolution()
    assert info.value.errno == DATA_NOT_AVAILABLE
    assert info.value.message == f"Batch request '{first.BatchID}' has no solution: its status is SUBMITTED"
    first.abort()
    assert first.BatchStatus == PMR.BATCH_ABORTED
    first.abort()  # already aborted: nothing more to do
    # The aborted solve stops and frees its worker at once, while the other
    # long job goes on: the waiting job runs to its end.
    assert finished(small, timeout=10.0) == PMR.BATCH_COMPLETED
    second.update()
    assert second.BatchStatus == PMR.BATCH_SUBMITTED
    first.retry()
    assert first.BatchStatus == PMR.BATCH_SUBMITTED
    first.abort()
    second.abort()
    assert finished(first) == finished(second) == PMR.BATCH_ABORTED


def test_discard_drops_the_request(done):
    check_discarded(done)
    # The local copies stay readable until the object goes.
    assert done.BatchStatus == PMR.BATCH_COMPLETED


def test_batch_without_env_takes_the_default_one(no_default_env):
    with pytest.raises(pm.PelmoraError) as info:
        pm.Batch(12345)  # any object: its str is the ID
    assert (info.value.errno, info.value.message) == (INVALID_ARGUMENT, "Unknown batch ID '12345'")
    assert info.value.args[1] is pm.pelmora._getdefaultenv(create=False)


def test_disposed_model_cannot_submit(make):
    m = make(knapsack)
    m.dispose()
    with pytest.raises(pm.PelmoraError) as info:
        m.optimizeBatch()
    assert (info.value.errno, info.value.message) == (0, "Model has already been freed")


@pytest.mark.parametrize("copier", [copy.copy, copy.deepcopy])
def test_a_copy_follows_the_request_through_a_handle_of_its_own(done, copier, unraisable):
    twin = copier(done)
    assert twin == done and twin._cbatch is not done._cbatch and twin._uenv is done._uenv
    del twin
    gc.collect()  # its collection frees its own handle only
    done.update()
    assert done.BatchStatus == PMR.BATCH_COMPLETED and unraisable == []


def test_dispose_close_and_with(done, unraisable):
    batch_id, env = done.BatchID, done._uenv
    with pm.Batch(batch_id, env) as b:
        assert b.BatchID == batch_id
    assert repr(b) == "<rivovivir.Batch, invalid or closed state>"
    assert (b._cbatch, b._cenv, b._uenv) == (None, None, None)
    for read in (lambda: b.BatchStatus, b.abort, b.retry, b.discard, b.update, b.getJSONSolution,
                 lambda: b.writeJSONSolution("x.json"), lambda: setattr(b, "BatchStatus", 1)):
        with pytest.raises(pm.PelmoraError) as info:
            read()
        assert (info.value.errno, info.value.message) == (0, "Batch has already been freed")
    assert b.close() is None and b.dispose() is None
    # Special names stay plain AttributeErrors, also once freed (copy, pickle).
    assert not hasattr(b, "__setstate__")
    # A construction that failed, and one that never ran, leave nothing to free.
    with pytest.raises(pm.PelmoraError):
        pm.Batch("unknown", env)
    pm.Batch.__new__(pm.Batch)
    gc.collect()
    assert unraisable == []
    # The request itself lives on.
    assert pm.Batch(batch_id, env).BatchStatus == PMR.BATCH_COMPLETED


def test_jobs_write_no_log(make, batches, capfd, caplog):
    m = make(knapsack, output=1)
    capfd.readouterr()
    caplog.clear()
    b = batches(m)
    assert finished(b) == PMR.BATCH_COMPLETED
    assert capfd.readouterr().out == "" and caplog.records == []


FORKED = """
import os, sys, time
sys.path.insert(0, {tests!r})
import rivovivir as pm
from rivovivir import PMR
from solve_helpers import knapsack, long_mip, new_env

env = new_env(0)
env.setParam("Threads", 1)
running = pm.Batch(long_mip(pm.Model(env=env)).optimizeBatch(), env)
time.sleep(0.3)  # the one worker is inside the long solve
pid = os.fork()
if pid == 0:
    try:
        pm.Batch(running.BatchID, env)
    except pm.PelmoraError as e:
        print("parent's request:", e.errno)
    small = pm.Batch(knapsack(pm.Model(env=env)).optimizeBatch(), env)
    deadline = time.monotonic() + 20
    while small.BatchStatus == PMR.BATCH_SUBMITTED and time.monotonic() < deadline:
        time.sleep(0.01)
        small.update()
    print("child's request:", small.BatchStatus, flush=True)
    os._exit(0)
os.waitpid(pid, 0)
running.update()
print("parent still runs:", running.BatchStatus == PMR.BATCH_SUBMITTED)
running.abort()
"""


# Under GCC 12's AddressSanitizer the child hangs now and then: that runtime's
# allocator keeps, in the child, a lock the parent's solver thread held at the fork.
def test_forked_child_starts_with_a_service_of_its_own():
    tests = str(pathlib.Path(__file__).parent)
    done = subprocess.run([sys.executable, "-c", FORKED.format(tests=tests)], capture_output=True, text=True,
                          timeout=120)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == ["parent's request: 10003", "child's request: 5", "parent still runs: True"]


CYCLES = """
import sys
sys.path.insert(0, {tests!r})
import rivovivir as pm
from batch_helpers import finished
from memory_helpers import memory_in_use
from solve_helpers import knapsack, new_env

env = new_env(0)
m = knapsack(pm.Model(env=env))
m.update()

def cycles(n):
    for _ in range(n):
        b = pm.Batch(m.optimizeBatch(), env)
        b.discard()
        b.dispose()
    # The queue drains of what was discarded before the last job ends.
    b = pm.Batch(m.optimizeBatch(), env)
    finished(b)
    b.discard()
    b.dispose()

cycles(5000)
before = memory_in_use()
cycles(100_000)
print(memory_in_use() - before)
"""


def test_discarded_requests_leave_no_memory():
    tests = str(pathlib.Path(__file__).parent)
    child = subprocess.run([sys.executable, "-c", CYCLES.format(tests=tests)], capture_output=True, text=True,
                           timeout=300)
    assert child.returncode == 0, child.stderr
    # A few hundred bytes kept per request would be tens of megabytes.
    assert int(child.stdout) < 3_000_000
