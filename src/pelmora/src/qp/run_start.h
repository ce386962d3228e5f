// Where HiGHS's QP solver starts a run: the point and basis (its active set)
// of the run before on the same rows and columns, given back to HiGHS after
// the costs or Q changed (which clears them there), for its hot start
// (Session::qp_from_given_start). A run so started takes the steps from the
// last answer to the new one, not those from a point of its own. Also the
// answer of a hierarchy's earlier level (solve/hierarchy.h), where a
// continuous QP's level starts.
#pragma once

#include <vector>

#include "solve/highs_instance.h"

namespace pelmora::solve {

class BasisFile;
class ScaledQp;

class QpRunStart {
 public:
  // Keeps the point and basis of the answer HiGHS holds; false where it
  // holds no feasible point or no basis.
  bool take(HighsInstance& highs);
  // Gives them back to HiGHS (after take() held); false where HiGHS refused.
  // The basis goes in `file` where one is given and can be written.
  bool give(HighsInstance& highs, BasisFile* file = nullptr) const;
  // Keeps the point x of an earlier level (in HiGHS's columns), the basis
  // HiGHS holds after that level's run, and the count of its free
  // directions: the columns and rows at a bound whose dual is within
  // HiGHS's dual feasibility tolerance of 0 (the level's optimal face
  // spans at most that many directions at x), and the columns at a bound
  // that the level's `allowance` (how much its objective may give up) lets
  // cross their whole range (it does not hold them).
  bool take_point(HighsInstance& highs, const std::vector<double>& x, double allowance);
  int free_directions() const { return free_directions_; }
  // Gives that point to HiGHS in the columns of `qp`'s form (each over its
  // scale; its row activities worked out there), with that basis written to
  // `file` (which HiGHS takes without factorising it; given as by give()
  // where the file cannot be written); the rows added since (the allowance
  // rows) are basic.
  bool give_in(HighsInstance& highs, const ScaledQp& qp, BasisFile& file) const;

 private:
  std::vector<double> col_value_, col_dual_, row_value_, row_dual_;
  std::vector<int> col_status_, row_status_;
  int free_directions_ = 0;
};

}  // namespace pelmora::solve
