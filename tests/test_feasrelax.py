"""feasRelax and feasRelaxS: the model turned in place into its feasibility
relaxation, solved by the library."""
import pytest

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import knapsack, make  # noqa: F401 (fixture)


def infeasible(m):
    """x, y in [0, 1] with x + y >= 3, min x + y: bounds or the row must give
    way by 1 in total."""
    x, y = m.addVar(ub=1, name="x"), m.addVar(ub=1, name="y")
    m.addConstr(x + y >= 3, name="need")
    m.setObjective(x + y)
    m.update()
    return m


def objective(m):
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    return m.ObjVal


# (relaxobjtype, minrelax, returned value, optimum of the relaxed model)
@pytest.mark.parametrize("kind, minrelax, value, optimum", [
    (PMR.FEASRELAX_LINEAR, False, 0.0, 1.0),         # the least violation is the objective
    (PMR.FEASRELAX_LINEAR, True, 1.0, 3.0),          # penalty kept at 1, x + y minimised
    (PMR.FEASRELAX_QUADRATIC, False, 0.0, 0.5),      # 0.5^2 + 0.5^2
    (PMR.FEASRELAX_CARDINALITY, False, 0.0, 1.0),    # one bound relaxed
    (PMR.FEASRELAX_CARDINALITY, True, 1.0, 3.0),
])
def test_relaxation_by_each_measure(make, kind, minrelax, value, optimum):
    m = infeasible(make())
    result = m.feasRelaxS(kind, minrelax, True, False)
    assert type(result) is float and result == pytest.approx(value)
    assert objective(m) == pytest.approx(optimum)


def bound_against_row(m, need=3.0):
    """x <= 2 as a bound against the row x >= need, x minimised."""
    x = m.addVar(ub=2, name="x")
    m.addConstr(x >= need, name="c")
    m.setObjective(x)
    m.update()
    return m


def count_of(m, artificial):
    return m.getVarByName("Count_" + artificial).X


# The bound costs 2 to relax, the row 5: the least count is 2 whatever the
# big-M and the tolerances, where a count binary within the integrality
# tolerance of 0 once paid for a whole unit of violation.
@pytest.mark.parametrize("big_m, int_tol, feas_tol", [
    (1e6, 1e-5, 1e-6), (1e6, 0.1, 1e-2), (1e12, 1e-9, 1e-6), (10.0, 1e-5, 1e-6),
])
@pytest.mark.parametrize("minrelax", [False, True])
def test_cardinality_counts_each_violated_element_whole(make, minrelax, big_m, int_tol, feas_tol):
    m = bound_against_row(make())
    m.Params.FeasRelaxBigM, m.Params.IntFeasTol, m.Params.FeasibilityTol = big_m, int_tol, feas_tol
    x, c = m.getVars()[0], m.getConstrs()[0]
    value = m.feasRelax(PMR.FEASRELAX_CARDINALITY, minrelax, [x], None, [2.0], [c], [5.0])
    m.optimize()
    assert m.Status == PMR.OPTIMAL
    if minrelax:  # the count held at 2, x minimised
        assert (value, m.ObjVal, x.X) == (pytest.approx(2.0), pytest.approx(3.0), pytest.approx(3.0))
    else:
        assert (value, m.ObjVal, m.ObjBound) == (0.0, pytest.approx(2.0), pytest.approx(2.0))
        assert x.X >= 3.0 - feas_tol
    assert (count_of(m, "UBRelax_x"), count_of(m, "RHSUp_c")) == (pytest.approx(1.0), pytest.approx(0.0))


@pytest.mark.parametrize("minrelax", [False, True])
def test_cardinality_counts_a_violation_finer_than_the_big_m_resolves(make, minrelax):
    # A violation of 5e-5 takes a count of 5e-11 under the big-M of 1e6,
    # integral even at HiGHS's finest tolerance; without presolve HiGHS
    # answers so, and the solve splits on that count binary.
    m = bound_against_row(make(), need=2.00005)
    m.Params.Presolve, m.Params.Heuristics = 0, 0
    x, c = m.getVars()[0], m.getConstrs()[0]
    value = m.feasRelax(PMR.FEASRELAX_CARDINALITY, minrelax, [x], None, [2.0], [c], [5.0])
    m.optimize()
    assert (m.Status, value, m.ObjVal) == ((PMR.OPTIMAL, pytest.approx(2.0), pytest.approx(2.00005)) if minrelax
                                           else (PMR.OPTIMAL, 0.0, pytest.approx(2.0)))
    assert m.ObjBound == pytest.approx(m.ObjVal)
    assert count_of(m, "UBRelax_x") == pytest.approx(1.0)


def test_cardinality_caps_each_violation_at_what_it_can_need(make):
    # The row's violation cannot exceed 3 with x >= 0; x's upper bound has
    # nothing above it, so FeasRelaxBigM caps it. Each count is an indicator.
    m = bound_against_row(make())
    m.Params.FeasRelaxBigM = 1e4
    x, c = m.getVars()[0], m.getConstrs()[0]
    m.feasRelax(PMR.FEASRELAX_CARDINALITY, False, [x], None, [1.0], [c], [1.0])
    assert [(v.VarName, v.UB) for v in m.getVars()[1:3]] == [("UBRelax_x", 1e4), ("RHSUp_c", 3.0)]
    assert [g.GenConstrName for g in m.getGenConstrs()] == ["Count_UBRelax_x", "Count_RHSUp_c"]
    assert m.NumConstrs == 2  # the row and the bound's row


def test_least_sum_of_squares_bounds_the_penalty_by_a_quadratic_constraint(make):
    m = infeasible(make())
    assert m.feasRelaxS(PMR.FEASRELAX_QUADRATIC, True, True, False) == pytest.approx(0.5)
    assert m.NumQConstrs == 1 and m.getQConstrs()[0].QCRHS == pytest.approx(0.5)
    assert [v.Obj for v in m.getVars()[:2]] == [1, 1]  # the original objective is back


def test_least_sum_of_squares_of_a_mip(make):
    # The knapsack asked for four of its three items: "weight" (2a + 3b + c
    # <= 5) or "all" (a + b + c >= 4) gives way. Relaxing both by 1 costs 1 + 1 = 2,
    # relaxing one alone at least 4; with that least penalty, a = b = c = 1.
    m = knapsack(make())
    m.update()
    a, b, c = m.getVars()
    m.addConstr(a + b + c >= 4, name="all")
    m.update()
    assert m.feasRelaxS(PMR.FEASRELAX_QUADRATIC, True, False, True) == pytest.approx(2.0)
    assert objective(m) == pytest.approx(12.0)
    assert [v.X for v in m.getVars()[:3]] == pytest.approx([1.0, 1.0, 1.0])


def test_relaxed_rows_and_the_new_elements(make):
    m = infeasible(make())
    old = m.getVars()
    assert m.feasRelaxS(PMR.FEASRELAX_LINEAR, True, False, True) == pytest.approx(1.0)
    new = m.getVars()
    assert len(new) == m.NumVars == 3 and all(a is not b for a, b in zip(old, new))
    assert [v.VarName for v in new] == ["x", "y", "RHSUp_need"]
    assert [c.ConstrName for c in m.getConstrs()] == ["need", "FeasRelaxPenalty"]
    assert objective(m) == pytest.approx(2.0)  # x = y = 1, the row relaxed by 1


@pytest.mark.parametrize("ubpen, rhspen, least", [
    ([2.0], [1.0], 1.0),                 # the row is the cheaper to relax
    ([0.5], [1.0], 0.5),                 # x's upper bound is
    ([2.0], [PMR.INFINITY], 2.0),        # the row may not be relaxed
])
def test_penalties_of_the_listed_elements(make, ubpen, rhspen, least):
    m = infeasible(make())
    x = m.getVars()[0]
    need = m.getConstrs()[0]
    assert m.feasRelax(PMR.FEASRELAX_LINEAR, True, [x], None, ubpen, [need], rhspen) == pytest.approx(least)


def test_relaxation_that_cannot_help_changes_nothing(make):
    m = infeasible(make())
    x = m.getVars()[0]
    with pytest.raises(pm.PelmoraError) as e:
        m.feasRelax(PMR.FEASRELAX_LINEAR, True, [x], [1.0], None, None, None)  # lower bounds only
    assert e.value.errno == PMR.ERROR_INVALID_ARGUMENT
    assert e.value.message.startswith("The feasibility relaxation is infeasible")
    assert (m.NumVars, m.NumConstrs, len(m.getVars())) == (2, 1, 2)


@pytest.mark.parametrize("call", [
    lambda m: m.feasRelaxS(0, False, False, False),
    lambda m: m.feasRelax(0, False, None, None, None, None, None),
    lambda m: m.feasRelax(0, True, [], [], [], [], []),
    lambda m: m.feasRelax(0, True, None, [], None, None, None),
])
def test_nothing_to_relax_returns_zero_after_the_update(make, call):
    m = infeasible(make())
    m.addVar(name="pending")
    result = call(m)
    assert type(result) is int and result == 0
    assert len(m.getVars()) == 3 and m.NumConstrs == 1


@pytest.mark.parametrize("call, text", [
    (lambda m, x, c: m.feasRelaxS(3, False, True, True), "Invalid argument of relaxobjtype"),
    (lambda m, x, c: m.feasRelaxS(-1, False, True, True), "Invalid argument of relaxobjtype"),
    (lambda m, x, c: m.feasRelax(0, False, [x], [1.0, 2.0], None, None, None),
     "Length of penalty list differs from length of variable list"),
    (lambda m, x, c: m.feasRelax(0, False, [x], None, [], None, None),
     "Length of penalty list differs from length of variable list"),
    (lambda m, x, c: m.feasRelax(0, False, None, [1.0], None, None, None),
     "Length of penalty list differs from length of variable list"),
    (lambda m, x, c: m.feasRelax(0, False, None, None, None, [c], [1.0, 1.0]),
     "Length of penalty list differs from length of constraint list"),
])
def test_argument_errors(make, call, text):
    m = infeasible(make())
    with pytest.raises(pm.PelmoraError) as e:
        call(m, m.getVars()[0], m.getConstrs()[0])
    assert (e.value.errno, e.value.message) == (0, text)


def test_elements_not_in_the_model_are_refused_before_anything_is_sent(make):
    m = infeasible(make())
    other = infeasible(make())
    x, y = m.getVars()
    m.remove(y)
    m.update()
    for vars_, constrs, text in [
        ([other.getVars()[0]], None, "Variable not in model"),
        ([x, y], None, "Variable not in model"),              # removed by the update
        (None, [x], "Constraint not in model"),               # another kind
        (None, [other.getConstrs()[0]], "Constraint not in model"),
    ]:
        pens = None if vars_ is None else [1.0] * len(vars_)
        cpens = None if constrs is None else [1.0]
        with pytest.raises(pm.PelmoraError) as e:
            m.feasRelax(0, False, vars_, pens, pens, constrs, cpens)
        assert (e.value.errno, e.value.message) == (PMR.ERROR_NOT_IN_MODEL, text)
    assert (m.NumVars, m.NumConstrs) == (1, 1)


def test_library_refusals(make):
    m = infeasible(make())
    with pytest.raises(pm.PelmoraError) as e:
        m.feasRelax(0, False, m.getVars(), [-1.0, 1.0], None, None, None)
    assert e.value.errno == PMR.ERROR_INVALID_ARGUMENT
    assert e.value.message == "Invalid lower bound penalty -1 at index 0 (penalties must be nonnegative)"


@pytest.mark.parametrize("call", [
    lambda m: m.feasRelaxS(0, False, True, True),
    lambda m: m.feasRelax(0, False, None, None, None, None, None),
])
def test_disposed_model_is_refused(make, call):
    m = infeasible(make())
    m.dispose()
    with pytest.raises(pm.PelmoraError) as e:
        call(m)
    assert (e.value.errno, e.value.message) == (0, "Model has already been freed")
