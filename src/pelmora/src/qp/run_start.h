// Where HiGHS's QP solver starts a run: the point and basis (its active set)
// of the run before on the same rows and columns, given back to HiGHS after
// the costs or Q changed (which clears them there), for its hot start
// (Session::qp_from_given_start). A run so started takes the steps from the
// last answer to the new one, not those from a point of its own.
#pragma once

#include <vector>

#include "solve/highs_instance.h"

namespace pelmora::solve {

class QpRunStart {
 public:
  // Keeps the point and basis of the answer HiGHS holds; false where it
  // holds no feasible point or no basis.
  bool take(HighsInstance& highs);
  // Gives them back to HiGHS (after take() held); false where HiGHS refused.
  bool give(HighsInstance& highs) const;

 private:
  std::vector<double> col_value_, col_dual_, row_value_, row_dual_;
  std::vector<int> col_status_, row_status_;
};

}  // namespace pelmora::solve
