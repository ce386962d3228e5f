#include "solve/kernels/panel_update.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace pelmora::solve {
namespace {

using Index = Eigen::Index;

// Matrices from this order on are factorised by a team of at most
// kMostThreads; an update of fewer multiplications than kTeamWork is left
// to one thread (handing it out costs more).
constexpr Index kTeamOrder = 700;
constexpr int kMostThreads = 4;
constexpr double kTeamWork = 4e6;

}  // namespace

std::unique_ptr<ThreadTeam> team_for(Index k, int threads) {
  if (k < kTeamOrder) return nullptr;
  int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  int members = std::min({threads <= 0 ? kMostThreads : threads, cores, kMostThreads});
  if (members <= 1) return nullptr;
  return std::make_unique<ThreadTeam>(members - 1);
}

namespace {

// Runs strip(c0, c1) over the columns from..k-1 of a lower triangle, split
// among the team where there is enough work: column c has k - c entries in
// it, and the strips' bounds split their sum evenly among the members.
void split_columns(Index from, Index k, double work, ThreadTeam* team,
                   const std::function<void(Index, Index)>& strip) {
  if (team == nullptr || work < kTeamWork) return strip(from, k);
  int members = team->size();
  std::vector<Index> bound(members + 1, k);
  bound[0] = from;
  double rows = static_cast<double>(k - from);
  double total = 0.5 * rows * (rows + 1.0), done = 0.0;
  for (Index c = from, m = 1; c < k && m < members; ++c) {
    done += static_cast<double>(k - c);
    if (done >= total * static_cast<double>(m) / members) bound[m++] = c + 1;
  }
  team->run([&](int member) { strip(bound[member], bound[member + 1]); });
}

}  // namespace

void subtract_panel(DenseMap& a, Index first, Index from, const Eigen::MatrixXd& weighted, ThreadTeam* team) {
  Index k = a.rows(), rows = k - from, width = from - first;
  if (rows <= 0 || width <= 0) return;
  // The columns c0..c1-1: their square on the diagonal (its lower
  // triangle), then the rows below it.
  auto strip = [&](Index c0, Index c1) {
    Index cols = c1 - c0;
    if (cols <= 0) return;
    auto factor = a.block(c0, first, cols, width);
    a.block(c0, c0, cols, cols).triangularView<Eigen::Lower>() -=
        weighted.middleRows(c0 - from, cols) * factor.transpose();
    if (c1 < k) a.block(c1, c0, k - c1, cols).noalias() -= weighted.bottomRows(k - c1) * factor.transpose();
  };
  double work = 0.5 * static_cast<double>(rows) * static_cast<double>(rows) * static_cast<double>(width);
  split_columns(from, k, work, team, strip);
}

void subtract_product(DenseMap& a, const Eigen::MatrixXd& weighted, const Eigen::MatrixXd& factor,
                      ThreadTeam* team) {
  Index k = a.rows(), width = factor.cols();
  if (k == 0 || width == 0) return;
  auto strip = [&](Index c0, Index c1) {
    Index cols = c1 - c0;
    if (cols <= 0) return;
    auto part = factor.middleRows(c0, cols);
    a.block(c0, c0, cols, cols).triangularView<Eigen::Lower>() -= weighted.middleRows(c0, cols) * part.transpose();
    if (c1 < k) a.block(c1, c0, k - c1, cols).noalias() -= weighted.bottomRows(k - c1) * part.transpose();
  };
  double work = 0.5 * static_cast<double>(k) * static_cast<double>(k) * static_cast<double>(width);
  split_columns(0, k, work, team, strip);
}

void split_rows(Index rows, Index width, ThreadTeam* team, const std::function<void(Index, Index)>& work) {
  double multiplications = static_cast<double>(rows) * static_cast<double>(width) * static_cast<double>(width);
  if (team == nullptr || multiplications < kTeamWork) return work(0, rows);
  Index members = team->size();
  team->run([&](int member) { work(rows * member / members, rows * (member + 1) / members); });
}

}  // namespace pelmora::solve
