// Checking and normalising index/value terms: repeated indices are summed into
// their first occurrence, exact zeros dropped, order otherwise kept.
#pragma once

#include <vector>

#include "core/errors.h"

namespace pelmora {

// Refuses null arrays (n > 0), indices outside [0, bound) and values that are
// not finite. `what` names the kind of the indices in messages.
void check_terms(int n, const int* ind, const double* val, int bound, Kind kind);
// Values at or beyond +-PMR_INFINITY are infinite (the file readers read
// "inf" so, and attribute writes take infinity so); no coefficient may be.
// NaN is not finite either.
bool is_finite_value(double value);
// Refuses a value that is NaN or infinite.
void check_finite(double value, const char* what);
// Refuses a sense other than '<', '>', '=' and a variable type other than C, B, I, S, N.
void check_sense(char sense);
void check_vtype(char type);

// Lists of up to this many terms find their repeats by a search among their
// own terms; longer ones through a table.
constexpr int kShortTerms = 16;

class TermMerger {
 public:
  // Appends the merged terms to out_ind/out_val. Indices must lie in [0, bound).
  void merge(int n, const int* ind, const double* val, int bound, std::vector<int>& out_ind,
             std::vector<double>& out_val);
  // The first index that occurs twice among ind[0..n), or -1. Indices lie in [0, bound).
  int first_repeat(int n, const int* ind, int bound);
  // Whether merge() would append the terms unchanged: no index twice, no
  // value 0.0. Indices lie in [0, bound).
  bool kept_as_given(int n, const int* ind, const double* val, int bound);

 private:
  // Removes the merged terms from `start` on whose value is 0.0, keeping order.
  static void drop_zeros(size_t start, std::vector<int>& out_ind, std::vector<double>& out_val);
  std::vector<int> slot_;  // per index: its place in the output while merging, else -1
};

// Appends (row, col, val) triples with identical (row, col) pairs summed into the
// first occurrence and zeros dropped.
void merge_pairs(int n, const int* row, const int* col, const double* val, std::vector<int>& out_row,
                 std::vector<int>& out_col, std::vector<double>& out_val);

// In-place versions for callers' own arrays; *n never grows.
void clean_terms_in_place(int* n, int* ind, double* val);
void clean_pairs_in_place(int* n, int* row, int* col, double* val);  // also orders each pair

}  // namespace pelmora
