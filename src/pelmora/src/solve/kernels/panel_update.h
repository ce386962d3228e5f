// What the blocked dense factorisations share: the team of threads a large
// matrix is factorised with, and the update that takes a panel of factor
// columns off the columns after it (most of a factorisation's work), split
// among the team.
#pragma once

#include <functional>
#include <memory>

#include <Eigen/Core>

#include "solve/kernels/thread_team.h"

namespace pelmora::solve {

using DenseMap = Eigen::Map<Eigen::MatrixXd>;

// Panels of this many columns.
constexpr Eigen::Index kPanel = 64;

// The team for a matrix of order k with at most `threads` threads (0: as
// many as suit the processor, up to a few); none where one thread serves.
std::unique_ptr<ThreadTeam> team_for(Eigen::Index k, int threads);

// Sets the lower triangle of a(from.., from..) to itself less
// weighted * a(from.., first..from-1)', `weighted` holding the rows from..
// of the panel's columns first..from-1, each column times its weight.
void subtract_panel(DenseMap& a, Eigen::Index first, Eigen::Index from, const Eigen::MatrixXd& weighted,
                    ThreadTeam* team);

// Sets the lower triangle of a to itself less weighted * factor', both of
// a's rows and of as many columns as each other.
void subtract_product(DenseMap& a, const Eigen::MatrixXd& weighted, const Eigen::MatrixXd& factor,
                      ThreadTeam* team);

// Runs work(r0, r1) on `rows` rows of `width` entries each, split into even
// strips among the team where there is enough work.
void split_rows(Eigen::Index rows, Eigen::Index width, ThreadTeam* team,
                const std::function<void(Eigen::Index, Eigen::Index)>& work);

}  // namespace pelmora::solve
