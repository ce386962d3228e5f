// The IIS of the last computeIIS written as a model in LP format: the
// constraints in the IIS of every kind, the variables they refer to, and
// only the bounds in the IIS (a variable's others free; a binary's within
// [0, 1], semi-continuous domains as they stand). No objective.
#pragma once

#include <string>

#include "files/compressed_stream.h"
#include "model/model.h"

namespace pelmora::files {

// Refused (PMR_ERROR_DATA_NOT_AVAILABLE) when the model holds no IIS.
void write_iis(Model& model, const std::string& path, Compression compression);

}  // namespace pelmora::files
