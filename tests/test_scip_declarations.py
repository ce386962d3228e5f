"""The library declares the part of SCIP's C API it uses itself
(src/pelmora/src/scip/api.h): every enumeration value it relies on must be
the one libscip was compiled with, as pyscipopt's constants (compiled from
SCIP's headers) and SCIP's own functions tell."""
import ctypes
import glob
import os
import re
from pathlib import Path

import pyscipopt
import pytest

API = Path(__file__).resolve().parents[1] / "src" / "pelmora" / "src" / "scip" / "api.h"


def declared(prefix):
    """The constants `k<prefix>Name = value` of api.h, by Name in capitals."""
    text = API.read_text()
    values = {}
    for name, value in re.findall(r"\bk%s(\w+)\s*=\s*(0x[0-9A-Fa-f]+|-?\d+)" % prefix, text):
        values[name.upper()] = int(value, 0)
    # Event masks declared as unions of bits: kEventNodeSolved = kEventA | kEventB ...
    for name, expression in re.findall(r"\bk%s(\w+)\s*=\s*(k%s\w+(?:\s*\|\s*k%s\w+)+);" % (prefix, prefix, prefix), text):
        bits = re.findall(r"k%s(\w+)" % prefix, expression)
        values[name.upper()] = sum(values[b.upper()] for b in bits)
    assert values, "no constants k%s... in %s" % (prefix, API)
    return values


def constants(kind):
    return {k: v for k, v in vars(kind).items() if not k.startswith("_")}


@pytest.mark.parametrize("prefix, kind", [
    ("Status", pyscipopt.SCIP_STATUS),
    ("Setting", pyscipopt.SCIP_PARAMSETTING),
    ("Result", pyscipopt.SCIP_RESULT),
    ("Event", pyscipopt.SCIP_EVENTTYPE),
    ("Stage", pyscipopt.SCIP_STAGE),
    ("HeurTiming", pyscipopt.SCIP_HEURTIMING),
    ("PropTiming", pyscipopt.SCIP_PROPTIMING),
])
def test_enumeration_values_match_scip(prefix, kind):
    ours, scips = declared(prefix), constants(kind)
    for name, value in ours.items():
        assert name in scips, "k%s%s has no counterpart in pyscipopt" % (prefix, name.title())
        assert value == scips[name], (prefix, name, value, scips[name])


def test_variable_types_and_objective_senses_match_scip():
    """pyscipopt has no constants for these: SCIP's own functions tell them."""
    folder = os.path.join(os.path.dirname(os.path.dirname(pyscipopt.__file__)), "pyscipopt.libs")
    scip = ctypes.CDLL(glob.glob(os.path.join(folder, "libscip-*.so.10.0"))[0])
    scip.SCIPvarGetType.restype = scip.SCIPgetObjsense.restype = ctypes.c_int
    scip.SCIPvarGetType.argtypes = scip.SCIPgetObjsense.argtypes = [ctypes.c_void_p]
    capsule = ctypes.pythonapi.PyCapsule_GetPointer
    capsule.restype, capsule.argtypes = ctypes.c_void_p, [ctypes.py_object, ctypes.c_char_p]
    types = declared("Var")
    m = pyscipopt.Model()
    for name, vtype in (("BINARY", "B"), ("INTEGER", "I"), ("CONTINUOUS", "C")):
        assert scip.SCIPvarGetType(m.addVar(vtype=vtype).ptr()) == types[name]
    senses = {k: v for k, v in declared("").items() if k in ("MAXIMIZE", "MINIMIZE")}
    pointer = capsule(m.to_ptr(False), b"scip")
    m.setMaximize()
    assert scip.SCIPgetObjsense(pointer) == senses["MAXIMIZE"]
    m.setMinimize()
    assert scip.SCIPgetObjsense(pointer) == senses["MINIMIZE"]
    # The one return code the library takes as success.
    assert declared("")["OKAY"] == 1
