#include "feasrelax/violation_caps.h"

#include <algorithm>
#include <cmath>

#include "reformulate/implied_bounds.h"

namespace pelmora::feasrelax {
namespace {

// The least (`upper` false) or largest value of row i's own terms.
double row_reach(const Rows& r, int i, int first_artificial, const reformulate::ImpliedBounds& b, bool upper) {
  double total = 0.0;
  for (size_t p = r.offsets.begin(i); p < r.offsets.end(i); ++p) {
    int j = r.col[p];
    double a = r.val[p];
    if (j >= first_artificial || a == 0.0) continue;
    total += a * ((a > 0) == upper ? b.upper(j) : b.lower(j));
  }
  return total;
}

}  // namespace

std::vector<double> violation_caps(const ModelData& elastic, const std::vector<Relaxed>& relaxed,
                                   int first_artificial, double big_m) {
  reformulate::ImpliedBounds bounds(elastic);
  bounds.propagate(elastic);
  const Rows& r = elastic.rows;
  std::vector<double> caps;
  caps.reserve(relaxed.size());
  for (const Relaxed& k : relaxed) {
    int i = k.row;
    double need = k.raises ? r.lo[i] - row_reach(r, i, first_artificial, bounds, false)
                           : row_reach(r, i, first_artificial, bounds, true) - r.hi[i];
    // Opposite infinities (no bound in either direction) leave NaN: unbounded too.
    caps.push_back(std::isnan(need) ? big_m : std::clamp(need, 0.0, big_m));
  }
  return caps;
}

}  // namespace pelmora::feasrelax
