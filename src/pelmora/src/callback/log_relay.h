// HiGHS's log text, cut into lines and delivered on the solving thread only:
// text that arrives on one of HiGHS's worker threads waits in a queue until
// the solving thread passes by (its next callback, or the end of the run).
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "core/fork_locks.h"

namespace pelmora::callback {

class LogRelay {
 public:
  // deliver(line) receives each line with its newline, on the owner thread.
  LogRelay(std::thread::id owner, std::function<void(const std::string&)> deliver);

  // A piece of log text from any thread.
  void take(std::string_view text);
  // Delivers what waits (owner thread only); with `finish` also a last line
  // that has no newline yet.
  void flush(bool finish = false);
  bool on_owner_thread() const { return std::this_thread::get_id() == owner_; }

 private:
  std::thread::id owner_;
  std::function<void(const std::string&)> deliver_;
  ForkRenewedMutex lock_;
  std::string partial_;
  std::deque<std::string> ready_;
  std::atomic<bool> waiting_{false};
};

}  // namespace pelmora::callback
