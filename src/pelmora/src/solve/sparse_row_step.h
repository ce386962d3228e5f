// The step the sparse L D L' factorisation with a dense block takes for
// each row (solve/sparse_definite.h): row r of L over
// the columns before the block, by a sparse solve with the rows before it.
#pragma once

namespace pelmora::solve {

// The factor being made: A's upper triangle by columns (start, row, value),
// the elimination tree (parent, -1 at a root), the first column of the
// dense block, L's columns before it (column j's entries from first[j] to
// next[j], appended as rows come; Offset their type) with their pivots, and
// the work arrays of the step: y (k entries, zero between rows), marked
// (zero between rows), path and reach (k entries each).
template <class Offset>
struct SparseRows {
  const int *start, *row;
  const double* value;
  const int* parent;
  int dense_from;
  const Offset* first;
  Offset* next;
  int* l_row;
  double* l_value;
  const double* pivot;
  double* y;
  char* marked;
  int *path, *reach;
};

// Row r of L up to the dense block, appended to its columns: y = A(:r, r)
// less what the columns of L reached take off it. Returns A(r, r) less what
// they take off it; y then holds row r of the block before column r (what
// is left of A there), zero elsewhere. `work` counts the multiply-adds.
template <class Offset>
double sparse_row_step(SparseRows<Offset>& f, int r, long& work) {
  double d = 0.0;
  int reached = 0;
  for (int q = f.start[r]; q < f.start[r + 1]; ++q) {
    int i = f.row[q];
    if (i == r) {
      d += f.value[q];
      continue;
    }
    f.y[i] += f.value[q];
    // The path up the tree from i to a column reached already, to r or to
    // the dense block: the columns are taken below before above.
    int length = 0;
    for (int t = i; t != -1 && t < f.dense_from && t < r && !f.marked[t]; t = f.parent[t]) {
      f.marked[t] = 1;
      f.path[length++] = t;
    }
    while (length > 0) f.reach[reached++] = f.path[--length];
  }
  for (int q = reached - 1; q >= 0; --q) {
    int j = f.reach[q];
    double y_j = f.y[j];
    for (Offset s = f.first[j]; s < f.next[j]; ++s) f.y[f.l_row[s]] -= f.l_value[s] * y_j;
    work += static_cast<long>(f.next[j] - f.first[j]);
    double l = y_j / f.pivot[j];
    f.l_row[f.next[j]] = r;
    f.l_value[f.next[j]++] = l;
    d -= y_j * l;
    f.y[j] = 0.0;
    f.marked[j] = 0;
  }
  return d;
}

}  // namespace pelmora::solve
