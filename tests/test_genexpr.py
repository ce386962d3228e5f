"""General expressions: the placeholder classes, the functions that make
them, the splicing of their arguments and their posting to a model."""
import pytest

import rivovivir as pm
from expr_helpers import named_var

x, y, z = named_var("x", 0), named_var("y", 1), named_var("z", 2)


def test_aliases_and_empty_and():
    assert pm.all_ is pm.and_ and pm.any_ is pm.or_
    g = pm.and_()
    assert type(g) is pm.GenExprAnd and g.argvars == []
    assert pm.GenExprAbs.__mro__ == (pm.GenExprAbs, pm.GenExpr, object)
    assert pm.GenExpr.__doc__ == "\n  General expression class.  Used by General constraints.\n  "
    assert pm.abs_.__doc__ == "Return expression for the absolute value of argvar"
    assert pm.and_.__doc__ == "Return expression for logical 'and' "


@pytest.mark.parametrize("make, text", [
    (lambda: pm.max_(1, 2), "<pelmora.GenExprMax: ([1, 2]), constant=None>"),
    (lambda: pm.min_([1], constant=0.5), "<pelmora.GenExprMin: ([1]), constant=0.5>"),
    (lambda: pm.abs_(5), "<pelmora.GenExprAbs: (5)>"),
    (lambda: pm.norm([1, 2], 2), "<pelmora.GenExprNorm-2: ([1, 2])>"),
    (lambda: pm.or_(x, [y]), "<pelmora.GenExprOr: ([<pelmora.Var x>, <pelmora.Var y>])>"),
    (lambda: pm.and_(1), "<pelmora.GenExprAnd: ([1])>"),
])
def test_text_forms(make, text):
    assert repr(make()) == text


def test_argument_splicing():
    v = [y, z]
    assert pm.and_(v).argvars == [y, z] and pm.and_(v).argvars is not v
    assert pm.norm(v, 2).argvars is v
    td = pm.tupledict([((1,), y), ((2,), z)])
    g = pm.max_(x, [y, [z]], td, "ab", {"k": 1}, (i for i in (1, 2)), constant=1)
    assert g.argvars == [x, y, [z], y, z, "a", "b", "k", 1, 2] and g.constant == 1
    assert pm.max_(x, y, 3).argvars == [x, y, 3] and pm.max_(x, y, 3).constant is None
    assert pm._special_gcargs_concat(x, 2.5) == [x, 2.5]


def test_an_iteration_error_propagates():
    def broken():
        yield x
        raise RuntimeError("iteration failed")

    with pytest.raises(RuntimeError, match="iteration failed"):
        pm.max_(broken())


@pytest.mark.parametrize("call", [
    lambda: pm.abs_(argvar=x),
    lambda: pm.and_(x, y, z=1),
    lambda: pm.max_(x, other=1),
    lambda: pm.norm([x]),
    lambda: pm.GenExprMax([x]),
])
def test_call_refusals(call):
    with pytest.raises(TypeError):
        call()


@pytest.mark.parametrize("compare", [
    lambda g: g == z, lambda g: g != z, lambda g: 3 == g,
])
def test_no_comparison_of_its_own(compare):
    with pytest.raises(pm.PelmoraError) as info:
        compare(pm.max_(x, y))
    assert info.value.errno == 10003 and str(info.value) == (
        "General expressions can only be the right hand side part of an assignment "
        "to a single variable")
    with pytest.raises(TypeError):
        hash(pm.max_(x, y))


class RecordingModel:
    def __getattr__(self, method):
        def record(*args, **kwargs):
            assert not kwargs
            return (method,) + args
        return record


@pytest.mark.parametrize("make, call", [
    (lambda: pm.abs_(x), ("addGenConstrAbs", z, x, "c")),
    (lambda: pm.and_(x, y), ("addGenConstrAnd", z, [x, y], "c")),
    (lambda: pm.or_(x), ("addGenConstrOr", z, [x], "c")),
    (lambda: pm.GenExprMax([x], None), ("addGenConstrMax", z, [x], None, "c")),
    (lambda: pm.min_(x, constant=4), ("addGenConstrMin", z, [x], 4, "c")),
    (lambda: pm.norm([x, y], 1), ("addGenConstrNorm", z, [x, y], 1, "c")),
])
def test_add_as_constr_posts_through_the_model(make, call):
    assert make()._addAsConstr(RecordingModel(), z, "c") == call
