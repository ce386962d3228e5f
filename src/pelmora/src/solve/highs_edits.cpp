#include "solve/highs_edits.h"

#include <algorithm>

#include "pelmora_c.h"
#include "solve/compiled_model.h"
#include "solve/highs_c.h"
#include "solve/highs_instance.h"

namespace pelmora::solve {

void add_rows(HighsInstance& highs, const std::vector<callback::UserRow>& rows) {
  if (rows.empty()) return;
  std::vector<double> lower, upper, value;
  std::vector<int> start, index;
  for (const callback::UserRow& r : rows) {
    lower.push_back(r.lower);
    upper.push_back(r.upper);
    start.push_back(static_cast<int>(index.size()));
    index.insert(index.end(), r.index.begin(), r.index.end());
    value.insert(value.end(), r.value.begin(), r.value.end());
  }
  index.push_back(0);  // keeps data() valid when every row is empty
  value.push_back(0.0);
  highs.check(Highs_addRows(highs.get(), static_cast<int>(rows.size()), lower.data(), upper.data(),
                            static_cast<int>(index.size()) - 1, start.data(), index.data(), value.data()),
              "Highs_addRows");
}

void set_relaxed(HighsInstance& highs, const CompiledModel& c, bool relaxed) {
  if (!c.is_mip()) return;
  std::vector<int> types = relaxed ? std::vector<int>(c.num_col, kHighsVarTypeContinuous) : c.integrality;
  highs.check(Highs_changeColsIntegralityByRange(highs.get(), 0, c.num_col - 1, types.data()),
              "Highs_changeColsIntegralityByRange");
  // A semi-continuous column x in {0} u [lo, up] relaxes to [min(lo, 0), max(up, 0)].
  std::vector<int> semi;
  std::vector<double> lower, upper;
  for (int j = 0; j < c.num_col; ++j) {
    if (c.integrality[j] != kHighsVarTypeSemiContinuous && c.integrality[j] != kHighsVarTypeSemiInteger) continue;
    semi.push_back(j);
    lower.push_back(relaxed ? std::min(c.col_lower[j], 0.0) : c.col_lower[j]);
    upper.push_back(relaxed ? std::max(c.col_upper[j], 0.0) : c.col_upper[j]);
  }
  if (!semi.empty())
    highs.check(Highs_changeColsBoundsBySet(highs.get(), static_cast<int>(semi.size()), semi.data(), lower.data(),
                                            upper.data()),
                "Highs_changeColsBoundsBySet");
}

void set_objective(HighsInstance& highs, const std::vector<double>& cost, double offset) {
  if (!cost.empty())
    highs.check(Highs_changeColsCostByRange(highs.get(), 0, static_cast<int>(cost.size()) - 1, cost.data()),
                "Highs_changeColsCostByRange");
  highs.check(Highs_changeObjectiveOffset(highs.get(), offset), "Highs_changeObjectiveOffset");
}

void defined_entries(const std::vector<double>& x, std::vector<int>& index, std::vector<double>& value) {
  for (size_t j = 0; j < x.size(); ++j)
    if (x[j] < PMR_UNDEFINED) {
      index.push_back(static_cast<int>(j));
      value.push_back(x[j]);
    }
}

void set_start(HighsInstance& highs, const std::vector<double>& x) {
  std::vector<int> index;
  std::vector<double> value;
  defined_entries(x, index, value);
  if (index.empty()) return;
  if (index.size() == x.size() && static_cast<int>(x.size()) == Highs_getNumCol(highs.get()))
    highs.check(Highs_setSolution(highs.get(), x.data(), nullptr, nullptr, nullptr), "Highs_setSolution");
  else
    highs.check(Highs_setSparseSolution(highs.get(), static_cast<int>(index.size()), index.data(), value.data()),
                "Highs_setSparseSolution");
}

bool feasible_solution(const HighsInstance& highs, int n, std::vector<double>& x) {
  int status = 0;
  if (Highs_getIntInfoValue(highs.get(), "primal_solution_status", &status) != kHighsStatusOk ||
      status != kHighsSolutionStatusFeasible)
    return false;
  std::vector<double> all(std::max(Highs_getNumCol(highs.get()), n));
  if (Highs_getSolution(highs.get(), all.data(), nullptr, nullptr, nullptr) == kHighsStatusError) return false;
  x.assign(all.begin(), all.begin() + n);
  return true;
}

}  // namespace pelmora::solve
