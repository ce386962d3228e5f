// IDs of the embedded service's batch requests. An ID is 32 hexadecimal
// digits: the request's serial number and a tag keyed by a secret of this
// process. Nobody can make a valid ID from the IDs seen before, and the
// service tells an ID it issued from any other text without keeping a list
// of the IDs it has handed out: a request that is discarded leaves nothing.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora::batch {

class BatchIdKey {
 public:
  // Without a key until renew(): no text is an ID of it.
  BatchIdKey() = default;

  // A new secret from the operating system's random source: the IDs of the
  // former key are no longer recognised. Throws Failure when there is no
  // random source.
  void renew();
  // Forgets the secret (a process made by fork() recognises none of its
  // parent's IDs); the next ID made renews it.
  void forget() { keyed_ = false; }

  // The ID of serial number `serial`; makes a key first where there is none.
  std::string id_of(std::uint64_t serial);
  // The serial number of an ID made with this key, or false for any other text.
  bool serial_of(const std::string& id, std::uint64_t* serial) const;

 private:
  std::uint64_t tag(std::uint64_t serial) const;

  bool keyed_ = false;
  std::uint64_t k0_ = 0, k1_ = 0;
};

}  // namespace pelmora::batch
