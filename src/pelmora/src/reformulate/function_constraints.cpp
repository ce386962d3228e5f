// Function constraints y = f(x) as piecewise-linear constraints over the
// part of x's range where f is defined and |f| stays within FuncMaxVal.
#include <cmath>

#include "core/errors.h"
#include "reformulate/function_approx.h"
#include "reformulate/kinds.h"

namespace pelmora::reformulate {
namespace {

// More pieces than this make a model no MIP search gets through.
constexpr size_t kMaxPieces = 10000;

[[noreturn]] void too_many_pieces(const Builder& b, const Owner& owner, int x, double lo, double up) {
  fail(PMR_ERROR_NOT_SUPPORTED, owner.label, " would need more than ", static_cast<long long>(kMaxPieces),
       " pieces to approximate its function for variable '", b.column_name(x), "' in [", lo, ", ", up,
       "]; give the variable tighter bounds, or a larger FuncPieceError or FuncPieceLength");
}

}  // namespace

void reformulate_function(Builder& b, int gc) {
  const GeneralConstraints& g = b.data.gen;
  Owner owner = general_owner(b.data, gc);
  int x = g.var1[gc], y = g.var2[gc];
  Function f{g.type[gc], g.dval[gc]};
  if (f.type == PMR_GENCONSTR_POLY) {
    f.p = g.coef.data() + g.entries.begin(gc);
    f.plen = g.entries.size(gc);
  }
  FunctionSettings s = function_settings(b.data, b.params, gc);
  double m = s.max_value >= PMR_INFINITY ? INFINITY : s.max_value;
  double lo = std::max(b.bounds.lower(x), -m), up = std::min(b.bounds.upper(x), m);
  if (std::isinf(lo)) b.missing_bound(x, false, owner);
  if (std::isinf(up)) b.missing_bound(x, true, owner);
  std::optional<Intervals> domain = function_domain(f, lo, up, m, kMaxPieces);
  if (!domain) too_many_pieces(b, owner, x, lo, up);
  if (domain->empty()) {  // x cannot take a value where f is defined
    b.add_infeasible(owner);
    return;
  }
  std::optional<PiecewiseSpec> spec = approximate(f, *domain, s, kMaxPieces);
  if (!spec) too_many_pieces(b, owner, x, lo, up);
  for (double v : spec->y)
    if (!std::isfinite(v))
      fail(PMR_ERROR_NOT_SUPPORTED, owner.label, " takes values beyond the range of numbers for variable '",
           b.column_name(x), "' in [", lo, ", ", up, "]; give the variable tighter bounds or set FuncMaxVal");
  add_lambda_form(b, owner, *spec, x, y);
}

}  // namespace pelmora::reformulate
