// The committed model data: contiguous arrays per element kind. The same types
// hold the additions that wait for the next update (model/pending.h).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "model/lists.h"
#include "model/names.h"

namespace pelmora {

struct Columns {  // variables
  std::vector<double> obj, lb, ub;
  std::vector<char> type;
  NameList name;
  int size() const { return static_cast<int>(lb.size()); }
  void append(Columns&& more);
  void keep(const std::vector<char>& flags);
};

// Linear constraints in row-compressed form. A row holds its bounds lo/hi and
// its sense: '<' is lo <= ... <= hi with lo possibly -inf (a range when finite),
// '>' is lo <= ..., '=' is lo == hi. A range row that owns a slack column s is
// stored as  terms - s = 0  with s bounded by the range.
struct Rows {
  Offsets offsets;
  std::vector<int> col;
  std::vector<double> val;
  std::vector<char> sense;
  std::vector<double> lo, hi;
  NameList name;
  std::vector<int> slack;  // slack column, or -1 (pending rows: 1 when one is due)
  int size() const { return static_cast<int>(sense.size()); }
  double rhs(int i) const { return sense[i] == '>' ? lo[i] : hi[i]; }
  void append(Rows&& more);
};

struct QuadRows {  // quadratic constraints
  Offsets lin;
  std::vector<int> lin_col;
  std::vector<double> lin_val;
  Offsets quad;
  std::vector<int> qrow, qcol;
  std::vector<double> qval;
  std::vector<char> sense;
  std::vector<double> rhs;
  NameList name;
  int size() const { return static_cast<int>(sense.size()); }
  void append(QuadRows&& more);
};

struct SosSets {
  Offsets members;
  std::vector<int> col;
  std::vector<double> weight;
  std::vector<int> type;
  int size() const { return static_cast<int>(type.size()); }
  void append(SosSets&& more);
};

// General constraints of every kind. Per kind:
//   MAX, MIN, AND, OR, NORM: var1 = result, entries = operands (col), dval = constant or norm
//   ABS: var1 = result, var2 = argument
//   INDICATOR: var1 = binary, ival = its value, entries = terms (col, coef), sense, dval = rhs
//   PWL: var1 = x, var2 = y, entries = points (coef = x, coef2 = y, col = -1)
//   POLY: var1 = x, var2 = y, entries = coefficients (coef, col = -1)
//   function kinds: var1 = x, var2 = y, dval = a where the kind has one
struct GeneralConstraints {
  std::vector<int> type;
  std::vector<std::string> name;
  std::vector<int> var1, var2, ival;
  std::vector<char> sense;
  std::vector<double> dval;
  std::vector<std::string> options;
  Offsets entries;
  std::vector<int> col;
  std::vector<double> coef, coef2;
  int size() const { return static_cast<int>(type.size()); }
  void append(GeneralConstraints&& more);
};

// Optional per-element attribute values, made on the first write; an array
// shorter than the element count reads as the attribute's default beyond it.
struct ElementExtras {
  std::map<int, std::vector<double>> number;
  std::map<int, std::vector<int>> integer;
  std::map<int, std::vector<std::string>> text;
  void keep(const std::vector<char>& flags);
  void clear(int attr) {
    number.erase(attr);
    integer.erase(attr);
    text.erase(attr);
  }
};

struct ObjectiveSettings {  // one objective of a multi-objective model
  int priority = 0;
  double weight = 1.0, reltol = 0.0, abstol = 1e-6, constant = 0.0;
  std::string name;
};

struct Scenario {  // optional per-element values default to PMR_UNDEFINED
  std::string name;
  std::vector<double> lb, ub, obj, rhs;
};

struct PiecewiseObjectives {
  std::vector<int> list_of_var;  // per variable: its list, or -1 (empty when none)
  Offsets points;                // a replaced list stays behind until compacted
  std::vector<double> x, y;
  int count = 0;
  // The lists in use, each stored once in variable order; a variable whose
  // flag in keep_var (when given) is 0 loses its list and its place.
  PiecewiseObjectives compacted(const std::vector<char>* keep_var = nullptr) const;
  // Compacts once the replaced lists outweigh those in use (amortised O(1)
  // per replacement).
  void reclaim();
};

struct ModelData {
  std::string name;
  int sense = 1;  // 1 minimise, -1 maximise
  double obj_constant = 0.0;
  Columns vars;
  Rows rows;
  QuadRows qconstrs;
  SosSets sos;
  GeneralConstraints gen;
  std::vector<int> qobj_row, qobj_col;  // quadratic objective terms
  std::vector<double> qobj_val;
  ElementExtras var_extra, row_extra, sos_extra, qc_extra, gen_extra;
  std::vector<std::vector<double>> starts;        // MIP starts, per StartNumber
  std::vector<ObjectiveSettings> objectives{1};   // [0] is the primary objective (Obj, ObjCon)
  std::vector<std::vector<double>> objn_coef;     // objective k >= 1 at [k - 1]
  std::vector<Scenario> scenarios;
  PiecewiseObjectives pwl;
};

}  // namespace pelmora
