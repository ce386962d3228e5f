#include "cluster/scheduler_link.h"

#include <unistd.h>

#include <vector>

namespace rv::cluster {
namespace {

// address -> (pid, client): the connections of this process, never freed
// (the interpreter may be gone when statics are destroyed).
PyObject* connections() {
  static PyObject* d = PyDict_New();
  if (!d) throw PythonError{};
  return d;
}

// Clients that a forked process inherited from its parent: their event
// loop thread is not in this process, so they are never closed (closing
// one would wait for that thread); kept here, they are never collected
// either.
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

// Starts callable() on a daemon thread; the concurrent.futures.Future of
// its outcome. Nothing waits for such a thread at exit, and whatever it
// raises stays in the future.
py::object on_helper_thread(const py::object& callable) {
  py::object future = py::module_::import("concurrent.futures").attr("Future")();
  py::object runner = checked(PyCFunction_New(&run_into_def, nullptr));
  py::module_::import("threading")
      .attr("Thread")(py::arg("target") = runner, py::arg("args") = py::make_tuple(future, callable),
                      py::arg("daemon") = true)
      .attr("start")();
  return future;
}

// Drops the connection to an address; a client that is still open closes on
// a thread of its own, so that a scheduler that no longer answers delays
// nobody.
void drop_connection(const Manager& m, const py::object& client) {
  py::object key = address_key(m);
  PyObject* entry = PyDict_GetItemWithError(connections(), key.ptr());  // borrowed
  if (entry && PyTuple_GET_ITEM(entry, 1) == client.ptr()) check(PyDict_DelItem(connections(), key.ptr()));
  if (PyErr_Occurred()) throw PythonError{};
  on_helper_thread(SchedulerLink::partial(client.attr("close"), py::arg("timeout") = 1));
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

py::object distributed_package(const Manager& manager) {
  PyObject* package = PyImport_ImportModule("distributed");
  if (package) return py::reinterpret_steal<py::object>(package);
  std::string cause = pending_exception_text();
  fail(PMR_ERROR_NOT_SUPPORTED, "Reaching the batch manager '" + manager.address +
                                    "' needs the Python package 'distributed' (pip install "
                                    "\"rivovivir[distributed]\"): " +
                                    cause);
}

SchedulerLink::SchedulerLink(Manager manager) : manager_(std::move(manager)) {
  if (!dask_scheduler_address(manager_.address))
    fail(PMR_ERROR_INVALID_ARGUMENT, "The batch manager '" + manager_.address +
                                         "' is not the address of a Dask scheduler (tcp://host:port or "
                                         "tls://host:port)");
  package_ = distributed_package(manager_);
  py::object key = address_key(manager_);
  long pid = static_cast<long>(getpid());
  PyObject* entry = PyDict_GetItemWithError(connections(), key.ptr());  // borrowed
  if (!entry && PyErr_Occurred()) throw PythonError{};
  if (entry && PyLong_AsLong(PyTuple_GET_ITEM(entry, 0)) == pid) {
    py::object client = py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(entry, 1));
    if (py::str(client.attr("status")).cast<std::string>() == "running") {
      client_ = client;
      return;
    }
    drop_connection(manager_, client);
  } else if (entry) {
    check(PyList_Append(inherited(), PyTuple_GET_ITEM(entry, 1)));
    check(PyDict_DelItem(connections(), key.ptr()));
  }
  try {
    py::object make = partial(package_.attr("Client"), manager_.address, py::arg("timeout") = manager_.timeout,
                              py::arg("set_as_default") = false);
    // On a thread of its own: a client of a scheduler that accepts the
    // connection but never answers waits for it without end.
    client_ = on_helper_thread(make).attr("result")(py::arg("timeout") = manager_.timeout + 1.0);
  } catch (py::error_already_set& e) {
    std::string cause = is_timeout(e)
                            ? "no answer within " + std::to_string(manager_.timeout) + " seconds (ServerTimeout)"
                            : exception_text(e.value().ptr());
    fail(PMR_ERROR_NETWORK, "Cannot reach the batch manager '" + manager_.address + "': " + cause);
  }
  // Another thread may have connected meanwhile (the lock is released while
  // connecting): its connection is kept, this one closed.
  entry = PyDict_GetItemWithError(connections(), key.ptr());  // borrowed
  if (!entry && PyErr_Occurred()) throw PythonError{};
  if (entry && PyLong_AsLong(PyTuple_GET_ITEM(entry, 0)) == pid) {
    on_helper_thread(partial(client_.attr("close"), py::arg("timeout") = 1));
    client_ = py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(entry, 1));
    return;
  }
  py::tuple value = py::make_tuple(pid, client_);
  check(PyDict_SetItem(connections(), key.ptr(), value.ptr()));
}

py::object SchedulerLink::functools_partial() {
  static PyObject* partial = nullptr;
  if (!partial) {
    py::object f = py::module_::import("functools").attr("partial");
    partial = f.release().ptr();  // kept for the life of the process
  }
  return py::reinterpret_borrow<py::object>(partial);
}

py::object SchedulerLink::run(const py::object& callable) const {
  try {
    return client_.attr("sync")(callable, py::arg("callback_timeout") = manager_.timeout);
  } catch (py::error_already_set& e) {
    failed(e);
  }
}

py::object SchedulerLink::result(const py::object& future) const {
  try {
    return future.attr("result")(py::arg("timeout") = manager_.timeout);
  } catch (py::error_already_set& e) {
    failed(e);
  }
}

void SchedulerLink::failed(py::error_already_set& e) const {
  bool late = is_timeout(e);
  if (!late && !e.matches(PyExc_OSError) && !e.matches(PyExc_RuntimeError)) throw;
  std::string text = exception_text(e.value().ptr());
  drop_connection(manager_, client_);
  if (late)
    fail(PMR_ERROR_NETWORK, "The batch manager '" + manager_.address + "' did not answer within " +
                                std::to_string(manager_.timeout) + " seconds (ServerTimeout)");
  fail(PMR_ERROR_NETWORK, "Lost the connection to the batch manager '" + manager_.address + "': " + text);
}

}  // namespace rv::cluster
