// How a function constraint is approximated: its options text ("FuncPieces=3
// FuncMaxVal=100", checked when the constraint is added, never evaluated),
// its FuncPiece* attributes and the model's parameters, in that order.
#pragma once

#include <string>

#include "model/store.h"
#include "params/param_table.h"

namespace pelmora::reformulate {

// One key=value pair of an options text; `param` is the parameter it
// stands for (P_FuncPieces, P_FuncPieceError, P_FuncPieceLength,
// P_FuncPieceRatio or P_FuncMaxVal).
struct FunctionOption {
  int param;
  double value;
};

// The pairs of an options text: blank- or comma-separated, names in any
// letter case, values numbers within the parameter's range (integral for
// FuncPieces), the text at most kMaxOptionsLength long. Anything else is
// refused with PMR_ERROR_INVALID_ARGUMENT.
constexpr size_t kMaxOptionsLength = 1024;
std::vector<FunctionOption> parse_function_options(const char* text);

// The FuncMaxVal that constraint gc's options text gives, or -1 when it
// gives none (the one setting that no attribute holds).
double stored_max_value(const ModelData& d, int gc);

struct FunctionSettings {
  int pieces;          // >= 2: that many pieces; 1: pieces of `length`;
                       // 0 or -1: absolute error within `error`; -2: relative error
  double error, length;
  double ratio;        // -1: breakpoints on the function; 0..1: from below (0) to above (1)
  double max_value;    // |x| and |f(x)| stay within it
};

FunctionSettings function_settings(const ModelData& d, const ParamValues& p, int gc);

}  // namespace pelmora::reformulate
