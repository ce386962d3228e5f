"""Solving models with SOS constraints, general constraints and
piecewise-linear objectives: each kind restated as rows and binaries, known
optima, function approximations within their error, the refusals that name
the constraint and the variable, and a user's model left as it was."""
import ctypes
import math

import pytest

from conftest import dbls, ints
from solving import NOT_SUPPORTED, OPTIMAL, Q_NOT_PSD, make  # noqa: F401

INVALID_ARGUMENT = 10003
BIG = 1e100


def general(m, kind, *args):
    m.ok(getattr(m.lib, "PMRaddgenconstr" + kind)(m.m, b"g", *args))


def solved_x(m):
    m.solve()
    assert m.int("Status") == OPTIMAL
    return m.dbls("X")


# --- selections, logic and norms ---------------------------------------------

@pytest.mark.parametrize("kind, x, y, constant, z", [
    ("Max", 1.0, 3.0, 2.0, 3.0), ("Max", 1.0, -1.0, 2.0, 2.0), ("Max", -4.0, -1.0, -BIG, -1.0),
    ("Min", 1.0, 3.0, 2.0, 1.0), ("Min", 4.0, 3.0, BIG, 3.0), ("Min", 5.0, 6.0, 2.5, 2.5),
])
@pytest.mark.parametrize("sense", [1, -1])
def test_max_and_min_of_fixed_operands(make, kind, x, y, constant, z, sense):
    # z = max(x, y, constant) with x, y fixed, z pushed either way by the objective
    m = make()
    m.add_vars([0.0, 0.0, float(sense)], lb=[x, y, -10.0], ub=[x, y, 10.0])
    general(m, kind, 2, 2, ints([0, 1]), constant)
    assert solved_x(m)[2] == pytest.approx(z)


@pytest.mark.parametrize("x, sense, z", [(-2.5, 1, 2.5), (-2.5, -1, 2.5), (1.5, -1, 1.5), (None, -1, 3.0)])
def test_abs(make, x, sense, z):
    m = make()
    lo, up = (x, x) if x is not None else (-3.0, 2.0)
    m.add_vars([0.0, float(sense)], lb=[lo, 0.0], ub=[up, 10.0])
    general(m, "Abs", 1, 0)
    xs = solved_x(m)
    assert xs[1] == pytest.approx(z) and abs(xs[0]) == pytest.approx(z)


@pytest.mark.parametrize("kind, values, z", [
    ("And", [1, 1, 1], 1), ("And", [1, 0, 1], 0), ("And", [], 1),
    ("Or", [0, 0, 1], 1), ("Or", [0, 0, 0], 0), ("Or", [], 0),
])
@pytest.mark.parametrize("sense", [1, -1])
def test_and_or(make, kind, values, z, sense):
    m = make()
    n = len(values)
    m.add_vars([0.0] * n + [float(sense)], lb=values + [0.0], ub=values + [1.0], vtype="B" * (n + 1))
    general(m, kind, n, n, ints(list(range(n))))
    assert solved_x(m)[n] == pytest.approx(z)


def test_and_takes_its_operands_as_binaries(make):
    # x is declared continuous in [0, 5]; as an operand of AND it is 0 or 1
    m = make()
    m.add_vars([-1.0, 0.0], ub=[5.0, 1.0], vtype="CB")
    general(m, "And", 1, 1, ints([0]))
    assert solved_x(m) == pytest.approx([1.0, 1.0])


@pytest.mark.parametrize("which, z", [(0.0, 2.0), (1.0, 5.0), (BIG, 3.0)])
@pytest.mark.parametrize("sense", [1, -1])
def test_norms_of_fixed_operands(make, which, z, sense):
    values = [-3.0, 0.0, 2.0]
    m = make()
    m.add_vars([0.0] * 3 + [float(sense)], lb=values + [0.0], ub=values + [10.0])
    general(m, "Norm", 3, 3, ints([0, 1, 2]), which)
    assert solved_x(m)[3] == pytest.approx(z)


def test_norm_zero_counts_values_near_zero_as_zero(make):
    # max x - y - 0.01 z with z = |x|_0 + |y|_0: small values cost their count
    m = make()
    m.add_vars([1.0, -1.0, -0.01, 0.0], lb=[-1.0, -1.0, 0.0, 0.0], ub=[1.0, 1.0, 5.0, 0.0])
    m.set_attr("ModelSense", -1)
    general(m, "Norm", 2, 2, ints([0, 1]), 0.0)
    assert solved_x(m)[:3] == pytest.approx([1.0, -1.0, 2.0])


def test_norm_two_is_a_cone(make):
    # min z = |(x, y)|_2 with x + y >= 1: x = y = 1/2 and z = 1/sqrt(2)
    m = make()
    m.add_vars([0.0, 0.0, 1.0], ub=[1.0, 1.0, 5.0])
    m.add_constr({0: 1.0, 1: 1.0}, ">", 1.0)
    general(m, "Norm", 2, 2, ints([0, 1]), 2.0)
    # the objective is flat along the circle: the point is known to about the root of the tolerance
    assert solved_x(m) == pytest.approx([0.5, 0.5, 0.5 ** 0.5], abs=1e-3)
    assert m.dbl("ObjVal") == pytest.approx(0.5 ** 0.5, rel=1e-6)


def test_norm_two_above_its_operands_is_refused(make):
    # max z = |(x, y)|_2 would need the other, non-convex side of the cone
    m = make()
    m.add_vars([0.0, 0.0, 1.0], ub=[1.0, 1.0, 5.0])
    m.set_attr("ModelSense", -1)
    general(m, "Norm", 2, 2, ints([0, 1]), 2.0)
    assert m.optimize() == Q_NOT_PSD
    assert m.error() == ("General constraint 'g' is not convex: the solution would need its result above the norm 2 "
                         "of its operands")
    assert m.int("Status") == 1


# --- indicators and SOS --------------------------------------------------------

@pytest.mark.parametrize("binval, sense, rhs, bonus, expected", [
    # max x + y + bonus * b with x, y in [0, 4]; the row binds when b = binval
    (1, b"<", 3.0, 6.0, (1.0, 3.0)),    # b = 1 pays 6 and limits x + y to 3
    (1, b"<", 3.0, 4.0, (0.0, 8.0)),    # not worth it: b = 0, x + y = 8
    (0, b"<", 3.0, -6.0, (0.0, 3.0)),   # b = 0 binds the row
    (1, b"=", 5.0, 4.0, (1.0, 5.0)),
    (1, b">", 9.0, 1.0, (0.0, 8.0)),    # the row cannot hold: b stays 0
])
def test_indicator(make, binval, sense, rhs, bonus, expected):
    m = make()
    m.add_vars([1.0, 1.0, bonus], ub=[4.0, 4.0, 1.0], vtype="CCB")
    m.set_attr("ModelSense", -1)
    m.ok(m.lib.PMRaddgenconstrIndicator(m.m, b"ind", 2, binval, 2, ints([0, 1]), dbls([1.0, 1.0]), sense, rhs))
    x = solved_x(m)
    assert (x[2], x[0] + x[1]) == pytest.approx(expected)


def test_indicator_on_its_own_variable(make):
    # max x + 4b with b = 1 -> x + b <= 1.5: b = 1, x = 0.5 beats b = 0, x = 4
    m = make()
    m.add_vars([1.0, 4.0], ub=[4.0, 1.0], vtype="CB")
    m.set_attr("ModelSense", -1)
    m.ok(m.lib.PMRaddgenconstrIndicator(m.m, b"ind", 1, 1, 2, ints([0, 1]), dbls([1.0, 1.0]), b"<", 1.5))
    assert solved_x(m) == pytest.approx([0.5, 1.0])


@pytest.mark.parametrize("sostype, weights, objective, best", [
    (1, [1, 2, 3], [1.0, 2.0, 3.0], 3.0),
    (2, [1, 2, 3], [2.0, 1.0, 2.0], 3.0),    # x and z are not neighbours
    (2, [1, 3, 2], [2.0, 1.0, 2.0], 4.0),    # in weight order x, z, y they are
    (2, [1, 2], [1.0, 1.0, 0.0], 2.0),       # two members: no limit
])
def test_sos(make, sostype, weights, objective, best):
    m = make()
    m.add_vars(objective, ub=[1.0, 1.0, 1.0])
    m.set_attr("ModelSense", -1)
    n = len(weights)
    m.ok(m.lib.PMRaddsos(m.m, 1, n, ints([sostype]), ints([0]), ints(list(range(n))), dbls(weights)))
    solved_x(m)
    assert m.dbl("ObjVal") == pytest.approx(best)


def test_sos_members_need_finite_bounds(make):
    m = make()
    m.add_vars([1.0, 2.0], ub=[BIG, BIG])
    m.add_constr({0: 1.0, 1: 1.0}, "<", 1e9)  # too weak a row to bound either alone
    m.set_attr("ModelSense", -1)
    m.ok(m.lib.PMRaddsos(m.m, 1, 2, ints([1]), ints([0]), ints([0, 1]), dbls([1.0, 2.0])))
    assert m.optimize() == 0  # the row bounds both members through propagation
    m.ok(m.lib.PMRdelconstrs(m.m, 1, ints([0])))
    m.add_constr({0: 1.0}, "<", 3.0)
    assert m.optimize() == NOT_SUPPORTED
    assert m.error() == "SOS constraint SOS0 needs a finite upper bound on variable 'C1'"
    # A big-M is no bound: standing in for one it would cut off C1 above it.
    m.param("PreSOS1BigM", 50.0)
    assert m.optimize() == NOT_SUPPORTED
    assert m.error() == "SOS constraint SOS0 needs a finite upper bound on variable 'C1'"


# --- piecewise-linear constraints and objectives --------------------------------

@pytest.mark.parametrize("lo, up, sense, x, y", [
    (0.0, 2.0, -1, 1.0, 2.0),    # the peak
    (0.0, 2.0, 1, 0.0, 0.0),
    (-1.0, 3.0, 1, -1.0, -2.0),  # beyond the first point with its slope 2
    (-0.5, 5.0, 1, 5.0, -2.0),   # beyond the last point with its slope -1
])
def test_piecewise_linear_constraint(make, lo, up, sense, x, y):
    m = make()
    m.add_vars([0.0, float(sense)], lb=[lo, -10.0], ub=[up, 10.0])
    general(m, "PWL", 0, 1, 3, dbls([0.0, 1.0, 2.0]), dbls([0.0, 2.0, 1.0]))
    assert solved_x(m) == pytest.approx([x, y])


def test_piecewise_linear_constraint_with_a_jump(make):
    # y = 1 for x < 1, y = 3 for x > 1: min y - x over x in [0, 2] takes x = 1, y = 1
    m = make()
    m.add_vars([-1.0, 1.0], ub=[2.0, 10.0])
    general(m, "PWL", 0, 1, 4, dbls([0.0, 1.0, 1.0, 2.0]), dbls([1.0, 1.0, 3.0, 3.0]))
    assert solved_x(m) == pytest.approx([1.0, 1.0])


@pytest.mark.parametrize("xs, ys, sense, lo, up, x, objective", [
    ([0, 1, 2], [3, 1, 4], 1, -10, 10, 1.0, 1.0),         # convex, minimised: an LP
    ([0, 1, 2], [3, 4, 1], 1, -10, 10, 10.0, -23.0),      # not convex: beyond the end with slope -3
    ([0, 1, 2], [3, 4, 1], -1, -10, 10, 1.0, 4.0),        # concave, maximised: an LP
    ([0, 1], [0, 1], 1, -5, 5, -5.0, -5.0),               # one piece continued both ways
    ([2], [7], 1, 0, 5, None, 7.0),                        # one point: a constant
])
def test_piecewise_linear_objective(make, xs, ys, sense, lo, up, x, objective):
    m = make()
    m.add_vars([5.0], lb=[lo], ub=[up])  # the linear coefficient 5 is replaced
    m.set_attr("ModelSense", sense)
    m.ok(m.lib.PMRsetpwlobj(m.m, 0, len(xs), dbls(xs), dbls(ys)))
    got = solved_x(m)
    assert m.dbl("ObjVal") == pytest.approx(objective)
    if x is not None:
        assert got == pytest.approx([x])


def test_convex_piecewise_objective_keeps_an_lp_with_duals(make):
    # min f(x) with f through (0, 3), (1, 1), (2, 4), and x >= 1.5: x = 1.5, f = 2.5
    m = make()
    m.add_vars([0.0], ub=[10.0])
    m.add_constr({0: 1.0}, ">", 1.5)
    m.ok(m.lib.PMRsetpwlobj(m.m, 0, 3, dbls([0, 1, 2]), dbls([3, 1, 4])))
    solved_x(m)
    assert (m.int("IsMIP"), m.dbl("ObjVal")) == (0, pytest.approx(2.5))
    assert m.dbls("Pi", 1) == pytest.approx([3.0])


def test_piecewise_objective_with_several_objectives_is_refused(make):
    m = make()
    m.add_vars([1.0], ub=[1.0])
    m.set_objective_n(1, {0: 1.0})
    m.ok(m.lib.PMRsetpwlobj(m.m, 0, 2, dbls([0, 1]), dbls([0, 1])))
    assert m.optimize() == NOT_SUPPORTED
    assert m.error() == "Piecewise-linear objectives in a model with several objectives are not supported"


# --- function constraints ------------------------------------------------------

LN3 = math.log(3.0)
SIG = (1 + math.sqrt(0.2)) / 2  # logistic' = 0.2 here


@pytest.mark.parametrize("kind, a, lo, up, cx, cy, best", [
    # max cx * x + cy * y with y = f(x), x in [lo, up]
    ("Exp", None, 0.0, 2.0, 3.0, -1.0, 3 * LN3 - 3),
    ("ExpA", 2.0, 0.0, 3.0, 2.0, -1.0, 2 * math.log2(2 / math.log(2)) - 2 / math.log(2)),
    ("Log", None, 0.5, 4.0, -0.5, 1.0, math.log(2) - 1),
    ("LogA", 10.0, 0.5, 4.0, -0.2, 1.0, math.log10(5 / math.log(10)) - 1 / math.log(10)),
    ("Pow", 2.0, -2.0, 2.0, 1.0, -1.0, 0.25),
    ("Pow", 0.5, 0.0, 4.0, -0.5, 1.0, 0.5),
    ("Sin", None, 0.0, 3.0, 0.0, 1.0, 1.0),
    ("Cos", None, 0.0, 6.0, 0.0, -1.0, 1.0),
    ("Tan", None, -1.0, 1.0, 2.0, -1.0, math.pi / 2 - 1),
    ("Logistic", None, 0.0, 4.0, -0.2, 1.0, SIG - 0.2 * math.log(SIG / (1 - SIG))),
])
def test_functions_within_the_piece_error(make, kind, a, lo, up, cx, cy, best):
    m = make()
    m.add_vars([cx, cy], lb=[lo, -100.0], ub=[up, 100.0])
    m.set_attr("ModelSense", -1)
    extra = () if a is None else (a,)
    general(m, kind, 0, 1, *extra, b"")
    x, y = solved_x(m)
    f = {"Exp": math.exp, "ExpA": lambda t: a ** t, "Log": math.log, "LogA": lambda t: math.log(t, a),
         "Pow": lambda t: t ** a, "Sin": math.sin, "Cos": math.cos, "Tan": math.tan,
         "Logistic": lambda t: 1 / (1 + math.exp(-t))}[kind]
    assert abs(y - f(x)) <= 1.01e-3  # FuncPieceError
    assert m.dbl("ObjVal") == pytest.approx(best, abs=1.01e-3)


def test_polynomial(make):
    # y = x^3 - 3x on [-2, 2]; its minimum -2 is at x = -2 and x = 1
    m = make()
    m.add_vars([0.0, 1.0], lb=[-2.0, -100.0], ub=[2.0, 100.0])
    general(m, "Poly", 0, 1, 4, dbls([1.0, 0.0, -3.0, 0.0]), b"")
    x, y = solved_x(m)
    assert y == pytest.approx(-2.0, abs=1.01e-3) and abs(y - (x ** 3 - 3 * x)) <= 1.01e-3


@pytest.mark.parametrize("options, params, x", [
    (b"FuncPieces=3", {}, 4 / 3),                              # breakpoints 0, 2/3, 4/3, 2
    (b"FuncPieces=1, FuncPieceLength=0.5", {}, 1.0),         # breakpoints every 0.5
    (b"", {"FuncPieces": 3}, 4 / 3),
    (b"funcpieces=1 FUNCPIECELENGTH=0.5", {"FuncPieces": 3}, 1.0),  # the constraint's own settings first
])
def test_piece_placement(make, options, params, x):
    # max 3x - y with y = exp(x) on [0, 2]: the breakpoint where the slopes pass 3
    m = make()
    m.add_vars([3.0, -1.0], lb=[0.0, -100.0], ub=[2.0, 100.0])
    m.set_attr("ModelSense", -1)
    for name, value in params.items():
        m.param(name, value)
    general(m, "Exp", 0, 1, options)
    assert solved_x(m) == pytest.approx([x, math.exp(x)])


@pytest.mark.parametrize("ratio, side", [(0.0, -1), (1.0, 1)])
def test_piece_ratio_gives_under_and_over_estimates(make, ratio, side):
    m = make()
    m.add_vars([3.0, -1.0], lb=[0.2, -100.0], ub=[1.7, 100.0])
    m.set_attr("ModelSense", -1)
    general(m, "Exp", 0, 1, b"FuncPieceRatio=%g FuncPieces=2" % ratio)
    x, y = solved_x(m)
    assert side * (y - math.exp(x)) >= -1e-7


def test_function_max_value_limits_x(make):
    m = make()
    m.add_vars([1.0, 0.0], ub=[10.0, 1000.0])
    m.set_attr("ModelSense", -1)
    general(m, "Exp", 0, 1, b"FuncMaxVal=100")
    assert solved_x(m)[0] == pytest.approx(math.log(100.0), abs=1e-6)


@pytest.mark.parametrize("kind, a, lo, up, extra_row, sense, x", [
    # y = 1/x with |y| <= 10: x in [-2, -0.1] or [0.1, 2]; with y >= 0 the smallest x is 0.1
    ("Pow", -1.0, -2.0, 2.0, ">", None, 0.1),
    # y = tan x on [1, 2.2], |y| <= 10 on both sides of the pole at pi/2
    ("Tan", None, 1.0, 2.2, None, 1, math.atan(10.0)),          # max y
    ("Tan", None, 1.0, 2.2, None, -1, math.pi - math.atan(10.0)),    # min y
])
def test_functions_with_a_gap_in_their_domain(make, kind, a, lo, up, extra_row, sense, x):
    m = make()
    objective = [1.0, 0.0] if extra_row else [0.0, -float(sense)]
    m.add_vars(objective, lb=[lo, -100.0], ub=[up, 100.0])
    if extra_row:
        m.add_constr({1: 1.0}, extra_row, 0.0)
    general(m, kind, 0, 1, *(() if a is None else (a,)), b"FuncMaxVal=10")
    assert solved_x(m)[0] == pytest.approx(x, abs=1e-6)


def test_function_without_room_in_its_domain_is_infeasible(make):
    m = make()
    m.add_vars([0.0, 0.0], lb=[-5.0, -100.0], ub=[-1.0, 100.0])
    general(m, "Log", 0, 1, b"")
    m.solve()
    assert m.int("Status") == 3  # INFEASIBLE


@pytest.mark.parametrize("options, message", [
    (b"FuncPiece=3", "Unknown option 'FuncPiece=3' for a function constraint"),
    (b"FuncPieces", "Unknown option 'FuncPieces' for a function constraint"),
    (b"FuncPieces=2.5", "Invalid value in option 'FuncPieces=2.5'"),
    (b"FuncPieceError=0", "Invalid value in option 'FuncPieceError=0'"),
    (b"FuncPieceRatio=2", "Invalid value in option 'FuncPieceRatio=2'"),
    (b"FuncMaxVal=1e3x", "Invalid value in option 'FuncMaxVal=1e3x'"),
    (b"FuncPieces=__import__('os')", "Invalid value in option 'FuncPieces=__import__('os')'"),
    (b"FuncPieces=2 " * 100, "Options text of a function constraint longer than 1024 characters"),
])
def test_options_text_is_refused_when_not_understood(make, options, message):
    m = make()
    m.add_vars([0.0, 0.0])
    assert m.lib.PMRaddgenconstrExp(m.m, b"e", 0, 1, options) == INVALID_ARGUMENT
    assert m.error() == message


# --- refusals and what the user's model keeps ------------------------------------

@pytest.mark.parametrize("build, message", [
    (lambda m: general(m, "Max", 2, 2, ints([0, 1]), -BIG),
     "General constraint 'g' needs a finite upper bound on variable 'C0'"),
    (lambda m: general(m, "Min", 2, 2, ints([0, 1]), BIG),
     "General constraint 'g' needs a finite upper bound on variable 'C0'"),
    (lambda m: general(m, "Abs", 2, 3),
     "General constraint 'g' needs a finite lower bound on variable 'C3'"),
    (lambda m: m.ok(m.lib.PMRaddgenconstrIndicator(m.m, None, 0, 1, 1, ints([1]), dbls([1.0]), b"<", 1.0)),
     "General constraint 'GC0' needs a finite upper bound on variable 'C1'"),
    (lambda m: general(m, "PWL", 0, 1, 2, dbls([1.0, 2.0]), dbls([1.0, 2.0])),
     "General constraint 'g' needs a finite upper bound on variable 'C0'"),
    (lambda m: general(m, "Sin", 0, 1, b""),
     "General constraint 'g' would need more than 10000 pieces to approximate its function for variable 'C0' in "
     "[0, 1e+06]; give the variable tighter bounds, or a larger FuncPieceError or FuncPieceLength"),
])
def test_infinite_bounds_where_a_reformulation_needs_them(make, build, message):
    m = make()
    m.add_vars([0.0, 0.0, 1.0, 0.0], lb=[0.0, 0.0, 0.0, -BIG])  # default upper bounds: infinite
    build(m)
    assert m.optimize() == NOT_SUPPORTED
    assert m.error() == message


def test_max_needs_an_operand_or_a_constant(make):
    m = make()
    m.add_vars([0.0])
    assert m.lib.PMRaddgenconstrMax(m.m, b"g", 0, 0, None, -BIG) == INVALID_ARGUMENT
    assert m.error() == "A MAX constraint needs an operand variable or a constant"


def test_reformulation_stays_out_of_the_model(make, tmp_path):
    m = make()
    m.add_vars([0.0, 0.0, 1.0, -1.0], lb=[1.0, 3.0, -10.0, 0.0], ub=[1.0, 3.0, 10.0, 1.0])
    general(m, "Max", 2, 2, ints([0, 1]), 2.0)
    m.ok(m.lib.PMRaddsos(m.m, 1, 2, ints([1]), ints([0]), ints([2, 3]), dbls([1.0, 2.0])))
    m.add_constr({0: 1.0, 2: 1.0}, "<", 100.0)
    assert solved_x(m) == pytest.approx([1.0, 3.0, 3.0, 0.0])
    counts = [m.int(a) for a in ("NumVars", "NumConstrs", "NumSOS", "NumGenConstrs", "NumIntVars", "NumBinVars")]
    assert counts == [4, 1, 1, 1, 0, 0]
    assert m.lib.PMRgetdblattrelement(m.m, b"X", 4, ctypes.byref(ctypes.c_double())) != 0
    assert len(m.dbls("Slack", 1)) == 1
    path = tmp_path / "m.lp"
    m.ok(m.lib.PMRwrite(m.m, str(path).encode()))
    assert "GC0_" not in path.read_text() and "SOS0_" not in path.read_text()


def test_mip_start_of_the_user_columns_only(make):
    # the start leaves the reformulation's columns to the solver
    m = make()
    m.add_vars([1.0, 2.0, 3.0], ub=[1.0, 1.0, 1.0])
    m.set_attr("ModelSense", -1)
    m.ok(m.lib.PMRaddsos(m.m, 1, 3, ints([1]), ints([0]), ints([0, 1, 2]), dbls([1.0, 2.0, 3.0])))
    m.set_start([1.0, 0.0, 0.0])
    solved_x(m)
    assert m.dbl("ObjVal") == pytest.approx(3.0)
