// Rows of large coefficients scaled down for HiGHS. Its MIP presolve went
// wrong on rows of integer columns whose coefficients are large beside its
// feasibility tolerance: it crashed on one with coefficients of 2e10 (the row
// that keeps an earlier level of several objectives, or the user's own) at
// 1e-6, and on others called a point optimal that broke them. Scaled by a
// power of 2, which changes no digit, a row keeps its points; HiGHS holds it
// to its tolerance times the scale, about 2^-44 of the largest coefficient
// at the default tolerance: a few hundred units in its last place.
#pragma once

namespace pelmora::solve {

struct CompiledModel;
class HighsInstance;

// The largest coefficient such a row keeps.
inline constexpr double kLargestRowCoefficient = 0x1p24;

// The power of 2 that brings a row whose largest coefficient is `largest`
// (in size) to kLargestRowCoefficient at most; 1 for a row within it.
double row_scale(double largest);

// Scales the user's rows of a MIP whose columns are all integer (those that
// HiGHS's limits refuse stay as they are, for the refusal).
void scale_integer_rows(CompiledModel& c, double refused);

// HiGHS holds a MIP's rows to its integrality tolerance, and computes their
// activities to about a unit in the last place of their largest terms: a
// row with terms of 3e11 (in a model whose semi-continuous switches need a
// tolerance of 6e-9) missed it by 1e-5 by rounding alone, and HiGHS dropped
// the optimum it had found and answered a worse point as optimal. Scales
// the first `rows` rows of the model `highs` holds (the user's) down by a
// power of 2 until their largest term is within 2^46 times `tolerance`
// (their rounding within a sixtieth of it), no coefficient below
// kSmallestScaledCoefficient. Returns whether any row was scaled.
bool scale_rows_to_tolerance(HighsInstance& highs, int rows, double tolerance);

inline constexpr double kSmallestScaledCoefficient = 1e-7;

}  // namespace pelmora::solve
