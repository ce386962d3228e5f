// Writing attributes: values are checked when written and applied, in order,
// at the next update.
#include <cmath>

#include "model/attr_common.h"
#include "model/model.h"

namespace pelmora {
namespace {

// Which parameter chooses the objective, start or scenario an attribute refers to.
int selector_param(int attr) {
  switch (attr) {
    case A_ObjN:
    case A_ObjNCon:
    case A_ObjNPriority:
    case A_ObjNWeight:
    case A_ObjNRelTol:
    case A_ObjNAbsTol:
    case A_ObjNName: return P_ObjNumber;
    case A_Start: return P_StartNumber;
    case A_ScenNLB:
    case A_ScenNUB:
    case A_ScenNObj:
    case A_ScenNRHS:
    case A_ScenNName: return P_ScenarioNumber;
    default: return -1;
  }
}

// Objective coefficients, constants and weights must be finite, and tolerances also nonnegative.
// Other attributes, bounds and right-hand sides among them, may be infinite, and nan alone is
// refused.
void check_number(int attr, double v) {
  const char* name = attr_spec(attr).name;
  switch (attr) {
    case A_Obj:
    case A_ObjN:
    case A_ObjCon:
    case A_ObjNCon:
    case A_ObjNWeight:
      if (!is_finite_value(v)) fail(PMR_ERROR_INVALID_ARGUMENT, "Invalid value ", v, " for attribute '", name, "'");
      return;
    case A_ObjNRelTol:
    case A_ObjNAbsTol:
      // The negated comparison also refuses nan, for which v >= 0 is false.
      if (!(v >= 0) || !is_finite_value(v))
        fail(PMR_ERROR_INVALID_ARGUMENT, "Invalid value ", v, " for attribute '", name, "'");
      return;
    default:
      if (std::isnan(v)) fail(PMR_ERROR_INVALID_ARGUMENT, "Invalid value nan for attribute '", name, "'");
  }
}

void check_integer(int attr, int v) {
  const char* name = attr_spec(attr).name;
  auto refuse = [&] { fail(PMR_ERROR_INVALID_ARGUMENT, "Invalid value ", v, " for attribute '", name, "'"); };
  // An integer attribute without a case here, such as BranchPriority, accepts any value.
  switch (attr) {
    case A_ModelSense:
      if (v != 1 && v != -1) refuse();
      break;
    case A_VBasis:
    case A_CBasis:
      if (v < -3 || v > 0) refuse();
      break;
    case A_IISLBForce:
    case A_IISUBForce:
    case A_IISConstrForce:
    case A_IISSOSForce:
    case A_IISQConstrForce:
    case A_IISGenConstrForce:
      if (v < -1 || v > 1) refuse();
      break;
    case A_Lazy:
      if (v < -1 || v > 3) refuse();
      break;
    case A_PoolIgnore:
      if (v < 0 || v > 1) refuse();
      break;
    case A_NumStart:
    case A_NumScenarios:
    case A_NumObj:
      if (v < 0) refuse();
      break;
  }
}

// Grows an array to count entries and leaves a longer one as it is; present values stay. The fill
// must be what a reader returns for an unwritten element: writing one element of an empty array in
// a model with 6 variables creates 6 entries, of which 5 hold the default.
template <class T>
std::vector<T>& sized(std::vector<T>& values, int count, const T& fill) {
  if (values.size() < static_cast<size_t>(count)) values.resize(count, fill);
  return values;
}

}  // namespace

// Checks the whole batch before write_attr records anything, so a bad value at position 3 also
// keeps positions 0 to 2 out of the queue.
void Model::check_attr_write(int attr, int n, const int* ind, const AttrValues& values) const {
  const AttrSpec& s = attr_spec(attr);
  if (!s.settable) fail(PMR_ERROR_INVALID_ARGUMENT, "Attribute '", s.name, "' cannot be set");
  if (n < 0) fail(PMR_ERROR_INVALID_ARGUMENT, "Negative number of elements ", n);
  bool element = s.owner != PMR_OWNER_MODEL;
  if (element && n > 0 && !ind) fail(PMR_ERROR_NULL_ARGUMENT, "NULL index array");
  // This tells just that some value array was given; the caller must supply the one that matches
  // the attribute's type, which the loop reads.
  bool has_values = values.chars || values.ints || values.numbers || values.texts;
  if (n > 0 && !has_values) fail(PMR_ERROR_NULL_ARGUMENT, "NULL value array");
  int space = element_space(s.owner);
  size_t tag_limit = attr == A_VTag || attr == A_CTag || attr == A_QCTag ? PMR_MAX_TAGLEN : PMR_MAX_NAMELEN;
  for (int k = 0; k < n; ++k) {
    if (element) check_index(ind[k], space, owner_kind(s.owner));
    if (s.type == PMR_TYPE_CHAR) {
      char c = values.chars[k];
      if (attr == A_VType) check_vtype(c); else check_sense(c);
    } else if (s.type == PMR_TYPE_INT) {
      check_integer(attr, values.ints[k]);
    } else if (s.type == PMR_TYPE_DOUBLE) {
      check_number(attr, values.numbers[k]);
    } else {
      const char* text = values.texts[k];
      if (!text) fail(PMR_ERROR_NULL_ARGUMENT, "NULL value for attribute '", s.name, "'");
      size_t len = std::char_traits<char>::length(text);
      if (len > tag_limit)
        fail(PMR_ERROR_INVALID_ARGUMENT, "Value of ", len, " characters is too long for attribute '", s.name,
             "' (at most ", tag_limit, ")");
    }
  }
  // The number later serves as an index into the starts when the write is applied, so a negative
  // one must be refused here.
  if (attr == A_Start && env_->params.get_int(P_StartNumber) < 0)
    fail(PMR_ERROR_INVALID_ARGUMENT, "StartNumber -1 names no MIP start");
}

void Model::write_attr(int attr, int n, const int* ind, const AttrValues& values) {
  check_not_solving();
  check_attr_write(attr, n, ind, values);
  const AttrSpec& s = attr_spec(attr);
  bool element = s.owner != PMR_OWNER_MODEL;
  Change c{ChangeKind::AttrWrite};
  c.attr = attr;
  int selector = selector_param(attr);
  // The selecting parameter is read now and stored with the change. A write made under ObjNumber 2
  // still goes to objective 2 if the parameter is set to 3 before the update.
  c.aux = selector >= 0 ? env_->params.get_int(selector) : -1;
  // The change refers to its entries by position, so they must stay contiguous: with 10 entries
  // already pending and n = 3, it covers entries 10 to 12.
  c.first = pending_.entries.size();
  c.count = n;
  for (int k = 0; k < n; ++k) {
    // An entry holds the element index, or -1 for a model attribute, and its value: b takes a
    // character, an integer or a position among the pending texts, v a double.
    ChangeEntry e{element ? ind[k] : -1, 0, 0.0};
    if (s.type == PMR_TYPE_CHAR) e.b = values.chars[k];
    else if (s.type == PMR_TYPE_INT) e.b = values.ints[k];
    else if (s.type == PMR_TYPE_DOUBLE) e.v = values.numbers[k];
    else {
      bool is_name = attr == A_VarName || attr == A_ConstrName || attr == A_QCName || attr == A_GenConstrName;
      e.b = static_cast<int>(pending_.texts.size());
      // Under IgnoreNames an element's name is queued as empty and so reads back as the generated
      // one. Tags, and the names of the model, objectives and scenarios, are kept.
      pending_.texts.push_back(is_name && env_->params.get_int(P_IgnoreNames) ? std::string() : values.texts[k]);
    }
    pending_.entries.push_back(e);
  }
  pending_.changes.push_back(c);
}

// Replays one recorded write on the model data, entry by entry, so a repeated index ends with its
// last value. Values are not checked again. Array sizes are taken now and not when the write was
// recorded, so optional arrays grow to the model as it stands at this point.
void Model::apply_attr_write(const Change& c) {
  ModelData& d = data_;
  int nv = d.vars.size(), nr = d.rows.size();
  for (size_t p = c.first; p < c.first + c.count; ++p) {
    const ChangeEntry& e = pending_.entries[p];
    int i = e.a;
    // For a string attribute b is a position among the pending texts; for other types it may be
    // the value itself and must not be used as an index.
    const std::string* text = c.attr >= 0 && attr_spec(c.attr).type == PMR_TYPE_STRING ? &pending_.texts[e.b] : nullptr;
    auto objective = [&]() -> ObjectiveSettings& {
      // Writing to an objective beyond the present ones creates it and those before it with
      // default settings: a weight written under ObjNumber 2 leaves at least three objectives.
      // Scenarios grow the same way below.
      if (d.objectives.size() <= static_cast<size_t>(c.aux)) d.objectives.resize(c.aux + 1);
      return d.objectives[c.aux];
    };
    auto scenario = [&]() -> Scenario& {
      if (d.scenarios.size() <= static_cast<size_t>(c.aux)) d.scenarios.resize(c.aux + 1);
      return d.scenarios[c.aux];
    };
    switch (c.attr) {
      // model
      case A_ModelName: d.name = *text; break;
      case A_ModelSense: d.sense = e.b; break;
      case A_ObjCon: d.obj_constant = e.v; break;
      // A smaller number drops the starts at the end; a larger one adds empty starts, whose values
      // read as undefined.
      case A_NumStart: d.starts.resize(e.b); break;
      case A_NumObj:
        // At least one objective remains, which keeps the size computed on the next line from
        // wrapping below zero. NumObj 3 gives three settings but two coefficient arrays, since
        // objective 0 uses the variables' own.
        d.objectives.resize(e.b > 0 ? e.b : 1);
        d.objn_coef.resize(d.objectives.size() - 1);
        break;
      case A_ObjNCon:
        // Objective 0's constant is the model's own, so writing it here and through ObjCon sets
        // the same value.
        if (c.aux == 0) d.obj_constant = e.v; else objective().constant = e.v;
        break;
      case A_ObjNPriority: objective().priority = e.b; break;
      case A_ObjNWeight: objective().weight = e.v; break;
      case A_ObjNRelTol: objective().reltol = e.v; break;
      case A_ObjNAbsTol: objective().abstol = e.v; break;
      case A_ObjNName: objective().name = *text; break;
      case A_NumScenarios: d.scenarios.resize(e.b); break;
      case A_ScenNName: scenario().name = *text; break;
      // variables
      case A_LB: d.vars.lb[i] = e.v; break;
      case A_UB: d.vars.ub[i] = e.v; break;
      case A_Obj: d.vars.obj[i] = e.v; break;
      case A_VType: d.vars.type[i] = static_cast<char>(e.b); break;
      case A_VarName: d.vars.name.set(i, *text); break;
      case A_Start:
        if (d.starts.size() <= static_cast<size_t>(c.aux)) d.starts.resize(c.aux + 1);
        sized(d.starts[c.aux], nv, PMR_UNDEFINED)[i] = e.v;
        break;
      case A_ObjN:
        if (c.aux == 0) {
          d.vars.obj[i] = e.v;
        } else {
          // Called for its effect: the settings must reach objective c.aux before coefficients are
          // stored for it.
          objective();
          if (d.objn_coef.size() < static_cast<size_t>(c.aux)) d.objn_coef.resize(c.aux);
          sized(d.objn_coef[c.aux - 1], nv, 0.0)[i] = e.v;
        }
        break;
      case A_ScenNLB: sized(scenario().lb, nv, PMR_UNDEFINED)[i] = e.v; break;
      case A_ScenNUB: sized(scenario().ub, nv, PMR_UNDEFINED)[i] = e.v; break;
      case A_ScenNObj: sized(scenario().obj, nv, PMR_UNDEFINED)[i] = e.v; break;
      case A_VarHintVal:
      case A_PStart: sized(d.var_extra.number[c.attr], nv, extra_default_number(c.attr))[i] = e.v; break;
      case A_VarHintPri:
      case A_BranchPriority:
      case A_Partition:
      case A_PoolIgnore:
      case A_IISLBForce:
      case A_IISUBForce: sized(d.var_extra.integer[c.attr], nv, extra_default_integer(c.attr))[i] = e.b; break;
      case A_VBasis:
        // Setting one status needs both basis arrays at full size, for variables and rows alike,
        // whichever of them is written.
        warm_start_.ensure_basis(nv, nr);
        warm_start_.vbasis[i] = e.b;
        break;
      case A_VTag: sized(d.var_extra.text[c.attr], nv, std::string())[i] = *text; break;
      // linear constraints
      case A_Sense: {
        // The right-hand side lives in the row's limits, so it must be read before they are
        // overwritten. Turning '<' 5 into '>' changes the limits from -infinity and 5 to 5 and
        // infinity.
        double rhs = d.rows.rhs(i);
        d.rows.sense[i] = static_cast<char>(e.b);
        d.rows.lo[i] = e.b == '<' ? -INFINITY : rhs;
        d.rows.hi[i] = e.b == '>' ? INFINITY : rhs;
        break;
      }
      case A_RHS:
        // An equality passes both tests and gets both limits; an inequality keeps its open side
        // infinite.
        if (d.rows.sense[i] != '<') d.rows.lo[i] = e.v;
        if (d.rows.sense[i] != '>') d.rows.hi[i] = e.v;
        break;
      case A_ConstrName: d.rows.name.set(i, *text); break;
      case A_ScenNRHS: sized(scenario().rhs, nr, PMR_UNDEFINED)[i] = e.v; break;
      case A_DStart: sized(d.row_extra.number[c.attr], nr, extra_default_number(c.attr))[i] = e.v; break;
      case A_CBasis:
        warm_start_.ensure_basis(nv, nr);
        warm_start_.cbasis[i] = e.b;
        break;
      case A_IISConstrForce:
      case A_Lazy: sized(d.row_extra.integer[c.attr], nr, extra_default_integer(c.attr))[i] = e.b; break;
      case A_CTag: sized(d.row_extra.text[c.attr], nr, std::string())[i] = *text; break;
      // SOS, quadratic and general constraints
      case A_IISSOSForce: sized(d.sos_extra.integer[c.attr], d.sos.size(), -1)[i] = e.b; break;
      case A_QCSense: d.qconstrs.sense[i] = static_cast<char>(e.b); break;
      case A_QCRHS: d.qconstrs.rhs[i] = e.v; break;
      case A_QCName: d.qconstrs.name.set(i, *text); break;
      case A_IISQConstrForce: sized(d.qc_extra.integer[c.attr], d.qconstrs.size(), -1)[i] = e.b; break;
      case A_QCTag: sized(d.qc_extra.text[c.attr], d.qconstrs.size(), std::string())[i] = *text; break;
      case A_GenConstrName: d.gen.name[i] = *text; break;
      case A_IISGenConstrForce:
      case A_FuncPieces:
        // The fill depends on the attribute: unwritten elements get -1 for the force flag but -3
        // for FuncPieces, as a read would return.
        sized(d.gen_extra.integer[c.attr], d.gen.size(), extra_default_integer(c.attr))[i] = e.b;
        break;
      case A_FuncPieceError:
      case A_FuncPieceLength:
      case A_FuncPieceRatio:
        sized(d.gen_extra.number[c.attr], d.gen.size(), extra_default_number(c.attr))[i] = e.v;
        break;
    }
  }
}

}  // namespace pelmora
