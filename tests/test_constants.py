"""The constants namespace PMR and its constant classes."""
import pytest

import rivovivir as pm
from rivovivir import PMR


def test_nested_objects_and_aliases():
    assert PMR.attr is PMR.Attr and PMR.param is PMR.Param
    assert PMR.callback is PMR.Callback and PMR.error is PMR.Error and PMR.status is PMR.Status
    assert isinstance(PMR.Attr, pm.AttrConstClass) and isinstance(PMR.Callback, pm.CallbackClass)
    assert PMR.Callback._CallbackClass__cbfunc is None and not hasattr(PMR.Callback, "_n")


def test_name_constant_counts():
    attrs = [k for k in vars(pm.AttrConstClass) if not k.startswith("_")]
    params = [k for k in vars(pm.ParamConstClass) if not k.startswith("_")]
    assert len(attrs) == 179 and len(params) == 172
    assert all(getattr(PMR.Attr, a) == a for a in attrs)
    assert all(getattr(PMR.param, p) == p for p in params)
    assert params[:3] == ["BarIterLimit", "Cutoff", "IterationLimit"]
    assert params[-3:] == ["StartNumber", "Threads", "UpdateMode"]
    assert attrs[:2] == ["NumConstrs", "NumVars"] and attrs[-1] == "BatchStatus"


@pytest.mark.parametrize("obj, what", [
    (PMR.Attr, "attribute"), (PMR.Param, "parameter"), (PMR.Status, "status"),
    (pm.AttrConstClass(), "attribute"),
])
@pytest.mark.parametrize("name", ["NumVars", "NoSuchName", "_private"])
def test_write_guards(obj, what, name):
    with pytest.raises(pm.PelmoraError) as info:
        setattr(obj, name, 3)
    assert info.value.errno == 0
    assert str(info.value) == "Modifying Pelmora %s constant not allowed" % what
    assert name not in vars(obj)


def test_unguarded_objects():
    PMR.Error.INVALID_ARGUMENT = 0
    try:
        assert PMR.error.INVALID_ARGUMENT == 0
        assert pm.ErrorConstClass.INVALID_ARGUMENT == 10003 == PMR.ERROR_INVALID_ARGUMENT
    finally:
        del PMR.Error.INVALID_ARGUMENT
    with pytest.raises(AttributeError):
        PMR.Attr.numConstrs


@pytest.mark.parametrize("name, value", [
    ("OPTIMAL", 2), ("MEM_LIMIT", 17), ("NUMERIC", 12), ("ERROR_NUMERIC", 10014),
    ("ERROR_SECURITY", 10032), ("ERROR_NOT_IN_MODEL", 20001), ("ERROR_INTERNAL", 20003),
    ("METHOD_NONE", -1), ("METHOD_AUTO", -1), ("CUTS_AUTO", -1), ("MAXINT", 2000000000),
    ("LESS_EQUAL", "<"), ("SEMIINT", "N"), ("MAXIMIZE", -1), ("GENCONSTR_LOGISTIC", 17),
    ("VERSION_MAJOR", 10), ("DEFAULT_TH_PORT", 61000), ("BATCH_COMPLETED", 5),
])
def test_plain_codes(name, value):
    assert getattr(PMR, name) == value and type(getattr(PMR, name)) is type(value)


def test_limits_are_floats():
    assert type(PMR.INFINITY) is float and PMR.INFINITY == 1e100
    assert type(PMR.UNDEFINED) is float and PMR.UNDEFINED == 1e101
    assert not hasattr(PMR, "INTERNAL") and not hasattr(PMR.Error, "SECURITY")
    assert PMR.Status.OPTIMAL == PMR.OPTIMAL and PMR.Error.NOT_IN_MODEL == 20001


@pytest.mark.parametrize("name, value", [
    ("POLLING", 0), ("MESSAGE", 6), ("IIS", 9), ("PRE_COLDEL", 1000), ("MIP_OBJBST", 3000),
    ("MIPSOL_SOL", 4001), ("MIPNODE_BRVAR", 5007), ("RUNTIME", 6002), ("IIS_BOUNDGUESS", 9006),
])
def test_callback_codes(name, value):
    assert getattr(PMR.Callback, name) == value == getattr(pm.CallbackClass, name)


def test_callback_code_docstrings_say_bound_and_incumbent_right():
    doc = pm.CallbackClass.__doc__
    assert "MIP_OBJBST: Best known feasible objective" in doc
    assert "MIP_OBJBND: Best known objective bound" in doc
    assert "PRE_COECHG" not in doc


def test_class_docstrings_of_code_classes():
    assert pm.ErrorConstClass.__doc__.startswith(
        "\n  Pelmora error codes (e.g., exception.errno == PMR.ERROR_OUT_OF_MEMORY):\n")
    assert "    INTERNAL: Internal Pelmora error\n" in pm.ErrorConstClass.__doc__
    assert "UPDATEMODE_CHANGE" not in pm.ErrorConstClass.__doc__
    assert pm.StatusConstClass.__doc__.endswith("    MEM_LIMIT: Optimization terminated due to "
                                                "soft memory limit\n  ")
    doc = pm.AttrConstClass.__doc__
    assert doc.startswith("\n  Attributes are used throughout the Pelmora interface to query and\n")
    assert "    numConstrs: " in doc and "    QCsense: " in doc and "    lb: " in doc
    assert "numQCNZs" not in doc and "kappaExact" not in doc
    assert pm.PMR.__doc__.startswith(
        "\n  Pelmora constants.  Constants defined in this class are as follows:")


def test_pelmora_error_class():
    err = pm.PelmoraError(0, "Model has already been freed")
    assert err.errno == 0 and err.message == str(err) == "Model has already been freed"
    assert err.args == (0, "Model has already been freed")
    err.message = "x"
    assert str(err) == "x"

    class Text(str):
        pass
    assert str(pm.PelmoraError(-1, Text("sub"))) == "sub"
    with pytest.raises(TypeError):
        pm.PelmoraError(1)
    with pytest.raises(AttributeError):
        del err.message
