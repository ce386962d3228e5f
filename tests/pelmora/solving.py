"""Building and solving small models through ctypes, for the solving tests."""
import ctypes

import pytest

from conftest import dbls, ints

OPTIMAL, INFEASIBLE, INF_OR_UNBD, UNBOUNDED, CUTOFF = 2, 3, 4, 5, 6
ITERATION_LIMIT, NODE_LIMIT, TIME_LIMIT, SOLUTION_LIMIT, INTERRUPTED = 7, 8, 9, 10, 11
USER_OBJ_LIMIT, INPROGRESS = 15, 14
DATA_NOT_AVAILABLE, CALLBACK, IIS_NOT_INFEASIBLE, IN_PROGRESS = 10005, 10011, 10015, 10017
Q_NOT_PSD, NOT_SUPPORTED = 10020, 10024
INF = float("inf")

CALLBACK_TYPE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p)
LOG_TYPE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_char_p, ctypes.c_void_p)


class Model:
    """One library model with conveniences that raise on failure."""

    def __init__(self, lib, handle):
        self.lib, self.m = lib, handle
        self.n = 0
        self._keep = []  # callbacks must outlive the solve

    def ok(self, rc):
        assert rc == 0, (rc, self.error())

    def error(self):
        return self.lib.PMRgetmerrormsg(self.m).decode()

    def env(self):
        return self.lib.PMRgetenv(self.m)

    def add_vars(self, obj, lb=None, ub=None, vtype=None):
        n = len(obj)
        self.ok(self.lib.PMRaddvars(self.m, n, 0, None, None, None, dbls(obj),
                                    dbls(lb) if lb is not None else None,
                                    dbls(ub) if ub is not None else None,
                                    vtype.encode() if vtype else None, None))
        self.n += n
        return list(range(self.n - n, self.n))

    def add_constr(self, coefs, sense, rhs, name=None):
        """coefs maps variable index to coefficient; sense is '<', '>' or '='."""
        ind, val = list(coefs), list(coefs.values())
        self.ok(self.lib.PMRaddconstr(self.m, len(ind), ints(ind), dbls(val), sense.encode(), rhs,
                                      name.encode() if name else None))

    def add_range(self, coefs, lower, upper):
        ind, val = list(coefs), list(coefs.values())
        self.ok(self.lib.PMRaddrangeconstr(self.m, len(ind), ints(ind), dbls(val), lower, upper, None))

    def set_objective(self, linear, quadratic=(), sense=0, constant=0.0):
        """linear: {var: coef}; quadratic: [(i, j, q)] meaning q x_i x_j."""
        q = list(quadratic)
        self.ok(self.lib.PMRsetobjective(self.m, sense, constant, len(linear), ints(list(linear)),
                                         dbls(list(linear.values())), len(q), ints([t[0] for t in q]),
                                         ints([t[1] for t in q]), dbls([t[2] for t in q])))

    def set_objective_n(self, index, coefs, priority=0, weight=1.0, abstol=1e-6, reltol=0.0, constant=0.0):
        self.ok(self.lib.PMRsetobjectiven(self.m, index, priority, weight, abstol, reltol, b"", constant,
                                          len(coefs), ints(list(coefs)), dbls(list(coefs.values()))))

    def set_attr(self, name, value):
        setter = self.lib.PMRsetintattr if isinstance(value, int) else self.lib.PMRsetdblattr
        self.ok(setter(self.m, name.encode(), value))

    def set_start(self, values):
        self.ok(self.lib.PMRsetdblattrlist(self.m, b"Start", len(values), ints(list(range(len(values)))),
                                           dbls(values)))

    def param(self, name, value, env=None):
        env = env or self.env()
        if isinstance(value, str):
            rc = self.lib.PMRsetstrparam(env, name.encode(), value.encode())
        elif isinstance(value, int):
            rc = self.lib.PMRsetintparam(env, name.encode(), value)
        else:
            rc = self.lib.PMRsetdblparam(env, name.encode(), value)
        assert rc == 0, name

    def quiet(self):
        self.param("OutputFlag", 0)
        return self

    def set_callback(self, function):
        """function(model, cbdata, where) -> None; exceptions fail the test later."""
        errors = []

        def trampoline(model, cbdata, where, _):
            try:
                function(model, cbdata, where)
            except BaseException as e:  # noqa: BLE001 - reported after the solve
                errors.append(e)
            return 0

        c = CALLBACK_TYPE(trampoline)
        self._keep.append(c)
        self.ok(self.lib.PMRsetcallbackfunc(self.m, ctypes.cast(c, ctypes.c_void_p), None))
        return errors

    def optimize(self):
        return self.lib.PMRoptimize(self.m)

    def solve(self):
        self.ok(self.optimize())
        return self

    def int(self, name):
        v = ctypes.c_int()
        self.ok(self.lib.PMRgetintattr(self.m, name.encode(), ctypes.byref(v)))
        return v.value

    def dbl(self, name):
        v = ctypes.c_double()
        self.ok(self.lib.PMRgetdblattr(self.m, name.encode(), ctypes.byref(v)))
        return v.value

    def dbl_code(self, name):
        """The return code of reading a double attribute."""
        return self.lib.PMRgetdblattr(self.m, name.encode(), ctypes.byref(ctypes.c_double()))

    def element_code(self, name, i=0):
        """The return code of reading element i of a double attribute."""
        return self.lib.PMRgetdblattrelement(self.m, name.encode(), i, ctypes.byref(ctypes.c_double()))

    def dbls(self, name, count=None):
        count = self.n if count is None else count
        out = (ctypes.c_double * count)()
        self.ok(self.lib.PMRgetdblattrlist(self.m, name.encode(), count, ints(list(range(count))), out))
        return list(out)

    def ints(self, name, count):
        out = (ctypes.c_int * count)()
        self.ok(self.lib.PMRgetintattrlist(self.m, name.encode(), count, ints(list(range(count))), out))
        return list(out)


def knapsack(m):
    """max 5a + 4b + 3c  s.t.  2a + 3b + c <= 5, binary: a = b = 1, value 9."""
    m.add_vars([5.0, 4.0, 3.0], vtype="BBB")
    m.add_constr({0: 2.0, 1: 3.0, 2: 1.0}, "<", 5.0)
    m.set_attr("ModelSense", -1)
    return m


def multi_knapsack(m, n=50, k=6):
    """A 0-1 knapsack with k constraints whose root relaxation is fractional."""
    m.add_vars([float((j * 37) % 41 + 10) for j in range(n)], vtype="B" * n)
    for i in range(k):
        w = {j: float((i * 17 + j * 23) % 31 + 5) for j in range(n)}
        m.add_constr(w, "<", sum(w.values()) / 2)
    m.set_attr("ModelSense", -1)
    return m


@pytest.fixture
def make(lib, new_model):
    """make() gives a new, silent Model; make(quiet=False) one that logs."""
    def factory(quiet=True):
        model = Model(lib, new_model())
        return model.quiet() if quiet else model
    return factory


def cb_double(lib, cbdata, where, what):
    v = ctypes.c_double()
    rc = lib.PMRcbget(cbdata, where, what, ctypes.byref(v))
    return v.value if rc == 0 else rc


def cb_int(lib, cbdata, where, what):
    v = ctypes.c_int()
    rc = lib.PMRcbget(cbdata, where, what, ctypes.byref(v))
    return v.value if rc == 0 else rc


def cb_vector(lib, cbdata, where, what, n):
    out = (ctypes.c_double * n)()
    rc = lib.PMRcbget(cbdata, where, what, out)
    return list(out) if rc == 0 else rc
