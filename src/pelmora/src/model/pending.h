// What waits for the next update: additions (in the store types), deletion
// marks, and the ordered log of changes (attribute writes, coefficient changes,
// objectives). Every index in here counts the committed elements plus the
// pending additions, as the caller saw them when making the change.
#pragma once

#include <string>
#include <vector>

#include "model/store.h"

namespace pelmora {

enum class ChangeKind : unsigned char {
  Cancelled,        // dropped by a reset
  AttrWrite,        // attr, aux (objective/start/scenario number), entries (a = element or -1, b/v = value)
  CoefChange,       // entries (a = row, b = column, v = value)
  SetObjective,     // ival = sense, dval[0] = constant; entries: linear (a, v) then quadratic (a, b, v)
  SetObjectiveN,    // aux = index, ival = priority, dval = weight, abstol, reltol, constant; text; entries (a, v)
  SetPiecewiseObj,  // aux = variable; entries (v = x) then (v = y)
};

struct ChangeEntry {
  int a, b;
  double v;
};

struct Change {
  ChangeKind kind;
  int attr = -1, aux = -1, ival = 0;
  double dval[4] = {0, 0, 0, 0};
  size_t first = 0, count = 0, count2 = 0;  // entries [first, first + count + count2)
  int text = -1;                            // index into texts
  // SetObjective, SetObjectiveN: the variables there were, committed and
  // pending; the objective replaces their coefficients only.
  int vars_then = 0;
};

struct PendingChanges {
  Columns vars;
  // Coefficients of new variables in rows (committed or pending), pre-update indices.
  std::vector<int> coef_col, coef_row;
  std::vector<double> coef_val;
  Rows rows;
  QuadRows qconstrs;
  SosSets sos;
  GeneralConstraints gen;
  std::vector<Change> changes;
  std::vector<ChangeEntry> entries;
  std::vector<std::string> texts;
  std::vector<int> del_vars, del_rows, del_sos, del_qconstrs, del_gen;

  bool empty() const {
    return vars.size() == 0 && rows.size() == 0 && qconstrs.size() == 0 && sos.size() == 0 && gen.size() == 0 &&
           changes.empty() && del_vars.empty() && del_rows.empty() && del_sos.empty() && del_qconstrs.empty() &&
           del_gen.empty();
  }
};

}  // namespace pelmora
