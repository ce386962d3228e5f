/*
 * Shrinks rows by powers of 2 at two stages: in the compiled model, by the size of their
 * coefficients, and in the model HiGHS already holds, by the size of their terms at the column
 * bounds. Coefficients and both sides of a row shrink together, so its points stay the same, but
 * its activity no longer is the user's.
 */
#include "solve/row_scale.h"

#include <algorithm>
#include <cmath>

#include "solve/compiled_model.h"
#include "solve/highs_c.h"
#include "solve/highs_instance.h"
#include "solve/proofs.h"

namespace pelmora::solve {

// Rounds the exponent up: 3 * 2^24 gives ceil(log2 3) = 2, so a scale of 1/4. NaN and infinity
// give 1.
double row_scale(double largest) {
  if (!(largest > kLargestRowCoefficient) || !std::isfinite(largest)) return 1.0;
  return std::exp2(-std::ceil(std::log2(largest / kLargestRowCoefficient)));
}

void scale_integer_rows(CompiledModel& c, double refused) {
  if (!c.is_mip()) return;
  for (int i = 0; i < c.model_row; ++i) {
    double largest = 0.0;
    bool integral = true;
    // Stops at the first column that is not integer; `largest` is then partial, but such a row is
    // skipped anyway.
    for (int k = c.row_start[i]; k < c.row_start[i + 1] && integral; ++k) {
      largest = std::max(largest, std::fabs(c.row_value[k]));
      int type = c.integrality[c.row_index[k]];
      integral = type == kHighsVarTypeInteger || type == kHighsVarTypeSemiInteger;
    }
    double scale = row_scale(largest);
    if (!integral || scale == 1.0 || largest >= refused) continue;
    c.own_rows();
    for (int k = c.row_start[i]; k < c.row_start[i + 1]; ++k) c.own_value[k] *= scale;
    c.row_lower[i] *= scale;
    c.row_upper[i] *= scale;
    // Makes collect_results compute row activities from the point.
    c.rows_scaled = true;
  }
}

bool scale_rows_to_tolerance(HighsInstance& highs, int rows, double tolerance) {
  if (!(tolerance > 0.0) || rows <= 0) return false;
  LinearForm f = held_form(highs);
  double infinite = INFINITY;  // HiGHS takes values from this size on as infinite
  highs.check(Highs_getDoubleOptionValue(highs.get(), "infinite_bound", &infinite), "Highs_getDoubleOptionValue");
  // An infinite bound counts as 0, so it adds nothing to the row's largest term.
  auto finite_size = [infinite](double v) { return std::fabs(v) < infinite ? std::fabs(v) : 0.0; };
  bool scaled = false;
  for (int i = 0; i < std::min(rows, f.num_row()); ++i) {
    double largest = std::max(finite_size(f.row_lower[i]), finite_size(f.row_upper[i]));
    double smallest = INFINITY;
    for (size_t k = f.row_start[i]; k < f.row_start[i + 1]; ++k) {
      int j = f.index[k];
      double a = std::fabs(f.value[k]);
      if (a == 0.0) continue;
      smallest = std::min(smallest, a);
      largest = std::max(largest, a * std::max(finite_size(f.col_lower[j]), finite_size(f.col_upper[j])));
    }
    // With a tolerance of 6e-9 this is about 4.2e5; a term of 3e11 then asks for a power of 20.
    double held = std::ldexp(tolerance, 46);
    if (!(largest > held) || !std::isfinite(smallest)) continue;
    int power = static_cast<int>(std::ceil(std::log2(largest / held)));
    // A smallest coefficient of 0.001 caps the power at 13, even if the row stays above `held`.
    power = std::min(power, static_cast<int>(std::floor(std::log2(smallest / kSmallestScaledCoefficient))));
    if (power <= 0) continue;
    for (size_t k = f.row_start[i]; k < f.row_start[i + 1]; ++k)
      highs.check(Highs_changeCoeff(highs.get(), i, f.index[k], std::ldexp(f.value[k], -power)), "Highs_changeCoeff");
    // Infinite sides keep their value, since scaled down they could pass for finite ones.
    auto scaled_bound = [&](double v) { return std::fabs(v) < infinite ? std::ldexp(v, -power) : v; };
    highs.check(Highs_changeRowBounds(highs.get(), i, scaled_bound(f.row_lower[i]), scaled_bound(f.row_upper[i])),
                "Highs_changeRowBounds");
    scaled = true;
  }
  return scaled;
}

}  // namespace pelmora::solve
