// Bounds of the model's columns as the big-M choices and the function
// approximations use them: the stored bounds (types applied), tightened by
// a few rounds of simple propagation through the linear rows and the general
// constraints. The tightened bounds are implied by the model, so a big-M
// taken from them cuts off no feasible point; they are never imposed.
#pragma once

#include <vector>

#include "model/store.h"

namespace pelmora::reformulate {

class ImpliedBounds {
 public:
  explicit ImpliedBounds(const ModelData& d);

  double lower(int j) const { return lower_[j]; }
  double upper(int j) const { return upper_[j]; }
  // The column's own bounds (types applied), before any propagation.
  double own_lower(int j) const { return own_lower_[j]; }
  double own_upper(int j) const { return own_upper_[j]; }
  int size() const { return static_cast<int>(lower_.size()); }

  // A column taken as binary: bounds intersected with [0, 1], integral.
  void make_binary(int j);
  // Bounds of an auxiliary column appended after the others.
  void append(double lo, double up, bool integral);

  // Rounds of propagation through rows and general constraints, until
  // nothing changes much (at most a handful).
  void propagate(const ModelData& d);

 private:
  bool tighten_lower(int j, double v);
  bool tighten_upper(int j, double v);
  bool through_rows(const Rows& r);
  bool through_general(const GeneralConstraints& g);

  std::vector<double> lower_, upper_, own_lower_, own_upper_;
  std::vector<char> integral_;
};

}  // namespace pelmora::reformulate
