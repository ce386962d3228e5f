"""Fixtures for driving libpelmora100 directly through ctypes.

The library is found through RIVOVIVIR_PELMORA_LIB, else beside an importable
rivovivir package (installed layout: rivovivir.libs/, build tree: src/pelmora/).
Prototypes are read from pelmora_c.h, so the tests call exactly what the header
declares.
"""
import ctypes
import importlib.util
import os
import pathlib
import re

import pytest

HEADER = pathlib.Path(__file__).resolve().parents[2] / "src" / "pelmora" / "include" / "pelmora_c.h"

_C_TYPES = {
    "int": ctypes.c_int,
    "double": ctypes.c_double,
    "char": ctypes.c_char,
    "void": None,
    "const char*": ctypes.c_char_p,
    "char*": ctypes.c_char_p,
    "char**": ctypes.POINTER(ctypes.c_char_p),
    "const char**": ctypes.POINTER(ctypes.c_char_p),
    "const char* const*": ctypes.POINTER(ctypes.c_char_p),
    "int*": ctypes.POINTER(ctypes.c_int),
    "const int*": ctypes.POINTER(ctypes.c_int),
    "double*": ctypes.POINTER(ctypes.c_double),
    "const double*": ctypes.POINTER(ctypes.c_double),
    "size_t*": ctypes.POINTER(ctypes.c_size_t),
    "unsigned int*": ctypes.POINTER(ctypes.c_uint),
    "void*": ctypes.c_void_p,
    "PMRenv*": ctypes.c_void_p,
    "PMRmodel*": ctypes.c_void_p,
    "PMRbatch*": ctypes.c_void_p,
    "PMRenv**": ctypes.POINTER(ctypes.c_void_p),
    "PMRmodel**": ctypes.POINTER(ctypes.c_void_p),
    "PMRbatch**": ctypes.POINTER(ctypes.c_void_p),
    "PMRcallback": ctypes.c_void_p,
    "PMRlogcallback": ctypes.c_void_p,
    "PMRinterruptcheck": ctypes.c_void_p,
    "PMRtask": ctypes.c_void_p,
    "const PMRbatchservice*": ctypes.c_void_p,
}


def declarations():
    """(return type, name, [parameter types]) of every function in the header."""
    text = re.sub(r"/\*.*?\*/", "", HEADER.read_text(), flags=re.S)
    out = []
    for ret, name, params in re.findall(r"PMR_API\s+([\w\s\*]+?)\s*\b(PMR\w+)\(([^)]*)\);", text):
        types = []
        for p in params.split(","):
            p = " ".join(p.split())
            if p in ("", "void"):
                continue
            p = re.sub(r"\s*\*\s*", "* ", p).strip()  # "const char* const* x" style
            p = re.sub(r"\s+\w+$", "", p).replace("* ", "*").replace("*const", "* const")
            types.append(p.replace("const char*const*", "const char* const*"))
        out.append((" ".join(ret.split()).replace(" *", "*"), name, types))
    return out


def _library_path():
    explicit = os.environ.get("RIVOVIVIR_PELMORA_LIB")
    if explicit:
        return explicit
    spec = importlib.util.find_spec("rivovivir")
    if spec is None or spec.origin is None:
        pytest.exit("set RIVOVIVIR_PELMORA_LIB or put a built rivovivir on PYTHONPATH", returncode=4)
    base = pathlib.Path(spec.origin).parent
    for candidate in (base / "rivovivir.libs" / "libpelmora100.so", base / "src" / "pelmora" / "libpelmora100.so"):
        if candidate.exists():
            return str(candidate)
    pytest.exit(f"libpelmora100.so not found beside {spec.origin}", returncode=4)


@pytest.fixture(scope="session")
def lib():
    library = ctypes.CDLL(_library_path())
    for ret, name, params in declarations():
        fn = getattr(library, name)
        fn.restype = _C_TYPES[ret]
        fn.argtypes = [_C_TYPES[p] for p in params]
    return library


def ints(values):
    return (ctypes.c_int * len(values))(*values)


def dbls(values):
    return (ctypes.c_double * len(values))(*values)


def texts(values):
    return (ctypes.c_char_p * len(values))(*[None if v is None else v.encode() for v in values])


@pytest.fixture
def new_env(lib):
    """Makes started environments, freed after the test."""
    made = []

    def make():
        handle = ctypes.c_void_p()
        assert lib.PMRemptyenvadvinternal(ctypes.byref(handle), 0, 10, 0, 3, *([None] * 7)) == 0
        assert lib.PMRstartenv(handle) == 0
        made.append(handle)
        return handle

    yield make
    for handle in made:
        lib.PMRfreeenv(handle)


@pytest.fixture
def env(new_env):
    return new_env()


@pytest.fixture
def new_model(lib, env):
    made = []

    def make(name=b"m"):
        handle = ctypes.c_void_p()
        assert lib.PMRnewmodel(env, ctypes.byref(handle), name, 0, None, None, None, None, None) == 0
        made.append(handle)
        return handle

    yield make
    for handle in made:
        lib.PMRfreemodel(handle)


@pytest.fixture
def read_model(lib, env):
    """Reads model files into new models on env, freed after the test."""
    made = []

    def read(path):
        handle = ctypes.c_void_p()
        assert lib.PMRreadmodel(env, str(path).encode(), ctypes.byref(handle)) == 0, lib.PMRgeterrormsg(env).decode()
        made.append(handle)
        return handle

    yield read
    for handle in made:
        lib.PMRfreemodel(handle)


@pytest.fixture
def model(new_model):
    return new_model()


class Api:
    """Small conveniences over the raw calls, raising on failure."""

    def __init__(self, lib, model):
        self.lib, self.m = lib, model

    def ok(self, rc):
        assert rc == 0, self.lib.PMRgetmerrormsg(self.m).decode()

    def error(self):
        return self.lib.PMRgetmerrormsg(self.m).decode()

    def int_attr(self, name):
        v = ctypes.c_int()
        self.ok(self.lib.PMRgetintattr(self.m, name.encode(), ctypes.byref(v)))
        return v.value

    def dbl_list(self, name, indices):
        out = (ctypes.c_double * len(indices))()
        self.ok(self.lib.PMRgetdblattrlist(self.m, name.encode(), len(indices), ints(indices), out))
        return list(out)

    def str_list(self, name, indices):
        out = (ctypes.c_char_p * len(indices))()
        self.ok(self.lib.PMRgetstrattrlist(self.m, name.encode(), len(indices), ints(indices), out))
        return [v.decode() for v in out]

    def add_vars(self, n, lb=None, ub=None, obj=None, vtype=None, names=None):
        self.ok(self.lib.PMRaddvars(self.m, n, 0, None, None, None,
                                   dbls(obj) if obj else None, dbls(lb) if lb else None,
                                   dbls(ub) if ub else None, vtype.encode() if vtype else None,
                                   texts(names) if names else None))

    def add_constr(self, ind, val, sense=b"<", rhs=0.0, name=None):
        return self.lib.PMRaddconstr(self.m, len(ind), ints(ind), dbls(val), sense, rhs,
                                     name.encode() if name else None)

    def row(self, i):
        nz = ctypes.c_int()
        self.ok(self.lib.PMRgetconstrs(self.m, ctypes.byref(nz), None, None, None, i, 1))
        beg, ind, val = ints([0]), (ctypes.c_int * nz.value)(), (ctypes.c_double * nz.value)()
        self.ok(self.lib.PMRgetconstrs(self.m, ctypes.byref(nz), beg, ind, val, i, 1))
        return list(zip(ind, val))

    def update(self):
        self.ok(self.lib.PMRupdatemodel(self.m))


@pytest.fixture
def api(lib, model):
    return Api(lib, model)
