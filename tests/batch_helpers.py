"""What the batch tests of both services share: waiting for a request to end,
the values of a JSON solution, models, and the checks of a failed request and
of the refusals of a completed one."""
import json
import time

import pytest

import rivovivir as pm
from rivovivir import PMR

INVALID_ARGUMENT, DATA_NOT_AVAILABLE, NETWORK, NOT_SUPPORTED = 10003, 10005, 10022, 10024


def finished(batch, timeout=60.0):
    """Refreshes the batch until it leaves SUBMITTED; returns its status."""
    deadline = time.monotonic() + timeout
    while True:
        batch.update()
        if batch.BatchStatus != PMR.BATCH_SUBMITTED or time.monotonic() > deadline:
            return batch.BatchStatus
        time.sleep(0.01)


def solution_values(text):
    """VarName -> X of a JSON solution (zeros are left out of it)."""
    return {v["VarName"]: v["X"] for v in json.loads(text)["Vars"]}


def model_values(m):
    return {v.VarName: v.X for v in m.getVars() if v.X != 0.0}


def production(m):
    """A small integer production plan whose optimum moves with the capacity
    row's right-hand side; for each right-hand side 20, 23, ..., 77 it is
    unique and 0.1% ahead of the next best plan."""
    value, weight = [7.1, 11.3, 13.7, 17.2, 19.9, 23.4], [3, 5, 7, 8, 9, 12]
    x = [m.addVar(vtype=PMR.INTEGER, ub=10, name=f"x{j}") for j in range(6)]
    m.addConstr(pm.quicksum(weight[j] * x[j] for j in range(6)) <= 20, name="capacity")
    m.addConstr(x[0] + x[1] + x[2] <= 7, name="mix")
    m.setObjective(pm.quicksum(value[j] * x[j] for j in range(6)), PMR.MAXIMIZE)
    return m


def unsolvable(m):
    """A non-convex quadratic constraint, which the library refuses to solve."""
    x, y = m.addVar(), m.addVar()
    m.addConstr(x * x + y * y >= 1, name="ring")
    return m


def check_failed_and_retried(b):
    """A request of unsolvable() ends FAILED with the library's error, has no
    solution, and fails again when retried."""
    assert finished(b) == PMR.BATCH_FAILED
    assert b.BatchErrorCode == PMR.ERROR_Q_NOT_PSD
    assert b.BatchErrorMessage == ("Quadratic constraint 'ring' is not convex: its Q matrix is not negative "
                                   "semi-definite and it is not a second-order cone")
    with pytest.raises(pm.PelmoraError) as info:
        b.getJSONSolution()
    assert info.value.errno == DATA_NOT_AVAILABLE
    assert info.value.message == f"Batch request '{b.BatchID}' has no solution: its status is FAILED"
    b.retry()  # the rerun may have failed again by the time retry reads the status back
    assert b.BatchStatus in (PMR.BATCH_SUBMITTED, PMR.BATCH_FAILED)
    assert finished(b) == PMR.BATCH_FAILED and b.BatchErrorCode == PMR.ERROR_Q_NOT_PSD


# What a completed request answers to abort and retry.
FINISHED_REFUSALS = pytest.mark.parametrize("action, text", [
    ("abort", "cannot be aborted: its status is COMPLETED"),
    ("retry", "cannot be retried: its status is COMPLETED, and only failed or aborted requests can be"),
])


def check_refusal(b, action, text):
    with pytest.raises(pm.PelmoraError) as info:
        getattr(b, action)()
    assert (info.value.errno, info.value.message) == (INVALID_ARGUMENT, f"Batch request '{b.BatchID}' {text}")


def check_discarded(b):
    """Discards the request: from then on, its queries and a Batch made from
    its ID are refused."""
    batch_id, env = b.BatchID, b._uenv
    b.discard()
    for query in (b.update, b.getJSONSolution, lambda: pm.Batch(batch_id, env)):
        with pytest.raises(pm.PelmoraError) as info:
            query()
        assert info.value.errno == DATA_NOT_AVAILABLE
        assert info.value.message == f"The data of batch request '{batch_id}' was discarded"
