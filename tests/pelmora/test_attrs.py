"""Attributes: metadata, typed access, index checks, lazy writes."""
import ctypes

import pytest

from conftest import dbls, ints, texts

INVALID_ARGUMENT, UNKNOWN_ATTRIBUTE, DATA_NOT_AVAILABLE, INDEX_OUT_OF_RANGE = 10003, 10004, 10005, 10006


def test_metadata_answers_without_a_model(lib):
    t, o, s = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
    assert lib.PMRgetattrinfo(None, b"lb", ctypes.byref(t), ctypes.byref(o), ctypes.byref(s)) == 0
    assert (t.value, o.value, s.value) == (2, 1, 1)
    assert lib.PMRgetattrinfo(None, b"numvars", ctypes.byref(t), ctypes.byref(o), None) == 0
    assert (t.value, o.value) == (1, 0)
    assert lib.PMRgetattrinfo(None, b"Foo", None, None, None) == UNKNOWN_ATTRIBUTE
    assert lib.PMRgetnumattributes(None) == 175
    name = ctypes.c_char_p()
    assert lib.PMRgetattrname(None, 174, ctypes.byref(name)) == 0 and name.value == b"NumScenarios"


@pytest.fixture
def three_vars(api):
    api.add_vars(3, lb=[0, -1, 2], ub=[1, 1, 5], names=["x", None, "z"])
    api.update()
    return api


@pytest.mark.parametrize("indices", [[-1], [3], [0, 7]])
def test_list_calls_refuse_bad_indices(lib, three_vars, indices):
    out = (ctypes.c_double * len(indices))()
    assert lib.PMRgetdblattrlist(three_vars.m, b"LB", len(indices), ints(indices), out) == INDEX_OUT_OF_RANGE
    assert "out of range for variables" in three_vars.error()
    assert lib.PMRsetdblattrlist(three_vars.m, b"UB", len(indices), ints(indices), dbls([1.0] * len(indices))) \
        == INDEX_OUT_OF_RANGE


@pytest.mark.parametrize("call, code", [
    (lambda lib, m: lib.PMRgetintattrlist(m, b"LB", 1, ints([0]), (ctypes.c_int * 1)()), INVALID_ARGUMENT),
    (lambda lib, m: lib.PMRgetdblattr(m, b"LB", ctypes.byref(ctypes.c_double())), INVALID_ARGUMENT),
    (lambda lib, m: lib.PMRgetintattrelement(m, b"NumVars", 0, ctypes.byref(ctypes.c_int())), INVALID_ARGUMENT),
    (lambda lib, m: lib.PMRsetintattr(m, b"NumVars", 3), INVALID_ARGUMENT),
    (lambda lib, m: lib.PMRsetcharattrelement(m, b"VType", 0, b"Q"), INVALID_ARGUMENT),
    (lambda lib, m: lib.PMRgetdblattrelement(m, b"X", 0, ctypes.byref(ctypes.c_double())), DATA_NOT_AVAILABLE),
    (lambda lib, m: lib.PMRgetdblattr(m, b"ObjVal", ctypes.byref(ctypes.c_double())), DATA_NOT_AVAILABLE),
    (lambda lib, m: lib.PMRgetjsonsolution(m, ctypes.byref(ctypes.c_char_p())), DATA_NOT_AVAILABLE),
])
def test_wrong_types_read_only_and_missing_data(lib, three_vars, call, code):
    assert call(lib, three_vars.m) == code
    assert three_vars.error()


def test_messages_name_the_problem(lib, three_vars):
    assert lib.PMRsetintattr(three_vars.m, b"NumVars", 3) == INVALID_ARGUMENT
    assert three_vars.error() == "Attribute 'NumVars' cannot be set"
    lib.PMRsetcharattrelement(three_vars.m, b"VType", 0, b"Q")
    assert three_vars.error() == "Invalid vtype 'Q'"
    lib.PMRgetdblattrelement(three_vars.m, b"X", 0, ctypes.byref(ctypes.c_double()))
    assert three_vars.error() == "Unable to retrieve attribute 'X'"


def test_writes_show_after_update(lib, three_vars):
    api = three_vars
    api.ok(lib.PMRsetdblattrlist(api.m, b"ub", 2, ints([0, 2]), dbls([7.0, float("inf")])))
    api.ok(lib.PMRsetstrattr(api.m, b"ModelName", b"renamed"))
    assert api.dbl_list("UB", [0, 1, 2]) == [1.0, 1.0, 5.0]
    api.update()
    assert api.dbl_list("UB", [0, 1, 2]) == [7.0, 1.0, float("inf")]
    name = ctypes.c_char_p()
    api.ok(lib.PMRgetstrattr(api.m, b"modelname", ctypes.byref(name)))
    assert name.value == b"renamed"


def test_unnamed_elements_read_generated_names(lib, three_vars):
    api = three_vars
    assert api.str_list("VarName", [0, 1, 2]) == ["x", "C1", "z"]
    index = ctypes.c_int()
    for name, expected in [(b"z", 2), (b"C1", 1), (b"C0", -1), (b"nope", -1)]:
        api.ok(lib.PMRgetvarbyname(api.m, name, ctypes.byref(index)))
        assert index.value == expected


def test_names_are_limited(lib, api):
    assert lib.PMRaddvar(api.m, 0, None, None, 0.0, 0.0, 1.0, b"C", b"n" * 256) == INVALID_ARGUMENT
    assert "too long" in api.error()
    api.ok(lib.PMRaddvar(api.m, 0, None, None, 0.0, 0.0, 1.0, b"C", b"n" * 255))


def test_optional_attributes_have_defaults(lib, three_vars):
    api = three_vars
    assert api.dbl_list("Start", [0]) == [1e101]
    api.ok(lib.PMRsetdblattrelement(api.m, b"Start", 1, 0.5))
    api.ok(lib.PMRsetintattrelement(api.m, b"BranchPriority", 2, 4))
    api.update()
    assert api.dbl_list("Start", [0, 1]) == [1e101, 0.5]
    api.ok(lib.PMRreset(api.m, 1))
    assert api.dbl_list("Start", [1]) == [1e101]
