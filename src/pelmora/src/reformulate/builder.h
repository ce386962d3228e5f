// What every kind's reformulation writes through: auxiliary columns and
// rows (named after their owner), the model columns taken as binary, the
// implied bounds of all columns, and the big-M bounds whose absence is
// reported naming the constraint and the variable.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "pelmora_c.h"
#include "reformulate/implied_bounds.h"
#include "reformulate/reformulation.h"

namespace pelmora::reformulate {

struct Term {
  int col;
  double val;
};
using Terms = std::vector<Term>;

// The element a group of columns and rows belongs to: its name in messages
// ("general constraint 'g1'") and the prefix of its auxiliary names ("GC1").
struct Owner {
  std::string label;
  std::string prefix;
};

class Builder {
 public:
  Builder(const ModelData& d, const ParamValues& p, Reformulation& out);

  const ModelData& data;
  const ParamValues& params;
  ImpliedBounds bounds;

  int add_column(const Owner& owner, const std::string& role, double lb, double ub, char type, double obj = 0.0);
  int add_binary(const Owner& owner, const std::string& role) { return add_column(owner, role, 0.0, 1.0, 'B'); }
  void add_row(const Owner& owner, const std::string& role, const Terms& terms, char sense, double rhs);
  // A row that no point satisfies: the owner cannot hold at all.
  void add_infeasible(const Owner& owner);
  void replace_objective(int col) { out_.replaced_objective.push_back(col); }
  void keep_general(int gc) { out_.kept_general.push_back(gc); }
  void add_objective_constant(double v) { out_.objective_offset += v; }
  void note_indicator_big_m(double m) { out_.indicator_big_m = std::max(out_.indicator_big_m, m); }

  // The implied bound of a column, which the owner's reformulation needs
  // finite: PMR_ERROR_NOT_SUPPORTED naming both when it is infinite.
  double finite_lower(int col, const Owner& owner) const;
  double finite_upper(int col, const Owner& owner) const;
  [[noreturn]] void missing_bound(int col, bool upper, const Owner& owner) const;

  // 'name' of a model column (its generated name when it has none), or of
  // an auxiliary one.
  std::string column_name(int col) const;

 private:
  Reformulation& out_;
};

// Owners of the three kinds of element.
Owner sos_owner(const ModelData& d, int s);
Owner general_owner(const ModelData& d, int gc);
Owner objective_owner(const ModelData& d, int col);

}  // namespace pelmora::reformulate
