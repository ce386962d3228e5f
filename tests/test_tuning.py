"""Model.tune and Model.getTuneResult through the library's tuner."""
import pytest

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import knapsack, make  # noqa: F401

TUNED = ("Presolve", "Heuristics", "Symmetry")


def tunable(m, results):
    m.Params.TuneTargetTime = 0  # every parameter set is tried
    m.Params.TuneTrials = 1
    m.Params.TuneOutput = 0
    m.Params.TuneResults = results
    return m


def settings(m):
    return tuple(getattr(m.Params, name) for name in TUNED)


def test_each_result_loads_its_settings(make):
    m = tunable(make(knapsack), 3)
    assert m.tune() is None
    assert m.TuneResultCount == 3
    loaded = []
    for i in range(3):
        assert m.getTuneResult(i) is None
        loaded.append(settings(m))
    assert len(set(loaded)) == 3
    m.getTuneResult(0)
    m.optimize()
    assert m.Status == PMR.OPTIMAL and m.ObjVal == pytest.approx(9.0)


def test_automatic_count_has_at_least_one_result(make):
    m = tunable(make(knapsack), -1)
    m.tune()
    assert m.TuneResultCount >= 1
    m.getTuneResult(m.TuneResultCount - 1)


@pytest.mark.parametrize("i, error", [
    (2, (pm.PelmoraError, "Tuning result 2 does not exist (TuneResultCount is 2)")),
    (-1, (pm.PelmoraError, "Tuning result -1 does not exist (TuneResultCount is 2)")),
    ("0", (TypeError, "an integer is required")),
    (1 << 31, (OverflowError, "signed integer is greater than maximum")),
])
def test_result_numbers(make, i, error):
    m = tunable(make(knapsack), 2)
    m.tune()
    with pytest.raises(error[0]) as info:
        m.getTuneResult(i)
    assert str(info.value) == error[1]
    if error[0] is pm.PelmoraError:
        assert info.value.errno == PMR.ERROR_INVALID_ARGUMENT


def test_tune_applies_pending_changes_and_get_result_does_not(make):
    m = tunable(make(knapsack), 1)
    m.tune()  # the knapsack's pending rows and variables are applied first
    assert m.NumVars == 3 and m.NumConstrs == 1
    m.addVar()
    m.getTuneResult(0)
    assert m.NumVars == 3


def test_tune_log_lines_reach_the_log_stream(make, capsys):
    m = tunable(make(knapsack, output=1), 1)
    m.Params.TuneOutput = 1
    m.tune()
    out = capsys.readouterr().out.splitlines()
    assert out[0].startswith("Tuning the model: ") and out[-1].startswith("Tuning finished: 1 result")


@pytest.mark.parametrize("call", [lambda m: m.tune(), lambda m: m.getTuneResult(0)])
def test_disposed_model(make, call):
    m = make(knapsack)
    m.dispose()
    with pytest.raises(pm.PelmoraError) as info:
        call(m)
    assert (info.value.errno, info.value.message) == (0, "Model has already been freed")
