"""Expressions made from one another keep their own terms: a sum, a copy or
a scaled expression never changes what its operands hold, and changing an
operand in place afterwards never changes the result."""
import copy
import gc
import math
import pickle
import random
import weakref

import pytest

import rivovivir as pm
from expr_helpers import plain_var, terms
from model_helpers import model, row  # noqa: F401

x, y, z, w, v = (plain_var(i, cmodel=None) for i in range(5))


def pairs(e):
    return [(c, var._colno) for c, var in terms(e)]


def test_sums_sharing_a_first_operand():
    a = x + y
    b = a + z          # extends a
    c = a + w          # a again, after b
    d = b + v
    a += v             # a itself, after both
    b -= x
    assert pairs(a) == [(1.0, 0), (1.0, 1), (1.0, 4)]
    assert pairs(b) == [(1.0, 0), (1.0, 1), (1.0, 2), (-1.0, 0)]
    assert pairs(c) == [(1.0, 0), (1.0, 1), (1.0, 3)]
    assert pairs(d) == [(1.0, 0), (1.0, 1), (1.0, 2), (1.0, 4)]


@pytest.mark.parametrize("change, expected", [
    (lambda e: e.__iadd__(e), [(2.0, 0), (-1.0, 1), (2.0, 0), (-1.0, 1)]),
    (lambda e: e.__isub__(e), [(2.0, 0), (-1.0, 1), (-2.0, 0), (1.0, 1)]),
    (lambda e: e.__imul__(3), [(6.0, 0), (-3.0, 1)]),
    (lambda e: e.add(e, 0.5), [(2.0, 0), (-1.0, 1), (1.0, 0), (-0.5, 1)]),
    (lambda e: e.addTerms([4.0], [z]), [(2.0, 0), (-1.0, 1), (4.0, 2)]),
    (lambda e: e.remove(0), [(-1.0, 1)]),
    (lambda e: e._normalize(), [(2.0, 0), (-1.0, 1)]),
    (lambda e: e.clear(), []),
])
def test_changes_in_place_leave_copies_and_derived_expressions(change, expected):
    e = 2 * x - y
    copy, plus, scaled = e.copy(), e + w, e * 1.0
    change(e)
    assert pairs(e) == expected
    assert pairs(copy) == pairs(scaled) == [(2.0, 0), (-1.0, 1)]
    assert pairs(plus) == [(2.0, 0), (-1.0, 1), (1.0, 3)]


def test_expressions_read_as_lists_take_part_like_the_others():
    a = x + 2 * y
    assert a.getCoeff(1) == 2.0  # the terms are now read as lists
    b = pm.LinExpr([3.0, 4], [z, w])
    assert pairs(a + b) == pairs(b + a)[2:] + pairs(b + a)[:2] == [(1.0, 0), (2.0, 1), (3.0, 2), (4.0, 3)]
    a += b
    a -= 0.5 * b
    assert pairs(a) == [(1.0, 0), (2.0, 1), (3.0, 2), (4.0, 3), (-1.5, 2), (-2.0, 3)]
    assert pairs(b) == [(3.0, 2), (4.0, 3)]


def test_long_sums_keep_every_term_in_order():
    vs = [plain_var(i) for i in range(1000)]
    s = sum(vs)
    partial = sum(vs[:300])
    assert s._is_nested()
    assert [var._colno for _, var in terms(s)] == list(range(1000))
    assert [var._colno for _, var in terms(partial)] == list(range(300))
    assert pairs(pickle.loads(pickle.dumps(sum(vs[:250]))))[-1] == (1.0, 249)


def test_constants_and_their_signs():
    assert math.copysign(1.0, (-x).getConstant()) == -1.0  # 0.0 * -1
    assert math.copysign(1.0, (x / 2).getConstant()) == 1.0
    e = (x + y - 1.5) * 2 + 3
    assert e.getConstant() == 0.0 and pairs(e) == [(2.0, 0), (2.0, 1)]


def test_coefficients_of_the_constructor_are_converted_and_checked():
    assert pairs(pm.LinExpr([1, 2.5, True], (x, y, z))) == [(1.0, 0), (2.5, 1), (1.0, 2)]
    assert all(type(c) is float for c, _ in terms(pm.LinExpr([1, 2], [x, y])))
    with pytest.raises(pm.PelmoraError, match="Coefficient is Nan or Inf"):
        pm.LinExpr([1.0, math.inf], [x, y])
    with pytest.raises(pm.PelmoraError, match="Second argument should be a list of Var"):
        pm.LinExpr([1.0, 2.0], [x, 3])


def test_cycles_through_a_variable_are_collected():
    class Held:
        pass

    var = plain_var(7)
    var._held = [var + x, (var - y) * 2]
    marker = Held()
    var._marker = marker
    probe = weakref.ref(marker)
    del var, marker
    gc.collect()
    assert probe() is None


# Ways an expression comes to share another's terms.
SHARERS = [
    pytest.param(lambda e: e.copy(), id="copy"),
    pytest.param(lambda e: e * 1.0, id="times one"),
    pytest.param(lambda e: e + 0, id="plus zero"),
    pytest.param(lambda e: pm.LinExpr(e), id="constructor"),
    pytest.param(lambda e: e + z, id="extending sum"),
]


@pytest.mark.parametrize("share", SHARERS)
def test_sharers_grow_and_answer_apart(share):
    e = 2 * x - y
    s = share(e)
    before = pairs(s)
    s += v             # s may end where the shared terms end: grows in place
    e += w             # e no longer ends there: its own terms
    s -= 3 * x
    assert pairs(e) == [(2.0, 0), (-1.0, 1), (1.0, 3)]
    assert pairs(s) == before + [(1.0, 4), (-3.0, 0)]
    assert e.size() == 3 and e.getVar(2) is w and e.getCoeff(2) == 1.0
    with pytest.raises(IndexError):
        e.getVar(3)
    assert pairs(pickle.loads(pickle.dumps(e))) == pairs(e)
    assert pairs(pickle.loads(pickle.dumps(s))) == pairs(s)
    assert pairs(copy.deepcopy(s)) == pairs(s)


def test_queries_of_an_operand_see_only_its_own_terms():
    e = x + 2 * y
    f = e + z
    g = e + w
    assert (e.size(), f.size(), g.size()) == (2, 3, 3)
    assert [e.getVar(i) for i in range(2)] == [x, y] and e.getCoeff(1) == 2.0
    with pytest.raises(IndexError):
        e.getCoeff(2)
    assert pairs(pickle.loads(pickle.dumps(e))) == [(1.0, 0), (2.0, 1)]
    e.remove(y)
    f.remove(0)
    assert pairs(e) == [(1.0, 0)]
    assert pairs(f) == [(2.0, 1), (1.0, 2)]
    assert pairs(g) == [(1.0, 0), (2.0, 1), (1.0, 3)]


def test_growth_past_a_full_block_keeps_every_snapshot():
    vs = [plain_var(i) for i in range(20000)]
    e = pm.LinExpr()
    snapshots = []
    for k, var in enumerate(vs):
        e += var
        if k % 997 == 0:
            snapshots.append((k + 1, e.copy(), e + x))
    for n, snap, plus in snapshots:
        assert snap.size() == n and snap.getVar(n - 1) is vs[n - 1]
        assert plus.size() == n + 1 and plus.getVar(n) is x and plus.getVar(n - 1) is vs[n - 1]
    assert [var._colno for _, var in terms(e)] == list(range(20000))



def test_rows_and_objectives_take_only_their_own_terms(model):
    other = pm.Model()
    try:
        a, b, c = (model.addVar(name=n) for n in "abc")
        foreign = other.addVar(name="f")
        e = a + 2 * b
        mixed = e + foreign          # e's terms extended with another model's variable
        longer = e + c
        q = a * a + e
        rows = [model.addLConstr(e, "<", 1), model.addConstr(longer <= 2), model.addConstr(e - longer >= -5)]
        with pytest.raises(pm.PelmoraError, match="Variable not in model"):
            model.addConstr(mixed <= 1)
        e += c
        model.setObjective(q)
        assert [row(model, r)[0] for r in rows] == [
            {"a": 1.0, "b": 2.0}, {"a": 1.0, "b": 2.0, "c": 1.0}, {"c": -1.0}]
        assert model.NumConstrs == 3
        objective = model.getObjective().getLinExpr()
        assert [(objective.getVar(i).VarName, objective.getCoeff(i)) for i in range(objective.size())] == \
            [("a", 1.0), ("b", 2.0)]
    finally:
        other.dispose()


def test_random_operations_keep_every_expression_apart():
    """Expressions made from one another by every operation, each checked
    after every step against plain lists of its terms. The checks read a
    copy, which shares the terms without changing how they are held."""
    rng = random.Random(17)
    vs = [plain_var(i) for i in range(6)]
    pool = [pm.LinExpr() + vs[0], vs[1] + vs[2]]
    ref = [(0.0, [(1.0, 0)]), (0.0, [(1.0, 1), (1.0, 2)])]

    def scaled(r, k):
        return [(k * c, i) for c, i in r[1]]

    for step in range(1500):
        a, b = rng.randrange(len(pool)), rng.randrange(len(pool))
        var = rng.randrange(6)
        k = rng.choice([2.0, -1.0, 0.5, 3.0])
        ea, eb, ra, rb = pool[a], pool[b], ref[a], ref[b]
        op = rng.randrange(14)
        if op == 0:
            new, r = ea + eb, (ra[0] + rb[0], ra[1] + rb[1])
        elif op == 1:
            new, r = ea - eb, (ra[0] - rb[0], ra[1] + scaled(rb, -1.0))
        elif op == 2:
            new, r = ea + vs[var], (ra[0], ra[1] + [(1.0, var)])
        elif op == 3:
            new, r = vs[var] - ea, (-ra[0], [(1.0, var)] + scaled(ra, -1.0))
        elif op == 4:
            new, r = k * ea, (k * ra[0], scaled(ra, k))
        elif op == 5:
            new, r = ea.copy(), ra
        elif op == 6:
            new, r = 1.5 + ea, (1.5 + ra[0], ra[1])
        elif op == 7:
            new, r = pm.quicksum([ea, eb, vs[var]]), (ra[0] + rb[0], ra[1] + rb[1] + [(1.0, var)])
        elif op == 8:
            ea += eb
            ref[a] = (ra[0] + rb[0], ra[1] + rb[1])
        elif op == 9:
            ea -= vs[var]
            ref[a] = (ra[0], ra[1] + [(-1.0, var)])
        elif op == 10:
            ea.add(eb, k)
            ref[a] = (ra[0] + k * rb[0], ra[1] + scaled(rb, k))
        elif op == 11:
            ea *= k
            ref[a] = (k * ra[0], scaled(ra, k))
        elif op == 12:
            ea.remove(vs[var])
            ref[a] = (ra[0], [(c, i) for c, i in ra[1] if i != var])
        else:
            ea.getCoeff(0) if ra[1] else None  # this one's terms now read as lists
        if op < 8:
            if len(pool) < 12:
                pool.append(new)
                ref.append(r)
            else:
                pool[b], ref[b] = new, r
        for e, (constant, expected) in zip(pool, ref):
            seen = e.copy()
            assert seen.getConstant() == constant and pairs(seen) == expected, step
        # Long expressions start afresh now and then: the test stays fast.
        for i, (_, expected) in enumerate(ref):
            if len(expected) > 60:
                pool[i], ref[i] = vs[i % 6] + 0.5, (0.5, [(1.0, i % 6)])
