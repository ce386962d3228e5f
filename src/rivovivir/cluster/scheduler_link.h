// The connection to the Dask scheduler that an environment's THManager
// names: one client per address in this process, and calls on it that end
// within the environment's ServerTimeout, whatever the scheduler does. A
// SchedulerLink serves one call of the batch service: all its waits for the
// scheduler together last at most ServerTimeout seconds.
#pragma once

#include "cluster/cluster_failure.h"

#include <pelmora_c.h>

#include <chrono>
#include <string>
#include <utility>

namespace rv::cluster {

// THManager and ServerTimeout (seconds) of an environment.
struct Manager {
  std::string address;
  int timeout = 60;
};
Manager manager_of(PMRenv* env);

class SchedulerLink {
 public:
  // Connects to the manager's scheduler, or takes the connection this
  // process already has (a child made by fork() makes its own), or the one
  // being made for an earlier call. The package distributed is imported on
  // the first call's need, within its timeout too. Failures: an address that
  // is not a Dask scheduler's, a missing package (PMR_ERROR_NOT_SUPPORTED),
  // an import or a scheduler that does not answer within the timeout.
  explicit SchedulerLink(Manager manager);

  const Manager& manager() const { return manager_; }
  const py::object& client() const { return client_; }
  const py::object& package() const { return package_; }

  // client.<method>(args...) run on the client's event loop and waited for
  // at most what is left of the timeout.
  template <class... A>
  py::object call(const char* method, A&&... args) const {
    return run(partial(client_.attr(method), std::forward<A>(args)...));
  }
  // callable() run on the client's event loop (a method of the client or of
  // an object bound to it, which gives an awaitable there), waited for at
  // most what is left of the timeout. A timeout or a lost connection is a
  // Failure (PMR_ERROR_NETWORK) naming the manager, and the connection is
  // dropped so that the next call makes a new one; other Python errors
  // propagate.
  py::object run(const py::object& callable) const;
  // future.result() of a Dask future, waited for at most what is left of
  // the timeout.
  py::object result(const py::object& future) const;

  // functools.partial(args...)
  template <class... A>
  static py::object partial(A&&... args) {
    return functools_partial()(std::forward<A>(args)...);
  }

 private:
  // A wait for the scheduler: it may last what is left of the timeout
  // (seconds()), and takes its time off that when it ends. None is begun
  // once nothing is left: the call fails as late.
  class Waiting {
   public:
    explicit Waiting(const SchedulerLink& link);
    ~Waiting();
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
    double seconds() const { return link_.budget_; }

   private:
    using Clock = std::chrono::steady_clock;
    const SchedulerLink& link_;
    Clock::time_point start_;
  };

  static py::object functools_partial();
  // The package distributed, waited for at most what is left of the timeout.
  py::object import_package() const;
  // The client of the manager's address (see the constructor).
  py::object connect() const;
  // Failure (PMR_ERROR_NETWORK): the scheduler did not answer in time.
  [[noreturn]] void late() const;
  // Rethrows the Python exception `e` of a call, as a Failure where it says
  // the connection is gone or late.
  [[noreturn]] void failed(py::error_already_set& e) const;

  Manager manager_;
  mutable double budget_;  // seconds left to wait for the scheduler
  py::object package_;
  py::object client_;
};

}  // namespace rv::cluster
