// The library's own batch service: jobs run on a bounded pool of worker
// threads of this process and are kept for as long as it lives.
#pragma once

#include <memory>

#include "batch/service.h"

namespace pelmora::batch {

// The one embedded service of the process, made on first use.
std::shared_ptr<Service> embedded_service();

}  // namespace pelmora::batch
