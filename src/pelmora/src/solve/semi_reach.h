// How far the linear rows let an open semi-continuous or semi-integer column
// go (a range without a finite end away from 0: solve/semi_columns.h), so
// that the library's own bound on it holds every optimum there may be.
//
// Fix a model's integer columns and switches: what is left is an LP, and
// where it has an optimum it has one at a vertex. There each column not at
// a bound is basic, and the basis pairs each basic column with a row of its
// own (the basis matrix has a nonzero transversal) that the point meets
// with equality: x_j = (side - its other terms) / a_j. The other terms are
// columns bounded at every point, or loose ones (an open range, a missing
// bound) that lie at their finite bound or are basic too, paired with other
// rows. So |x_j| is at most its reach: the largest over its rows i of
// (|side_i| + sum of |a_k| times the reach of x_k without row i) / |a_j|, or
// its finite bound's magnitude (an open column's near end). That holds
// only while the way through the rows never comes back to a column on it:
// such a column is basic, paired with a row already used, and its value is
// that of the rows around the cycle solved together, which may lie anywhere
// (x <= 2z, z <= 0.4x + 12300: x reaches 123000). A way that comes back gives
// no reach; along one that does not, each column met is at a bound or paired
// with a row of its own, none of those before it on the way. An integer
// column is no basic one, but with the other integer columns fixed the
// model's best over it and the continuous columns is convex in its value,
// with corners at such vertices: its best integer lies within its reach
// plus 1. A model with an
// optimum has one with every open column within its reach, and a model
// whose objective improves without end has a direction that the proofs of
// unboundedness find (solve/settle.h).
//
// The argument needs the columns to enter the model through linear rows and
// linear costs only: an open column with quadratic terms, a piecewise-linear
// objective, or in an SOS or a general constraint has no reach, nor has one
// whose rows lead to such a column, to a free column without a row left,
// back to a column on the way, or that takes too long to follow. Rows that come later (lazy constraints from
// a callback, the rows that keep the earlier objectives of several) are not
// counted.
#pragma once

#include <vector>

#include "model/store.h"

namespace pelmora::reformulate {
class ImpliedBounds;
}

namespace pelmora::solve {

// For each column flagged in `open`, its reach (INFINITY: none); `implied`
// bounds the others.
std::vector<double> open_column_reach(const ModelData& d, const reformulate::ImpliedBounds& implied,
                                      const std::vector<char>& open);

}  // namespace pelmora::solve
