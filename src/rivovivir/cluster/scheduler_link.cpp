#include "cluster/scheduler_link.h"

#include <unistd.h>

#include <vector>

namespace rv::cluster {
namespace {

// address -> (pid, client or the future of the client being made): the
// connections of this process, never freed (the interpreter may be gone
// when statics are destroyed).
PyObject* connections() {
  static PyObject* d = PyDict_New();
  if (!d) throw PythonError{};
  return d;
}

// Clients (and clients being made) that a forked process inherited from
// its parent: their event loop thread is not in this process, so they are
// never closed (closing one would wait for that thread); kept here, they
// are never collected either.
PyObject* inherited() {
  static PyObject* l = PyList_New(0);
  if (!l) throw PythonError{};
  return l;
}

py::object address_key(const Manager& m) { return py::str(m.address); }

bool is_timeout(py::error_already_set& e) {
  if (e.matches(PyExc_TimeoutError)) return true;
  // Before Python 3.11 these two are classes of their own.
  py::object asyncio_timeout = py::module_::import("asyncio").attr("TimeoutError");
  py::object futures_timeout = py::module_::import("concurrent.futures").attr("TimeoutError");
  return e.matches(asyncio_timeout) || e.matches(futures_timeout);
}

// Runs callable() and hands its result or exception to a
// concurrent.futures.Future: the target of a helper thread.
PyObject* run_into(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  if (nargs != 2) {
    PyErr_SetString(PyExc_TypeError, "run_into(future, callable)");
    return nullptr;
  }
  PyObject* value = PyObject_CallNoArgs(args[1]);
  PyObject* done;
  if (value) {
    done = PyObject_CallMethod(args[0], "set_result", "O", value);
    Py_DECREF(value);
  } else {
    PyObject *type, *exc, *tb;
    PyErr_Fetch(&type, &exc, &tb);
    PyErr_NormalizeException(&type, &exc, &tb);
    if (exc && tb) PyException_SetTraceback(exc, tb);
    done = PyObject_CallMethod(args[0], "set_exception", "O", exc ? exc : Py_None);
    Py_XDECREF(type);
    Py_XDECREF(exc);
    Py_XDECREF(tb);
  }
  if (!done) return nullptr;
  Py_DECREF(done);
  Py_RETURN_NONE;
}

PyMethodDef run_into_def = {"_run_into", reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(&run_into)),
                            METH_FASTCALL, nullptr};

// new_client(Client, address, timeout): Client(address, timeout=timeout,
// set_as_default=False) of the package distributed, made in two steps so
// that one whose start fails can still be reached: its start closes it but
// leaves its event loop's thread and descriptors, which its close() no
// longer frees, so they are freed here.
PyObject* new_client(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  if (nargs != 3) {
    PyErr_SetString(PyExc_TypeError, "new_client(Client, address, timeout)");
    return nullptr;
  }
  try {
    py::handle cls(args[0]);
    py::object client = cls.attr("__new__")(cls);
    try {
      cls.attr("__init__")(client, py::handle(args[1]), py::arg("timeout") = py::handle(args[2]),
                           py::arg("set_as_default") = false);
    } catch (py::error_already_set&) {
      py::object runner = py::getattr(client, "_loop_runner", py::none());
      if (!runner.is_none()) runner.attr("stop")();
      throw;
    }
    return client.release().ptr();
  } catch (py::error_already_set& e) {
    e.restore();
    return nullptr;
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
    return nullptr;
  }
}

PyMethodDef new_client_def = {"_new_client", reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(&new_client)),
                              METH_FASTCALL, nullptr};

py::object futures_module() { return py::module_::import("concurrent.futures"); }

// Runs callable() on a new daemon thread, which hands its outcome to
// `future` (a concurrent.futures.Future). Nothing waits for such a thread at
// exit, and whatever it raises stays in the future.
void on_helper_thread(const py::object& future, const py::object& callable) {
  py::object runner = checked(PyCFunction_New(&run_into_def, nullptr));
  py::module_::import("threading")
      .attr("Thread")(py::arg("target") = runner, py::arg("args") = py::make_tuple(future, callable),
                      py::arg("daemon") = true)
      .attr("start")();
}

// What this process holds for an address: a client, the future of the
// client being made, or null. What a process made by fork() inherited from
// its parent is moved to inherited().
py::object held_connection(PyObject* key) {
  PyObject* entry = PyDict_GetItemWithError(connections(), key);  // borrowed
  if (!entry) {
    if (PyErr_Occurred()) throw PythonError{};
    return py::object();
  }
  PyObject* held = PyTuple_GET_ITEM(entry, 1);
  if (PyLong_AsLong(PyTuple_GET_ITEM(entry, 0)) == static_cast<long>(getpid()))
    return py::reinterpret_borrow<py::object>(held);
  check(PyList_Append(inherited(), held));
  check(PyDict_DelItem(connections(), key));
  return py::object();
}

void hold_connection(PyObject* key, const py::object& held) {
  py::tuple entry = py::make_tuple(static_cast<long>(getpid()), held);
  check(PyDict_SetItem(connections(), key, entry.ptr()));
}

// Forgets `held` as the address's connection, if it still is.
void forget_connection(PyObject* key, const py::object& held) {
  PyObject* entry = PyDict_GetItemWithError(connections(), key);  // borrowed
  if (entry && PyTuple_GET_ITEM(entry, 1) == held.ptr()) check(PyDict_DelItem(connections(), key));
  if (PyErr_Occurred()) throw PythonError{};
}

// Drops the connection to an address; a client that is still open closes on
// a thread of its own, so that a scheduler that no longer answers delays
// nobody.
void drop_connection(const Manager& m, const py::object& client) {
  forget_connection(address_key(m).ptr(), client);
  py::object closing = futures_module().attr("Future")();
  on_helper_thread(closing, SchedulerLink::partial(client.attr("close"), py::arg("timeout") = 1));
}

// Starts making a client of the address on a thread of its own (a client
// of a scheduler that accepts the connection but never answers waits for it
// without end) and holds its future as the address's connection: calls
// made until it ends wait for this one client instead of making more, and
// one that comes once the scheduler answers again takes it.
py::object start_connecting(const Manager& m, const py::object& package) {
  py::object maker = checked(PyCFunction_New(&new_client_def, nullptr));
  py::object make = SchedulerLink::partial(maker, package.attr("Client"), m.address, m.timeout);
  py::object attempt = futures_module().attr("Future")();
  py::object key = address_key(m);
  hold_connection(key.ptr(), attempt);
  try {
    on_helper_thread(attempt, make);
  } catch (py::error_already_set&) {
    forget_connection(key.ptr(), attempt);
    throw;
  }
  return attempt;
}

// (pid, future of the import of distributed): this process's import,
// made on a thread of its own (importing the package takes a while, longer
// under load) so that a call waits for it no longer than its
// ServerTimeout. Null until a call first needs the package; never freed.
PyObject* package_import = nullptr;

// The import of distributed that this process has made or is making; a
// new one where it has none, or where the last one failed (the package may
// be installed since).
py::object import_attempt() {
  if (package_import && PyLong_AsLong(PyTuple_GET_ITEM(package_import, 0)) == static_cast<long>(getpid())) {
    py::object attempt = py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(package_import, 1));
    if (!attempt.attr("done")().cast<bool>() || attempt.attr("exception")().is_none()) return attempt;
  }
  py::object attempt = futures_module().attr("Future")();
  py::object import = SchedulerLink::partial(py::module_::import("importlib").attr("import_module"), "distributed");
  py::tuple entry = py::make_tuple(static_cast<long>(getpid()), attempt);
  on_helper_thread(attempt, import);
  Py_XDECREF(package_import);
  package_import = entry.release().ptr();
  return attempt;
}

bool dask_scheduler_address(const std::string& address) {
  return address.rfind("tcp://", 0) == 0 || address.rfind("tls://", 0) == 0;
}

}  // namespace

Manager manager_of(PMRenv* env) {
  Manager m;
  std::vector<char> text(PMR_MAX_STRLEN);
  int length = 0;
  if (PMRgetlongstrparam(env, "THManager", text.data(), static_cast<int>(text.size()), &length) == 0 &&
      length >= static_cast<int>(text.size())) {
    text.resize(static_cast<size_t>(length) + 1);
    PMRgetlongstrparam(env, "THManager", text.data(), static_cast<int>(text.size()), &length);
  }
  m.address = text.data();
  int timeout = 0;
  if (PMRgetintparaminfo(env, "ServerTimeout", &timeout, nullptr, nullptr, nullptr) == 0 && timeout > 0)
    m.timeout = timeout;
  return m;
}

SchedulerLink::SchedulerLink(Manager manager) : manager_(std::move(manager)), budget_(manager_.timeout) {
  if (!dask_scheduler_address(manager_.address))
    fail(PMR_ERROR_INVALID_ARGUMENT, "The batch manager '" + manager_.address +
                                         "' is not the address of a Dask scheduler (tcp://host:port or "
                                         "tls://host:port)");
  package_ = import_package();
  client_ = connect();
}

py::object SchedulerLink::import_package() const {
  py::object attempt = import_attempt();
  try {
    Waiting w(*this);
    return attempt.attr("result")(py::arg("timeout") = w.seconds());
  } catch (py::error_already_set& e) {
    if (is_interruption(e)) throw;
    // A late import goes on, for the next call to take.
    if (is_timeout(e))
      fail(PMR_ERROR_NETWORK, "Cannot reach the batch manager '" + manager_.address +
                                  "': importing the Python package 'distributed' took longer than " +
                                  std::to_string(manager_.timeout) + " seconds (ServerTimeout)");
    fail(PMR_ERROR_NOT_SUPPORTED, "Reaching the batch manager '" + manager_.address +
                                      "' needs the Python package 'distributed' (pip install "
                                      "\"rivovivir[distributed]\"): " +
                                      exception_text(e.value().ptr()));
  }
}

py::object SchedulerLink::connect() const {
  py::object key = address_key(manager_);
  py::object held = held_connection(key.ptr());
  int is_attempt = held ? PyObject_IsInstance(held.ptr(), futures_module().attr("Future").ptr()) : 0;
  check(is_attempt);
  if (is_attempt && held.attr("done")().cast<bool>() && !held.attr("exception")().is_none()) {
    forget_connection(key.ptr(), held);  // an attempt that failed: the scheduler may answer now
    held = py::object();
  }
  if (!held) {
    held = start_connecting(manager_, package_);
  } else if (!is_attempt) {
    if (py::str(held.attr("status")).cast<std::string>() == "running") return held;
    drop_connection(manager_, held);
    held = start_connecting(manager_, package_);
  }
  py::object client;
  try {
    Waiting w(*this);
    client = held.attr("result")(py::arg("timeout") = w.seconds());
  } catch (py::error_already_set& e) {
    if (is_interruption(e)) throw;  // the attempt goes on, held for the next call
    // A late attempt goes on, held for the next call; a failed one is over.
    bool late = is_timeout(e);
    if (!late) forget_connection(key.ptr(), held);
    std::string cause = late ? "no answer within " + std::to_string(manager_.timeout) + " seconds (ServerTimeout)"
                             : exception_text(e.value().ptr());
    fail(PMR_ERROR_NETWORK, "Cannot reach the batch manager '" + manager_.address + "': " + cause);
  }
  // The first call to take the new client makes it the address's connection.
  PyObject* entry = PyDict_GetItemWithError(connections(), key.ptr());  // borrowed
  if (entry && PyTuple_GET_ITEM(entry, 1) == held.ptr()) hold_connection(key.ptr(), client);
  if (PyErr_Occurred()) throw PythonError{};
  return client;
}

py::object SchedulerLink::functools_partial() {
  static PyObject* partial = nullptr;
  if (!partial) {
    py::object f = py::module_::import("functools").attr("partial");
    partial = f.release().ptr();  // kept for the life of the process
  }
  return py::reinterpret_borrow<py::object>(partial);
}

SchedulerLink::Waiting::Waiting(const SchedulerLink& link) : link_(link), start_(Clock::now()) {
  // No wait of zero: the scheduler's calls take it for none at all.
  if (link_.budget_ <= 0) link_.late();
}

SchedulerLink::Waiting::~Waiting() {
  link_.budget_ -= std::chrono::duration<double>(Clock::now() - start_).count();
}

py::object SchedulerLink::run(const py::object& callable) const {
  try {
    Waiting w(*this);
    return client_.attr("sync")(callable, py::arg("callback_timeout") = w.seconds());
  } catch (py::error_already_set& e) {
    failed(e);
  }
}

py::object SchedulerLink::result(const py::object& future) const {
  try {
    Waiting w(*this);
    return future.attr("result")(py::arg("timeout") = w.seconds());
  } catch (py::error_already_set& e) {
    failed(e);
  }
}

void SchedulerLink::late() const {
  fail(PMR_ERROR_NETWORK, "The batch manager '" + manager_.address + "' did not answer within " +
                              std::to_string(manager_.timeout) + " seconds (ServerTimeout)");
}

void SchedulerLink::failed(py::error_already_set& e) const {
  bool timed_out = is_timeout(e);
  if (!timed_out && !e.matches(PyExc_OSError) && !e.matches(PyExc_RuntimeError)) throw;
  std::string text = exception_text(e.value().ptr());
  drop_connection(manager_, client_);
  if (timed_out) late();
  fail(PMR_ERROR_NETWORK, "Lost the connection to the batch manager '" + manager_.address + "': " + text);
}

}  // namespace rv::cluster
