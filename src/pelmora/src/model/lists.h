// Contiguous storage helpers: variable-length lists stored back to back, and
// the one-pass compaction used when elements are deleted at an update.
#pragma once

#include <cstddef>
#include <vector>

namespace pelmora {

// List k holds the entries [start[k], start[k+1]) of parallel data arrays.
struct Offsets {
  std::vector<size_t> start{0};
  size_t lists() const { return start.size() - 1; }
  size_t begin(size_t k) const { return start[k]; }
  size_t end(size_t k) const { return start[k + 1]; }
  size_t size(size_t k) const { return start[k + 1] - start[k]; }
  size_t entries() const { return start.back(); }
  void close_list(size_t total_entries) { start.push_back(total_entries); }
};

// Flags for `size` elements: 1, and 0 at each index in `deleted`.
inline std::vector<char> keep_mask(int size, const std::vector<int>& deleted) {
  std::vector<char> keep(static_cast<size_t>(size), 1);
  for (int i : deleted) keep[static_cast<size_t>(i)] = 0;
  return keep;
}

// Keeps the elements whose flag is set; an array shorter than the mask (an
// optional per-element array) is compacted as far as it reaches.
template <class T>
void keep_flagged(std::vector<T>& values, const std::vector<char>& keep) {
  size_t n = values.size() < keep.size() ? values.size() : keep.size();
  size_t w = 0;
  for (size_t i = 0; i < n; ++i)
    if (keep[i]) {
      if (w != i) values[w] = std::move(values[i]);
      ++w;
    }
  // Entries beyond the mask (none in practice) follow the kept ones.
  for (size_t i = n; i < values.size(); ++i) values[w++] = std::move(values[i]);
  values.resize(w);
}

// Keeps the lists whose flag is set (all when keep_list is null) and, inside
// them, the entries for which keep_entry(p) holds. move(from, to) moves entry
// `from` of every parallel array to position `to` (to <= from always); the
// caller then shrinks the arrays to offsets.entries().
template <class KeepEntry, class Move>
void compact_lists(Offsets& offsets, const std::vector<char>* keep_list, KeepEntry keep_entry, Move move) {
  size_t lists = offsets.lists();
  size_t w = 0, kept = 0, b = offsets.start[0];
  for (size_t k = 0; k < lists; ++k) {
    size_t e = offsets.start[k + 1];  // read before start[kept] (kept <= k + 1) is rewritten
    if (!keep_list || (*keep_list)[k]) {
      for (size_t p = b; p < e; ++p)
        if (keep_entry(p)) {
          if (p != w) move(p, w);
          ++w;
        }
      offsets.start[++kept] = w;
    }
    b = e;
  }
  offsets.start[0] = 0;
  offsets.start.resize(kept + 1);
}

}  // namespace pelmora
