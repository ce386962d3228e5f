// Convexity of the quadratic objective: sign * H must be positive
// semi-definite. Each connected block of H is factorised as L D L' with
// symmetric (diagonal) pivots: a PSD matrix never yields a negative pivot, and
// a zero pivot only on a row that has become zero. Small blocks are factorised
// dense with the largest diagonal as pivot (solve/kernels/kernels.h), after a
// Cholesky factorisation without pivots that proves a definite one convex
// sooner. Large sparse ones are tested in a fill-reducing order
// (solve/sparse_definite.h): positive definite where every pivot of H
// exceeds the tolerance, else semi-definite to it where H plus the tolerance
// times I is positive definite. Where the squares are wanted, they are
// factorised sparse in minimum-degree order instead; the pivots and
// multipliers taken on the way are the factorisation into weighted squares
// that the outer approximation of convex quadratic constraints works with.
// The tolerance is relative to H's largest entry; whether H is definite is
// judged as before, to the tolerance relative to that entry or to 1,
// whichever is larger.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <queue>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "solve/check_stop.h"
#include "solve/hessian.h"
#include "solve/kernels/kernels.h"
#include "solve/sparse_definite.h"

namespace pelmora::solve {
namespace {

// Blocks up to this size are factorised dense, and denser ones up to the
// larger size (their dense matrix is no larger than the terms they come
// from, and 800 MB at most).
constexpr int kDenseLimit = 600;
constexpr int kDenseLimitForDense = 10000;
// A sparse factorisation whose remaining matrix has filled in to this share
// of its entries goes on dense (within kDenseLimitForDense columns): the
// elimination of a product such as A'A fills it in nearly whole, and its
// steps on hashed rows cost a hundred times a dense step.
constexpr double kFilledShare = 0.25;
// Hashed updates between two questions to the stop.
constexpr double kWorkBetweenPolls = 1 << 18;
// A pair's block shows H not semi-definite where its determinant falls
// short by more than this share of its diagonal's product (rounding).
constexpr double kPairMargin = 1e-9;

struct Block {
  std::vector<int> vars;
};

// Records the square d/2 (x_pivot + sum l_i x_i)^2 of one elimination step.
class SquareRecorder {
 public:
  explicit SquareRecorder(SquareTerms* out) : out_(out) {}
  bool active() const { return out_ != nullptr; }
  void begin(int pivot, double d) {
    out_->weight.push_back(d / 2.0);
    out_->col.push_back(pivot);
    out_->coef.push_back(1.0);
  }
  void add(int col, double l) {
    out_->col.push_back(col);
    out_->coef.push_back(l);
  }
  void end() { out_->entries.close_list(out_->col.size()); }

 private:
  SquareTerms* out_;
};

// The tolerance pivots are judged by, and the one beyond which they show H
// definite.
struct Tolerances {
  double psd, definite;
};

class UnionFind {
 public:
  explicit UnionFind(int n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }
  int find(int v) {
    while (parent_[v] != v) v = parent_[v] = parent_[parent_[v]];
    return v;
  }
  // Joins v's block to the block whose root is `root`.
  void attach(int v, int root) {
    int r = find(v);
    if (r != root) parent_[r] = root;
  }

 private:
  std::vector<int> parent_;
};

// The block as a dense matrix (its lower triangle, by columns),
// factorised by the dense kernel; the squares are those of its pivots, each
// with its multipliers in the block's order.
bool dense_psd(double* a, int k, Tolerances tol, const std::vector<int>& vars, SquareRecorder& squares,
               int threads, bool& definite, CheckStop* stop) {
  std::vector<int> order(k);
  int pivots = 0;
  if (!run_kernel(stop, [&](KernelStop* asked) {
        return kernels().dense_semidefinite(a, k, tol.psd, order.data(), &pivots, threads, asked);
      }))
    return false;
  definite = definite && pivots == k;
  for (int j = 0; j < pivots && definite; ++j) definite = a[static_cast<size_t>(j) * k + j] > tol.definite;
  if (!squares.active()) return true;
  std::vector<std::pair<int, double>> column;
  for (int j = 0; j < pivots; ++j) {
    const double* l = &a[static_cast<size_t>(j) * k];
    squares.begin(vars[order[j]], l[j]);
    column.clear();
    for (int i = j + 1; i < k; ++i)
      if (l[i] != 0.0) column.emplace_back(order[i], l[i]);
    std::sort(column.begin(), column.end());
    for (auto [i, value] : column) squares.add(vars[i], value);
    squares.end();
  }
  return true;
}

// A dense block's test: `fill` writes its lower triangle (by columns) into
// a zeroed k x k matrix (asking `stop` on the way where it is large). Without squares to record, a definite block is
// proved so without the pivot search (the factorisation into squares takes
// the pivoted test's own steps).
template <class Fill>
bool dense_block_psd(int k, Tolerances tol, const std::vector<int>& vars, SquareRecorder& squares, int threads,
                     bool& definite, CheckStop* stop, Fill&& fill) {
  std::unique_ptr<double[]> a = zeroed_square(k, stop);
  fill(a.get());
  if (!squares.active()) {
    auto definite_test = [&](KernelStop* asked) {
      return kernels().dense_definite(a.get(), k, tol.definite, threads, asked);
    };
    if (run_kernel(stop, definite_test)) return true;
    a = zeroed_square(k, stop);
    fill(a.get());
  }
  return dense_psd(a.get(), k, tol, vars, squares, threads, definite, stop);
}

// A large sparse block's test without squares (its lower triangle by
// columns, in the block's order). Where its factorisation is foreseen to
// end past the time limit, the solve ends now (a Q = B'B + 0.1 I of 60,000
// columns, whose factor fills in, took its whole limit).
bool sparse_definite_psd(int k, const std::vector<int>& start, const std::vector<int>& index,
                         const std::vector<double>& value, Tolerances tol, int threads, bool& definite,
                         CheckStop* stop) {
  SparseDefinite test(k, start, index, value, stop);
  end_before_overrun(stop, test.least_seconds());
  if (test.positive(0.0, tol.definite, threads)) return true;
  definite = false;
  return test.positive(tol.psd, 0.0, threads);
}

// Hashed rows of millions of entries take a while to free (a third of a
// second): a check that a stop ended leaves that to a thread of their own.
void free_beside(std::vector<std::unordered_map<int, double>>&& held) {
  try {
    std::thread([rows = std::move(held)] {}).detach();
  } catch (const std::system_error&) {
  }
}

bool sparse_psd(std::vector<double> diag, std::vector<std::unordered_map<int, double>>& off, Tolerances tolerances,
                const std::vector<int>& vars, SquareRecorder& squares, int threads, bool& definite, CheckStop* stop) {
  double tol = tolerances.psd;
  int k = static_cast<int>(diag.size());
  using Entry = std::pair<size_t, int>;  // (degree, variable)
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> order;
  size_t entries = 0;  // off-diagonal entries left, each counted in both its rows
  for (int v = 0; v < k; ++v) {
    order.emplace(off[v].size(), v);
    entries += off[v].size();
  }
  std::vector<char> done(k, 0);
  int left = k;
  double work = 0.0;
  std::vector<std::pair<int, double>> column;
  while (!order.empty()) {
    double square = static_cast<double>(left) * (left - 1);
    if (left <= kDenseLimitForDense && left > 1 && static_cast<double>(entries) >= kFilledShare * square) {
      // The rest, filled in, goes on dense.
      std::vector<int> rest, rest_vars, place(k, -1);
      for (int v = 0; v < k; ++v)
        if (!done[v]) {
          place[v] = static_cast<int>(rest.size());
          rest.push_back(v);
          rest_vars.push_back(vars[v]);
        }
      auto fill = [&](double* a) {
        for (int c = 0; c < left; ++c) {
          if (c % 256 == 255) poll(stop);  // the rest's entries, hashed, may be tens of millions
          a[static_cast<size_t>(c) * left + c] = diag[rest[c]];
          for (auto& [i, value] : off[rest[c]])
            if (place[i] > c) a[static_cast<size_t>(c) * left + place[i]] = value;
        }
      };
      return dense_block_psd(left, tolerances, rest_vars, squares, threads, definite, stop, fill);
    }
    auto [degree, v] = order.top();
    order.pop();
    if (done[v] || degree != off[v].size()) continue;
    done[v] = 1;
    --left;
    double d = diag[v];
    if (d < -tol) return false;
    column.assign(off[v].begin(), off[v].end());
    entries -= 2 * column.size();
    for (auto& [i, a] : column) off[i].erase(v);
    if (d <= tolerances.definite) definite = false;
    if (d <= tol) {
      for (auto& [i, a] : column)
        if (!negligible_entry(a, diag[i], tol)) return false;
    } else {
      if (squares.active()) {
        squares.begin(vars[v], d);
        for (auto& [i, a] : column)
          if (a != 0.0) squares.add(vars[i], a / d);
        squares.end();
      }
      for (size_t p = 0; p < column.size(); ++p) {
        // A step's updates cost its degree squared, in hashed rows: a step
        // near the dense rest took seconds, and asks on the way.
        work += static_cast<double>(column.size() - p);
        if (work >= kWorkBetweenPolls) {
          poll(stop);
          work = 0.0;
        }
        auto [i, a_i] = column[p];
        diag[i] -= a_i * a_i / d;
        for (size_t r = p + 1; r < column.size(); ++r) {
          auto [j, a_j] = column[r];
          double update = a_i * a_j / d;
          size_t before = off[i].size();
          off[i][j] -= update;
          off[j][i] -= update;
          entries += 2 * (off[i].size() - before);
        }
      }
    }
    for (auto& [i, a] : column) order.emplace(off[i].size(), i);
  }
  return true;
}

void append_squares(SquareTerms& out, const SquareTerms& more) {
  for (int k = 0; k < more.size(); ++k) {
    out.weight.push_back(more.weight[k]);
    for (size_t p = more.entries.begin(k); p < more.entries.end(k); ++p) {
      out.col.push_back(more.col[p]);
      out.coef.push_back(more.coef[p]);
    }
    out.entries.close_list(out.col.size());
  }
}

// A block whose pivots within the tolerance of H's largest entry were left
// out (the block is convex as it is) factorised again with its columns
// scaled to a unit diagonal: a column of 1e-3 beside one of 1e3 (a fit's
// columns in units far apart) has a curvature of 1e-12 of the largest
// entry's, genuine, and a square of its own keeps the objective from
// running off along it. Where that keeps more pivots, its squares (back in
// the model's columns) replace `squares`.
template <class Fill>
void scaled_squares(int k, double tolerance, const std::vector<int>& vars, int threads, CheckStop* stop, Fill&& fill,
                    SquareTerms& squares) {
  std::unique_ptr<double[]> a = zeroed_square(k, stop);
  fill(a.get());
  std::vector<double> scale(k, 1.0);  // x_j = scale_j y_j
  for (int j = 0; j < k; ++j) {
    double d = a[static_cast<size_t>(j) * k + j];
    if (d > 0.0) scale[j] = 1.0 / std::sqrt(d);
  }
  for (int c = 0; c < k; ++c)
    for (int r = c; r < k; ++r) a[static_cast<size_t>(c) * k + r] *= scale[r] * scale[c];
  SquareTerms in_units;
  SquareRecorder recorded(&in_units);
  bool definite = true;
  std::vector<int> place(k);
  std::iota(place.begin(), place.end(), 0);
  Tolerances tol{tolerance, tolerance};
  if (!dense_psd(a.get(), k, tol, place, recorded, threads, definite, stop) || in_units.size() <= squares.size()) return;
  // d (y_p + sum l_i y_i)^2 = d / scale_p^2 (x_p + sum l_i scale_p / scale_i x_i)^2.
  SquareTerms back;
  for (int q = 0; q < in_units.size(); ++q) {
    size_t b = in_units.entries.begin(q);
    int p = in_units.col[b];
    back.weight.push_back(in_units.weight[q] / (scale[p] * scale[p]));
    for (size_t e = b; e < in_units.entries.end(q); ++e) {
      int i = in_units.col[e];
      back.col.push_back(vars[i]);
      back.coef.push_back(e == b ? 1.0 : in_units.coef[e] * scale[p] / scale[i]);
    }
    back.entries.close_list(back.col.size());
  }
  squares = std::move(back);
}

// Whether some 2 x 2 principal block of sign * H plus the tolerance times
// I is indefinite, or a diagonal entry lies below minus the tolerance: no
// factorisation of H (which at 60,000 columns filled in past any time
// limit) is needed then to show H not semi-definite. Where a diagonal entry
// of the pair is within the tolerance of 0, its entry must pass what the
// factorisations take as negligible beside such a pivot (twice the root of
// the tolerance times the other), and a negative one twice the tolerance.
bool bends_down_on_a_pair(const HessianLower& h, int n, double sign, Tolerances tol) {
  const double t = tol.psd;
  std::vector<double> diag(n, 0.0);
  for (int j = 0; j < n; ++j)
    for (int p = h.start[j]; p < h.start[j + 1]; ++p)
      if (h.index[p] == j) diag[j] = sign * h.value[p];
  for (int j = 0; j < n; ++j) {
    if (diag[j] < -2.0 * t) return true;
    for (int p = h.start[j]; p < h.start[j + 1]; ++p) {
      int i = h.index[p];
      if (i == j) continue;
      double a = diag[i], d = diag[j], b = h.value[p];
      double bound = a > t && d > t ? (1.0 + kPairMargin) * (a + t) * (d + t)
                                    : 4.0 * (std::fabs(a) + t) * (std::fabs(d) + t);
      if (b * b > bound) return true;
    }
  }
  return false;
}

}  // namespace

bool is_convex(const HessianLower& h, int n, double sign, double tolerance, int threads, bool* definite,
               CheckStop* stop) {
  return factorize(h, n, sign, tolerance, nullptr, threads, definite, stop);
}

bool factorize(const HessianLower& h, int n, double sign, double tolerance, SquareTerms* out, int threads,
               bool* definite, CheckStop* stop) {
  SquareRecorder squares(out);
  bool all_pivots = true;  // no pivot within the tolerance of zero so far
  if (definite) *definite = false;
  if (h.nonzeros() == 0) return true;
  UnionFind blocks(n);
  std::vector<char> used(n, 0);
  double largest = 0.0;
  for (int j = 0; j < n; ++j) {
    if (h.start[j] == h.start[j + 1]) continue;
    used[j] = 1;
    // Each entry joins its row to the column's block: one find per entry,
    // the column's root found once (it stays the root as rows join it).
    int root = blocks.find(j);
    for (int p = h.start[j]; p < h.start[j + 1]; ++p) {
      int i = h.index[p];
      largest = std::max(largest, std::fabs(h.value[p]));
      if (i == j) continue;
      used[i] = 1;
      blocks.attach(i, root);
    }
  }
  Tolerances tol{tolerance * largest, tolerance * std::max(1.0, largest)};
  if (bends_down_on_a_pair(h, n, sign, tol)) return false;
  std::unordered_map<int, Block> by_root;
  for (int v = 0; v < n; ++v)
    if (used[v]) by_root[blocks.find(v)].vars.push_back(v);
  std::vector<int> position(n, -1);
  for (auto& [root, block] : by_root) {
    int k = static_cast<int>(block.vars.size());
    for (int p = 0; p < k; ++p) position[block.vars[p]] = p;
    size_t entries = 0;
    for (int j : block.vars) entries += static_cast<size_t>(h.start[j + 1] - h.start[j]);
    bool dense = k <= kDenseLimit || (k <= kDenseLimitForDense && entries * 8 >= static_cast<size_t>(k) * k);
    if (dense) {
      auto fill = [&](double* a) {
        for (int j : block.vars)
          for (int p = h.start[j]; p < h.start[j + 1]; ++p) {
            int r = position[h.index[p]], c = position[j];
            a[static_cast<size_t>(c) * k + r] = sign * h.value[p];  // the lower triangle (r >= c), by columns
          }
      };
      if (!squares.active() || k > kDenseLimit) {
        if (!dense_block_psd(k, tol, block.vars, squares, threads, all_pivots, stop, fill)) return false;
      } else {
        SquareTerms plain;
        SquareRecorder recorded(&plain);
        if (!dense_block_psd(k, tol, block.vars, recorded, threads, all_pivots, stop, fill)) return false;
        if (plain.size() < k) scaled_squares(k, tolerance, block.vars, threads, stop, fill, plain);
        append_squares(*out, plain);
      }
    } else if (!squares.active()) {
      std::vector<int> start(k + 1, 0), index;
      std::vector<double> value;
      index.reserve(entries);
      value.reserve(entries);
      for (int j : block.vars) {
        for (int p = h.start[j]; p < h.start[j + 1]; ++p) {
          index.push_back(position[h.index[p]]);
          value.push_back(sign * h.value[p]);
        }
        start[position[j] + 1] = static_cast<int>(index.size());
      }
      if (!sparse_definite_psd(k, start, index, value, tol, threads, all_pivots, stop)) return false;
    } else {
      std::vector<double> diag(k, 0.0);
      std::vector<std::unordered_map<int, double>> off(k);
      for (int j : block.vars)
        for (int p = h.start[j]; p < h.start[j + 1]; ++p) {
          int r = position[h.index[p]], c = position[j];
          if (r == c) diag[r] = sign * h.value[p];
          else off[r][c] = off[c][r] = sign * h.value[p];
        }
      try {
        if (!sparse_psd(std::move(diag), off, tol, block.vars, squares, threads, all_pivots, stop)) return false;
      } catch (const CheckStopped&) {
        free_beside(std::move(off));
        throw;
      }
    }
  }
  if (definite) *definite = all_pivots;
  return true;
}

}  // namespace pelmora::solve
