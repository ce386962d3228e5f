#include "solve/semi_reach.h"

#include <algorithm>
#include <cmath>

#include "pelmora_c.h"
#include "reformulate/implied_bounds.h"

namespace pelmora::solve {
namespace {

bool finite(double v) { return std::fabs(v) < PMR_INFINITY; }

// Columns that enter the model otherwise than through linear rows and
// linear costs: a vertex does not pin them.
std::vector<char> nonlinear_columns(const ModelData& d) {
  std::vector<char> marked(d.vars.size(), 0);
  auto mark = [&](int j) {
    if (j >= 0 && j < static_cast<int>(marked.size())) marked[j] = 1;
  };
  for (size_t k = 0; k < d.qobj_row.size(); ++k) {
    mark(d.qobj_row[k]);
    mark(d.qobj_col[k]);
  }
  const QuadRows& q = d.qconstrs;
  for (int j : q.lin_col) mark(j);
  for (size_t k = 0; k < q.qrow.size(); ++k) {
    mark(q.qrow[k]);
    mark(q.qcol[k]);
  }
  for (int j : d.sos.col) mark(j);
  const GeneralConstraints& g = d.gen;
  for (int i = 0; i < g.size(); ++i) {
    mark(g.var1[i]);
    mark(g.var2[i]);
  }
  for (int j : g.col) mark(j);
  for (size_t j = 0; j < d.pwl.list_of_var.size(); ++j)
    if (d.pwl.list_of_var[j] >= 0) mark(static_cast<int>(j));
  return marked;
}

// Rows followed for one open column, and rows on one path, before it
// counts as without reach; and for all of them, before the rest do.
constexpr long kMostSteps = 20000;
constexpr size_t kDeepestPath = 64;
constexpr long kMostStepsInAll = 1000000;

class Reach {
 public:
  Reach(const ModelData& d, const reformulate::ImpliedBounds& implied, const std::vector<char>& open)
      : rows_(d.rows), nonlinear_(nonlinear_columns(d)) {
    int n = d.vars.size();
    most_.resize(n);
    rest_.assign(n, -1.0);
    integral_.resize(n);
    integer_reach_.assign(n, NAN);
    for (int j = 0; j < n; ++j) {
      integral_[j] = d.vars.type[j] != 'C' && d.vars.type[j] != 'S';
      most_[j] = open[j] ? INFINITY : std::max(std::fabs(implied.lower(j)), std::fabs(implied.upper(j)));
      if (std::isfinite(most_[j])) continue;
      if (d.vars.type[j] == 'S' || d.vars.type[j] == 'N') rest_[j] = 0.0;
      for (double v : {d.vars.lb[j], d.vars.ub[j]})
        if (finite(v)) rest_[j] = std::max(rest_[j], std::fabs(v));
    }
    rows_of_.resize(n);
    for (int i = 0; i < rows_.size(); ++i)
      for (size_t k = rows_.offsets.begin(i); k < rows_.offsets.end(i); ++k) {
        std::vector<int>& rows = rows_of_[rows_.col[k]];
        if (!std::isfinite(most_[rows_.col[k]]) && (rows.empty() || rows.back() != i)) rows.push_back(i);
      }
  }

  double of(int j) {
    if (steps_in_all_ > kMostStepsInAll) return INFINITY;
    steps_ = 0;
    used_.clear();
    path_.clear();
    if (!integral_[j]) return follow(j);
    // An integer column: with the other integer columns fixed, the best of
    // the model over it and the continuous columns is convex and piecewise
    // linear in its value, with its corners at vertices of their LP (taking
    // it as continuous): the best integer lies next to one. Other loose
    // integer columns, fixed anywhere, end its paths.
    top_integral_ = true;
    double reach = follow(j) + 1.0;
    top_integral_ = false;
    return reach;
  }

 private:
  // The reach of loose column j, the rows in used_ paired with others.
  double follow(int j) {
    ++steps_in_all_;
    if (nonlinear_[j] || ++steps_ > kMostSteps || used_.size() >= kDeepestPath) return INFINITY;
    // Another loose integer column is no vertex's: once the integer
    // columns are each moved within their reach, one after the other (their
    // reach holds wherever the others are), it is bounded by its own.
    if (!used_.empty() && integral_[j]) return top_integral_ ? INFINITY : integer_reach(j);
    // A column on the path is basic, paired with a row already on it: its
    // value there is no bound or reach of its own but the solution of the
    // rows around the cycle, which may lie anywhere. No reach.
    if (std::find(path_.begin(), path_.end(), j) != path_.end()) return INFINITY;
    double most = rest_[j];  // at a bound; -1: a free column, basic at a vertex
    path_.push_back(j);
    for (int i : rows_of_[j]) {
      if (std::find(used_.begin(), used_.end(), i) != used_.end()) continue;
      double through = through_row(i, j);
      if (!std::isfinite(through)) {
        most = INFINITY;
        break;
      }
      most = std::max(most, through);
    }
    path_.pop_back();
    return most < 0.0 ? INFINITY : most;
  }

  double integer_reach(int j) {
    if (std::isnan(integer_reach_[j])) {
      std::vector<int> used, path;
      used.swap(used_);
      path.swap(path_);
      long steps = steps_;
      integer_reach_[j] = of(j);
      used_.swap(used);
      path_.swap(path);
      steps_ = steps;
    }
    return integer_reach_[j];
  }

  // |x_j| where row i, met with equality, gives it (0 where it never does).
  double through_row(int i, int j) {
    double side = -1.0;
    for (double v : {rows_.lo[i], rows_.hi[i]})
      if (finite(v)) side = std::max(side, std::fabs(v));
    if (side < 0.0) return 0.0;  // a free row is never met with equality
    used_.push_back(i);
    double own = 0.0, others = side;
    for (size_t k = rows_.offsets.begin(i); k < rows_.offsets.end(i) && std::isfinite(others); ++k) {
      int col = rows_.col[k];
      if (col == j) {
        own += rows_.val[k];
      } else if (rows_.val[k] != 0.0) {
        double most = std::isfinite(most_[col]) ? most_[col] : follow(col);
        others += std::fabs(rows_.val[k]) * most;
      }
    }
    used_.pop_back();
    if (!std::isfinite(others)) return INFINITY;
    return own == 0.0 ? 0.0 : others / std::fabs(own);
  }

  const Rows& rows_;
  std::vector<char> nonlinear_;
  std::vector<double> most_;  // a bound on |x_j| at every point; INFINITY: loose
  std::vector<double> rest_;  // a loose column's largest finite bound in size
  std::vector<std::vector<int>> rows_of_;  // of each loose column
  std::vector<char> integral_;
  std::vector<double> integer_reach_;  // of loose integer columns, once known (NAN: not yet)
  std::vector<int> used_;  // the rows on the path, each paired with the column before it
  std::vector<int> path_;  // the loose continuous columns on the path
  long steps_ = 0, steps_in_all_ = 0;
  bool top_integral_ = false;  // the column whose reach is sought is an integer one
};

}  // namespace

std::vector<double> open_column_reach(const ModelData& d, const reformulate::ImpliedBounds& implied,
                                      const std::vector<char>& open) {
  std::vector<double> reach(d.vars.size(), INFINITY);
  if (std::none_of(open.begin(), open.end(), [](char o) { return o != 0; })) return reach;
  Reach rows(d, implied, open);
  for (int j = 0; j < d.vars.size(); ++j)
    if (open[j]) reach[j] = rows.of(j);
  return reach;
}

}  // namespace pelmora::solve
