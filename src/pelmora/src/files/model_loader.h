// Builds a model from what a model-file reader collected, through the model's
// own building calls, so that every check those calls make applies to files.
#pragma once

#include <memory>

#include "model/model.h"

namespace pelmora::files {

// `data` holds the model as a reader collected it: rows keep their bounds
// (a '<' row with a lower bound other than -infinity is a range, loaded
// without a slack column), general constraints their options text, and
// scenarios their values (PMR_UNDEFINED where unchanged).
std::unique_ptr<Model> build_model(const Environment& env, const ModelData& data);

}  // namespace pelmora::files
