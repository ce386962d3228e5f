// HiGHS's C API, the only part of HiGHS this library uses. Its header
// declares a static function it never defines; that warning is HiGHS's own.
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include "interfaces/highs_c_api.h"
#pragma GCC diagnostic pop
