// The outer approximation of a model's convex parts during one solve: how far
// a point of the compiled model is from satisfying them, and the cuts that
// cut it off. A cut is a gradient cut, valid for every point that keeps the
// convex part, so cuts only ever accumulate.
//
// At a point v (values of all compiled columns) each convex row has a
// violation in the user's terms: the quadratic constraint's activity beyond
// its right-hand side; for a cone or a rotated cone, however it was written,
// its norm beyond its bound (sqrt(x'Wx) - t, |(2 L x, s - z)| - (s + z)),
// in the units of its columns and not of their squares; for the objective's
// epigraph, the quadratic objective beyond its epigraph column, relative to
// the objective's size. A row whose violation exceeds
// its tolerance gets cuts: a tangent of every lifted piece that the point
// violates, and one cut of the whole row (which also moves the point when
// each piece is violated by less than HiGHS's own tolerance).
#pragma once

#include <vector>

#include "callback/submissions.h"
#include "convex/forms.h"
#include "convex/lifting.h"

namespace pelmora::convex {

struct Violation {
  double largest = 0.0;   // of the constraints, in the user's terms
  double objective_gap = 0.0;  // of the epigraph, relative
  bool satisfied = true;  // within the tolerances
};

class Approximation {
 public:
  // `columns`: the number of columns of the compiled model.
  Approximation(const ModelData& d, ConvexParts parts, Lifting lifting, int columns, double feasibility_tol,
                double gap_tol);

  const ConvexParts& parts() const { return parts_; }
  int columns() const { return static_cast<int>(grad_.size()); }
  const Lifting& lifting() const { return lifting_; }
  double feasibility_tol() const { return feasibility_tol_; }
  double gap_tol() const { return gap_tol_; }

  Violation check(const double* v) const;
  // How far the objective may be from its epigraph at v (model columns
  // first), or its bound from its value: the gap tolerance relative to the
  // objective (`value` where given, else at v), or to a share of the size of
  // its terms where it is nearer 0 than that.
  double objective_tolerance(const double* v, double value = NAN) const;
  // How well the objective's value at x (model columns) is known: the
  // rounding of the sum of its terms.
  double objective_rounding(const double* x) const;
  // Whether the user's values x (model columns only) keep every convex
  // constraint, a norm constraint as the equality it is; the objective's
  // epigraph does not count.
  bool keeps(const double* x) const;
  // The cuts at v of every row that is not satisfied, with the tolerances
  // times `strictness` (1 normally, less to refine a satisfied answer).
  // `owners` (when given) receives per cut the convex row whose whole-row
  // cut it is, or -1 for a cut of a piece.
  std::vector<callback::UserRow> cuts(const double* v, double strictness, std::vector<int>* owners = nullptr) const;

  // The cuts through v (all compiled columns, a point of the model with
  // its lifting's columns completed): a tangent of every piece and of every
  // row at v, a supporting hyperplane of its convex part where v is at its
  // side (the objective's epigraph always). At the
  // best point for an answer's integers they keep the MIP runs from that
  // answer's values again unless it is the optimum (outer approximation).
  std::vector<callback::UserRow> supporting_cuts(const double* v, std::vector<int>* owners = nullptr) const;

  // The multiplier of quadratic constraint row r in the user's terms (QCPi)
  // at v, from the duals of its aggregate row and of its whole-row cuts.
  double multiplier(int r, const double* v, double aggregate_dual, double row_cut_duals) const;

  // Sets the lifting's columns of v (all compiled columns) to the values that
  // its model columns imply (for starts).
  void complete(std::vector<double>& v) const;

  // Violation of row r in the user's terms at v (model columns, and the
  // epigraph column for the objective's row); a quadratic constraint's in
  // units of its tolerance's share, where that is a share of its
  // right-hand side.
  double row_violation(int r, const double* v) const;

  // The unit of the pieces and epigraph of row r (convex/lifting.h). Setting
  // it changes the cuts made from then on; HiGHS's columns and rows that
  // hold them are the caller's to rescale.
  double unit(int r) const { return lifting_.rows[r].unit; }
  void set_unit(int r, double unit) { lifting_.rows[r].unit = unit; }
  // The largest coefficient a tangent of row r's pieces at v has in unit 1.
  double largest_slope(int r, const double* v) const;

 private:
  // Where the origin keeps a Quadratic row, its cuts are tangents at the
  // point scale * v on its boundary (supporting hyperplanes, which converge in
  // fewer rounds than tangents at a v far out); else scale is 1, cuts at v.
  double boundary_scale(int r, const double* v) const;
  // `supporting`: the cut at v whether or not v breaks it (supporting_cuts).
  void row_cut(int r, const double* v, double scale, std::vector<callback::UserRow>& out,
               bool supporting = false) const;
  // The cut of a centred objective in its pieces' columns, where they make
  // up the whole row at v (true: made, or none needed).
  bool centred_row_cut(int r, const double* v, std::vector<callback::UserRow>& out, bool supporting = false) const;
  // The cut of a centred objective in its pieces' columns, where they make
  // up the whole row at v (true: made, or none needed).

  void piece_cuts(int r, const double* v, double scale, double eps, std::vector<callback::UserRow>& out,
                  bool supporting = false) const;

  const ModelData& data_;
  ConvexParts parts_;
  Lifting lifting_;
  double feasibility_tol_, gap_tol_;
  mutable std::vector<double> grad_;  // scratch, one entry per compiled column
  mutable std::vector<char> marked_;
  mutable std::vector<int> touched_;
};

}  // namespace pelmora::convex
