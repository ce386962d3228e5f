#include "batch/batch_id.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>

#include "core/errors.h"

namespace pelmora::batch {
namespace {

// Fills `out` from getrandom(2), or /dev/urandom where the kernel lacks it.
bool random_bytes(unsigned char* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = getrandom(out + got, n - got, 0);
    if (r > 0) {
      got += static_cast<size_t>(r);
    } else if (r < 0 && errno != EINTR) {
      break;
    }
  }
  if (got == n) return true;
  std::FILE* f = std::fopen("/dev/urandom", "rb");
  if (!f) return false;
  bool ok = std::fread(out, 1, n, f) == n;
  std::fclose(f);
  return ok;
}

}  // namespace

std::string new_batch_id() {
  unsigned char bytes[16];
  if (!random_bytes(bytes, sizeof bytes)) fail(PMR_ERROR_INTERNAL, "No random source for a batch ID");
  static const char hex[] = "0123456789abcdef";
  std::string id;
  id.reserve(2 * sizeof bytes);
  for (unsigned char b : bytes) {
    id.push_back(hex[b >> 4]);
    id.push_back(hex[b & 15]);
  }
  return id;
}

}  // namespace pelmora::batch
