/*
 * Validates index/value terms and brings them into merged form, either appended to output vectors
 * or within the caller's arrays. Short lists look for repeats by scanning the terms kept so far;
 * longer ones use a hash table for pairs and in-place work, or a per-index table owned by
 * TermMerger. Zeros are removed only after all summing is done. TermMerger's table is shared by
 * its methods and must be all -1 between calls, so each method that marks it also clears its
 * marks. The merging functions check nothing themselves: indices have to be validated beforehand.
 */
#include "model/terms.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace pelmora {
namespace {

uint64_t pair_key(int a, int b) {
  // Going through uint32_t keeps a negative b from spreading its sign bits over a's half. The pair
  // (1, 2) gives 2^32 + 2.
  return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

// Merges in place: terms with equal keys are summed into the first occurrence;
// zero sums dropped. Returns the new count.
template <class KeyOf, class Move>
int merge_in_place(int n, double* val, KeyOf key_of, Move move) {
  // Terms [0, w) are the distinct ones kept so far. As w never exceeds k, move(k, w) overwrites
  // only terms that were already read. The move must carry the value along with the indices.
  int w = 0;
  if (n <= kShortTerms) {
    // A short list finds its repeats among its own kept terms, without a table.
    for (int k = 0; k < n; ++k) {
      uint64_t key = key_of(k);
      int p = 0;
      while (p < w && key_of(p) != key) ++p;
      if (p < w) {
        val[p] += val[k];
      } else {
        move(k, w);
        ++w;
      }
    }
  } else {
    std::unordered_map<uint64_t, int> first;
    first.reserve(static_cast<size_t>(n) * 2);
    for (int k = 0; k < n; ++k) {
      // w is the place the term gets if its key is new; for a known key emplace changes nothing
      // and returns the earlier place.
      auto [it, fresh] = first.emplace(key_of(k), w);
      if (fresh) {
        move(k, w);
        ++w;
      } else {
        val[it->second] += val[k];
      }
    }
  }
  // Zeros go in a second pass because a sum can pass through 0 and leave it again. Keys 5, 7, 5
  // with values 1, 4, -1 first merge to 0 and 4, then only key 7 remains.
  int kept = 0;
  for (int k = 0; k < w; ++k)
    if (val[k] != 0.0) move(k, kept++);
  return kept;
}

}  // namespace

// A comparison with NaN is false, so NaN is refused without a test of its own.
bool is_finite_value(double value) { return std::fabs(value) < PMR_INFINITY; }

void check_finite(double value, const char* what) {
  if (!is_finite_value(value)) fail(PMR_ERROR_INVALID_ARGUMENT, "Invalid ", what, " ", value);
}

void check_sense(char sense) {
  if (sense != '<' && sense != '>' && sense != '=')
    fail(PMR_ERROR_INVALID_ARGUMENT, "Invalid sense '", char_text(sense), "'");
}

void check_vtype(char type) {
  if (type != 'C' && type != 'B' && type != 'I' && type != 'S' && type != 'N')
    fail(PMR_ERROR_INVALID_ARGUMENT, "Invalid vtype '", char_text(type), "'");
}

void check_terms(int n, const int* ind, const double* val, int bound, Kind kind) {
  if (n < 0) fail(PMR_ERROR_INVALID_ARGUMENT, "Negative number of terms ", n);
  // Null arrays are accepted for an empty list.
  if (n > 0 && (!ind || !val)) fail(PMR_ERROR_NULL_ARGUMENT, "NULL index or value array for ", n, " terms");
  for (int k = 0; k < n; ++k) {
    check_index(ind[k], bound, kind);
    if (!is_finite_value(val[k]))
      fail(PMR_ERROR_INVALID_ARGUMENT, "Invalid coefficient ", val[k], " at index ", ind[k]);
  }
}

void TermMerger::merge(int n, const int* ind, const double* val, int bound, std::vector<int>& out_ind,
                       std::vector<double>& out_val) {
  // Terms already in the output belong to earlier lists: they are neither searched nor merged
  // with. Indices 4, 2, 4 with values 1, 3, 2 append 4, 2 with values 3, 3.
  size_t start = out_ind.size();
  if (n <= kShortTerms) {
    // A short row finds its repeats among its own terms: no scattered
    // accesses into the per-index table.
    for (int k = 0; k < n; ++k) {
      size_t p = start;
      while (p < out_ind.size() && out_ind[p] != ind[k]) ++p;
      if (p == out_ind.size()) {
        out_ind.push_back(ind[k]);
        out_val.push_back(val[k]);
      } else {
        out_val[p] += val[k];
      }
    }
    drop_zeros(start, out_ind, out_val);
    return;
  }
  // The table only grows, and new places start at -1 like the cleared ones, so it can serve calls
  // with different bounds.
  if (slot_.size() < static_cast<size_t>(bound)) slot_.resize(bound, -1);
  for (int k = 0; k < n; ++k) {
    int j = ind[k];
    if (slot_[j] < 0) {
      // Places are stored relative to start, which keeps them small however long the output has
      // become.
      slot_[j] = static_cast<int>(out_ind.size() - start);
      out_ind.push_back(j);
      out_val.push_back(val[k]);
    } else {
      out_val[start + slot_[j]] += val[k];
    }
  }
  // Clears just the marks this call set, at a cost that follows the list and not the bound. It has
  // to come before drop_zeros, which removes indices whose marks would then stay behind.
  for (size_t p = start; p < out_ind.size(); ++p) slot_[out_ind[p]] = -1;
  drop_zeros(start, out_ind, out_val);
}

void TermMerger::drop_zeros(size_t start, std::vector<int>& out_ind, std::vector<double>& out_val) {
  size_t w = start;
  for (size_t p = start; p < out_ind.size(); ++p) {
    if (out_val[p] != 0.0) {
      out_ind[w] = out_ind[p];
      out_val[w] = out_val[p];
      ++w;
    }
  }
  out_ind.resize(w);
  out_val.resize(w);
}

// Marks indices until one is met twice, then clears the marks of the k terms visited. For 3, 5, 3,
// 9 it stops with k = 3 and returns 3; index 9 is never marked.
int TermMerger::first_repeat(int n, const int* ind, int bound) {
  if (slot_.size() < static_cast<size_t>(bound)) slot_.resize(bound, -1);
  int repeated = -1, k = 0;
  for (; k < n && repeated < 0; ++k) {
    if (slot_[ind[k]] >= 0) repeated = ind[k];
    slot_[ind[k]] = 0;
  }
  for (int r = 0; r < k; ++r) slot_[ind[r]] = -1;
  return repeated;
}

// Tries the cheap proofs first: a zero settles it as false, strictly increasing indices as true,
// and only an unordered list needs a search for repeats. An empty list counts as kept.
bool TermMerger::kept_as_given(int n, const int* ind, const double* val, int bound) {
  bool zero = false;
  for (int k = 0; k < n; ++k) zero |= val[k] == 0.0;
  if (zero) return false;
  bool increasing = true;
  for (int k = 1; k < n; ++k) increasing &= ind[k] > ind[k - 1];
  if (increasing) return true;
  // Short lists stay out of the table, so they never make it grow.
  if (n > kShortTerms) return first_repeat(n, ind, bound) < 0;
  for (int k = 1; k < n; ++k)
    for (int p = 0; p < k; ++p)
      if (ind[p] == ind[k]) return false;
  return true;
}

void merge_pairs(int n, const int* row, const int* col, const double* val, std::vector<int>& out_row,
                 std::vector<int>& out_col, std::vector<double>& out_val) {
  // The new triples are copied behind the existing ones and merged there, so earlier contents stay
  // untouched. The inputs must not point into the output vectors, whose buffers may move on
  // insertion.
  size_t start = out_row.size();
  out_row.insert(out_row.end(), row, row + n);
  out_col.insert(out_col.end(), col, col + n);
  out_val.insert(out_val.end(), val, val + n);
  // Taken only after the insertions, which can reallocate the buffers.
  int* r = out_row.data() + start;
  int* c = out_col.data() + start;
  double* v = out_val.data() + start;
  int kept = merge_in_place(
      n, v, [&](int k) { return pair_key(r[k], c[k]); },
      [&](int from, int to) {
        r[to] = r[from];
        c[to] = c[from];
        v[to] = v[from];
      });
  out_row.resize(start + kept);
  out_col.resize(start + kept);
  out_val.resize(start + kept);
}

// An unordered list without repeats or zeros still goes through the merge and comes out unchanged;
// the result is not sorted. Entries beyond the new *n are leftovers.
void clean_terms_in_place(int* n, int* ind, double* val) {
  // Increasing indices without a zero are clean already.
  bool clean = true;
  for (int k = 0; k < *n && clean; ++k) clean = val[k] != 0.0 && (k == 0 || ind[k] > ind[k - 1]);
  if (clean) return;
  *n = merge_in_place(
      *n, val, [&](int k) { return pair_key(0, ind[k]); },
      [&](int from, int to) {
        ind[to] = ind[from];
        val[to] = val[from];
      });
}

void clean_pairs_in_place(int* n, int* row, int* col, double* val) {
  // Ordered pairs in increasing order without a zero are clean already.
  bool clean = true;
  for (int k = 0; k < *n && clean; ++k)
    clean = val[k] != 0.0 && row[k] <= col[k] &&
            (k == 0 || row[k] > row[k - 1] || (row[k] == row[k - 1] && col[k] > col[k - 1]));
  if (clean) return;
  // Ordering the pairs first gives (3, 1) and (1, 3) the same key: with values 2 and 0.5 they
  // become one term (1, 3) of 2.5.
  for (int k = 0; k < *n; ++k)
    if (row[k] > col[k]) std::swap(row[k], col[k]);
  *n = merge_in_place(
      *n, val, [&](int k) { return pair_key(row[k], col[k]); },
      [&](int from, int to) {
        row[to] = row[from];
        col[to] = col[from];
        val[to] = val[from];
      });
}

}  // namespace pelmora
