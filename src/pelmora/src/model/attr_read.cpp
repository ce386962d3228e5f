// Reading element attributes from the committed model and the last solution.
#include <cmath>

#include "model/attr_common.h"
#include "model/model.h"
#include "reformulate/pwl_function.h"

namespace pelmora {
namespace {

// The default covers two cases: the attribute has no array at all, or its array is too short to
// reach i. The integer and text versions below work the same way.
double extra_number(const ElementExtras& x, int attr, int i) {
  auto it = x.number.find(attr);
  if (it != x.number.end())
    if (const double* v = value_at(it->second, i)) return *v;
  return extra_default_number(attr);
}

int extra_integer(const ElementExtras& x, int attr, int i) {
  auto it = x.integer.find(attr);
  if (it != x.integer.end())
    if (const int* v = value_at(it->second, i)) return *v;
  return extra_default_integer(attr);
}

std::string extra_text(const ElementExtras& x, int attr, int i) {
  auto it = x.text.find(attr);
  if (it != x.text.end())
    if (const std::string* v = value_at(it->second, i)) return *v;
  return std::string();
}

double optional_number(const std::vector<double>& values, int i) {
  const double* v = value_at(values, i);
  return v ? *v : PMR_UNDEFINED;
}

}  // namespace

int Model::element_count(int owner) const {
  switch (owner) {
    case PMR_OWNER_VAR: return num_vars();
    case PMR_OWNER_CONSTR: return num_rows();
    case PMR_OWNER_SOS: return num_sos();
    case PMR_OWNER_QCONSTR: return num_qconstrs();
    case PMR_OWNER_GENCONSTR: return num_gen();
    default: return 1;
  }
}

int Model::element_space(int owner) const {
  switch (owner) {
    case PMR_OWNER_VAR: return var_space();
    case PMR_OWNER_CONSTR: return row_space();
    case PMR_OWNER_SOS: return sos_space();
    case PMR_OWNER_QCONSTR: return qconstr_space();
    case PMR_OWNER_GENCONSTR: return gen_space();
    default: return 1;
  }
}

// The type must match exactly, so an int attribute is refused to a reader of doubles. It is tested
// before ownership, so a call wrong in both respects reports the type.
void Model::check_access(int attr, int type, bool element) const {
  const AttrSpec& s = attr_spec(attr);
  if (s.type != type)
    fail(PMR_ERROR_INVALID_ARGUMENT, "Attribute '", s.name, "' is of type ", type_name(s.type), ", not ",
         type_name(type));
  if (element && s.owner == PMR_OWNER_MODEL)
    fail(PMR_ERROR_INVALID_ARGUMENT, "Attribute '", s.name, "' belongs to the model, not to its elements");
  if (!element && s.owner != PMR_OWNER_MODEL)
    fail(PMR_ERROR_INVALID_ARGUMENT, "Attribute '", s.name, "' belongs to ", plural(owner_kind(s.owner)),
         ", not to the model");
}

// The arrays are indexed directly, here and in the other element readers, so the caller must have
// checked i against the element count.
char Model::element_char(int attr, int i) const {
  const ModelData& d = data_;
  switch (attr) {
    case A_VType: return d.vars.type[i];
    case A_Sense: return d.rows.sense[i];
    case A_QCSense: return d.qconstrs.sense[i];
  }
  fail(PMR_ERROR_INTERNAL, "No char reader for attribute '", attr_spec(attr).name, "'");
}

int Model::element_int(int attr, int i) const {
  const ModelData& d = data_;
  switch (attr) {
    case A_VarHintPri:
    case A_BranchPriority:
    case A_Partition:
    case A_PoolIgnore:
    case A_IISLBForce:
    case A_IISUBForce: return extra_integer(d.var_extra, attr, i);
    case A_IISConstrForce:
    case A_Lazy: return extra_integer(d.row_extra, attr, i);
    case A_IISSOSForce: return extra_integer(d.sos_extra, attr, i);
    case A_IISQConstrForce: return extra_integer(d.qc_extra, attr, i);
    case A_IISGenConstrForce:
    case A_FuncPieces: return extra_integer(d.gen_extra, attr, i);
    case A_GenConstrType: return d.gen.type[i];
    case A_PWLObjCvx: {
      // A missing or negative entry means the variable has no piecewise-linear objective, which
      // reads as 0. Otherwise the entry selects a range of points in x and y arrays that all lists
      // share, and b is where that range begins.
      const int* list = value_at(d.pwl.list_of_var, i);
      if (!list || *list < 0) return 0;
      size_t b = d.pwl.points.begin(*list);
      return reformulate::PiecewiseFunction{d.pwl.x.data() + b, d.pwl.y.data() + b, d.pwl.points.size(*list)}.convex();
    }
  }
  // Basis statuses, IIS membership and presolve statuses come from the last solve.
  if (solution_) {
    auto it = solution_->element_integer.find(attr);
    if (it != solution_->element_integer.end())
      if (const int* v = value_at(it->second, i)) return *v;
  }
  not_available(attr);
}

double Model::element_dbl(int attr, int i) const {
  const ModelData& d = data_;
  switch (attr) {
    case A_LB: return d.vars.lb[i];
    case A_UB: return d.vars.ub[i];
    case A_Obj: return d.vars.obj[i];
    case A_RHS: return d.rows.rhs(i);
    case A_QCRHS: return d.qconstrs.rhs[i];
    case A_VarHintVal:
    case A_PStart: return extra_number(d.var_extra, attr, i);
    case A_DStart: return extra_number(d.row_extra, attr, i);
    case A_FuncPieceError:
    case A_FuncPieceLength:
    case A_FuncPieceRatio: return extra_number(d.gen_extra, attr, i);
    case A_Start: {
      int k = env_->params.get_int(P_StartNumber);
      // A StartNumber without a stored start reads as undefined, while a bad ObjNumber or
      // ScenarioNumber below throws.
      if (k < 0 || static_cast<size_t>(k) >= d.starts.size()) return PMR_UNDEFINED;
      return optional_number(d.starts[k], i);
    }
    case A_ObjN: {
      int k = env_->params.get_int(P_ObjNumber);
      // Called for its check alone; the returned settings are not needed, but k must name an
      // existing objective before it is used as an index.
      chosen_objective(d, k);
      if (k == 0) return d.vars.obj[i];
      // Objective 0 keeps its coefficients with the variables, so the extra arrays are shifted by
      // one: ObjNumber 2 reads objn_coef[1]. A coefficient past the end of its array counts as 0.
      const double* v = value_at(d.objn_coef[k - 1], i);
      return v ? *v : 0.0;
    }
    case A_ScenNLB:
    case A_ScenNUB:
    case A_ScenNObj:
    case A_ScenNRHS: {
      const Scenario& s = chosen_scenario(d, env_->params.get_int(P_ScenarioNumber));
      // A scenario's arrays may be empty or short, and an entry that was not written reads as
      // undefined instead of falling back to the model's own bound, coefficient or right-hand
      // side.
      return optional_number(attr == A_ScenNLB ? s.lb : attr == A_ScenNUB ? s.ub : attr == A_ScenNObj ? s.obj : s.rhs,
                             i);
    }
  }
  if (attr == A_ScenNX) {
    // A scenario number out of range throws its own index error here; an existing scenario without
    // solved values ends in the not-available error below.
    const ScenarioResult* r = chosen_scenario_result(d, solution_.get(), env_->params.get_int(P_ScenarioNumber));
    if (r)
      if (const double* v = value_at(r->x, i)) return *v;
    not_available(attr);
  }
  if (solution_) {
    if (attr == A_Xn) {
      // A negative SolutionNumber becomes a huge unsigned value and fails the size test, so it too
      // is reported as not available.
      size_t k = static_cast<size_t>(env_->params.get_int(P_SolutionNumber));
      if (k < solution_->pool_x.size())
        if (const double* v = value_at(solution_->pool_x[k], i)) return *v;
      not_available(attr);
    }
    auto it = solution_->element_number.find(attr);
    if (it != solution_->element_number.end())
      if (const double* v = value_at(it->second, i)) return *v;
    // The deferred source is the last resort, asked when the stored values lack the attribute or
    // are too short for i. It may have nothing either, which ends in the error below.
    if (solution_->deferred)
      if (const std::vector<double>* values = solution_->deferred->element_values(attr, *this))
        if (const double* v = value_at(*values, i)) return *v;
  }
  not_available(attr);
}

namespace {

// Attributes that element_dbl answers from the model data, before any
// solution values.
bool element_dbl_has_case(int attr) {
  // Keep this list in step with element_dbl. An attribute answered there from the model data but
  // missing here could be copied from the solution's values by element_dbl_list, and the two would
  // then disagree.
  switch (attr) {
    case A_LB: case A_UB: case A_Obj: case A_RHS: case A_QCRHS: case A_VarHintVal:
    case A_PStart: case A_DStart: case A_FuncPieceError: case A_FuncPieceLength:
    case A_FuncPieceRatio: case A_Start: case A_ObjN: case A_ScenNLB: case A_ScenNUB:
    case A_ScenNObj: case A_ScenNRHS: case A_ScenNX:
      return true;
  }
  return false;
}

}  // namespace

void Model::element_dbl_list(int attr, int len, const int* ind, double* out) const {
  // Attributes held as one plain array are copied straight from it; an
  // index past its end takes the single-element path, which reports it.
  const std::vector<double>* plain = nullptr;
  switch (attr) {
    case A_LB: plain = &data_.vars.lb; break;
    case A_UB: plain = &data_.vars.ub; break;
    case A_Obj: plain = &data_.vars.obj; break;
    // The array for Xn depends on SolutionNumber and may not exist, so it is left to element_dbl.
    case A_Xn: break;
    case A_ScenNX:
      // An unknown scenario throws here even when len is 0. A scenario without a result leaves
      // plain null, and the element loop then reports it for the first index asked.
      if (const ScenarioResult* r = chosen_scenario_result(data_, solution_.get(), env_->params.get_int(P_ScenarioNumber)))
        plain = &r->x;
      break;
    default:
      // Attributes that element_dbl answers from the model data stay on the element path, because
      // they may depend on a selecting parameter or need a default for unwritten elements.
      if (solution_ && !element_dbl_has_case(attr)) {
        auto it = solution_->element_number.find(attr);
        if (it != solution_->element_number.end()) plain = &it->second;
        else if (solution_->deferred) plain = solution_->deferred->element_values(attr, *this);
      }
  }
  if (!plain) {
    for (int k = 0; k < len; ++k) out[k] = element_dbl(attr, ind[k]);
    return;
  }
  const size_t size = plain->size();
  for (int k = 0; k < len; ++k) {
    size_t i = static_cast<size_t>(ind[k]);
    out[k] = i < size ? (*plain)[i] : element_dbl(attr, ind[k]);
  }
}

std::string Model::element_str(int attr, int i) const {
  const ModelData& d = data_;
  switch (attr) {
    case A_VarName: return var_name(i);
    case A_ConstrName: return constr_name(i);
    case A_QCName:
      // An empty stored name reads as a generated one, such as QC7 for index 7, so the caller
      // cannot tell from the text whether a name was set.
      return d.qconstrs.name[i].empty() ? generated_name(Kind::QConstr, i) : d.qconstrs.name[i];
    case A_GenConstrName: return d.gen.name[i].empty() ? generated_name(Kind::GenConstr, i) : d.gen.name[i];
    case A_VTag: return extra_text(d.var_extra, attr, i);
    case A_CTag: return extra_text(d.row_extra, attr, i);
    case A_QCTag: return extra_text(d.qc_extra, attr, i);
  }
  fail(PMR_ERROR_INTERNAL, "No string reader for attribute '", attr_spec(attr).name, "'");
}

std::string Model::var_name(int j) const {
  const std::string& n = data_.vars.name[j];
  return n.empty() ? generated_name(Kind::Var, j) : n;
}

std::string Model::constr_name(int i) const {
  const std::string& n = data_.rows.name[i];
  return n.empty() ? generated_name(Kind::Constr, i) : n;
}

// Finds out by reading the value and discarding it; a Failure of whatever kind counts as
// unavailable, while other exceptions pass through. Element 0 stands for all elements, and the
// answer follows the current selecting parameters, so changing ScenarioNumber or SolutionNumber
// can change it.
bool Model::available(int attr) const {
  const AttrSpec& s = attr_spec(attr);
  try {
    if (s.owner == PMR_OWNER_MODEL) {
      if (s.type == PMR_TYPE_INT) model_int(attr);
      else if (s.type == PMR_TYPE_DOUBLE) model_dbl(attr);
      else model_str(attr);
      return true;
    }
    // Without elements there is no index 0 to read, and the readers below do not check the index
    // themselves.
    if (element_count(s.owner) == 0) return false;
    if (s.type == PMR_TYPE_CHAR) element_char(attr, 0);
    else if (s.type == PMR_TYPE_INT) element_int(attr, 0);
    else if (s.type == PMR_TYPE_DOUBLE) element_dbl(attr, 0);
    else element_str(attr, 0);
    return true;
  } catch (const Failure&) {
    return false;
  }
}

}  // namespace pelmora
