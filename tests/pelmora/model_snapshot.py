"""Everything the C API tells about a model: every attribute of the model and
of each element (with the result code where a value is not available), for
every objective and scenario, and the result of every query. Two models with
equal snapshots look the same through the library."""
import ctypes

from conftest import ints

OWNER_COUNT = {1: b"NumVars", 2: b"NumConstrs", 3: b"NumSOS", 4: b"NumQConstrs", 5: b"NumGenConstrs"}
GENCONSTR_TYPES = ["Max", "Min", "Abs", "And", "Or", "Norm", "Indicator", "PWL", "Poly", "Exp", "ExpA", "Log",
                   "LogA", "Pow", "Sin", "Cos", "Tan", "Logistic"]


def _int(lib, m, name):
    v = ctypes.c_int()
    assert lib.PMRgetintattr(m, name, ctypes.byref(v)) == 0, lib.PMRgetmerrormsg(m)
    return v.value


def _model_attr(lib, m, name, dtype):
    if dtype == 1:
        v = ctypes.c_int()
        rc = lib.PMRgetintattr(m, name, ctypes.byref(v))
    elif dtype == 2:
        v = ctypes.c_double()
        rc = lib.PMRgetdblattr(m, name, ctypes.byref(v))
    else:
        v = ctypes.c_char_p()
        rc = lib.PMRgetstrattr(m, name, ctypes.byref(v))
    return (rc, v.value if rc == 0 else None)


def _element_attr(lib, m, name, dtype, n):
    if n == 0:
        return (0, [])
    idx = ints(range(n))
    out = {0: ctypes.c_char, 1: ctypes.c_int, 2: ctypes.c_double, 3: ctypes.c_char_p}[dtype] * n
    values = out()
    call = {0: lib.PMRgetcharattrlist, 1: lib.PMRgetintattrlist, 2: lib.PMRgetdblattrlist,
            3: lib.PMRgetstrattrlist}[dtype]
    rc = call(m, name, n, idx, values)
    return (rc, list(values) if rc == 0 else None)


def attributes(lib, m):
    counts = {owner: _int(lib, m, name) for owner, name in OWNER_COUNT.items()}
    out = {}
    name = ctypes.c_char_p()
    dtype, owner = ctypes.c_int(), ctypes.c_int()
    for i in range(lib.PMRgetnumattributes(m)):
        assert lib.PMRgetattrname(m, i, ctypes.byref(name)) == 0
        attr = name.value
        assert lib.PMRgetattrinfo(m, attr, ctypes.byref(dtype), ctypes.byref(owner), None) == 0
        if attr in (b"Fingerprint",):
            continue  # compared on its own where the data must be identical
        if owner.value == 0:
            out[attr] = _model_attr(lib, m, attr, dtype.value)
        else:
            out[attr] = _element_attr(lib, m, attr, dtype.value, counts[owner.value])
    return out


def _rows(lib, m, n):
    nz = ctypes.c_int()
    assert lib.PMRgetconstrs(m, ctypes.byref(nz), None, None, None, 0, n) == 0
    beg, ind, val = (ctypes.c_int * n)(), (ctypes.c_int * nz.value)(), (ctypes.c_double * nz.value)()
    assert lib.PMRgetconstrs(m, ctypes.byref(nz), beg, ind, val, 0, n) == 0
    starts = list(beg) + [nz.value]
    return [list(zip(ind[starts[i]:starts[i + 1]], val[starts[i]:starts[i + 1]])) for i in range(n)]


def _columns(lib, m, n):
    nz = ctypes.c_size_t()
    assert lib.PMRXgetvars(m, ctypes.byref(nz), None, None, None, 0, n) == 0
    k = nz.value
    beg, ind, val = (ctypes.c_size_t * n)(), (ctypes.c_int * k)(), (ctypes.c_double * k)()
    assert lib.PMRXgetvars(m, ctypes.byref(nz), beg, ind, val, 0, n) == 0
    starts = list(beg) + [k]
    return [list(zip(ind[starts[j]:starts[j + 1]], val[starts[j]:starts[j + 1]])) for j in range(n)]


def _q(lib, m):
    n = ctypes.c_int()
    assert lib.PMRgetq(m, ctypes.byref(n), None, None, None) == 0
    r, c, v = (ctypes.c_int * n.value)(), (ctypes.c_int * n.value)(), (ctypes.c_double * n.value)()
    assert lib.PMRgetq(m, ctypes.byref(n), r, c, v) == 0
    return list(zip(r, c, v))


def _qconstr(lib, m, k):
    ln, qn = ctypes.c_int(), ctypes.c_int()
    assert lib.PMRgetqconstr(m, k, ctypes.byref(ln), None, None, ctypes.byref(qn), None, None, None) == 0
    li, lv = (ctypes.c_int * ln.value)(), (ctypes.c_double * ln.value)()
    qr, qc, qv = (ctypes.c_int * qn.value)(), (ctypes.c_int * qn.value)(), (ctypes.c_double * qn.value)()
    assert lib.PMRgetqconstr(m, k, ctypes.byref(ln), li, lv, ctypes.byref(qn), qr, qc, qv) == 0
    return (list(zip(li, lv)), list(zip(qr, qc, qv)))


def _sos(lib, m, n):
    nz = ctypes.c_int()
    assert lib.PMRgetsos(m, ctypes.byref(nz), None, None, None, None, 0, n) == 0
    t, beg = (ctypes.c_int * n)(), (ctypes.c_int * n)()
    ind, w = (ctypes.c_int * nz.value)(), (ctypes.c_double * nz.value)()
    assert lib.PMRgetsos(m, ctypes.byref(nz), t, beg, ind, w, 0, n) == 0
    starts = list(beg) + [nz.value]
    return [(t[k], list(zip(ind[starts[k]:starts[k + 1]], w[starts[k]:starts[k + 1]]))) for k in range(n)]


def _genconstr(lib, m, k, kind):
    """The query of general constraint k of the given kind, as a tuple of its outputs."""
    i, d, ch = ctypes.c_int, ctypes.c_double, ctypes.c_char
    fn = getattr(lib, "PMRgetgenconstr" + kind)
    if kind in ("Max", "Min", "And", "Or", "Norm"):
        res, n = i(), i()
        extra = [d()] if kind in ("Max", "Min", "Norm") else []
        assert fn(m, k, ctypes.byref(res), ctypes.byref(n), None, *[ctypes.byref(e) for e in extra]) == 0
        vars_ = (i * n.value)()
        assert fn(m, k, None, None, vars_, *([None] * len(extra))) == 0
        return (res.value, list(vars_), [e.value for e in extra])
    if kind == "Abs":
        res, arg = i(), i()
        assert fn(m, k, ctypes.byref(res), ctypes.byref(arg)) == 0
        return (res.value, arg.value)
    if kind == "Indicator":
        b, v, n, s, r = i(), i(), i(), ch(), d()
        assert fn(m, k, ctypes.byref(b), ctypes.byref(v), ctypes.byref(n), None, None, ctypes.byref(s),
                  ctypes.byref(r)) == 0
        ind, val = (i * n.value)(), (d * n.value)()
        assert fn(m, k, None, None, None, ind, val, None, None) == 0
        return (b.value, v.value, list(zip(ind, val)), s.value, r.value)
    if kind == "PWL":
        x, y, n = i(), i(), i()
        assert fn(m, k, ctypes.byref(x), ctypes.byref(y), ctypes.byref(n), None, None) == 0
        xp, yp = (d * n.value)(), (d * n.value)()
        assert fn(m, k, None, None, None, xp, yp) == 0
        return (x.value, y.value, list(xp), list(yp))
    if kind == "Poly":
        x, y, n = i(), i(), i()
        assert fn(m, k, ctypes.byref(x), ctypes.byref(y), ctypes.byref(n), None) == 0
        p = (d * n.value)()
        assert fn(m, k, None, None, None, p) == 0
        return (x.value, y.value, list(p))
    x, y = i(), i()
    if kind in ("ExpA", "LogA", "Pow"):
        a = d()
        assert fn(m, k, ctypes.byref(x), ctypes.byref(y), ctypes.byref(a)) == 0
        return (x.value, y.value, a.value)
    assert fn(m, k, ctypes.byref(x), ctypes.byref(y)) == 0
    return (x.value, y.value)


def _pwl_objectives(lib, m, n):
    out = {}
    for j in range(n):
        p = ctypes.c_int()
        assert lib.PMRgetpwlobj(m, j, ctypes.byref(p), None, None) == 0
        if p.value:
            x, y = (ctypes.c_double * p.value)(), (ctypes.c_double * p.value)()
            assert lib.PMRgetpwlobj(m, j, ctypes.byref(p), x, y) == 0
            out[j] = (list(x), list(y))
    return out


def _set_param(lib, m, name, value):
    assert lib.PMRsetintparam(lib.PMRgetenv(m), name, value) == 0


def snapshot(lib, m):
    nvars, nrows = _int(lib, m, b"NumVars"), _int(lib, m, b"NumConstrs")
    nsos, nqc, ngen = _int(lib, m, b"NumSOS"), _int(lib, m, b"NumQConstrs"), _int(lib, m, b"NumGenConstrs")
    gen_types = _element_attr(lib, m, b"GenConstrType", 1, ngen)[1]
    out = {
        "rows": _rows(lib, m, nrows) if nrows else [],
        "columns": _columns(lib, m, nvars) if nvars else [],
        "q": _q(lib, m),
        "qconstrs": [_qconstr(lib, m, k) for k in range(nqc)],
        "sos": _sos(lib, m, nsos) if nsos else [],
        "genconstrs": [_genconstr(lib, m, k, GENCONSTR_TYPES[t]) for k, t in enumerate(gen_types)],
        "pwl": _pwl_objectives(lib, m, nvars),
    }
    # Attributes that depend on the chosen objective or scenario, for each of them.
    for k in range(_int(lib, m, b"NumObj")):
        _set_param(lib, m, b"ObjNumber", k)
        out[("objective", k)] = attributes(lib, m)
    _set_param(lib, m, b"ObjNumber", 0)
    for s in range(_int(lib, m, b"NumScenarios")):
        _set_param(lib, m, b"ScenarioNumber", s)
        out[("scenario", s)] = attributes(lib, m)
    _set_param(lib, m, b"ScenarioNumber", 0)
    return out


def fingerprint(lib, m):
    return _int(lib, m, b"Fingerprint")


NAME_ATTRS = (b"VarName", b"ConstrName", b"QCName", b"GenConstrName")


def without_names(snap):
    """A snapshot without the element names."""
    return {key: ({a: v for a, v in value.items() if a not in NAME_ATTRS} if isinstance(value, dict) else value)
            for key, value in snap.items()}
