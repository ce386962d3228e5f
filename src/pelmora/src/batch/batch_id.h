// IDs of the embedded service's batch requests.
#pragma once

#include <string>

namespace pelmora::batch {

// 32 hexadecimal digits from the operating system's random source: an
// opaque key that nobody can guess from the IDs seen before.
std::string new_batch_id();

}  // namespace pelmora::batch
