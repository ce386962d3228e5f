"""Batch objects through the C interface: handles, attribute flags and types,
and a batch service registered from outside the library, whose answers and
failures reach the caller unchanged."""
import ctypes
import json
import time

import pytest

NULL_ARGUMENT, INVALID_ARGUMENT, UNKNOWN_ATTRIBUTE, NETWORK, NOT_SUPPORTED = 10002, 10003, 10004, 10022, 10024
SUBMITTED, ABORTED, COMPLETED = 2, 3, 5
STRLEN = 512


def submit(lib, model):
    buf = ctypes.create_string_buffer(STRLEN)
    rc = lib.PMRoptimizebatch(model, buf)
    return rc, buf.value.decode()


def get_batch(lib, env, batch_id):
    b = ctypes.c_void_p()
    rc = lib.PMRgetbatch(env, batch_id.encode(), ctypes.byref(b))
    return rc, b


def int_attr(lib, b, name):
    v = ctypes.c_int(-7)
    assert lib.PMRgetbatchintattr(b, name, ctypes.byref(v)) == 0
    return v.value


def str_attr(lib, b, name):
    v = ctypes.c_char_p()
    assert lib.PMRgetbatchstrattr(b, name, ctypes.byref(v)) == 0
    return v.value.decode()


@pytest.fixture
def completed(lib, env, api):
    """A batch object of a one-variable LP run to completion on the embedded service."""
    api.add_vars(1, ub=[2.0], obj=[-1.0], names=["x"])
    rc, batch_id = submit(lib, api.m)
    assert rc == 0, api.error()
    rc, b = get_batch(lib, env, batch_id)
    assert rc == 0
    for _ in range(2000):
        assert lib.PMRupdatebatch(b) == 0
        if int_attr(lib, b, b"BatchStatus") != SUBMITTED:
            break
        time.sleep(0.005)
    yield b
    lib.PMRfreebatch(b)


def test_attributes_flags_and_types(lib, completed):
    b = completed
    flags = ctypes.c_int()
    for name, type_code in [(b"BatchErrorCode", 1), (b"batcherrormessage", 3), (b"BATCHID", 3), (b"BatchStatus", 1)]:
        assert lib.PMRgetbatchattrflags(b, name, ctypes.byref(flags)) == 0
        assert flags.value == type_code | 0x10  # every batch attribute is read-only
    assert int_attr(lib, b, b"BatchStatus") == COMPLETED and int_attr(lib, b, b"BatchErrorCode") == 0
    assert len(str_attr(lib, b, b"BatchID")) == 32 and str_attr(lib, b, b"BatchErrorMessage") == ""
    env = lib.PMRgetbatchenv(b)
    assert lib.PMRgetbatchattrflags(b, b"Status", ctypes.byref(flags)) == UNKNOWN_ATTRIBUTE
    assert lib.PMRgeterrormsg(env) == b"Unknown batch attribute 'Status'"
    assert lib.PMRgetbatchintattr(b, b"BatchID", ctypes.byref(flags)) == INVALID_ARGUMENT
    assert lib.PMRgeterrormsg(env) == b"Batch attribute 'BatchID' is not of type int"
    assert lib.PMRgetbatchattrflags(b, None, ctypes.byref(flags)) == NULL_ARGUMENT
    text = ctypes.c_char_p()
    assert lib.PMRgetbatchjsonsolution(b, ctypes.byref(text)) == 0
    assert json.loads(text.value)["Vars"] == [{"VarName": "x", "X": 2}]
    lib.PMRfree(text)


def test_batch_handles_and_their_environment(lib, env, completed):
    batch_env = lib.PMRgetbatchenv(completed)
    lib.PMRfreeenv(batch_env)  # refused: it goes with its batch
    assert b"freed with it" in lib.PMRgeterrormsg(batch_env)
    rc, other = get_batch(lib, env, str_attr(lib, completed, b"BatchID"))
    assert rc == 0 and other.value != completed.value
    other_env = lib.PMRgetbatchenv(other)
    assert lib.PMRfreebatch(other) == 0
    assert lib.PMRfreebatch(other) == INVALID_ARGUMENT
    assert lib.PMRupdatebatch(other) == INVALID_ARGUMENT and lib.PMRgetbatchenv(other) is None
    assert lib.PMRsetintparam(other_env, b"Threads", 1) == INVALID_ARGUMENT
    assert lib.PMRupdatebatch(None) == NULL_ARGUMENT
    assert lib.PMRoptimizebatch(None, ctypes.create_string_buffer(STRLEN)) == NULL_ARGUMENT
    # The first object is untouched by the second one's end.
    assert lib.PMRupdatebatch(completed) == 0


SUBMIT = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p)
QUERY = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int),
                         ctypes.POINTER(ctypes.c_int), ctypes.c_void_p, ctypes.c_void_p)
ACTION = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p)
SOLUTION = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_char_p,
                            ctypes.POINTER(ctypes.c_void_p), ctypes.c_void_p)


class ServiceTable(ctypes.Structure):
    _fields_ = [("usrdata", ctypes.c_void_p), ("submit", SUBMIT), ("query", QUERY), ("abort", ACTION),
                ("retry", ACTION), ("discard", ACTION), ("solution", SOLUTION)]


def put(address, text):
    ctypes.memmove(address, text.encode() + b"\0", len(text) + 1)


class FakeService:
    """Keeps requests in a dict and records what the library asked of it.
    Retry is left out of its table; discard fails as a lost scheduler would."""

    def __init__(self, lib):
        self.lib, self.calls, self.status = lib, [], {}
        self.libc = ctypes.CDLL(None)
        self.libc.malloc.restype = ctypes.c_void_p
        self.table = ServiceTable(None, SUBMIT(self.submit), QUERY(self.query), ACTION(self.abort),
                                  ACTION(), ACTION(self.discard), SOLUTION(self.solution))

    def manager(self, env):
        value = ctypes.create_string_buffer(STRLEN)
        self.lib.PMRgetstrparaminfo(env, b"THManager", value, None)
        return value.value.decode()

    def submit(self, usrdata, model, batchid, errmsg):
        self.calls.append(("submit", self.manager(self.lib.PMRgetenv(model))))
        put(batchid, "job-1")
        self.status["job-1"] = SUBMITTED
        return 0

    def query(self, usrdata, env, batchid, status, code, text, errmsg):
        self.calls.append(("query", self.manager(env)))
        if batchid.decode() not in self.status:
            put(errmsg, f"No job {batchid.decode()} on the scheduler")
            return INVALID_ARGUMENT
        status[0], code[0] = self.status[batchid.decode()], 0
        put(text, "all fine")
        return 0

    def abort(self, usrdata, env, batchid, errmsg):
        self.calls.append(("abort", batchid.decode()))
        self.status[batchid.decode()] = ABORTED
        return 0

    def discard(self, usrdata, env, batchid, errmsg):
        put(errmsg, "The scheduler went away")
        return NETWORK

    def solution(self, usrdata, env, batchid, json_out, errmsg):
        text = b'{"Vars": []}'
        json_out[0] = self.libc.malloc(len(text) + 1)
        ctypes.memmove(json_out[0], text + b"\0", len(text) + 1)
        return 0


@pytest.fixture
def service(lib):
    fake = FakeService(lib)
    assert lib.PMRsetbatchservice(ctypes.byref(fake.table)) == 0
    yield fake
    lib.PMRsetbatchservice(None)


def test_registered_service_serves_environments_with_a_manager(lib, env, new_model, service):
    assert lib.PMRsetstrparam(env, b"THManager", b"tcp://127.0.0.1:8786") == 0
    model = new_model()
    assert submit(lib, model) == (0, "job-1")
    rc, b = get_batch(lib, env, "job-1")
    assert rc == 0
    assert (str_attr(lib, b, b"BatchID"), int_attr(lib, b, b"BatchStatus")) == ("job-1", SUBMITTED)
    assert str_attr(lib, b, b"BatchErrorMessage") == "all fine"
    assert lib.PMRabortbatch(b) == 0 and int_attr(lib, b, b"BatchStatus") == ABORTED
    batch_env = lib.PMRgetbatchenv(b)
    assert lib.PMRretrybatch(b) == NOT_SUPPORTED
    assert lib.PMRgeterrormsg(batch_env) == b"The batch service cannot retry requests"
    assert lib.PMRdiscardbatch(b) == NETWORK
    assert lib.PMRgeterrormsg(batch_env) == b"The scheduler went away"
    text = ctypes.c_char_p()
    assert lib.PMRgetbatchjsonsolution(b, ctypes.byref(text)) == 0 and text.value == b'{"Vars": []}'
    lib.PMRfree(text)
    assert get_batch(lib, env, "job-2")[0] == INVALID_ARGUMENT
    assert lib.PMRgeterrormsg(env) == b"No job job-2 on the scheduler"
    # Every call reached the service with the manager's address at hand.
    assert {c for c in service.calls if c[0] != "abort"} == {("submit", "tcp://127.0.0.1:8786"),
                                                               ("query", "tcp://127.0.0.1:8786")}
    # Once the service is removed, new requests fail; the object keeps its service.
    assert lib.PMRsetbatchservice(None) == 0
    assert submit(lib, model) == (NOT_SUPPORTED, "")
    assert lib.PMRgetmerrormsg(model) == (b"No batch service is registered to reach the batch manager "
                                          b"'tcp://127.0.0.1:8786'")
    assert lib.PMRupdatebatch(b) == 0
    lib.PMRfreebatch(b)


def test_environments_without_a_manager_keep_the_embedded_service(lib, completed, service):
    assert lib.PMRupdatebatch(completed) == 0 and int_attr(lib, completed, b"BatchStatus") == COMPLETED
    assert service.calls == []
