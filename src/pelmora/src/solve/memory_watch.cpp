/*
 * Measures the process's resident memory and compares it with a hard and a soft limit.
 * MemoryWatch::check reads the size through resident_bytes, which tries /proc first and getrusage
 * after it, and keeps the time and size of the reading in atomics that the threads share.
 * hard_limit_text reports that kept size without reading again, so a check has to come before it.
 */
#include "solve/memory_watch.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "core/text.h"

namespace pelmora::solve {
namespace {

// Reading /proc costs a few microseconds: interrupt checks that come more
// often than this use the last reading.
constexpr long long kIntervalNs = 5'000'000;
constexpr double kBytesPerGb = 1e9;

long long now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The second field of /proc/self/statm: resident pages. 0 when unreadable.
size_t statm_resident_pages() {
  int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128];
  ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return 0;
  // strtoull needs a terminated string; the read left one byte free for this.
  text[got] = '\0';
  char* end = nullptr;
  std::strtoull(text, &end, 10);  // total program size
  if (end == text) return 0;
  const char* resident = end;
  unsigned long long pages = std::strtoull(resident, &end, 10);
  return end == resident ? 0 : static_cast<size_t>(pages);
}

}  // namespace

size_t resident_bytes() {
  if (size_t pages = statm_resident_pages()) {
    long page = ::sysconf(_SC_PAGESIZE);
    return pages * static_cast<size_t>(page > 0 ? page : 4096);
  }
  struct rusage usage {};
  if (::getrusage(RUSAGE_SELF, &usage) == 0) return static_cast<size_t>(usage.ru_maxrss) * 1024;  // kilobytes
  return 0;
}

// A limit of 1e100 or more counts as none. active_ is computed from both limits, so they must stay
// declared before it.
MemoryWatch::MemoryWatch(const ParamValues& p)
    : hard_gb_(p.get_dbl(P_MemLimit)), soft_gb_(p.get_dbl(P_SoftMemLimit)), active_(hard_gb_ < 1e100 || soft_gb_ < 1e100) {}

MemoryWatch::Verdict MemoryWatch::check(bool whenever) {
  if (!active_) return Verdict::Within;
  long long now = now_ns(), last = last_ns_.load(std::memory_order_relaxed);
  if (whenever) {
    // One thread reads at a time; the others go on without waiting.
    if (last != 0 && now - last < kIntervalNs) return Verdict::Within;
    if (!last_ns_.compare_exchange_strong(last, now)) return Verdict::Within;
  } else {
    last_ns_.store(now);
  }
  size_t bytes = resident_bytes();
  last_bytes_.store(bytes);
  double gb = static_cast<double>(bytes) / kBytesPerGb;
  // The hard limit is tested first, so a size above both gives Hard; a size equal to a limit does
  // not exceed it.
  if (gb > hard_gb_) return Verdict::Hard;
  if (gb > soft_gb_) return Verdict::Soft;
  return Verdict::Within;
}

std::string MemoryWatch::hard_limit_text() const {
  // Rounded to three decimals: 1234567890 bytes are shown as 1.235 GB.
  double gb = std::round(static_cast<double>(last_bytes_.load()) / kBytesPerGb * 1000.0) / 1000.0;
  return cat("Out of memory: the process holds ", gb, " GB, more than MemLimit (", hard_gb_, " GB)");
}

}  // namespace pelmora::solve
