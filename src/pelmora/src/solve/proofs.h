// Proofs of infeasibility and unboundedness, checked in floating point
// against the model they are about: the user's linear model (for FarkasDual
// and UnbdRay) or the one a HiGHS instance holds (to settle HiGHS's own
// answer, solve/settle.h), where they are proofs about its continuous
// relaxation without the quadratic objective.
//
//  - infeasible: multipliers y_i per row with y_i >= 0 on rows without a
//    lower side, y_i <= 0 on rows without an upper side and either sign on
//    the others (a positive multiplier takes the upper side, a negative one
//    the lower), so that y'A x <= y'b holds for every x that keeps the rows;
//    the proof is by how much the least value of y'A x over the bounds of x
//    exceeds y'b. It is positive: no x keeps rows and bounds.
//  - unbounded: a direction d along which every row and bound stays kept
//    (A d within each row's sides, d_j >= 0 where x_j has a lower bound,
//    d_j <= 0 where it has an upper one), the objective improves (c'd < 0
//    minimising, c'd > 0 maximising) and a quadratic objective stays flat
//    (Q d = 0). With a point that keeps the model it proves the model
//    unbounded; alone, that the model has no optimum.
#pragma once

#include <cstddef>
#include <vector>

#include "model/store.h"

namespace pelmora::solve {

class HighsInstance;

// A model in row-wise form; sides and bounds beyond +-1e100 are missing.
struct LinearForm {
  int sense = 1;  // 1 minimise, -1 maximise
  double offset = 0.0;
  std::vector<double> cost, col_lower, col_upper, row_lower, row_upper;
  std::vector<size_t> row_start{0};
  std::vector<int> index;
  std::vector<double> value;
  std::vector<int> integrality;  // HiGHS's column types; empty when all are continuous
  // The quadratic objective's lower triangle by columns (HiGHS's form); empty without one.
  std::vector<int> hessian_start, hessian_index;
  std::vector<double> hessian_value;
  // Whether sense * Q is known to be positive definite over the columns it
  // involves (the convexity check found no pivot near zero): Q d = 0 holds them at 0.
  bool hessian_definite = false;
  // The units HiGHS held the columns and rows in (solve/highs_units.h), in
  // which keeps_model holds them to its tolerance; empty: 1.
  std::vector<double> col_unit, row_unit;

  int num_col() const { return static_cast<int>(cost.size()); }
  int num_row() const { return static_cast<int>(row_lower.size()); }
  // Columns, rows and nonzeros (of the matrix and of Q): what a pass to HiGHS copies.
  double entries() const {
    return static_cast<double>(num_col()) + num_row() + static_cast<double>(index.size() + hessian_value.size());
  }
  bool semi(int j) const;
  // Bounds of the continuous relaxation: a semi-continuous column's include 0.
  double relaxed_lower(int j) const;
  double relaxed_upper(int j) const;
};

// The user's linear rows, bounds and objective.
LinearForm user_form(const ModelData& d);
// The model `highs` holds now (the objective a level set, rows added since),
// in HiGHS's units.
LinearForm held_form(HighsInstance& highs);
// The same in the model's units (solve/highs_units.h).
LinearForm model_form(HighsInstance& highs);

// Q d for a vector d, from the lower triangle of `f`'s Hessian (zero without one).
std::vector<double> hessian_times(const LinearForm& f, const std::vector<double>& d);

// y'A: the coefficients of the sum of `f`'s rows taken y_i times each.
std::vector<double> row_combination(const LinearForm& f, const std::vector<double>& y);

// Checks the multipliers y (tiny ones of the wrong sign become 0) and
// computes the proof; false when they prove nothing.
bool check_farkas(const LinearForm& f, std::vector<double>& y, double& proof);
// Checks the direction `ray` (tiny moves past a finite bound become 0); its
// gain counts against the rounding of the terms it moves.
bool check_ray(const LinearForm& f, std::vector<double>& ray);
// Whether x keeps the rows, bounds and column types within the tolerances
// (relative to sides beyond 1 in size, or beyond their units).
bool keeps_model(const LinearForm& f, const std::vector<double>& x, double tolerance, double integrality_tolerance);

// HiGHS proves nothing for a model whose matrix is empty. A row without terms
// whose sides exclude 0 by more than `tolerance` is a proof by itself (the
// one violated most is taken); false when there is none.
bool constant_row_farkas(const LinearForm& f, double tolerance, std::vector<double>& y);
// A column's bounds or a row's sides that cross by more than `tolerance`:
// no point keeps them.
bool crossed_bounds(const LinearForm& f, double tolerance);
// A column in no row and outside the quadratic objective that the objective
// drives towards a missing bound.
bool free_column_ray(const LinearForm& f, std::vector<double>& ray);
// Whether some column lacks its bound on the side towards which the
// objective improves; without one, no direction of `f` improves it. Columns
// of the quadratic objective do not count where Q among the columns that
// may move is diagonally dominant (so positive definite: Q d = 0 holds them).
bool may_improve_without_end(const LinearForm& f);
// The linear model whose solutions within [-1, 1] are the directions of
// `f`'s relaxation (rows and bounds at 0 where they are finite, Q d = 0);
// a negative optimum is at a proof that `f` has no optimum. Its columns are
// those of `f` that a direction may move (`columns` lists them, in order):
// the others are 0 in every direction; its first rows are f's, in order.
// With `units`, each column is in a unit of its own (a power of 2, listed
// there: f's direction is each column's value times its unit) that brings
// its cost near 1, for costs too far apart for HiGHS's tolerances to hold
// them in one unit.
LinearForm direction_form(const LinearForm& f, std::vector<int>& columns, std::vector<double>* units = nullptr);
// Whether the costs of `columns` of `f` lie so far apart (beyond 1e6) that
// in one unit HiGHS's tolerances would not see the small ones.
bool costs_far_apart(const LinearForm& f, const std::vector<int>& columns);

// HiGHS's Farkas multipliers (in the sign convention above) and its primal
// ray for the linear model it holds, sized to `f` (in the model's units);
// false when it has none.
// Without `solve_for_them`, only multipliers its last run left: HiGHS
// otherwise solves the model again without presolve to find them, without
// a limit but its time limit (solve/violation_form.h).
bool highs_farkas(HighsInstance& highs, const LinearForm& f, std::vector<double>& y, bool solve_for_them);
bool highs_ray(HighsInstance& highs, const LinearForm& f, std::vector<double>& ray);

// Hands `f` (in HiGHS's units where `highs` has units of its own) to
// `highs`: its continuous relaxation as a linear model, or the whole model
// (column types and quadratic objective).
void pass_form(const LinearForm& f, HighsInstance& highs, bool whole = false);

}  // namespace pelmora::solve
