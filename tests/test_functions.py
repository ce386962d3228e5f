"""Class members and module functions as Python sees them."""
import inspect

import pytest

import rivovivir as pm


@pytest.mark.parametrize("member, qualname, defaults", [
    (pm.Env.__init__, "Env.__init__", ("", False, None, None, False)),
    (pm.Column.__init__, "Column.__init__", (None, None)),
    (pm.Model.addVar, "Model.addVar", (0.0, 1e100, 0.0, "C", "", None)),
    (pm.Model.reset, "Model.reset", (0,)),
    (pm.Model._Model__setup, "Model.__setup", (False,)),
    (pm.Model.setObjectiveN, "Model.setObjectiveN", (0, 1.0, 1e-06, 0.0, "")),
    (pm.Model.addVars, "Model.addVars", None),
    (pm.Batch.__init__, "Batch.__init__", (None,)),
    (pm.tuplelist.pop, "tuplelist.pop", (-1,)),
    (pm.MVar.diagonal, "MVar.diagonal", (0, 0, 1)),
    (pm.pelmora.__dict__["_getdefaultenv"].__func__, "pelmora._getdefaultenv", (True,)),
    (pm.Var.__add__, "Var.__add__", None),
])
def test_member_attributes(member, qualname, defaults):
    assert member.__qualname__ == qualname
    assert member.__name__ == qualname.rsplit(".", 1)[1]
    assert member.__module__ == "rivovivir"
    assert member.__defaults__ == defaults
    assert member.__globals__ is vars(pm)


def test_signatures_and_code_objects():
    assert str(inspect.signature(pm.Model.addVar)) == \
        "(self, lb=0.0, ub=1e+100, obj=0.0, vtype='C', name='', column=None)"
    assert str(inspect.signature(pm.MVar.reshape)) == "(self, *shape, order='C')"
    assert pm.MVar.reshape.__kwdefaults__ == {"order": "C"}
    code = pm.Model.addVars.__code__
    assert code.co_varnames == ("self", "indexes", "kwargs")
    assert code.co_argcount == 1
    assert code.co_flags & inspect.CO_VARARGS and code.co_flags & inspect.CO_VARKEYWORDS
    assert pm.Var.__le__.__code__.co_varnames[:2] == ("self", "rhs")


def test_shared_default_objects():
    assert pm.Model.addVar.__defaults__[0] is pm.Model.addVar.__defaults__[2]
    assert pm.Model.addVar.__defaults__[4] is pm.Model.addLConstr.__defaults__[2]
    data = pm.tuplelist.__init__.__defaults__[0]
    assert data == [] and pm.tuplelist.__init__.__defaults__[0] is data


def test_binding_kinds():
    # private names are stored mangled but keep their written name
    assert "__setone" not in vars(pm.Env) and pm.Env._Env__setone.__name__ == "__setone"
    assert pm.Env._Env__setone.__qualname__ == "Env.__setone"
    listify = pm.Model._Model__listify
    assert listify.__name__ == "__listify" and listify.__qualname__ == "Model._Model__listify"
    assert listify.__doc__ is None
    # static members never bind, class methods bind to the class
    assert isinstance(vars(pm.Model)["_Model__indexname"], staticmethod)
    assert pm.Model._Model__genexpr_key.__qualname__ == "Model.__genexpr_key"
    assert pm.tuplelist._tuplelist__repl.__qualname__ == "tuplelist.__repl"
    assert isinstance(vars(pm.MLinExpr)["zeros"], classmethod)
    assert isinstance(vars(pm.pelmora)["interactive"], classmethod)
    assert vars(pm.pelmora)["_cleanup"].__qualname__ == "pelmora._cleanup"
    prop = vars(pm.Var)["index"]
    assert isinstance(prop, property) and prop.fset is None and prop.fdel is None
    assert vars(pm.PelmoraError)["message"].fget is vars(pm.PelmoraError)["_get_message"]
    # Var keeps a hash beside its __eq__; MVar and GenExpr lose theirs
    assert pm.Var.__hash__ is vars(pm.Var)["__hash__"]
    assert pm.MVar.__hash__ is None and pm.GenExpr.__hash__ is None and pm.Batch.__hash__ is None
    assert pm.Var.__div__ is not pm.Var.__truediv__


def test_class_values():
    assert type(pm.MLinExpr._keep_compact) is int and pm.MLinExpr._keep_compact == 1
    assert type(pm.MVar.__array_priority__) is int and pm.MQuadExpr.__array_priority__ == 100
    assert not hasattr(pm.MVar, "_keep_compact") and not hasattr(pm.MConstr, "__array_priority__")
    assert pm.GenExprAbs.__mro__ == (pm.GenExprAbs, pm.GenExpr, object)
    assert pm.GenExprAbs.__doc__ is None
    assert pm.tupledict.__mro__[1] is dict and pm.tuplelist.__mro__[1] is list
    assert pm.PelmoraError.__mro__[1] is Exception
    assert vars(pm.pelmora)["_pelmora__interactive"] is False
    assert pm.Var._typename.fget(None) == "Var" and pm.GenConstr._typeenum.fget(None) == 5


def test_argument_parsing():
    class Holder:  # any object serves as self for the parsing checks
        pass
    with pytest.raises(TypeError, match="getVars"):
        pm.Model.getVars(self=Holder())
    with pytest.raises(TypeError, match="getVars"):
        pm.Model.getVars()
    with pytest.raises(TypeError, match="addVar"):
        pm.Model.addVar(Holder(), nosuch=1)
    with pytest.raises(TypeError, match="addVar"):
        pm.Model.addVar(Holder(), 1, 2, 3, 4, 5, 6, 7)
    with pytest.raises(TypeError, match="addVar"):
        pm.Model.addVar(Holder(), 0.0, lb=1.0)
    with pytest.raises(TypeError):
        pm.GenExprMax([1])  # constant has no default
    with pytest.raises(TypeError):
        pm.pelmora._cleanup(1)


@pytest.mark.parametrize("call", [
    lambda: pm.quicksum(list=[1, 2]),
    lambda: pm.models(1),
    lambda: pm.resetParams(1),
    lambda: pm.and_(1, 2, z=1),
    lambda: pm._broadcast_shapes((1,), x=1),
    lambda: pm.norm([1]),
])
def test_module_function_calling_forms(call):
    with pytest.raises(TypeError):
        call()


def test_module_functions_are_builtins():
    for f in (pm.quicksum, pm.setParam, pm.max_, pm.__stringtobytes, pm.read):
        assert type(f).__name__ == "builtin_function_or_method"
        assert f.__module__ == "rivovivir"
        assert not hasattr(f, "__defaults__") and not hasattr(f, "__code__")
    assert pm.abs_.__doc__ == "Return expression for the absolute value of argvar"
    assert pm.and_.__doc__ == "Return expression for logical 'and' "
