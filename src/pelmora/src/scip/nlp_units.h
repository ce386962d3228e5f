// The units in which the interior-point solve (scip/interior_point.h) hands
// a continuous model to Ipopt: those of SCIP's hand-over (scip/scaling.h),
// and for a column that neither its bounds nor its rows size, the size its
// quadratic constraints let it reach through their squares and products
// (s of s^2 <= x about the root of x's size, t of x^2 <= s t about x's size
// squared over s's). Ipopt's tolerances are absolute: a column of 1e10 in a
// unit of 1 would have every step's rounding beyond them.
#pragma once

#include <vector>

#include "model/store.h"
#include "scip/scaling.h"

namespace pelmora::scip {

// Per column of `d`, its unit (x = unit * x'), and the objective's (Ipopt's
// objective is the model's times `objective`, about 1 in size). With
// `conic` (the conic method's units), a column without bounds that its rows
// size is in a unit of the size the tightest row gives it, not the farthest,
// and so are the sizes a quadratic constraint compounds: a row g'x <= h of
// a small g_j sent x_j's unit to h / g_j (a row s + g'x >= h, to s's size),
// s in x'Wx <= s z took the product of those, 1e5 to 1e6 times its value,
// and the method lost its digits in x and s short of the model's tolerances.
Units interior_point_units(const ModelData& d, bool conic = false);

// The power of 2 nearest `size`, 1 for sizes near 1 and for none.
double power_unit(double size);

}  // namespace pelmora::scip
