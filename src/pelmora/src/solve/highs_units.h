// The units in which HiGHS holds a MIP whose values reach 1e8 and beyond.
// HiGHS's tolerances are absolute: its integrality and feasibility
// tolerances of 1e-6 are finer than the rounding of a row with terms of
// 1e11 (about 1e-5), so its own check of each solution dropped the solutions
// of such a model and its search answered a worse point as optimal, or
// "infeasible". Such a model goes to HiGHS with its continuous columns in
// units near their size and each row that holds them in units near its
// largest coefficient, all by powers of 2 (exact both ways): column j's
// value is HiGHS's times col[j], row i is HiGHS's row over row[i]. HiGHS's
// tolerances then mean in those units what they mean at values near 1; the
// library converts every point, bound, cost and row that passes between it
// and HiGHS, and judges each point in the model's own units.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "callback/submissions.h"

namespace pelmora {
struct ModelData;
}

namespace pelmora::solve {

struct CompiledModel;
struct LinearForm;
class HighsInstance;

struct HighsUnits {
  std::vector<double> col, row;  // both empty: the model's own units
  // The objective's terms over this are those of a row that keeps its value
  // (a level of several objectives), in HiGHS's units.
  double objective_row = 1.0;

  bool active() const { return !col.empty(); }
  double column(size_t j) const { return j < col.size() ? col[j] : 1.0; }
  double of_row(size_t i) const { return i < row.size() ? row[i] : 1.0; }

  // A point of the model (PMR_UNDEFINED entries stay so) in HiGHS's units,
  // and one of HiGHS's (its first n values) in the model's.
  void to_highs(std::vector<double>& x) const;
  void to_model(double* x, size_t n) const;
  void to_model(std::vector<double>& x) const { to_model(x.data(), x.size()); }
  // A row over the model's columns as HiGHS is to hold it, its unit noted as
  // that of the next row of HiGHS's.
  void add_row(callback::UserRow& r);
  // Columns added to HiGHS's model in the model's units (binaries).
  void add_columns(int count);
  // A form of the model (as held_form reads it) from HiGHS's units into the
  // model's, or the other way.
  void to_model(LinearForm& f) const;
  void to_highs(LinearForm& f) const;
  // What the rounding of the sums HiGHS forms at x (a point of `d` in the
  // model's units) may leave, in HiGHS's units (solve/evaluate.h).
  double rounding_at(const ModelData& d, const double* x) const;
  // A log line that says which units HiGHS holds the model in.
  std::string described() const;
};

// The power of 2 that brings a row's largest coefficient (its columns'
// units taken) within [1, 2), none of them below kSmallestUnitCoefficient
// (HiGHS drops those at or below 1e-9).
double row_unit(double largest, double smallest);
inline constexpr double kSmallestUnitCoefficient = 1e-7;

// The units for `c` (rows and columns as they go to HiGHS, `d` the model it
// was compiled from): none where no continuous column's size reaches
// kLargeValue (solve/units_choice.cpp says what sizes a column). Only plain
// columns move: integer ones, those HiGHS takes as semi-continuous, and
// those whose bound the solve raises (solve/semi_bounds.h) with the columns
// that rows link them to keep theirs.
HighsUnits choose_units(const CompiledModel& c, const ModelData& d);

// Units for the model `highs` holds (`f`, in the model's units) better than
// its own after a run that HiGHS's check refuted: chosen as above whatever
// the columns' sizes, and the columns held above sized by their values at
// `reference` (the best point found, where there is one). Inactive where
// they are no other than those HiGHS holds the model in.
HighsUnits better_units(const HighsInstance& highs, const LinearForm& f, const CompiledModel& c, const ModelData& d,
                        const std::vector<double>* reference);

inline constexpr double kLargeValue = 1e8;

}  // namespace pelmora::solve
