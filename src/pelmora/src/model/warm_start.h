// What the next solve of a model starts from: the basis of its last LP solve
// (or the one the user gave through VBasis and CBasis) and the solution of
// its last MIP solve. Updates carry both along: new columns come nonbasic at
// a bound, new rows basic, new variables without a start value; removed
// elements leave. Bounds are not consulted here: the solve places each
// nonbasic column at a bound its current bounds allow.
#pragma once

#include <vector>

#include "model/store.h"

namespace pelmora {

struct WarmStart {
  std::vector<int> vbasis, cbasis;  // VBasis and CBasis codes; both empty when there is no basis
  std::vector<double> solution;     // per variable, PMR_UNDEFINED where unknown; empty when none

  bool has_basis() const { return !vbasis.empty() || !cbasis.empty(); }
  void clear() { *this = WarmStart(); }

  // Gives a model without a basis one (columns nonbasic at a bound, rows
  // basic), for the user's VBasis and CBasis writes to change.
  void ensure_basis(int num_vars, int num_rows);

  // An update appended columns and rows: the committed sizes are now these.
  void grow(int num_vars, int num_rows);
  // An update removes the elements whose flag is 0 (`rows` as before the
  // removal). A basic column that goes hands its place in the basis to a
  // nonbasic row it was in, so that the basis keeps its size.
  void keep(const std::vector<char>& keep_var, const std::vector<char>& keep_row, const Rows& rows);

 private:
  void promote_rows_of_leaving_columns(const std::vector<char>& keep_var, const std::vector<char>& keep_row,
                                       const Rows& rows);
};

}  // namespace pelmora
