#include "iis/search.h"

#include <algorithm>
#include <cstdint>

#include "attrs/attr_table.h"
#include "core/errors.h"
#include "iis/member_graph.h"

namespace pelmora::iis {
namespace {

// Once the needed members are known, up to this many undecided ones (those
// left near them) are sorted out in groups: cheaper than searching for each
// needed one when many of them are needed.
constexpr size_t kInGroups = 128;

class Search {
 public:
  Search(const ModelData& d, const std::vector<Member>& members, SubsystemSolver& solver, double tolerance,
         const std::function<void(const Progress&)>& progress)
      : d_(d), members_(members), graph_(d, members), solver_(solver), progress_(progress), tolerance_(tolerance) {}

  SearchResult run(const std::vector<char>& start, bool start_proven);

 private:
  Answer test(size_t prefix, size_t left_from = 0, size_t left_to = 0, bool refusal_fails = false);
  size_t first_broken(const std::vector<double>& x, size_t from) const;
  void drop_loose_bounds();
  void report(size_t known_infeasible_prefix);
  SearchResult result(size_t prefix) const;
  bool find_next_needed(size_t lo, bool lo_proven);
  SearchResult in_groups();

  const ModelData& d_;
  const std::vector<Member>& members_;
  MemberGraph graph_;
  SubsystemSolver& solver_;
  const std::function<void(const Progress&)>& progress_;
  double tolerance_;
  std::vector<size_t> needed_;     // member numbers known needed, or forced in
  std::vector<size_t> undecided_;  // member numbers in search order
  std::vector<char> in_;           // the subsystem under test
  bool minimal_ = true;
  bool stopped_ = false;
  size_t known_infeasible_ = 0;    // with the needed members, this prefix of the undecided ones
};

// The needed members and the first `prefix` undecided ones, but those from
// `left_from` to `left_to`.
Answer Search::test(size_t prefix, size_t left_from, size_t left_to, bool refusal_fails) {
  std::fill(in_.begin(), in_.end(), 0);
  for (size_t k : needed_) in_[k] = 1;
  for (size_t p = 0; p < prefix; ++p) in_[undecided_[p]] = p < left_from || p >= left_to;
  return solver_.solve(in_, refusal_fails);
}

// The first undecided member from `from` on that the point x breaks.
size_t Search::first_broken(const std::vector<double>& x, size_t from) const {
  size_t p = from;
  while (p < undecided_.size() && kept_by(d_, members_[undecided_[p]], x.data(), tolerance_)) ++p;
  return p;
}

// Bounds of a variable that no constraint of the subsystem refers to matter
// only when they leave it no value; otherwise they go without a solve.
void Search::drop_loose_bounds() {
  int n = d_.vars.size();
  std::vector<char> used(n, 0);
  std::vector<double> lb(n, -PMR_INFINITY), ub(n, PMR_INFINITY);
  auto look_at = [&](size_t k) {
    const Member& m = members_[k];
    if (m.kind == MemberKind::Lower) lb[m.index] = d_.vars.lb[m.index];
    else if (m.kind == MemberKind::Upper) ub[m.index] = d_.vars.ub[m.index];
    else for_each_variable(d_, m, [&](int j) { used[j] = 1; });
  };
  for (size_t k : needed_) look_at(k);
  for (size_t k : undecided_) look_at(k);
  auto loose = [&](size_t k) {
    const Member& m = members_[k];
    int j = m.index;
    return m.is_bound() && !used[j] && domain_nonempty(d_.vars.type[j], lb[j], ub[j]);
  };
  undecided_.erase(std::remove_if(undecided_.begin(), undecided_.end(), loose), undecided_.end());
}

void Search::report(size_t prefix) {
  if (!progress_) return;
  Progress p;
  auto count = [&](size_t k, int& constrs, int& bounds) { ++(members_[k].is_bound() ? bounds : constrs); };
  for (size_t k : needed_) count(k, p.constr_min, p.bound_min);
  p.constr_max = p.constr_min;
  p.bound_max = p.bound_min;
  for (size_t q = 0; q < prefix; ++q) count(undecided_[q], p.constr_max, p.bound_max);
  progress_(p);
}

SearchResult Search::result(size_t prefix) const {
  SearchResult r;
  r.in.assign(members_.size(), 0);
  for (size_t k : needed_) r.in[k] = 1;
  for (size_t p = 0; p < prefix; ++p) r.in[undecided_[p]] = 1;
  r.minimal = minimal_ && !stopped_;
  r.stopped = stopped_;
  return r;
}

// One needed member found: the shortest prefix of the undecided members
// that is infeasible with the needed ones ends in it. The first `lo` are
// feasible with the needed ones (known when `lo_proven`). False when the
// search stopped.
bool Search::find_next_needed(size_t lo, bool lo_proven) {
  size_t hi = known_infeasible_ = undecided_.size();
  if (hi == 0) {  // the needed members were shown infeasible before, not now
    minimal_ = false;
    return false;
  }
  lo = std::min(lo, hi - 1);
  // Near the needed members the next one is found by galloping; with none
  // yet, anywhere in the order by halving.
  size_t step = 1;
  bool galloping = !needed_.empty();
  while (hi - lo > 1) {
    size_t mid = galloping ? std::min(lo + step, hi - 1) : lo + (hi - lo) / 2;
    switch (test(mid)) {
      case Answer::Infeasible:
        hi = known_infeasible_ = mid;
        galloping = false;
        report(hi);
        break;
      case Answer::Feasible:
        lo = std::min(first_broken(solver_.point(), mid), hi - 1);
        lo_proven = true;
        step *= 2;
        break;
      case Answer::Unknown:
        lo = mid;
        lo_proven = false;
        step *= 2;
        break;
      case Answer::Stopped: stopped_ = true; return false;
    }
  }
  // The first hi - 1 undecided members are feasible with the needed ones,
  // the first hi are not: member hi - 1 is needed, those after it are not.
  minimal_ = minimal_ && lo_proven;
  needed_.push_back(undecided_[hi - 1]);
  undecided_.resize(hi - 1);
  known_infeasible_ = hi - 1;
  return true;
}

// The deletion filter in groups: a group of undecided members is left out,
// and dropped when the rest stays infeasible; otherwise a smaller group is
// tried, down to a single member, which is then needed. Groups grow while
// they go and shrink when they do not, so that members far from the
// needed ones go many at a time and those near them one at a time. The
// group is taken from the back of the order, farthest first.
SearchResult Search::in_groups() {
  size_t group = 1, p = undecided_.size();  // members from p on are needed
  while (p > 0) {
    size_t size = std::min(group, p), first = p - size;
    switch (test(undecided_.size(), first, p)) {
      case Answer::Infeasible:
        undecided_.erase(undecided_.begin() + first, undecided_.begin() + p);
        p = first;
        group *= 2;
        break;
      case Answer::Feasible: {
        // The point keeps all but the group: if it breaks a single member of
        // it, that one is needed.
        const std::vector<double>& x = solver_.point();
        size_t broken = SIZE_MAX, count = 0;
        for (size_t q = first; q < p; ++q)
          if (!kept_by(d_, members_[undecided_[q]], x.data(), tolerance_)) {
            broken = q;
            ++count;
          }
        if (size == 1 || count == 1) {
          std::swap(undecided_[size == 1 ? first : broken], undecided_[p - 1]);
          --p;
        }
        group = std::max<size_t>(1, size / 2);
        break;
      }
      case Answer::Unknown:
        if (size == 1) {
          minimal_ = false;
          --p;
        }
        group = std::max<size_t>(1, size / 2);
        break;
      case Answer::Stopped: stopped_ = true; return result(undecided_.size());
    }
    report(undecided_.size());
  }
  return result(undecided_.size());
}

SearchResult Search::run(const std::vector<char>& start, bool start_proven) {
  in_.assign(members_.size(), 0);
  for (size_t k = 0; k < members_.size(); ++k) {
    int force = force_of(d_, members_[k]);
    if (force == 1) needed_.push_back(k);
    else if (start[k] && force != 0) undecided_.push_back(k);
  }
  if (!start_proven) {
    // A model that cannot be solved has no IIS found this way either.
    switch (test(undecided_.size(), 0, 0, true)) {
      case Answer::Infeasible: break;
      case Answer::Feasible: fail(PMR_ERROR_IIS_NOT_INFEASIBLE, "Cannot compute an IIS on a feasible model");
      case Answer::Unknown:
        fail(PMR_ERROR_DATA_NOT_AVAILABLE, "The model could not be shown to be infeasible; no IIS is available");
      case Answer::Stopped:
        fail(PMR_ERROR_DATA_NOT_AVAILABLE, "The IIS computation was interrupted; no IIS is available");
    }
  }
  // Throughout, the needed members with all undecided ones are infeasible.
  for (;;) {
    drop_loose_bounds();
    if (!needed_.empty()) graph_.order_by_distance(needed_, undecided_);
    report(undecided_.size());
    size_t lo = 0;
    bool lo_proven = true;
    if (needed_.empty()) {
      // No member at all: every variable free, 0 is a point.
      lo = first_broken(std::vector<double>(d_.vars.size(), 0.0), 0);
    } else {
      switch (test(0)) {
        case Answer::Infeasible: return result(0);
        case Answer::Feasible: lo = first_broken(solver_.point(), 0); break;
        case Answer::Unknown: lo_proven = false; break;
        case Answer::Stopped: stopped_ = true; return result(undecided_.size());
      }
      if (undecided_.size() <= kInGroups) return in_groups();
    }
    if (!find_next_needed(lo, lo_proven)) return result(known_infeasible_);
  }
}

}  // namespace

SearchResult search(const ModelData& d, const std::vector<Member>& members, const std::vector<char>& start,
                    bool start_proven, SubsystemSolver& solver, double tolerance,
                    const std::function<void(const Progress&)>& progress) {
  return Search(d, members, solver, tolerance, progress).run(start, start_proven);
}

}  // namespace pelmora::iis
