// The parameter overview that the docstrings of PMR.Param's class and of a
// model's Params class show: an introduction, every documented parameter
// with a one-line meaning under its category, and a pointer to paramHelp().
// The meanings come from the library's parameter table.
#pragma once

#include <string>

namespace rv {

enum class ParamOverview {
  Constants,    // ParamConstClass: names passed to setParam() and friends
  ModelParams,  // ParamClass: parameters read and set as model.Params attributes
};

std::string parameter_overview(ParamOverview which);

}  // namespace rv
