#include "solve/row_scale.h"

#include <algorithm>
#include <cmath>

#include "solve/compiled_model.h"
#include "solve/highs_c.h"

namespace pelmora::solve {

double row_scale(double largest) {
  if (!(largest > kLargestRowCoefficient) || !std::isfinite(largest)) return 1.0;
  return std::exp2(-std::ceil(std::log2(largest / kLargestRowCoefficient)));
}

void scale_integer_rows(CompiledModel& c, double refused) {
  if (!c.is_mip()) return;
  for (int i = 0; i < c.model_row; ++i) {
    double largest = 0.0;
    bool integral = true;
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
    c.rows_scaled = true;
  }
}

}  // namespace pelmora::solve
