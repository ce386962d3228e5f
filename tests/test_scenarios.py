"""Models with several scenarios: optimize solves each scenario, and every
scenario's answer is that of its single-scenario model solved alone."""
import math
import os
import signal
import time

import pytest

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import hard_mip, make  # noqa: F401 (fixture)

OPEN_SCENARIOS = {PMR.Callback.MIP: PMR.Callback.MIP_OPENSCENARIOS,
                  PMR.Callback.MIPSOL: PMR.Callback.MIPSOL_OPENSCENARIOS,
                  PMR.Callback.MIPNODE: PMR.Callback.MIPNODE_OPENSCENARIOS}


def with_scenarios(m, changes):
    """Gives the model one scenario per entry of `changes`: a list of
    (element, attribute, value) set for that scenario."""
    m.NumScenarios = len(changes)
    m.update()
    for k, scenario in enumerate(changes):
        m.Params.ScenarioNumber = k
        m.ScenNName = f"s{k}"
        for element, attr, value in scenario:
            setattr(element, attr, value)
    m.Params.ScenarioNumber = 0
    m.update()
    return m


def scenario_lp(m):
    """max x + 2y  s.t.  c: x + y <= 5, d: x + y >= 2, 0 <= x, y <= 4; its
    scenarios: x = 2, y = 4 (10); x = 3 (9); infeasible; x = 4 (4)."""
    x, y = m.addVar(ub=4, name="x"), m.addVar(ub=4, name="y")
    c = m.addConstr(x + y <= 5, name="c")
    d = m.addConstr(x + y >= 2, name="d")
    m.setObjective(x + 2 * y, PMR.MAXIMIZE)
    return with_scenarios(m, [
        [(c, "ScenNRHS", 6)],
        [(y, "ScenNUB", 1), (c, "ScenNRHS", 3), (x, "ScenNObj", 3)],
        [(d, "ScenNRHS", 9)],
        [(y, "ScenNObj", -1)],
    ])


def scenario_mip(m):
    """min 3a + 2b + 4c + 5.5e  s.t.  r: 2a + 3b + 4c + 5e >= 11, a + b <= 3,
    integers in [0, 3]; each scenario has a single optimum or none:
    (0, 2, 0, 1) 9.5; infeasible; (0, 3, 2, 0) 14; (0, 0, 0, 3) 1.5."""
    a, b, c, e = (m.addVar(ub=3, vtype=PMR.INTEGER, name=n) for n in "abce")
    r = m.addConstr(2 * a + 3 * b + 4 * c + 5 * e >= 11, name="r")
    m.addConstr(a + b <= 3, name="s")
    m.setObjective(3 * a + 2 * b + 4 * c + 5.5 * e)
    return with_scenarios(m, [
        [],
        [(r, "ScenNRHS", 100)],
        [(r, "ScenNRHS", 17), (e, "ScenNUB", 1)],
        [(e, "ScenNObj", 0.5)],
    ])


def alone(m, k):
    """Scenario k's single-scenario model solved alone: status, value,
    bound and solution (None where there is none)."""
    m.Params.ScenarioNumber = k
    s = m.singleScenarioModel()
    try:
        s.optimize()
        solved = s.SolCount > 0
        return (s.Status, s.ObjVal if solved else None, s.ObjBound if solved else None,
                s.getAttr("X", s.getVars()) if solved else None)
    finally:
        s.dispose()


def unavailable(read):
    with pytest.raises((AttributeError, pm.PelmoraError), match="^Unable to retrieve attribute"):
        read()


@pytest.mark.parametrize("build, values", [
    (scenario_lp, [10, 9, None, 4]),
    (scenario_mip, [9.5, None, 14, 1.5]),
], ids=["lp", "mip"])
def test_each_scenario_has_the_answer_of_its_model_solved_alone(make, build, values):
    m = make(build)
    expected = [alone(m, k) for k in range(m.NumScenarios)]
    m.optimize()
    assert m.Status == PMR.OPTIMAL  # every scenario optimal or proved infeasible
    none = m.ModelSense * math.inf  # the value of no solution
    for k, (status, value, bound, x) in enumerate(expected):
        m.Params.ScenarioNumber = k
        assert status == (PMR.INFEASIBLE if values[k] is None else PMR.OPTIMAL)
        assert value == (None if values[k] is None else pytest.approx(values[k]))
        if value is None:
            assert (m.ScenNObjVal, m.ScenNObjBound) == (none, none)
            unavailable(lambda: m.getAttr("ScenNX", m.getVars()))
            unavailable(lambda: m.getVars()[0].ScenNX)
        else:
            assert (m.ScenNObjVal, m.ScenNObjBound) == pytest.approx((value, bound), abs=1e-6)
            assert m.getAttr("ScenNX", m.getVars()) == pytest.approx(x, abs=1e-6)
            assert [v.ScenNX for v in m.getVars()] == pytest.approx(x, abs=1e-6)
    # The model's own solution is scenario 0's.
    assert [m.ObjVal, *m.getAttr("X", m.getVars())] == pytest.approx([values[0], *expected[0][3]], abs=1e-6)


def test_status_of_the_set(make):
    m = make(scenario_lp)
    x, y = m.getVars()
    c, d = m.getConstrs()
    # Every scenario infeasible: INFEASIBLE, and no solution at all.
    for k in range(m.NumScenarios):
        m.Params.ScenarioNumber = k
        d.ScenNRHS = 9
    m.optimize()
    assert m.Status == PMR.INFEASIBLE
    unavailable(lambda: m.ObjVal)
    unavailable(lambda: x.X)
    # Scenario 0 infeasible, the others not: OPTIMAL, without X.
    for k in range(1, m.NumScenarios):
        m.Params.ScenarioNumber = k
        d.ScenNRHS = 2
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    unavailable(lambda: x.X)
    m.Params.ScenarioNumber = 3
    assert m.ScenNObjVal == pytest.approx(4)
    # An unbounded scenario gives its status to the set, as it would alone.
    m.Params.ScenarioNumber = 2
    y.ScenNUB = PMR.INFINITY
    c.ScenNRHS = PMR.INFINITY
    m.update()
    alone_status = alone(m, 2)[0]
    assert alone_status in (PMR.UNBOUNDED, PMR.INF_OR_UNBD)
    m.optimize()
    assert m.Status == alone_status
    assert (m.ScenNObjVal, m.ScenNObjBound) == (-math.inf, math.inf)  # no solution, nothing proved


def crossed_bounds(m, sense):
    """x + 2y over integers x, y in [0, 5] with x + y <= 7; scenario 1 raises
    the lower bound of x above its upper bound."""
    x = m.addVar(ub=5, vtype=PMR.INTEGER, name="x")
    y = m.addVar(ub=5, vtype=PMR.INTEGER, name="y")
    m.addConstr(x + y <= 7)
    m.setObjective(x + 2 * y, sense)
    return with_scenarios(m, [[], [(x, "ScenNLB", 6)]])


@pytest.mark.parametrize("sense", [PMR.MINIMIZE, PMR.MAXIMIZE])
def test_crossed_bounds_prove_a_scenario_infeasible(make, sense):
    m = make(crossed_bounds, sense=sense)
    m.optimize()
    m.Params.ScenarioNumber = 1
    none = sense * math.inf  # the bound of a model proved infeasible
    assert (m.ScenNObjVal, m.ScenNObjBound) == (none, none)
    # Alone, the scenario is infeasible and nothing bounds its objective.
    s = m.singleScenarioModel()
    try:
        s.optimize()
        assert (s.Status, s.SolCount) == (PMR.INFEASIBLE, 0)
        unavailable(lambda: s.ObjBound)
    finally:
        s.dispose()


def test_attributes_outside_a_multi_scenario_solve(make):
    m = make(scenario_lp)
    unavailable(lambda: m.ScenNObjVal)  # not solved yet
    m.Params.ScenarioNumber = 4
    with pytest.raises(AttributeError, match=r"^Scenario 4 does not exist \(NumScenarios is 4\)$"):
        m.getAttr("ScenNObjBound")
    with pytest.raises(pm.PelmoraError) as e:
        m.getAttr("ScenNX", m.getVars())
    assert (e.value.errno, e.value.message) == (PMR.ERROR_INDEX_OUT_OF_RANGE,
                                                "Scenario 4 does not exist (NumScenarios is 4)")
    m.Params.ScenarioNumber = 1
    m.optimize()
    assert m.ScenNObjVal == pytest.approx(9)
    # Ranges and condition numbers belong to the model's own data, not to scenario 0's.
    unavailable(lambda: m.getVars()[0].SAObjLow)
    unavailable(lambda: m.KappaExact)
    m.NumScenarios = 0
    m.optimize()  # a model without scenarios again
    assert m.ObjVal == pytest.approx(9)
    m.Params.ScenarioNumber = 0
    with pytest.raises(AttributeError, match=r"^Scenario 0 does not exist \(NumScenarios is 0\)$"):
        m.getAttr("ScenNObjVal")


def test_mip_callbacks_see_the_open_scenarios_fall(make):
    m = make(scenario_mip)
    seen = []

    def callback(model, where):
        if where in OPEN_SCENARIOS:
            seen.append((where, model.cbGet(OPEN_SCENARIOS[where])))

    m.optimize(callback)
    assert m.Status == PMR.OPTIMAL
    counts = [count for _, count in seen]
    assert counts == sorted(counts, reverse=True)
    # The root relaxation of each feasible scenario (0, 2 and 3) comes to MIPNODE.
    assert sorted({count for where, count in seen if where == PMR.Callback.MIPNODE}) == [1, 2, 4]
    assert {count for where, count in seen if where == PMR.Callback.MIPSOL} <= {1, 2, 4}


def easy_hard_easy(m):
    """hard_mip with three scenarios: 0 and 2 trivial (every variable at 0),
    1 the hard model itself."""
    hard_mip(m)
    m.update()
    zero = [(v, "ScenNUB", 0) for v in m.getVars()]
    return with_scenarios(m, [zero, [], zero])


def terminate_in_scenario_1(model, where):
    if where == PMR.Callback.MIPSOL and model.cbGet(PMR.Callback.MIPSOL_OPENSCENARIOS) == 2:
        model.terminate()


def ctrl_c_in_scenario_1(model, where):
    if where == PMR.Callback.MIPSOL and model.cbGet(PMR.Callback.MIPSOL_OPENSCENARIOS) == 2:
        os.kill(os.getpid(), signal.SIGINT)


@pytest.mark.usefixtures("ctrl_c_raises")
@pytest.mark.parametrize("time_limit, callback, status", [
    (1.0, None, PMR.TIME_LIMIT),
    (60, terminate_in_scenario_1, PMR.INTERRUPTED),
    (60, ctrl_c_in_scenario_1, PMR.INTERRUPTED),
], ids=["time-limit", "terminate", "ctrl-c"])
def test_a_stop_ends_the_sequence(make, time_limit, callback, status):
    m = make(easy_hard_easy)
    m.Params.TimeLimit = time_limit  # over all the scenarios' solves
    start = time.perf_counter()
    m.optimize(callback)
    assert m.Status == status and time.perf_counter() - start < 20
    assert m.Runtime < time_limit + 2
    assert m.ObjVal == 0 and set(m.getAttr("X", m.getVars())) == {0}  # scenario 0, solved
    m.Params.ScenarioNumber = 1  # stopped: its best solution, if any, and its bound
    assert m.ScenNObjVal <= m.ScenNObjBound
    m.Params.ScenarioNumber = 2  # never solved
    assert (m.ScenNObjVal, m.ScenNObjBound) == (-math.inf, math.inf)
    unavailable(lambda: m.getVars()[0].ScenNX)
    if callback is ctrl_c_in_scenario_1:  # the interpreter's own handler is back afterwards
        with pytest.raises(KeyboardInterrupt):
            os.kill(os.getpid(), signal.SIGINT)
            time.sleep(5)


def test_a_refused_scenario_is_named(make):
    m = make()
    x = m.addVars(3, ub=2, vtype=PMR.INTEGER, name="x")
    m.addSOS(PMR.SOS_TYPE1, [x[0], x[1], x[2]])
    with_scenarios(m, [[], [(x[1], "ScenNUB", PMR.INFINITY)]])
    with pytest.raises(pm.PelmoraError) as e:
        m.optimize()
    assert (e.value.errno, e.value.message) == (
        PMR.ERROR_NOT_SUPPORTED,
        "Scenario 1: SOS constraint SOS0 needs a finite upper bound on variable 'x[1]'")
    assert m.Status == PMR.LOADED


def test_multi_objective_scenarios(make):
    m = make()
    a, b = m.addVar(ub=3, name="a"), m.addVar(ub=3, name="b")
    m.addConstr(a + b <= 4)
    m.setObjectiveN(a, 0, priority=2)
    m.setObjectiveN(b, 1, priority=1)
    m.ModelSense = PMR.MAXIMIZE
    with_scenarios(m, [[], [(a, "ScenNUB", 1)]])
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    for k, x in enumerate([(3, 1), (1, 3)]):
        m.Params.ScenarioNumber = k
        assert [m.ScenNObjVal] + [v.ScenNX for v in m.getVars()] == pytest.approx([x[0], *x], abs=1e-5)


# Signals reach the interpreter's handlers between the scenarios' solves too:
# a long sequence of tiny solves (far more than the alarm's wait) stops soon
# after the alarm.
MANY_SCENARIOS = """
    import signal, time

    def handler(signum, frame):
        raise KeyboardInterrupt("the handler's")

    env = pm.Env(empty=True)
    env.setParam("OutputFlag", 0)
    env.start()
    m = pm.Model(env=env)
    x = m.addVar(ub=1)
    m.setObjective(x, pm.PMR.MAXIMIZE)
    m.NumScenarios = 1000000
    signal.signal(signal.SIGALRM, handler)
    signal.setitimer(signal.ITIMER_REAL, 2.0)  # scenario 0 solved by then, even on a loaded machine
    start = time.perf_counter()
    try:
        m.optimize()
    except KeyboardInterrupt as e:
        m.Params.ScenarioNumber = 0
        first = m.ScenNObjVal
        m.Params.ScenarioNumber = 999999
        print(f"KeyboardInterrupt {e} {m.Status} {first} {m.ScenNObjVal} {time.perf_counter() - start < 10}")
    """


def test_an_alarm_stops_a_long_sequence(tmp_path):
    from test_former_crashes import run
    out = run(MANY_SCENARIOS, cwd=tmp_path, timeout=60)
    assert out.splitlines()[-1] == f"KeyboardInterrupt the handler's {PMR.INTERRUPTED} 1.0 -inf True"
