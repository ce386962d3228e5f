/*
 * Grows and shrinks the parallel arrays that hold model elements. Each append moves a batch onto
 * the end of the target field by field, so that position i means the same element in every array,
 * and leaves the vectors and offsets it took empty for reuse. Lists of varying length are joined
 * by shifting their offsets past the entries already there; indices stored inside the entries are
 * not shifted and must be final beforehand. Piecewise-linear objectives leave replaced lists in
 * place and are copied together once the waste grows.
 */
#include "model/store.h"

namespace pelmora {
namespace {

// An empty target takes over the source's buffer, so a first load copies no elements; otherwise
// the elements are moved one by one, which spares strings a copy.
template <class T>
void append_to(std::vector<T>& to, std::vector<T>&& from) {
  if (to.empty()) {
    to = std::move(from);
  } else {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  }
  // A vector that was moved from may hold anything valid; clearing it makes the source surely
  // empty.
  from.clear();
}

void append_offsets(Offsets& to, Offsets&& from) {
  // Joining start {0, 2, 5} with {0, 3} gives base 5 and the result {0, 2, 5, 8}. The source's
  // leading 0 is skipped because the target's last offset already marks that place.
  size_t base = to.entries();
  if (to.lists() == 0 && base == 0) {
    to.start.swap(from.start);  // both start at 0: nothing to shift
  } else {
    to.start.reserve(to.start.size() + from.lists());
    for (size_t k = 1; k < from.start.size(); ++k) to.start.push_back(base + from.start[k]);
  }
  // A single 0 is the form of "no lists", which the swap above relies on as well.
  from.start.assign(1, 0);
}

}  // namespace

void Columns::append(Columns&& more) {
  append_to(obj, std::move(more.obj));
  append_to(lb, std::move(more.lb));
  append_to(ub, std::move(more.ub));
  append_to(type, std::move(more.type));
  name.append(std::move(more.name));
}

void Columns::keep(const std::vector<char>& flags) {
  keep_flagged(obj, flags);
  keep_flagged(lb, flags);
  keep_flagged(ub, flags);
  keep_flagged(type, flags);
  name.keep(flags);
}

void Rows::append(Rows&& more) {
  append_offsets(offsets, std::move(more.offsets));
  append_to(col, std::move(more.col));
  append_to(val, std::move(more.val));
  append_to(sense, std::move(more.sense));
  append_to(lo, std::move(more.lo));
  append_to(hi, std::move(more.hi));
  name.append(std::move(more.name));
  append_to(slack, std::move(more.slack));
}

void QuadRows::append(QuadRows&& more) {
  append_offsets(lin, std::move(more.lin));
  append_to(lin_col, std::move(more.lin_col));
  append_to(lin_val, std::move(more.lin_val));
  append_offsets(quad, std::move(more.quad));
  append_to(qrow, std::move(more.qrow));
  append_to(qcol, std::move(more.qcol));
  append_to(qval, std::move(more.qval));
  append_to(sense, std::move(more.sense));
  append_to(rhs, std::move(more.rhs));
  name.append(std::move(more.name));
}

void SosSets::append(SosSets&& more) {
  append_offsets(members, std::move(more.members));
  append_to(col, std::move(more.col));
  append_to(weight, std::move(more.weight));
  append_to(type, std::move(more.type));
}

void GeneralConstraints::append(GeneralConstraints&& more) {
  append_to(type, std::move(more.type));
  append_to(name, std::move(more.name));
  append_to(var1, std::move(more.var1));
  append_to(var2, std::move(more.var2));
  append_to(ival, std::move(more.ival));
  append_to(sense, std::move(more.sense));
  append_to(dval, std::move(more.dval));
  append_to(options, std::move(more.options));
  append_offsets(entries, std::move(more.entries));
  append_to(col, std::move(more.col));
  append_to(coef, std::move(more.coef));
  append_to(coef2, std::move(more.coef2));
}

PiecewiseObjectives PiecewiseObjectives::compacted(const std::vector<char>* keep_var) const {
  PiecewiseObjectives kept;
  for (size_t j = 0; j < list_of_var.size(); ++j) {
    // Flags are read by the old variable number, so keep_var must be at least as long as
    // list_of_var. With list_of_var {2, -1, 0} and flags {1, 1, 0} the result is {0, -1} with one
    // list.
    bool var_kept = !keep_var || (*keep_var)[j];
    int list = list_of_var[j], out = -1;
    if (list >= 0 && var_kept) {
      out = static_cast<int>(kept.points.lists());
      kept.x.insert(kept.x.end(), x.begin() + points.begin(list), x.begin() + points.end(list));
      kept.y.insert(kept.y.end(), y.begin() + points.begin(list), y.begin() + points.end(list));
      kept.points.close_list(kept.x.size());
      ++kept.count;
    }
    if (var_kept) kept.list_of_var.push_back(out);
  }
  return kept;
}

void PiecewiseObjectives::reclaim() {
  size_t used = 0;
  // Only lists that a variable still refers to count as used; replaced ones are found in points
  // and x alone.
  for (int list : list_of_var)
    if (list >= 0) used += points.size(list);
  // The constants keep small models from compacting at every replacement: with 3 lists in use it
  // takes more than 22 stored ones, with 100 points in use more than 456.
  if (points.lists() > 2 * static_cast<size_t>(count) + 16 || x.size() > 2 * used + 256) *this = compacted();
}

void ElementExtras::keep(const std::vector<char>& flags) {
  for (auto& [attr, values] : number) keep_flagged(values, flags);
  for (auto& [attr, values] : integer) keep_flagged(values, flags);
  for (auto& [attr, values] : text) keep_flagged(values, flags);
}

}  // namespace pelmora
