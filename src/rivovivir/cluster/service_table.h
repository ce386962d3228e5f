// The batch service that the module registers with the library: requests
// of environments whose THManager names a Dask scheduler go to that
// scheduler's cluster.
#pragma once

namespace rv {

// Registers the service; called before each of the module's batch calls
// that choose a service (submission, and a Batch made from an ID), so that
// importing the module calls nothing in the library.
void register_cluster_batch_service();

// After a batch call of the library failed (lock held): raises, as
// PythonError, the KeyboardInterrupt or SystemExit that stopped a wait of
// the service on this thread during that call (Ctrl-C, a signal handler), if
// one did. An interruption is no failure of the service.
void raise_service_interruption();

}  // namespace rv
