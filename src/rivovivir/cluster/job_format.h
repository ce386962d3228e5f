// What a batch job looks like on the cluster, shared by the process that
// submits it and the worker that solves it.
//
// A request lives on the scheduler as published datasets: under its ID a
// small record {"attempt": n, "run": Dask future or None, "state":
// "submitted" | "aborted" | "discarded"}, and under input_dataset(ID) the
// job input, a dict:
//   "model":    bytes of the model file (generic names, .rew)
//   "numstart": the number of MIP starts
//   "attrs":    [(name, start, type, values)]: element attributes that the
//               file does not carry, names included; start is the MIP start
//               of a Start entry, else -1; type a PMR_TYPE_* code; values a
//               1-tuple (every element has that value), or bytes (doubles,
//               ints or chars packed as the machine stores them), or a list
//               of bytes (texts)
//   "params":   [(name, value)]: the parameters that differ from their
//               defaults (int, float or bytes), secrets, the log file
//               and the batch manager left out
// A run is the task run_key(ID, n) of the module function
// _solve_batch_job(ID, n), whose result is (status, error code, error
// message, JSON text or None). Setting the event abort_event(ID, n) asks
// that run to stop.
#pragma once

#include <string>

namespace rv::cluster {

inline std::string input_dataset(const std::string& id) { return "rivovivir-input-" + id; }
inline std::string run_key(const std::string& id, long attempt) {
  return "rivovivir-batch-" + id + "-" + std::to_string(attempt);
}
inline std::string abort_event(const std::string& id, long attempt) {
  return "rivovivir-abort-" + id + "-" + std::to_string(attempt);
}

}  // namespace rv::cluster
