/*
 * Reduces a model to its IIS and writes the remainder in LP format. The flags of all six member
 * kinds must be present before any work starts. Bounds outside the IIS are relaxed in a separate
 * copy of the data, from which a second model is derived; the unneeded variables and constraints
 * are then deleted from that model. The source model's indices serve throughout, up to the
 * update() that precedes the writing.
 */
#include "files/iis_file.h"

#include "attrs/attr_table.h"
#include "derived/derived.h"
#include "files/model_files.h"
#include "iis/members.h"

namespace pelmora::files {
namespace {

// The model's IIS flags of one attribute, or null when the last computeIIS
// did not leave them for the model as it is.
const std::vector<int>* flags(const Model& m, int attr, int count) {
  const Solution* s = m.solution();
  if (!s) return nullptr;
  auto it = s->element_integer.find(attr);
  // Flags sized for another number of elements are rejected: 5 flags do not serve a model with 6
  // rows. With a count of 0 an empty vector passes, but a missing entry still means no IIS.
  if (it == s->element_integer.end() || it->second.size() != static_cast<size_t>(count)) return nullptr;
  return &it->second;
}

// Turns flags into the ascending indices of the unflagged elements: {1, 0, 0, 1} gives {1, 2}.
std::vector<int> left_out(const std::vector<int>& in) {
  std::vector<int> out;
  for (size_t i = 0; i < in.size(); ++i)
    if (!in[i]) out.push_back(static_cast<int>(i));
  return out;
}

}  // namespace

void write_iis(Model& model, const std::string& path, Compression compression) {
  const ModelData& source = model.data();
  const std::vector<int>* lb = flags(model, A_IISLB, source.vars.size());
  const std::vector<int>* ub = flags(model, A_IISUB, source.vars.size());
  const std::vector<int>* rows = flags(model, A_IISConstr, source.rows.size());
  const std::vector<int>* qcs = flags(model, A_IISQConstr, source.qconstrs.size());
  const std::vector<int>* sos = flags(model, A_IISSOS, source.sos.size());
  const std::vector<int>* gen = flags(model, A_IISGenConstr, source.gen.size());
  if (!lb || !ub || !rows || !qcs || !sos || !gen)
    fail(PMR_ERROR_DATA_NOT_AVAILABLE, "No IIS is available to write to file '", path, "'; compute one first");

  ModelData d = derived::feasibility(source);
  d.scenarios.clear();
  d.starts.clear();
  // Variables the IIS refers to keep the bounds in it; the others go.
  std::vector<char> used(d.vars.size(), 0);
  auto refer = [&](iis::MemberKind kind, const std::vector<int>& in) {
    for (size_t i = 0; i < in.size(); ++i)
      if (in[i]) iis::for_each_variable(source, {kind, static_cast<int>(i)}, [&](int j) { used[j] = 1; });
  };
  refer(iis::MemberKind::Constr, *rows);
  refer(iis::MemberKind::QConstr, *qcs);
  refer(iis::MemberKind::Sos, *sos);
  refer(iis::MemberKind::GenConstr, *gen);
  Columns& v = d.vars;
  for (int j = 0; j < v.size(); ++j) {
    // A variable with a bound in the IIS stays even when no constraint of the IIS refers to it.
    used[j] = used[j] || (*lb)[j] || (*ub)[j];
    char t = v.type[j];
    if (t == 'S' || t == 'N') continue;  // {0} u [lb, ub] is the variable's domain
    // A continuous variable in [2, 5] with only its lower bound in the IIS becomes [2, inf). A
    // binary fixed at [0, 0] with only its upper bound in the IIS stays [0, 0]; with only the
    // lower one it becomes [0, 1].
    if (!(*lb)[j]) v.lb[j] = t == 'B' ? 0.0 : -PMR_INFINITY;
    if (!(*ub)[j]) v.ub[j] = t == 'B' ? 1.0 : PMR_INFINITY;
  }
  std::vector<int> unused;
  for (int j = 0; j < v.size(); ++j)
    if (!used[j]) unused.push_back(j);

  // v refers into d, so it must not be used after this move.
  std::unique_ptr<Model> iis = model.derive(std::move(d));
  auto remove = [&](Kind kind, const std::vector<int>& gone) {
    iis->mark_deleted(kind, static_cast<int>(gone.size()), gone.data());
  };
  // Each list holds indices of the source model, so all of them are marked before the one update()
  // below; an update in between could renumber what a later list refers to.
  remove(Kind::Var, unused);
  remove(Kind::Constr, left_out(*rows));
  remove(Kind::QConstr, left_out(*qcs));
  remove(Kind::Sos, left_out(*sos));
  remove(Kind::GenConstr, left_out(*gen));
  iis->update();
  WrittenNames names = written_names(*iis, false, NameSyntax::Lp, path);
  std::string notice = replaced_names_notice(names, path);
  if (!notice.empty()) model.env().log(notice);
  OutputFile out(path, compression);
  write_lp(*iis, names, out);
  out.close();
}

}  // namespace pelmora::files
