"""Direct calls of libpelmora100 for the model tests: what the module's own
add methods for SOS and general constraints will do, a solve, and raw reads
of stored values. The library is the one beside the imported module."""
import ctypes
import importlib.util
import os
import pathlib

import rivovivir as pm

_P = ctypes.c_void_p
_INT = ctypes.c_int
_DBL = ctypes.c_double


def _library_path():
    explicit = os.environ.get("RIVOVIVIR_PELMORA_LIB")
    if explicit:
        return explicit
    base = pathlib.Path(importlib.util.find_spec("rivovivir").origin).parent
    for candidate in (base / "rivovivir.libs" / "libpelmora100.so", base / "src" / "pelmora" / "libpelmora100.so"):
        if candidate.exists():
            return str(candidate)
    raise RuntimeError(f"libpelmora100.so not found beside {base}")


lib = ctypes.CDLL(_library_path())
lib.PMRaddsos.argtypes = [_P, _INT, _INT, _P, _P, _P, _P]
lib.PMRaddgenconstrAbs.argtypes = [_P, ctypes.c_char_p, _INT, _INT]
lib.PMRoptimize.argtypes = [_P]
lib.PMRgetdblattrelement.argtypes = [_P, ctypes.c_char_p, _INT, ctypes.POINTER(_DBL)]
lib.PMRgetintattr.argtypes = [_P, ctypes.c_char_p, ctypes.POINTER(_INT)]
lib.PMRnewmodel.argtypes = [_P, ctypes.POINTER(_P), ctypes.c_char_p, _INT] + [_P] * 5

_api = ctypes.pythonapi
_api.PyCapsule_GetPointer.restype = _P
_api.PyCapsule_GetPointer.argtypes = [ctypes.py_object, ctypes.c_char_p]
_api.PyCapsule_New.restype = ctypes.py_object
_api.PyCapsule_New.argtypes = [_P, ctypes.c_char_p, _P]


def pointer(handle):
    """The library pointer inside a handle object (model or environment)."""
    return _api.PyCapsule_GetPointer(handle, None)


def new_library_model(env, numvars=0, name=b"adopted"):
    """A handle object of a library model made directly on `env`, with
    `numvars` variables, for adoption by Model(cmodel=...)."""
    made = _P()
    assert lib.PMRnewmodel(pointer(env._cenv), ctypes.byref(made), name, numvars, None, None, None, None, None) == 0
    return _api.PyCapsule_New(made, None, None)


def add_sos(m, members, sostype=1):
    """Adds an SOS constraint and its handle, as Model.addSOS does."""
    ind = (_INT * len(members))(*[v.index for v in members])
    wts = (_DBL * len(members))(*range(1, len(members) + 1))
    assert lib.PMRaddsos(pointer(m._cmodel), 1, len(members), ctypes.byref(_INT(sostype)),
                         ctypes.byref(_INT(0)), ind, wts) == 0
    handle = pm.SOS(m._cmodel, -1)
    m._Model__sos.append(handle)
    return handle


def add_abs(m, resvar, argvar, name=""):
    """Adds resvar = |argvar| and its handle, as Model.addGenConstrAbs does."""
    assert lib.PMRaddgenconstrAbs(pointer(m._cmodel), name.encode(), resvar.index, argvar.index) == 0
    handle = pm.GenConstr(m._cmodel, -1)
    m._Model__genconstrs.append(handle)
    return handle


def optimize(m):
    """Solves the model in the library (the module's solve call is built
    elsewhere); pending changes are applied first."""
    m.update()
    assert lib.PMRoptimize(pointer(m._cmodel)) == 0


def stored_double(m, attrname, index):
    """The value the library holds, without the module's read mapping."""
    value = _DBL()
    assert lib.PMRgetdblattrelement(pointer(m._cmodel), attrname.encode(), index, ctypes.byref(value)) == 0
    return value.value


def library_count(m, attrname):
    value = _INT()
    assert lib.PMRgetintattr(pointer(m._cmodel), attrname.encode(), ctypes.byref(value)) == 0
    return value.value


def one_of_each_element(m):
    """Two numbered variables x, y and one numbered element of every other
    kind: (x, y, Constr, QConstr, SOS, GenConstr)."""
    x = m.addVar(name="x", ub=2.0)
    y = m.addVar(name="y")
    m.update()
    c = m.addConstr(x + y <= 3.0, name="c")
    q = m.addQConstr(x * x <= 4.0, name="q")
    s = add_sos(m, [x, y])
    g = add_abs(m, y, x)
    m.update()
    return x, y, c, q, s, g
