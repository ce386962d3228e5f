// One result of the tuner: the parameter values that differ from the
// settings the model had when it was tuned.
#pragma once

#include <vector>

namespace pelmora {

struct ParamSetting {
  int param;     // ParamId of an int or double parameter
  double value;  // an int parameter's value is integral
};

struct TuneResult {
  std::vector<ParamSetting> settings;  // empty: the model's own settings won
};

}  // namespace pelmora
