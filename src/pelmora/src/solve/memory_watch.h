// MemLimit and SoftMemLimit: the process's resident size, read now and then
// while a solve runs (at the start of each run of HiGHS and at its interrupt
// checks, at most every few milliseconds), against the two limits. Only the
// process as a whole can be measured, so the size counts everything the
// process holds, the caller's data included.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "params/param_table.h"

namespace pelmora::solve {

// The process's resident size in bytes (its peak where the current one
// cannot be read).
size_t resident_bytes();

class MemoryWatch {
 public:
  enum class Verdict { Within, Soft, Hard };

  explicit MemoryWatch(const ParamValues& p);

  bool active() const { return active_; }
  // The size against the limits; `whenever` reads it only when the last
  // reading is a while ago (Within otherwise). Safe from any thread.
  Verdict check(bool whenever = false);
  // The text of the failure for the hard limit, from the last reading.
  std::string hard_limit_text() const;

 private:
  double hard_gb_, soft_gb_;
  bool active_;
  std::atomic<long long> last_ns_{0};
  std::atomic<size_t> last_bytes_{0};
};

}  // namespace pelmora::solve
