// Whether a large sparse symmetric matrix A, shifted by a multiple of I, is
// positive definite: its L D L' factorisation in a fill-reducing
// (approximate minimum degree) order, without pivoting, every pivot above a
// threshold. Positive definite matrices need no pivoting, so the order
// serves fill alone. Columns are factorised sparse, row by row, until what
// is left of the matrix has filled in (the trailing columns the order puts
// last, once their part of L would be dense); those go on dense, their
// rows brought up to date by the sparse steps and then factorised in
// panels by the dense kernel. Asks `stop` on the way.
#pragma once

#include <cmath>
#include <vector>

#include "solve/check_stop.h"

namespace pelmora::solve {

class SparseDefinite {
 public:
  // A of order k as its lower triangle in compressed columns (rows >= their
  // column). The order and the shape of L are worked out here; where L's
  // entries pass `most_entries`, the count ends there (counted_all() false:
  // the sizes below are then lower bounds, and positive() is not to be asked).
  SparseDefinite(int k, const std::vector<int>& start, const std::vector<int>& index,
                 const std::vector<double>& value, CheckStop* stop, double most_entries = INFINITY);

  // Whether every pivot of A + shift I exceeds `threshold`. `threads`: the
  // most the dense part is factorised with (0: as many as suit).
  bool positive(double shift, double threshold, int threads);

  // The entries of L below its diagonal, and the multiply-adds of a
  // factorisation made sparse throughout (half the sum of the squares of
  // L's column counts).
  double factor_entries() const { return factor_entries_; }
  double factor_updates() const { return factor_updates_; }
  bool counted_all() const { return counted_all_; }
  // The seconds positive() is foreseen to take at least: its sparse rows'
  // multiply-adds and its dense part's at the quickest pace measured.
  double least_seconds() const;

 private:
  int k_, dense_from_;             // columns from dense_from_ on go dense
  std::vector<int> start_, row_;   // P A P''s upper triangle by columns
  std::vector<double> value_;
  std::vector<int> parent_;        // the elimination tree (-1: a root)
  std::vector<long> column_start_;  // of each sparse column of L
  double factor_entries_ = 0.0, factor_updates_ = 0.0;
  double sparse_updates_ = 0.0;  // of the columns before dense_from_
  bool counted_all_ = true;
  CheckStop* stop_;
};

}  // namespace pelmora::solve
