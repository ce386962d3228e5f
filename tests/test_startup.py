"""Import of the module: start-up, export table, re-import, namespace order."""
import subprocess
import sys

import pytest

import rivovivir as pm


def run_python(code):
    return subprocess.run([sys.executable, "-W", "error", "-c", code],
                          capture_output=True, text=True)


def test_import_is_clean_and_lazy():
    r = run_python(
        "import sys, rivovivir\n"
        "assert 'numpy' not in sys.modules and 'scipy' not in sys.modules\n"
        "assert rivovivir.pelmora._getdefaultenv(False) is None\n"
        "print('ok')")
    assert r.returncode == 0, r.stderr
    assert r.stdout.strip() == "ok"


def test_reimport_gives_the_same_module():
    r = run_python(
        "import rivovivir, sys\n"
        "m = rivovivir; cls = rivovivir.Model\n"
        "del sys.modules['rivovivir']\n"
        "import rivovivir\n"
        "assert rivovivir is m and rivovivir.Model is cls")
    assert r.returncode == 0, r.stderr


@pytest.mark.parametrize("blocked", ["math", "dis", "logging"])  # early, middle and late in the body
def test_a_failed_import_leaves_the_next_one_whole(blocked):
    r = run_python(
        "import sys\n"
        f"sys.modules[{blocked!r}] = None\n"
        "try:\n"
        "    import rivovivir\n"
        "except ImportError as e:\n"
        "    print(type(e).__name__)\n"
        f"del sys.modules[{blocked!r}]\n"
        "import rivovivir as pm\n"
        "m = pm.Model()\n"
        "x = m.addVar(name='x')\n"
        "m.update()\n"
        "v = m.getVars()[0]\n"
        "print(v.VarName, v.index, v._cmodel is m._cmodel, type(v) is pm.Var)")
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines() == ["ModuleNotFoundError", "x 0 True True"]


def test_second_interpreter_is_refused():
    r = run_python(
        "import rivovivir, _testcapi\n"
        "code = ('try:\\n import rivovivir\\nexcept ImportError as e:\\n'\n"
        "        ' open(\"/dev/stdout\", \"w\").write(str(e))')\n"
        "_testcapi.run_in_subinterp(code)")
    assert r.returncode == 0, r.stderr
    assert r.stdout == ("Interpreter change detected - this module can only be loaded "
                        "into one interpreter per process.")


def test_module_attributes():
    assert pm.__doc__ is None
    assert not hasattr(pm, "__all__")
    assert pm.__test__ == {}
    assert pm.__builtins__.__name__ == "builtins"
    assert pm.all_ is pm.and_ and pm.any_ is pm.or_
    assert pm.izip is zip
    import io
    assert pm.PMRStringIO is io.StringIO
    assert pm.__modelmap == {} or isinstance(vars(pm)["__modelmap"], dict)
    assert "__stringtobytes" in vars(pm) and "_Env__setone" not in vars(pm)


def test_export_table_holds_the_two_trampolines():
    import ctypes
    table = pm._C_API
    assert list(table) == ["callbackstub", "logcallbackstub"]
    name = ctypes.pythonapi.PyCapsule_GetName
    name.restype = ctypes.c_char_p
    name.argtypes = [ctypes.py_object]
    assert name(table["callbackstub"]) == b"int (__stdcall )(void *, void *, int, void *)"
    assert name(table["logcallbackstub"]) == b"int (__stdcall )(char *, void *)"


NAMESPACE = [
    "LinExpr", "QuadExpr", "os", "__stringtobytes", "__bytestostring",
    "Env", "Var", "Constr", "SOS", "QConstr", "GenConstr", "TempConstr", "math",
    "MVar", "MLinExpr", "MQuadExpr", "MConstr", "MQConstr",
    "__isscalar", "__simpleexpr", "_axis_to_axeslist", "_matmul_shape", "_broadcast_shapes",
    "_extract_varlike_cindex", "_extract_constrlike_cindex", "_all_refs_match", "Column",
    "types", "gc", "itertools", "re", "dis", "numbers", "PMRStringIO", "Model", "sys", "Batch",
    "_special_gcargs_concat", "GenExpr", "GenExprAbs", "abs_", "GenExprAnd", "and_", "all_",
    "GenExprOr", "or_", "any_", "GenExprMax", "max_", "GenExprMin", "min_", "GenExprNorm",
    "norm", "multidict", "AttrConstClass", "__geterrormsg", "__getattrinfo", "__getattr",
    "__gettypedattrlist", "__setattr", "__settypedattrlist", "__prefetchattr", "ParamClass",
    "ParamConstClass", "PelmoraError", "__modelmap", "CallbackClass", "ErrorConstClass",
    "StatusConstClass", "tupledict", "operator", "izip", "__isstr", "tuplelist", "__attrlist",
    "PMR", "fnmatch", "glob", "inspect", "logging", "atexit", "Iterable", "pelmora", "help",
    "paramHelp", "system", "read", "models", "disposeDefaultEnv", "quicksum", "getParamInfo",
    "fixTuneParam", "setParam", "resetParams", "readParams", "writeParams",
    "_unpickle_LinExpr", "_unpickle_QuadExpr", "__test__",
]


def test_namespace_binding_order():
    names = [n for n in vars(pm) if n in NAMESPACE]
    assert names == NAMESPACE
    classes = [n for n in names
               if isinstance(vars(pm)[n], type) and vars(pm)[n].__module__ == "rivovivir"]
    assert len(classes) == 35


def test_failing_member_adds_a_traceback_entry():
    with pytest.raises(pm.PelmoraError) as info:
        pm.PMR.Status.OPTIMAL = 3
    entries = [e.name for e in info.traceback]
    assert "rivovivir.StatusConstClass.__setattr__" in entries
