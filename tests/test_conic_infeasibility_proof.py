"""A continuous model with quadratic constraints, cones or norms that the
conic method finds infeasible ends INFEASIBLE on its certificate, checked on
the model's own data (no point within FeasibilityTol of every bound, row and
quadratic constraint), without the cutting-plane loop after it. A model
infeasible only by less than the tolerance, or feasible by a hair, is never
answered INFEASIBLE on that certificate."""
import math

import numpy as np
import pytest

import rivovivir as pm
from rivovivir import PMR
from solve_helpers import make  # noqa: F401 (fixture)
from test_quadratic_solve import log_lines

PROVED = "certificate proves that no point keeps the model"
FREE = -PMR.INFINITY


def ball_beside_budget_free(m):
    x, y = m.addVar(lb=FREE), m.addVar(lb=FREE)
    m.addQConstr(x * x + y * y <= 1)
    m.addConstr(x + y >= 3)


def weighted_ball_with_bounds(m):
    x = m.addVars(3, ub=10)
    w = [1.0, 2.0, 0.5]
    m.addQConstr(pm.quicksum(w[i] * x[i] * x[i] for i in range(3)) <= 4)
    m.addConstr(x.sum() >= 5)


def ball_as_greater_than(m):
    x, y = m.addVar(lb=FREE), m.addVar(lb=FREE)
    m.addQConstr(-x * x - y * y >= -1)
    m.addConstr(x - y >= 2.5)


def parabola_with_linear_part(m):
    x, y = m.addVar(lb=FREE), m.addVar(lb=FREE)
    m.addQConstr(x * x + y <= 0)
    m.addConstr(y >= 1)


def cone_beside_budget(m):
    x, y, t = m.addVar(lb=FREE), m.addVar(lb=FREE), m.addVar(ub=1)
    m.addQConstr(x * x + y * y <= t * t)
    m.addConstr(x + y >= 2)


def rotated_cone(m):
    x, s, t = m.addVar(lb=FREE), m.addVar(ub=1), m.addVar(ub=1)
    m.addQConstr(x * x <= s * t)
    m.addConstr(x >= 1.5)


def norm_of_free_columns(m):
    x = m.addVars(2, lb=FREE)
    y = m.addVar(ub=1)
    m.addGenConstrNorm(y, [x[0], x[1]], 2.0)
    m.addConstr(x[0] + x[1] >= 2)


def portfolio_in_dollars(m, seed=1, n=10, budget=1e6):
    """Holdings in dollars of a factor model, the factor columns free, the
    risk limit (2% of the budget)^2 below the least variance of 10 assets."""
    rng = np.random.default_rng(seed)
    F = rng.normal(size=(n, 10)) * 0.05
    d = rng.uniform(0.01, 0.05, n) ** 2
    mu = rng.uniform(0.02, 0.15, n)
    x = m.addMVar(n)
    f = m.addMVar(10, lb=FREE)
    m.addConstr(x.sum() == budget)
    m.addConstr(F.T @ x - f == 0)
    m.addConstr(f @ f + x @ (d * x) <= (0.02 * budget) ** 2)
    m.setObjective(mu @ x, PMR.MAXIMIZE)


@pytest.mark.parametrize("build", [ball_beside_budget_free, weighted_ball_with_bounds, ball_as_greater_than,
                                   parabola_with_linear_part, cone_beside_budget, rotated_cone,
                                   norm_of_free_columns, portfolio_in_dollars])
def test_the_certificate_proves_infeasible_models(make, build):
    m = make(output=1)
    m.Params.LogToConsole = 0
    build(m)
    lines = log_lines(m)
    assert m.Status == PMR.INFEASIBLE
    assert any(PROVED in line for line in lines)
    assert not any("cutting-plane loop" in line or line.startswith("Round") for line in lines)


def ball_against_row(m, side):
    # x^2 + y^2 <= 1 and x + y >= side: x = y = side / 2 breaks the ball by side^2 / 2 - 1.
    x, y = m.addVar(lb=FREE), m.addVar(lb=FREE)
    m.addQConstr(x * x + y * y <= 1)
    m.addConstr(x + y >= side)


def cone_at_its_apex(m, side):
    # t fixed at 0: x = y = side / 2 breaks the cone by side^2 / 2 only.
    x, y, t = m.addVar(lb=FREE), m.addVar(lb=FREE), m.addVar(ub=0)
    m.addQConstr(x * x + y * y <= t * t)
    m.addConstr(x + y >= side)


def norm_against_row(m, side):
    x = m.addVars(2, lb=FREE)
    y = m.addVar(ub=1)
    m.addGenConstrNorm(y, [x[0], x[1]], 2.0)
    m.addConstr(x[0] + x[1] >= side)


def rotated_against_row(m, side):
    # x^2 <= s t with s, t <= 1: x = side breaks it by side^2 - 1.
    x, s, t = m.addVar(lb=FREE), m.addVar(ub=1), m.addVar(ub=1)
    m.addQConstr(x * x <= s * t)
    m.addConstr(x >= side)


def parabola_against_row(m, side):
    # x^2 + y <= 0: y = side, x = 0 breaks it by side.
    x, y = m.addVar(lb=FREE), m.addVar(lb=FREE)
    m.addQConstr(x * x + y <= 0)
    m.addConstr(y >= side)


# (build, side, whether the solve as a whole finds a point). The loop and
# SCIP after it judge the rotated cone and the parabola broken by less than
# the tolerance infeasible on their own (SCIP's presolve holds the sides
# exactly); the certificate must prove none of them.
NEAR_FEASIBLE = [
    # infeasible by less than FeasibilityTol (1e-6)
    (ball_against_row, math.sqrt(2.0) * (1 + 2e-7), True),
    (cone_at_its_apex, 1e-3, True),
    (norm_against_row, math.sqrt(2.0) * (1 + 5e-7), True),
    (rotated_against_row, 1 + 4e-7, False),
    (parabola_against_row, 8e-7, False),
    # feasible by a hair
    (ball_against_row, math.sqrt(2.0) * (1 - 1e-9), True),
    (norm_against_row, math.sqrt(2.0) * (1 - 1e-9), True),
    (rotated_against_row, 1 - 1e-9, True),
]


@pytest.mark.parametrize("build, side, found", NEAR_FEASIBLE)
def test_models_within_the_tolerance_are_not_proved_infeasible(make, build, side, found):
    m = make(output=1)
    m.Params.LogToConsole = 0
    build(m, side)
    lines = log_lines(m)
    assert not any(PROVED in line for line in lines)
    if found:
        assert m.Status != PMR.INFEASIBLE


@pytest.mark.parametrize("share", [1.0 - 1e-13, 1.0 + 1e-9])
def test_a_portfolio_in_dollars_at_its_least_variance_is_not_proved_infeasible(make, share):
    # The risk limit at the least variance the budget allows (x_i in
    # proportion to 1 / d_i, about 1e8 in dollars squared), lowered by less
    # than the 1e-12 of its size the constraint holds to, or raised by a hair.
    m = make(output=1)
    m.Params.LogToConsole = 0
    rng = np.random.default_rng(4)
    n, budget = 10, 1e6
    d = rng.uniform(0.01, 0.05, n) ** 2
    x = m.addMVar(n)
    m.addConstr(x.sum() == budget)
    least = budget ** 2 / np.sum(1.0 / d)
    m.addConstr(x @ (d * x) <= share * least)
    m.setObjective(rng.uniform(0.02, 0.15, n) @ x, PMR.MAXIMIZE)
    lines = log_lines(m)
    assert not any(PROVED in line for line in lines)
    assert m.Status != PMR.INFEASIBLE


def test_a_certificate_the_check_cannot_bound_goes_to_the_loop(make):
    # A dense W over free columns: the factorisation's rounding has no bound
    # over them, so the certificate proves nothing and the loop proves it.
    rng = np.random.default_rng(3)
    B = rng.normal(size=(5, 5))
    W = B @ B.T + 0.1 * np.eye(5)
    m = make(output=1)
    m.Params.LogToConsole = 0
    x = m.addMVar(5, lb=FREE)
    m.addConstr(x @ W @ x <= 1)
    m.addConstr(x.sum() >= 8)
    lines = log_lines(m)
    assert m.Status == PMR.INFEASIBLE
    assert not any(PROVED in line for line in lines)
    assert any("found a certificate that no point keeps the model" in line for line in lines)
    assert any("cutting-plane loop" in line for line in lines)


def weighted_ball_against_row(m, radius, times, seed=12):
    """sum w x^2 <= radius^2 beside a'x >= s, columns free, s such that the
    best point breaks the ball by `times` the room the check allows it
    (FeasibilityTol, or 1e-12 of its size where that is more)."""
    rng = np.random.default_rng(seed)
    w = rng.uniform(0.1, 10, 3)
    a = rng.uniform(0.2, 2, 3) * np.array([1, -1, 1])
    room = 1e-6 + 1e-12 * radius ** 2
    x = m.addMVar(3, lb=FREE)
    m.addConstr(x @ (w * x) <= radius ** 2)
    m.addConstr(a @ x >= np.sqrt((radius ** 2 + times * room) * np.sum(a * a / w)))


BALLS = [(radius, times, False) for radius in (0.1, 1.0, 1e3, 1e6) for times in (0.5, 0.9)] + [
    # far beyond the room, where the certificate's accuracy (1e-9 of the
    # program's data) holds the proof
    (0.1, 100.0, True), (1.0, 100.0, True)]


@pytest.mark.parametrize("radius, times, proved", BALLS)
def test_balls_at_every_scale_are_proved_only_beyond_the_room(make, radius, times, proved):
    m = make(output=1)
    m.Params.LogToConsole = 0
    m.Params.TimeLimit = 2
    weighted_ball_against_row(m, radius, times)
    lines = log_lines(m)
    assert any(PROVED in line for line in lines) == proved
