// A continuous QP whose Q is diagonal (its objective separable), solved
// through its dual over the rows: for
// multipliers y of the rows, the columns' best point within their bounds is
// x_j = clip(-(c - A'y)_j / q_j), so the dual is a smooth concave function of
// y alone, maximised under the sign each row's side gives y by projected
// Newton steps whose systems (A D A' over the rows free to move, D the
// inverse of Q over the columns inside their bounds) are solved by
// conjugate gradients. Only products with the rows are formed: where random
// sparse rows fill any factor of the KKT system in (PIQP's and ProxQP's
// alike), this takes seconds.
#pragma once

#include <vector>

#include "qp/answer.h"
#include "solve/proofs.h"

namespace pelmora::solve {

// Whether `f` has that shape: sense * Q diagonal, positive on every column
// but range rows' slacks and a few others (kept aside), none negative.
bool separable_dual_fits(const LinearForm& f);

// `tolerance`: the residual on the rows (their sides' violation and the
// complementarity of their multipliers) at which the run ends. Ends Failed
// where the steps stall; asks the budget's stop and seconds between
// conjugate-gradient steps, and its no_point once where the dual passes
// the objective's largest value over the bounds (NoPoint where it answers).
// `start`: row multipliers (as an answer's row_dual) to start from, where
// given (a QP like one solved before).
QpAnswer separable_dual(const LinearForm& f, double tolerance, const QpBudget& budget,
                        const std::vector<double>* start = nullptr);

}  // namespace pelmora::solve
