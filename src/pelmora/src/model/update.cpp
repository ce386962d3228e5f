// The update: pending additions are appended (new variables, then the slack
// columns of counted range rows, then rows and the other kinds), coefficient
// edits and the change log are replayed in order, and deletions are carried out
// in one compaction pass per kind. Every step is linear in the model size.
#include <cmath>

#include "attrs/attr_table.h"
#include "model/deletion_cascade.h"
#include "model/model.h"

namespace pelmora {
namespace {

// Old index -> new index (-1 for a deleted element); empty when nothing goes.
std::vector<int> renumbering(const std::vector<char>& keep) {
  // Keeping flags {1, 0, 1} gives {0, -1, 1}: the survivors close ranks in their old order.
  std::vector<int> map(keep.size(), -1);
  int next = 0;
  for (size_t i = 0; i < keep.size(); ++i)
    if (keep[i]) map[i] = next++;
  return map;
}

}  // namespace

void Model::append_pending(std::vector<char>& changed_rows) {
  ModelData& d = data_;
  // Computed before the append empties the pending variables. With 10 committed and 3 new
  // variables the first slack column is 13.
  int first_slack = d.vars.size() + pending_.vars.size();
  d.vars.append(std::move(pending_.vars));

  // Rows: a counted range row becomes  terms - s = 0  with its slack column s
  // bounded by the range, numbered after this update's new variables.
  Rows& p = pending_.rows;
  int first_row = d.rows.size();
  bool any_slack = false;
  for (int k = 0; k < p.size(); ++k) any_slack |= p.slack[k] == 1;
  if (any_slack) {
    Rows with_slack;
    // Room for one extra term per row, the most that slack columns can add.
    with_slack.col.reserve(p.col.size() + p.size());
    with_slack.val.reserve(p.val.size() + p.size());
    int next_slack = first_slack;
    for (int k = 0; k < p.size(); ++k) {
      for (size_t e = p.offsets.begin(k); e < p.offsets.end(k); ++e) {
        with_slack.col.push_back(p.col[e]);
        with_slack.val.push_back(p.val[e]);
      }
      int s = -1;
      if (p.slack[k] == 1) {
        // The number is right only because the new variables are in d.vars already and each slack
        // pushes exactly one column below, in the same order.
        s = next_slack++;
        with_slack.col.push_back(s);
        // A row 2 <= terms <= 8 becomes terms - s = 0 with 2 <= s <= 8, so moving the range later
        // means changing the column's bounds.
        with_slack.val.push_back(-1.0);
        d.vars.obj.push_back(0.0);
        // The range is read here, before the row's own bounds are set to 0 below.
        d.vars.lb.push_back(p.lo[k]);
        d.vars.ub.push_back(p.hi[k]);
        d.vars.type.push_back('C');
        d.vars.name.emplace_back();
        p.sense[k] = '=';
        p.lo[k] = p.hi[k] = 0.0;
      }
      with_slack.offsets.close_list(with_slack.col.size());
      with_slack.slack.push_back(s);
    }
    // The rebuilt parts go back into the pending rows, so that one Rows::append shifts the offsets
    // and joins all fields, with or without slacks.
    p.offsets = std::move(with_slack.offsets);
    p.col = std::move(with_slack.col);
    p.val = std::move(with_slack.val);
    p.slack = std::move(with_slack.slack);
  } else {
    // Pending rows hold a flag here, committed ones a column number; -1 says that the row has no
    // slack column.
    std::fill(p.slack.begin(), p.slack.end(), -1);
  }
  d.rows.append(std::move(p));
  // Sized after the append, since coefficient edits index it by row and may refer to rows added
  // just now.
  changed_rows.assign(d.rows.size(), 0);
  (void)first_row;

  d.qconstrs.append(std::move(pending_.qconstrs));
  d.sos.append(std::move(pending_.sos));
  d.gen.append(std::move(pending_.gen));
}

// Inserts the coefficients of new variables and replays coefficient changes,
// rebuilding the row-compressed matrix once when anything changed.
void Model::apply_coefficient_edits(std::vector<char>& touched) {
  struct Edit {
    int row, col;
    double val;
  };
  std::vector<Edit> edits;
  // Coefficients that came with new variables go first and logged changes follow in log order, so
  // that a later change of the same coefficient wins.
  edits.reserve(pending_.coef_row.size());
  for (size_t k = 0; k < pending_.coef_row.size(); ++k)
    edits.push_back({pending_.coef_row[k], pending_.coef_col[k], pending_.coef_val[k]});
  for (const Change& c : pending_.changes)
    if (c.kind == ChangeKind::CoefChange)
      for (size_t e = c.first; e < c.first + c.count; ++e)
        edits.push_back({pending_.entries[e].a, pending_.entries[e].b, pending_.entries[e].v});
  if (edits.empty()) return;

  Rows& r = data_.rows;
  int m = r.size();
  // Stable bucket sort of the edits by row keeps their order within a row.
  std::vector<size_t> bucket(m + 1, 0);
  // Counting at row + 1 turns the sums below into start positions. Edits in rows 2, 0, 2 of a
  // 3-row model give {0, 1, 1, 3}: row 0 owns [0, 1), row 1 nothing, row 2 owns [1, 3).
  for (const Edit& e : edits) ++bucket[e.row + 1];
  for (int i = 0; i < m; ++i) bucket[i + 1] += bucket[i];
  std::vector<Edit> by_row(edits.size());
  {
    // The cursors advance in a copy, because bucket is needed unchanged as the range of each row
    // further down.
    std::vector<size_t> fill(bucket.begin(), bucket.end() - 1);
    for (const Edit& e : edits) by_row[fill[e.row]++] = e;
  }
  // Position of each column in the row being rebuilt, or -1. It is allocated once and reset row by
  // row, which keeps the whole pass linear.
  std::vector<int> slot(data_.vars.size(), -1);
  Offsets offsets;
  offsets.start.reserve(m + 1);
  std::vector<int> col;
  std::vector<double> val;
  col.reserve(r.col.size() + edits.size());
  val.reserve(r.val.size() + edits.size());
  for (int i = 0; i < m; ++i) {
    size_t start = col.size();
    for (size_t e = r.offsets.begin(i); e < r.offsets.end(i); ++e) {
      col.push_back(r.col[e]);
      val.push_back(r.val[e]);
    }
    // Rows without edits have just been copied and need no more than their offset.
    if (bucket[i] != bucket[i + 1]) {
      touched[i] = 1;
      for (size_t p = start; p < col.size(); ++p) slot[col[p]] = static_cast<int>(p);
      for (size_t k = bucket[i]; k < bucket[i + 1]; ++k) {
        const Edit& e = by_row[k];
        if (slot[e.col] >= 0) {
          // An edit replaces the coefficient, it does not add to it. Row {x0: 2, x3: 1} with the
          // edits x3 = 0, x5 = 4, x5 = 6 ends as {x0: 2, x5: 6}.
          val[slot[e.col]] = e.val;
        } else {
          slot[e.col] = static_cast<int>(col.size());
          col.push_back(e.col);
          val.push_back(e.val);
        }
      }
      // Writing 0 is how a coefficient is removed. Zeros are squeezed out after the row's last
      // edit, as a later edit may set the entry again.
      size_t w = start;
      for (size_t p = start; p < col.size(); ++p) {
        // Reset for dropped entries too, or the next row would take the stale position for one of
        // its own.
        slot[col[p]] = -1;
        if (val[p] != 0.0) {
          col[w] = col[p];
          val[w] = val[p];
          ++w;
        }
      }
      col.resize(w);
      val.resize(w);
    }
    offsets.close_list(col.size());
  }
  // The old arrays are read until the last row is done, so the new ones are built aside and put in
  // place only here.
  r.offsets = std::move(offsets);
  r.col = std::move(col);
  r.val = std::move(val);
}

// Replays the log in order, so the last write to a value stands. Runs after append_pending, hence
// n counts the new variables and slack columns; coefficient changes were already handled by
// apply_coefficient_edits.
void Model::apply_changes() {
  ModelData& d = data_;
  int n = d.vars.size();
  bool piecewise_replaced = false;
  for (const Change& c : pending_.changes) {
    const ChangeEntry* e = pending_.entries.data() + c.first;
    switch (c.kind) {
      case ChangeKind::Cancelled:
      case ChangeKind::CoefChange:
        break;
      case ChangeKind::AttrWrite:
        apply_attr_write(c);
        break;
      case ChangeKind::SetObjective:
        // Variables added after it keep the coefficients they came with.
        std::fill(d.vars.obj.begin(), d.vars.obj.begin() + std::min(c.vars_then, n), 0.0);
        // A change's entries start with c.count linear terms (a = variable, v = coefficient); the
        // c.count2 quadratic terms follow them. Both replace the old objective entirely.
        for (size_t k = 0; k < c.count; ++k) d.vars.obj[e[k].a] = e[k].v;
        d.qobj_row.clear();
        d.qobj_col.clear();
        d.qobj_val.clear();
        d.qobj_row.reserve(c.count2);
        d.qobj_col.reserve(c.count2);
        d.qobj_val.reserve(c.count2);
        for (size_t k = c.count; k < c.count + c.count2; ++k) {
          d.qobj_row.push_back(e[k].a);
          d.qobj_col.push_back(e[k].b);
          d.qobj_val.push_back(e[k].v);
        }
        d.obj_constant = c.dval[0];
        // An ival of 0 leaves the model's sense as it is.
        if (c.ival != 0) d.sense = c.ival;
        break;
      case ChangeKind::SetObjectiveN: {
        // Growing comes before the reference is taken, since a resize may move the elements.
        // Objectives skipped over get default settings.
        if (d.objectives.size() <= static_cast<size_t>(c.aux)) d.objectives.resize(c.aux + 1);
        ObjectiveSettings& s = d.objectives[c.aux];
        s.priority = c.ival;
        s.weight = c.dval[0];
        s.abstol = c.dval[1];
        s.reltol = c.dval[2];
        s.name = pending_.texts[c.text];
        // Objective 0 is the primary one and lives in the variables' obj and in obj_constant;
        // objective k >= 1 has its own array at k - 1 and its own constant.
        std::vector<double>* coef = &d.vars.obj;
        if (c.aux == 0) {
          d.obj_constant = c.dval[3];
        } else {
          s.constant = c.dval[3];
          if (d.objn_coef.size() < static_cast<size_t>(c.aux)) d.objn_coef.resize(c.aux);
          coef = &d.objn_coef[c.aux - 1];
          // Brings the array to the current variable count, so that the writes below stay in range
          // even if it was shorter or new.
          coef->assign(n, 0.0);
        }
        std::fill(coef->begin(), coef->begin() + std::min(c.vars_then, n), 0.0);
        for (size_t k = 0; k < c.count; ++k) (*coef)[e[k].a] = e[k].v;
        break;
      }
      case ChangeKind::SetPiecewiseObj: {
        PiecewiseObjectives& p = d.pwl;
        // The array is made or extended on demand; variables without a list read -1.
        if (p.list_of_var.size() < static_cast<size_t>(n)) p.list_of_var.resize(n, -1);
        int& list = p.list_of_var[c.aux];
        // The old points stay in x and y and merely lose their owner; count falls so that reclaim
        // can see the waste.
        if (list >= 0) {
          --p.count;
          piecewise_replaced = true;
        }
        list = -1;
        // Without points the variable is left with no list.
        if (c.count == 0) break;
        // The number of lists before close_list is the index the new list will get.
        list = static_cast<int>(p.points.lists());
        for (size_t k = 0; k < c.count; ++k) {
          p.x.push_back(e[k].v);
          // All x values come before all y values: with 3 points, entries 0 to 2 are x and 3 to 5
          // are y.
          p.y.push_back(e[c.count + k].v);
        }
        p.points.close_list(p.x.size());
        ++p.count;
        break;
      }
    }
  }
  // Done once after the log, so many replacements in one update cost at most one compaction.
  if (piecewise_replaced) d.pwl.reclaim();
}

// Masks and maps use the old numbering throughout. For each kind, entries are filtered by old
// variable numbers first and renumbered afterwards, so an entry that is left never maps to -1. The
// variables' own arrays are compacted near the end, as the rows still need the bounds of deleted
// slack columns.
void Model::apply_deletions() {
  ModelData& d = data_;
  const PendingChanges& p = pending_;
  if (p.del_vars.empty() && p.del_rows.empty() && p.del_sos.empty() && p.del_qconstrs.empty() && p.del_gen.empty())
    return;
  std::vector<char> keep_var = keep_mask(d.vars.size(), p.del_vars);
  std::vector<char> keep_row = keep_mask(d.rows.size(), p.del_rows);
  std::vector<int> var_map = renumbering(keep_var);
  // Called while d.rows still has its old numbering and slack columns, matching the two masks.
  warm_start_.keep(keep_var, keep_row, d.rows);
  // Negative numbers stand for "no variable", as for the points of a piecewise-linear constraint;
  // they are kept and pass through unchanged.
  auto var_kept = [&](int j) { return j < 0 || keep_var[j]; };
  auto new_var = [&](int j) { return j < 0 ? j : var_map[j]; };

  // A range row whose slack column goes becomes a two-sided row again.
  Rows& r = d.rows;
  for (int i = 0; i < r.size(); ++i) {
    int s = r.slack[i];
    if (s >= 0 && !keep_var[s]) {
      // The column's current bounds are the range now, whatever it was when the row was added. The
      // slack's own -1 term disappears in the compaction below, together with its column.
      r.lo[i] = d.vars.lb[s];
      r.hi[i] = d.vars.ub[s];
      // Bounds 2 and 8 give a '<' row with both sides finite, bounds 4 and 4 an equality.
      r.sense[i] = r.lo[i] == r.hi[i] ? '=' : '<';
      r.slack[i] = -1;
    }
  }
  compact_lists(
      r.offsets, &keep_row, [&](size_t e) { return keep_var[r.col[e]] != 0; },
      [&](size_t from, size_t to) {
        r.col[to] = r.col[from];
        r.val[to] = r.val[from];
      });
  // compact_lists has moved the kept entries to the front and rewritten the offsets; the leftovers
  // behind them are cut off here.
  r.col.resize(r.offsets.entries());
  r.val.resize(r.offsets.entries());
  for (int& j : r.col) j = var_map[j];
  keep_flagged(r.sense, keep_row);
  keep_flagged(r.lo, keep_row);
  keep_flagged(r.hi, keep_row);
  r.name.keep(keep_row);
  keep_flagged(r.slack, keep_row);
  // Through new_var, because most rows may hold -1, which is no index into var_map.
  for (int& s : r.slack) s = new_var(s);
  d.row_extra.keep(keep_row);
  for (Scenario& sc : d.scenarios) keep_flagged(sc.rhs, keep_row);

  // Quadratic constraints.
  QuadRows& q = d.qconstrs;
  std::vector<char> keep_qc = keep_mask(q.size(), p.del_qconstrs);
  compact_lists(
      q.lin, &keep_qc, [&](size_t e) { return keep_var[q.lin_col[e]] != 0; },
      [&](size_t from, size_t to) {
        q.lin_col[to] = q.lin_col[from];
        q.lin_val[to] = q.lin_val[from];
      });
  q.lin_col.resize(q.lin.entries());
  q.lin_val.resize(q.lin.entries());
  // A product goes as soon as either of its variables does.
  compact_lists(
      q.quad, &keep_qc, [&](size_t e) { return keep_var[q.qrow[e]] && keep_var[q.qcol[e]]; },
      [&](size_t from, size_t to) {
        q.qrow[to] = q.qrow[from];
        q.qcol[to] = q.qcol[from];
        q.qval[to] = q.qval[from];
      });
  q.qrow.resize(q.quad.entries());
  q.qcol.resize(q.quad.entries());
  q.qval.resize(q.quad.entries());
  for (int& j : q.lin_col) j = var_map[j];
  for (int& j : q.qrow) j = var_map[j];
  for (int& j : q.qcol) j = var_map[j];
  keep_flagged(q.sense, keep_qc);
  keep_flagged(q.rhs, keep_qc);
  q.name.keep(keep_qc);
  d.qc_extra.keep(keep_qc);

  // SOS constraints.
  SosSets& s = d.sos;
  std::vector<char> keep_sos = keep_mask(s.size(), p.del_sos);
  // A set that loses members stays, even when none are left; only sets deleted themselves go.
  compact_lists(
      s.members, &keep_sos, [&](size_t e) { return keep_var[s.col[e]] != 0; },
      [&](size_t from, size_t to) {
        s.col[to] = s.col[from];
        s.weight[to] = s.weight[from];
      });
  s.col.resize(s.members.entries());
  s.weight.resize(s.members.entries());
  for (int& j : s.col) j = var_map[j];
  keep_flagged(s.type, keep_sos);
  d.sos_extra.keep(keep_sos);

  // General constraints: operands and indicator terms of deleted variables
  // are dropped; a constraint that cannot stand without one goes.
  GeneralConstraints& g = d.gen;
  std::vector<char> keep_gen = keep_mask(g.size(), p.del_gen);
  // Has to come before any field of g is compacted, as keep_gen and the fields must still share
  // the old numbering.
  drop_general_without_variables(g, 0, keep_var, keep_gen);
  compact_lists(
      g.entries, &keep_gen, [&](size_t e) { return var_kept(g.col[e]); },
      [&](size_t from, size_t to) {
        g.col[to] = g.col[from];
        g.coef[to] = g.coef[from];
        g.coef2[to] = g.coef2[from];
      });
  g.col.resize(g.entries.entries());
  g.coef.resize(g.entries.entries());
  g.coef2.resize(g.entries.entries());
  for (int& j : g.col) j = new_var(j);
  for (auto* field : {&g.type, &g.var1, &g.var2, &g.ival}) keep_flagged(*field, keep_gen);
  keep_flagged(g.name, keep_gen);
  keep_flagged(g.sense, keep_gen);
  keep_flagged(g.dval, keep_gen);
  keep_flagged(g.options, keep_gen);
  // Fields that name no variable hold a negative number and stay so.
  for (int& j : g.var1) j = new_var(j);
  for (int& j : g.var2) j = new_var(j);
  d.gen_extra.keep(keep_gen);

  // Quadratic objective.
  size_t w = 0;
  for (size_t k = 0; k < d.qobj_val.size(); ++k)
    if (keep_var[d.qobj_row[k]] && keep_var[d.qobj_col[k]]) {
      // Compacts in place: w never passes k, so terms not yet read are not overwritten.
      d.qobj_row[w] = var_map[d.qobj_row[k]];
      d.qobj_col[w] = var_map[d.qobj_col[k]];
      d.qobj_val[w] = d.qobj_val[k];
      ++w;
    }
  d.qobj_row.resize(w);
  d.qobj_col.resize(w);
  d.qobj_val.resize(w);

  // Per-variable arrays.
  d.vars.keep(keep_var);
  d.var_extra.keep(keep_var);
  for (auto& start : d.starts) keep_flagged(start, keep_var);
  for (auto& coef : d.objn_coef) keep_flagged(coef, keep_var);
  for (Scenario& sc : d.scenarios) {
    keep_flagged(sc.lb, keep_var);
    keep_flagged(sc.ub, keep_var);
    keep_flagged(sc.obj, keep_var);
  }
  // An empty list_of_var means that no variable has a list. Otherwise this also drops replaced
  // lists left by earlier updates.
  if (!d.pwl.list_of_var.empty()) d.pwl = d.pwl.compacted(&keep_var);
}

void Model::update() {
  // Nothing to apply is no change: allowed also while the model is solved
  // (a callback's listing of a model first brings its handles up to date).
  if (pending_.empty()) return;
  // Real changes are refused during a solve, before anything is moved.
  check_not_solving();
  std::vector<char> touched;
  // The order matters: edits and logged changes may refer to elements appended here, and they use
  // the numbers from before the deletions, which therefore come last.
  append_pending(touched);
  warm_start_.grow(data_.vars.size(), data_.rows.size());
  apply_coefficient_edits(touched);
  apply_changes();
  apply_deletions();
  // A fresh object clears the log, the edits and the deletion lists together, so a second update()
  // returns at once.
  pending_ = PendingChanges();
  // Name lookups, the column view and the solution describe the model before this update; they are
  // dropped after any change, however small.
  var_index_ready_ = row_index_ready_ = false;
  var_index_.clear();
  row_index_.clear();
  column_view_.reset();
  solution_.reset();
}

}  // namespace pelmora
