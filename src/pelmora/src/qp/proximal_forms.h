// The forms of a continuous QP that the proximal runs of HiGHS's QP solver
// take (qp/again.h), and the proximal term they carry.
#pragma once

#include <vector>

#include "solve/proofs.h"

namespace pelmora::solve {

// The scale of each column of the slack form (slack_form), a power of 2 so
// that scaling is exact: for a column of `f` its size (column_sizes), for a
// slack the largest of its row's finite sides and of the sizes of its terms
// summed (1 where these are 0). HiGHS's QP solver takes no scaling of its
// own and holds absolute tolerances: on columns in kW up to 1e5 its reduced
// costs stay too far from the QP's for the answer to be proved, and on
// residuals near 1e-2 it cycles.
std::vector<double> column_scales(const LinearForm& f);

// `f` with a slack column per row (after f's columns): row i becomes
// a_i x - s_i = 0, and s_i takes the row's sides as bounds. Every column's
// first Hessian entry is its diagonal one (0 where f has none); the costs
// are set per run.
LinearForm slack_form(const LinearForm& f);

// `f` itself, every column's first Hessian entry its diagonal one. A QP
// whose Q involves few columns keeps few columns off their bounds at each
// answer in this form; with a slack per row, every row that is not tight
// adds one more, and the runs' steps grow with their number.
LinearForm own_form(const LinearForm& f);

// Scales the objective of `g` by a power of 2 that brings the geometric
// mean of its costs and Hessian entries (those not 0) near 1; the factor.
// HiGHS's tolerances are absolute on the gradient too, and bringing the
// largest entry to 1 instead left the others below them on some QPs.
double balance_objective(LinearForm& g);

// Adds sense * rho to the diagonal of `g` (a form above), where rho is
// kProximalWeight times the largest entry of its Hessian and, with
// `against_costs`, of its costs (1 where all are 0); the rho. A weak term
// leaves the answers of the runs at vertices of the linear columns, where
// HiGHS's steps are cheap; one that matches the largest cost keeps a form
// whose Q is far below its costs strictly convex.
double add_proximal_term(LinearForm& g, bool against_costs);

}  // namespace pelmora::solve
