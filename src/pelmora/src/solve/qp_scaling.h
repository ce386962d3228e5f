// The units in which a continuous QP goes to HiGHS's QP solver (and to ProxQP).
//
// HiGHS drops every Hessian entry at or below 1e-9 in size (and refuses one
// at or above 1e15), holds absolute tolerances and adds 1e-7 to Q's diagonal:
// a QP whose Q is stated per dollar squared or per watt squared (entries of
// 1e-10 and below) would be solved without its curvature, often as the LP
// that is left, and one with entries near 1e-7 would be solved with the
// optimum moved; nor does its QP solver scale columns of its own, so that a
// least-squares fit over columns of t, t^2, ..., t^8 may end with its rows
// broken. The QP is therefore handed over in other units: its columns and its
// objective scaled by powers of 2 (exact, so that only the units change) to
// bring the entries of Q and of the matrix near 1, within the range HiGHS
// keeps.
#pragma once

#include <vector>

#include "solve/proofs.h"

namespace pelmora::solve {

// x_j = column[j] * x'_j for the scaled column x'_j (empty: every scale 1);
// the scaled objective is the QP's times `objective`, so that the scaled
// QP's row duals are the QP's times `objective` and its reduced costs the
// QP's times `objective` and the column's scale.
struct QpScaling {
  std::vector<double> column;
  double objective = 1.0;
};

// The scaling for the QP `f` (its whole Hessian). A column with a diagonal
// entry in Q brings it near the geometric mean of those entries (Q being
// positive semi-definite, its other entries then lie at or below that), any
// other column the geometric mean of its matrix entries near 1, as far as
// its matrix entries and bounds stay within what HiGHS keeps. The
// objective's factor then brings the geometric mean of the Hessian's entries
// near 1, within the range in which HiGHS keeps all of them where one exists
// (else it keeps the largest).
QpScaling choose_qp_scaling(const LinearForm& f);

// The further factor (a power of 2, at least 1) by which PIQP gets the
// objective of `scaled`, the QP scaled as `k` says. PIQP equilibrates each
// column by its largest entry, in Q and in the rows alike, and leaves the
// costs as they are: where k scaled the objective down to bring Q's entries
// near 1 while the rows' entries are far larger, Q's curvature is lost
// beside the rows after that, and PIQP takes more iterations than on the QP
// in its own units (BOYD1: Q's entries near 359, the rows' near 9e4; 42
// iterations against 30, 24 with Q's entries brought to the rows' size).
// The factor brings the geometric mean of Q's entries to the rows' there,
// where that takes a factor of 2^4 at least. Where Q's entries lie below 1
// in the QP's units, k scaled the objective up, and bringing them to the
// rows' size slowed PIQP instead (STADAT1: Q's entries 1e-3, the rows' 1e3;
// 203 iterations against 58): the factor stays 1 there.
double piqp_objective_factor(const LinearForm& scaled, const QpScaling& k);

// `f` in the columns x_j / scale[j]: costs and Hessian entries times the
// scales, bounds over them, the matrix's entries times them.
void scale_columns(LinearForm& f, const std::vector<double>& scale);
// `f`'s objective (costs, Hessian, offset) times `factor`.
void scale_objective(LinearForm& f, double factor);

// `f` scaled as `k` says.
LinearForm scaled_form(const LinearForm& f, const QpScaling& k);

}  // namespace pelmora::solve
