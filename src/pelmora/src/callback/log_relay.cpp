/*
 * Collects text under the lock, moves finished lines to a queue and, on the owner thread, hands
 * them out in order.
 */
#include "callback/log_relay.h"

namespace pelmora::callback {

LogRelay::LogRelay(std::thread::id owner, std::function<void(const std::string&)> deliver)
    : owner_(owner), deliver_(std::move(deliver)) {}

void LogRelay::take(std::string_view text) {
  {
    std::lock_guard<ForkRenewedMutex> g(lock_);
    partial_.append(text);
    size_t begin = 0;
    for (size_t nl = partial_.find('\n'); nl != std::string::npos; nl = partial_.find('\n', begin)) {
      ready_.push_back(partial_.substr(begin, nl + 1 - begin));
      begin = nl + 1;
    }
    // After "ab\ncd", "ab\n" is queued and "cd" stays for the next piece.
    partial_.erase(0, begin);
    waiting_ = !ready_.empty();
  }
  if (on_owner_thread()) flush();
}

void LogRelay::flush(bool finish) {
  if (!waiting_.load() && !finish) return;
  std::deque<std::string> lines;
  {
    std::lock_guard<ForkRenewedMutex> g(lock_);
    lines.swap(ready_);
    if (finish && !partial_.empty()) {
      lines.push_back(partial_ + "\n");
      partial_.clear();
    }
    waiting_ = false;
  }
  // Delivery runs on the swapped-out lines without the lock, so deliver_ may itself log through
  // take.
  for (const std::string& line : lines) deliver_(line);
}

}  // namespace pelmora::callback
