// The functions of function constraints, where each is defined, and their
// piecewise-linear approximations over a variable's range.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "reformulate/function_settings.h"
#include "reformulate/lambda_form.h"

namespace pelmora::reformulate {

struct Function {
  int type;                   // PMR_GENCONSTR_POLY .. PMR_GENCONSTR_LOGISTIC
  double a = 0.0;             // base or exponent
  const double* p = nullptr;  // polynomial coefficients, highest power first
  size_t plen = 0;
  double operator()(double x) const;
};

using Intervals = std::vector<std::pair<double, double>>;

// The parts of [lo, up] (finite) where f is defined and |f(x)| stays within
// `max_value`, in increasing order; empty when there are none, nullopt when
// there are more than `max_parts`.
std::optional<Intervals> function_domain(const Function& f, double lo, double up, double max_value,
                                         size_t max_parts);

// Breakpoints approximating f over the intervals (a gap between intervals
// is a segment f does not run along), placed as the settings say; nullopt
// when that takes more than `max_pieces` pieces.
std::optional<PiecewiseSpec> approximate(const Function& f, const Intervals& domain, const FunctionSettings& s,
                                         size_t max_pieces);

}  // namespace pelmora::reformulate
