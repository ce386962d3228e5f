/*
 * Adds up repeated and mirrored terms through a hash map from index pair to output place, then
 * squeezes out zero sums in place.
 */
#include "files/quadratic_terms.h"

#include <cstdint>
#include <unordered_map>

namespace pelmora::files {

void join_mirrors(const int* row, const int* col, const double* val, size_t n, QuadraticTerms& out) {
  out.clear();
  std::unordered_map<uint64_t, size_t> slot;  // unordered pair -> place in out
  for (size_t k = 0; k < n; ++k) {
    uint32_t a = static_cast<uint32_t>(row[k]), b = static_cast<uint32_t>(col[k]);
    // The smaller index goes in the high half, so (2, 5) and (5, 2) share a key.
    uint64_t key = a < b ? (uint64_t{a} << 32 | b) : (uint64_t{b} << 32 | a);
    auto [it, fresh] = slot.emplace(key, out.size());
    if (fresh) {
      out.row.push_back(row[k]);
      out.col.push_back(col[k]);
      out.val.push_back(val[k]);
    } else {
      out.val[it->second] += val[k];
    }
  }
  // kept never passes k, so no unread term is overwritten.
  size_t kept = 0;
  for (size_t k = 0; k < out.size(); ++k)
    if (out.val[k] != 0.0) {
      out.row[kept] = out.row[k], out.col[kept] = out.col[k], out.val[kept] = out.val[k];
      ++kept;
    }
  out.row.resize(kept), out.col.resize(kept), out.val.resize(kept);
}

}  // namespace pelmora::files
