/*
 * Makes and recognises batch IDs. An ID is the serial number followed by its SipHash tag, each as
 * 16 hexadecimal digits, under a 128-bit key from the system's random source. Reading one back
 * recomputes the tag from the serial and compares, so a new key invalidates the earlier IDs.
 */
#include "batch/batch_id.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/errors.h"

namespace pelmora::batch {
namespace {

constexpr int kHexDigits = 16;  // of each half of an ID

// Fills `out` from getrandom(2), or /dev/urandom where the kernel lacks it.
bool random_bytes(unsigned char* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    // getrandom may return fewer bytes than asked for, so the loop goes on from `got`. An
    // interrupted call is repeated; other errors lead to the file.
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
  // Fills the buffer from its start again, over anything getrandom had already delivered.
  bool ok = std::fread(out, 1, n, f) == n;
  std::fclose(f);
  return ok;
}

// b must lie between 1 and 63: at 0 the right shift would be by 64, which is undefined.
std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  std::uint64_t v0, v1, v2, v3;
  void rounds(int n) {
    for (int i = 0; i < n; ++i) {
      v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
      v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
      v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
      v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
    }
  }
  void absorb(std::uint64_t m) {
    v3 ^= m;
    rounds(2);
    v0 ^= m;
  }
};

// SipHash-2-4 of the eight bytes of `m`: a keyed pseudo-random function.
std::uint64_t siphash(std::uint64_t k0, std::uint64_t k1, std::uint64_t m) {
  SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
             k1 ^ 0x7465646279746573ULL};
  s.absorb(m);
  // SipHash ends with a block whose top byte is the length. Eight bytes fill one block exactly, so
  // no leftover bytes join it.
  s.absorb(std::uint64_t{8} << 56);  // the message length
  s.v2 ^= 0xff;
  s.rounds(4);
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

void put_hex(std::string& out, std::uint64_t v) {
  static const char hex[] = "0123456789abcdef";
  // Goes from the top digit down and keeps leading zeros, so the width is fixed: 26 gives fourteen
  // zeros and then "1a".
  for (int shift = 4 * (kHexDigits - 1); shift >= 0; shift -= 4) out.push_back(hex[(v >> shift) & 15]);
}

// The value of 16 lower-case hexadecimal digits, or false.
bool read_hex(const char* text, std::uint64_t* v) {
  std::uint64_t value = 0;
  for (int i = 0; i < kHexDigits; ++i) {
    char c = text[i];
    // Upper-case digits are refused, so an ID has just one accepted spelling.
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  *v = value;
  return true;
}

}  // namespace

void BatchIdKey::renew() {
  std::uint64_t k[2];
  // Filled into a local array, so a failure leaves the former key in force.
  if (!random_bytes(reinterpret_cast<unsigned char*>(k), sizeof k))
    fail(PMR_ERROR_INTERNAL, "No random source for a batch ID");
  k0_ = k[0];
  k1_ = k[1];
  keyed_ = true;
}

std::string BatchIdKey::id_of(std::uint64_t serial) {
  if (!keyed_) renew();
  std::string id;
  id.reserve(2 * kHexDigits);
  put_hex(id, serial);
  put_hex(id, tag(serial));
  return id;
}

bool BatchIdKey::serial_of(const std::string& id, std::uint64_t* serial) const {
  std::uint64_t s, t;
  // The size test must come before read_hex, which reads 16 characters without looking for an end.
  // *serial is untouched unless the tag matches.
  if (!keyed_ || id.size() != 2 * kHexDigits || !read_hex(id.data(), &s) || !read_hex(id.data() + kHexDigits, &t) ||
      t != tag(s))
    return false;
  *serial = s;
  return true;
}

std::uint64_t BatchIdKey::tag(std::uint64_t serial) const { return siphash(k0_, k1_, serial); }

}  // namespace pelmora::batch
