/*
 * Drives the rewriting of SOS sets, general constraints and piecewise-linear objectives into
 * linear rows and columns. Bounds are settled first, with binary operands marked and then
 * propagated, because the individual reformulations read them for their big-M values and ray
 * lengths. A single Builder carries the data, the bounds and the output through the steps.
 */
#include "reformulate/reformulation.h"

#include <algorithm>

#include "core/errors.h"
#include "reformulate/kinds.h"

namespace pelmora::reformulate {
namespace {

// Relies on the function types having consecutive codes from POLY to LOGISTIC.
bool is_function(int type) { return type >= PMR_GENCONSTR_POLY && type <= PMR_GENCONSTR_LOGISTIC; }

// Columns that AND, OR and indicators take as binary.
std::vector<int> binary_operands(const ModelData& d) {
  const GeneralConstraints& g = d.gen;
  std::vector<char> marked(d.vars.size(), 0);
  for (int k = 0; k < g.size(); ++k) {
    int type = g.type[k];
    if (type != PMR_GENCONSTR_AND && type != PMR_GENCONSTR_OR && type != PMR_GENCONSTR_INDICATOR) continue;
    marked[g.var1[k]] = 1;
    if (type != PMR_GENCONSTR_INDICATOR)
      for (size_t p = g.entries.begin(k); p < g.entries.end(k); ++p) marked[g.col[p]] = 1;
  }
  std::vector<int> out;
  // The marks make the list ascending and free of duplicates, and columns already of type 'B' are
  // left out because they need no change.
  for (int j = 0; j < d.vars.size(); ++j)
    if (marked[j] && d.vars.type[j] != 'B') out.push_back(j);
  return out;
}

void reformulate_general(Builder& b, int gc) {
  switch (int type = b.data.gen.type[gc]) {
    case PMR_GENCONSTR_MAX:
    case PMR_GENCONSTR_MIN: reformulate_max_min(b, gc); break;
    case PMR_GENCONSTR_ABS: reformulate_abs(b, gc); break;
    case PMR_GENCONSTR_AND:
    case PMR_GENCONSTR_OR: reformulate_and_or(b, gc); break;
    case PMR_GENCONSTR_NORM: reformulate_norm(b, gc); break;
    case PMR_GENCONSTR_INDICATOR: reformulate_indicator(b, gc); break;
    case PMR_GENCONSTR_PWL: reformulate_pwl(b, gc); break;
    default:
      if (is_function(type)) reformulate_function(b, gc);
  }
}

}  // namespace

bool Reformulation::adds_integers() const {
  // Integers come from existing columns turned binary as well as from added binary columns.
  return !binary_columns.empty() || std::find(columns.type.begin(), columns.type.end(), 'B') != columns.type.end();
}

bool needs_reformulation(const ModelData& d) { return d.sos.size() > 0 || d.gen.size() > 0 || d.pwl.count > 0; }

Reformulation reformulate(const ModelData& d, const ParamValues& params, bool keep_sos_and_indicators) {
  Reformulation out;
  if (d.pwl.count > 0 && d.objectives.size() > 1)
    fail(PMR_ERROR_NOT_SUPPORTED, "Piecewise-linear objectives in a model with several objectives are not supported");
  Builder b(d, params, out);
  out.binary_columns = binary_operands(d);
  // This has to precede propagate, so that the [0, 1] bounds also tighten the columns connected to
  // these.
  for (int j : out.binary_columns) b.bounds.make_binary(j);
  b.bounds.propagate(d);
  for (int s = 0; s < d.sos.size() && !keep_sos_and_indicators; ++s) reformulate_sos(b, s);
  for (int gc = 0; gc < d.gen.size(); ++gc) {
    // Only indicators are kept on request; the other general constraints are rewritten whatever
    // the flag says.
    if (keep_sos_and_indicators && d.gen.type[gc] == PMR_GENCONSTR_INDICATOR) b.keep_general(gc);
    else reformulate_general(b, gc);
  }
  // A negative entry marks a column without a piecewise-linear objective.
  for (size_t j = 0; j < d.pwl.list_of_var.size(); ++j)
    if (d.pwl.list_of_var[j] >= 0) reformulate_pwl_objective(b, static_cast<int>(j));
  return out;
}

}  // namespace pelmora::reformulate
