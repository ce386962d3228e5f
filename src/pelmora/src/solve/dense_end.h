// Where a sparse LDL' factorisation pays to end in a dense block, factorised
// in panels (solve/kernels/dense_quasidefinite.h): a factor of rows and
// columns coupled at random ends in a block that is nearly dense and holds
// almost all of its work, which the sparse factorisation does column by
// column at a tenth of the dense one's pace. PIQP's factorisation
// (qp/piqp/dense_tail_kkt.h) and the conic method's (conic/ldl.h) choose
// the block alike.
#pragma once

#include <algorithm>
#include <vector>

namespace pelmora::solve::dense_end {

// The seconds of a multiply-add of the sparse factorisation (on the slow
// side: so foreseen, the first factorisations of the largest QPs of the
// standard test set, 10,000 columns, came to 1.4 and 2.7 s where they took
// 1.2 and 2.2) and of the dense one (in panels, vectorised: ten times as
// fast). A factorisation's multiply-adds are about half the sum of the
// squares of the factor's column counts, known from its symbolic analysis.
constexpr double kSparseUpdate = 1e-9, kDenseUpdate = 1e-10;
// A factorisation foreseen to take less than kLeastSeconds, a dense end of
// fewer than kLeastTail columns, or one that saves less than kLeastSaving
// of the factorisation's time, is left sparse.
// A dense end of at most kMostTail columns (its square 1.6 GB): the
// columns of the sparse factor it replaces take about 3/4 of its memory. A QP
// of 20,000 columns, Q = B'B + 0.1 I with three entries a column of B and
// 10,000 rows of five entries, has a factor whose last 12,000 columns are
// nearly dense: with the dense end cut at 8,000 columns a factorisation
// was foreseen at 180 s (the 4,000 columns before it factorised column by
// column), with the whole of it 32 s.
constexpr double kLeastSeconds = 0.05, kLeastSaving = 0.3;
constexpr int kLeastTail = 300, kMostTail = 14000;

// before[j]: the sparse factorisation's multiply-adds over columns < j of a
// factor whose column j has counts[j] entries below its diagonal.
template <class Counts>
std::vector<double> work_before(const Counts& counts, int n) {
  std::vector<double> before(n + 1, 0.0);
  for (int j = 0; j < n; ++j) {
    double count = static_cast<double>(counts(j));
    before[j + 1] = before[j] + 0.5 * count * count;
  }
  return before;
}

// The seconds foreseen for a factorisation whose last `tail` columns are
// factorised dense.
inline double seconds_with(const std::vector<double>& before, int tail) {
  double t = tail;
  return before[before.size() - 1 - tail] * kSparseUpdate + t * t * t / 6.0 * kDenseUpdate;
}

// The number of last columns worth factorising dense (0: none); `seconds`
// gets the time of a factorisation foreseen either way. A caller that
// factorises the same pattern many times over may take a dense end from a
// smaller factorisation or block on.
inline int columns(const std::vector<double>& before, double& seconds, double least_seconds = kLeastSeconds,
                   int least_tail = kLeastTail) {
  int n = static_cast<int>(before.size()) - 1;
  seconds = seconds_with(before, 0);
  if (seconds < least_seconds) return 0;
  int best = 0;
  for (int tail = least_tail; tail <= std::min(n, kMostTail); ++tail)
    if (seconds_with(before, tail) < seconds_with(before, best)) best = tail;
  if (seconds_with(before, best) > (1.0 - kLeastSaving) * seconds) return 0;
  seconds = seconds_with(before, best);
  return best;
}

}  // namespace pelmora::solve::dense_end
